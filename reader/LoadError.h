#pragma once

#include <string>

#include "base/Error.h"
#include "reader/ReadResults.h"

namespace morva::reader {

// The one failure of a load, from the byte reader up to whoever asked for the document: which
// outcome it is (never Success) and, in what(), why, in a few English words ("the document
// ends early", "colour count 0 (not 1 to 256)", the system's text for a file that does not
// open). A base::Error, so that what handles the program's failures handles this one too.
class LoadError : public base::Error {
public:
    // With the result's own reason (ReadResultReason).
    explicit LoadError(ReadResults result);
    LoadError(ReadResults result, const std::string& reason);

    ReadResults Result() const noexcept { return result_; }

private:
    ReadResults result_;
};

}  // namespace morva::reader
