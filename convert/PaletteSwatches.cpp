#include "convert/PaletteSwatches.h"

#include <string>

#include "model/Data.h"

namespace convert {

namespace {
constexpr int kRowColours = 16;
}  // namespace

swatch::SwatchSet PaletteSwatches(const morva::Data& data) {
    swatch::SwatchSet set;
    set.columns = kRowColours;
    std::size_t number = 0;
    for (const auto& palette : data.palettes) {
        ++number;
        if (palette->colors.size() % kRowColours != 0) set.columns = 0;
        const std::string prefix = "palette " + std::to_string(number) + " / ";
        for (std::size_t index = 0; index < palette->colors.size(); ++index) {
            const morva::ColorTriplet& colour = palette->colors[index];
            set.swatches.push_back(
                {colour.red, colour.green, colour.blue, prefix + std::to_string(index)});
        }
    }
    return set;
}

}  // namespace convert
