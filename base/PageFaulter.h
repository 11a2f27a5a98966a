#pragma once

#include <atomic>
#include <cstddef>

#include "base/ThreadGroup.h"

namespace base {

// Faults a large buffer's pages in on a second thread, from its end backwards, while the
// calling thread fills it from its start: on a virtual machine the first touch of a page can
// cost more than filling it, and the two threads then share that cost. Only page tables change
// (the system's prefault, as if written): the contents are the filler's alone. Where the system
// has no such prefault or a single processor, where it gives no thread, or for a buffer too
// small to gain, it does nothing.
class PageFaulter {
public:
    PageFaulter(void* begin, std::size_t size);
    // Stops the second thread where it is and waits for it.
    ~PageFaulter();
    PageFaulter(const PageFaulter&) = delete;
    PageFaulter& operator=(const PageFaulter&) = delete;

private:
    std::atomic<bool> stop_{false};
    ThreadGroup thread_;  // the second thread, joined once stop_ is set
};

}  // namespace base
