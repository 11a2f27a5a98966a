#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "psd/IPSDMergedImage.h"

namespace convert {

// The document's composite, built while the layers stream out: each visible layer is blended
// "over" what lies below as its turn comes, bottom-most first, onto an opaque white ground.
// Over is associative, so this equals the composite of the layers (straight alpha) matted on
// white afterwards, which is what a merged image without an alpha channel holds; and it needs
// only the three colour planes of the document, never a layer's pixels after its turn.
class CompositeImage : public psd::IPSDMergedImage {
public:
    // Charges the three planes to the memory budget.
    CompositeImage(std::int32_t width, std::int32_t height);

    std::int32_t Width() const { return width_; }
    std::int32_t Height() const { return height_; }

    // Lays `count` values of one colour channel (0 red, 1 green, 2 blue) over row y from its
    // left edge, each with its alpha at `alpha` (all opaque when null): an opaque value
    // replaces what lies below, a transparent one leaves it, others blend.
    void BlendChannelRow(std::size_t channel, std::int32_t y, const std::uint8_t* values,
                         const std::uint8_t* alpha, std::size_t count);

    const std::uint8_t* Row(std::size_t channel, std::int32_t y) override;

private:
    std::int32_t width_;
    std::int32_t height_;
    std::array<std::vector<std::uint8_t>, 3> planes_;
};

}  // namespace convert
