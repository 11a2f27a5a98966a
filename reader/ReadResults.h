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

}  // namespace morva::reader
