#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

// Rows of bytes read eight at a time, as the PackBits encoders scan them. Words are loaded
// little-endian, as everywhere in this program: byte 0 of a word is the first in memory.
namespace psd::words {

constexpr std::uint64_t kLowBytes = 0x0101010101010101;
constexpr std::uint64_t kHighBytes = kLowBytes << 7;

inline std::uint64_t Load(const std::uint8_t* at) {
    std::uint64_t word;
    std::memcpy(&word, at, 8);
    return word;
}

// The index of the lowest set bit of a nonzero word.
inline std::size_t LowestSetBit(std::uint64_t word) {
#if defined(__GNUC__) || defined(__clang__)
    return static_cast<std::size_t>(__builtin_ctzll(word));
#else
    std::size_t bit = 0;
    while ((word & 1) == 0) {
        word >>= 1;
        ++bit;
    }
    return bit;
#endif
}

// The index of the lowest nonzero byte of a nonzero word.
inline std::size_t LowestNonZeroByte(std::uint64_t word) {
    return LowestSetBit(word) / 8;
}

// Where the run of in[at] ends: the first byte after `at` that differs from it, or `size`.
inline std::size_t RunEnd(const std::uint8_t* in, std::size_t at, std::size_t size) {
    const std::uint8_t value = in[at];
    const std::uint64_t pattern = value * kLowBytes;
    std::size_t end = at + 1;
    for (; end + 8 <= size; end += 8) {
        const std::uint64_t differs = Load(in + end) ^ pattern;
        if (differs != 0) return end + LowestNonZeroByte(differs);
    }
    while (end < size && in[end] == value) ++end;
    return end;
}

}  // namespace psd::words
