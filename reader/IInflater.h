#pragma once

#include <cstdint>
#include <istream>
#include <vector>

#include "base/LargeBuffer.h"

namespace morva::reader {

// Turns the compressed payload of a source file into the payload. The loader hands it the
// stream standing at the first byte after the file header; a host that inflates elsewhere
// (a browser's own decompressor, say) gives the loader its own implementation instead.
class IInflater {
public:
    virtual ~IInflater() = default;

    // Fills `payload` with exactly `payloadSize` bytes inflated from the one zlib stream that
    // `compressed` holds (whatever follows its end is ignored). False when the stream is
    // damaged or does not inflate to exactly that size; an empty payload is refused too. The
    // payload's memory is charged to the budget before it is allocated (PreparePayload), so a
    // declared size past the budget throws MemoryBudget::Exceeded with nothing allocated.
    virtual bool Inflate(std::istream& compressed, std::uint32_t payloadSize,
                         base::LargeBytes& payload) const = 0;
};

}  // namespace morva::reader
