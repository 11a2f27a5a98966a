#pragma once

#include <cstdint>

namespace morva {

namespace reader {
class BinaryReader;
}  // namespace reader

// Common base of pages, layers and palettes.
class Item {
public:
    Item() = default;
    Item(const Item&) = delete;
    Item& operator=(const Item&) = delete;

    bool itemFlag = false;

protected:
    // The chunks every item reads alike: 1001 its id (i32) into `id`, 1002 itemFlag (u8,
    // non-zero = true). True when chunkId was one of them.
    bool ReadItemField(reader::BinaryReader& reader, std::uint16_t chunkId, std::int32_t& id);
};

}  // namespace morva
