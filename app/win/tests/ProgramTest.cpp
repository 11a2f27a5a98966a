// MRV2PSD.exe as a whole: it starts with its dialog, check box clear, and ends when the
// dialog is closed.

#include <gtest/gtest.h>
#include <windows.h>

#include <string>

#include "app/common/SystemCodePage.h"
#include "app/win/resource.h"

namespace {

constexpr DWORD kWaitMs = 20000;

struct FoundWindow {
    DWORD process;
    HWND window;
};

// The process's visible top-level dialog, once it shows.
HWND WaitForDialog(DWORD processId) {
    for (DWORD waited = 0; waited < kWaitMs; waited += 50) {
        FoundWindow found{processId, nullptr};
        EnumWindows(
            [](HWND window, LPARAM data) -> BOOL {
                auto* found = reinterpret_cast<FoundWindow*>(data);
                DWORD owner = 0;
                GetWindowThreadProcessId(window, &owner);
                if (owner == found->process && IsWindowVisible(window)) {
                    found->window = window;
                    return FALSE;
                }
                return TRUE;
            },
            reinterpret_cast<LPARAM>(&found));
        if (found.window != nullptr) return found.window;
        Sleep(50);
    }
    return nullptr;
}

std::string WindowText(HWND window) {
    wchar_t text[256] = {};
    GetWindowTextW(window, text, 256);
    return Utf8FromWide(text);
}

TEST(ProgramTest, StartsWithTheDialogAndEndsWhenItCloses) {
    // Each way the dialog can be closed: Escape and the close box (IDCANCEL), Enter (IDOK).
    for (const WPARAM command : {WPARAM{IDCANCEL}, WPARAM{IDOK}}) {
        STARTUPINFOA startup{};
        startup.cb = sizeof startup;
        PROCESS_INFORMATION process{};
        std::string commandLine = std::string("\"") + MRV2PSD_EXE_PATH + "\"";
        ASSERT_TRUE(CreateProcessA(nullptr, commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr,
                                   nullptr, &startup, &process));
        const HWND dialog = WaitForDialog(process.dwProcessId);
        ASSERT_NE(dialog, nullptr) << "no window from " << MRV2PSD_EXE_PATH;
        EXPECT_EQ(WindowText(dialog), ".mrv → .psd コンバータ v1.00 Quenlow");
        EXPECT_EQ(SendMessageA(GetDlgItem(dialog, IDC_TRANSPARENT), BM_GETCHECK, 0, 0),
                  BST_UNCHECKED);

        PostMessageA(dialog, WM_COMMAND, MAKEWPARAM(command, BN_CLICKED), 0);
        const DWORD waited = WaitForSingleObject(process.hProcess, kWaitMs);
        EXPECT_EQ(waited, WAIT_OBJECT_0) << "still running after command " << command;
        if (waited != WAIT_OBJECT_0) TerminateProcess(process.hProcess, 1);
        DWORD exitCode = 1;
        GetExitCodeProcess(process.hProcess, &exitCode);
        EXPECT_EQ(exitCode, 0u);
        CloseHandle(process.hProcess);
        CloseHandle(process.hThread);
    }
}

}  // namespace
