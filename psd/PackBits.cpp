#include "psd/PackBits.h"

#include <cstring>

#include "psd/ByteWords.h"

namespace psd {

namespace {

constexpr std::size_t kMaxPacket = 128;
using words::kHighBytes;
using words::kLowBytes;
using words::Load;
using words::LowestNonZeroByte;
using words::RunEnd;

// The first position from `at` where three equal bytes start, or `size`: eight positions a
// word at a time, a byte of `differs` zero where a byte equals both of the next two.
std::size_t TripleStart(const std::uint8_t* in, std::size_t at, std::size_t size) {
    for (; at + 10 <= size; at += 8) {
        const std::uint64_t word = Load(in + at);
        const std::uint64_t differs = (word ^ Load(in + at + 1)) | (word ^ Load(in + at + 2));
        // The lowest zero byte's top bit is exact; borrows only mark bytes above it.
        const std::uint64_t zero = (differs - kLowBytes) & ~differs & kHighBytes;
        if (zero != 0) return at + LowestNonZeroByte(zero);
    }
    for (; at + 3 <= size; ++at) {
        if (in[at] == in[at + 1] && in[at] == in[at + 2]) return at;
    }
    return size;
}

// `count` bytes as literal packets of 128 and the rest.
std::size_t PutLiterals(const std::uint8_t* in, std::size_t count, std::uint8_t* out) {
    std::size_t written = 0;
    for (; count >= kMaxPacket; count -= kMaxPacket, in += kMaxPacket) {
        out[written++] = static_cast<std::uint8_t>(kMaxPacket - 1);
        std::memcpy(out + written, in, kMaxPacket);
        written += kMaxPacket;
    }
    if (count > 0) {
        out[written++] = static_cast<std::uint8_t>(count - 1);
        std::memcpy(out + written, in, count);
        written += count;
    }
    return written;
}

}  // namespace

// Rows alternate between literal stretches and runs. A stretch ends where three equal bytes
// start, so it is found a word at a time and copied whole, which keeps dithered rows (a
// byte's run a pixel) about as cheap as copying them. A run becomes repeat packets of 128,
// its last byte a literal when one is left over; a run of two becomes a repeat only where no
// literal packet is open, at the start and right after a repeat.
std::size_t PackBitsEncode(const std::uint8_t* in, std::size_t size, std::uint8_t* out) {
    std::size_t written = 0;
    std::size_t at = 0;
    std::size_t literal = 0;  // start of the open literal stretch; `at` when none is open
    while (at < size) {
        std::size_t run = at;
        if (literal == at) {
            const std::size_t end = RunEnd(in, at, size);
            if (end - at < 2) {
                run = TripleStart(in, at + 1, size);
            }
        } else {
            run = TripleStart(in, at, size);
        }
        written += PutLiterals(in + literal, run - literal, out + written);
        if (run == size) return written;
        const std::uint8_t value = in[run];
        std::size_t length = RunEnd(in, run, size) - run;
        at = run + length;
        for (; length >= 2; length -= length < kMaxPacket ? length : kMaxPacket) {
            const std::size_t packet = length < kMaxPacket ? length : kMaxPacket;
            out[written++] = static_cast<std::uint8_t>(257 - packet);  // -(packet - 1) as a byte
            out[written++] = value;
        }
        literal = at - length;  // the byte a run of 128s left over opens a literal stretch
    }
    return written + PutLiterals(in + literal, at - literal, out + written);
}

}  // namespace psd
