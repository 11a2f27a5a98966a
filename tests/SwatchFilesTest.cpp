// The palettes as swatch files: the byte layout of the Adobe swatch file, both files read back
// by an independent parser (tests/swatch_dump.py) and the GIMP palette by GIMP itself, and the
// names they take beside the output without ever replacing a file.

#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "TestPaths.h"
#include "swatch/AcoWriter.h"
#include "swatch/GplWriter.h"
#include "swatch/SwatchFormatError.h"

#ifndef _WIN32
#include "CliSupport.h"
#include "ConvertSupport.h"
#include "TestFiles.h"
#include "convert/DropBatch.h"
#include "mrvwriter/MrvWriter.h"
#endif

namespace {

namespace fs = std::filesystem;

const std::vector<swatch::Swatch> kTwoColours = {
    {0x10, 0x20, 0x30, "a"},
    {0xFF, 0x00, 0x80, "\xE3\x83\x86\xF0\x9F\x98\x80"},  // "テ😀": U+30C6 U+1F600
};

TEST(SwatchWriters, TwoColourAcoLaidOutByHand) {
    const std::vector<unsigned char> expected = {
        0, 1, 0, 2,  // version 1, 2 colours
        // RGB (space 0), each component x 257, the fourth unused
        0, 0, 0x10, 0x10, 0x20, 0x20, 0x30, 0x30, 0, 0,        //
        0, 0, 0xFF, 0xFF, 0x00, 0x00, 0x80, 0x80, 0, 0,        //
        0, 2, 0, 2,                                            // version 2, 2 colours
        0, 0, 0x10, 0x10, 0x20, 0x20, 0x30, 0x30, 0, 0,        //
        0, 0, 0, 2, 0, 'a', 0, 0,                              // 2 units with the closing zero
        0, 0, 0xFF, 0xFF, 0x00, 0x00, 0x80, 0x80, 0, 0,        //
        0, 0, 0, 4, 0x30, 0xC6, 0xD8, 0x3D, 0xDE, 0x00, 0, 0,  // U+1F600 as a surrogate pair
    };
    EXPECT_EQ(swatch::AcoBytes(kTwoColours), expected);
}

TEST(SwatchWriters, GplListsTheColoursOneLineEach) {
    swatch::SwatchSet set{kTwoColours, 16};
    set.swatches[0].name = "two\nlines";
    EXPECT_EQ(swatch::GplText("doc\r", set),
              "GIMP Palette\nName: doc \nColumns: 16\n#\n"
              " 16  32  48\ttwo lines\n"
              "255   0 128\t\xE3\x83\x86\xF0\x9F\x98\x80\n");
}

// The count is a 16-bit field: one colour more is refused before a byte is made.
TEST(SwatchWriters, AcoRefusesMoreColoursThanItCounts) {
    std::vector<swatch::Swatch> swatches(swatch::kAcoMaxSwatches);
    EXPECT_EQ(swatch::AcoBytes(swatches).size(),
              4 + 10 * swatches.size() + 4 + 16 * swatches.size());
    swatches.emplace_back();
    EXPECT_THROW(swatch::AcoBytes(swatches), swatch::SwatchFormatError);
}

#ifndef _WIN32

using clitest::RunCommand;

// Two palettes of 16 colours (colour i of palette p: red 16 i, green 100 p, blue 255 - i) and
// one page in the second palette.
mrvwriter::MrvDocument TwoPaletteDocument() {
    mrvwriter::MrvDocument document = converttest::TwoPageDocument();
    document.palettes.clear();
    for (int p = 0; p < 2; ++p) {
        mrvwriter::MrvPalette palette{p + 3, {}, {}};
        for (int i = 0; i < 16; ++i) {
            palette.colors.push_back(mrvwriter::Color::Rgb(static_cast<std::uint8_t>(16 * i),
                                                           static_cast<std::uint8_t>(100 * p),
                                                           static_cast<std::uint8_t>(255 - i)));
        }
        document.palettes.push_back(palette);
    }
    document.paletteIndex = 1;
    return document;
}

// What both readers should list: every entry of both palettes, in order.
std::string Entries() {
    std::string text;
    for (int p = 0; p < 2; ++p) {
        for (int i = 0; i < 16; ++i) {
            text += std::to_string(16 * i) + " " + std::to_string(100 * p) + " " +
                    std::to_string(255 - i) + " palette " + std::to_string(p + 1) + " / " +
                    std::to_string(i) + "\n";
        }
    }
    return text;
}

using testfiles::NamesIn;

TEST(SwatchFiles, EveryPaletteReadsBackInOrder) {
    testfiles::TempDir dir;
    dir.Write("pic.mrv", mrvwriter::MrvFile(TwoPaletteDocument()).ToBytes());
    const clitest::CliRun run = clitest::RunCli(dir.path(), {"--swatches", "pic.mrv"});
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(NamesIn(dir.path()),
              (std::set<std::string>{"pic.mrv", "pic.psd", "pic.aco", "pic.gpl"}));
    const std::string aco = dir.Path("pic.aco").string(), gpl = dir.Path("pic.gpl").string();
    EXPECT_EQ(RunCommand("/usr/bin/python3 " + testpaths::SourceDir() + "/tests/swatch_dump.py '" +
                         aco + "' '" + gpl + "'"),
              "aco 32\n" + Entries() + "gpl pic columns=16\n" + Entries());
    EXPECT_EQ(RunCommand(testpaths::SourceDir() + "/tests/gimp_palettes.sh '" + gpl + "'"),
              "palette pic columns=16 colors=32\n" + Entries());
}

// The output takes the first name at which it and both swatch files are free; files and
// folders already there are left as they were.
TEST(SwatchFiles, NamesAreChosenTogetherAndNothingIsReplaced) {
    const testfiles::Bytes mrv = mrvwriter::MrvFile(TwoPaletteDocument()).ToBytes();
    const testfiles::Bytes mine = {'m', 'i', 'n', 'e'};
    const struct {
        std::vector<std::string> files, folders;  // there before
        bool swatches;
        const char* stem;  // of the outputs
    } cases[] = {
        {{"pic.aco"}, {}, true, "pic (0)"},
        {{}, {"pic.gpl"}, true, "pic (0)"},
        {{"pic.psd", "pic (0).gpl"}, {"pic (1).aco"}, true, "pic (2)"},
        {{"pic.aco", "pic.gpl"}, {}, false, "pic"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.stem);
        testfiles::TempDir dir;
        dir.Write("pic.mrv", mrv);
        std::set<std::string> expected = {"pic.mrv"};
        for (const std::string& name : c.files) dir.Write(name, mine);
        for (const std::string& name : c.folders) fs::create_directory(dir.Path(name));
        expected.insert(c.files.begin(), c.files.end());
        expected.insert(c.folders.begin(), c.folders.end());

        convert::ConversionOptions options;
        options.swatches = c.swatches;
        converttest::RecordingSink messages;
        ASSERT_TRUE(
            convert::DropBatch(messages).ConvertFile(dir.Path("pic.mrv").string(), options));
        const std::string stem = c.stem;
        expected.insert(stem + ".psd");
        if (c.swatches) expected.insert({stem + ".aco", stem + ".gpl"});
        EXPECT_EQ(NamesIn(dir.path()), expected);
        for (const std::string& name : c.files)
            EXPECT_EQ(testfiles::ReadBytes(dir.Path(name)), mine);
    }
}

#endif  // _WIN32

}  // namespace
