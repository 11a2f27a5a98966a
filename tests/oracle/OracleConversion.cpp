/*
 * Expands a loaded document into a full in-memory layer stack and passes such a stack to the
 * writer. BuildDocument settles the canvas size first, then appends layers from the bottom up,
 * with PixelAt filling their buffers one pixel at a time. WritePSDFile only wraps the document by
 * reference, so the pixels are not copied for it.
 */
#include "oracle/OracleConversion.h"

#include <algorithm>
#include <utility>

#include "model/Data.h"
#include "oracle/PSDDocumentSource.h"
#include "psd/PSDWriter.h"

namespace oracle {

namespace {

// Blue, green, red, alpha of one pixel of `layer` on a page of the layer's page size.
void PixelAt(const morva::Layer& layer, std::int32_t x, std::int32_t y,
             const morva::Palette& palette, int transparentIndex, unsigned char* out) {
    const morva::PixelBuffer& store = layer.pixels;
    if (store.bytesPerPixel != 1 || x >= store.width || y >= store.height) {
        std::fill(out, out + 4, 0);  // not covered by the store
        return;
    }
    const unsigned char* row = store.Row(y);
    // A null row reads as index 0, so it takes palette entry 0, or is clear when 0 is the
    // transparent index.
    const unsigned index = row != nullptr ? row[x] : 0;
    if (static_cast<int>(index) == transparentIndex) {
        std::fill(out, out + 4, 0);
        return;
    }
    // An index past the palette's end gets a default ColorTriplet but stays opaque.
    const morva::ColorTriplet color =
        index < palette.colors.size() ? palette.colors[index] : morva::ColorTriplet{};
    out[0] = color.blue;
    out[1] = color.green;
    out[2] = color.red;
    out[3] = 255;
}

}  // namespace

void BuildDocument(const morva::Data& data, const morva::Palette& palette, bool transparent,
                   CPSDDocument& document) {
    // Indexes come from single bytes, 0 to 255, so -1 matches none and turns transparency off.
    const int transparentIndex = transparent ? data.backColor.index : -1;
    const std::string divider = "</Layer group>";
    for (const auto& page : data.pages) {
        document.width = std::max(document.width, page->width);
        document.height = std::max(document.height, page->height);
    }
    // AddLayer stacks upwards, so walking backwards puts the first page on top. A page with layers
    // A, B becomes divider, B, A, folder.
    for (auto page = data.pages.rbegin(); page != data.pages.rend(); ++page) {
        document.AddLayer({0, 0, 0, 0}, psd::PSDLayerKind::SectionDivider, 1, divider);
        const auto& layers = (*page)->layers;
        for (auto layer = layers.rbegin(); layer != layers.rend(); ++layer) {
            auto out = document.AddLayer({0, 0, (*page)->width, (*page)->height},
                                         psd::PSDLayerKind::Normal, (*layer)->visible ? 1 : 0,
                                         (*layer)->name);
            // AddLayer sized the buffer as width * height * 4, so one pointer advancing row by row
            // covers it exactly.
            unsigned char* pixel = out->pixels.data();
            for (std::int32_t y = 0; y < (*page)->height; ++y) {
                for (std::int32_t x = 0; x < (*page)->width; ++x, pixel += 4) {
                    PixelAt(**layer, x, y, palette, transparentIndex, pixel);
                }
            }
        }
        document.AddLayer({0, 0, 0, 0}, psd::PSDLayerKind::OpenFolder, 1, (*page)->name);
    }
}

void WritePSDFile(std::string path, CPSDDocument& document, base::OutputFileOptions options) {
    PSDDocumentSource source(document);
    psd::WritePSDFile(std::move(path), source, std::move(options));
}

}  // namespace oracle
