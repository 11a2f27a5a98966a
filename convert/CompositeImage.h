#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "convert/LayerRows.h"
#include "psd/IPSDMergedImage.h"

namespace morva {
class Layer;
}

namespace convert {

// The document's composite, made a row at a time as the merged image is written: each shown
// layer is laid "over" what lies below, bottom-most first, onto an opaque white ground. Over is
// associative, so this equals the composite of the layers (straight alpha) matted on white
// afterwards, which is what a merged image without an alpha channel holds. The layers' indices
// are in memory already: looking a row of them up again costs a few rows of memory, where
// keeping the composite would cost three planes of the document's size.
class CompositeImage : public psd::IPSDMergedImage {
public:
    // A layer that shows in the composite: its rectangle at the document's top left, its
    // palette indices and what they look up to.
    struct Layer {
        const morva::Layer* indices = nullptr;
        std::int32_t width = 0;
        std::int32_t height = 0;
        const ChannelTables* tables = nullptr;
        bool opaque = true;  // every index looks up to alpha 255: the alpha table goes unread
    };

    // `layers` bottom-most first, no wider than `width`; what they point to must outlive the
    // composite and stay unchanged while it is read (the layers' channel data may be made
    // meanwhile: it only reads the same). Charges its rows to the memory budget.
    CompositeImage(std::int32_t width, std::vector<Layer> layers);

    const std::uint8_t* Row(std::size_t channel, std::int32_t y) override;

private:
    // Lays `count` values of the row being composed over it from its left edge, each with its
    // alpha at `alpha` (all opaque when null): an opaque value replaces what lies below, a
    // transparent one leaves it, others blend.
    void BlendRow(const std::uint8_t* values, const std::uint8_t* alpha, std::size_t count);

    std::vector<Layer> layers_;
    std::vector<std::uint8_t> row_;
    std::vector<std::uint8_t> values_;  // a layer's row looked up
    std::vector<std::uint8_t> alpha_;
};

}  // namespace convert
