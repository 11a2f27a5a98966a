#pragma once

// The fuzzer's starting points, written by the .mrv writer: valid documents of every shape the
// converter knows (depths, palettes, page-fixed palettes, hidden layers, odd names, every chunk
// of the vocabulary), and every crash case.

#include <string>
#include <utility>
#include <vector>

#include "fuzz/FuzzConversion.h"

namespace mrvfuzz {

// Name and fuzz input (the .mrv bytes and the options byte).
std::vector<std::pair<std::string, Bytes>> SeedInputs();

}  // namespace mrvfuzz
