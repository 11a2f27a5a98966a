#include "convert/CompositeImage.h"

#include <cstring>
#include <utility>

#include "base/MemoryBudget.h"

namespace convert {

namespace {
constexpr std::uint8_t kWhite = 255;
constexpr std::uint64_t kOpaqueWord = ~std::uint64_t{0};
constexpr std::uint64_t kLowBits = 0x0101010101010101;

std::uint8_t Over(std::uint8_t source, std::uint8_t below, unsigned alpha) {
    if (alpha == 255) return source;
    if (alpha == 0) return below;
    return static_cast<std::uint8_t>((source * alpha + below * (255 - alpha) + 127) / 255);
}
}  // namespace

CompositeImage::CompositeImage(std::int32_t width, std::vector<Layer> layers)
    : layers_(std::move(layers)) {
    const auto bytes = static_cast<std::size_t>(width);
    base::MemoryBudget::Charge(std::uint64_t{3} * bytes);
    row_.resize(bytes);
    values_.resize(bytes);
    alpha_.resize(bytes);
}

const std::uint8_t* CompositeImage::Row(std::size_t channel, std::int32_t y) {
    std::memset(row_.data(), kWhite, row_.size());
    for (const Layer& layer : layers_) {
        if (y >= layer.height) continue;
        std::size_t covered = 0;
        StoredRow(*layer.indices, y, layer.width, covered);
        if (covered == 0) continue;  // the rest of a row is transparent
        MapRow(*layer.indices, y, layer.width, (*layer.tables)[channel], values_.data());
        const std::uint8_t* alpha = nullptr;
        if (!layer.opaque) {
            MapRow(*layer.indices, y, layer.width, (*layer.tables)[kAlpha], alpha_.data());
            alpha = alpha_.data();
        }
        BlendRow(values_.data(), alpha, covered);
    }
    return row_.data();
}

void CompositeImage::BlendRow(const std::uint8_t* values, const std::uint8_t* alpha,
                              std::size_t count) {
    std::uint8_t* out = row_.data();
    if (alpha == nullptr) {
        std::memcpy(out, values, count);
        return;
    }
    // Pixel art is mostly opaque pixels and the transparent background: eight pixels whose
    // alphas are all 0 or 255 are a selection by mask, without arithmetic.
    std::size_t x = 0;
    for (; x + 8 <= count; x += 8) {
        std::uint64_t mask;
        std::memcpy(&mask, alpha + x, 8);
        if (mask == 0) continue;
        if (mask == kOpaqueWord) {
            std::memcpy(out + x, values + x, 8);
        } else if (((mask >> 7) & kLowBits) * 0xFF == mask) {
            std::uint64_t above, below;
            std::memcpy(&above, values + x, 8);
            std::memcpy(&below, out + x, 8);
            below = (above & mask) | (below & ~mask);
            std::memcpy(out + x, &below, 8);
        } else {
            for (std::size_t k = x; k < x + 8; ++k) out[k] = Over(values[k], out[k], alpha[k]);
        }
    }
    for (; x < count; ++x) out[x] = Over(values[x], out[x], alpha[x]);
}

}  // namespace convert
