#pragma once

#include <cstdint>

#include "reader/IChunkSerializable.h"

namespace morva {

// Sub-chunk 1000: kind (u8). Kept, not used by the conversion.
class FrameCoordinateSystem : public IChunkSerializable {
public:
    void ReadChunk(BinaryReader& reader, std::uint16_t id, std::uint32_t size) override;

    std::uint8_t kind = 0;
};

}  // namespace morva
