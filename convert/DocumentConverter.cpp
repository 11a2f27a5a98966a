/*
 * Plans the output's layers once, in the constructor, then produces their channel bytes from
 * palette indices on request. The constructor builds the lookup tables, lists markers and layers
 * bottom-most first, decodes names and finds the lowest layer that shows; each step reads what
 * earlier ones filled, so their order matters. WriteChannelData writes raw planes in bands through
 * LookUpBands, while WriteEncodedChannels feeds an encoder row by row and reuses packed indices
 * across the four channels. Both only read the plan and borrow their buffers from scratch_, which
 * lets several layers be made at once. The plan points into the Data, which must outlive the
 * converter.
 */
#include "convert/DocumentConverter.h"

#include <algorithm>
#include <map>

#include "base/CodePageDecoder.h"
#include "base/MemoryBudget.h"
#include "model/Data.h"
#include "psd/IPSDSink.h"
#include "psd/PSDChannelEncoder.h"

namespace convert {

namespace {

constexpr std::size_t kBandBytes = std::size_t{1} << 20;  // raw rows produced per sink write
// The most a layer's rows packed as indices may take, kept for its four channels (pixel art
// packs to a few per cent; a dithered 2048 x 2048 layer takes about 4 MB); rows past it are
// packed from their looked-up bytes.
constexpr std::size_t kCachedPackBytes = std::size_t{32} << 20;
constexpr std::uint8_t kRawCompression[2] = {0, 0};

// Static because the planned headers keep the name's address, not a copy.
const std::string& DividerName() {
    static const std::string name = "</Layer group>";
    return name;
}

// The channels of a layer without pixels, a group marker's: each is its compression code
// alone, raw whatever the file's compression (readers expect no byte counts there). Returns
// their lengths.
std::vector<std::uint64_t> WriteEmptyChannels(psd::IPSDSink& sink) {
    // Two bytes for each of four channels: 8 bytes written, and lengths of 2, 2, 2, 2 returned.
    for (std::size_t channel = 0; channel < 4; ++channel) {
        sink.Write(kRawCompression, sizeof kRawCompression);
    }
    return std::vector<std::uint64_t>(4, sizeof kRawCompression);
}

}  // namespace

// The same palette repeated for each page, which the other constructor reduces to one set of
// tables.
DocumentConverter::DocumentConverter(const morva::Data& data, const morva::Palette& palette,
                                     bool transparent, const base::CodePageDecoder* nameDecoder)
    : DocumentConverter(data, std::vector<const morva::Palette*>(data.pages.size(), &palette),
                        transparent, nameDecoder) {}

// `pagePalettes` needs one non-null entry per page, in the order of data.pages: the tables of a
// page are found by its position.
DocumentConverter::DocumentConverter(const morva::Data& data,
                                     const std::vector<const morva::Palette*>& pagePalettes,
                                     bool transparent, const base::CodePageDecoder* nameDecoder) {
    if (transparent) transparentIndex_ = data.backColor.index;
    // Pages that share a palette share its tables: most documents have one set.
    std::map<const morva::Palette*, std::size_t> tablesOf;
    std::vector<std::size_t> pageTables;
    pageTables.reserve(data.pages.size());
    for (const morva::Palette* palette : pagePalettes) {
        // The emplace takes effect only for a palette not met before, and then records the
        // position its tables are about to get. Palettes A, B, A give pageTables 0, 1, 0 and two
        // sets of tables.
        const auto known = tablesOf.emplace(palette, tables_.size());
        pageTables.push_back(known.first->second);
        if (!known.second) continue;
        base::MemoryBudget::Charge(sizeof(ChannelTables));
        ChannelTables& tables = tables_.emplace_back();
        // Full 256 entries whatever the palette's length, so that a one-byte index cannot fall
        // outside a table.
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
            // The colour channels are cleared along with alpha, so no trace of the background
            // colour stays in the transparent pixels. It is done in each set, as the index is the
            // same for all pages.
            for (ChannelTable& table : tables) table[data.backColor.index] = 0;
        }
    }

    // A marker keeps its default rectangle and a null source, by which the other methods recognise
    // it. `name` is kept by address and must outlive the plan.
    const auto marker = [](psd::PSDLayerKind kind, const std::string& name) {
        PlannedLayer layer;
        layer.header.kind = kind;
        layer.header.visible = true;
        layer.header.name = &name;
        return layer;
    };
    // One entry per output layer: a file of a few kilobytes may plan a hundred thousand.
    std::uint64_t planned = 0;
    // Two more than its layers for each page, the divider and the folder: pages of 3 and 1 layers
    // plan 5 + 3 = 8 entries.
    for (const auto& page : data.pages) planned += 2 + page->layers.size();
    base::MemoryBudget::Charge(planned * sizeof(PlannedLayer));
    layers_.reserve(static_cast<std::size_t>(planned));
    for (auto page = data.pages.rbegin(); page != data.pages.rend(); ++page) {
        // rend() - page is the page's forward position plus one: with three pages the first turn
        // gives 3 - 1 = 2, the last page.
        const std::size_t tables =
            pageTables[static_cast<std::size_t>(data.pages.rend() - page) - 1];
        width_ = std::max(width_, (*page)->width);
        height_ = std::max(height_, (*page)->height);
        // The list runs bottom-most first, so a group's divider comes before its layers and its
        // folder after them.
        layers_.push_back(marker(psd::PSDLayerKind::SectionDivider, DividerName()));
        const auto& pageLayers = (*page)->layers;
        for (auto layer = pageLayers.rbegin(); layer != pageLayers.rend(); ++layer) {
            PlannedLayer planned;
            // The page's size, not the store's; where the store is smaller, StoredRow and MapRow
            // deal with the difference.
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
        // Addresses are taken in a second pass, once unicodeNames_ has stopped growing and its
        // strings stay in place.
        for (std::size_t i = 0; i < layers_.size(); ++i) {
            layers_[i].header.unicodeName = &unicodeNames_[i];
        }
    }
    // What lies below the top-most layer that hides the whole document never shows in the
    // composite (without transparency every full-size layer hides what lies below).
    for (std::size_t i = layers_.size(); i-- > 0;) {
        // Searching from the top makes the first hit the top-most one. The page loop must be over
        // by now, since the test compares with the final width_ and height_. Without a hit
        // firstShown_ stays 0 and nothing is left out.
        if (HidesDocument(layers_[i])) {
            firstShown_ = i;
            break;
        }
    }
}

bool DocumentConverter::HidesDocument(const PlannedLayer& layer) const {
    // With a transparent index a layer may have holes, and finding out would mean reading its
    // pixels, so none counts as hiding the document.
    if (transparentIndex_ >= 0 || layer.source == nullptr || !layer.header.visible) return false;
    const psd::PSDRect& rect = layer.header.rect;
    const morva::PixelBuffer& store = layer.source->pixels;
    // The rectangle is the page's, so a 150-wide page in a 200-wide document fails here. The store
    // is checked as well, because pixels it does not cover come out transparent.
    return rect.Width() == width_ && rect.Height() == height_ && store.bytesPerPixel == 1 &&
           store.width >= width_ && store.height >= height_;
}

std::vector<CompositeImage::Layer> DocumentConverter::ShownLayers() const {
    std::vector<CompositeImage::Layer> shown;
    for (std::size_t index = firstShown_; index < layers_.size(); ++index) {
        const PlannedLayer& planned = layers_[index];
        // Group markers have no pixels to compose.
        if (planned.source == nullptr || !planned.header.visible) continue;
        CompositeImage::Layer layer;
        layer.indices = planned.source;
        layer.width = static_cast<std::int32_t>(planned.header.rect.Width());
        layer.height = static_cast<std::int32_t>(planned.header.rect.Height());
        // The address stays good because tables_ does not grow after the constructor.
        layer.tables = &tables_[planned.tables];
        // Without a transparent index each alpha entry is 255. Pixels the store lacks do not spoil
        // this: the composite stops at the covered part of a row.
        layer.opaque = transparentIndex_ < 0;
        shown.push_back(layer);
    }
    return shown;
}

void DocumentConverter::GrowBand(Scratch& scratch, std::size_t bytes) {
    // The band only grows, so a pooled scratch settles at the largest size asked of it and later
    // layers do not allocate again.
    if (scratch.band.size() < bytes) scratch.band.resize(bytes);
    Charge(scratch);
}

void DocumentConverter::Charge(Scratch& scratch) {
    const std::uint64_t bytes = scratch.band.size() + scratch.packs.Bytes();
    // `charged` is a high-water mark: totals of 1, 3 and then 2 MB charge 1, 2 and nothing.
    // Clearing the packs therefore gives nothing back, and filling them again up to the mark is
    // not charged twice.
    if (bytes > scratch.charged) {
        base::MemoryBudget::Charge(bytes - scratch.charged);
        scratch.charged = bytes;
    }
}

void DocumentConverter::LookUpBands(
    const PlannedLayer& planned, std::size_t bandBytes,
    const std::function<void(std::size_t, const std::uint8_t*, std::size_t)>& rows) {
    // At a band of 1 MiB, a width of 2048 gives 512 rows a band. A row longer than the band still
    // gets one row, and a width of 0 is kept out of the division.
    const auto width = static_cast<std::size_t>(planned.header.rect.Width());
    const auto height = static_cast<std::size_t>(planned.header.rect.Height());
    // About bandBytes a band, but no more rows than the layer has.
    const std::size_t rowsPerBand =
        std::min(height, width > 0 ? std::max<std::size_t>(1, bandBytes / width) : 1);
    // The lease lasts until the method returns, so a layer made on another thread works in a
    // different band.
    const base::Pool<Scratch>::Lease scratch = scratch_.Borrow();
    GrowBand(*scratch, rowsPerBand * width);
    std::uint8_t* band = scratch->band.data();
    // Red, green, blue, alpha: the file's order.
    const ChannelTables& tables = tables_[planned.tables];
    // The channel is the outer loop because the file holds each plane whole; the indices are read
    // again for each of the four.
    for (std::size_t channel = 0; channel < tables.size(); ++channel) {
        for (std::size_t y = 0; y < height;) {
            const std::size_t count = std::min(rowsPerBand, height - y);
            for (std::size_t row = 0; row < count; ++row) {
                MapRow(*planned.source, static_cast<std::int32_t>(y + row),
                       static_cast<std::int32_t>(width), tables[channel], band + row * width);
            }
            // `rows` must be done with the band when it returns: the next turn overwrites it.
            rows(channel, band, count);
            y += count;
        }
    }
}

void DocumentConverter::WriteChannelData(std::size_t index, psd::IPSDSink& sink) {
    const PlannedLayer& planned = layers_[index];
    if (planned.source == nullptr) {
        WriteEmptyChannels(sink);
        return;
    }
    const auto width = static_cast<std::size_t>(planned.header.rect.Width());
    // SIZE_MAX equals no channel, so the first band writes its code. It also wraps to 0 in the
    // loop at the end, which then writes four codes for a layer without rows; after a full layer
    // `written` goes from 3 to 4 and that loop does nothing.
    std::size_t written = SIZE_MAX;
    LookUpBands(planned, kBandBytes,
                [&](std::size_t channel, const std::uint8_t* rows, std::size_t count) {
                    // Once per plane, ahead of its first band: a 2048 x 2048 layer comes in four
                    // bands a channel but gets one code for each channel.
                    if (channel != written) sink.Write(kRawCompression, 2);
                    written = channel;
                    sink.Write(rows, count * width);
                });
    // A layer without rows still has its four channels' codes.
    for (++written; written < 4; ++written) sink.Write(kRawCompression, 2);
}

std::vector<std::uint64_t> DocumentConverter::WriteEncodedChannels(std::size_t index,
                                                                   psd::PSDCompression compression,
                                                                   psd::IPSDSink& sink) {
    const PlannedLayer& planned = layers_[index];
    const auto width = static_cast<std::int32_t>(planned.header.rect.Width());
    const auto height = static_cast<std::int32_t>(planned.header.rect.Height());
    // A page without width or height is treated like a marker, before an encoder is set up for a
    // plane without pixels.
    if (planned.source == nullptr || width == 0 || height == 0) return WriteEmptyChannels(sink);
    const ChannelTables& tables = tables_[planned.tables];
    psd::PSDChannelEncoder encoder(sink, compression, psd::PSDChannelEncoder::Layout::LayerChannels,
                                   static_cast<std::uint32_t>(width),
                                   static_cast<std::uint32_t>(height), tables.size());
    const base::Pool<Scratch>::Lease scratch = scratch_.Borrow();
    // One row is enough: rows are encoded singly, and the same band serves Pack below and MapRow.
    GrowBand(*scratch, static_cast<std::size_t>(width));
    psd::IndexRowPacks& packs = scratch->packs;
    // The scratch may come from another layer, whose packed rows would otherwise be taken for this
    // one's.
    packs.Clear();
    const std::uint8_t* channelTables[] = {tables[kRed].data(), tables[kGreen].data(),
                                           tables[kBlue].data(), tables[kAlpha].data()};
    // Red, green, blue, alpha: the file's order. A row whose store covers it is packed as
    // indices with the first channel, as many rows as fit in kCachedPackBytes.
    for (std::size_t channel = 0; channel < tables.size(); ++channel) {
        for (std::int32_t y = 0; y < height; ++y) {
            std::size_t covered = 0;
            const std::uint8_t* indices = StoredRow(*planned.source, y, width, covered);
            const auto row = static_cast<std::size_t>(y);
            if (indices != nullptr && covered == static_cast<std::size_t>(width)) {
                // Adding only when the row is the next in line keeps the packs an unbroken run
                // from row 0, so that pack number and row number agree. If the store does not
                // cover row 10, Rows() stays at 10, row 11 no longer matches, and rows 0 to 9 are
                // the only ones packed. The size is tested before the add, so the last pack may
                // pass the limit.
                if (channel == 0 && row == packs.Rows() && packs.Bytes() < kCachedPackBytes) {
                    packs.Add(indices, covered, channelTables, tables.size());
                }
                // Holds for a row added just now as well as for one packed during the first
                // channel, which is where the later channels save their work.
                if (row < packs.Rows()) {
                    encoder.WritePackedRow([&](std::uint8_t* out) {
                        return packs.Pack(row, indices, covered, channel, scratch->band.data(),
                                          out);
                    });
                    continue;
                }
            }
            // Rows the store covers only in part, or that were not packed, are looked up byte by
            // byte for each channel.
            MapRow(*planned.source, y, width, tables[channel], scratch->band.data());
            encoder.WriteRows(scratch->band.data(), 1);
        }
        // Packs are added during the first channel alone, so one charge after it takes in the
        // layer's whole growth.
        if (channel == 0) Charge(*scratch);
    }
    return encoder.Finish();
}

}  // namespace convert
