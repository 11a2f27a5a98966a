#include "model/Palette.h"

#include "reader/BinaryReader.h"

namespace morva {

namespace {

// Chunks of a palette. Each field is read at the width shown whatever the declared size.
//
//   1001  i32                 id
//   1002  u8                  itemFlag (non-zero = true)
//   1005  3 bytes per entry   blue, green, red of every entry in index order; taken only when
//                             the body is exactly 3 x the entry count
//   2000  i32                 frame.frameValue
//   2001  u8                  frame.frameFlag (non-zero = true)
//   2002  u8                  frame.frameMode
constexpr std::uint16_t kColorsChunk = 1005;
constexpr std::uint16_t kFirstFrameChunk = 2000;  // 2000..2002: value, flag, mode
constexpr std::uint64_t kBytesPerColor = 3;

}  // namespace

void Palette::ReadChunk(BinaryReader& reader, std::uint16_t chunkId, std::uint32_t size) {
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
