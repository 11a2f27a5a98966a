#pragma once

#include <cstddef>
#include <vector>

namespace base {

// Memory for buffers of many megabytes (a document's payload, its compressed bytes). Touching
// fresh memory for the first time costs a fault a page, which on some virtual machines is what
// a large document spends most of its time on; a buffer of 4 MiB or more is therefore placed on
// whole huge pages (2 MiB, aligned, asked for with MADV_HUGEPAGE where the system has it), a
// fault each. Smaller buffers come from the usual heap.
void* AllocateLarge(std::size_t bytes);
void FreeLarge(void* memory, std::size_t bytes) noexcept;

template <typename T>
class LargeAllocator {
public:
    using value_type = T;

    LargeAllocator() = default;
    template <typename U>
    LargeAllocator(const LargeAllocator<U>&) noexcept {}

    T* allocate(std::size_t count) { return static_cast<T*>(AllocateLarge(count * sizeof(T))); }
    void deallocate(T* memory, std::size_t count) noexcept { FreeLarge(memory, count * sizeof(T)); }

    friend bool operator==(const LargeAllocator&, const LargeAllocator&) { return true; }
    friend bool operator!=(const LargeAllocator&, const LargeAllocator&) { return false; }
};

using LargeBytes = std::vector<unsigned char, LargeAllocator<unsigned char>>;

// Makes `bytes` exactly `size` zero bytes long.
void AssignZeroes(LargeBytes& bytes, std::size_t size);

}  // namespace base
