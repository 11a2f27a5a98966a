#pragma once

#include "reader/IInflater.h"

namespace morva::reader {

// Inflates with libdeflate in one call over the whole stream, which the payload size in the
// file header makes possible: the compressed bytes are read into memory first (at most what a
// zlib stream of the payload's size needs), then inflated straight into the payload, about
// three times faster than zlib. A stream libdeflate refuses, or one longer than that, goes to
// zlib from where it stands, so every stream gets zlib's verdict.
class LibdeflateInflater final : public IInflater {
public:
    bool Inflate(std::istream& compressed, std::uint32_t payloadSize,
                 base::LargeBytes& payload) const override;
};

}  // namespace morva::reader
