#pragma once

#include <cstdint>

namespace psd {

// The compression code that starts each channel's image data.
enum class PSDCompression : std::uint16_t {
    Raw = 0,  // the plane as it is, rows from the top
    Rle = 1,  // a 16-bit byte count per row, then each row in PackBits
};

}  // namespace psd
