// The mrv2psd binary end to end: exit status, stderr, stdout and the files on disk. (What
// it writes is the drop batch's file, see CliOutputChoicesTest; PSDInteropTest reads that
// back with independent readers.)

#include <gtest/gtest.h>

#ifndef _WIN32

#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <climits>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "CliSupport.h"
#include "ConvertSupport.h"
#include "TestFiles.h"
#include "TestPaths.h"
#include "convert/DocumentConverter.h"
#include "convert/Messages.h"
#include "convert/PaletteChoice.h"
#include "model/Data.h"
#include "psd/MemorySink.h"
#include "psd/PSDLayout.h"
#include "psd/PSDWriter.h"

namespace {

namespace fs = std::filesystem;
using clitest::CliRun;
using clitest::Quote;
using clitest::RunCli;
using clitest::RunCommand;
using mrvwriter::MrvDocument;
using mrvwriter::MrvFile;
using testfiles::NamesIn;

// A failure's line: the program's message, then the reason in parentheses.
std::string Error(const std::string& path, const char* text, const std::string& reason) {
    // The closing newline makes each result a whole line, so a case with several failures adds the
    // calls together in FILE order and compares the sum with everything on stderr.
    return "mrv2psd: " + path + ": " + text + " (" + reason + ")\n";
}

// Built like a failure's line but with "note: " before the text and no reason. A note alone does
// not fail the run: the page-fixed palette case below expects one together with status 0.
std::string Note(const std::string& path, const char* text) {
    return "mrv2psd: " + path + ": note: " + text + "\n";
}

// Writes the input that the tests expect to convert without a message, so that whatever a case
// finds on stderr comes from its other files or its options.
void Valid(const fs::path& path) {
    MrvFile(converttest::TwoPageDocument()).WriteTo(path.string());
}

// One row of the table below: `make` fills an empty folder, `args` run inside it, and the
// remaining fields are compared for equality, so an unexpected extra line or file fails the row as
// surely as a missing one.
struct CliCase {
    const char* what;
    // Called once, before the names in the folder are recorded, so what it creates counts as input
    // and does not belong in `added`.
    std::function<void(const fs::path& dir)> make;
    std::vector<std::string> args;
    int status;
    std::string out;
    std::string err;
    // Names directly in the folder, not below it: for a result in out/deep the entry is "out", and
    // a result beside a source in a subfolder shows in `out` through -v instead.
    std::set<std::string> added;  // files that appear
};

TEST(Cli, ConvertsReportsAndExits) {
    // The count line goes to stdout and is expected where at least one file was converted and -q
    // is absent. A run that converts nothing leaves stdout empty, which is why the failing rows
    // expect "".
    const std::string count1 = "1個のファイルを変換しました。\n";
    const std::string count2 = "2個のファイルを変換しました。\n";
    const CliCase cases[] = {
        {"one file",
         [](const fs::path& d) { Valid(d / "pic.mrv"); },
         {"pic.mrv"},
         0,
         count1,
         "",
         {"pic.psd"}},
        {"synced to the disk before it is named",
         [](const fs::path& d) { Valid(d / "pic.mrv"); },
         {"--sync", "pic.mrv"},
         0,
         count1,
         "",
         {"pic.psd"}},
        {"transparent, long option",
         [](const fs::path& d) { Valid(d / "pic.mrv"); },
         {"--transparent", "pic.mrv"},
         0,
         count1,
         "",
         {"pic.psd"}},
        {"other files are skipped with a note",
         [](const fs::path& d) {
             // The extension is matched without regard to case: c.MRV is converted, and its result
             // ends in a lower-case .psd. The count is 2 of the 3 arguments, and the skipped one
             // leaves the status at 0 because others were converted.
             Valid(d / "a.mrv");
             testfiles::WriteBytes(d / "b.txt", {});
             Valid(d / "c.MRV");
         },
         {"a.mrv", "b.txt", "c.MRV"},
         0,
         count2,
         "mrv2psd: b.txt: note: skipped (not a .mrv file)\n",
         {"a.psd", "c.psd"}},
        {"a failure does not stop the rest",
         [](const fs::path& d) {
             // Three bytes are too few to be judged as a document, so the reason is an early end.
             // The bad file comes first to show that the good one after it is still converted
             // while the status stays 1.
             testfiles::WriteBytes(d / "bad.mrv", {'M', 'O', 'R'});
             Valid(d / "good.mrv");
         },
         {"bad.mrv", "good.mrv"},
         1,
         count1,
         Error("bad.mrv", convert::kLoadFailed, "the document ends early"),
         {"good.psd"}},
        {"missing file",
         [](const fs::path&) {},
         {"gone.mrv"},
         1,
         "",
         Error("gone.mrv", convert::kLoadFailed, "No such file or directory"),
         {}},
        {"full colour",
         [](const fs::path& d) {
             // Full colour has a message of its own, kFullColor, rather than the general load
             // failure, and the reason carries the depth found in the file.
             MrvDocument document;
             document.colorDepth = 24;
             MrvFile(document).WriteTo((d / "rgb.mrv").string());
         },
         {"rgb.mrv"},
         1,
         "",
         Error("rgb.mrv", convert::kFullColor, "colour depth 24"),
         {}},
        {"invalid content: the reason says which",
         [](const fs::path& d) {
             // Each file starts from a fresh valid document and has one field changed, so the
             // reason can come from that field alone and not from a change made for an earlier
             // file.
             const auto write = [&d](const char* name, auto change) {
                 MrvDocument document = converttest::TwoPageDocument();
                 change(document);
                 MrvFile(document).WriteTo((d / name).string());
             };
             // 0 and 257 lie just outside the accepted range of 1 to 256 on either side, so a
             // bound that is off by one shows here.
             write("count0.mrv", [](MrvDocument& m) { m.colorCount = 0; });
             write("count257.mrv", [](MrvDocument& m) { m.colorCount = 257; });
             // A depth of 5 is unknown and fails as a load error, while 16 further down is a known
             // depth that is refused as full colour. The two must not share a message.
             write("depth5.mrv", [](MrvDocument& m) { m.colorDepth = 5; });
             // The page keeps its layers and its height of 2, so the reason reads "0 x 2 pixels":
             // it is the layer on an empty page that is refused.
             write("width0.mrv", [](MrvDocument& m) { m.pages[0].width = 0; });
             write("rgb16.mrv", [](MrvDocument& m) { m.colorDepth = 16; });
         },
         {"count0.mrv", "count257.mrv", "depth5.mrv", "width0.mrv", "rgb16.mrv"},
         1,
         "",
         Error("count0.mrv", convert::kLoadFailed, "colour count 0 (not 1 to 256)") +
             Error("count257.mrv", convert::kLoadFailed, "colour count 257 (not 1 to 256)") +
             Error("depth5.mrv", convert::kLoadFailed, "unknown colour depth 5") +
             Error("width0.mrv", convert::kLoadFailed, "a layer on a page of 0 x 2 pixels") +
             Error("rgb16.mrv", convert::kFullColor, "colour depth 16"),
         {}},
        {"a socket named .mrv is not a regular file",
         [](const fs::path& d) {
             // The name ends in .mrv, so the extension check lets it through and the refusal has
             // to come from the kind of file.
             const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
             sockaddr_un address{};
             address.sun_family = AF_UNIX;
             const std::string path = (d / "s.mrv").string();
             // Strictly less, because the path needs a terminating zero after it. That zero comes
             // from the {} that cleared `address`, since the copy below takes the characters
             // alone.
             ASSERT_LT(path.size(), sizeof address.sun_path);
             std::copy(path.begin(), path.end(), address.sun_path);
             // bind creates the socket's entry in the folder, and closing the descriptor does not
             // remove it, so the program still finds s.mrv there.
             ASSERT_EQ(::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
             ::close(fd);
         },
         {"s.mrv"},
         1,
         "",
         Error("s.mrv", convert::kLoadFailed, "not a regular file"),
         {}},
        {"page-fixed palette, each page in its own: no notice",
         [](const fs::path& d) {
             MrvDocument document = converttest::TwoPageDocument();
             document.pageFixedPalette = true;
             MrvFile(document).WriteTo((d / "fixed.mrv").string());
         },
         {"fixed.mrv"},
         0,
         count1,
         "",
         {"fixed.psd"}},
        {"page-fixed palette, the first page's for all: a notice, then the file",
         [](const fs::path& d) {
             // The same document as in the row before, so the notice can come only from
             // --no-page-palettes. It goes to stderr, yet the file is written and the status is 0.
             MrvDocument document = converttest::TwoPageDocument();
             document.pageFixedPalette = true;
             MrvFile(document).WriteTo((d / "fixed.mrv").string());
         },
         {"--no-page-palettes", "fixed.mrv"},
         0,
         count1,
         Note("fixed.mrv", convert::kPageFixedPalette),
         {"fixed.psd"}},
        {"a taken name gets a number",
         [](const fs::path& d) {
             Valid(d / "pic.mrv");
             // A folder holds the wanted name, which counts as taken just as a file would. It
             // exists before the run, so `added` lists the numbered name alone.
             fs::create_directory(d / "pic.psd");
         },
         {"pic.mrv"},
         0,
         count1,
         "",
         {"pic (0).psd"}},
        {"after --, a dash starts a file name",
         [](const fs::path& d) { Valid(d / "-t.mrv"); },
         {"--", "-t.mrv"},
         0,
         count1,
         "",
         {"-t.psd"}},
        {"only other files: a script must hear that nothing was done",
         [](const fs::path& d) { testfiles::WriteBytes(d / "a.txt", {}); },
         {"a.txt"},
         1,
         "",
         "mrv2psd: a.txt: note: skipped (not a .mrv file)\n",
         {}},
        {"notes and failures in FILE order",
         [](const fs::path& d) {
             // The order on stderr is bad.mrv, b.txt, x.mvr, with failures and notes mixed as the
             // arguments were. x.mvr does not exist, yet it gets the skip note and not "No such
             // file or directory": the extension is judged first.
             testfiles::WriteBytes(d / "bad.mrv", {'M'});
             testfiles::WriteBytes(d / "b.txt", {});
             Valid(d / "c.mrv");
         },
         {"bad.mrv", "b.txt", "c.mrv", "x.mvr"},
         1,
         count1,
         Error("bad.mrv", convert::kLoadFailed, "the document ends early") +
             "mrv2psd: b.txt: note: skipped (not a .mrv file)\n" +
             "mrv2psd: x.mvr: note: skipped (not a .mrv file)\n",
         {"c.psd"}},
        {"verbose: the name each file got",
         [](const fs::path& d) {
             Valid(d / "a.mrv");
             Valid(d / "b.mrv");
             // Takes the name b.psd, so that -v has to print the name really used, "b (0).psd",
             // and not one derived from the source. The lines for the files come before the count.
             fs::create_directory(d / "b.psd");
         },
         {"-v", "a.mrv", "b.mrv"},
         0,
         "a.mrv -> a.psd\nb.mrv -> b (0).psd\n" + count2,
         "",
         {"a.psd", "b (0).psd"}},
        {"quiet: no count, failures still told",
         [](const fs::path& d) { Valid(d / "a.mrv"); },
         {"-q", "a.mrv", "gone.mrv"},
         1,
         "",
         Error("gone.mrv", convert::kLoadFailed, "No such file or directory"),
         {"a.psd"}},
        {"output folder, created with its parents",
         [](const fs::path& d) {
             // -q and -v do not cancel each other: -q drops the count and -v still prints the line
             // for each file.
             fs::create_directory(d / "in");
             Valid(d / "in" / "a.mrv");
         },
         {"-qv", "--output-dir=out/deep", "in/a.mrv"},
         0,
         "in/a.mrv -> out/deep/a.psd\n",
         "",
         {"out"}},
        {"one output folder for same-named sources: numbered in FILE order, even in parallel",
         [](const fs::path& d) {
             fs::create_directory(d / "a");
             fs::create_directory(d / "b");
             // Both sources want out/x.psd. The first argument must get the plain name and the
             // second "x (0).psd" even if its thread finishes earlier, so names cannot be handed
             // out in order of completion.
             Valid(d / "a" / "x.mrv");
             Valid(d / "b" / "x.mrv");
         },
         {"-qv", "-j2", "-o", "out", "a/x.mrv", "b/x.mrv"},
         0,
         "a/x.mrv -> out/x.psd\nb/x.mrv -> out/x (0).psd\n",
         "",
         {"out"}},
        {"output folder that cannot be made: each file's failure, in the program's words",
         [](const fs::path& d) {
             Valid(d / "a.mrv");
             Valid(d / "b.mrv");
             // A regular file stands where the path needs a folder, so making file/out fails with
             // "Not a directory". The folder is shared, but the failure is reported once for each
             // source.
             testfiles::WriteBytes(d / "file", {});
         },
         {"-o", "file/out", "a.mrv", "b.mrv"},
         1,
         "",
         Error("a.mrv", convert::kNoOutputPath, "cannot create the folder: Not a directory") +
             Error("b.mrv", convert::kNoOutputPath, "cannot create the folder: Not a directory"),
         {}},
        {"output folder whose end cannot be made: the folders made on the way are removed",
         [](const fs::path& d) {
             Valid(d / "a.mrv");
             // The path passes through new and new/deeper, climbs back out and then meets this
             // regular file. As `added` is empty, new must be gone again after the failure.
             testfiles::WriteBytes(d / "file", {});
         },
         {"-o", "new/deeper/../../file/out", "a.mrv"},
         1,
         "",
         Error("a.mrv", convert::kNoOutputPath, "cannot create the folder: Not a directory"),
         {}},
        {"output folder with a name too long: none of it is left",
         [](const fs::path& d) { Valid(d / "a.mrv"); },
         {"-o", "new/deeper/" + std::string(300, 'x'), "a.mrv"},
         1,
         "",
         Error("a.mrv", convert::kNoOutputPath, "cannot create the folder: File name too long"),
         {}},
        {"output folder made only when a file is written there",
         [](const fs::path& d) {
             // The load fails before anything is written, so the folder "out" must not appear, not
             // even empty.
             testfiles::WriteBytes(d / "bad.mrv", {'M', 'O', 'R'});
         },
         {"-o", "out", "bad.mrv"},
         1,
         "",
         Error("bad.mrv", convert::kLoadFailed, "the document ends early"),
         {}},
        {"recursive: a folder without .mrv files says so",
         [](const fs::path& d) {
             fs::create_directories(d / "d" / "sub");
             // A file found by walking a folder is passed over without a note, unlike one named as
             // an argument. The note here is about the folder, and the status is 1 because nothing
             // was converted.
             testfiles::WriteBytes(d / "d" / "z.txt", {});
         },
         {"-r", "d"},
         1,
         "",
         Note("d", "no .mrv file in this folder or below"),
         {}},
        {"recursive: the .mrv files below, in name order",
         [](const fs::path& d) {
             // Results land beside their sources. With a.MRV before b.mrv before sub, the walk
             // sorts by name instead of taking the order in which the file system lists them,
             // which can differ between machines.
             fs::create_directories(d / "d" / "sub");
             Valid(d / "d" / "b.mrv");
             Valid(d / "d" / "a.MRV");
             Valid(d / "d" / "sub" / "c.mrv");
             testfiles::WriteBytes(d / "d" / "z.txt", {});
             Valid(d / "top.mrv");
         },
         {"-rvq", "d", "top.mrv"},
         0,
         "d/a.MRV -> d/a.psd\nd/b.mrv -> d/b.psd\nd/sub/c.mrv -> d/sub/c.psd\n"
         "top.mrv -> top.psd\n",
         "",
         {"top.psd"}},
        {"a folder without -r is a FILE like any other",
         [](const fs::path& d) { fs::create_directory(d / "d"); },
         {"d"},
         1,
         "",
         "mrv2psd: d: note: skipped (not a .mrv file)\n",
         {}},
        {"version", [](const fs::path&) {}, {"--version"}, 0, "mrv2psd 1.0\n", "", {}},
    };
    // Each row gets a folder of its own, so numbered names such as "pic (0).psd" depend on that
    // row's files alone.
    for (const CliCase& c : cases) {
        SCOPED_TRACE(c.what);
        testfiles::TempDir dir;
        c.make(dir.path());
        // Taken after `make` and before the run. Comparing the union of these names and `added`
        // with what is there afterwards catches a missing result, a leftover temporary file and a
        // deleted source alike.
        const std::set<std::string> before = NamesIn(dir.path());
        const CliRun run = RunCli(dir.path(), c.args);
        EXPECT_EQ(run.status, c.status);
        EXPECT_EQ(run.out, c.out);
        EXPECT_EQ(run.err, c.err);
        std::set<std::string> expected = before;
        expected.insert(c.added.begin(), c.added.end());
        EXPECT_EQ(NamesIn(dir.path()), expected);
    }
}

// Status 2 sets a wrong command line apart from a failed conversion, which is 1. Valid arguments
// do not soften it: in {"pic.mrv", "-o"} the file comes before the mistake and still must not be
// converted.
TEST(Cli, UsageErrorsExitWithTwoAndConvertNothing) {
    // The empty list is a run without arguments. The others cover unknown options, a value given
    // to an option that takes none, a missing or empty value, and job counts that are zero or not
    // a number to the end, such as "2x".
    const std::vector<std::vector<std::string>> cases = {{},
                                                         {"-t"},
                                                         {"--bogus", "pic.mrv"},
                                                         {"-x", "pic.mrv"},
                                                         {"--transparent=yes", "pic.mrv"},
                                                         {"-o"},
                                                         {"pic.mrv", "-o"},
                                                         {"-j", "0", "pic.mrv"},
                                                         {"-o", "", "pic.mrv"},
                                                         {"--output-dir=", "pic.mrv"},
                                                         {"-j2x", "pic.mrv"},
                                                         {"--jobs=", "pic.mrv"},
                                                         {"pic.mrv", "-j"}};
    for (const auto& args : cases) {
        testfiles::TempDir dir;
        Valid(dir.Path("pic.mrv"));
        const CliRun run = RunCli(dir.path(), args);
        EXPECT_EQ(run.status, 2) << args.size();
        EXPECT_EQ(run.out, "");
        // Only the hint is looked for, so the wording that describes each mistake can change
        // without touching this test.
        EXPECT_NE(run.err.find("Try 'mrv2psd --help'"), std::string::npos) << run.err;
        EXPECT_EQ(NamesIn(dir.path()), std::set<std::string>{"pic.mrv"});
    }
    testfiles::TempDir dir;
    const CliRun help = RunCli(dir.path(), {"--help"});
    EXPECT_EQ(help.status, 0);
    // rfind with position 0 can match at the very start and nowhere else, so this asks whether the
    // help begins with the usage line.
    EXPECT_EQ(help.out.rfind("Usage: mrv2psd [OPTION]... [--] FILE...\n", 0), 0u);
    for (const char* option :
         {"--transparent", "--output-dir DIR", "--recursive", "--verbose", "--quiet", "--jobs N",
          "--sync", "--unicode-names", "--name-encoding CODESET", "--preview", "--rle", "--help",
          "--version"}) {
        EXPECT_NE(help.out.find(option), std::string::npos) << option;
    }
}

// The same file stands on both sides of a missing one, which shows that a failure neither ends the
// run nor leaves a line on stdout.
TEST(Cli, InfoPrintsOneJsonLinePerFileAndConvertsNothing) {
    testfiles::TempDir dir;
    Valid(dir.Path("pic.mrv"));
    const CliRun run = RunCli(dir.path(), {"--info", "pic.mrv", "gone.mrv", "pic.mrv"});
    EXPECT_EQ(run.status, 1);
    // The first line with its newline. Without any newline npos + 1 wraps to 0 and the line is
    // empty, which the next check then rejects.
    const std::string line = run.out.substr(0, run.out.find('\n') + 1);
    EXPECT_EQ(line.rfind("{\"file\":\"pic.mrv\",\"settings\":{\"colorDepth\":8,", 0), 0u) << line;
    // Two equal lines and nothing else: the missing file adds no JSON, and no count of converted
    // files is printed with --info.
    EXPECT_EQ(run.out, line + line);
    EXPECT_EQ(run.err, Error("gone.mrv", convert::kLoadFailed, "No such file or directory"));
    EXPECT_EQ(NamesIn(dir.path()), std::set<std::string>{"pic.mrv"});
}

// The reason speaks the message's language under a Japanese locale, English under any other.
TEST(Cli, ReasonsAreJapaneseUnderAJapaneseLocale) {
    testfiles::TempDir dir;
    // Twenty bytes are enough to get past the "ends early" failure, so the reason is the wrong
    // content.
    testfiles::WriteBytes(dir.Path("bad.mrv"), testfiles::Bytes(20, 'x'));
    const struct {
        const char* lang;
        const char* reason;
    } cases[] = {
        {"ja_JP.UTF-8", "MORVAの文書ではありません"},
        {"C.UTF-8", "not a MORVA document"},
        {"en_US.UTF-8", "not a MORVA document"},
    };
    for (const auto& c : cases) {
        clitest::CliOptions options;
        // LC_ALL and LC_MESSAGES would override LANG, so RunCli unsets both in the child before it
        // sets this. The environment of the test itself stays as it was.
        options.lang = c.lang;
        const CliRun run = RunCli(dir.path(), {"bad.mrv"}, options);
        EXPECT_EQ(run.status, 1) << c.lang;
        // kLoadFailed is the same text in every row: the locale changes the part in parentheses
        // and leaves the message before it alone.
        EXPECT_EQ(run.err, Error("bad.mrv", convert::kLoadFailed, c.reason)) << c.lang;
    }
}

// Every option of --help is in the man page and in the README: a new one cannot be forgotten.
TEST(Cli, EveryOptionIsInTheManPageAndTheReadme) {
    testfiles::TempDir dir;
    const std::string help = RunCli(dir.path(), {"--help"}).out;
    // Erasing one character at each match drops the backslash and keeps the dash, so "\-\-sync" in
    // the man page becomes "--sync" and can be compared with the help text.
    const auto text = [](const char* file) {
        const testfiles::Bytes b = testfiles::ReadBytes(fs::path(testpaths::SourceDir()) / file);
        std::string t(b.begin(), b.end());
        // roff writes a dash as "\-"
        for (std::size_t at; (at = t.find("\\-")) != std::string::npos;) t.erase(at, 1);
        return t;
    };
    const std::string man = text("app/cli/mrv2psd.1"), readme = text("README.md");
    int options = 0;
    // Takes the option names from the help text itself, so there is no list to keep up to date
    // here. Each pass starts two characters after the last match, just behind its dashes.
    for (std::size_t at = help.find("--"); at != std::string::npos; at = help.find("--", at + 2)) {
        std::size_t end = at + 2;
        // The name runs over lower-case letters and dashes: "--output-dir DIR" gives
        // "--output-dir" and stops at the space. The cast is needed because islower is undefined
        // for negative char values, which bytes outside ASCII can be.
        while (end < help.size() &&
               (std::islower(static_cast<unsigned char>(help[end])) || help[end] == '-')) {
            ++end;
        }
        const std::string option = help.substr(at, end - at);
        // The usage line contains "[--]", which yields just the two dashes.
        if (option.size() <= 2) continue;  // "--" itself
        ++options;
        EXPECT_NE(man.find(option), std::string::npos) << option << " is not in mrv2psd.1";
        EXPECT_NE(readme.find(option), std::string::npos) << option << " is not in README.md";
    }
    // If the help were empty or could not be read, the loop would check nothing and the test would
    // pass, so at least one option must have been seen.
    EXPECT_GT(options, 0);
}

// Several files at a time: the same files, bytes, names, messages, count and status as one by
// one, with failures, notices, skipped paths and sources after the same output name among them.
TEST(Cli, JobsChangeNothingButTheTime) {
    // Builds the same tree for each run, because a second run in a used folder would find the
    // names taken and number its results differently.
    const auto make = [](const fs::path& d) {
        Valid(d / "a.mrv");
        testfiles::WriteBytes(d / "bad.mrv", {'M', 'O', 'R'});
        fs::create_directory(d / "sub");
        Valid(d / "sub" / "a.mrv");
        MrvDocument fixed = converttest::TwoPageDocument();
        fixed.pageFixedPalette = true;
        MrvFile(fixed).WriteTo((d / "fixed.mrv").string());
        testfiles::WriteBytes(d / "note.txt", {});
        Valid(d / "pic.mrv");
        Valid(d / "pic (0).mrv");
        // Differs from pic.mrv in case alone, so its result PIC.psd is a separate name on a
        // case-sensitive file system.
        Valid(d / "PIC.MRV");
    };
    // pic.mrv twice: pic.psd, then pic (0).psd; then "pic (0).mrv" finds its name taken.
    const std::vector<std::string> files = {
        "a.mrv",   "bad.mrv",     "pic.mrv",   "sub/a.mrv", "fixed.mrv", "note.txt", "gone.mrv",
        "pic.mrv", "pic (0).mrv", "./pic.mrv", "fixed.mrv", "a.mrv",     "PIC.MRV"};
    testfiles::TempDir one;
    make(one.path());
    // Plain, so that the notes of the page-fixed palette join the failures.
    std::vector<std::string> args = {"--plain", "-v", "-j", "1"};
    args.insert(args.end(), files.begin(), files.end());
    // The run with one job is the reference for the others. Its status is 1 because bad.mrv and
    // gone.mrv fail, so the comparison covers failures as well as results.
    const CliRun sequential = RunCli(one.path(), args);
    EXPECT_EQ(sequential.status, 1);
    // The three ways of writing the option, with 16 as a job count above the 13 arguments, so that
    // some workers have no file to take.
    for (const char* jobs : {"-j2", "--jobs=3", "-j16"}) {
        SCOPED_TRACE(jobs);
        testfiles::TempDir many;
        make(many.path());
        args = {"--plain", "-v", jobs};
        args.insert(args.end(), files.begin(), files.end());
        const CliRun parallel = RunCli(many.path(), args);
        EXPECT_EQ(parallel.status, sequential.status);
        EXPECT_EQ(parallel.out, sequential.out);
        EXPECT_EQ(parallel.err, sequential.err);
        EXPECT_EQ(NamesIn(many.path()), NamesIn(one.path()));
        for (const std::string& name : NamesIn(one.path())) {
            // NamesIn also returns the folder sub, which has no bytes to read. Its name is
            // compared above, and the name given to the file inside it through the -v lines.
            if (fs::is_regular_file(one.Path(name))) {
                EXPECT_EQ(testfiles::ReadBytes(many.Path(name)),
                          testfiles::ReadBytes(one.Path(name)))
                    << name;
            }
        }
    }
}

// A document large enough for the layers to be made ahead of the writer, by several threads
// where the machine has the cores, each making every n-th layer: the file is the one written
// layer by layer on one thread, raw and packed.
TEST(Cli, LayersMadeOnSeveralThreadsAreWrittenInOrder) {
    const MrvDocument document = converttest::ManyLayerDocument();
    testfiles::TempDir dir;
    MrvFile(document).WriteTo(dir.Path("many.mrv").string());

    morva::Data data;
    // The expected bytes are made in this process from the same input file, so that both ways
    // start from identical data.
    data.Load(dir.Path("many.mrv").string());
    convert::DocumentConverter converter(data, *convert::ChoosePalette(data), false);
    // 4 << 20 is 4,194,304 bytes. An assertion, because with a smaller document the comparison
    // below would still pass without touching the layers made ahead.
    ASSERT_GE(psd::RawChannelBytes(converter), std::uint64_t{4} << 20);  // made ahead
    struct Case {
        std::vector<std::string> args;
        psd::PSDCompression compression;
    };
    // Pairs the program's options with the matching setting of the writer: without --rle the
    // channels are raw.
    for (const Case& c : {Case{{"--plain"}, psd::PSDCompression::Raw},
                          Case{{"--plain", "--rle"}, psd::PSDCompression::Rle}}) {
        SCOPED_TRACE(c.args.back());
        psd::PSDWriteOptions options;
        options.compression = c.compression;
        psd::MemorySink direct;
        psd::WritePSD(direct, converter, options);
        std::vector<std::string> args = c.args;
        args.push_back("many.mrv");
        // An assertion, since after a failed run there would be no many.psd to read.
        ASSERT_EQ(RunCli(dir.path(), args).status, 0);
        EXPECT_EQ(testfiles::ReadBytes(dir.Path("many.psd")), direct.Bytes());
        // Frees the name for the next round. Otherwise the packed result would be numbered, and
        // the comparison would read the raw file of the round before.
        fs::remove(dir.Path("many.psd"));
    }
}

// Runs the command line in `dir` made read-only, as nobody when the tests run as root (who
// writes anywhere).
CliRun RunInReadOnlyFolder(const fs::path& dir, const std::vector<std::string>& args) {
    // Two steps lead to mode 0555. This one opens the folder to others, because nobody is neither
    // its owner nor in its group and could not reach the input in a private folder.
    fs::permissions(dir, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                             fs::perms::others_read | fs::perms::others_exec);
    // Takes the write permission from the owner too, which is what stops the program when the
    // tests run as an ordinary user.
    fs::permissions(dir, fs::perms::owner_write, fs::perm_options::remove);
    clitest::CliOptions asNobody;
    asNobody.asNobodyWhenRoot = true;
    const CliRun run = RunCli(dir, args, asNobody);
    // Given back before returning, so that an ordinary user can empty and remove the temporary
    // folder afterwards.
    fs::permissions(dir, fs::perms::owner_write, fs::perm_options::add);
    return run;
}

TEST(Cli, AFolderItCannotWriteIsAnUnexpectedError) {
    testfiles::TempDir dir;
    Valid(dir.Path("pic.mrv"));
    const CliRun run = RunInReadOnlyFolder(dir.path(), {"pic.mrv"});
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.out, "");
    // The input was read without trouble and creating the output failed, so the message is
    // kUnexpected and not kLoadFailed. The system's error text becomes the reason.
    EXPECT_EQ(run.err, Error("pic.mrv", convert::kUnexpected, "Permission denied"));
    EXPECT_EQ(NamesIn(dir.path()), std::set<std::string>{"pic.mrv"});
}

// -r passes over nothing in silence: a folder it cannot read is a failure with its reason,
// and the files it can read are still converted.
TEST(Cli, RecursiveTellsEveryFolderItCannotRead) {
    testfiles::TempDir dir;
    fs::create_directories(dir.Path("d") / "locked");
    Valid(dir.Path("d") / "a.mrv");
    Valid(dir.Path("d") / "locked" / "b.mrv");
    Valid(dir.Path("d") / "z.mrv");
    // When the program runs as nobody it must enter both folders and create a.psd and z.psd in d,
    // so they are opened to everyone.
    for (const fs::path& folder : {dir.path(), dir.Path("d")}) {
        fs::permissions(folder, fs::perms::all);
    }
    // Without any permission even the owner cannot list the folder. Root still could, which is why
    // the program must run as nobody in that case.
    fs::permissions(dir.Path("d") / "locked", fs::perms::none);
    clitest::CliOptions asNobody;
    asNobody.asNobodyWhenRoot = true;
    const CliRun run = RunCli(dir.path(), {"-r", "d"}, asNobody);
    // Opened again, so that the temporary folder can be removed with its contents when the tests
    // do not run as root.
    fs::permissions(dir.Path("d") / "locked", fs::perms::owner_all);
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.out, "2個のファイルを変換しました。\n");
    // The folder is named once, and b.mrv inside it is not mentioned because it cannot be seen.
    // z.mrv sorts after "locked", so the count of 2 shows that the walk went on past the failure.
    EXPECT_EQ(run.err, Error("d/locked", convert::kLoadFailed, "Permission denied"));
    EXPECT_EQ(NamesIn(dir.Path("d")),
              (std::set<std::string>{"a.mrv", "a.psd", "locked", "z.mrv", "z.psd"}));
}

// A tree deeper than the longest path the system takes: what lies beyond is told, not skipped.
TEST(Cli, RecursiveTellsAPathTooLongToOpen) {
    testfiles::TempDir dir;
    fs::create_directory(dir.Path("d"));
    Valid(dir.Path("d") / "a.mrv");
    const std::string level(200, 'x');
    // The tree is built through descriptors, one short name at a time, because the full path soon
    // becomes too long for mkdir or open.
    int fd = ::open(dir.Path("d").c_str(), O_RDONLY | O_DIRECTORY);
    std::string deep = "d";
    // Each level adds 201 characters, a slash and 200 letters. With a PATH_MAX of 4096, 20 levels
    // give 4021 characters and the 21st gives 4222, so the loop ends at the first path beyond the
    // limit, the one the message must name.
    while (deep.size() <= PATH_MAX) {
        ASSERT_EQ(::mkdirat(fd, level.c_str(), 0777), 0);
        const int next = ::openat(fd, level.c_str(), O_RDONLY | O_DIRECTORY);
        ::close(fd);
        // The parent's descriptor is closed by now, so `fd` moves down to the new folder and one
        // descriptor is open between rounds, however deep the tree.
        ASSERT_GE(fd = next, 0);
        deep += "/" + level;
    }
    ::close(fd);
    const CliRun run = RunCli(dir.path(), {"-r", "d"});
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.out, "1個のファイルを変換しました。\n");
    EXPECT_EQ(run.err, Error(deep, convert::kLoadFailed, "File name too long"));
    // The tree goes away from the bottom up, each level by its own short name.
    std::vector<int> fds = {::open(dir.Path("d").c_str(), O_RDONLY | O_DIRECTORY)};
    // For 4222 characters, (4222 - 1) / 201 is 21 levels. Counting from 1 opens the first 20 of
    // them, which with d makes 21 descriptors: the parent of each level, but not the deepest
    // folder itself.
    for (std::size_t k = 1; k < (deep.size() - 1) / 201; ++k) {
        fds.push_back(::openat(fds.back(), level.c_str(), O_RDONLY | O_DIRECTORY));
    }
    // A folder must be empty to be removed, so the last descriptor, the parent of the deepest
    // level, comes first.
    for (auto it = fds.rbegin(); it != fds.rend(); ++it) {
        ::unlinkat(*it, level.c_str(), AT_REMOVEDIR);
        ::close(*it);
    }
}

// A name holding a control character is printed in the shell's $'...' form, where a newline
// becomes \n and the quote and the backslash are escaped too. A name without one is printed as it
// is, even with spaces, quotes, backslashes or letters outside ASCII.
TEST(Cli, NamesWithControlCharactersStayOnOneLine) {
    const struct {
        std::string name;
        std::string shown;
    } cases[] = {
        {"a\nb.mrv", "$'a\\nb.mrv'"},
        {"\x1b[31mred.mrv", "$'\\x1B[31mred.mrv'"},
        {"tab\there's\\.mrv", "$'tab\\there\\'s\\\\.mrv'"},
        {"c1\xc2\x9b"
         "2J.mrv",
         "$'c1\\xC2\\x9B2J.mrv'"},
        {"plain \\ 'quoted' 名前.mrv", "plain \\ 'quoted' 名前.mrv"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.shown);
        testfiles::TempDir dir;
        // One file fails and the other is skipped, so the name passes through both kinds of
        // message.
        testfiles::WriteBytes(dir.Path(c.name), {'M', 'O', 'R'});
        testfiles::WriteBytes(dir.Path("x" + c.name + ".txt"), {});
        const CliRun run = RunCli(dir.path(), {"x" + c.name + ".txt", c.name});
        EXPECT_EQ(run.status, 1);
        // The escaped form wraps the whole name, so the x and .txt belong inside the quotes.
        // Dropping the first two characters and the last turns $'a\nb.mrv' into a\nb.mrv, from
        // which $'xa\nb.mrv.txt' is built.
        const std::string txt = c.shown[0] == '$'
                                    ? "$'x" + c.shown.substr(2, c.shown.size() - 3) + ".txt'"
                                    : "x" + c.shown + ".txt";
        EXPECT_EQ(run.err, "mrv2psd: " + txt + ": note: skipped (not a .mrv file)\n" +
                               Error(c.shown, convert::kLoadFailed, "the document ends early"));
    }
}

// The conversion, the version and the help each write to stdout, and losing that text must turn a
// run that otherwise succeeds into status 1.
TEST(Cli, AFailedWriteToStandardOutputFailsTheRun) {
    const std::vector<std::vector<std::string>> cases = {{"pic.mrv"}, {"--version"}, {"--help"}};
    for (const auto& args : cases) {
        SCOPED_TRACE(args[0]);
        testfiles::TempDir dir;
        Valid(dir.Path("pic.mrv"));
        std::string command = "cd " + Quote(dir.path()) + " && " + testpaths::CliPath();
        for (const std::string& arg : args) command += " " + Quote(arg);
        // Writes to /dev/full fail as on a full disk. RunCli sends stdout to a file, so the shell
        // does the redirection here, and it applies to the program and not to cd. system returns a
        // wait status, hence the macros below.
        const int status = std::system((command + " >/dev/full 2>/dev/null").c_str());
        EXPECT_TRUE(WIFEXITED(status));
        EXPECT_EQ(WEXITSTATUS(status), 1);
    }
}

// The format's limits are checked before the output file is created: in a folder that refuses
// new files, the reason is the limit, not the folder.
TEST(Cli, AFormatLimitIsTheReasonAndNoFileIsCreated) {
    struct LimitCase {
        std::uint16_t width;
        std::uint16_t height;
        const char* reason;
    };
    // One above the limit in one direction, with the other well within it, so each reason can come
    // from its own check alone.
    for (const LimitCase& c : {LimitCase{30001, 1, "page width 30001 > 30000"},
                               LimitCase{2, 30001, "page height 30001 > 30000"}}) {
        SCOPED_TRACE(c.reason);
        testfiles::TempDir dir;
        MrvDocument document = converttest::TwoPageDocument();
        document.pages[0].width = c.width;
        document.pages[0].height = c.height;
        document.pages[0].layers.resize(1);
        // The pixels were made for the page's former size, so they are dropped once the page is
        // resized.
        document.pages[0].layers[0].pixels.clear();
        MrvFile(document).WriteTo(dir.Path("wide.mrv").string());
        const CliRun run = RunInReadOnlyFolder(dir.path(), {"wide.mrv"});
        EXPECT_EQ(run.status, 1);
        // The space, parentheses and newline tie the match to the reason at the end of the line.
        // The message before it is left open.
        EXPECT_NE(run.err.find(std::string(" (") + c.reason + ")\n"), std::string::npos) << run.err;
        EXPECT_EQ(NamesIn(dir.path()), std::set<std::string>{"wide.mrv"});
    }
}

}  // namespace

#endif  // _WIN32
