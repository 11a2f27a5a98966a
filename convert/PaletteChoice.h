#pragma once

namespace morva {
class Data;
class Palette;
}  // namespace morva

namespace convert {

// The one palette that colours the whole document: the document's own (palettes at
// paletteIndex), or, when pages fix their palettes, the first page's, found by id and written
// back into that page's paletteIndex. nullptr when the chosen palette is not in the list.
const morva::Palette* ChoosePalette(morva::Data& data);

}  // namespace convert
