#include "base/NeighbourMerges.h"

#include "base/ByteWords.h"

namespace base {

NeighbourMerges::NeighbourMerges() : merges_(std::make_unique<std::uint8_t[]>(256 * 256)) {}

void NeighbourMerges::Use(const std::uint8_t* const* tables, std::size_t tableCount) {
    for (std::size_t t = 0; t < tableCount; ++t) tables_[t] = tables[t];
    tableCount_ = tableCount;
    filled_ = {};
}

void NeighbourMerges::Fill(std::uint8_t first) {
    std::uint8_t* row = merges_.get() + 256 * std::size_t{first};
    for (unsigned second = 0; second < 256; ++second) row[second] = 0;
    // A table at a time, so that the compiler compares many entries at once.
    for (std::size_t t = 0; t < tableCount_; ++t) {
        const std::uint8_t* table = tables_[t];
        const std::uint8_t value = table[first];
        const auto bit = static_cast<std::uint8_t>(1u << t);
        for (unsigned second = 0; second < 256; ++second) {
            row[second] |= table[second] == value ? bit : 0;
        }
    }
    // A byte beside itself is no pair of different neighbours.
    row[first] = 0;
    filled_[first / 64] |= std::uint64_t{1} << (first % 64);
}

unsigned NeighbourMerges::Apart(const std::uint8_t* in, std::size_t count) {
    const unsigned all = (1u << tableCount_) - 1;
    unsigned merged = 0;
    std::size_t x = 0;
    // Eight pairs a word; a word of equal neighbours costs one comparison.
    for (; x + 9 <= count; x += 8) {
        for (std::uint64_t differs = words::Load(in + x) ^ words::Load(in + x + 1); differs != 0;) {
            const std::size_t byte = words::LowestSetBit(differs) / 8;
            merged |= Row(in[x + byte])[in[x + byte + 1]];
            differs &= ~(std::uint64_t{0xFF} << (8 * byte));
        }
        if (merged == all) return 0;
    }
    for (; x + 1 < count; ++x) merged |= Row(in[x])[in[x + 1]];
    return all & ~merged;
}

}  // namespace base
