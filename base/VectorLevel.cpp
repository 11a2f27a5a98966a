/*
 * Settles which vector level the kernels dispatch on. The first call of ActiveVectorLevel takes
 * what the processor offers, lowers it to the environment variable's cap and stores it in
 * g_active, from which later calls read it. LimitVectorLevel overwrites that value, starting from
 * the offered level and not from the stored one, so a second call can raise the level again.
 */
#include "base/VectorLevel.h"

#include <atomic>
#include <cstdlib>
#include <cstring>

namespace base {

namespace {

VectorLevel Detect() {
#if MRV2PSD_HAVE_X86_VECTORS
    // The CPU's flags and the system's saving of the wide registers (XCR0) both count.
    __builtin_cpu_init();
    if (__builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512bw") &&
        __builtin_cpu_supports("avx512vbmi") && __builtin_cpu_supports("bmi2")) {
        return VectorLevel::Avx512;
    }
    if (__builtin_cpu_supports("avx2") && __builtin_cpu_supports("bmi2")) {
        return VectorLevel::Avx2;
    }
#endif
#if MRV2PSD_HAVE_WASM_VECTORS
    return VectorLevel::Simd128;
#else
    return VectorLevel::Portable;
#endif
}

// An unset or unknown name gives the highest level, which caps nothing.
VectorLevel VariableCap() {
    const char* cap = std::getenv(kVectorLevelVariable);
    if (cap == nullptr) return VectorLevel::Avx512;
    for (std::size_t level = 0; level < kVectorLevels; ++level) {
        if (std::strcmp(cap, kVectorLevelNames[level]) == 0) return static_cast<VectorLevel>(level);
    }
    return VectorLevel::Avx512;
}

// Relies on the enum running from narrow to wide: Avx512 capped by "simd128" gives Simd128, for
// which LevelKernel::X86 holds the portable version.
VectorLevel Lower(VectorLevel a, VectorLevel b) {
    return a < b ? a : b;
}

// What the processor offers under the variable's cap, found once.
VectorLevel Offered() {
    static const VectorLevel offered = Lower(Detect(), VariableCap());
    return offered;
}

constexpr int kUnknown = -1;
std::atomic<int> g_active{kUnknown};

}  // namespace

VectorLevel ActiveVectorLevel() {
    // Threads that both find kUnknown store the same value, and no other data hangs on it, so
    // relaxed order is enough.
    const int active = g_active.load(std::memory_order_relaxed);
    if (active != kUnknown) return static_cast<VectorLevel>(active);
    const VectorLevel offered = Offered();
    g_active.store(static_cast<int>(offered), std::memory_order_relaxed);
    return offered;
}

void LimitVectorLevel(VectorLevel ceiling) {
    g_active.store(static_cast<int>(Lower(Offered(), ceiling)), std::memory_order_relaxed);
}

}  // namespace base
