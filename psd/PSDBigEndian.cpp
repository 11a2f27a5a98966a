/*
 * Splits integers into bytes by shifting, most significant first, so the output does not depend on
 * the host's byte order. Each field reaches the sink in a single Write.
 */
#include "psd/PSDBigEndian.h"

#include <algorithm>
#include <cstddef>

#include "psd/IPSDSink.h"

namespace psd {
namespace {
constexpr std::size_t kZeroBlock = 64 * 1024;
}  // namespace

void PutU8(IPSDSink& sink, std::uint8_t value) {
    sink.Write(&value, 1);
}

void PutU16(IPSDSink& sink, std::uint16_t value) {
    const unsigned char bytes[2] = {static_cast<unsigned char>(value >> 8),
                                    static_cast<unsigned char>(value)};
    sink.Write(bytes, sizeof bytes);
}

void PutU32(IPSDSink& sink, std::uint32_t value) {
    const unsigned char bytes[4] = {
        static_cast<unsigned char>(value >> 24), static_cast<unsigned char>(value >> 16),
        static_cast<unsigned char>(value >> 8), static_cast<unsigned char>(value)};
    sink.Write(bytes, sizeof bytes);
}

// The array reference takes only five-char arrays, such as a four-letter literal with its
// terminator, which is not written.
void PutKey(IPSDSink& sink, const char (&key)[5]) {
    sink.Write(key, 4);
}

void PutZeros(IPSDSink& sink, std::uint64_t count) {
    // Zero-initialised static storage: untouched pages of it cost nothing.
    static const unsigned char zeros[kZeroBlock] = {};
    // A count of 150000 goes out as 65536, 65536 and 18928 bytes; zero writes nothing.
    while (count > 0) {
        const std::size_t chunk =
            static_cast<std::size_t>(std::min<std::uint64_t>(count, kZeroBlock));
        sink.Write(zeros, chunk);
        count -= chunk;
    }
}
}  // namespace psd
