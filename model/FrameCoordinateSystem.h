#pragma once

#include <cstdint>

#include "reader/IChunkSerializable.h"

namespace morva {

// Kept, not used by the conversion (layout in DataLoad.cpp).
class FrameCoordinateSystem : public reader::IChunkSerializable {
public:
    void ReadChunk(reader::BinaryReader& reader, std::uint16_t id, std::uint32_t size) override;

    std::uint8_t kind = 0;
};

}  // namespace morva
