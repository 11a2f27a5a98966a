#pragma once

#include "psd/PSDCompression.h"

namespace psd {

class IPSDMergedImage;

// Output choices beyond the plain file: how channels are compressed and what the merged
// image shows. The defaults give the plain file, byte for byte.
struct PSDWriteOptions {
    PSDCompression compression = PSDCompression::Raw;
    // Asked for the merged image's rows once every layer is written, and for a few of them
    // before, for the thumbnail resource; without one the merged image is black and the file
    // has no image resources.
    IPSDMergedImage* mergedImage = nullptr;
    // Set by CheckPSDLimits once the document passed with these options: the writer does not
    // check it again.
    bool limitsChecked = false;
};

}  // namespace psd
