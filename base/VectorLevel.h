#pragma once

namespace base {

// The widest vector instructions the byte loops (palette lookup, PackBits) may use. The build
// always has the portable loops; on x86-64 built by GCC it also has AVX-512 ones, taken when
// the processor and the system support them. Every level gives the same bytes. Not on Windows:
// GCC there cannot align the stack for the wide registers it spills.
enum class VectorLevel { Portable, Avx512 };

// What this processor offers, found once, lowered to the ceiling LimitVectorLevel set.
VectorLevel ActiveVectorLevel();

// Caps ActiveVectorLevel at `ceiling` (Avx512: no cap). Tests and benchmarks run the loops at
// each level and compare; the program never calls it.
void LimitVectorLevel(VectorLevel ceiling);

}  // namespace base
