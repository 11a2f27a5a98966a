#include "convert/ConvertDocument.h"

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include "base/CodePageDecoder.h"
#include "base/MemoryBudget.h"
#include "base/ThreadBudget.h"
#include "convert/CompositeImage.h"
#include "convert/ConversionError.h"
#include "convert/DocumentConverter.h"
#include "convert/IConversionIO.h"
#include "convert/Messages.h"
#include "convert/PaletteChoice.h"
#include "convert/PaletteSwatches.h"
#include "model/Data.h"
#include "psd/PSDLayout.h"
#include "psd/PSDWriter.h"
#include "psd/PipelinedLayerSource.h"

namespace convert {

namespace {

// Below this much channel data, starting the producers and handing blocks over from them
// costs more than the overlap saves.
constexpr std::uint64_t kPipelinedBytes = std::uint64_t{4} << 20;

// The output is as wide as the widest page and as high as the highest; the format wants 1 to
// 30000 pixels a side. Checked before the output's place is sought, so that nothing is
// created for a document that cannot be written, an empty one included: a 0 x 0 file is one
// that no reader opens.
void CheckOutputLimits(const morva::Data& data) {
    std::int32_t width = 0;
    std::int32_t height = 0;
    for (const auto& page : data.pages) {
        width = std::max(width, page->width);
        height = std::max(height, page->height);
    }
    if (width == 0 || height == 0) {
        throw ConversionError(kUnexpected, "the document has no pixels");
    }
    // The writer's own rule, told of the pages.
    psd::CheckPSDSide("page width", width);
    psd::CheckPSDSide("page height", height);
    const std::string layers = data.limits.LayerReason();
    if (!layers.empty()) throw ConversionError(kUnexpected, layers);
}

}  // namespace

void ConvertDocument(IConversionIO& io, const ConversionOptions& options) {
    const base::ThreadBudget::Busy self;
    const base::MemoryBudget::Scope budget;
    morva::Data data;
    // The load allocates nothing for what the output can never hold.
    data.limits.pageSide = psd::kPSDMaxSide;
    data.limits.layers = psd::kPSDMaxLayers;
    io.Load(data);
    if (data.IsFullColor()) {
        throw ConversionError(kFullColor, "colour depth " + std::to_string(data.FullColorDepth()));
    }
    CheckOutputLimits(data);
    // Pages that fix their own palettes are all coloured with the first page's unless each
    // page gets its own: the user is told so first.
    io.Prepare(data, data.pageFixedPalette && !options.pagePalettes ? kPageFixedPalette : nullptr,
               options.swatches);
    // Without pages, the document's palette is chosen either way.
    const bool pagePalettes = options.pagePalettes && data.pageFixedPalette && !data.pages.empty();
    // Without its palette the colours of the file are unknown: it is as unreadable as a
    // damaged one.
    const auto noPalette = [] {
        return ConversionError(kLoadFailed, "the document has no palette to use");
    };
    std::vector<const morva::Palette*> palettes;
    if (pagePalettes) {
        palettes.reserve(data.pages.size());
        for (const auto& page : data.pages) {
            palettes.push_back(ChoosePagePalette(data, *page));
            if (palettes.back() == nullptr) throw noPalette();
        }
    } else {
        const morva::Palette* palette = ChoosePalette(data);
        if (palette == nullptr) throw noPalette();
        palettes.assign(data.pages.size(), palette);
    }
    if (options.swatches) io.AddSwatches(PaletteSwatches(data));
    std::optional<base::CodePageDecoder> names;
    if (options.unicodeNames) names.emplace(options.nameEncoding);
    DocumentConverter converter(data, palettes, options.transparent, names ? &*names : nullptr);
    psd::PSDWriteOptions writeOptions;
    writeOptions.compression = options.rle ? psd::PSDCompression::Rle : psd::PSDCompression::Raw;
    std::optional<CompositeImage> composite;
    if (options.preview) {
        // What the format refuses is refused before the composite takes its rows (and the
        // writer does not check again).
        psd::CheckPSDLimits(converter, writeOptions);
        composite.emplace(converter.Width(), converter.ShownLayers());
        writeOptions.mergedImage = &*composite;
    }
    // With cores to spare, the palette lookup of the next rows runs while the last ones are
    // written: together they are most of a large document's time, in about equal parts (the
    // budget's producers, base/ThreadBudget.h). A small document is written before it would
    // gain.
    const std::size_t producers = base::ThreadBudget::Producers();
    if (producers > 0 && psd::RawChannelBytes(converter) >= kPipelinedBytes) {
        psd::PipelinedLayerSource pipelined(converter, psd::PipelinedLayerSource::kBlockBytes,
                                            psd::PipelinedLayerSource::kBlocks, producers);
        io.Write(pipelined, writeOptions);
    } else {
        io.Write(converter, writeOptions);
    }
}

}  // namespace convert
