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

// The most tables MapsKeepingNeighboursApart takes at once.
constexpr std::size_t kMostTables = 4;

// Which of `tableCount` (up to kMostTables) lookups keep every two neighbours of `in` (`count`
// bytes) that differ different: bit t is set when table t does. Looked up through such a
// table, the row has exactly the runs of `in`, and whatever was decided from its runs holds
// for the looked-up row too.
unsigned MapsKeepingNeighboursApart(const std::uint8_t* in, std::size_t count,
                                    const std::uint8_t* const* tables, std::size_t tableCount);

}  // namespace base
