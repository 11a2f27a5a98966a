// The command line built for Windows: names in any script, whatever the system's code page,
// in and out as UTF-8 (UTF-16 at the system), and paths past the classic 260 characters.

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "TestFiles.h"
#include "TestPaths.h"
#include "WindowTestSupport.h"
#include "base/WidePath.h"
#include "base/WindowsApi.h"
#include "convert/Messages.h"
#include "mrvwriter/MrvWriter.h"

namespace {

using wintest::CliRun;
using wintest::RunCli;
using wintest::RunCommand;

constexpr std::size_t kPsdWidthOffset = 18;  // signature, version, reserved, channels, height

// A UTF-8 path as the wide file functions take it, long ones included.
std::filesystem::path Wide(const std::string& path) {
    return std::filesystem::path(base::WidePath(path));
}

void WriteBytes(const std::string& path, const mrvwriter::Bytes& bytes) {
    std::ofstream file(Wide(path), std::ios_base::binary);
    file.write(reinterpret_cast<const char*>(bytes.data()),
               static_cast<std::streamsize>(bytes.size()));
}

std::string ReadBytes(const std::string& path) {
    std::ifstream file(Wide(path), std::ios_base::binary);
    return std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

bool Exists(const std::string& path) {
    return GetFileAttributesW(base::WidePath(path).c_str()) != INVALID_FILE_ATTRIBUTES;
}

// A document whose one page is `width` pixels wide: the width tells documents apart in their
// outputs.
mrvwriter::Bytes SmallDocument(const std::string& layerName = "l", std::uint16_t width = 1) {
    mrvwriter::MrvDocument document;
    document.palettes.push_back({0, {mrvwriter::Color::Rgb(1, 2, 3)}, {}});
    mrvwriter::MrvPage page;
    page.name = "p";
    page.width = width;
    page.layers.push_back({layerName, true, std::vector<std::uint8_t>(width, 0), {}});
    document.pages.push_back(page);
    return mrvwriter::MrvFile(document).ToBytes();
}

// The width in a PSD's header; 0 when there is no PSD.
unsigned PsdWidth(const std::string& path) {
    const std::string psd = ReadBytes(path);
    if (psd.size() < kPsdWidthOffset + 4 || psd.compare(0, 4, "8BPS") != 0) return 0;
    unsigned width = 0;
    for (std::size_t i = 0; i < 4; ++i) {
        width = width << 8 | static_cast<unsigned char>(psd[kPsdWidthOffset + i]);
    }
    return width;
}

std::string Converted(int count) {
    char text[128];
    std::snprintf(text, sizeof text, convert::kConvertedFormat, count);
    return text;
}

// Names no single narrow code page holds together, each its own document: "cafe" is what a
// code page without "é" makes of "café" and must stay another file; 表 ends in the byte of
// '\' in code page 932; Hangul and an emoji (a UTF-16 surrogate pair). In byte order.
struct NamedDocument {
    const char* stem;
    std::uint16_t width;
};
const NamedDocument kDocuments[] = {
    {"cafe", 2},
    {"caf\xC3\xA9", 3},
    {"\xE7\xB5\xB5\xF0\x9F\x8E\xA8", 4},
    {"\xE8\xA1\xA8", 5},
    {"\xED\x95\x9C\xEA\xB8\x80", 6},
};
constexpr int kDocumentCount = static_cast<int>(std::size(kDocuments));

class ConsoleProgramTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The run on another system code page says which it must be: a wrong locale would
        // pass unseen.
        if (const char* expected = std::getenv("MRV2PSD_EXPECT_ACP")) {
            ASSERT_EQ(GetACP(), static_cast<UINT>(std::atoi(expected)));
        }
        folder_ = base::Utf8FromWide(dir_.path().wstring()) + "\\";
    }

    // Writes every document of kDocuments into `folder`.
    static void WriteDocuments(const std::string& folder) {
        for (const NamedDocument& document : kDocuments) {
            WriteBytes(folder + document.stem + ".mrv", SmallDocument("l", document.width));
        }
    }
    // Each output in `folder` (named "STEM`suffix`.psd") made from its own document.
    static void ExpectConverted(const std::string& folder, const std::string& suffix = "") {
        for (const NamedDocument& document : kDocuments) {
            EXPECT_EQ(PsdWidth(folder + document.stem + suffix + ".psd"), document.width)
                << document.stem;
        }
    }

    testfiles::TempDir dir_{"mrv2psd-cli"};
    std::string folder_;
};

TEST_F(ConsoleProgramTest, ConvertsEveryNameFromItsOwnFileAndPrintsItInUtf8) {
    WriteDocuments(folder_);
    std::string arguments = "-v ";
    std::string lines;
    for (const NamedDocument& document : kDocuments) {
        const std::string source = folder_ + document.stem + ".mrv";
        arguments += "\"" + source + "\" ";
        lines += source + " -> " + folder_ + document.stem + ".psd\n";
    }
    const CliRun run = RunCommand(std::string("\"") + testpaths::CliPath() + "\" " + arguments);
    EXPECT_EQ(run.exitCode, 0u) << run.err;
    EXPECT_EQ(run.out, lines + Converted(kDocumentCount) + "\n");
    EXPECT_EQ(run.err, "");
    ExpectConverted(folder_);
}

// The reason the program writes itself is in the language of the user's Windows, as the
// system's reasons are: Japanese on a Japanese one, English on the other (code page 1252) run's.
TEST_F(ConsoleProgramTest, ReportsAFailureWithThePathInUtf8AndTheReasonInTheUsersLanguage) {
    const std::string source = folder_ + "caf\xC3\xA9 \xE8\xA1\xA8.mrv";
    WriteBytes(source, {'n', 'o'});
    const CliRun run = RunCli(source);
    const bool english = std::getenv("MRV2PSD_EXPECT_ACP") != nullptr;
    const std::string reason = english ? "the document ends early" : "文書が途中で終わっています";
    EXPECT_EQ(run.exitCode, 1u);
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(run.err, "mrv2psd: " + source + ": " + convert::kLoadFailed + " (" + reason + ")\n");
}

// cmd.exe passes "*.mrv" on as it is: the program expands it, the names in byte order.
TEST_F(ConsoleProgramTest, ExpandsWildcardsThatCmdLeavesAlone) {
    WriteDocuments(folder_);
    WriteBytes(folder_ + "note.txt", {});
    const CliRun run = RunCommand("cmd.exe /c cd /d \"" + folder_ + "\" && \"" +
                                  testpaths::CliPath() + "\" -v *.mrv *.txt");
    EXPECT_EQ(run.exitCode, 0u) << run.err;
    std::string lines;
    for (const NamedDocument& document : kDocuments) {
        lines += std::string(document.stem) + ".mrv -> " + document.stem + ".psd\n";
    }
    EXPECT_EQ(run.out, lines + Converted(kDocumentCount) + "\n");
    EXPECT_EQ(run.err, "mrv2psd: note.txt: note: skipped (not a .mrv file)\n");
    ExpectConverted(folder_);

    // A pattern that matches nothing fails under its own name, saying so.
    const CliRun none = RunCommand("cmd.exe /c cd /d \"" + folder_ + "\" && \"" +
                                   testpaths::CliPath() + "\" none*.mrv");
    EXPECT_EQ(none.exitCode, 1u);
    EXPECT_EQ(none.err,
              std::string("mrv2psd: none*.mrv: ") + convert::kLoadFailed + " (no file matches)\n");
}

TEST_F(ConsoleProgramTest, RecursiveWalkFindsEveryName) {
    const std::string sub = folder_ + "\xED\x95\x9C";
    ASSERT_TRUE(CreateDirectoryW(base::WidePath(sub).c_str(), nullptr));
    WriteDocuments(sub + "\\");
    // No separator at the end: before the closing quote it would escape it.
    const CliRun run = RunCli(folder_.substr(0, folder_.size() - 1), "-r ");
    EXPECT_EQ(run.exitCode, 0u) << run.err;
    EXPECT_EQ(run.out, Converted(kDocumentCount) + "\n");
    ExpectConverted(sub + "\\");
}

// --info names the file in UTF-8, as on every other system.
TEST_F(ConsoleProgramTest, InfoPrintsTheNameInUtf8) {
    const std::string source = folder_ + "caf\xC3\xA9.mrv";
    WriteBytes(source, SmallDocument("l", 3));
    const CliRun run = RunCli(source, "--info ");
    EXPECT_EQ(run.exitCode, 0u) << run.err;
    EXPECT_NE(run.out.find("\\\\caf\xC3\xA9.mrv\","), std::string::npos) << run.out;
    EXPECT_NE(run.out.find("\"width\":3"), std::string::npos) << run.out;
}

// A path of over 300 characters, given whole and found by the walk: the output goes beside it.
TEST_F(ConsoleProgramTest, ConvertsBeyondTheClassicPathLimit) {
    std::string folder = folder_;
    for (int depth = 0; depth < 6; ++depth) {
        folder += std::string(50, static_cast<char>('a' + depth)) + "\\";
        ASSERT_TRUE(CreateDirectoryW(base::WidePath(folder).c_str(), nullptr)) << folder.size();
    }
    const std::string source = folder + "caf\xC3\xA9.mrv";
    ASSERT_GT(source.size(), 300u);
    WriteBytes(source, SmallDocument("l", 7));
    const CliRun single = RunCli(source, "-q ");
    EXPECT_EQ(single.exitCode, 0u) << single.err;
    EXPECT_EQ(PsdWidth(folder + "caf\xC3\xA9.psd"), 7u);

    const std::string top = folder_ + std::string(50, 'a');
    const CliRun walk = RunCli(top, "-q -r ");
    EXPECT_EQ(walk.exitCode, 0u) << walk.err;
    EXPECT_EQ(PsdWidth(folder + "caf\xC3\xA9 (0).psd"), 7u);
    std::error_code ignored;
    std::filesystem::remove_all(Wide(top), ignored);
}

// -o takes every form of path cmd.exe users type, relative ones included, each made whole
// against the current folder (of its drive, for "D:x"), and folders past the classic limit.
TEST_F(ConsoleProgramTest, OutputFolderInEveryFormOfPath) {
    const std::string in = folder_ + "in";
    CreateDirectoryA(in.c_str(), nullptr);
    WriteBytes(in + "\\a.mrv", SmallDocument());
    const std::string drive = folder_.substr(0, 2);  // "C:"
    // Six folders deep, past 300 characters.
    std::string deep = "..\\deep";
    for (int depth = 0; depth < 6; ++depth)
        deep += "\\" + std::string(50, static_cast<char>('a' + depth));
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
        {"caf\xC3\xA9", "in\\caf\xC3\xA9", "in\\caf\xC3\xA9\\a.psd"},
        {deep, "deep", deep.substr(3) + "\\a.psd"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.option);
        const CliRun run = RunCommand("cmd.exe /c cd /d \"" + in + "\" && \"" +
                                      testpaths::CliPath() + "\" -q -o \"" + c.option + "\" a.mrv");
        EXPECT_EQ(run.exitCode, 0u) << run.err;
        EXPECT_EQ(run.err, "");
        const std::string output = folder_ + c.output;
        EXPECT_TRUE(Exists(output));
        std::error_code ignored;
        std::filesystem::remove_all(Wide(folder_ + c.made), ignored);
    }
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
    const std::string source = folder_ + "\xE8\xA1\xA8.mrv";
    // "レイヤー" and a lead byte cut off at the end.
    WriteBytes(source, SmallDocument("\x83\x8C\x83\x43\x83\x84\x81\x5B\x83"));
    const CliRun run = RunCli(source);
    EXPECT_EQ(run.exitCode, 0u) << run.err;
    const std::string psd = ReadBytes(folder_ + "\xE8\xA1\xA8.psd");
    const std::string luni = std::string("8BIMluni", 8) + std::string("\0\0\0\x10\0\0\0\x05", 8) +
                             "\x30\xEC\x30\xA4\x30\xE4\x30\xFC\xFF\xFD" + std::string(2, '\0');
    EXPECT_NE(psd.find(luni), std::string::npos);
}

}  // namespace
