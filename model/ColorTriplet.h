#pragma once

#include <cstdint>

namespace morva {

namespace reader {
class BinaryReader;
}  // namespace reader

// Stored and kept in the order blue, green, red: the order of an output pixel's first bytes.
struct ColorTriplet {
    std::uint8_t blue = 0;
    std::uint8_t green = 0;
    std::uint8_t red = 0;
};

// Three bytes, one ReadUInt8 each: blue, green, red.
ColorTriplet ReadColorTriplet(reader::BinaryReader& reader);

}  // namespace morva
