#pragma once

#include <cstddef>
#include <new>
#include <utility>
#include <vector>

namespace base {

// Memory for buffers of many megabytes (a document's payload, its compressed bytes). Touching
// fresh memory for the first time costs a fault a page, which on some virtual machines is what
// a large document spends most of its time on (about 12 us a 4 KiB page on ours, where half a
// megabyte already costs more in small pages than on one huge page); a buffer of
// kHugePageThreshold or more is therefore placed on whole huge pages (2 MiB, aligned, asked for
// with MADV_HUGEPAGE where the system has it), a fault each. Smaller buffers come from the usual
// heap.
constexpr std::size_t kHugePageThreshold = std::size_t{512} << 10;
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

    // Elements made without a value are left as they are: these buffers are filled by a
    // reader or an inflater, and clearing them first would write every byte twice.
    template <typename U>
    void construct(U* at) noexcept {
        ::new (static_cast<void*>(at)) U;
    }
    template <typename U, typename... Args>
    void construct(U* at, Args&&... args) {
        ::new (static_cast<void*>(at)) U(std::forward<Args>(args)...);
    }

    friend bool operator==(const LargeAllocator&, const LargeAllocator&) { return true; }
    friend bool operator!=(const LargeAllocator&, const LargeAllocator&) { return false; }
};

using LargeBytes = std::vector<unsigned char, LargeAllocator<unsigned char>>;

// Makes `bytes` exactly `size` bytes long, in a fresh allocation of that size when it has to
// grow. The bytes are left as they are: the caller writes every one.
void SizeForFilling(LargeBytes& bytes, std::size_t size);

}  // namespace base
