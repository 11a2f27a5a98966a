#include "convert/DocumentConverter.h"

#include <algorithm>
#include <cstring>
#include <map>

#include "base/CodePageDecoder.h"
#include "base/MemoryBudget.h"
#include "convert/CompositeImage.h"
#include "model/Data.h"
#include "psd/IPSDSink.h"
#include "psd/PSDChannelEncoder.h"

namespace convert {

namespace {

constexpr std::size_t kBandBytes = std::size_t{1} << 20;  // rows produced per sink write
// The most a layer's rows kept as runs may take (a run in 4 bytes: pixel art has a few dozen
// in a row, dithered areas a run a pixel, 16 MB for a dithered 2048 x 2048 layer).
constexpr std::uint64_t kCachedRunBytes = std::uint64_t{24} << 20;
// Rows whose runs are shorter than this on average are packed from their looked-up bytes.
constexpr std::size_t kDitheredRunLength = 4;
constexpr std::size_t kRed = 0, kGreen = 1, kBlue = 2, kAlpha = 3;
constexpr std::uint8_t kRawCompression[2] = {0, 0};

const std::string& DividerName() {
    static const std::string name = "</Layer group>";
    return name;
}

}  // namespace

DocumentConverter::DocumentConverter(const morva::Data& data, const morva::Palette& palette,
                                     bool transparent, const base::CodePageDecoder* nameDecoder)
    : DocumentConverter(data, std::vector<const morva::Palette*>(data.pages.size(), &palette),
                        transparent, nameDecoder) {}

DocumentConverter::DocumentConverter(const morva::Data& data,
                                     const std::vector<const morva::Palette*>& pagePalettes,
                                     bool transparent, const base::CodePageDecoder* nameDecoder) {
    if (transparent) transparentIndex_ = data.backColor.index;
    // Pages that share a palette share its tables: most documents have one set.
    std::map<const morva::Palette*, std::size_t> tablesOf;
    std::vector<std::size_t> pageTables;
    pageTables.reserve(data.pages.size());
    for (const morva::Palette* palette : pagePalettes) {
        const auto known = tablesOf.emplace(palette, tables_.size());
        pageTables.push_back(known.first->second);
        if (!known.second) continue;
        base::MemoryBudget::Charge(sizeof(ChannelTables));
        ChannelTables& tables = tables_.emplace_back();
        for (std::size_t index = 0; index < 256; ++index) {
            const bool listed = index < palette->colors.size();
            const morva::ColorTriplet color =
                listed ? palette->colors[index] : morva::ColorTriplet{};
            tables[kRed][index] = color.red;
            tables[kGreen][index] = color.green;
            tables[kBlue][index] = color.blue;
            tables[kAlpha][index] = 255;
        }
        if (transparent) {
            for (ChannelTable& table : tables) table[data.backColor.index] = 0;
        }
    }

    const auto marker = [](psd::PSDLayerKind kind, const std::string& name) {
        PlannedLayer layer;
        layer.header.kind = kind;
        layer.header.visible = true;
        layer.header.name = &name;
        return layer;
    };
    // One entry per output layer: a file of a few kilobytes may plan a hundred thousand.
    std::uint64_t planned = 0;
    for (const auto& page : data.pages) planned += 2 + page->layers.size();
    base::MemoryBudget::Charge(planned * sizeof(PlannedLayer));
    layers_.reserve(static_cast<std::size_t>(planned));
    for (auto page = data.pages.rbegin(); page != data.pages.rend(); ++page) {
        const std::size_t tables =
            pageTables[static_cast<std::size_t>(data.pages.rend() - page) - 1];
        width_ = std::max(width_, (*page)->width);
        height_ = std::max(height_, (*page)->height);
        layers_.push_back(marker(psd::PSDLayerKind::SectionDivider, DividerName()));
        const auto& pageLayers = (*page)->layers;
        for (auto layer = pageLayers.rbegin(); layer != pageLayers.rend(); ++layer) {
            PlannedLayer planned;
            planned.header.rect = psd::PSDRect{0, 0, (*page)->width, (*page)->height};
            planned.header.kind = psd::PSDLayerKind::Normal;
            planned.header.visible = (*layer)->visible;
            planned.header.name = &(*layer)->name;
            planned.source = layer->get();
            planned.tables = tables;
            layers_.push_back(planned);
        }
        layers_.push_back(marker(psd::PSDLayerKind::OpenFolder, (*page)->name));
    }
    if (nameDecoder) {
        unicodeNames_.reserve(layers_.size());
        for (const PlannedLayer& layer : layers_) {
            // Two bytes a name byte at most, for the code sets of names.
            base::MemoryBudget::Charge(2 * layer.header.name->size() + sizeof(std::u16string));
            unicodeNames_.push_back(nameDecoder->Decode(*layer.header.name));
        }
        for (std::size_t i = 0; i < layers_.size(); ++i) {
            layers_[i].header.unicodeName = &unicodeNames_[i];
        }
    }
    // What lies below the top-most layer that hides the whole document never shows in the
    // composite (without transparency every full-size layer hides what lies below).
    for (std::size_t i = layers_.size(); i-- > 0;) {
        if (HidesDocument(layers_[i])) {
            firstShown_ = i;
            break;
        }
    }
}

const std::uint8_t* DocumentConverter::StoredRow(const morva::Layer& layer, std::int32_t y,
                                                 std::int32_t width, std::size_t& covered) {
    const morva::PixelBuffer& store = layer.pixels;
    covered = 0;
    if (store.bytesPerPixel != 1 || y >= store.height) return nullptr;
    covered = static_cast<std::size_t>(std::min(width, store.width));
    return store.Row(y);
}

void DocumentConverter::MapRow(const morva::Layer& layer, std::int32_t y, std::int32_t width,
                               const ChannelTable& table, std::uint8_t* out) {
    std::size_t covered = 0;
    const std::uint8_t* source = StoredRow(layer, y, width, covered);
    if (source == nullptr) {
        // A store the file left empty: every covered pixel is index 0.
        std::memset(out, table[0], covered);
        std::memset(out + covered, 0, static_cast<std::size_t>(width) - covered);
        return;
    }
    std::size_t x = 0;
    // Eight lookups gathered into one store: this loop is most of the time a large document
    // takes to convert.
    for (; x + 8 <= covered; x += 8) {
        std::uint64_t indices;
        std::memcpy(&indices, source + x, 8);
        std::uint64_t bytes = 0;
        for (int k = 0; k < 8; ++k) {
            bytes |= std::uint64_t{table[(indices >> (8 * k)) & 0xFF]} << (8 * k);
        }
        std::memcpy(out + x, &bytes, 8);
    }
    for (; x < covered; ++x) out[x] = table[source[x]];
    std::memset(out + covered, 0, static_cast<std::size_t>(width) - covered);
}

bool DocumentConverter::FindRuns(const morva::Layer& layer, std::int32_t y, std::int32_t width,
                                 psd::RowRuns& runs, bool dithered) {
    std::size_t covered = 0;
    const std::uint8_t* source = StoredRow(layer, y, width, covered);
    if (source == nullptr) {
        runs.AddRun(0, covered);
    } else if (!runs.AddBytes(source, covered,
                              dithered ? covered / kDitheredRunLength : SIZE_MAX)) {
        return false;
    }
    runs.AddFixed(0, static_cast<std::size_t>(width) - covered);
    return true;
}

bool DocumentConverter::HidesDocument(const PlannedLayer& layer) const {
    if (transparentIndex_ >= 0 || layer.source == nullptr || !layer.header.visible) return false;
    const psd::PSDRect& rect = layer.header.rect;
    const morva::PixelBuffer& store = layer.source->pixels;
    return rect.Width() == width_ && rect.Height() == height_ && store.bytesPerPixel == 1 &&
           store.width >= width_ && store.height >= height_;
}

void DocumentConverter::AlphaRow(const std::uint8_t* indices, std::size_t count,
                                 std::uint8_t* out) const {
    const auto transparent = static_cast<std::uint8_t>(transparentIndex_);
    if (indices == nullptr) {
        std::memset(out, transparentIndex_ == 0 ? 0 : 255, count);
        return;
    }
    // Eight indices at a time compared with the transparent one, without a lookup: a byte of
    // `differs` is zero exactly where the index is the transparent one, and its top bit,
    // spread over the byte, is the alpha.
    constexpr std::uint64_t kLow = 0x0101010101010101, kHigh = kLow << 7, kRest = ~kHigh;
    std::size_t x = 0;
    for (; x + 8 <= count; x += 8) {
        std::uint64_t differs;
        std::memcpy(&differs, indices + x, 8);
        differs ^= transparent * kLow;
        const std::uint64_t nonZero = (((differs & kRest) + kRest) | differs) & kHigh;
        const std::uint64_t alpha = (nonZero >> 7) * 0xFF;
        std::memcpy(out + x, &alpha, 8);
    }
    for (; x < count; ++x) out[x] = indices[x] == transparent ? 0 : 255;
}

void DocumentConverter::ComposeRow(std::size_t channel, std::int32_t y,
                                   CompositeImage& composite) const {
    for (std::size_t index = firstShown_; index < layers_.size(); ++index) {
        const PlannedLayer& planned = layers_[index];
        if (planned.source == nullptr || !planned.header.visible) continue;
        if (y >= planned.header.rect.Height()) continue;
        const auto width = static_cast<std::int32_t>(planned.header.rect.Width());
        std::size_t covered = 0;
        const std::uint8_t* indices = StoredRow(*planned.source, y, width, covered);
        if (covered == 0) continue;  // the rest of a row is transparent
        MapRow(*planned.source, y, width, tables_[planned.tables][channel], composite.Values());
        const std::uint8_t* alpha = nullptr;
        if (transparentIndex_ >= 0) {
            AlphaRow(indices, covered, composite.Alpha());
            alpha = composite.Alpha();
        }
        composite.BlendRow(composite.Values(), alpha, covered);
    }
}

void DocumentConverter::WriteChannelData(std::size_t index, psd::IPSDSink& sink) {
    const PlannedLayer& planned = layers_[index];
    if (planned.source == nullptr) {
        for (int channel = 0; channel < 4; ++channel) sink.Write(kRawCompression, 2);
        return;
    }
    const std::int32_t width = static_cast<std::int32_t>(planned.header.rect.Width());
    const std::int32_t height = static_cast<std::int32_t>(planned.header.rect.Height());
    // About kBandBytes a band, but no more rows than the layer has.
    const std::size_t rowsPerBand = std::min<std::size_t>(
        static_cast<std::size_t>(height),
        width > 0 ? std::max<std::size_t>(1, kBandBytes / static_cast<std::size_t>(width)) : 1);
    const std::size_t bandSize = rowsPerBand * static_cast<std::size_t>(width);
    if (band_.size() < bandSize) {
        base::MemoryBudget::Charge(bandSize - band_.size());
        band_.resize(bandSize);
    }

    // Red, green, blue, alpha: the file's order.
    const ChannelTables& tables = tables_[planned.tables];
    for (std::size_t channel = 0; channel < tables.size(); ++channel) {
        sink.Write(kRawCompression, 2);
        for (std::int32_t y = 0; y < height;) {
            const std::int32_t rows =
                static_cast<std::int32_t>(std::min<std::size_t>(rowsPerBand, height - y));
            for (std::int32_t row = 0; row < rows; ++row) {
                std::uint8_t* out = band_.data() + static_cast<std::size_t>(row) * width;
                MapRow(*planned.source, y + row, width, tables[channel], out);
            }
            sink.Write(band_.data(), static_cast<std::size_t>(rows) * width);
            y += rows;
        }
    }
}

std::vector<std::uint64_t> DocumentConverter::WriteEncodedChannels(std::size_t index,
                                                                   psd::PSDCompression compression,
                                                                   psd::IPSDSink& sink) {
    const PlannedLayer& planned = layers_[index];
    const auto width = static_cast<std::int32_t>(planned.header.rect.Width());
    const auto height = static_cast<std::int32_t>(planned.header.rect.Height());
    if (planned.source == nullptr || width == 0 || height == 0) {
        return IPSDLayerSource::WriteEncodedChannels(index, compression, sink);
    }
    const ChannelTables& tables = tables_[planned.tables];
    psd::PSDChannelEncoder encoder(sink, compression, psd::PSDChannelEncoder::Layout::LayerChannels,
                                   static_cast<std::uint32_t>(width),
                                   static_cast<std::uint32_t>(height), tables.size());
    // The rows' runs are found for the first channel and kept for the other three, as many
    // rows as fit in kCachedRunBytes; the rows past them are found again for each channel.
    // Dithered rows (about a run a pixel) are looked up and packed from their bytes instead:
    // their runs would cost more than the pixels. They keep an empty row in the cache.
    layerRuns_.Clear();
    psd::RowRuns scratch;
    std::vector<bool> dithered(static_cast<std::size_t>(height));
    if (band_.size() < static_cast<std::size_t>(width)) {
        base::MemoryBudget::Charge(static_cast<std::size_t>(width) - band_.size());
        band_.resize(static_cast<std::size_t>(width));
    }
    for (std::size_t channel = 0; channel < tables.size(); ++channel) {
        const std::uint8_t* table = tables[channel].data();
        for (std::int32_t y = 0; y < height; ++y) {
            const auto row = static_cast<std::size_t>(y);
            if (!dithered[row]) {
                if (channel > 0 && row < layerRuns_.Rows()) {
                    encoder.WriteRuns(layerRuns_, row, table);
                    continue;
                }
                const bool keep = channel == 0 && row == layerRuns_.Rows() &&
                                  layerRuns_.Bytes() < kCachedRunBytes;
                psd::RowRuns& runs = keep ? layerRuns_ : scratch;
                if (!keep) scratch.Clear();
                // Whether a row is dithered is found with its first channel's runs.
                if (FindRuns(*planned.source, y, width, runs, channel == 0)) {
                    runs.EndRow();
                    encoder.WriteRuns(runs, keep ? row : 0, table);
                    continue;
                }
                dithered[row] = true;
                if (keep) layerRuns_.EndRow();
            }
            MapRow(*planned.source, y, width, tables[channel], band_.data());
            encoder.WriteRows(band_.data(), 1);
        }
    }
    if (layerRuns_.Bytes() > runsCharged_) {
        base::MemoryBudget::Charge(layerRuns_.Bytes() - runsCharged_);
        runsCharged_ = layerRuns_.Bytes();
    }
    return encoder.Finish();
}

}  // namespace convert
