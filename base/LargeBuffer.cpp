#include "base/LargeBuffer.h"

#include <cstdint>

#if defined(__linux__)
#include <sys/mman.h>
#endif

namespace base {

void AssignZeroes(std::vector<unsigned char>& bytes, std::size_t size) {
    bytes.clear();
#if defined(__linux__) && defined(MADV_HUGEPAGE)
    constexpr std::size_t kHugePage = std::size_t{2} << 20;
    if (size >= 2 * kHugePage && bytes.capacity() < size) {
        std::vector<unsigned char>().swap(bytes);
        bytes.reserve(size);  // allocated, not yet touched
        const auto start = reinterpret_cast<std::uintptr_t>(bytes.data());
        const std::uintptr_t first = (start + kHugePage - 1) & ~(kHugePage - 1);
        const std::uintptr_t last = (start + size) & ~(kHugePage - 1);
        if (last > first) {
            // Only advice: where the system says no, the buffer works as before.
            ::madvise(reinterpret_cast<void*>(first), last - first, MADV_HUGEPAGE);
        }
    }
#endif
    bytes.assign(size, 0);
}

}  // namespace base
