#pragma once

#include <cstdint>
#include <istream>
#include <vector>

#include "reader/IInflater.h"

namespace morva::reader {

// The fastest inflater this build has: libdeflate where it was found (one call over the whole
// stream, zlib for any stream it refuses), zlib alone elsewhere. Shared and stateless.
const IInflater& DefaultInflater();

// DefaultInflater's name: "libdeflate" or "zlib".
const char* DefaultInflaterName();

// Inflates through DefaultInflater().
bool Decompress(std::istream& stream, base::LargeBytes& payload, std::uint32_t payloadSize);

// Charges the budget for `payloadSize` bytes, then makes `payload` that many bytes (to be
// filled: an inflater reports success only when it wrote them all); false
// (nothing charged or allocated) for an empty payload, which holds no chunk list. Every
// inflater starts with it.
bool PreparePayload(base::LargeBytes& payload, std::uint32_t payloadSize);

}  // namespace morva::reader
