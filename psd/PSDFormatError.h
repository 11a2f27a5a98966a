#pragma once

#include <stdexcept>

// A document the format cannot hold: a side above 30000 pixels, more than 32767 layers,
// a block longer than 32 bits, an inverted rectangle. Thrown before anything is written.
class PSDFormatError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};
