#pragma once

#include <cstdint>
#include <string>

#include "model/Item.h"
#include "model/Items.h"
#include "model/Layer.h"
#include "model/LoadLimits.h"
#include "model/PageFrame.h"
#include "reader/IChunkSerializable.h"

namespace morva {

class Page : public Item, public reader::IChunkSerializable {
public:
    std::int32_t GetId() const { return id; }
    void ReadChunk(reader::BinaryReader& reader, std::uint16_t chunkId,
                   std::uint32_t size) override;

    std::uint8_t colorDepth = 0;
    std::int32_t id = 0;
    std::int32_t width = 0;
    std::int32_t height = 0;
    std::int32_t paletteId = 0;
    std::int32_t paletteIndex = 0;
    std::int32_t pageOption = 0;
    Items<Layer> layers;  // file order; the first is the top-most
    std::int32_t layerIndex = 0;
    PageFrame frame;
    std::string name;  // bytes as stored, no code-page conversion
    // The document's, while it is read; null for a page read on its own.
    LoadLimits* limits = nullptr;
};

}  // namespace morva
