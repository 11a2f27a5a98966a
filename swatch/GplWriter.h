#pragma once

#include <string>

#include "swatch/Swatch.h"

namespace swatch {

// A GIMP palette (.gpl, which GIMP, Krita, Inkscape and most pixel-art editors read): the
// palette's `name` and the set's colours with their names, in order. Line breaks in names
// become spaces: the format is one line per entry.
std::string GplText(const std::string& name, const SwatchSet& set);

}  // namespace swatch
