#include "base/NeighbourMerges.h"

#include <cstring>

#include "base/ByteWords.h"

namespace base {

NeighbourMerges::NeighbourMerges() : merges_(std::make_unique<std::uint8_t[]>(256 * 256)) {}

void NeighbourMerges::Use(const std::uint8_t* const* tables, std::size_t tableCount) {
    bool same = tableCount == tableCount_;
    for (std::size_t t = 0; t < tableCount; ++t) {
        if (same && std::memcmp(tables_[t], tables[t], 256) == 0) continue;
        same = false;
        std::memcpy(tables_[t], tables[t], 256);
    }
    tableCount_ = tableCount;
    if (!same) filled_ = {};
}

void NeighbourMerges::Fill(std::uint8_t first) {
    // Eight entries a word: bit t of each byte from table t.
    std::uint64_t row[32] = {};
    for (std::size_t t = 0; t < tableCount_; ++t) {
        const std::uint64_t value = words::kLowBytes * tables_[t][first];
        for (std::size_t word = 0; word < 32; ++word) {
            row[word] |= words::EqualBytes(words::Load(tables_[t] + 8 * word), value) << t;
        }
    }
    std::uint8_t* bits = merges_.get() + 256 * std::size_t{first};
    std::memcpy(bits, row, 256);
    // A byte beside itself is no pair of different neighbours.
    bits[first] = 0;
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
