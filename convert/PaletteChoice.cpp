#include "convert/PaletteChoice.h"

#include <cstddef>
#include <cstdint>

#include "model/Data.h"

namespace convert {

namespace {

const morva::Palette* DocumentPalette(const morva::Data& data) {
    const std::int32_t index = data.paletteIndex;
    if (index < 0 || static_cast<std::size_t>(index) >= data.palettes.Count()) return nullptr;
    return &data.palettes.At(static_cast<std::size_t>(index));
}

}  // namespace

const morva::Palette* ChoosePalette(morva::Data& data) {
    // A document whose pages fix their palettes but that has no page falls back to the
    // document's palette, as does a first page whose palette id is nowhere in the list.
    if (!data.pageFixedPalette || data.pages.Count() == 0) return DocumentPalette(data);

    morva::Page& first = data.pages.At(0);
    const std::size_t count = data.palettes.Count();
    const std::int32_t hint = first.paletteIndex;
    if (hint >= 0 && static_cast<std::size_t>(hint) < count &&
        data.palettes.At(static_cast<std::size_t>(hint)).GetId() == first.paletteId) {
        return &data.palettes.At(static_cast<std::size_t>(hint));
    }
    for (std::size_t position = 0; position < count; ++position) {
        if (data.palettes.At(position).GetId() == first.paletteId) {
            first.paletteIndex = static_cast<std::int32_t>(position);
            return &data.palettes.At(position);
        }
    }
    return DocumentPalette(data);
}

}  // namespace convert
