/*
 * Flattens a document's palettes into one swatch list, then encodes that list as the contents of
 * two swatch files. SwatchFiles takes the set that PaletteSwatches returns. Both work in memory
 * alone, and the writing is left to the caller.
 */
#include "convert/PaletteSwatches.h"

#include <string>

#include "base/CodePageDecoder.h"
#include "model/Data.h"
#include "swatch/AcoWriter.h"
#include "swatch/GplWriter.h"

namespace convert {

namespace {
constexpr int kRowColours = 16;

// The name the palettes take in an editor's list: the source's, in UTF-8.
std::string PaletteName(const std::string& sourcePath, PathCodePage codePage) {
    SplitPathParts parts;
    // A path that does not split leaves the parts empty, and the palettes then get an empty name.
    SplitPath(sourcePath, codePage, DefaultPathLimits(), parts);
    if (codePage == PathCodePage::ShiftJis) {
        return base::CodePageDecoder().DecodeToUtf8(parts.baseName);
    }
    return parts.baseName;
}

}  // namespace

swatch::SwatchSet PaletteSwatches(const morva::Data& data) {
    swatch::SwatchSet set;
    set.columns = kRowColours;
    std::size_t number = 0;
    for (const auto& palette : data.palettes) {
        ++number;
        // One uneven palette drops the grid for the whole set: sizes 256 and 20 give 20 % 16 = 4,
        // so columns becomes 0 and stays there. An empty palette leaves it alone.
        if (palette->colors.size() % kRowColours != 0) set.columns = 0;
        const std::string prefix = "palette " + std::to_string(number) + " / ";
        for (std::size_t index = 0; index < palette->colors.size(); ++index) {
            const morva::ColorTriplet& colour = palette->colors[index];
            set.swatches.push_back(
                {colour.red, colour.green, colour.blue, prefix + std::to_string(index)});
        }
    }
    return set;
}

std::vector<SwatchFile> SwatchFiles(const std::string& sourcePath, PathCodePage codePage,
                                    const swatch::SwatchSet& palettes) {
    const std::vector<unsigned char> aco = swatch::AcoBytes(palettes.swatches);
    return {{kAcoExtension, std::string(aco.begin(), aco.end())},
            {kGplExtension, swatch::GplText(PaletteName(sourcePath, codePage), palettes)}};
}

}  // namespace convert
