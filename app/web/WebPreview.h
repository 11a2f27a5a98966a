#pragma once

#include <cstdint>
#include <vector>

namespace psd {
class IPSDMergedImage;
}  // namespace psd

namespace app::web {

// The picture the page shows beside a converted file: the merged image the file carries, as
// the canvas takes it (red, green, blue, alpha per pixel, rows from the top). A document may
// be far larger than a screen or a canvas allows, so every `step`-th pixel of every `step`-th
// row is taken, the smallest whole step that brings the longer side to kMaxSide or less:
// pixel art keeps square pixels, and the picture never takes more than 4 MiB.
class WebPreview {
public:
    static constexpr std::int32_t kMaxSide = 1024;

    WebPreview() = default;
    // Reads every plane of `merged` (`width` x `height`); charges the picture to the memory
    // budget.
    WebPreview(psd::IPSDMergedImage& merged, std::int32_t width, std::int32_t height);

    std::int32_t Width() const { return width_; }
    std::int32_t Height() const { return height_; }
    const std::vector<std::uint8_t>& Rgba() const { return rgba_; }

private:
    std::int32_t width_ = 0;
    std::int32_t height_ = 0;
    std::vector<std::uint8_t> rgba_;
};

}  // namespace app::web
