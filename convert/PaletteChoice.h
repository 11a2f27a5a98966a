#pragma once

namespace morva {
class Data;
class Page;
class Palette;
}  // namespace morva

namespace convert {

// The one palette that colours the whole document: the document's own (palettes at
// paletteIndex), or, when pages fix their palettes, the first page's, found by id and written
// back into that page's paletteIndex. nullptr when the chosen palette is not in the list.
const morva::Palette* ChoosePalette(morva::Data& data);

// The palette `page` of `data` fixes, found as ChoosePalette finds the first page's (without
// writing anything back); the document's own when pages do not fix their palettes. nullptr
// when the chosen palette is not in the list.
const morva::Palette* ChoosePagePalette(const morva::Data& data, const morva::Page& page);

}  // namespace convert
