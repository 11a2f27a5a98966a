#include "convert/CompositeImage.h"

#include "base/MemoryBudget.h"

namespace {
constexpr std::uint8_t kWhite = 255;

std::uint8_t Over(std::uint8_t source, std::uint8_t below, unsigned alpha) {
    return static_cast<std::uint8_t>((source * alpha + below * (255 - alpha) + 127) / 255);
}
}  // namespace

CompositeImage::CompositeImage(std::int32_t width, std::int32_t height)
    : width_(width), height_(height) {
    const std::size_t plane = static_cast<std::size_t>(width) * static_cast<std::size_t>(height);
    base::MemoryBudget::Charge(std::uint64_t{3} * plane);
    for (auto& bytes : planes_) bytes.assign(plane, kWhite);
}

void CompositeImage::BlendIndices(std::int32_t y, const std::uint8_t* indices, std::size_t count,
                                  const Colors& colors) {
    const std::size_t start = static_cast<std::size_t>(y) * static_cast<std::size_t>(width_);
    std::uint8_t* red = planes_[0].data() + start;
    std::uint8_t* green = planes_[1].data() + start;
    std::uint8_t* blue = planes_[2].data() + start;
    for (std::size_t x = 0; x < count; ++x) {
        const auto& c = colors[indices != nullptr ? indices[x] : 0];
        const unsigned alpha = c[3];
        if (alpha == 255) {
            red[x] = c[0];
            green[x] = c[1];
            blue[x] = c[2];
        } else if (alpha != 0) {
            red[x] = Over(c[0], red[x], alpha);
            green[x] = Over(c[1], green[x], alpha);
            blue[x] = Over(c[2], blue[x], alpha);
        }
    }
}

const std::uint8_t* CompositeImage::Row(std::size_t channel, std::int32_t y) {
    return planes_[channel].data() + static_cast<std::size_t>(y) * static_cast<std::size_t>(width_);
}
