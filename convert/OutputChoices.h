#pragma once

#include <string>

#include "base/CodePageDecoder.h"

namespace convert {

// What a user may ask of the output beyond the plain file; all off by default, which gives
// the plain file byte for byte.
struct OutputChoices {
    // Each layer also carries its name in Unicode, decoded from `nameEncoding`.
    bool unicodeNames = false;
    std::string nameEncoding = base::CodePageDecoder::kDefaultCodeSet;
    // The merged image shows the composite of the visible layers instead of black.
    bool preview = false;
    // Channels and the merged image are PackBits-compressed.
    bool rle = false;
    // In a document whose pages fix their palettes, each page is looked up in its own palette
    // instead of the first page's.
    bool pagePalettes = false;
    // Every palette of the document is also written beside the output as swatches: an Adobe
    // swatch file (.aco) and a GIMP palette (.gpl) under the output's name. Not part of the
    // file for editors: it adds files the user did not ask for.
    bool swatches = false;

    // What the command line, the Qt dialog and the page write unless told otherwise: a file
    // that editors and viewers outside Japanese Windows show as the artist drew it.
    static OutputChoices ForEditors() {
        OutputChoices choices;
        choices.unicodeNames = true;
        choices.preview = true;
        choices.rle = true;
        choices.pagePalettes = true;
        return choices;
    }
};

}  // namespace convert
