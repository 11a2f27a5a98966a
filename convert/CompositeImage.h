#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "psd/IPSDMergedImage.h"

namespace convert {

class DocumentConverter;

// The document's composite, made a row at a time as the merged image is written: each visible
// layer is laid "over" what lies below, bottom-most first, onto an opaque white ground. Over is
// associative, so this equals the composite of the layers (straight alpha) matted on white
// afterwards, which is what a merged image without an alpha channel holds. The layers' indices
// are in memory already: looking a row of them up again costs a few rows of memory, where
// keeping the composite would cost three planes of the document's size.
class CompositeImage : public psd::IPSDMergedImage {
public:
    // Charges its rows to the memory budget. `layers` must outlive it.
    explicit CompositeImage(const DocumentConverter& layers);

    const std::uint8_t* Row(std::size_t channel, std::int32_t y) override;

    // Lays `count` values of the row being composed over it from its left edge, each with its
    // alpha at `alpha` (all opaque when null): an opaque value replaces what lies below, a
    // transparent one leaves it, others blend.
    void BlendRow(const std::uint8_t* values, const std::uint8_t* alpha, std::size_t count);

    // Rows of the document's width for the caller of BlendRow to look a layer's row up into.
    std::uint8_t* Values() { return values_.data(); }
    std::uint8_t* Alpha() { return alpha_.data(); }

private:
    const DocumentConverter& layers_;
    std::vector<std::uint8_t> row_;
    std::vector<std::uint8_t> values_;
    std::vector<std::uint8_t> alpha_;
};

}  // namespace convert
