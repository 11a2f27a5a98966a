// The output choices on the command line: every combination of --unicode-names, --preview and
// --rle with -t gives the very file the drop batch writes for the same options; the defaults
// are the choices for editors, and --plain and the --no- forms apply in order.

#include <gtest/gtest.h>

#ifndef _WIN32

#include <filesystem>
#include <string>
#include <vector>

#include "CliSupport.h"
#include "ConvertSupport.h"
#include "TestFiles.h"
#include "convert/DropBatch.h"
#include "convert/Messages.h"

namespace {

using clitest::CliRun;
using clitest::RunCli;

// A page and a layer with Shift-JIS names ("ページ", "レイヤー") and the background colour.
mrvwriter::MrvDocument JapaneseDocument() {
    mrvwriter::MrvDocument document = converttest::TwoPageDocument();
    document.pages[0].name = "\x83\x79\x81\x5B\x83\x57";
    document.pages[0].layers[0].name = "\x83\x8C\x83\x43\x83\x84\x81\x5B";
    return document;
}

// Each of the four low bits of `bits` switches one option, so 0 to 15 covers every combination: 5
// (binary 0101) is transparent with preview. The command line and the batch convert the same
// bytes, and their files must match byte for byte.
TEST(CliOutputChoices, EveryCombinationWritesTheBatchsFile) {
    const testfiles::Bytes mrv = mrvwriter::MrvFile(JapaneseDocument()).ToBytes();
    for (int bits = 0; bits < 16; ++bits) {
        const bool transparent = bits & 1;
        convert::ConversionOptions choices;
        choices.transparent = transparent;
        choices.unicodeNames = bits & 2;
        choices.preview = bits & 4;
        choices.rle = bits & 8;
        // Options apply in order, so --plain has to come first: it clears the editor defaults, and
        // the flags after it turn on just what this round asks for.
        std::vector<std::string> args = {"--plain"};
        if (transparent) args.push_back("-t");
        if (choices.unicodeNames) args.push_back("--unicode-names");
        if (choices.preview) args.push_back("--preview");
        if (choices.rle) args.push_back("--rle");
        args.push_back("pic.mrv");

        // Two directories, because both sides write a file called pic.psd.
        testfiles::TempDir cli, core;
        cli.Write("pic.mrv", mrv);
        const CliRun run = RunCli(cli.path(), args);
        EXPECT_EQ(run.status, 0) << bits << run.err;

        core.Write("pic.mrv", mrv);
        converttest::RecordingSink messages;
        convert::DropBatch batch(messages);
        // An assertion rather than an expectation: without a converted file there is nothing to
        // compare with below.
        ASSERT_EQ(batch.OnDropFiles({core.Path("pic.mrv").string()}, choices).converted, 1);

        const testfiles::Bytes written = testfiles::ReadBytes(cli.Path("pic.psd"));
        EXPECT_EQ(written, testfiles::ReadBytes(core.Path("pic.psd"))) << bits;
        const std::string text(written.begin(), written.end());
        // Equal files alone would not show that the option does anything, since both sides could
        // ignore it alike. Looking for the block's tag ties the output to the choice.
        EXPECT_EQ(text.find("8BIMluni") != std::string::npos, choices.unicodeNames) << bits;
    }
}

TEST(CliOutputChoices, DefaultsAreForEditorsAndOptionsApplyInOrder) {
    // Pages that fix different palettes: page palettes make a difference, and a notice.
    mrvwriter::MrvDocument document = JapaneseDocument();
    // The second page gets a palette of its own, number 8, so that the page palette choice shows
    // in the result.
    document.pageFixedPalette = true;
    document.palettes.push_back({8, {mrvwriter::Color::Rgb(1, 2, 3)}, {}});
    document.pages[1].paletteId = 8;
    const testfiles::Bytes mrv = mrvwriter::MrvFile(document).ToBytes();
    const convert::ConversionOptions editors = convert::ConversionOptions::ForEditors();
    // Takes a pointer to a member, so one helper can make the editor defaults with any single
    // choice switched off.
    const auto without = [&editors](bool convert::ConversionOptions::*choice) {
        convert::ConversionOptions choices = editors;
        choices.*choice = false;
        return choices;
    };
    // The expected choices are built by hand and not by parsing, so the table checks the parser
    // independently. Its rows show the order rule: "--plain --rle" keeps rle, while "--rle
    // --plain" loses it. Swatches are the exception: --plain leaves them as they were, so both
    // orders give plainSwatches.
    convert::ConversionOptions plainRle;
    plainRle.rle = true;
    convert::ConversionOptions plainSwatches, editorsSwatches = editors;
    plainSwatches.swatches = editorsSwatches.swatches = true;
    const struct {
        std::vector<std::string> args;
        convert::ConversionOptions choices;
    } cases[] = {
        {{}, editors},
        {{"--plain"}, {}},
        {{"--plain", "--rle"}, plainRle},
        {{"--rle", "--plain"}, {}},
        {{"--no-unicode-names"}, without(&convert::ConversionOptions::unicodeNames)},
        {{"--no-preview"}, without(&convert::ConversionOptions::preview)},
        {{"--no-rle"}, without(&convert::ConversionOptions::rle)},
        {{"--no-page-palettes"}, without(&convert::ConversionOptions::pagePalettes)},
        {{"--no-rle", "--rle"}, editors},
        {{"--swatches"}, editorsSwatches},
        {{"--swatches", "--plain"}, plainSwatches},
        {{"--plain", "--swatches"}, plainSwatches},
        {{"--swatches", "--no-swatches"}, editors},
    };
    // Each row runs the real program in one directory and the batch with the expected choices in
    // another, then compares what the two left behind.
    for (const auto& c : cases) {
        std::string what;
        for (const std::string& arg : c.args) what += arg + " ";
        SCOPED_TRACE(what);
        testfiles::TempDir cli, core;
        cli.Write("pic.mrv", mrv);
        std::vector<std::string> args = c.args;
        args.push_back("pic.mrv");
        const CliRun run = RunCli(cli.path(), args);
        EXPECT_EQ(run.status, 0);
        const std::string note =
            std::string("mrv2psd: pic.mrv: note: ") + convert::kPageFixedPalette + "\n";
        // The whole error output is compared, so an additional message fails the test too. The
        // note is expected only where page palettes are off.
        EXPECT_EQ(run.err, c.choices.pagePalettes ? "" : note);

        core.Write("pic.mrv", mrv);
        converttest::RecordingSink messages;
        convert::DropBatch batch(messages);
        ASSERT_TRUE(batch.ConvertFile(core.Path("pic.mrv").string(), c.choices));
        // Existence is compared before content: a swatch file written by one side only is a
        // failure, and one that neither wrote is not read.
        for (const char* name : {"pic.psd", "pic.aco", "pic.gpl"}) {
            EXPECT_EQ(std::filesystem::exists(cli.Path(name)),
                      std::filesystem::exists(core.Path(name)))
                << name;
            if (std::filesystem::exists(core.Path(name))) {
                EXPECT_EQ(testfiles::ReadBytes(cli.Path(name)),
                          testfiles::ReadBytes(core.Path(name)))
                    << name;
            }
        }
        // Both sides could agree and still be wrong about swatches, so the file's presence is also
        // checked against the choice itself.
        EXPECT_EQ(std::filesystem::exists(cli.Path("pic.aco")), c.choices.swatches);
    }
}

// By its name or by its Windows code page number, as the help promises; an empty name would
// be the locale's code set, another on every machine: a usage error.
TEST(CliOutputChoices, NameEncodingChoosesTheCodePage) {
    mrvwriter::MrvDocument document = converttest::TwoPageDocument();
    // The byte 0xE9 is é in both Windows-1252 and ISO-8859-1, so one expected block serves all
    // four spellings below.
    document.pages[0].layers[0].name = "caf\xE9";
    testfiles::TempDir dir;
    dir.Write("pic.mrv", mrvwriter::MrvFile(document).ToBytes());
    // "café" as a luni block: 4 code units, é is U+00E9.
    const std::string luni = std::string("8BIMluni") + std::string("\0\0\0\x0c\0\0\0\x04", 8) +
                             std::string("\0c\0a\0f\0\xE9", 8);
    for (const char* codeSet : {"CP1252", "1252", "28591", "ISO-8859-1"}) {
        SCOPED_TRACE(codeSet);
        // Removes the previous round's output, so that a run that writes nothing cannot pass on an
        // old file.
        std::filesystem::remove(dir.Path("pic.psd"));
        const CliRun run = RunCli(
            dir.path(), {"--unicode-names", std::string("--name-encoding=") + codeSet, "pic.mrv"});
        EXPECT_EQ(run.status, 0) << run.err;
        const testfiles::Bytes psd = testfiles::ReadBytes(dir.Path("pic.psd"));
        // The block's length field, 0x0c, is 12: four bytes for the count and two for each of the
        // four code units.
        EXPECT_NE(std::string(psd.begin(), psd.end()).find(luni), std::string::npos);
    }

    for (const std::string codeSet : {"NO-SUCH-CODESET", ""}) {
        SCOPED_TRACE(codeSet);
        const CliRun unknown = RunCli(dir.path(), {"--name-encoding=" + codeSet, "pic.mrv"});
        // A refused encoding must end with status 2 and a message that quotes the name as given,
        // so for the empty one the quotes stand with nothing between them.
        EXPECT_EQ(unknown.status, 2);
        EXPECT_NE(unknown.err.find("unknown name encoding '" + codeSet + "'"), std::string::npos)
            << unknown.err;
    }
}

}  // namespace

#endif  // _WIN32
