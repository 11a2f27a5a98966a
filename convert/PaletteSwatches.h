#pragma once

#include <string>
#include <vector>

#include "convert/OutputPath.h"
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

// The swatch files beside an output, in the order they are written: the output's name takes
// each extension in place of ".psd".
constexpr char kAcoExtension[] = ".aco";
constexpr char kGplExtension[] = ".gpl";

// One swatch file's extension and contents.
struct SwatchFile {
    const char* extension;
    std::string bytes;
};

// The swatch files of `palettes` for the document at `sourcePath`: an Adobe swatch file and a
// GIMP palette named as the source (its base name, in UTF-8), the name an editor's palette
// list shows. Both are made whole before anything is written: throws what the formats cannot
// hold.
std::vector<SwatchFile> SwatchFiles(const std::string& sourcePath, PathCodePage codePage,
                                    const swatch::SwatchSet& palettes);

}  // namespace convert
