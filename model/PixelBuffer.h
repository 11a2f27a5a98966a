#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace morva {

class BinaryReader;

// Rows top to bottom, width * bytesPerPixel bytes each, no padding. Depths 1, 4 and 8
// store one whole byte (a palette index) per pixel; 15, 16 and 24 store three.
//
// A layer's size is declared long before its pixels arrive, and a file of a hundred bytes may
// declare thirty layers of 30000 x 30000. So `bytes` stays empty, every pixel reading 0, until
// the pixels themselves arrive: memory grows with the data the file really holds.
struct PixelBuffer {
    std::int32_t width = 0;
    std::int32_t height = 0;
    std::vector<unsigned char> bytes;  // ByteCount() bytes, or none while all are 0
    std::int32_t bytesPerPixel = 0;

    // width * height * bytesPerPixel.
    std::size_t ByteCount() const;
    // Row y (0 <= y < height): width * bytesPerPixel bytes.
    const unsigned char* Row(std::int32_t y) const;
};

// Sizes the store for a page of width x height at colorDepth, every pixel 0, with no bytes yet.
// False for an unknown depth, an empty page, or a total that does not fit in a signed 32-bit
// number.
bool AllocatePixels(PixelBuffer& buffer, std::int32_t width, std::int32_t height, int colorDepth);

// Takes `size` bytes of pixels from `source` when that is exactly the store's size (charged to
// the memory budget); pixels of another size are no partial image and are left unread.
void TakePixels(PixelBuffer& buffer, BinaryReader& source, std::uint32_t size);

}  // namespace morva
