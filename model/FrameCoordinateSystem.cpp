/*
 * Takes one byte from chunk 1000 and reads nothing for other ids, so kind stays 0 without that
 * chunk.
 */
#include "model/FrameCoordinateSystem.h"

#include "reader/BinaryReader.h"

namespace morva {

namespace {
constexpr std::uint16_t kKindChunk = 1000;  // u8
}

void FrameCoordinateSystem::ReadChunk(reader::BinaryReader& reader, std::uint16_t id,
                                      std::uint32_t) {
    if (id == kKindChunk) {
        kind = reader.ReadUInt8();
    }
}

}  // namespace morva
