#include "model/Layer.h"

#include "reader/BinaryReader.h"

namespace morva {

namespace {

// Chunks of a layer: the layout is drawn in DataLoad.cpp.
constexpr std::uint16_t kNameChunk = 1000;
constexpr std::uint16_t kVisibleChunk = 1005;
constexpr std::uint16_t kPixelsChunk = 1006;
constexpr std::uint16_t kLayerFlagChunk = 1007;
constexpr std::uint16_t kFirstFrameChunk = 2000;  // 2000..2002: value, flag, mode
constexpr std::uint16_t kLayerFrameFlagChunk = 2003;

}  // namespace

void Layer::ReadChunk(reader::BinaryReader& reader, std::uint16_t chunkId, std::uint32_t size) {
    if (ReadItemField(reader, chunkId, id) || frame.ReadField(reader, chunkId, kFirstFrameChunk)) {
        return;
    }
    switch (chunkId) {
        case kNameChunk:
            // A body of 0xFFFFFFFF bytes is the 16-bit-prefixed form of ReadString.
            name = reader.ReadString(static_cast<std::int32_t>(size));
            break;
        case kVisibleChunk:
            visible = reader.ReadBool();
            break;
        case kPixelsChunk:
            // All or nothing: pixels of another size are no partial image, they are ignored.
            // The store keeps the bytes where they stand in the payload.
            if (size == pixels.Size() && size > 0) {
                pixels.stored = reader.ReadShared(size);
            }
            break;
        case kLayerFlagChunk:
            layerFlag = reader.ReadBool();
            break;
        case kLayerFrameFlagChunk:
            frame.layerFrameFlag = reader.ReadBool();
            break;
        default:
            break;
    }
}

}  // namespace morva
