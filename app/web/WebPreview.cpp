#include "app/web/WebPreview.h"

#include <algorithm>
#include <cstddef>

#include "base/MemoryBudget.h"
#include "psd/IPSDMergedImage.h"

namespace app::web {

WebPreview::WebPreview(psd::IPSDMergedImage& merged, std::int32_t width, std::int32_t height) {
    if (width <= 0 || height <= 0) return;
    const std::int32_t longer = std::max(width, height);
    const std::int32_t step = (longer + kMaxSide - 1) / kMaxSide;
    width_ = (width + step - 1) / step;
    height_ = (height + step - 1) / step;
    const std::size_t bytes =
        std::size_t{4} * static_cast<std::size_t>(width_) * static_cast<std::size_t>(height_);
    base::MemoryBudget::Charge(bytes);
    // The merged image has no alpha: it is matted on white, opaque.
    rgba_.assign(bytes, 0xFF);
    for (std::int32_t y = 0; y < height_; ++y) {
        std::uint8_t* out = rgba_.data() + std::size_t{4} * static_cast<std::size_t>(width_) * y;
        for (std::size_t channel = 0; channel < 3; ++channel) {
            // A row stays valid only until the next is asked for: one plane at a time.
            const std::uint8_t* row = merged.Row(channel, y * step);
            for (std::int32_t x = 0; x < width_; ++x) {
                out[std::size_t{4} * x + channel] = row[static_cast<std::size_t>(x) * step];
            }
        }
    }
}

}  // namespace app::web
