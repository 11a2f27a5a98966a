/*
 * Checks how the path of the PSD is derived from the path of its source: the path is split into
 * parts, the extension becomes .psd, and a number is added while the name is taken. Whether a name
 * is taken is asked through a predicate, so the naming rules can be tested on a plain set of
 * strings; one test repeats them on a real disk. Several byte sequences are read under both code
 * pages, since the byte 0x5C is a separator in one and may be half of a character in the other. An
 * empty string is the answer when no output name can be given.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <set>
#include <string>

#include "convert/OutputPath.h"

namespace {

// A part must be shorter than its limit: a base name of 255 bytes fits into 256, one of 256 does
// not. The 3 thus leaves room for a drive such as "C:".
constexpr convert::PathLimits kWindowsLimits{3, 256, 256, 256};

// An existence test over a fixed set of taken names.
struct TakenNames {
    std::set<std::string> names;
    // Compares whole paths byte by byte, so names differing in case count as different here, even
    // with Windows-style paths.
    bool operator()(const std::string& path) const { return names.count(path) != 0; }
};

// Runs MakeOutputPath on an imaginary disk that holds just the names in `taken`.
std::string Output(const std::string& source, std::set<std::string> taken = {},
                   convert::PathCodePage codePage = convert::PathCodePage::ShiftJis,
                   const convert::PathLimits& limits = kWindowsLimits) {
    return convert::MakeOutputPath(source, codePage, limits, TakenNames{std::move(taken)});
}

// One path and its expected parts. Joined in order, the four parts give the path back: the drive
// keeps its colon, the directory its separators and the extension its dot.
struct SplitCase {
    const char* path;
    convert::PathCodePage codePage;
    const char* drive;
    const char* directory;
    const char* baseName;
    const char* extension;
};

TEST(SplitPath, SplitsAtTheLastSeparatorAndTheLastDotOfTheBaseName) {
    // A dot counts only after the last separator, so "C:\\old.files\\pic" has no extension. In
    // "a.b.mrv" the last dot wins, and a name that is nothing but ".mrv" leaves the base name
    // empty.
    const SplitCase cases[] = {
        {"C:\\work\\pic.mrv", convert::PathCodePage::ShiftJis, "C:", "\\work\\", "pic", ".mrv"},
        {"C:\\work\\a.b.mrv", convert::PathCodePage::ShiftJis, "C:", "\\work\\", "a.b", ".mrv"},
        {"C:\\old.files\\pic", convert::PathCodePage::ShiftJis, "C:", "\\old.files\\", "pic", ""},
        {"\\\\server\\share\\pic.mrv", convert::PathCodePage::ShiftJis, "", "\\\\server\\share\\",
         "pic", ".mrv"},
        {"pic.mrv", convert::PathCodePage::ShiftJis, "", "", "pic", ".mrv"},
        {"dir/.mrv", convert::PathCodePage::Utf8, "", "dir/", "", ".mrv"},
        {"/home/u/mixed\\sep/x.mrv", convert::PathCodePage::Utf8, "", "/home/u/mixed\\sep/", "x",
         ".mrv"},
        // "表" is 0x95 0x5C in code page 932: its second byte is no separator.
        {"C:\\\x95\\\\pic.mrv", convert::PathCodePage::ShiftJis, "C:", "\\\x95\\\\", "pic", ".mrv"},
        {"\x95\\pic.mrv", convert::PathCodePage::ShiftJis, "", "", "\x95\\pic", ".mrv"},
        // The same bytes read as UTF-8 are scanned plainly.
        {"\x95\\pic.mrv", convert::PathCodePage::Utf8, "", "\x95\\", "pic", ".mrv"},
        // A lead byte at the very end has no partner and ends the scan.
        {"dir/pic\x95", convert::PathCodePage::ShiftJis, "", "dir/", "pic\x95", ""},
        {"/tmp/\xe8\xa1\xa8.mrv", convert::PathCodePage::Utf8, "", "/tmp/", "\xe8\xa1\xa8", ".mrv"},
    };
    for (const SplitCase& c : cases) {
        SCOPED_TRACE(c.path);
        convert::SplitPathParts parts;
        ASSERT_TRUE(convert::SplitPath(c.path, c.codePage, kWindowsLimits, parts));
        EXPECT_EQ(parts.drive, c.drive);
        EXPECT_EQ(parts.directory, c.directory);
        EXPECT_EQ(parts.baseName, c.baseName);
        EXPECT_EQ(parts.extension, c.extension);
    }
}

TEST(SplitPath, APartTooLongForItsBufferFailsTheWholeSplit) {
    const std::string longName(256, 'a');
    const std::string fitting(255, 'a');
    // 302 bytes with its slashes: too long for the Windows directory limit of 256 but well within
    // the 4096 of the other set. The same path therefore fails or fits depending on the limits
    // alone.
    const std::string longDir = "/" + std::string(300, 'd') + "/";
    const convert::PathLimits linux{3, 4096, 256, 256};
    struct Case {
        std::string path;
        convert::PathLimits limits;
        bool fits;
    } cases[] = {
        {"C:\\" + fitting + ".mrv", kWindowsLimits, true},
        {"C:\\" + longName + ".mrv", kWindowsLimits, false},
        {"C:\\pic." + longName, kWindowsLimits, false},
        {longDir + "pic.mrv", kWindowsLimits, false},
        {longDir + "pic.mrv", linux, true},
        {longDir + longName + ".mrv", linux, false},
    };
    for (const Case& c : cases) {
        convert::SplitPathParts parts;
        // Stale content from an earlier use. A failed split must clear it, so that a caller never
        // sees old parts mixed with new ones.
        parts.baseName = "left over";
        EXPECT_EQ(convert::SplitPath(c.path, convert::PathCodePage::Utf8, c.limits, parts), c.fits)
            << c.path.size();
        if (!c.fits) {
            EXPECT_TRUE(parts.drive.empty() && parts.directory.empty() && parts.baseName.empty() &&
                        parts.extension.empty());
        }
    }
}

TEST(MakeOutputPath, NamesTheOutputBesideTheSource) {
    // Only the extension changes; drive, folder and base name come through byte for byte. The new
    // extension is lower case even when the source has ".MRV".
    const struct {
        const char* source;
        const char* expected;
    } cases[] = {
        {"C:\\work\\pic.mrv", "C:\\work\\pic.psd"},
        {"C:\\work\\a.b.mrv", "C:\\work\\a.b.psd"},
        {"C:\\old.files\\pic.mrv", "C:\\old.files\\pic.psd"},
        {"\\\\server\\share\\pic.mrv", "\\\\server\\share\\pic.psd"},
        {"pic.mrv", "pic.psd"},
        {"C:\\work\\.mrv", "C:\\work\\.psd"},
        {"C:\\\x95\\\\pic.mrv", "C:\\\x95\\\\pic.psd"},
        {"/home/u/pic.MRV", "/home/u/pic.psd"},
    };
    for (const auto& c : cases) EXPECT_EQ(Output(c.source), c.expected) << c.source;
}

TEST(MakeOutputPath, NumbersFromZeroAndTakesTheFirstFreeName) {
    EXPECT_EQ(Output("C:\\work\\pic.mrv", {"C:\\work\\pic.psd"}), "C:\\work\\pic (0).psd");
    EXPECT_EQ(Output("C:\\work\\pic.mrv", {"C:\\work\\pic.psd", "C:\\work\\pic (0).psd"}),
              "C:\\work\\pic (1).psd");
    // The search starts at 0 and stops at the first gap, so a taken (1) does not push the number
    // to (2).
    EXPECT_EQ(Output("C:\\work\\pic.mrv", {"C:\\work\\pic.psd", "C:\\work\\pic (1).psd"}),
              "C:\\work\\pic (0).psd");

    std::set<std::string> taken = {"pic.psd"};
    // Takes the plain name and 0 to 997, which leaves 998 as the last candidate. Once that is
    // taken too, all 1000 names are used up and the result is empty.
    for (int n = 0; n < 998; ++n) taken.insert("pic (" + std::to_string(n) + ").psd");
    EXPECT_EQ(Output("pic.mrv", taken), "pic (998).psd");
    taken.insert("pic (998).psd");
    EXPECT_EQ(Output("pic.mrv", taken), "");
}

TEST(OutputPathChooser, GoesOnAfterTheLastNameGivenWithTheSameRules) {
    // pic (0) is taken by the time the first choice, pic.psd, turns out taken too.
    std::set<std::string> taken;
    // The predicate holds `taken` by reference, so changing the set between calls plays the part
    // of other programs creating files meanwhile.
    convert::OutputPathChooser names(
        "pic.mrv", convert::PathCodePage::Utf8, kWindowsLimits,
        [&](const std::string& path) { return taken.count(path) != 0; });
    EXPECT_EQ(names.Next(), "pic.psd");
    taken = {"pic (0).psd", "pic (2).psd"};
    // 0 is taken, so 1 is given; the next call skips the taken 2 and gives 3. Numbers already
    // handed out are not offered again, although (1) never enters the set.
    EXPECT_EQ(names.Next(), "pic (1).psd");
    EXPECT_EQ(names.Next(), "pic (3).psd");
    for (int n = 4; n <= 998; ++n) EXPECT_EQ(names.Next(), "pic (" + std::to_string(n) + ").psd");
    EXPECT_EQ(names.Next(), "");
    // Once exhausted, the chooser stays exhausted instead of starting over.
    EXPECT_EQ(names.Next(), "");

    // A source that cannot be split yields no name even on the first call, although nothing is
    // taken.
    convert::OutputPathChooser unsplit("C:\\" + std::string(256, 'a') + ".mrv",
                                       convert::PathCodePage::Utf8, kWindowsLimits, TakenNames{});
    EXPECT_EQ(unsplit.Next(), "");
}

TEST(MakeOutputPath, FailsWhenThePathDoesNotSplit) {
    // The base name is one byte over what fits. The caller gets the same empty string as when all
    // numbers are used up.
    EXPECT_EQ(Output("C:\\" + std::string(256, 'a') + ".mrv"), "");
}

TEST(MakeOutputPath, AFolderOrADanglingLinkTakesTheNameOnDisk) {
#ifdef _WIN32
    GTEST_SKIP() << "needs a POSIX shell (rm, mkdir -p, ln -s)";
#endif
    const std::string dir = ::testing::TempDir() + "mrv2psd_outputpath_" +
                            std::to_string(::testing::UnitTest::GetInstance()->random_seed());
    // Makes pic.psd a folder and "pic (0).psd" a link to a target that does not exist. A test that
    // followed links would call the second one free. The leading rm clears what an earlier run may
    // have left under the same name.
    ASSERT_EQ(std::system(("rm -rf '" + dir + "' && mkdir -p '" + dir + "/pic.psd' && ln -s " +
                           "nowhere '" + dir + "/pic (0).psd'")
                              .c_str()),
              0);
    // This overload asks the real disk. Both entries made above count as taken, so the number goes
    // to 1.
    EXPECT_EQ(convert::MakeOutputPath(dir + "/pic.mrv"), dir + "/pic (1).psd");

    // 251 bytes + ".psd" is the longest name the file system takes: " (0)" makes it too long,
    // and a name too long to exist is no free name.
    const std::string base(251, 'n');
    ASSERT_EQ(std::system(("touch '" + dir + "/" + base + ".psd'").c_str()), 0);
    EXPECT_EQ(convert::MakeOutputPath(dir + "/" + base + ".mrv"), "");
    // No such file exists, but its name has 251 + 4 + 4 = 259 bytes. Reporting it as present keeps
    // the search from returning a name that could not be created.
    EXPECT_TRUE(convert::PathExists(dir + "/" + base + " (0).psd"));
    // Four bytes shorter and not yet used, so the plain name is free and no number is needed.
    EXPECT_EQ(convert::MakeOutputPath(dir + "/" + base.substr(4) + ".mrv"),
              dir + "/" + base.substr(4) + ".psd");
    std::system(("rm -rf '" + dir + "'").c_str());
}

TEST(Extension, OnlyTheLastDotOfTheLastComponentCounts) {
    // Case does not matter, the extension must match as a whole, and a match in a folder's name
    // does not count. Both slashes act as separators here.
    const struct {
        const char* path;
        bool mrv;
    } cases[] = {
        {"a.mrv", true},
        {"C:\\x\\c.MRV", true},
        {"/x/y.Mrv", true},
        {"b.txt", false},
        {"photo.mrv.bak", false},
        {"old.mrv/photo.mrv", true},
        {"old.mrv/photo", false},
        {"old.mrv\\photo", false},
        {".mrv", true},
        {"a.mrvx", false},
        {"a.mr", false},
        {"amrv", false},
        {"", false},
        {"dir.mrv/", false},
    };
    for (const auto& c : cases) {
        // These paths are plain ASCII, so both code pages have to agree on them.
        EXPECT_EQ(convert::HasMrvExtension(c.path, convert::PathCodePage::Utf8), c.mrv) << c.path;
        EXPECT_EQ(convert::HasMrvExtension(c.path, convert::PathCodePage::ShiftJis), c.mrv)
            << c.path;
    }
    EXPECT_EQ(convert::FindExtension("\x95\\.mrv", convert::PathCodePage::ShiftJis), ".mrv");
    // In code page 932 the backslash belongs to the character begun by 0x95, so the dot is still
    // in the last component and the extension runs to the end. Read as UTF-8 it is a separator,
    // and the component "c" has no dot.
    EXPECT_EQ(convert::FindExtension("a.b\x95\\c", convert::PathCodePage::ShiftJis), ".b\x95\\c");
    EXPECT_EQ(convert::FindExtension("a.b\x95\\c", convert::PathCodePage::Utf8), "");
}

TEST(PathInFolder, PutsTheFileNameInTheFolder) {
#ifdef _WIN32
    const std::string sep = "\\";
#else
    const std::string sep = "/";
#endif
    // A separator is added only when the folder does not already end in one. An empty folder gets
    // none, since "/a.mrv" would point to the root. A drive prefix such as "C:" is dropped from
    // the source path along with its folders.
    const struct {
        const char* folder;
        const char* path;
        convert::PathCodePage codePage;
        std::string expected;
    } cases[] = {
        {"out", "a.mrv", convert::PathCodePage::Utf8, "out" + sep + "a.mrv"},
        {"out", "x/y/a.mrv", convert::PathCodePage::Utf8, "out" + sep + "a.mrv"},
        {"out/", "x\\a.mrv", convert::PathCodePage::Utf8, "out/a.mrv"},
        {"out\\", "C:a.mrv", convert::PathCodePage::Utf8, "out\\a.mrv"},
        {"", "x/a.mrv", convert::PathCodePage::Utf8, "a.mrv"},
        // The folder ends in the trail byte 0x5C of a character, not in a separator.
        {"\x95\\", "a.mrv", convert::PathCodePage::ShiftJis, "\x95\\" + sep + "a.mrv"},
        {"\x95\\", "a.mrv", convert::PathCodePage::Utf8, "\x95\\a.mrv"},
        // So may the file name.
        {"out/", "x/\x95\\.mrv", convert::PathCodePage::ShiftJis, "out/\x95\\.mrv"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(convert::PathInFolder(c.folder, c.path, c.codePage), c.expected)
            << c.folder << c.path;
    }
}

}  // namespace
