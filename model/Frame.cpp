/*
 * Reads the frame fields by their distance from the owner's first chunk id.
 */
#include "model/Frame.h"

#include "reader/BinaryReader.h"

namespace morva {

bool Frame::ReadField(reader::BinaryReader& reader, std::uint16_t id, std::uint16_t firstId) {
    // Both ids are promoted to int, so an id below firstId gives a negative number and reaches
    // default: 1000 - 2000 = -1000.
    switch (id - firstId) {
        case 0:
            frameValue = reader.ReadInt32();
            return true;
        case 1:
            frameFlag = reader.ReadBool();
            return true;
        case 2:
            frameMode = reader.ReadUInt8();
            return true;
        default:
            return false;
    }
}

}  // namespace morva
