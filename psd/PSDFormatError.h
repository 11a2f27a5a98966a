#pragma once

#include "base/Error.h"

namespace psd {

// A document the format cannot hold: a side above 30000 pixels, more than 32767 layers,
// a block longer than 32 bits, an inverted rectangle. Thrown before anything is written.
class PSDFormatError : public base::Error {
public:
    using base::Error::Error;
};

}  // namespace psd
