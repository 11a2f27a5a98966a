#pragma once

// Driving the dialogs from a test on the dialogs' own thread: a drop as the shell sends it,
// window texts, a timer that deals with a modal box from inside its modal loop, and running
// the programs.

// clang-format off
#include "TestPaths.h"
#include "base/WindowsApi.h"
#include <shlobj.h>  // needs windows.h first
// clang-format on

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "base/WidePath.h"

namespace wintest {

// The system's narrow code page (a narrow path's) to UTF-8, the converter's own.
inline std::string Utf8FromAnsi(const std::string& text) {
    std::wstring wide(text.size(), L'\0');
    wide.resize(static_cast<std::size_t>(
        MultiByteToWideChar(CP_ACP, 0, text.data(), static_cast<int>(text.size()), wide.data(),
                            static_cast<int>(wide.size()))));
    return base::Utf8FromWide(wide);
}

// Sends WM_DROPFILES with a DROPFILES block of the UTF-8 `paths` in UTF-16, as a drop from
// the shell brings it. The receiver owns the block afterwards (DragFinish frees it).
inline void DropFiles(HWND window, const std::vector<std::string>& paths) {
    std::wstring names;
    for (const std::string& path : paths) names += base::WideFromUtf8(path) + L'\0';
    names += L'\0';  // the list ends with an empty name
    const std::size_t size = sizeof(DROPFILES) + names.size() * sizeof(wchar_t);
    const HGLOBAL memory = GlobalAlloc(GHND, size);
    auto* drop = static_cast<DROPFILES*>(GlobalLock(memory));
    drop->pFiles = sizeof(DROPFILES);
    drop->fWide = TRUE;
    std::memcpy(reinterpret_cast<char*>(drop) + sizeof(DROPFILES), names.data(),
                names.size() * sizeof(wchar_t));
    GlobalUnlock(memory);
    SendMessageW(window, WM_DROPFILES, reinterpret_cast<WPARAM>(memory), 0);
}

// A window's text as UTF-8.
inline std::string WindowText(HWND window) {
    const int length = GetWindowTextLengthW(window);
    std::wstring text(static_cast<std::size_t>(length) + 1, L'\0');
    text.resize(static_cast<std::size_t>(GetWindowTextW(window, text.data(), length + 1)));
    return base::Utf8FromWide(text);
}

inline std::string ClassName(HWND window) {
    char name[64] = {};
    GetClassNameA(window, name, sizeof name);
    return name;
}

// The texts of a window's static controls, in creation order.
inline std::vector<std::string> StaticTexts(HWND window) {
    std::vector<std::string> texts;
    EnumChildWindows(
        window,
        [](HWND child, LPARAM list) -> BOOL {
            const LONG_PTR style = GetWindowLongPtrA(child, GWL_STYLE);
            if (ClassName(child) == "Static" && (style & SS_TYPEMASK) != SS_ICON &&
                GetWindowTextLengthW(child) > 0) {
                reinterpret_cast<std::vector<std::string>*>(list)->push_back(WindowText(child));
            }
            return TRUE;
        },
        reinterpret_cast<LPARAM>(&texts));
    return texts;
}

// Handles what is waiting in this thread's queue, as the dialog's message loop would.
inline void PumpMessages(HWND dialog) {
    MSG message;
    while (PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE)) {
        if (IsWindow(dialog) && IsDialogMessageA(dialog, &message)) continue;
        TranslateMessage(&message);
        DispatchMessageA(&message);
    }
}

// Calls `act` once, from a timer of this thread, with the first visible and enabled dialog
// box of the thread other than `other`: the box that a modal loop is running. Timers fire in
// every modal loop, so `act` can look at the box and close it while the call that opened it
// is still waiting. Should the box outlive `act` for a second, it is closed with IDCANCEL, so
// that a failing test cannot hang.
class DialogWatcher {
public:
    DialogWatcher(HWND other, std::function<void(HWND)> act) : other_(other), act_(std::move(act)) {
        active_ = this;
        timer_ = SetTimer(nullptr, 0, kTickMs, OnTimer);
    }
    ~DialogWatcher() {
        KillTimer(nullptr, timer_);
        active_ = nullptr;
    }
    DialogWatcher(const DialogWatcher&) = delete;
    DialogWatcher& operator=(const DialogWatcher&) = delete;

    bool Acted() const { return found_ != nullptr; }

private:
    static constexpr UINT kTickMs = 20;
    static constexpr int kGraceTicks = 50;

    static void CALLBACK OnTimer(HWND, UINT, UINT_PTR, DWORD) {
        if (active_ != nullptr) active_->Tick();
    }

    void Tick() {
        if (found_ == nullptr) {
            EnumThreadWindows(GetCurrentThreadId(), FindBox, reinterpret_cast<LPARAM>(this));
            if (found_ != nullptr) act_(found_);
        } else if (IsWindow(found_) && ++ticksSinceAct_ > kGraceTicks) {
            PostMessageA(found_, WM_COMMAND, IDCANCEL, 0);
        }
    }

    static BOOL CALLBACK FindBox(HWND window, LPARAM self) {
        auto* watcher = reinterpret_cast<DialogWatcher*>(self);
        if (window != watcher->other_ && ClassName(window) == "#32770" && IsWindowVisible(window) &&
            IsWindowEnabled(window)) {
            watcher->found_ = window;
            return FALSE;
        }
        return TRUE;
    }

    static inline DialogWatcher* active_ = nullptr;
    HWND other_;
    std::function<void(HWND)> act_;
    UINT_PTR timer_ = 0;
    HWND found_ = nullptr;
    int ticksSinceAct_ = 0;
};

// What a program printed, and how it ended.
struct CliRun {
    DWORD exitCode = 0;
    std::string out;
    std::string err;
};

inline std::string ReadAll(HANDLE pipe) {
    std::string text;
    char buffer[4096];
    DWORD got = 0;
    while (ReadFile(pipe, buffer, sizeof buffer, &got, nullptr) && got > 0)
        text.append(buffer, got);
    return text;
}

inline std::string WithoutCarriageReturns(std::string text) {
    text.erase(std::remove(text.begin(), text.end(), '\r'), text.end());
    return text;
}

// Runs `command` (a whole command line, UTF-8) and collects what it prints.
inline CliRun RunCommand(const std::string& command) {
    SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
    HANDLE outRead, outWrite, errRead, errWrite;
    CreatePipe(&outRead, &outWrite, &inherit, 0);
    CreatePipe(&errRead, &errWrite, &inherit, 0);
    SetHandleInformation(outRead, HANDLE_FLAG_INHERIT, 0);
    SetHandleInformation(errRead, HANDLE_FLAG_INHERIT, 0);
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
    startup.hStdOutput = outWrite;
    startup.hStdError = errWrite;
    PROCESS_INFORMATION process{};
    CliRun run;
    std::wstring line = base::WideFromUtf8(command);
    const BOOL started = CreateProcessW(nullptr, line.data(), nullptr, nullptr, TRUE, 0, nullptr,
                                        nullptr, &startup, &process);
    CloseHandle(outWrite);
    CloseHandle(errWrite);
    if (!started) {
        ADD_FAILURE() << "cannot start " << command;
    } else {
        run.out = WithoutCarriageReturns(ReadAll(outRead));
        run.err = WithoutCarriageReturns(ReadAll(errRead));
        WaitForSingleObject(process.hProcess, INFINITE);
        GetExitCodeProcess(process.hProcess, &run.exitCode);
        CloseHandle(process.hProcess);
        CloseHandle(process.hThread);
    }
    CloseHandle(outRead);
    CloseHandle(errRead);
    return run;
}

// Runs the console program with `options` (as they stand) and `argument` (quoted) and collects
// what it prints.
inline CliRun RunCli(const std::string& argument, const std::string& options = "") {
    return RunCommand(std::string("\"") + testpaths::CliPath() + "\" " + options + "\"" + argument +
                      "\"");
}

}  // namespace wintest
