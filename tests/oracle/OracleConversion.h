#pragma once

#include <string>

#include "base/OutputFileOptions.h"
#include "oracle/CPSDDocument.h"

namespace morva {
class Data;
class Palette;
}  // namespace morva

// The conversion as the whole document in memory, pixel by pixel, written independently of the
// product's streaming converter: both must give the same bytes.
namespace oracle {

// Lays `data` out in `document` (whose layer list must be empty): pages from the last to the
// first, each a divider, its layers from the last to the first, and a folder named after the
// page; every pixel looked up in `palette`.
void BuildDocument(const morva::Data& data, const morva::Palette& palette, bool transparent,
                   CPSDDocument& document);

// Writes an in-memory document to a file through the product's one road to a file.
void WritePSDFile(std::string path, CPSDDocument& document, base::OutputFileOptions options = {});

}  // namespace oracle
