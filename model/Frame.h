#pragma once

#include <cstdint>

namespace morva {

namespace reader {
class BinaryReader;
}  // namespace reader

// Frame settings that pages, layers and palettes carry; kept, not used by the conversion.
class Frame {
public:
    virtual ~Frame() = default;

    // The three fields arrive in chunks with consecutive ids from `firstId` on (the owner's
    // choice): value (i32), flag (bool), mode (u8). Reads the field that `id` carries and
    // returns true, or returns false without reading when `id` is not one of the three.
    bool ReadField(reader::BinaryReader& reader, std::uint16_t id, std::uint16_t firstId);

    std::int32_t frameValue = 500;
    bool frameFlag = true;
    std::uint8_t frameMode = 2;
};

}  // namespace morva
