/*
 * Builds a GIMP palette as one string: a header ended by a "#" line, then a line per swatch, with
 * each name flattened by OneLine.
 */
#include "swatch/GplWriter.h"

#include <algorithm>
#include <cstdio>

namespace swatch {

namespace {

// The grid of GIMP and Krita takes 0 (as many as fit) to 255 columns.
constexpr int kMaxColumns = 255;

std::string OneLine(std::string text) {
    std::replace_if(
        text.begin(), text.end(), [](char c) { return c == '\n' || c == '\r'; }, ' ');
    return text;
}

}  // namespace

std::string GplText(const std::string& name, const SwatchSet& set) {
    std::string text = "GIMP Palette\nName: " + OneLine(name) +
                       "\nColumns: " + std::to_string(std::clamp(set.columns, 0, kMaxColumns)) +
                       "\n#\n";
    for (const Swatch& swatch : set.swatches) {
        // Three numbers of at most three digits, two spaces, a tab and the closing zero take 13
        // bytes.
        char colour[16];
        std::snprintf(colour, sizeof colour, "%3d %3d %3d\t", swatch.red, swatch.green,
                      swatch.blue);
        text += colour + OneLine(swatch.name) + "\n";
    }
    return text;
}

}  // namespace swatch
