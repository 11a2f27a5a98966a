#include "convert/ConvertDocument.h"

#include <atomic>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "base/CodePageDecoder.h"
#include "base/MemoryBudget.h"
#include "convert/CompositeImage.h"
#include "convert/ConversionError.h"
#include "convert/DocumentConverter.h"
#include "convert/IConversionIO.h"
#include "convert/Messages.h"
#include "convert/PaletteChoice.h"
#include "model/Data.h"
#include "psd/PSDWriter.h"
#include "psd/PipelinedLayerSource.h"

namespace convert {

namespace {

// Conversions of this process in progress, on any thread.
std::atomic<unsigned> running{0};

struct Running {
    unsigned count = ++running;
    ~Running() { --running; }
};

}  // namespace

void ConvertDocument(IConversionIO& io, bool transparent, const OutputChoices& choices) {
    const Running self;
    const base::MemoryBudget::Scope budget;
    morva::Data data;
    // What the output can never hold ends the load as soon as it shows.
    data.limits.pageSide = psd::kPSDMaxSide;
    data.limits.layers = psd::kPSDMaxLayers;
    std::string reason;
    const morva::Data::ReadResults loaded = io.Load(data, reason);
    if (loaded == morva::Data::ReadResults::BeyondLimits) {
        throw ConversionError(kUnexpected, reason);
    }
    if (loaded != morva::Data::ReadResults::Success) {
        throw ConversionError(kLoadFailed, reason);
    }
    if (data.IsFullColor()) throw ConversionError(kFullColor, std::string());
    // Pages that fix their own palettes are all coloured with the first page's unless each
    // page gets its own: the user is told so first.
    io.Prepare(data, data.pageFixedPalette && !choices.pagePalettes ? kPageFixedPalette : nullptr);
    // Without pages, the document's palette is chosen either way.
    const bool pagePalettes = choices.pagePalettes && data.pageFixedPalette && !data.pages.empty();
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
    std::optional<base::CodePageDecoder> names;
    if (choices.unicodeNames) names.emplace(choices.nameEncoding);
    DocumentConverter converter(data, palettes, transparent, names ? &*names : nullptr);
    psd::PSDWriteOptions options;
    options.compression = choices.rle ? psd::PSDCompression::Rle : psd::PSDCompression::Raw;
    std::optional<CompositeImage> composite;
    if (choices.preview) {
        // A document the format refuses must not first take a composite of its size.
        psd::CheckPSDLimits(converter, options);
        composite.emplace(converter.Width(), converter.Height());
        converter.BlendInto(&*composite);
        options.mergedImage = &*composite;
    }
    // With a core to spare, the palette lookup of the next rows runs while the last ones are
    // written: together they are most of a large document's time, in about equal parts. When
    // conversions of a batch already keep every core busy, a second thread would only add
    // its hand-over to their work.
    if (self.count < std::thread::hardware_concurrency()) {
        psd::PipelinedLayerSource pipelined(converter);
        io.Write(pipelined, options);
    } else {
        io.Write(converter, options);
    }
}

}  // namespace convert
