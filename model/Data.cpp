#include "model/Data.h"

#include <memory>
#include <string>

#include "base/MemoryBudget.h"
#include "reader/BinaryReader.h"
#include "reader/LoadError.h"

namespace morva {

namespace {

// Top-level chunks of a document: the layout is drawn in DataLoad.cpp.
constexpr std::uint16_t kColorDepthChunk = 1000;
constexpr std::uint16_t kImageOptionChunk = 1003;
constexpr std::uint16_t kPageFixedPaletteChunk = 2002;
constexpr std::uint16_t kPageChunk = 2003;
constexpr std::uint16_t kPageIndexChunk = 2004;
constexpr std::uint16_t kColorCountChunk = 3001;
constexpr std::uint16_t kPaletteChunk = 3003;
constexpr std::uint16_t kPaletteIndexChunk = 3004;
constexpr std::uint16_t kDrawColorIndexChunk = 3005;
constexpr std::uint16_t kBackColorIndexChunk = 3006;
constexpr std::uint16_t kDrawColorChunk = 3007;
constexpr std::uint16_t kBackColorChunk = 3008;
constexpr std::uint16_t kFrameCoordinateSystemChunk = 4001;

constexpr std::int32_t kMinColorCount = 1;
constexpr std::int32_t kMaxColorCount = 256;

// The plain colour index is a 32-bit field of which only the low-order byte counts.
std::uint8_t ReadPlainColorIndex(reader::BinaryReader& reader) {
    return static_cast<std::uint8_t>(reader.ReadUInt32() & 0xFFu);
}

}  // namespace

void Data::ReadChunk(reader::BinaryReader& reader, std::uint16_t id, std::uint32_t size) {
    switch (id) {
        case kColorDepthChunk:
            colorDepth = reader.ReadUInt8();
            break;
        case kImageOptionChunk:
            imageOption = reader.ReadUInt8();
            break;
        case kPageFixedPaletteChunk:
            pageFixedPalette = reader.ReadBool();
            break;
        case kPageChunk: {
            // A page joins the document only once all its chunks were read. Past the layer
            // limit it is read and dropped: the document can no longer be used, but whether it
            // loads, and whether it is full colour, still decides what the user is told.
            const bool keep = limits.CountLayers(2);  // the page's group: divider and folder
            if (keep) base::MemoryBudget::Charge(kElementBytes<Page>);
            auto page = std::make_unique<Page>();
            page->colorDepth = colorDepth;
            page->limits = &limits;
            page->ReadChunks(reader, size);
            if (keep) {
                pages.push_back(std::move(page));
            } else if (page->colorDepth > 8) {
                limits.droppedFullColorDepth = page->colorDepth;
            }
            break;
        }
        case kPageIndexChunk:
            pageIndex = reader.ReadInt32();
            break;
        case kColorCountChunk:
            colorCount = reader.ReadUInt16();
            break;
        case kPaletteChunk: {
            base::MemoryBudget::Charge(kElementBytes<Palette>);
            Palette& palette = *palettes.emplace_back(std::make_unique<Palette>());
            if (colorCount < kMinColorCount || colorCount > kMaxColorCount) {
                throw reader::LoadError(reader::ReadResults::Failed,
                                        "colour count " + std::to_string(colorCount) +
                                            " (not 1 to " + std::to_string(kMaxColorCount) + ")");
            }
            base::MemoryBudget::Charge(sizeof(ColorTriplet) *
                                       static_cast<std::uint64_t>(colorCount));
            palette.colors.resize(static_cast<std::size_t>(colorCount));
            palette.ReadChunks(reader, size);
            break;
        }
        case kPaletteIndexChunk:
            paletteIndex = reader.ReadInt32();
            break;
        case kDrawColorIndexChunk:
            drawColor.index = ReadPlainColorIndex(reader);
            break;
        case kBackColorIndexChunk:
            backColor.index = ReadPlainColorIndex(reader);
            break;
        case kDrawColorChunk:
            drawColor.ReadChunks(reader, size);
            break;
        case kBackColorChunk:
            backColor.ReadChunks(reader, size);
            break;
        case kFrameCoordinateSystemChunk:
            frameCoordinateSystem.ReadChunks(reader, size);
            break;
        default:
            break;
    }
}

bool Data::IsFullColor() const {
    return FullColorDepth() != 0;
}

int Data::FullColorDepth() const {
    if (colorDepth > 8) return colorDepth;
    // A page keeps the depth that was current when it started, which a later depth chunk
    // does not change: its layers may still hold three bytes per pixel.
    for (const auto& page : pages) {
        if (page->colorDepth > 8) return page->colorDepth;
    }
    return limits.droppedFullColorDepth;
}

}  // namespace morva
