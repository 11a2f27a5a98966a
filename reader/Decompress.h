#pragma once

#include <cstdint>
#include <istream>
#include <vector>

#include "reader/IInflater.h"

namespace morva {

// The inflater this build has: zlib. Shared and stateless.
const IInflater& DefaultInflater();

// Inflates one zlib stream read from `stream` (fed in 10240-byte blocks) into `payload`,
// which is sized to payloadSize first. True only when the stream ends after exactly
// payloadSize bytes of output.
bool Decompress(std::istream& stream, std::vector<unsigned char>& payload, std::uint32_t payloadSize);

}  // namespace morva
