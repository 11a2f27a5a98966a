#pragma once

#include <cstdint>
#include <istream>
#include <optional>

namespace morva::reader {

// The bytes from the stream's position to its end; nullopt when it cannot seek (a pipe). The
// stream is left where it stood.
std::optional<std::uint64_t> BytesLeft(std::istream& stream);

}  // namespace morva::reader
