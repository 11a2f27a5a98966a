#include "model/Page.h"

#include <memory>
#include <string>

#include "base/MemoryBudget.h"
#include "model/Data.h"
#include "reader/BinaryReader.h"

namespace morva {

namespace {

// Chunks of a page: the layout is drawn in DataLoad.cpp.
constexpr std::uint16_t kNameChunk = 1000;
constexpr std::uint16_t kWidthChunk = 1005;
constexpr std::uint16_t kHeightChunk = 1006;
constexpr std::uint16_t kPaletteIdChunk = 1007;
constexpr std::uint16_t kPaletteIndexChunk = 1008;
constexpr std::uint16_t kPageOptionChunk = 2000;
constexpr std::uint16_t kLayerChunk = 2003;
constexpr std::uint16_t kLayerIndexChunk = 2004;
constexpr std::uint16_t kFirstFrameChunk = 3000;  // 3000..3002: value, flag, mode
constexpr std::uint16_t kFirstValueChunk = 3003;
constexpr std::uint16_t kSecondValueChunk = 3004;
constexpr std::uint16_t kPageFrameFlagChunk = 3005;

}  // namespace

void Page::ReadChunk(reader::BinaryReader& reader, std::uint16_t chunkId, std::uint32_t size) {
    if (ReadItemField(reader, chunkId, id) || frame.ReadField(reader, chunkId, kFirstFrameChunk)) {
        return;
    }
    switch (chunkId) {
        case kNameChunk:
            // A body of 0xFFFFFFFF bytes is the 16-bit-prefixed form of ReadString.
            name = reader.ReadString(static_cast<std::int32_t>(size));
            break;
        case kWidthChunk:
            width = reader.ReadUInt16();
            break;
        case kHeightChunk:
            height = reader.ReadUInt16();
            break;
        case kPaletteIdChunk:
            paletteId = reader.ReadInt32();
            break;
        case kPaletteIndexChunk:
            paletteIndex = reader.ReadInt32();
            break;
        case kPageOptionChunk:
            pageOption = reader.ReadUInt8();
            break;
        case kLayerChunk: {
            // Past the layer limit a layer is read and dropped. A layer of a full-colour page,
            // which is never converted, or of a page too large for the caller takes no store
            // (a later size chunk may still make the page small enough: its pixels then stay
            // where they are in the payload, and only the page's part of them is converted).
            const bool keep = limits == nullptr || limits->CountLayers(1);
            const bool charged = keep && colorDepth <= 8 &&
                                 (limits == nullptr || !limits->BeyondSide(width, height));
            if (keep) base::MemoryBudget::Charge(kElementBytes<Layer>);
            auto layer = std::make_unique<Layer>();
            AllocatePixels(layer->pixels, width, height, colorDepth, charged);
            layer->ReadChunks(reader, size);
            if (keep) layers.push_back(std::move(layer));
            break;
        }
        case kLayerIndexChunk:
            layerIndex = reader.ReadInt32();
            break;
        case kFirstValueChunk:
            frame.firstValue = reader.ReadInt32();
            frame.firstValueSet = reader.ReadBool();
            break;
        case kSecondValueChunk:
            frame.secondValue = reader.ReadInt32();
            frame.secondValueSet = reader.ReadBool();
            break;
        case kPageFrameFlagChunk:
            frame.pageFrameFlag = reader.ReadBool();
            break;
        default:
            break;
    }
}

}  // namespace morva
