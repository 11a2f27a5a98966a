#pragma once

#include <cstdint>

#include "model/ColorTriplet.h"
#include "reader/IChunkSerializable.h"

namespace morva {

// A colour of the document by palette index and by value (layout in DataLoad.cpp).
class DrawBackColor : public reader::IChunkSerializable {
public:
    void ReadChunk(reader::BinaryReader& reader, std::uint16_t id, std::uint32_t size) override;

    std::uint8_t index = 0;
    ColorTriplet color;
};

}  // namespace morva
