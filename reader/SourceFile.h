#pragma once

#include <istream>
#include <string>
#include <vector>

#include "reader/Decompress.h"
#include "reader/IInflater.h"
#include "reader/ReadResults.h"

namespace morva::reader {

// Opens a source file, checks its header and inflates its payload with `inflater`; the file
// is closed on return, before any chunk is read. Anything but Success leaves `payload` unspecified
// and, when `reason` is given, puts a short English account of what was wrong into it (the system's
// error text for a file that does not open). Throws what the reader and the memory budget
// throw (a header cut short, a payload past the budget).
ReadResults ReadSourceFile(const std::string& path, base::LargeBytes& payload,
                           std::string* reason = nullptr,
                           const IInflater& inflater = DefaultInflater());

// The same over a stream standing at the file's first byte. The payload is inflated by
// `inflater`: the fastest this build has, or a host's own (a browser inflates it for a page).
// The defaults are named at the call, never in the reader, so that the page's build, which has
// no inflater of its own, links without one.
ReadResults ReadSourceStream(std::istream& file, base::LargeBytes& payload,
                             std::string* reason = nullptr,
                             const IInflater& inflater = DefaultInflater());

}  // namespace morva::reader
