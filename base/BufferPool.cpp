/*
 * Keeps idle buffers in a mutex-guarded stack: a lease takes the last one returned, grows it
 * outside the lock if it is too small, and its destructor pushes it back.
 */
#include "base/BufferPool.h"

#include "base/MemoryBudget.h"

namespace base {

BufferPool::Lease BufferPool::Borrow(std::size_t size) {
    std::unique_ptr<std::vector<std::uint8_t>> buffer;
    {
        const std::lock_guard<std::mutex> lock(mutex_);
        if (!free_.empty()) {
            buffer = std::move(free_.back());
            free_.pop_back();
        }
    }
    if (!buffer) buffer = std::make_unique<std::vector<std::uint8_t>>();
    if (buffer->size() < size) {
        try {
            // Only growth is charged: a 100-byte buffer asked for 250 charges 150, before
            // resizing, so a refused charge returns it unchanged.
            MemoryBudget::Charge(size - buffer->size());
        } catch (...) {
            Return(std::move(buffer));
            throw;
        }
        buffer->resize(size);
    }
    return Lease(*this, std::move(buffer));
}

void BufferPool::Return(std::unique_ptr<std::vector<std::uint8_t>> buffer) {
    if (!buffer) return;
    const std::lock_guard<std::mutex> lock(mutex_);
    free_.push_back(std::move(buffer));
}

}  // namespace base
