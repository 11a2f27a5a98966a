#include "base/NamedTemporaries.h"

#include <array>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <mutex>
#ifdef _WIN32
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
constexpr int kSignals[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT};
struct sigaction previous[sizeof kSignals / sizeof kSignals[0]];

void OnSignal(int signal, siginfo_t* info, void* context) {
    const int savedErrno = errno;
    NamedTemporaries::DeleteListedFiles();
    for (std::size_t i = 0; i < sizeof kSignals / sizeof kSignals[0]; ++i) {
        if (kSignals[i] != signal) continue;
        const struct sigaction& before = previous[i];
        if (before.sa_flags & SA_SIGINFO) {
            before.sa_sigaction(signal, info, context);
        } else if (before.sa_handler != SIG_DFL && before.sa_handler != SIG_IGN) {
            before.sa_handler(signal);
        } else {
            // The signal is blocked while this handler runs: raised again with its default
            // action, it ends the process as soon as the handler returns, with the status a
            // parent expects from it.
            ::signal(signal, SIG_DFL);
            ::raise(signal);
        }
    }
    errno = savedErrno;
}

void Install() {
    for (std::size_t i = 0; i < sizeof kSignals / sizeof kSignals[0]; ++i) {
        struct sigaction before {};
        if (::sigaction(kSignals[i], nullptr, &before) != 0 || before.sa_handler == SIG_IGN ||
            ((before.sa_flags & SA_SIGINFO) && before.sa_sigaction == &OnSignal)) {
            continue;
        }
        previous[i] = before;
        struct sigaction action {};
        action.sa_sigaction = &OnSignal;
        action.sa_flags = SA_SIGINFO | SA_RESTART;
        sigfillset(&action.sa_mask);
        ::sigaction(kSignals[i], &action, nullptr);
    }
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
        ::DeleteFileA(slot.name.data());
#else
        ::unlinkat(slot.folderFd, slot.name.data(), 0);
#endif
    }
}

}  // namespace base
