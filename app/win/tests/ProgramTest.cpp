// MRV2PSD.exe as a whole: it starts with its dialog, check box clear, and ends when the
// dialog is closed; its output choices outlive it.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "TestPaths.h"
#include "WindowTestSupport.h"
#include "app/win/COutputChoiceMenu.h"
#include "app/win/resource.h"
#include "base/WidePath.h"
#include "base/WindowsApi.h"
#include "mrvwriter/MrvWriter.h"

// The menu command of an output choice, by its command-line option.
static UINT ChoiceCommand(const char* option) {
    return app::win::COutputChoiceMenu::CommandOf(option);
}

namespace {

constexpr DWORD kWaitMs = 20000;
// The user's settings of the program, under HKEY_CURRENT_USER.
constexpr wchar_t kSettingsKey[] = L"Software\\MRV2PSD";

struct FoundWindow {
    DWORD process;
    HWND window;
    const char* caption;
};

std::string WindowText(HWND window) {
    wchar_t text[256] = {};
    GetWindowTextW(window, text, 256);
    return base::Utf8FromWide(text);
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

// The program started with no files; the process once its dialog shows (`dialog` stays null
// when it does not).
PROCESS_INFORMATION StartProgram(HWND& dialog) {
    STARTUPINFOA startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process{};
    std::string commandLine = std::string("\"") + testpaths::ExePath() + "\"";
    dialog = nullptr;
    if (!CreateProcessA(nullptr, commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                        &startup, &process)) {
        return process;
    }
    dialog = WaitForDialog(process.dwProcessId);
    return process;
}

// Closes the dialog with `command` and waits for the program to end; its exit code.
DWORD CloseProgram(PROCESS_INFORMATION& process, HWND dialog, WPARAM command) {
    PostMessageA(dialog, WM_COMMAND, MAKEWPARAM(command, BN_CLICKED), 0);
    const DWORD waited = WaitForSingleObject(process.hProcess, kWaitMs);
    EXPECT_EQ(waited, WAIT_OBJECT_0) << "still running after command " << command;
    if (waited != WAIT_OBJECT_0) TerminateProcess(process.hProcess, 1);
    DWORD exitCode = 1;
    GetExitCodeProcess(process.hProcess, &exitCode);
    CloseHandle(process.hProcess);
    CloseHandle(process.hThread);
    return exitCode;
}

TEST(ProgramTest, StartsWithTheDialogAndEndsWhenItCloses) {
    // Each way the dialog can be closed: Escape and the close box (IDCANCEL), Enter (IDOK).
    for (const WPARAM command : {WPARAM{IDCANCEL}, WPARAM{IDOK}}) {
        HWND dialog = nullptr;
        PROCESS_INFORMATION process = StartProgram(dialog);
        ASSERT_NE(dialog, nullptr) << "no window from " << testpaths::ExePath();
        EXPECT_EQ(WindowText(dialog), ".mrv → .psd コンバータ v1.00 Quenlow");
        EXPECT_EQ(SendMessageA(GetDlgItem(dialog, IDC_TRANSPARENT), BM_GETCHECK, 0, 0),
                  BST_UNCHECKED);
        EXPECT_EQ(CloseProgram(process, dialog, command), 0u);
    }
}

// A choice stored in the user's key: absent -1, else the DWORD.
long long StoredChoice(const wchar_t* name) {
    DWORD value = 0;
    DWORD size = sizeof value;
    if (RegGetValueW(HKEY_CURRENT_USER, kSettingsKey, name, RRF_RT_REG_DWORD, nullptr, &value,
                     &size) != ERROR_SUCCESS) {
        return -1;
    }
    return value;
}

// Each output choice, turned on from the system menu in one run, is read back by the next
// run, in which the same item turns it off again.
TEST(ProgramTest, EachChoiceTogglesAndPersistsAcrossARestart) {
    struct Item {
        UINT command;
        const wchar_t* value;
    };
    const Item items[] = {{ChoiceCommand("unicode-names"), L"UnicodeNames"},
                          {ChoiceCommand("preview"), L"Preview"},
                          {ChoiceCommand("rle"), L"Rle"},
                          {ChoiceCommand("page-palettes"), L"PagePalettes"},
                          {ChoiceCommand("swatches"), L"Swatches"}};
    for (const Item& item : items) RegDeleteKeyValueW(HKEY_CURRENT_USER, kSettingsKey, item.value);
    for (const Item& item : items) {
        for (const long long expected : {1, 0}) {
            HWND dialog = nullptr;
            PROCESS_INFORMATION process = StartProgram(dialog);
            ASSERT_NE(dialog, nullptr) << "no window from " << testpaths::ExePath();
            PostMessageA(dialog, WM_SYSCOMMAND, item.command, 0);
            EXPECT_EQ(CloseProgram(process, dialog, IDCANCEL), 0u);
            EXPECT_EQ(StoredChoice(item.value), expected) << item.command;
        }
    }
    for (const Item& item : items) RegDeleteKeyValueW(HKEY_CURRENT_USER, kSettingsKey, item.value);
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
        std::string("\"") + testpaths::ExePath() + "\" \"" + source + "\" \"" + other + "\"";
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

// A UTF-8 path's bytes.
std::string FileBytes(const std::string& path) {
    std::ifstream in(std::filesystem::path(base::WideFromUtf8(path)), std::ios_base::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Explorer starts its verb once per selected file; those starts, given /gather at nearly the
// same time, make one drop in one of them: one closing box counting every file, and each file
// converted as the command line's plain output. The others end at once. A lone start converts
// its one file. Names no narrow code page holds reach it whole: "café" beside "cafe", each
// converted from its own bytes.
TEST(ProgramTest, GatheredStartsMakeOneDrop) {
    wchar_t temp[MAX_PATH + 1] = {};
    GetTempPathW(MAX_PATH + 1, temp);
    const std::string folder = base::Utf8FromWide(temp);
    const std::string names[] = {"caf\xC3\xA9", "cafe", "\xED\x95\x9C\xF0\x9F\x8E\xA8"};
    for (const int count : {1, 3}) {
        std::vector<std::string> sources;
        for (int i = 0; i < count; ++i) {
            const std::string base = folder + "mrv2psd-gather-" + names[i];
            mrvwriter::MrvDocument document;
            document.palettes.push_back(
                {0, {mrvwriter::Color::Rgb(1, 2, 3), mrvwriter::Color::Rgb(9, 8, i)}, {}});
            mrvwriter::MrvPage page;
            page.name = "p" + std::to_string(i);
            page.layers.push_back({"l", true, {0, 1}, {}});
            document.pages.push_back(page);
            const mrvwriter::Bytes bytes = mrvwriter::MrvFile(document).ToBytes();
            std::ofstream(std::filesystem::path(base::WideFromUtf8(base + ".mrv")),
                          std::ios_base::binary)
                .write(reinterpret_cast<const char*>(bytes.data()),
                       static_cast<std::streamsize>(bytes.size()));
            DeleteFileW(base::WideFromUtf8(base + ".psd").c_str());
            sources.push_back(base);
        }
        std::vector<PROCESS_INFORMATION> processes;
        for (const std::string& source : sources) {
            STARTUPINFOW startup{};
            startup.cb = sizeof startup;
            PROCESS_INFORMATION process{};
            std::wstring commandLine = base::WideFromUtf8(std::string("\"") + testpaths::ExePath() +
                                                          "\" /gather \"" + source + ".mrv\"");
            ASSERT_TRUE(CreateProcessW(nullptr, commandLine.data(), nullptr, nullptr, FALSE, 0,
                                       nullptr, nullptr, &startup, &process));
            processes.push_back(process);
        }
        // Every start but one hands its file over and ends.
        std::vector<HANDLE> handles;
        for (const PROCESS_INFORMATION& process : processes) handles.push_back(process.hProcess);
        const auto running = [&handles] {
            std::vector<size_t> left;
            for (size_t i = 0; i < handles.size(); ++i) {
                if (WaitForSingleObject(handles[i], 0) == WAIT_TIMEOUT) left.push_back(i);
            }
            return left;
        };
        for (DWORD waited = 0; waited < kWaitMs && running().size() > 1; waited += 50) Sleep(50);
        const std::vector<size_t> left = running();
        ASSERT_EQ(left.size(), 1u) << count << " starts";
        for (size_t i = 0; i < handles.size(); ++i) {
            if (i == left.front()) continue;
            DWORD exitCode = 1;
            GetExitCodeProcess(handles[i], &exitCode);
            EXPECT_EQ(exitCode, 0u);
        }
        const DWORD gatherer = processes[left.front()].dwProcessId;
        const HWND box = WaitForDialog(gatherer, "MRV2PSD");
        ASSERT_NE(box, nullptr) << "no closing box";
        EXPECT_EQ(wintest::StaticTexts(box),
                  std::vector<std::string>{std::to_string(count) + "個のファイルを変換しました。"});
        for (const std::string& source : sources) {
            const std::string gathered = FileBytes(source + ".psd");
            EXPECT_FALSE(gathered.empty()) << source;
            ASSERT_TRUE(MoveFileExW(base::WideFromUtf8(source + ".psd").c_str(),
                                    base::WideFromUtf8(source + ".gathered").c_str(),
                                    MOVEFILE_REPLACE_EXISTING));
            EXPECT_EQ(wintest::RunCli(source + ".mrv", "--plain ").exitCode, 0u);
            EXPECT_TRUE(FileBytes(source + ".psd") == gathered) << source;
        }
        const HWND dialog = WaitForDialog(gatherer, ".mrv → .psd コンバータ v1.00 Quenlow");
        PostMessageA(box, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
        for (DWORD waited = 0; waited < kWaitMs && IsWindow(box); waited += 50) Sleep(50);
        PostMessageA(dialog, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), 0);
        const DWORD waited = WaitForSingleObject(handles[left.front()], kWaitMs);
        EXPECT_EQ(waited, WAIT_OBJECT_0);
        if (waited != WAIT_OBJECT_0) TerminateProcess(handles[left.front()], 1);
        for (PROCESS_INFORMATION& process : processes) {
            CloseHandle(process.hProcess);
            CloseHandle(process.hThread);
        }
        for (const std::string& source : sources) {
            for (const char* extension : {".mrv", ".psd", ".gathered"})
                DeleteFileW(base::WideFromUtf8(source + extension).c_str());
        }
    }
}

}  // namespace
