#pragma once

namespace morva::reader {

// The outcome of loading a source file. A load that does not succeed throws a LoadError that
// carries one of these (never Success) beside its reason; Success is what a load that returns
// has done.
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
