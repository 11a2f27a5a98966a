#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

// Rows of bytes read eight at a time, as the portable byte loops scan them. Words are loaded
// little-endian, as everywhere in this program: byte 0 of a word is the first in memory.
namespace base::words {

constexpr std::uint64_t kLowBytes = 0x0101010101010101;
constexpr std::uint64_t kHighBytes = kLowBytes << 7;

inline std::uint64_t Load(const std::uint8_t* at) {
    std::uint64_t word;
    std::memcpy(&word, at, 8);
    return word;
}

// 0x01 in each byte where `a` and `b` are equal, 0x00 elsewhere (no borrows between bytes).
inline std::uint64_t EqualBytes(std::uint64_t a, std::uint64_t b) {
    constexpr std::uint64_t kRest = ~kHighBytes;
    const std::uint64_t differs = a ^ b;
    // A byte's top bit set where it is nonzero.
    const std::uint64_t nonZero = (((differs & kRest) + kRest) | differs) & kHighBytes;
    return (~nonZero & kHighBytes) >> 7;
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

}  // namespace base::words
