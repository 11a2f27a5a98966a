#pragma once

#include <string>

#include "base/CodePageDecoder.h"

namespace convert {

// What to write and how: the one value a front end fills once per drop (from its command line,
// its check boxes and menus, the page's boxes) and the batch carries whole to each file's
// conversion, whatever changes while the batch runs. Every member off gives the plain file
// byte for byte. The output choices among them, their names, texts and defaults, are listed
// once in OutputChoiceTable.h.
struct ConversionOptions {
    // Pixels of the document's background colour become fully transparent.
    bool transparent = false;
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
    // swatch file (.aco) and a GIMP palette (.gpl) under the output's name.
    bool swatches = false;
    // Each output is flushed to the disk before it gets its name, so that after a power cut a
    // converted file is complete or absent (costs 15-20 % on large documents).
    bool sync = false;

    // What the command line, the Qt dialog and the page write unless told otherwise: a file
    // that editors and viewers outside Japanese Windows show as the artist drew it.
    static ConversionOptions ForEditors();
};

}  // namespace convert
