#pragma once

#include <cstdint>
#include <vector>

namespace psd {

class IPSDMergedImage;
class IPSDSink;

// The most pixels on the thumbnail's long side, as the format's own writers make it.
constexpr std::uint32_t kThumbnailMaxSide = 160;

// The thumbnail image resource (1036) that file dialogs show before a file is opened (GIMP's
// preview, for one): the merged image scaled down to fit kThumbnailMaxSide, as a JFIF image.
class PSDThumbnail {
public:
    // Scales the `width` x `height` merged image: each thumbnail pixel is the mean of its box,
    // read from a few of the box's rows, so that a thumbnail of the largest document composes a
    // few hundred rows, not every one. A document without pixels has none.
    PSDThumbnail(IPSDMergedImage& image, std::uint32_t width, std::uint32_t height);

    std::uint32_t Width() const { return width_; }
    std::uint32_t Height() const { return height_; }
    // Red, green, blue of each pixel, rows from the top.
    const std::vector<std::uint8_t>& Pixels() const { return pixels_; }

    // Writes the image resource block, "8BIM" to its padding; nothing for a document without
    // pixels.
    void WriteResource(IPSDSink& sink) const;

private:
    std::uint32_t width_ = 0;
    std::uint32_t height_ = 0;
    std::vector<std::uint8_t> pixels_;
};

}  // namespace psd
