#pragma once

#include <string>

namespace convert {

// What does the work in this build on this processor, for a look at a machine's speed:
// "inflater NAME, vector level LEVEL" (libdeflate or zlib; the level as MRV2PSD_VECTOR_LEVEL
// names it, already capped by it).
std::string EngineDescription();

}  // namespace convert
