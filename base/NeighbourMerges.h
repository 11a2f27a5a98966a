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
// a 256 x 256 table of which tables merge each pair, each index's row of it filled the first
// time that index starts a pair. Pixel art uses few colours a layer, so few rows are filled,
// and a row of long runs costs little more than finding where its bytes change.
class NeighbourMerges {
public:
    // The most tables taken at once.
    static constexpr std::size_t kMostTables = 4;

    NeighbourMerges();

    // Rows from now on are looked up through `tableCount` (1 to kMostTables) tables of 256
    // entries, read now: what was learnt is kept when they hold what the tables given last
    // held (a converter's layers share their page's tables), and forgotten otherwise.
    void Use(const std::uint8_t* const* tables, std::size_t tableCount);

    // Bit t set where table t keeps every two different neighbours of the `count` bytes at
    // `in` different.
    unsigned Apart(const std::uint8_t* in, std::size_t count);

private:
    // Row `first` of merges_, filled first if it is not.
    const std::uint8_t* Row(std::uint8_t first) {
        if ((filled_[first / 64] >> (first % 64) & 1) == 0) Fill(first);
        return merges_.get() + 256 * std::size_t{first};
    }
    void Fill(std::uint8_t first);

    std::uint8_t tables_[kMostTables][256] = {};
    std::size_t tableCount_ = 0;
    // Row a, entry b: bit t set where table t maps a and b (a != b) to the same byte.
    std::unique_ptr<std::uint8_t[]> merges_;
    std::array<std::uint64_t, 4> filled_{};  // bit a: row a of merges_ holds its bits
};

}  // namespace base
