#pragma once

#include <cstddef>

// Whether this build has the x86-64 vector loops: every compiler that takes per-function target
// attributes (GCC, clang, mingw) builds every level; the processor picks one when the program
// runs. The kernels include <immintrin.h> and mark each wide function with the target below.
#if (defined(__GNUC__) || defined(__clang__)) && defined(__x86_64__)
#define MRV2PSD_HAVE_X86_VECTORS 1
#define MRV2PSD_TARGET_SSSE3 __attribute__((target("ssse3")))
#define MRV2PSD_TARGET_AVX2 __attribute__((target("avx2,bmi,bmi2")))
#define MRV2PSD_TARGET_AVX512 __attribute__((target("avx512f,avx512bw,avx512vbmi,bmi,bmi2")))
#else
#define MRV2PSD_HAVE_X86_VECTORS 0
#endif

// Whether this build is WebAssembly compiled with SIMD128 (-msimd128). WebAssembly has no
// run-time choice: a module with these instructions does not load where they are missing, so
// the level is the build's. The kernels include <wasm_simd128.h>.
#if defined(__wasm_simd128__)
#define MRV2PSD_HAVE_WASM_VECTORS 1
#else
#define MRV2PSD_HAVE_WASM_VECTORS 0
#endif

namespace base {

// The widest vector instructions the byte loops (palette lookup, PackBits, the composite's
// blend) may use. Every level gives the same bytes. Simd128 is WebAssembly's, the others x86's.
enum class VectorLevel { Portable, Simd128, Avx2, Avx512 };
constexpr std::size_t kVectorLevels = 4;

// The environment variable that caps the level (one of the names below), read once: tests and
// benchmarks run the loops at each level the processor has.
constexpr const char* kVectorLevelVariable = "MRV2PSD_VECTOR_LEVEL";

// Each level's name, in kVectorLevelVariable and in what the programs tell of themselves.
constexpr const char* kVectorLevelNames[kVectorLevels] = {"portable", "simd128", "avx2", "avx512"};
constexpr const char* VectorLevelName(VectorLevel level) {
    return kVectorLevelNames[static_cast<std::size_t>(level)];
}

// What this processor and its system offer, found once per process, lowered to the cap of
// kVectorLevelVariable and LimitVectorLevel.
VectorLevel ActiveVectorLevel();

// Caps ActiveVectorLevel at `ceiling` (Avx512: no cap beyond the variable's). Tests compare the
// levels in one process with it; the program never calls it.
void LimitVectorLevel(VectorLevel ceiling);

// One kernel's versions, one a level (the portable one standing in for levels the build lacks);
// the one called is the active level's. A build has the x86 levels, WebAssembly's, or neither.
template <typename Function>
class LevelKernel {
public:
    static constexpr LevelKernel Portable(Function portable) {
        return LevelKernel(portable, portable, portable, portable);
    }
    static constexpr LevelKernel X86(Function portable, Function avx2, Function avx512) {
        return LevelKernel(portable, portable, avx2, avx512);
    }
    static constexpr LevelKernel Wasm(Function portable, Function simd128) {
        return LevelKernel(portable, simd128, portable, portable);
    }
    Function operator*() const { return versions_[static_cast<std::size_t>(ActiveVectorLevel())]; }

private:
    constexpr LevelKernel(Function portable, Function simd128, Function avx2, Function avx512)
        : versions_{portable, simd128, avx2, avx512} {}

    Function versions_[kVectorLevels];
};

}  // namespace base
