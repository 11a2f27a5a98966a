#pragma once

#include <cstdint>

#include "model/ColorTriplet.h"
#include "reader/IChunkSerializable.h"

namespace morva {

// Sub-chunks: 1000 index (u8), 1001 colour (blue, green, red bytes).
class DrawBackColor : public IChunkSerializable {
public:
    void ReadChunk(BinaryReader& reader, std::uint16_t id, std::uint32_t size) override;

    std::uint8_t index = 0;
    ColorTriplet color;
};

}  // namespace morva
