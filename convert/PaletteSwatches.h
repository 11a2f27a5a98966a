#pragma once

#include "swatch/Swatch.h"

namespace morva {
class Data;
}  // namespace morva

namespace convert {

// Every palette of the document in its order, every entry of each (used or not), named
// "palette P / I": P counts the palettes from 1, I is the entry's index as the pixels store
// it. A row of the grid holds 16 colours when every palette's size is a multiple of 16, so
// that each palette starts a row of its own.
swatch::SwatchSet PaletteSwatches(const morva::Data& data);

}  // namespace convert
