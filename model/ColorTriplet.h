#pragma once

#include <cstdint>

namespace morva {

// Stored and kept in the order blue, green, red: the order of an output pixel's first bytes.
struct ColorTriplet {
    std::uint8_t blue = 0;
    std::uint8_t green = 0;
    std::uint8_t red = 0;
};

}  // namespace morva
