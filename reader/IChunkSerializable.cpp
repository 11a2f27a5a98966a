#include "reader/IChunkSerializable.h"

#include "reader/BinaryReader.h"

namespace morva::reader {

namespace {
constexpr std::int64_t kChunkHeaderBytes = 6;  // u16 id + u32 size
}

void IChunkSerializable::BeginChunks(BinaryReader&, std::uint32_t) {}

void IChunkSerializable::EndChunks() {}

// Positions are signed 64-bit so that start + size and a chunk's declared end cannot wrap.
// The walk trusts no handler: after each one the reader is put at the chunk's declared end,
// and after the list at the list's end, so a short, long or broken body never shifts what
// follows. A chunk that claims to run past the list's end is the list's last.
void IChunkSerializable::ReadChunks(BinaryReader& reader, std::uint32_t size) {
    BeginChunks(reader, size);
    const std::int64_t start = reader.Tell();
    const std::int64_t end = start + static_cast<std::int64_t>(size);
    std::int64_t position = start;
    while (position < end) {
        const std::uint16_t id = reader.ReadUInt16();
        const std::uint32_t chunkSize = reader.ReadUInt32();
        const std::int64_t next =
            position + kChunkHeaderBytes + static_cast<std::int64_t>(chunkSize);
        ReadChunk(reader, id, chunkSize);
        if (reader.Tell() != next) {
            reader.Seek(next);
        }
        position = next;
    }
    reader.Seek(end);
    EndChunks();
}

}  // namespace morva::reader
