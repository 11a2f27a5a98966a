#pragma once

#include <cstddef>
#include <cstdint>

// PackBits, the run-length code of Photoshop's compression 1: a header byte n then either
// n + 1 literal bytes (n in 0..127) or one byte repeated 1 - n times (n in -127..-1).
namespace psd {

// The most one row of `size` bytes can take: a header byte for every 128 literal bytes.
// Rows that do not repeat grow; the format allows it.
constexpr std::size_t PackBitsBound(std::size_t size) {
    return size + (size + 127) / 128;
}

// Encodes `size` bytes at `in` into `out`, which holds at least PackBitsBound(size) bytes, and
// returns the bytes written. Three or more equal bytes become a repeat packet, and two at the start
// of a packet too; everything else is gathered into literal packets of up to 128 bytes.
std::size_t PackBitsEncode(const std::uint8_t* in, std::size_t size, std::uint8_t* out);

// The 64-bit words that mark the header bytes of a packed row of `size` bytes.
constexpr std::size_t PackBitsHeaderWords(std::size_t size) {
    return (PackBitsBound(size) + 63) / 64;
}

// As PackBitsEncode, and sets bit k of `headers` (PackBitsHeaderWords(size) words, null for
// none) for every header byte out[k], clearing the others.
std::size_t PackBitsEncodeMarked(const std::uint8_t* in, std::size_t size, std::uint8_t* out,
                                 std::uint64_t* headers);

}  // namespace psd
