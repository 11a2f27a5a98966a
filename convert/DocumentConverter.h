#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "psd/IPSDLayerSource.h"

class CPSDDocument;

namespace morva {
class Data;
class Layer;
class Palette;
}  // namespace morva

// Lays a loaded document out as Photoshop layers: bottom-most first, pages from the last to
// the first, each as a divider, its layers from the last to the first, and a folder named
// after the page. The output is as wide and as high as the widest and the highest page.
//
// Pixels are looked up in one palette; with `transparent`, the background index becomes
// 0, 0, 0, 0 in every layer. Indices the palette has no entry for come out opaque black, and
// pixels a layer's store does not cover (a store smaller than its page) come out transparent.
//
// As a layer source it produces each layer's channel planes from the palette indices when the
// writer asks for them, in bands of rows through one small reused buffer, so the output
// document never sits in memory. BuildDocument fills a CPSDDocument with the same pixels.
class DocumentConverter : public IPSDLayerSource {
public:
    // True when the document or any page stores three bytes per pixel, which the output does
    // not take.
    static bool IsFullColor(const morva::Data& data);

    // `data` must pass IsFullColor as false; `palette` is one of its palettes.
    DocumentConverter(const morva::Data& data, const morva::Palette& palette, bool transparent);

    std::int32_t Width() const override { return width_; }
    std::int32_t Height() const override { return height_; }
    std::size_t LayerCount() const override { return layers_.size(); }
    LayerHeader Header(std::size_t index) const override { return layers_[index].header; }
    void WriteChannelData(std::size_t index, IPSDSink& sink) override;

    // Adds every layer to `document` (whose layer list must be empty) and fills its pixels.
    void BuildDocument(CPSDDocument& document) const;

private:
    struct PlannedLayer {
        LayerHeader header;
        const morva::Layer* source = nullptr;  // null for group markers
    };
    // Per output channel (red, green, blue, alpha), the byte each palette index becomes.
    using ChannelTable = std::array<std::uint8_t, 256>;

    // Row y of `layer` through `table` into `width` bytes at out, out + Stride, ...
    template <std::size_t Stride>
    static void MapRow(const morva::Layer& layer, std::int32_t y, std::int32_t width,
                       const ChannelTable& table, std::uint8_t* out);

    std::int32_t width_ = 0;
    std::int32_t height_ = 0;
    std::vector<PlannedLayer> layers_;
    std::array<ChannelTable, 4> tables_{};
    std::vector<std::uint8_t> band_;
};
