#include "base/PageFaulter.h"

#include <cstdint>

#include "base/ThreadBudget.h"

#if defined(__linux__)
#include <sys/mman.h>
#endif

namespace base {

namespace {

// Smaller buffers fault in before a thread would have started.
[[maybe_unused]] constexpr std::size_t kLeastBytes = std::size_t{32} << 20;
[[maybe_unused]] constexpr std::size_t kStep = std::size_t{2}
                                               << 20;  // a huge page, or 512 small ones

}  // namespace

PageFaulter::PageFaulter(void* begin, std::size_t size) {
#if defined(__linux__) && defined(MADV_POPULATE_WRITE)
    if (size < kLeastBytes || ThreadBudget::Processors() < 2) return;
    const auto first = (reinterpret_cast<std::uintptr_t>(begin) + kStep - 1) & ~(kStep - 1);
    const auto end = (reinterpret_cast<std::uintptr_t>(begin) + size) & ~(kStep - 1);
    if (end <= first) return;
    // Without a thread to spare, the filler faults every page itself, as without this.
    thread_.Start([this, first, end] {
        for (std::uintptr_t at = end; at > first && !stop_.load(std::memory_order_relaxed);) {
            at -= kStep;
            // Refused (an old system, memory short): the filler faults the pages itself.
            if (::madvise(reinterpret_cast<void*>(at), kStep, MADV_POPULATE_WRITE) != 0) break;
        }
    });
#else
    (void)begin;
    (void)size;
#endif
}

PageFaulter::~PageFaulter() {
    stop_.store(true, std::memory_order_relaxed);
    thread_.Join();
}

}  // namespace base
