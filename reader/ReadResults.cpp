#include "reader/ReadResults.h"

namespace morva::reader {

// These texts reach the user beside the load's message: they are kept as they were when each
// failure gave its own.
const char* ReadResultReason(ReadResults result) noexcept {
    switch (result) {
        case ReadResults::Success:
            return "the document was read";
        case ReadResults::Failed:
            return "the document cannot be read";
        case ReadResults::ReadError:
            return "the document ends early";
        case ReadResults::OpenFailed:
            return "cannot open the file";
        case ReadResults::BadSignature:
            return "not a MORVA document";
        case ReadResults::UnsupportedVersion:
            return "unsupported version";
        case ReadResults::UnsupportedCompression:
            return "unsupported compression";
        case ReadResults::DecompressionFailed:
            return "damaged compressed data";
    }
    return "unknown load result";
}

}  // namespace morva::reader
