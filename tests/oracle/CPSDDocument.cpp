#include "oracle/CPSDDocument.h"

#include <cstdint>
#include <utility>

#include "base/MemoryBudget.h"
#include "psd/PSDFormatError.h"

namespace {
// The buffer size is a signed 32-bit quantity in the format's own tools; a layer of 2^31 bytes
// or more is refused rather than allowed to wrap.
constexpr std::int64_t kMaxPixelBytes = INT32_MAX;
constexpr std::int64_t kBytesPerPixel = 4;
}  // namespace

std::shared_ptr<CPSDLayer> CPSDDocument::AddLayer(const psd::PSDRect& rect, psd::PSDLayerKind kind,
                                                  std::uint8_t visible, std::string name) {
    const std::int64_t w = rect.Width();
    const std::int64_t h = rect.Height();
    if (w < 0 || h < 0) {
        throw psd::PSDFormatError("layer rectangle is inverted");
    }
    // w and h are each below 2^32, so the division keeps the test free of overflow.
    if (w != 0 && h > kMaxPixelBytes / kBytesPerPixel / w) {
        throw psd::PSDFormatError("layer pixel buffer would reach 2^31 bytes");
    }

    // The layer's pixels and, later, its channel records hold the same number of bytes.
    base::MemoryBudget::Charge(sizeof(CPSDLayer) + name.size() +
                               2 * static_cast<std::uint64_t>(w * h * kBytesPerPixel));
    auto layer = std::make_shared<CPSDLayer>();
    layer->rect = rect;
    layer->pixels.assign(static_cast<std::size_t>(w * h * kBytesPerPixel), 0);
    layer->kind = kind;
    layer->visible = visible;
    layer->name = std::move(name);
    // push_back either appends the finished layer or, when it cannot grow, leaves the list as
    // it was: a failed call never leaves half a layer behind.
    layers.push_back(layer);
    return layer;
}
