#pragma once

#include <cstdint>
#include <vector>

// One channel's image data exactly as it goes into the file: compression 0 (two zero
// bytes), then the plane, row by row from the top.
class CPSDLayerChannel {
public:
    std::int16_t id = 0;  // 0 red, 1 green, 2 blue, -1 transparency
    std::vector<unsigned char> data;
};
