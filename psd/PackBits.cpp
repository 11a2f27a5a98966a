#include "psd/PackBits.h"

#include <cstring>

namespace psd {
namespace {

constexpr std::size_t kMaxPacket = 128;

// How many bytes from `at` equal its first, at most `limit`. Pixel art is mostly long runs,
// so whole words are compared while they match.
std::size_t RunLength(const std::uint8_t* at, std::size_t limit) {
    const std::uint8_t value = at[0];
    std::size_t run = 1;
    std::uint64_t pattern;
    std::memset(&pattern, value, sizeof pattern);
    while (run + 8 <= limit) {
        std::uint64_t word;
        std::memcpy(&word, at + run, 8);
        if (word != pattern) break;
        run += 8;
    }
    while (run < limit && at[run] == value) ++run;
    return run;
}

std::size_t PutLiterals(const std::uint8_t* from, std::size_t count, std::uint8_t* out) {
    std::size_t written = 0;
    while (count > 0) {
        const std::size_t packet = count < kMaxPacket ? count : kMaxPacket;
        out[written++] = static_cast<std::uint8_t>(packet - 1);
        std::memcpy(out + written, from, packet);
        written += packet;
        from += packet;
        count -= packet;
    }
    return written;
}

}  // namespace

std::size_t PackBitsEncode(const std::uint8_t* in, std::size_t size, std::uint8_t* out) {
    std::size_t written = 0;
    std::size_t literalStart = 0;
    std::size_t at = 0;
    while (at < size) {
        const std::size_t limit = size - at < kMaxPacket ? size - at : kMaxPacket;
        const std::size_t run = RunLength(in + at, limit);
        if (run >= 3 || (run == 2 && literalStart == at)) {
            written += PutLiterals(in + literalStart, at - literalStart, out + written);
            out[written++] = static_cast<std::uint8_t>(257 - run);  // -(run - 1) as a byte
            out[written++] = in[at];
            at += run;
            literalStart = at;
        } else {
            at += run;
        }
    }
    written += PutLiterals(in + literalStart, at - literalStart, out + written);
    return written;
}

}  // namespace psd
