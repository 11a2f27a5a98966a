// MRV2PSD.exe as a whole: it starts with its dialog, check box clear, and ends when the
// dialog is closed.

#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include "app/common/SystemCodePage.h"
#include "app/win/resource.h"
#include "base/WindowsApi.h"
#include "mrvwriter/MrvWriter.h"

namespace {

constexpr DWORD kWaitMs = 20000;

struct FoundWindow {
    DWORD process;
    HWND window;
    const char* caption;
};

std::string WindowText(HWND window) {
    wchar_t text[256] = {};
    GetWindowTextW(window, text, 256);
    return app::Utf8FromWide(text);
}

// The process's visible top-level window (whose UTF-8 caption is `caption`, when given), once
// it shows.
HWND WaitForDialog(DWORD processId, const char* caption = nullptr) {
    for (DWORD waited = 0; waited < kWaitMs; waited += 50) {
        FoundWindow found{processId, nullptr, caption};
        EnumWindows(
            [](HWND window, LPARAM data) -> BOOL {
                auto* found = reinterpret_cast<FoundWindow*>(data);
                DWORD owner = 0;
                GetWindowThreadProcessId(window, &owner);
                if (owner == found->process && IsWindowVisible(window) &&
                    (found->caption == nullptr || WindowText(window) == found->caption)) {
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

// Files dropped on the program's icon come as its arguments: one drop, once the window shows.
TEST(ProgramTest, ConvertsTheFilesOnItsCommandLineAsOneDrop) {
    char temp[MAX_PATH + 1] = {};
    GetTempPathA(sizeof temp, temp);
    const std::string source = std::string(temp) + "mrv2psd-program-test.mrv";
    const std::string output = std::string(temp) + "mrv2psd-program-test.psd";
    const std::string other = std::string(temp) + "mrv2psd-program-test.txt";
    DeleteFileA(output.c_str());
    {
        mrvwriter::MrvDocument document;
        document.palettes.push_back({0, {mrvwriter::Color::Rgb(1, 2, 3)}, {}});
        mrvwriter::MrvPage page;
        page.name = "p";
        page.layers.push_back({"l", true, {0}, {}});
        document.pages.push_back(page);
        mrvwriter::MrvFile(document).WriteTo(source);
        std::ofstream(other, std::ios_base::binary) << "x";
    }
    STARTUPINFOA startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process{};
    std::string commandLine =
        std::string("\"") + MRV2PSD_EXE_PATH + "\" \"" + source + "\" \"" + other + "\"";
    ASSERT_TRUE(CreateProcessA(nullptr, commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr,
                               nullptr, &startup, &process));
    // The closing count's box, captioned with the program's name, over the shown dialog.
    const HWND box = WaitForDialog(process.dwProcessId, "MRV2PSD");
    ASSERT_NE(box, nullptr) << "no closing box";
    const HWND dialog = WaitForDialog(process.dwProcessId, ".mrv → .psd コンバータ v1.00 Quenlow");
    EXPECT_NE(dialog, nullptr);
    EXPECT_NE(GetFileAttributesA(output.c_str()), INVALID_FILE_ATTRIBUTES);
    PostMessageA(box, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
    for (DWORD waited = 0; waited < kWaitMs && IsWindow(box); waited += 50) Sleep(50);
    PostMessageA(dialog, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), 0);
    const DWORD waited = WaitForSingleObject(process.hProcess, kWaitMs);
    EXPECT_EQ(waited, WAIT_OBJECT_0);
    if (waited != WAIT_OBJECT_0) TerminateProcess(process.hProcess, 1);
    CloseHandle(process.hProcess);
    CloseHandle(process.hThread);
    DeleteFileA(output.c_str());
    DeleteFileA(source.c_str());
    DeleteFileA(other.c_str());
}

}  // namespace
