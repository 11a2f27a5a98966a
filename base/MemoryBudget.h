#pragma once

#include <cstdint>
#include <optional>

#include "base/Error.h"

namespace base {

// What one load and conversion may allocate. A file of a few hundred bytes can ask for
// thousands of layers of the largest page, each allocated in full before its pixels are read;
// without a limit the process would allocate until the system kills it, and a batch would lose
// the files after it. So every large allocation of a load or a conversion (a layer's pixel
// store, a palette, the payload, a long string, the output's buffers) is first charged to an
// account, whose limit is what the machine can give when the account opens, less a margin.
//
// The total only grows: nearly everything a load allocates lives until its conversion ends,
// and counting the few freed temporaries again errs on the safe side. Conversions run on one
// thread, one at a time, so there is one account and no locking.
class MemoryBudget {
public:
    // Thrown by Charge past the limit: a load fails with Failed, a conversion's output with
    // the unexpected-error message, each with what() as the reason.
    class Exceeded : public Error {
    public:
        Exceeded(std::uint64_t asked, std::uint64_t left);
    };

    // Opens the account unless one is open: the outermost scope (a conversion, or a load on
    // its own) sets the limit and closes the account again; inner ones join it.
    class Scope {
    public:
        Scope();
        ~Scope();
        Scope(const Scope&) = delete;
        Scope& operator=(const Scope&) = delete;

    private:
        bool opened_ = false;
    };

    // While it lives, accounts that open take `bytes` as their limit instead of what the
    // machine can give: tests and fuzzing use a small, fixed budget.
    class LimitOverride {
    public:
        explicit LimitOverride(std::uint64_t bytes);
        ~LimitOverride();
        LimitOverride(const LimitOverride&) = delete;
        LimitOverride& operator=(const LimitOverride&) = delete;

    private:
        std::optional<std::uint64_t> previous_;
    };

    // Adds `bytes` to the open account, or throws Exceeded and adds nothing when the total
    // would pass the limit. Without an open account there is nothing to charge.
    static void Charge(std::uint64_t bytes);

    // The open account's total and limit; 0 and nullopt without one, nullopt also when the
    // machine does not tell what it can give.
    static std::uint64_t Charged();
    static std::optional<std::uint64_t> Limit();

    // The memory the system can still give this process (available physical memory, within
    // the container's limit where there is one); nullopt when the system does not tell.
    static std::optional<std::uint64_t> MachineAvailable();
};

}  // namespace base
