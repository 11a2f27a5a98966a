#pragma once

// Loading documents built with the .mrv writer, and load results printed by name.

#include <ostream>
#include <sstream>
#include <string>

#include "fuzz/FuzzConversion.h"
#include "model/Data.h"
#include "model/PixelBuffer.h"
#include "mrvwriter/MrvWriter.h"
#include "reader/BinaryReader.h"
#include "reader/IChunkSerializable.h"
#include "reader/LoadError.h"

namespace morva::reader {

// Lets GoogleTest print results by name.
inline void PrintTo(ReadResults result, std::ostream* out) {
    *out << mrvfuzz::ReadResultName(result) << " (" << static_cast<int>(result) << ")";
}

}  // namespace morva::reader

namespace mrvwriter {

// What `load` (a call of Data::Load) ended in: Success when it returned, else the result its
// LoadError carries. Anything else it throws passes, as it would past the converter.
template <typename Load>
morva::Data::ReadResults ResultOf(Load&& load) {
    try {
        load();
    } catch (const morva::reader::LoadError& error) {
        return error.Result();
    }
    return morva::Data::ReadResults::Success;
}

// Loads a whole file image through the stream overload of Load.
inline morva::Data::ReadResults LoadBytes(morva::Data& data, const Bytes& file) {
    std::istringstream stream(std::string(file.begin(), file.end()), std::ios_base::binary);
    return ResultOf([&] { data.Load(stream); });
}

// Wraps the payload in a valid file and loads it.
inline morva::Data::ReadResults LoadPayload(morva::Data& data, const ChunkList& payload) {
    return LoadBytes(data, MrvFile(payload).ToBytes());
}

// Walks `list` as one chunk list into `target`, straight from memory, without a file.
inline void ReadList(morva::reader::IChunkSerializable& target, const ChunkList& list) {
    morva::reader::BinaryReader reader(list.bytes());
    target.ReadChunks(reader, static_cast<std::uint32_t>(list.size()));
}

// A pixel store's bytes, zeros for a store the file left empty.
inline Bytes StoreBytes(const morva::PixelBuffer& store) {
    const unsigned char* bytes = store.Row(0);
    return bytes != nullptr ? Bytes(bytes, bytes + store.Size()) : Bytes(store.Size(), 0);
}

}  // namespace mrvwriter
