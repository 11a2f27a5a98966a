#include "base/ThreadGroup.h"

#include <algorithm>
#include <new>
#include <system_error>
#include <utility>

namespace base {

namespace {
// The tests' override of thread starts, if one lives.
std::atomic<ThreadGroup::StartOverride*> startOverride{nullptr};
}  // namespace

ThreadGroup::~ThreadGroup() {
    Join();
}

bool ThreadGroup::Start(std::function<void()> work) {
    StartOverride* const override = startOverride.load(std::memory_order_acquire);
    if (override != nullptr && !override->Allows()) return false;
    try {
        // Room first: a thread once running must not be lost to a vector that cannot grow.
        if (threads_.size() == threads_.capacity()) {
            threads_.reserve(std::max<std::size_t>(4, 2 * threads_.size()));
        }
        threads_.emplace_back(std::move(work));
        return true;
    } catch (const std::system_error&) {
        // No thread to be had: the work does without.
    } catch (const std::bad_alloc&) {
    }
    return false;
}

void ThreadGroup::Join() {
    for (std::thread& thread : threads_) thread.join();
    threads_.clear();
}

ThreadGroup::StartOverride::StartOverride(std::function<bool(std::size_t)> allow)
    : allow_(std::move(allow)), previous_(startOverride.exchange(this)) {}

ThreadGroup::StartOverride::~StartOverride() {
    startOverride.store(previous_);
}

bool ThreadGroup::StartOverride::Allows() {
    return allow_(starts_++);
}

}  // namespace base
