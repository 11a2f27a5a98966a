#pragma once

#include <cstdint>
#include <vector>

namespace morva {

// Rows top to bottom, width * bytesPerPixel bytes each, no padding. Depths 1, 4 and 8
// store one whole byte (a palette index) per pixel; 15, 16 and 24 store three.
struct PixelBuffer {
    std::int32_t width = 0;
    std::int32_t height = 0;
    std::vector<unsigned char> bytes;
    std::int32_t bytesPerPixel = 0;
};

// Sizes the store for a page of width x height at colorDepth, all bytes 0. False for an
// unknown depth, an empty page, or a total that does not fit in a signed 32-bit number.
bool AllocatePixels(PixelBuffer& buffer, std::int32_t width, std::int32_t height, int colorDepth);

}  // namespace morva
