// The command line built for Windows: paths in the system's code page in, texts in the same
// code page out.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>

#include "app/common/SystemCodePage.h"
#include "base/WindowsApi.h"
#include "convert/Messages.h"
#include "mrvwriter/MrvWriter.h"

namespace {

constexpr UINT kShiftJisCodePage = 932;

struct CliRun {
    DWORD exitCode = 0;
    std::string out;
    std::string err;
};

std::string ReadAll(HANDLE pipe) {
    std::string text;
    char buffer[4096];
    DWORD got = 0;
    while (ReadFile(pipe, buffer, sizeof buffer, &got, nullptr) && got > 0)
        text.append(buffer, got);
    return text;
}

std::string WithoutCarriageReturns(std::string text) {
    text.erase(std::remove(text.begin(), text.end(), '\r'), text.end());
    return text;
}

// Runs `command` (a whole command line) and collects what it prints.
CliRun RunCommand(std::string command) {
    SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
    HANDLE outRead, outWrite, errRead, errWrite;
    CreatePipe(&outRead, &outWrite, &inherit, 0);
    CreatePipe(&errRead, &errWrite, &inherit, 0);
    SetHandleInformation(outRead, HANDLE_FLAG_INHERIT, 0);
    SetHandleInformation(errRead, HANDLE_FLAG_INHERIT, 0);
    STARTUPINFOA startup{};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
    startup.hStdOutput = outWrite;
    startup.hStdError = errWrite;
    PROCESS_INFORMATION process{};
    CliRun run;
    const BOOL started = CreateProcessA(nullptr, command.data(), nullptr, nullptr, TRUE, 0, nullptr,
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
CliRun RunCli(const std::string& argument, const std::string& options = "") {
    return RunCommand(std::string("\"") + MRV2PSD_CLI_PATH + "\" " + options + "\"" + argument +
                      "\"");
}

std::string TempFolder() {
    char path[MAX_PATH + 1] = {};
    GetTempPathA(sizeof path, path);
    char folder[MAX_PATH + 1] = {};
    GetTempFileNameA(path, "cli", 0, folder);  // a fresh name, created as a file
    DeleteFileA(folder);
    CreateDirectoryA(folder, nullptr);
    return std::string(folder) + "\\";
}

void WriteNarrow(const std::string& path, const mrvwriter::Bytes& bytes) {
    std::ofstream file(path, std::ios_base::binary);
    file.write(reinterpret_cast<const char*>(bytes.data()),
               static_cast<std::streamsize>(bytes.size()));
}

mrvwriter::Bytes SmallDocument(const std::string& layerName = "l") {
    mrvwriter::MrvDocument document;
    document.palettes.push_back({0, {mrvwriter::Color::Rgb(1, 2, 3)}, {}});
    mrvwriter::MrvPage page;
    page.name = "p";
    page.layers.push_back({layerName, true, {0}, {}});
    document.pages.push_back(page);
    return mrvwriter::MrvFile(document).ToBytes();
}

class ConsoleProgramTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (GetACP() != kShiftJisCodePage) GTEST_SKIP() << "needs ANSI code page 932";
        folder_ = TempFolder();
    }
    void TearDown() override {
        for (const char* name :
             {"\x95\x5C.mrv", "\x95\x5C.psd", "bad.mrv", "a.mrv", "a.psd", "note.txt"}) {
            DeleteFileA((folder_ + name).c_str());
        }
        RemoveDirectoryA(folder_.c_str());
    }
    std::string folder_;
};

TEST_F(ConsoleProgramTest, ConvertsAShiftJisPathAndCountsInCodePage932) {
    const std::string source = folder_ + "\x95\x5C.mrv";  // 表.mrv: its second byte is '\'
    WriteNarrow(source, SmallDocument());
    const CliRun run = RunCli(source);
    EXPECT_EQ(run.exitCode, 0u) << run.err;
    char converted[128];
    std::snprintf(converted, sizeof converted, convert::kConvertedFormat, 1);
    EXPECT_EQ(run.out, app::AnsiFromUtf8(converted) + "\n");
    EXPECT_NE(GetFileAttributesA((folder_ + "\x95\x5C.psd").c_str()), INVALID_FILE_ATTRIBUTES);
}

TEST_F(ConsoleProgramTest, ReportsAFailureWithThePathInCodePage932) {
    const std::string source = folder_ + "bad.mrv";
    WriteNarrow(source, {'n', 'o'});
    const CliRun run = RunCli(source);
    EXPECT_EQ(run.exitCode, 1u);
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(run.err, "mrv2psd: " + source + ": " + app::AnsiFromUtf8(convert::kLoadFailed) +
                           " (the document ends early)\n");
}

// cmd.exe passes "*.mrv" on as it is: the program expands it, in the system's code page,
// the names in byte order.
TEST_F(ConsoleProgramTest, ExpandsWildcardsThatCmdLeavesAlone) {
    WriteNarrow(folder_ + "\x95\x5C.mrv", SmallDocument());
    WriteNarrow(folder_ + "a.mrv", SmallDocument());
    WriteNarrow(folder_ + "note.txt", {});
    const CliRun run = RunCommand("cmd.exe /c cd /d \"" + folder_ + "\" && \"" + MRV2PSD_CLI_PATH +
                                  "\" -v *.mrv *.txt");
    EXPECT_EQ(run.exitCode, 0u) << run.err;
    char converted[128];
    std::snprintf(converted, sizeof converted, convert::kConvertedFormat, 2);
    EXPECT_EQ(run.out, "a.mrv -> a.psd\n\x95\x5C.mrv -> \x95\x5C.psd\n" +
                           app::AnsiFromUtf8(converted) + "\n");
    EXPECT_EQ(run.err, "mrv2psd: note.txt: skipped (not a .mrv file)\n");
    EXPECT_NE(GetFileAttributesA((folder_ + "\x95\x5C.psd").c_str()), INVALID_FILE_ATTRIBUTES);

    // A pattern that matches nothing stays as it is, and fails under its own name.
    const CliRun none = RunCommand("cmd.exe /c cd /d \"" + folder_ + "\" && \"" + MRV2PSD_CLI_PATH +
                                   "\" none*.mrv");
    EXPECT_EQ(none.exitCode, 1u);
    // (with the system's reason: '*' cannot be in a name)
    EXPECT_EQ(none.err.rfind("mrv2psd: none*.mrv: " + app::AnsiFromUtf8(convert::kLoadFailed), 0),
              0u)
        << none.err;
}

// "/?" is help, under the name the program was started with.
TEST_F(ConsoleProgramTest, SlashQuestionMarkShowsHelpUnderTheRealName) {
    const CliRun run = RunCli("/?");
    EXPECT_EQ(run.exitCode, 0u);
    EXPECT_EQ(run.out.rfind("Usage: mrv2psd-cli [OPTION]... [--] FILE...\n", 0), 0u) << run.out;
    const CliRun wrong = RunCli("--bogus");
    EXPECT_EQ(wrong.exitCode, 2u);
    EXPECT_NE(wrong.err.find("Try 'mrv2psd-cli --help'"), std::string::npos) << wrong.err;
}

// The default file is for editors: its names in Unicode too, decoded by the system.
TEST_F(ConsoleProgramTest, DefaultChoicesDecodeShiftJisNamesWithTheSystemConverter) {
    const std::string source = folder_ + "\x95\x5C.mrv";
    // "レイヤー" and a lead byte cut off at the end.
    WriteNarrow(source, SmallDocument("\x83\x8C\x83\x43\x83\x84\x81\x5B\x83"));
    const CliRun run = RunCli(source);
    EXPECT_EQ(run.exitCode, 0u) << run.err;
    std::ifstream file(folder_ + "\x95\x5C.psd", std::ios_base::binary);
    const std::string psd((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    const std::string luni = std::string("8BIMluni", 8) + std::string("\0\0\0\x10\0\0\0\x05", 8) +
                             "\x30\xEC\x30\xA4\x30\xE4\x30\xFC\xFF\xFD" + std::string(2, '\0');
    EXPECT_NE(psd.find(luni), std::string::npos);
}

}  // namespace
