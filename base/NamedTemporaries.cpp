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
};

std::array<Slot, NamedTemporaries::kSlots> slots;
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

int NamedTemporaries::Add(int folderFd, const std::string& name) {
    std::call_once(handlersInstalled, &Install);
    if (name.size() >= kNameBytes) return kNoSlot;
    for (int i = 0; i < kSlots; ++i) {
        int expected = kFree;
        if (!slots[i].state.compare_exchange_strong(expected, kFilling)) continue;
        slots[i].folderFd = folderFd;
        std::memcpy(slots[i].name.data(), name.c_str(), name.size() + 1);
        slots[i].state.store(kListed);
#ifndef _WIN32
        if (ending.load()) {
            // The handler may have gone through the list before this entry was in it; the
            // process ends as soon as it returns.
            ::unlinkat(folderFd, slots[i].name.data(), 0);
            for (;;) ::pause();
        }
#endif
        return i;
    }
    return kNoSlot;
}

void NamedTemporaries::Remove(int slot) {
    if (slot >= 0 && slot < kSlots) slots[slot].state.store(kFree);
}

void NamedTemporaries::DeleteListedFiles() noexcept {
    for (Slot& slot : slots) {
        if (slot.state.load() != kListed) continue;
#ifdef _WIN32
        ::DeleteFileW(WidePath(slot.name.data()).c_str());
#else
        ::unlinkat(slot.folderFd, slot.name.data(), 0);
#endif
    }
}

}  // namespace base
