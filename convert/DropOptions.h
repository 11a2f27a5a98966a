#pragma once

#include "convert/OutputChoices.h"

namespace convert {

// What the user asked of one drop, read once when the files arrive: every file of the drop
// is converted with the same options, whatever changes while the batch runs.
struct DropOptions {
    // Pixels of the document's background colour become fully transparent.
    bool transparent = false;
    OutputChoices choices;
};

}  // namespace convert
