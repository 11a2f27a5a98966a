#pragma once

#include <memory>
#include <mutex>
#include <vector>

namespace base {

// Objects lent out and taken back, for work that may run on several threads at once (the
// layers of one document on two cores): each borrower has an object of its own, and one
// returned is lent again, with the memory it grew, instead of making a fresh one each time
// (fresh memory costs a page fault a page the first time it is touched).
template <typename T>
class Pool {
public:
    class Lease {
    public:
        Lease(Pool& pool, std::unique_ptr<T> object) : pool_(pool), object_(std::move(object)) {}
        ~Lease() { pool_.Return(std::move(object_)); }
        Lease(const Lease&) = delete;
        Lease& operator=(const Lease&) = delete;

        T& operator*() const { return *object_; }
        T* operator->() const { return object_.get(); }

    private:
        Pool& pool_;
        std::unique_ptr<T> object_;
    };

    // An object returned before, or a new one.
    Lease Borrow() {
        std::unique_ptr<T> object;
        {
            const std::lock_guard<std::mutex> lock(mutex_);
            if (!free_.empty()) {
                object = std::move(free_.back());
                free_.pop_back();
            }
        }
        if (!object) object = std::make_unique<T>();
        return Lease(*this, std::move(object));
    }

private:
    void Return(std::unique_ptr<T> object) {
        const std::lock_guard<std::mutex> lock(mutex_);
        free_.push_back(std::move(object));
    }

    std::mutex mutex_;
    std::vector<std::unique_ptr<T>> free_;
};

}  // namespace base
