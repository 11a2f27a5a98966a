#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "base/Error.h"

namespace base {

// What one load and conversion may allocate. A file of a few hundred bytes can ask for
// thousands of layers of the largest page, each allocated in full before its pixels are read;
// without a limit the process would allocate until the system kills it, and a batch would lose
// the files after it. So every large allocation of a load or a conversion (a layer's pixel
// store, a palette, the payload, a long string, the output's buffers) is first charged to an
// account, whose limit is what the machine can give when the account opens, less a margin.
//
// The total of an account only grows: nearly everything a load allocates lives until its
// conversion ends, and counting the few freed temporaries again errs on the safe side.
// Conversions may run at once on several threads: each has its own account, and all accounts
// open at a time share one limit, set when the first of them opens from what the machine can
// give then (SharedLimit). What the machine can give is read again at most once a second.
class MemoryBudget {
public:
    // What the machine can give: the system's available memory, and the room that the memory
    // limits of the process's control groups leave; either may be unknown.
    struct Machine {
        std::optional<std::uint64_t> systemAvailable;
        std::optional<std::uint64_t> groupRoom;
    };

    // Thrown by Charge past the limit: a load fails with Failed, a conversion's output with
    // the unexpected-error message, each with what() as the reason. The reason says what the
    // charge asked for and what was left, what the account had taken with it (a floor of what
    // the file needs), the shared limit, and what the machine gave that limit (`machine`: null
    // for a limit that an override set), so that a user can size a container.
    class Exceeded : public Error {
    public:
        Exceeded(std::uint64_t asked, std::uint64_t left, std::uint64_t taken, std::uint64_t limit,
                 const Machine* machine);
    };

    // What an account pays for: a conversion also pays ahead for what converting the loaded
    // document will cost (ChargeForConversion); reading a document to describe it does not.
    enum class Purpose { Convert, Read };

    // Opens an account for the calling thread unless it has one: the outermost scope (a
    // conversion, or a load on its own) opens it and closes it again, giving its total back
    // to the shared limit; inner ones join it.
    class Scope {
    public:
        explicit Scope(Purpose purpose = Purpose::Convert);
        ~Scope();
        Scope(const Scope&) = delete;
        Scope& operator=(const Scope&) = delete;

        // True when a charge to this account was refused while the limit was shared: other
        // accounts were open, or the limit was set when another account opened. Alone, with a
        // limit of its own, the same work may fit.
        bool RefusedInCompany() const;
        // True when any charge to this account was refused.
        bool Refused() const;

    private:
        friend class MemoryBudget;
        bool opened_ = false;
        Purpose purpose_ = Purpose::Convert;
        bool inheritedLimit_ = false;
        bool refusedInCompany_ = false;
        bool refused_ = false;
        std::uint64_t charged_ = 0;
    };

    // While it lives, the calling thread charges to `account` (from Current() on the thread
    // that opened it, which must outlive this): a conversion's helper threads charge to it.
    class Join {
    public:
        explicit Join(Scope* account);
        ~Join();
        Join(const Join&) = delete;
        Join& operator=(const Join&) = delete;

    private:
        Scope* previous_;
    };

    // The calling thread's open account, or null.
    static Scope* Current();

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

    // Adds `bytes` to the calling thread's account, or throws Exceeded and adds nothing when
    // the total of all open accounts would pass the limit. Without an account there is
    // nothing to charge.
    static void Charge(std::uint64_t bytes);
    // Charges what converting will take (a layer's store, which takes no memory until its
    // pixels are read, costs its size when converted): as Charge, but nothing for an account
    // opened to read only.
    static void ChargeForConversion(std::uint64_t bytes);

    // The calling thread's account's total and the shared limit; 0 and nullopt without one,
    // nullopt also when the machine does not tell what it can give.
    static std::uint64_t Charged();
    static std::optional<std::uint64_t> Limit();

    // What the machine can give this process now: the system's available physical memory, and
    // the room under its control groups' limits where they set any.
    static Machine MachineAvailable();

    // The limit that the accounts open at once share, given what the machine can give: 3/8 of
    // the system's available memory (half, since another program converting at the same moment
    // sees the same, less a quarter for what the accounts do not see), or 7/8 of the room a
    // control group's limit leaves (the limit was set for what runs inside it), whichever is
    // less. nullopt when the machine tells neither.
    static std::optional<std::uint64_t> SharedLimit(const Machine& machine);

    // The room left under the memory limits of the control group named in `procSelfCgroup`
    // (the text of /proc/self/cgroup) and of every group above it, version 1 or 2, with the
    // groups' files under `cgroupRoot` (/sys/fs/cgroup); nullopt when none sets a limit. The
    // page cache counts as room: the group's usage includes the files it read and wrote, which
    // the kernel reclaims when the group needs the memory.
    static std::optional<std::uint64_t> ControlGroupRoom(const std::string& procSelfCgroup,
                                                         const std::string& cgroupRoot);
};

}  // namespace base
