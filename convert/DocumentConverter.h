#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "base/Pool.h"
#include "convert/CompositeImage.h"
#include "convert/LayerRows.h"
#include "psd/IPSDLayerSource.h"
#include "psd/IndexRowPacks.h"

namespace base {
class CodePageDecoder;
}

namespace morva {
class Data;
class Layer;
class Palette;
}  // namespace morva

namespace convert {

// Lays a loaded document out as Photoshop layers: bottom-most first, pages from the last to
// the first, each as a divider, its layers from the last to the first, and a folder named
// after the page. The output is as wide and as high as the widest and the highest page.
//
// Pixels are looked up in one palette, or each page's in its own; with `transparent`, the
// background index becomes 0, 0, 0, 0 in every layer. Indices the palette has no entry for come out
// opaque black, and pixels a layer's store does not cover (a store smaller than its page) come out
// transparent.
//
// As a layer source it produces each layer's channel planes from the palette indices when the
// writer asks for them, in bands of rows through one small reused buffer, so the output
// document never sits in memory. It tells the merged image (CompositeImage) which of its layers
// show, to be composed from the same indices a row at a time.
//
// With a name decoder, every layer also gets its name in UTF-16 (the folders their page's).
class DocumentConverter : public psd::IPSDLayerSource {
public:
    // `data` must not be full colour (Data::IsFullColor); `palette` is one of its palettes.
    DocumentConverter(const morva::Data& data, const morva::Palette& palette, bool transparent,
                      const base::CodePageDecoder* nameDecoder = nullptr);
    // As above, each page looked up in its palette in `pagePalettes` (one per page, in order).
    DocumentConverter(const morva::Data& data,
                      const std::vector<const morva::Palette*>& pagePalettes, bool transparent,
                      const base::CodePageDecoder* nameDecoder = nullptr);

    // The visible layers that show in the composite, bottom-most first: those below a layer
    // that hides the whole document are left out. They point into the document and this
    // converter, neither of which WriteChannelData changes.
    std::vector<CompositeImage::Layer> ShownLayers() const;

    std::int32_t Width() const override { return width_; }
    std::int32_t Height() const override { return height_; }
    std::size_t LayerCount() const override { return layers_.size(); }
    LayerHeader Header(std::size_t index) const override { return layers_[index].header; }
    void WriteChannelData(std::size_t index, psd::IPSDSink& sink) override;
    // Packs each row's indices once for the four channels where the tables keep its runs
    // (see psd::IndexRowPacks).
    std::vector<std::uint64_t> WriteEncodedChannels(std::size_t index,
                                                    psd::PSDCompression compression,
                                                    psd::IPSDSink& sink) override;
    // Each call looks its layer up in scratch of its own: layers may be made on several threads
    // at once.
    bool SupportsConcurrentLayers() const override { return true; }

private:
    struct PlannedLayer {
        LayerHeader header;
        const morva::Layer* source = nullptr;  // null for group markers
        std::size_t tables = 0;                // its page's palette's in tables_
    };
    // What producing one layer takes, kept for the next: a layer may be produced on each of
    // several threads at once, each with its own.
    struct Scratch {
        std::vector<std::uint8_t> band;
        psd::IndexRowPacks packs;
        std::uint64_t charged = 0;  // to the memory account of the conversion
    };
    // Makes the band at least `bytes` long.
    static void GrowBand(Scratch& scratch, std::size_t bytes);
    // Charges what `scratch` grew by since it was last charged.
    static void Charge(Scratch& scratch);
    // Looks the layer's rows up channel by channel, a band of about `bandBytes` at a time,
    // and hands each band to `rows` (channel, rows, row count).
    void LookUpBands(
        const PlannedLayer& planned, std::size_t bandBytes,
        const std::function<void(std::size_t, const std::uint8_t*, std::size_t)>& rows);
    // Whether `layer` hides the whole document below it: visible, opaque, as large as the
    // document, its store covering it.
    bool HidesDocument(const PlannedLayer& layer) const;

    std::int32_t width_ = 0;
    std::int32_t height_ = 0;
    std::vector<PlannedLayer> layers_;
    std::vector<ChannelTables> tables_;  // one set per palette in use
    base::Pool<Scratch> scratch_;
    std::vector<std::u16string> unicodeNames_;
    // The one palette index that looks up to alpha 0 (the background, made transparent); every
    // other index looks up to 255.
    int transparentIndex_ = -1;
    std::size_t firstShown_ = 0;  // the layers below it are hidden by it
};

}  // namespace convert
