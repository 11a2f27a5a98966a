#pragma once

#include <cstddef>

#include "reader/IInflater.h"

namespace morva::reader {

// Inflates with zlib, reading the stream in blocks as it goes: never more input in memory
// than one block, and nothing read past the stream's end but the rest of its last block.
class ZlibInflater final : public IInflater {
public:
    bool Inflate(std::istream& compressed, std::uint32_t payloadSize,
                 base::LargeBytes& payload) const override;

    // Inflates the stream that begins with the `prefixSize` bytes at `prefix` and goes on in
    // `rest` into `out`, which holds `outSize` bytes. True only when the stream ends after
    // exactly outSize bytes of output. Allocates nothing but zlib's own state.
    static bool InflateInto(const unsigned char* prefix, std::size_t prefixSize, std::istream& rest,
                            unsigned char* out, std::size_t outSize);
};

}  // namespace morva::reader
