#include "convert/PaletteChoice.h"

#include <cstddef>
#include <cstdint>

#include "model/Data.h"

namespace convert {

namespace {

const morva::Palette* DocumentPalette(const morva::Data& data) {
    const std::int32_t index = data.paletteIndex;
    if (index < 0 || static_cast<std::size_t>(index) >= data.palettes.size()) return nullptr;
    return data.palettes.at(static_cast<std::size_t>(index)).get();
}

}  // namespace

const morva::Palette* ChoosePalette(morva::Data& data) {
    // A document whose pages fix their palettes but that has no page falls back to the
    // document's palette, as does a first page whose palette id is nowhere in the list.
    if (!data.pageFixedPalette || data.pages.size() == 0) return DocumentPalette(data);

    morva::Page& first = *data.pages.at(0);
    const std::size_t count = data.palettes.size();
    const std::int32_t hint = first.paletteIndex;
    if (hint >= 0 && static_cast<std::size_t>(hint) < count &&
        data.palettes.at(static_cast<std::size_t>(hint))->GetId() == first.paletteId) {
        return data.palettes.at(static_cast<std::size_t>(hint)).get();
    }
    for (std::size_t position = 0; position < count; ++position) {
        if (data.palettes.at(position)->GetId() == first.paletteId) {
            first.paletteIndex = static_cast<std::int32_t>(position);
            return data.palettes.at(position).get();
        }
    }
    return DocumentPalette(data);
}

}  // namespace convert
