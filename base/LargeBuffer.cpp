#include "base/LargeBuffer.h"

#include <cstdlib>
#include <new>

#if defined(__linux__)
#include <sys/mman.h>
#endif

namespace base {

namespace {

[[maybe_unused]] constexpr std::size_t kHugePage = std::size_t{2} << 20;

bool OnHugePages(std::size_t bytes) {
#if defined(__linux__) && defined(MADV_HUGEPAGE)
    return bytes >= kHugePageThreshold;
#else
    (void)bytes;
    return false;
#endif
}

}  // namespace

void* AllocateLarge(std::size_t bytes) {
#if defined(__linux__) && defined(MADV_HUGEPAGE)
    if (OnHugePages(bytes)) {
        const std::size_t whole = (bytes + kHugePage - 1) & ~(kHugePage - 1);
        void* memory = std::aligned_alloc(kHugePage, whole);
        if (memory == nullptr) throw std::bad_alloc();
        // Only advice: where the system says no, the buffer works as before.
        ::madvise(memory, whole, MADV_HUGEPAGE);
        return memory;
    }
#endif
    return ::operator new(bytes);
}

void FreeLarge(void* memory, std::size_t bytes) noexcept {
    if (OnHugePages(bytes)) {
        std::free(memory);
    } else {
        ::operator delete(memory);
    }
}

void SizeForFilling(LargeBytes& bytes, std::size_t size) {
    if (bytes.capacity() < size) {
        // A fresh allocation of exactly this size, not a doubling of the old one.
        LargeBytes().swap(bytes);
        bytes.reserve(size);
    }
    bytes.resize(size);
}

}  // namespace base
