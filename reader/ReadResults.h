#pragma once

namespace morva::reader {

// The outcome of loading a source file. The document model throws these values (in practice
// Failed) from its chunk handlers to refuse content; Data::Load returns them.
enum class ReadResults : int {
    Success = 0,
    Failed = 1,
    ReadError = 2,
    OpenFailed = 3,
    BadSignature = 4,
    UnsupportedVersion = 5,
    UnsupportedCompression = 6,
    DecompressionFailed = 7,
};

// The reason a load that ended in `result` gives when nothing more specific is known, in a few
// English words ("the document ends early"); a value outside the enumeration gets a text too.
const char* ReadResultReason(ReadResults result) noexcept;

}  // namespace morva::reader
