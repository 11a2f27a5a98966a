#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

namespace morva {

// Rows top to bottom, width * bytesPerPixel bytes each, no padding. Depths 1, 4 and 8
// store one whole byte (a palette index) per pixel; 15, 16 and 24 store three.
//
// The bytes are not a copy: where the file stored the layer's pixels they are read in place,
// in the document's inflated payload, which `stored` keeps alive. A store the file left
// without pixels is all zeros and holds no memory (`stored` is null).
struct PixelBuffer {
    std::int32_t width = 0;
    std::int32_t height = 0;
    std::shared_ptr<const unsigned char> stored;
    std::int32_t bytesPerPixel = 0;

    // The store's length in bytes; 0 until AllocatePixels succeeded.
    std::size_t Size() const {
        return static_cast<std::size_t>(width) * static_cast<std::size_t>(height) *
               static_cast<std::size_t>(bytesPerPixel);
    }
    // Row y (0 <= y < height), or null when the store is all zeros.
    const unsigned char* Row(std::int32_t y) const {
        return stored ? stored.get() + static_cast<std::size_t>(y) * width * bytesPerPixel
                      : nullptr;
    }
};

// Sizes the store for a page of width x height at colorDepth, all bytes 0. Refuses (LoadError
// with Failed and which of them as the reason) an unknown depth, an empty page, or a total
// that does not fit in a signed 32-bit number. The store is charged to the memory budget at
// its full size as a conversion's cost, although it takes no memory until its pixels are
// read: a few bytes of a file can ask for stores of gigabytes, each as costly to convert as it
// is large. A store that will never be converted is not `charge`d.
void AllocatePixels(PixelBuffer& buffer, std::int32_t width, std::int32_t height, int colorDepth,
                    bool charge = true);

}  // namespace morva
