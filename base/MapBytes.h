#pragma once

#include <cstddef>
#include <cstdint>

namespace base {

// out[i] = table[in[i]] for `count` bytes: a palette's lookup of one channel. `table` has 256
// entries; `in` and `out` may be the same bytes but must not otherwise overlap.
void MapBytes(const std::uint8_t* in, std::size_t count, const std::uint8_t* table,
              std::uint8_t* out);

// Whether the lookup keeps every two neighbours of `in` that differ different (count bytes):
// then the looked-up row has exactly the runs of `in`, and whatever was decided from its runs
// holds for the looked-up row too.
bool MapKeepsNeighboursApart(const std::uint8_t* in, std::size_t count, const std::uint8_t* table);

}  // namespace base
