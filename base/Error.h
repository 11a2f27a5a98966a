#pragma once

#include <stdexcept>

namespace base {

// Every failure of a load or a conversion: a file the loader refuses, a write the system refuses, a
// document the output format cannot hold, the memory budget running out, a broken promise
// between two parts of the program. what() is the reason in a few English words, shown beside
// the message the user reads first ("No space left on device", "width 30001 > 30000").
class Error : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

}  // namespace base
