#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

namespace psd {

// Rows as runs of equal bytes, and its PackBits encoding, possibly through a lookup table.
// A row of palette indices is found in runs once and encoded for each channel from the runs:
// pixel art has a few dozen runs in a row of thousands of pixels, so each channel costs its
// runs, not its pixels, and no channel's row is ever laid out byte by byte.
class RowRuns {
public:
    // Forgets every row.
    void Clear() {
        size_ = 0;
        rowEnds_.clear();
    }
    // The rows ended so far.
    std::size_t Rows() const { return rowEnds_.size(); }
    // The memory the runs take.
    std::size_t Bytes() const { return capacity_ * sizeof(Run); }

    // Appends to the row being made the runs of `count` bytes at `bytes`, which the table maps
    // in Encode. With more than `most` runs it appends nothing and returns false as soon as it
    // finds them: a row with about a run a pixel packs faster from its bytes than its runs.
    bool AddBytes(const std::uint8_t* bytes, std::size_t count, std::size_t most = SIZE_MAX);
    // Appends `count` times the byte `value`, which the table maps in Encode.
    void AddRun(std::uint8_t value, std::size_t count);
    // Appends `count` times the byte `value` as it is, whatever the table.
    void AddFixed(std::uint8_t value, std::size_t count);
    // The row being made is complete; the next Add starts the next row.
    void EndRow() { rowEnds_.push_back(size_); }

    // Row `row` in PackBits (see PackBits.h), each byte that is not fixed through `table` (256
    // entries; null: as it is), into `out`, which holds PackBitsBound(row's size) bytes.
    // Returns the bytes written: those of PackBitsEncode of the row as mapped.
    std::size_t Encode(std::size_t row, const std::uint8_t* table, std::uint8_t* out) const;

private:
    // Four bytes: a dithered row is a run a pixel. Longer runs are kept as several.
    struct Run {
        std::uint16_t length;
        std::uint8_t value;
        bool fixed;
    };
    static constexpr std::size_t kLongestRun = UINT16_MAX;
    void Add(std::uint8_t value, std::size_t count, bool fixed);
    // Room for `count` more runs.
    Run* Reserve(std::size_t count);

    // Not a vector: rows are added at their width's worth of runs, mostly unused, and a vector
    // would clear each.
    std::unique_ptr<Run[]> runs_;
    std::size_t size_ = 0;
    std::size_t capacity_ = 0;
    std::vector<std::size_t> rowEnds_;  // one past each row's last run
};

}  // namespace psd
