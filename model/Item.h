#pragma once

#include <cstdint>

#include "model/Uncopyable.h"

namespace morva {

class BinaryReader;

// Common base of pages, layers and palettes.
class Item : public Uncopyable {
public:
    virtual std::int32_t GetId() const = 0;

    bool itemFlag = false;

protected:
    // The chunks every item reads alike: 1001 its id (i32) into `id`, 1002 itemFlag (u8,
    // non-zero = true). True when chunkId was one of them.
    bool ReadItemField(BinaryReader& reader, std::uint16_t chunkId, std::int32_t& id);
};

}  // namespace morva
