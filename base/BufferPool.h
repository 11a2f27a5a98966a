#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

namespace base {

// Byte buffers lent out and taken back, for work that may run on several threads at once
// (the layers of one document on two cores): each borrower has a buffer of its own, and a
// buffer returned is lent again instead of allocating a fresh one each time. What a buffer
// grows by is charged to the calling thread's memory account, once.
class BufferPool {
public:
    class Lease {
    public:
        Lease(BufferPool& pool, std::unique_ptr<std::vector<std::uint8_t>> buffer)
            : pool_(pool), buffer_(std::move(buffer)) {}
        ~Lease() { pool_.Return(std::move(buffer_)); }
        Lease(const Lease&) = delete;
        Lease& operator=(const Lease&) = delete;

        std::uint8_t* Data() { return buffer_->data(); }

    private:
        BufferPool& pool_;
        std::unique_ptr<std::vector<std::uint8_t>> buffer_;
    };

    // A buffer of at least `size` bytes, whatever they hold, until the lease ends.
    Lease Borrow(std::size_t size);

private:
    void Return(std::unique_ptr<std::vector<std::uint8_t>> buffer);

    std::mutex mutex_;
    std::vector<std::unique_ptr<std::vector<std::uint8_t>>> free_;
};

}  // namespace base
