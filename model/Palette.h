#pragma once

#include <cstdint>
#include <vector>

#include "model/ColorTriplet.h"
#include "model/Frame.h"
#include "model/Item.h"
#include "reader/IChunkSerializable.h"

namespace morva {

class Palette : public Item, public reader::IChunkSerializable {
public:
    std::int32_t GetId() const { return id; }
    void ReadChunk(reader::BinaryReader& reader, std::uint16_t chunkId,
                   std::uint32_t size) override;

    std::vector<ColorTriplet> colors;  // sized by the document before the chunks are read
    std::int32_t id = 0;
    Frame frame;
};

}  // namespace morva
