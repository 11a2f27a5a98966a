/*
 * Sizes and writes a layer's Unicode name block, with both functions taking the data length from
 * one helper so that the announced size matches the bytes written.
 */
#include "psd/PSDUnicodeName.h"

#include <algorithm>
#include <cstddef>

#include "psd/IPSDSink.h"
#include "psd/PSDBigEndian.h"

namespace psd {
namespace {

// Two 4-byte keys and the length field, which the length itself does not count.
constexpr std::uint64_t kKeyAndLengthBytes = 12;

std::uint64_t DataBytes(const std::u16string& name) {
    // Three code units give 10, rounded up to 12; an empty name still takes 4.
    return (4 + std::uint64_t{2} * name.size() + 3) / 4 * 4;
}

}  // namespace

std::uint64_t UnicodeNameBlockBytes(const std::u16string& name) {
    return kKeyAndLengthBytes + DataBytes(name);
}

void WriteUnicodeNameBlock(IPSDSink& sink, const std::u16string& name) {
    const std::uint64_t dataBytes = DataBytes(name);
    PutKey(sink, "8BIM");
    PutKey(sink, "luni");
    PutU32(sink, static_cast<std::uint32_t>(dataBytes));
    PutU32(sink, static_cast<std::uint32_t>(name.size()));
    unsigned char chunk[512];
    for (std::size_t at = 0; at < name.size();) {
        // A chunk holds 256 code units, so 300 go out as 512 and then 88 bytes.
        const std::size_t count = std::min(name.size() - at, sizeof chunk / 2);
        for (std::size_t i = 0; i < count; ++i) {
            chunk[2 * i] = static_cast<unsigned char>(name[at + i] >> 8);
            chunk[2 * i + 1] = static_cast<unsigned char>(name[at + i] & 0xFF);
        }
        sink.Write(chunk, 2 * count);
        at += count;
    }
    PutZeros(sink, dataBytes - 4 - std::uint64_t{2} * name.size());
}

}  // namespace psd
