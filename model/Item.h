#pragma once

#include <cstdint>

#include "model/Uncopyable.h"

namespace morva {

// Common base of pages, layers and palettes.
class Item : public Uncopyable {
public:
    virtual std::int32_t GetId() const = 0;

    bool itemFlag = false;
};

}  // namespace morva
