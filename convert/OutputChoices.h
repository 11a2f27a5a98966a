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
};

}  // namespace convert
