#include "model/Palette.h"

#include "reader/BinaryReader.h"

namespace morva {

namespace {

// Chunks of a palette: the layout is drawn in DataLoad.cpp.
constexpr std::uint16_t kColorsChunk = 1005;
constexpr std::uint16_t kFirstFrameChunk = 2000;  // 2000..2002: value, flag, mode
constexpr std::uint64_t kBytesPerColor = 3;

}  // namespace

void Palette::ReadChunk(reader::BinaryReader& reader, std::uint16_t chunkId, std::uint32_t size) {
    if (ReadItemField(reader, chunkId, id) || frame.ReadField(reader, chunkId, kFirstFrameChunk)) {
        return;
    }
    switch (chunkId) {
        case kColorsChunk:
            // A colour list of another length is ignored; entries keep what they hold.
            if (size == kBytesPerColor * colors.size()) {
                for (ColorTriplet& color : colors) {
                    color = ReadColorTriplet(reader);
                }
            }
            break;
        default:
            break;
    }
}

}  // namespace morva
