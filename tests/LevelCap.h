#pragma once

#include "base/VectorLevel.h"

namespace testlevels {

constexpr base::VectorLevel kLevels[] = {base::VectorLevel::Portable, base::VectorLevel::Avx2,
                                         base::VectorLevel::Avx512};

// Runs the byte loops at most at one level while it lives (a level the processor lacks runs
// the best it has), so that a test compares the portable loops with the vector ones.
class LevelCap {
public:
    explicit LevelCap(base::VectorLevel level) { base::LimitVectorLevel(level); }
    ~LevelCap() { base::LimitVectorLevel(base::VectorLevel::Avx512); }
    LevelCap(const LevelCap&) = delete;
    LevelCap& operator=(const LevelCap&) = delete;
};

}  // namespace testlevels
