#include "oracle/CPSDLayer.h"

#include <cstddef>
#include <cstdint>

#include "base/Error.h"
#include "psd/PSDFormatError.h"

namespace {
constexpr std::size_t kCompressionBytes = 2;  // compression code 0: raw

struct ChannelSource {
    std::int16_t id;
    std::size_t pixelByte;  // which of blue, green, red, alpha feeds the channel
};
// The file wants red, green, blue, then transparency; the pixels hold blue, green, red, alpha.
constexpr ChannelSource kChannels[] = {{0, 2}, {1, 1}, {2, 0}, {-1, 3}};
}  // namespace

void CPSDLayer::BuildChannels() {
    channels.clear();

    const std::int64_t w = rect.Width();
    const std::int64_t h = rect.Height();
    if (w < 0 || h < 0) {
        throw psd::PSDFormatError("layer rectangle is inverted");
    }
    const std::uint64_t uw = static_cast<std::uint64_t>(w);
    const std::uint64_t uh = static_cast<std::uint64_t>(h);
    // The plane plus its compression code, and the pixels at four bytes each, must be
    // addressable before anything is allocated or read.
    if (uw != 0 && uh > (SIZE_MAX / 4 - kCompressionBytes) / uw) {
        throw psd::PSDFormatError("layer is too large for this machine");
    }
    const std::size_t planeSize = static_cast<std::size_t>(uw * uh);
    if (!pixels.empty() && pixels.size() != planeSize * 4) {
        throw base::Error("layer pixel buffer does not match its rectangle");
    }

    for (const ChannelSource& source : kChannels) {
        auto channel = std::make_shared<CPSDLayerChannel>();
        channel->id = source.id;
        channel->data.assign(kCompressionBytes + planeSize, 0);
        if (!pixels.empty()) {
            unsigned char* plane = channel->data.data() + kCompressionBytes;
            const unsigned char* pixel = pixels.data() + source.pixelByte;
            for (std::size_t i = 0; i < planeSize; ++i, pixel += 4) {
                plane[i] = *pixel;
            }
        }
        // Each record is appended only once complete, so a failed allocation leaves the
        // records built before it and no partial one.
        channels.push_back(std::move(channel));
    }
}
