#pragma once

#include <istream>
#include <string>
#include <vector>

#include "reader/Decompress.h"
#include "reader/IInflater.h"

namespace morva::reader {

// Opens a source file, checks its header and inflates its payload with `inflater`; the file
// is closed on return, before any chunk is read. Throws LoadError when the file does not open
// (the system's error text as the reason), its header is refused or cut short, or its payload
// does not inflate; `payload` is then unspecified. Throws what the memory budget throws for a
// payload past it.
void ReadSourceFile(const std::string& path, base::LargeBytes& payload,
                    const IInflater& inflater = DefaultInflater());

// The same over a stream standing at the file's first byte. The payload is inflated by
// `inflater`: the fastest this build has, or a host's own (a browser inflates it for a page).
// The defaults are named at the call, never in the reader, so that the page's build, which has
// no inflater of its own, links without one.
void ReadSourceStream(std::istream& file, base::LargeBytes& payload,
                      const IInflater& inflater = DefaultInflater());

}  // namespace morva::reader
