#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace swatch {

// One named colour of a swatch file.
struct Swatch {
    std::uint8_t red = 0;
    std::uint8_t green = 0;
    std::uint8_t blue = 0;
    std::string name;  // UTF-8
};

// The colours of one swatch file, in order, and how many a row of the editor's grid shows
// (0: as many as fit).
struct SwatchSet {
    std::vector<Swatch> swatches;
    int columns = 0;
};

}  // namespace swatch
