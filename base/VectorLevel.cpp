#include "base/VectorLevel.h"

#include <atomic>

namespace base {

namespace {

VectorLevel Detect() {
#if defined(__GNUC__) && !defined(__clang__) && defined(__x86_64__) && !defined(_WIN32)
    // The CPU's flags and the system's saving of the wide registers (XCR0) both count.
    __builtin_cpu_init();
    if (__builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512bw") &&
        __builtin_cpu_supports("avx512vbmi")) {
        return VectorLevel::Avx512;
    }
#endif
    return VectorLevel::Portable;
}

std::atomic<VectorLevel> g_ceiling{VectorLevel::Avx512};

}  // namespace

VectorLevel ActiveVectorLevel() {
    static const VectorLevel detected = Detect();
    const VectorLevel ceiling = g_ceiling.load(std::memory_order_relaxed);
    return ceiling < detected ? ceiling : detected;
}

void LimitVectorLevel(VectorLevel ceiling) {
    g_ceiling.store(ceiling, std::memory_order_relaxed);
}

}  // namespace base
