#pragma once

#include <cstddef>
#include <cstdint>

namespace base {

// out[i] = table[in[i]] for `count` bytes: a palette's lookup of one channel. `table` has 256
// entries; `in` and `out` may be the same bytes but must not otherwise overlap.
void MapBytes(const std::uint8_t* in, std::size_t count, const std::uint8_t* table,
              std::uint8_t* out);

// As MapBytes, but a byte whose bit is set in `keep` (bit i of word i / 64) is copied as it is.
void MapBytesExcept(const std::uint8_t* in, std::size_t count, const std::uint8_t* table,
                    const std::uint64_t* keep, std::uint8_t* out);

}  // namespace base
