#include "convert/PaletteChoice.h"

#include <cstddef>
#include <cstdint>

#include "model/Data.h"

namespace convert {

namespace {

constexpr std::size_t kNone = SIZE_MAX;

const morva::Palette* DocumentPalette(const morva::Data& data) {
    const std::int32_t index = data.paletteIndex;
    if (index < 0 || static_cast<std::size_t>(index) >= data.palettes.size()) return nullptr;
    return data.palettes.at(static_cast<std::size_t>(index)).get();
}

// Where in the list the palette `page` fixes is: at its paletteIndex when the palette there
// carries its paletteId, else the first palette with that id; kNone when no palette has it.
std::size_t PagePalettePosition(const morva::Data& data, const morva::Page& page) {
    const std::size_t count = data.palettes.size();
    const std::int32_t hint = page.paletteIndex;
    if (hint >= 0 && static_cast<std::size_t>(hint) < count &&
        data.palettes.at(static_cast<std::size_t>(hint))->GetId() == page.paletteId) {
        return static_cast<std::size_t>(hint);
    }
    for (std::size_t position = 0; position < count; ++position) {
        if (data.palettes.at(position)->GetId() == page.paletteId) return position;
    }
    return kNone;
}

}  // namespace

const morva::Palette* ChoosePalette(morva::Data& data) {
    // A document whose pages fix their palettes but that has no page falls back to the
    // document's palette, as does a first page whose palette id is nowhere in the list.
    if (!data.pageFixedPalette || data.pages.size() == 0) return DocumentPalette(data);

    morva::Page& first = *data.pages.at(0);
    const std::size_t position = PagePalettePosition(data, first);
    if (position == kNone) return DocumentPalette(data);
    first.paletteIndex = static_cast<std::int32_t>(position);
    return data.palettes.at(position).get();
}

const morva::Palette* ChoosePagePalette(const morva::Data& data, const morva::Page& page) {
    if (!data.pageFixedPalette) return DocumentPalette(data);
    const std::size_t position = PagePalettePosition(data, page);
    return position == kNone ? DocumentPalette(data) : data.palettes.at(position).get();
}

}  // namespace convert
