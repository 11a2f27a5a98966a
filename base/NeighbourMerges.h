#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>

namespace base {

// Which of a few byte lookups keep every two neighbours of a row that differ different: bit t
// of Apart is set when table t does. Looked up through such a table, the row has exactly the
// runs of its bytes, and whatever was decided from its runs holds for the looked-up row too.
//
// Only the differing neighbours are looked at, one table lookup a pair for all tables at once:
// a 256 x 256 table of which tables merge each pair. Its rows are filled as pairs come up
// (pixel art uses few colours a layer, and a small document should not pay for the whole
// table); once the rows seen pass kWholeTablePairs the whole table is filled and the pairs are
// looked up many at a time where the processor can. A processor that looks a whole table up
// 64 bytes at a time (AVX-512 VBMI) needs no such table: it compares the looked-up neighbours.
class NeighbourMerges {
public:
    // The most tables taken at once.
    static constexpr std::size_t kMostTables = 4;
    // Filling the whole table costs about what looking up this many pairs one by one does.
    static constexpr std::uint64_t kWholeTablePairs = std::uint64_t{1} << 18;

    NeighbourMerges();

    // Rows from now on are looked up through `tableCount` (1 to kMostTables) tables of 256
    // entries, read now: what was learnt is kept when they hold what the tables given last
    // held (a converter's layers share their page's tables), and forgotten otherwise.
    void Use(const std::uint8_t* const* tables, std::size_t tableCount);

    // Bit t set where table t keeps every two different neighbours of the `count` bytes at
    // `in` different.
    unsigned Apart(const std::uint8_t* in, std::size_t count);

private:
    bool Filled(std::uint8_t first) const { return (filled_[first / 64] >> (first % 64) & 1) != 0; }
    void Fill(std::uint8_t first);

    std::uint8_t tables_[kMostTables][256] = {};
    std::size_t tableCount_ = 0;
    // Row a, entry b: bit t set where table t maps a and b (a != b) to the same byte, made by the
    // first Fill. Three bytes more, for wide loads of its last entry.
    std::unique_ptr<std::uint8_t[]> merges_;
    std::array<std::uint64_t, 4> filled_{};  // bit a: row a of merges_ holds its bits
    std::uint64_t pairs_ = 0;                // looked at since the table was last forgotten
    bool whole_ = false;                     // every row is filled
};

}  // namespace base
