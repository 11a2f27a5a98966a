/*
 * Reads one stored colour; separate statements fix the read order, which function arguments would
 * leave unspecified.
 */
#include "model/ColorTriplet.h"

#include "reader/BinaryReader.h"

namespace morva {

ColorTriplet ReadColorTriplet(reader::BinaryReader& reader) {
    ColorTriplet color;
    color.blue = reader.ReadUInt8();
    color.green = reader.ReadUInt8();
    color.red = reader.ReadUInt8();
    return color;
}

}  // namespace morva
