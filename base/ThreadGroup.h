#pragma once

#include <atomic>
#include <cstddef>
#include <functional>
#include <thread>
#include <vector>

namespace base {

// The threads a piece of work starts for itself, waited for when it ends: every thread of the
// process besides the one that runs it is started and joined through one of these (how many
// each kind of work asks for is ThreadBudget's to say).
//
// A thread is help, never a need. The system may refuse one (a limit on the processes of the
// user or of the container, memory short): Start then says no, and the work goes on with the
// threads it has, down to the calling thread alone, doing and telling what it would have with
// all of them.
class ThreadGroup {
public:
    ThreadGroup() = default;
    // Waits for every thread started (whatever asks them to stop must have done so first).
    ~ThreadGroup();
    ThreadGroup(const ThreadGroup&) = delete;
    ThreadGroup& operator=(const ThreadGroup&) = delete;

    // Runs `work` on a thread of its own; false, with nothing started, when no thread could be
    // had. `work` must not throw.
    bool Start(std::function<void()> work);

    // Waits for every thread started so far; the group may start others afterwards.
    void Join();

    // The threads started and not yet joined.
    std::size_t Size() const { return threads_.size(); }

    // While it lives, each thread start of the process first asks `allow` with its number
    // (0 for the first start made under this override) and is refused like one the system
    // refused when it answers false: tests make the n-th start fail. Starts may come from
    // several threads at once, so `allow` must be safe to call that way.
    class StartOverride {
    public:
        explicit StartOverride(std::function<bool(std::size_t start)> allow);
        ~StartOverride();
        StartOverride(const StartOverride&) = delete;
        StartOverride& operator=(const StartOverride&) = delete;

    private:
        friend class ThreadGroup;
        bool Allows();

        std::function<bool(std::size_t)> allow_;
        std::atomic<std::size_t> starts_{0};
        StartOverride* previous_;
    };

private:
    std::vector<std::thread> threads_;
};

}  // namespace base
