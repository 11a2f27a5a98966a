#include "base/NamedTemporaries.h"

#include <array>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <mutex>
#ifdef _WIN32
#include "base/WidePath.h"
#include "base/WindowsApi.h"
#else
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace base {

namespace {

// Room for a folder-relative name (POSIX) or a full path in the ANSI code page (Windows).
constexpr std::size_t kNameBytes = 1024;

enum SlotState : int { kFree, kFilling, kListed };

struct Slot {
    std::atomic<int> state{kFree};
    int folderFd = -1;
    std::array<char, kNameBytes> name{};
    // A complete file (AddCommitted): removed only while the name is still this file, and not
    // once its set is kept; the folder's handle is its own.
    bool committed = false;
    bool ownsFolder = false;
    int leader = -1;
    unsigned long long device = 0;
    unsigned long long inode = 0;
};

std::array<Slot, NamedTemporaries::kSlots> slots;
// Set for a set's first slot once the set is complete: one store keeps all its files.
std::array<std::atomic<bool>, NamedTemporaries::kSlots> kept{};

// Async-signal-safe: what the handlers do for one listed entry.
void RemoveEntryFile(const Slot& slot) {
    if (slot.committed && kept[slot.leader].load()) return;
#ifdef _WIN32
    // Windows runs the console handler on a thread of its own, where converting the name is safe.
    ::DeleteFileW(WidePath(slot.name.data()).c_str());
#else
    if (slot.committed) {
        struct stat info {};
        if (::fstatat(slot.folderFd, slot.name.data(), &info, AT_SYMLINK_NOFOLLOW) != 0 ||
            static_cast<unsigned long long>(info.st_dev) != slot.device ||
            static_cast<unsigned long long>(info.st_ino) != slot.inode) {
            return;
        }
    }
    ::unlinkat(slot.folderFd, slot.name.data(), 0);
#endif
}
std::once_flag handlersInstalled;

#ifdef _WIN32
BOOL WINAPI OnConsoleEvent(DWORD) {
    NamedTemporaries::DeleteListedFiles();
    return FALSE;  // the next handler (in the end the system's) ends the process as usual
}

void Install() {
    ::SetConsoleCtrlHandler(&OnConsoleEvent, TRUE);
}
#else
// Every signal whose default action ends the process: a closed pipe (SIGPIPE), a CPU time
// limit (SIGXCPU), a stray SIGUSR1 or a fault must not leave a temporary behind any more than
// Ctrl+C. SIGXFSZ is among them, though the front ends ignore it (ignored signals stay so).
constexpr int kFixedSignals[] = {
    SIGHUP,    SIGINT,  SIGQUIT, SIGILL,  SIGTRAP, SIGABRT, SIGBUS,    SIGFPE,  SIGUSR1, SIGSEGV,
    SIGUSR2,   SIGPIPE, SIGALRM, SIGTERM, SIGXCPU, SIGXFSZ, SIGVTALRM, SIGPROF, SIGSYS,
#ifdef SIGSTKFLT
    SIGSTKFLT,
#endif
#ifdef SIGPOLL
    SIGPOLL,
#endif
#ifdef SIGPWR
    SIGPWR,
#endif
};
struct sigaction previous[NSIG];
// Set once a signal is about to end the process: a thread that lists a temporary after the
// handler went through the list removes it itself.
std::atomic<bool> ending{false};

void OnSignal(int signal, siginfo_t* info, void* context) {
    const int savedErrno = errno;
    const struct sigaction& before = previous[signal];
    const bool chained = (before.sa_flags & SA_SIGINFO) != 0 ||
                         (before.sa_handler != SIG_DFL && before.sa_handler != SIG_IGN);
    if (!chained) ending.store(true);
    NamedTemporaries::DeleteListedFiles();
    if (before.sa_flags & SA_SIGINFO) {
        before.sa_sigaction(signal, info, context);
    } else if (chained) {
        before.sa_handler(signal);
    } else {
        // The signal is blocked while this handler runs: raised again with its default
        // action, it ends the process as soon as the handler returns, with the status a
        // parent expects from it.
        ::signal(signal, SIG_DFL);
        ::raise(signal);
    }
    errno = savedErrno;
}

void InstallFor(int signal) {
    if (signal <= 0 || signal >= NSIG) return;
    struct sigaction before {};
    if (::sigaction(signal, nullptr, &before) != 0 || before.sa_handler == SIG_IGN ||
        ((before.sa_flags & SA_SIGINFO) && before.sa_sigaction == &OnSignal)) {
        return;
    }
    previous[signal] = before;
    struct sigaction action {};
    action.sa_sigaction = &OnSignal;
    action.sa_flags = SA_SIGINFO | SA_RESTART;
    sigfillset(&action.sa_mask);
    ::sigaction(signal, &action, nullptr);
}

void Install() {
    for (const int signal : kFixedSignals) InstallFor(signal);
#if defined(SIGRTMIN) && defined(SIGRTMAX)
    // The real-time signals end the process too; those below SIGRTMIN belong to the C library.
    for (int signal = SIGRTMIN; signal <= SIGRTMAX; ++signal) InstallFor(signal);
#endif
}
#endif

}  // namespace

void NamedTemporaries::InstallHandlers() {
    Install();
}

namespace {

// Fills a free slot with `fill` and lists it; kNoSlot when none is free.
template <typename Fill>
int List(const std::string& name, Fill fill) {
    std::call_once(handlersInstalled, &Install);
    if (name.size() >= kNameBytes) return NamedTemporaries::kNoSlot;
    for (int i = 0; i < NamedTemporaries::kSlots; ++i) {
        int expected = kFree;
        if (!slots[i].state.compare_exchange_strong(expected, kFilling)) continue;
        Slot& slot = slots[i];
        slot.committed = false;
        slot.ownsFolder = false;
        slot.leader = i;
        std::memcpy(slot.name.data(), name.c_str(), name.size() + 1);
        if (!fill(slot, i)) {
            slot.state.store(kFree);
            return NamedTemporaries::kNoSlot;
        }
        slot.state.store(kListed);
        NamedTemporaries::CheckEnding(i);
        return i;
    }
    return NamedTemporaries::kNoSlot;
}

}  // namespace

int NamedTemporaries::Add(int folderFd, const std::string& name) {
    return List(name, [folderFd](Slot& slot, int) {
        slot.folderFd = folderFd;
        return true;
    });
}

int NamedTemporaries::AddCommitted(int folderFd, const std::string& name, int fd, int leader) {
    return List(name, [&](Slot& slot, int self) {
#ifdef _WIN32
        (void)folderFd;
        (void)fd;
#else
        struct stat info {};
        if (::fstat(fd, &info) != 0) return false;
        slot.device = static_cast<unsigned long long>(info.st_dev);
        slot.inode = static_cast<unsigned long long>(info.st_ino);
        slot.folderFd = ::fcntl(folderFd, F_DUPFD_CLOEXEC, 0);
        if (slot.folderFd < 0) return false;
        slot.ownsFolder = true;
#endif
        slot.committed = true;
        slot.leader = leader >= 0 && leader < kSlots ? leader : self;
        if (slot.leader == self) kept[self].store(false);
        return true;
    });
}

void NamedTemporaries::CheckEnding(int slot) {
#ifndef _WIN32
    if (slot >= 0 && slot < kSlots && ending.load()) {
        // The handler may have gone through the list before this entry was in it, or before
        // its name was given; the process ends as soon as it returns.
        RemoveEntryFile(slots[slot]);
        for (;;) ::pause();
    }
#else
    (void)slot;
#endif
}

void NamedTemporaries::Keep(int leader) {
    if (leader >= 0 && leader < kSlots) kept[leader].store(true);
}

void NamedTemporaries::RemoveListed(int slot) {
    if (slot < 0 || slot >= kSlots) return;
    if (slots[slot].state.load() == kListed) RemoveEntryFile(slots[slot]);
    Remove(slot);
}

void NamedTemporaries::Remove(int slot) {
    if (slot < 0 || slot >= kSlots || slots[slot].state.load() != kListed) return;
    Slot& entry = slots[slot];
#ifndef _WIN32
    const int folderFd = entry.ownsFolder ? entry.folderFd : -1;
    entry.state.store(kFree);
    if (folderFd >= 0) ::close(folderFd);
#else
    entry.state.store(kFree);
#endif
}

void NamedTemporaries::DeleteListedFiles() noexcept {
    for (Slot& slot : slots) {
        if (slot.state.load() == kListed) RemoveEntryFile(slot);
    }
}

}  // namespace base
