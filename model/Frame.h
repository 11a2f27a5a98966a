#pragma once

#include <cstdint>

namespace morva {

// Frame settings that pages, layers and palettes carry; kept, not used by the conversion.
class Frame {
public:
    virtual ~Frame() = default;

    std::int32_t frameValue = 500;
    bool frameFlag = true;
    std::uint8_t frameMode = 2;
};

}  // namespace morva
