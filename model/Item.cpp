/*
 * Reads the chunks that pages, layers and palettes share; they try it first and go on to their own
 * ids when it returns false.
 */
#include "model/Item.h"

#include "reader/BinaryReader.h"

namespace morva {

namespace {
constexpr std::uint16_t kIdChunk = 1001;
constexpr std::uint16_t kItemFlagChunk = 1002;
}  // namespace

// The id is a field of the derived class, so it comes in by reference.
bool Item::ReadItemField(reader::BinaryReader& reader, std::uint16_t chunkId, std::int32_t& id) {
    switch (chunkId) {
        case kIdChunk:
            id = reader.ReadInt32();
            return true;
        case kItemFlagChunk:
            itemFlag = reader.ReadBool();
            return true;
        default:
            return false;
    }
}

}  // namespace morva
