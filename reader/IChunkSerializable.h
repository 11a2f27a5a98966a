#pragma once

#include <cstdint>

namespace morva {

class BinaryReader;

// A chunk, as stored (little-endian):
//
//   offset 0  u16  id     meaning depends on the list that holds the chunk
//   offset 2  u32  size   body length, the 6 header bytes not counted
//   offset 6  size bytes  body: fields, a string, pixels or a nested chunk list
//
// A list is chunks back to back, with no count, terminator or padding; its length
// comes from outside (the file header, or the enclosing chunk's size).
class IChunkSerializable {
public:
    virtual ~IChunkSerializable() = default;

    // On entry the reader stands at the body's first byte. The handler reads as much of
    // the body as it likes; the walk moves the reader to the body's declared end afterwards.
    virtual void ReadChunk(BinaryReader& reader, std::uint16_t id, std::uint32_t size) = 0;
    virtual void BeginChunks(BinaryReader& reader, std::uint32_t size);
    virtual void EndChunks();

    // Walks the list of `size` bytes at the reader's position and leaves the reader at its end.
    void ReadChunks(BinaryReader& reader, std::uint32_t size);
};

}  // namespace morva
