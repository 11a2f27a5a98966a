// The command line built for Windows: paths in the system's code page in, texts in the same
// code page out.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>

#include "WindowTestSupport.h"
#include "app/common/SystemCodePage.h"
#include "base/WindowsApi.h"
#include "convert/Messages.h"
#include "mrvwriter/MrvWriter.h"

namespace {

using wintest::CliRun;
using wintest::RunCli;
using wintest::RunCommand;

constexpr UINT kShiftJisCodePage = 932;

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
    EXPECT_EQ(run.err, "mrv2psd: note.txt: note: skipped (not a .mrv file)\n");
    EXPECT_NE(GetFileAttributesA((folder_ + "\x95\x5C.psd").c_str()), INVALID_FILE_ATTRIBUTES);

    // A pattern that matches nothing fails under its own name, saying so.
    const CliRun none = RunCommand("cmd.exe /c cd /d \"" + folder_ + "\" && \"" + MRV2PSD_CLI_PATH +
                                   "\" none*.mrv");
    EXPECT_EQ(none.exitCode, 1u);
    EXPECT_EQ(none.err, "mrv2psd: none*.mrv: " + app::AnsiFromUtf8(convert::kLoadFailed) +
                            " (no file matches)\n");
}

// -o takes every form of path cmd.exe users type, relative ones included, each made whole
// against the current folder (of its drive, for "D:x").
TEST_F(ConsoleProgramTest, OutputFolderInEveryFormOfPath) {
    const std::string in = folder_ + "in";
    CreateDirectoryA(in.c_str(), nullptr);
    WriteNarrow(in + "\\a.mrv", SmallDocument());
    const std::string drive = folder_.substr(0, 2);  // "C:"
    const struct {
        std::string option;
        std::string made;    // the folder made, below folder_
        std::string output;  // the output, below folder_
    } cases[] = {
        {"out", "in\\out", "in\\out\\a.psd"},
        {".\\dot\\sub", "in\\dot", "in\\dot\\sub\\a.psd"},
        {"..\\up", "up", "up\\a.psd"},
        {drive + "rel", "in\\rel", "in\\rel\\a.psd"},
        {"\\\\?\\" + folder_ + "long", "long", "long\\a.psd"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.option);
        const CliRun run = RunCommand("cmd.exe /c cd /d \"" + in + "\" && \"" + MRV2PSD_CLI_PATH +
                                      "\" -q -o \"" + c.option + "\" a.mrv");
        EXPECT_EQ(run.exitCode, 0u) << run.err;
        EXPECT_EQ(run.err, "");
        const std::string output = folder_ + c.output;
        EXPECT_NE(GetFileAttributesA(output.c_str()), INVALID_FILE_ATTRIBUTES);
        DeleteFileA(output.c_str());
        const std::string outputFolder = output.substr(0, output.find_last_of('\\'));
        RemoveDirectoryA(outputFolder.c_str());
        RemoveDirectoryA((folder_ + c.made).c_str());
    }
    DeleteFileA((in + "\\a.mrv").c_str());
    RemoveDirectoryA(in.c_str());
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
