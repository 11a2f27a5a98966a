#pragma once

#include <string>

namespace base {

// The named temporary files of this process that an interrupted run must not leave behind.
//
// Where the system cannot create an output file without a name, the output grows under a
// hidden temporary name until it is complete. A Ctrl+C, a terminal closing or a `kill` would
// end the process with that file still there, for ever. While a temporary is listed here, every
// signal whose default action ends the process (SIGINT, SIGTERM, SIGPIPE, SIGXCPU, SIGUSR1,
// ...) and, on Windows, the console's control events remove every thread's temporary before
// the process ends the way it would have ended without us. Signals
// the process ignores stay ignored (a background job of a shell ignores SIGINT).
//
// Adding and removing may happen on any thread; the handler reads the list without locks.
class NamedTemporaries {
public:
    static constexpr int kSlots = 64;
    static constexpr int kNoSlot = -1;

    // Lists `name` inside the open folder `folderFd` (POSIX) or the full `name` (Windows:
    // folderFd is ignored). Returns the slot to Remove later, or kNoSlot when the list is full
    // or the name too long to keep (the file is then still removed on every ordinary failure).
    // The first call installs the handlers.
    static int Add(int folderFd, const std::string& name);
    // Installs the handlers for the signals that the process neither ignores nor already
    // hands to them. Add does so once; a process that changes its signals later calls it.
    static void InstallHandlers();
    // Lists a complete file that has companions yet to come (an output and its swatch files
    // appear all or none): `name` inside `folderFd` (duplicated: the caller may close it), or
    // the full name on Windows, listed just before it takes that name. The handlers remove it
    // only while that name is still the file open as `fd` (POSIX: the same device and inode),
    // never a file another process gave the name meanwhile. `leader` is the slot of the first
    // file of its set (kNoSlot: this file is the first); the set is kept at once by Keep.
    static int AddCommitted(int folderFd, const std::string& name, int fd, int leader);
    // After the name was given: when a signal is ending the process and its handler may have
    // gone through the list before, removes the file itself and waits for the end.
    static void CheckEnding(int slot);
    // The set led by `leader` is complete: no handler removes any of it from now on.
    static void Keep(int leader);
    // Removes the listed file from the disk as a handler would, then takes it off the list.
    static void RemoveListed(int slot);
    // Takes the entry off the list; the file itself is left alone.
    static void Remove(int slot);
    // Removes every listed file from the disk, as the handlers do. Async-signal-safe.
    static void DeleteListedFiles() noexcept;
};

}  // namespace base
