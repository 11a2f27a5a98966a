#pragma once

#include "base/Error.h"

namespace swatch {

// Colours a swatch format cannot hold (more than its count field takes). Thrown before
// anything is written.
class SwatchFormatError : public base::Error {
public:
    using base::Error::Error;
};

}  // namespace swatch
