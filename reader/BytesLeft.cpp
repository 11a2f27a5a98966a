/*
 * Measures the remainder by seeking to the end and back, and clears the stream's error flags on
 * every path.
 */
#include "reader/BytesLeft.h"

namespace morva::reader {

std::optional<std::uint64_t> BytesLeft(std::istream& stream) {
    const std::istream::pos_type here = stream.tellg();
    if (here == std::istream::pos_type(-1)) {
        stream.clear();
        return std::nullopt;
    }
    stream.seekg(0, std::ios_base::end);
    const std::istream::pos_type end = stream.tellg();
    // A failed seek sets failbit, and seekg does nothing on a failed stream, so the flags go
    // before the return to `here`.
    stream.clear();
    stream.seekg(here);
    if (end == std::istream::pos_type(-1) || end < here || !stream) {
        stream.clear();
        stream.seekg(here);
        return std::nullopt;
    }
    return static_cast<std::uint64_t>(end - here);
}

}  // namespace morva::reader
