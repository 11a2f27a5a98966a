#include "model/DrawBackColor.h"

#include "reader/BinaryReader.h"

namespace morva {

namespace {
constexpr std::uint16_t kIndexChunk = 1000;  // u8 palette index
constexpr std::uint16_t kColorChunk = 1001;  // u8 blue, u8 green, u8 red
}  // namespace

void DrawBackColor::ReadChunk(reader::BinaryReader& reader, std::uint16_t id, std::uint32_t) {
    switch (id) {
        case kIndexChunk:
            index = reader.ReadUInt8();
            break;
        case kColorChunk:
            color = ReadColorTriplet(reader);
            break;
        default:
            break;
    }
}

}  // namespace morva
