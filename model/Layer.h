/*
 * Holds one layer of a page, filled chunk by chunk; a field whose chunk is absent keeps its
 * default.
 */
#pragma once

#include <cstdint>
#include <string>

#include "model/Item.h"
#include "model/LayerFrame.h"
#include "model/PixelBuffer.h"
#include "reader/IChunkSerializable.h"

namespace morva {

class Layer : public Item, public reader::IChunkSerializable {
public:
    std::int32_t GetId() const { return id; }
    void ReadChunk(reader::BinaryReader& reader, std::uint16_t chunkId,
                   std::uint32_t size) override;

    std::int32_t id = 0;
    bool visible = true;
    // Must be sized by AllocatePixels before the chunks are read, because ReadChunk ignores pixels
    // whose length differs from Size().
    PixelBuffer pixels;
    bool layerFlag = false;
    LayerFrame frame;
    std::string name;  // bytes as stored, no code-page conversion
};

}  // namespace morva
