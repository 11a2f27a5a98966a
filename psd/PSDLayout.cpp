#include "psd/PSDLayout.h"

#include <algorithm>

#include "psd/PSDUnicodeName.h"

namespace psd {

namespace {
// A layer record without its name field and section divider setting: the rectangle, the
// channel count and table, blend mode, opacity, clipping, flags, filler, the extra data's
// length and the empty mask and blending ranges.
constexpr std::uint64_t kRecordFixedBytes = 16 + 2 + kLayerChannelCount * 6 + 12 + 4 + 8;
// The "lsct" block of a group marker.
constexpr std::uint64_t kSectionDividerBytes = 16;
// The file header, the empty colour mode and image resources, and the lengths of the layer
// and mask section, the layer info and the global layer mask info.
constexpr std::uint64_t kHeaderBytes = 26 + 4 + 4;
constexpr std::uint64_t kSectionLengthBytes = 4;
constexpr std::uint64_t kLayerInfoLengthBytes = 4;
constexpr std::uint64_t kLayerCountBytes = 2;
constexpr std::uint64_t kGlobalMaskInfoBytes = 4;
constexpr std::uint64_t kMergedChannels = 3;

std::uint64_t Side(std::int64_t pixels) {
    return static_cast<std::uint64_t>(std::max<std::int64_t>(0, pixels));
}
}  // namespace

std::size_t NameBytes(const std::string* name) {
    if (name == nullptr) return 0;
    if (name->size() <= kMaxNameBytes) return name->size();
    // Readers take the Pascal name in the system's code page, 932 for the documents converted
    // here, and refuse one that ends in half a character: the cut keeps whole characters. The
    // walk starts at the first byte, since a second byte may look like a first one.
    std::size_t kept = 0;
    while (kept < kMaxNameBytes) {
        const auto byte = static_cast<unsigned char>((*name)[kept]);
        const bool lead = (byte >= 0x81 && byte <= 0x9F) || (byte >= 0xE0 && byte <= 0xFC);
        const std::size_t size = lead ? 2 : 1;
        if (kept + size > kMaxNameBytes) break;
        kept += size;
    }
    return kept;
}

std::uint64_t NameFieldBytes(std::size_t nameBytes) {
    return (1 + nameBytes + 3) / 4 * 4;
}

std::uint64_t LayerRecordBytes(const IPSDLayerSource::LayerHeader& header) {
    return kRecordFixedBytes + NameFieldBytes(NameBytes(header.name)) +
           (header.unicodeName ? UnicodeNameBlockBytes(*header.unicodeName) : 0) +
           (header.kind != PSDLayerKind::Normal ? kSectionDividerBytes : 0);
}

std::uint64_t LayerPixels(const PSDRect& rect) {
    // Each side is below 2^32, so the product fits.
    return Side(rect.Width()) * Side(rect.Height());
}

std::uint64_t RawChannelBytes(const PSDRect& rect) {
    return kCompressionBytes + LayerPixels(rect);
}

std::uint64_t RawLayerChannelBytes(const PSDRect& rect) {
    return kLayerChannelCount * RawChannelBytes(rect);
}

std::uint64_t RawChannelBytes(const IPSDLayerSource& source) {
    std::uint64_t total = 0;
    for (std::size_t i = 0; i < source.LayerCount(); ++i) {
        total += RawLayerChannelBytes(source.Header(i).rect);
    }
    return total;
}

std::uint64_t RawFileLength(const IPSDLayerSource& source) {
    std::uint64_t layerInfo = kLayerCountBytes;
    for (std::size_t i = 0; i < source.LayerCount(); ++i) {
        const IPSDLayerSource::LayerHeader header = source.Header(i);
        layerInfo += LayerRecordBytes(header) + RawLayerChannelBytes(header.rect);
    }
    layerInfo += layerInfo % 2;
    std::uint64_t section = kLayerInfoLengthBytes + layerInfo + kGlobalMaskInfoBytes;
    section += (4 - section % 4) % 4;
    return kHeaderBytes + kSectionLengthBytes + section + kCompressionBytes +
           kMergedChannels * Side(source.Width()) * Side(source.Height());
}

}  // namespace psd
