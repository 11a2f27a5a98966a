#pragma once

#include <cstddef>
#include <vector>

#include "swatch/Swatch.h"

namespace swatch {

// The most colours an Adobe swatch file counts: a 16-bit field.
constexpr std::size_t kAcoMaxSwatches = 0xFFFF;

// The bytes of an Adobe colour swatch file (.aco): the version 1 list of RGB colours, which
// every Photoshop reads, followed by the version 2 list of the same colours with their names,
// which newer ones show. Throws SwatchFormatError above kAcoMaxSwatches colours.
std::vector<unsigned char> AcoBytes(const std::vector<Swatch>& swatches);

}  // namespace swatch
