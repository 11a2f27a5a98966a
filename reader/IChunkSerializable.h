#pragma once

#include <cstdint>

namespace morva::reader {

class BinaryReader;

// A chunk list, walked by ReadChunks: u16 id, u32 size, size bytes of body, back to back
// (the whole layout of a file is drawn in model/DataLoad.cpp).
class IChunkSerializable {
public:
    virtual ~IChunkSerializable() = default;

    // On entry the reader stands at the body's first byte. The handler reads as much of
    // the body as it likes; the walk moves the reader to the body's declared end afterwards.
    // Content it cannot accept it refuses with a LoadError (Failed and the reason), which,
    // like a read past the data's end, passes through the walk and ends the load.
    virtual void ReadChunk(BinaryReader& reader, std::uint16_t id, std::uint32_t size) = 0;
    virtual void BeginChunks(BinaryReader& reader, std::uint32_t size);
    virtual void EndChunks();

    // Walks the list of `size` bytes at the reader's position and leaves the reader at its end.
    void ReadChunks(BinaryReader& reader, std::uint32_t size);
};

}  // namespace morva::reader
