// One file's conversion on disk and the drop batch, with a recording message sink: messages,
// their order, and what is on disk afterwards.

#include <gtest/gtest.h>

#include <atomic>
#include <climits>
#include <filesystem>
#include <functional>
#include <set>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "ConvertSupport.h"
#include "MrvTestSupport.h"
#include "TestFiles.h"
#include "convert/ConvertDocument.h"
#include "convert/DocumentConverter.h"
#include "convert/DropBatch.h"
#include "convert/FailureMessage.h"
#include "convert/IBatchProgress.h"
#include "convert/IConversionIO.h"
#include "convert/Messages.h"
#include "convert/PaletteChoice.h"
#include "psd/MemorySink.h"
#include "psd/PSDWriter.h"
#include "reader/LoadError.h"

namespace {

namespace fs = std::filesystem;
using converttest::Message;
using converttest::RecordingSink;
using Kind = convert::IMessageSink::Kind;
using mrvwriter::MrvDocument;
using mrvwriter::MrvFile;
using testfiles::NamesIn;

// What the written file must hold: the same document produced in memory.
testfiles::Bytes ExpectedPsd(const MrvDocument& source, bool transparent) {
    // The document goes through its file bytes and back in, so the expected output is built from
    // what a reader would see, not from the fields of the MrvDocument.
    morva::Data data;
    // EXPECT rather than ASSERT, because gtest's ASSERT macros return without a value and so
    // cannot be used in a function that returns one. A failed load is recorded and the function
    // carries on.
    EXPECT_EQ(mrvwriter::LoadBytes(data, MrvFile(source).ToBytes()),
              morva::Data::ReadResults::Success);
    psd::MemorySink sink;
    // The chosen palette is dereferenced without a check, so callers may pass only documents for
    // which a palette can be chosen. The default options of a conversion correspond to transparent
    // being false.
    convert::DocumentConverter converter(data, *convert::ChoosePalette(data), transparent);
    psd::WritePSD(sink, converter);
    return sink.Bytes();
}

// The batch is built on a reference to the sink, so messages must stay declared before batch:
// members are constructed in declaration order and destroyed in reverse.
struct Host {
    RecordingSink messages;
    convert::DropBatch batch{messages};
};

// One source and its outcome. The test runs make before it lists the folder, so whatever make puts
// there counts as the starting state and not as something the conversion left behind.
struct FileCase {
    const char* what;
    // Puts the source at `path` (or not).
    std::function<void(const fs::path& path)> make;
    std::vector<Message> expected;  // `path` filled in by the test
    // Used twice: as the value ConvertFile must return, and to decide whether pic.psd must have
    // appeared.
    bool written;
};

void WriteDocument(const fs::path& path, const MrvDocument& document) {
    MrvFile(document).WriteTo(path.string());
}

// Each call starts from a fresh TwoPageDocument and changes only its own copy, so a case differs
// from the valid document in just what its lambda sets, and no case can affect another.
MrvDocument With(std::function<void(MrvDocument&)> change) {
    MrvDocument document = converttest::TwoPageDocument();
    change(document);
    return document;
}

TEST(ConvertFile, ShowsOneMessagePerFailureAndWritesNothing) {
    const FileCase cases[] = {
        {"valid",
         [](const fs::path& p) { WriteDocument(p, converttest::TwoPageDocument()); },
         {},
         true},
        {"missing", [](const fs::path&) {}, {{convert::kLoadFailed, Kind::Error, ""}}, false},
        {"a folder",
         [](const fs::path& p) { fs::create_directory(p); },
         {{convert::kLoadFailed, Kind::Error, ""}},
         false},
        {"wrong signature",
         [](const fs::path& p) {
             // The signature is replaced after the file has been built from a valid document, so
             // it is the one thing that can make the load fail.
             MrvFile file(converttest::TwoPageDocument());
             file.signature = "MORVB";
             file.WriteTo(p.string());
         },
         {{convert::kLoadFailed, Kind::Error, ""}},
         false},
        {"full colour",
         [](const fs::path& p) {
             // The pages go because their layers hold palette indexes. A document without pages
             // otherwise ends as kUnexpected, as the last case shows, so getting kFullColor here
             // means that the colour depth decides first.
             WriteDocument(p, With([](MrvDocument& d) {
                               d.colorDepth = 24;
                               d.pages.clear();
                           }));
         },
         {{convert::kFullColor, Kind::Error, ""}},
         false},
        {"no palette",
         [](const fs::path& p) {
             // The document has a single palette, at index 0, so index 1 points past the end of
             // the list. This is told as a load failure, not as an unexpected one.
             WriteDocument(p, With([](MrvDocument& d) { d.paletteIndex = 1; }));
         },
         {{convert::kLoadFailed, Kind::Error, ""}},
         false},
        {"page fixed palette: notice, then converts",
         [](const fs::path& p) {
             // The one case with both a message and an output: the notice is of kind Information,
             // and ConvertFile must still return true.
             WriteDocument(p, With([](MrvDocument& d) { d.pageFixedPalette = true; }));
         },
         {{convert::kPageFixedPalette, Kind::Information, ""}},
         true},
        {"a side the format cannot hold",
         [](const fs::path& p) {
             // PSD allows at most 30000 pixels a side, so 30001 is the first width that fails, and
             // a height of 1 keeps the page small. The layers are cleared because B1 has 6 pixels
             // for a 2x3 page, which would not match 30001x1.
             WriteDocument(p, With([](MrvDocument& d) {
                               d.pages[1].width = 30001;
                               d.pages[1].height = 1;
                               d.pages[1].layers.clear();
                           }));
         },
         {{convert::kUnexpected, Kind::Error, ""}},
         false},
        {"no pixels: no reader opens a 0 x 0 file",
         [](const fs::path& p) { WriteDocument(p, With([](MrvDocument& d) { d.pages.clear(); })); },
         {{convert::kUnexpected, Kind::Error, ""}},
         false},
    };
    for (const FileCase& c : cases) {
        SCOPED_TRACE(c.what);
        // A new folder for each case, so the output name is free every time and an earlier pic.psd
        // cannot push a later case to a numbered name.
        testfiles::TempDir dir;
        const fs::path source = dir.Path("pic.mrv");
        c.make(source);
        // Taken after make, so it holds the source file, the folder named pic.mrv, or nothing at
        // all in the missing case.
        const std::set<std::string> before = NamesIn(dir.path());

        Host host;
        EXPECT_EQ(host.batch.ConvertFile(source.string(), {}), c.written);
        std::vector<Message> expected = c.expected;
        // The paths are left empty in the table because the temporary folder exists only from this
        // point on.
        for (Message& m : expected) m.path = source.string();
        EXPECT_EQ(host.messages.messages, expected);

        // Comparing the whole set of names, rather than looking for pic.psd alone, also catches a
        // partial or temporary file left behind by a failed conversion.
        std::set<std::string> after = before;
        if (c.written) after.insert("pic.psd");
        EXPECT_EQ(NamesIn(dir.path()), after);
    }
}

// A source whose load throws what it is given; nothing may be prepared or written after it.
class FailingLoad final : public convert::IConversionIO {
public:
    // The function given here does the throwing, so one class can raise a LoadError, a standard
    // exception or a plain int.
    explicit FailingLoad(std::function<void()> fail) : fail_(std::move(fail)) {}
    void Load(morva::Data&) override { fail_(); }
    // ADD_FAILURE records the failure without throwing. If it threw, the catch in the test would
    // take it for the load's own exception.
    void Prepare(const morva::Data&, const char*, bool) override { ADD_FAILURE() << "prepared"; }
    void Write(psd::IPSDLayerSource&, const psd::PSDWriteOptions&) override {
        ADD_FAILURE() << "written";
    }

private:
    std::function<void()> fail_;
};

// A document that does not load is told so with the load's reason, whichever outcome it was;
// a fault of the program on the way is the unexpected failure it is, not a damaged file.
TEST(ConvertDocument, ALoadFailureIsToldWithItsReasonAndAFaultAsUnexpected) {
    using morva::reader::LoadError;
    using morva::reader::ReadResults;
    // The detail is what tells the load failures apart, since they share the text kLoadFailed. For
    // an exception type that carries no message it must be empty.
    struct Case {
        const char* what;
        std::function<void()> fail;
        const char* text;
        std::string detail;
    };
    // A LoadError made from an outcome alone still has to give a readable reason, while one made
    // with a second argument must show that text unchanged.
    const std::vector<Case> cases = {
        {"ends early", [] { throw LoadError(ReadResults::ReadError); }, convert::kLoadFailed,
         "the document ends early"},
        {"does not open", [] { throw LoadError(ReadResults::OpenFailed, "Permission denied"); },
         convert::kLoadFailed, "Permission denied"},
        {"refused content",
         [] { throw LoadError(ReadResults::Failed, "colour count 0 (not 1 to 256)"); },
         convert::kLoadFailed, "colour count 0 (not 1 to 256)"},
        {"a broken promise", [] { throw std::logic_error("index 3 of 2"); }, convert::kUnexpected,
         "index 3 of 2"},
        {"an unknown type", [] { throw 42; }, convert::kUnexpected, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        FailingLoad io(c.fail);
        // ConvertDocument is expected to let the exception out. If it returns normally, the line
        // after it records a failure and the handler never runs.
        try {
            convert::ConvertDocument(io);
            ADD_FAILURE() << "converted";
        } catch (...) {
            // DescribeFailure takes the exception as a pointer, which std::current_exception can
            // supply only while the handler is active, so the call has to stay inside the catch.
            // The handler catches everything because one case throws an int.
            const convert::FailureMessage failure =
                convert::DescribeFailure(std::current_exception());
            // The text is a C string, so its characters are compared; EXPECT_EQ would compare the
            // two pointers.
            EXPECT_STREQ(failure.text, c.text);
            EXPECT_EQ(failure.detail, c.detail);
        }
    }
}

TEST(ConvertFile, NeverTouchesAnExistingName) {
    testfiles::TempDir dir;
    const fs::path source = dir.Path("pic.mrv");
    WriteDocument(source, converttest::TwoPageDocument());
    const fs::path taken = dir.Write("pic.psd", {'k', 'e', 'e', 'p'});
    // The time is moved an hour back so that a rewrite shows even if it put the same four bytes
    // back, or came too soon after the first write for the clock to tell them apart.
    const auto takenTime = fs::last_write_time(taken) - std::chrono::hours(1);
    fs::last_write_time(taken, takenTime);
    // A folder takes a name just as a file does. With pic.psd and pic (0).psd both in use, the
    // output has to go on to pic (1).psd.
    fs::create_directory(dir.Path("pic (0).psd"));

    Host host;
    ASSERT_TRUE(host.batch.ConvertFile(source.string(), {}));
    EXPECT_EQ(testfiles::ReadBytes(taken), (testfiles::Bytes{'k', 'e', 'e', 'p'}));
    EXPECT_EQ(fs::last_write_time(taken), takenTime);
    EXPECT_TRUE(fs::is_directory(dir.Path("pic (0).psd")));
    EXPECT_EQ(testfiles::ReadBytes(dir.Path("pic (1).psd")),
              ExpectedPsd(converttest::TwoPageDocument(), false));
    EXPECT_EQ(NamesIn(dir.path()),
              (std::set<std::string>{"pic.mrv", "pic.psd", "pic (0).psd", "pic (1).psd"}));
}

TEST(ConvertFile, EveryNameTakenIsAPathFailure) {
    testfiles::TempDir dir;
    const fs::path source = dir.Path("pic.mrv");
    WriteDocument(source, converttest::TwoPageDocument());
    dir.Write("pic.psd", {});
    // The numbered names run from 0 to 998, which together with the plain pic.psd makes 1000
    // candidates, all of them taken.
    for (int n = 0; n <= 998; ++n) dir.Write("pic (" + std::to_string(n) + ").psd", {});

    Host host;
    EXPECT_FALSE(host.batch.ConvertFile(source.string(), {}));
    EXPECT_EQ(host.messages.messages,
              (std::vector<Message>{{convert::kNoOutputPath, Kind::Error, source.string()}}));
    // The 1000 taken names plus pic.mrv: nothing was added and nothing removed.
    EXPECT_EQ(NamesIn(dir.path()).size(), 1001u);
}

#ifndef _WIN32
TEST(ConvertFile, NameLengths) {
    // A base name of 251 bytes: its .psd is taken and " (0)" would be too long for the file
    // system, so there is no name for the output, known before anything is written.
    {
        testfiles::TempDir dir;
        // With the four bytes of .psd the name has 255 bytes, the usual limit for one name on
        // Linux file systems. Adding " (0)" would make it 259.
        const std::string base(251, 'n');
        const fs::path source = dir.Path(base + ".mrv");
        WriteDocument(source, converttest::TwoPageDocument());
        dir.Write(base + ".psd", {});
        Host host;
        EXPECT_FALSE(host.batch.ConvertFile(source.string(), {}));
        EXPECT_EQ(host.messages.messages,
                  (std::vector<Message>{{convert::kNoOutputPath, Kind::Error, source.string()}}));
        EXPECT_EQ(NamesIn(dir.path()), (std::set<std::string>{base + ".mrv", base + ".psd"}));
    }
    // A source path of the longest length the system takes converts beside itself.
    {
        testfiles::TempDir dir;
        fs::path folder = dir.path();
        // Each round adds 201 bytes, a slash and 200 letters, because a single folder name cannot
        // be long enough. With a PATH_MAX of 4096 the loop ends between 3836 and 4036 bytes, which
        // leaves at least 58 for the file name.
        while (folder.string().size() < PATH_MAX - 260) {
            folder /= std::string(200, 'd');
            fs::create_directory(folder);
        }
        // PATH_MAX counts the closing null, so the longest path has PATH_MAX - 1 bytes. The second
        // 1 is the slash between folder and name, and the 4 taken off on the next line is the
        // length of ".mrv".
        const std::size_t nameLength = PATH_MAX - 1 - folder.string().size() - 1;
        const fs::path source = folder / (std::string(nameLength - 4, 'p') + ".mrv");
        ASSERT_EQ(source.string().size(), static_cast<std::size_t>(PATH_MAX - 1));
        WriteDocument(source, converttest::TwoPageDocument());
        Host host;
        EXPECT_TRUE(host.batch.ConvertFile(source.string(), {}));
        EXPECT_EQ(host.messages.messages, std::vector<Message>{});
        // The extensions .mrv and .psd are equally long, so the output path is also exactly at the
        // limit.
        fs::path output = source;
        output.replace_extension(".psd");
        EXPECT_EQ(testfiles::ReadBytes(output), ExpectedPsd(converttest::TwoPageDocument(), false));
    }
}
#endif

TEST(DropBatch, ConvertsMrvFilesInDropOrderAndCountsThem) {
    testfiles::TempDir dir;
    // The notice of a page-fixed palette shows the order in which files are converted.
    const MrvDocument noticed = With([](MrvDocument& d) { d.pageFixedPalette = true; });
    WriteDocument(dir.Path("a.mrv"), noticed);
    dir.Write("b.txt", {});
    dir.Write("bad.mrv", {'n', 'o'});
    // The upper-case extension must be accepted like the lower-case one. The next file has .mrv
    // only in the middle of its name and must be passed over.
    WriteDocument(dir.Path("c.MRV"), noticed);
    WriteDocument(dir.Path("photo.mrv.bak"), noticed);
    const std::string a = dir.Path("a.mrv").string(), bad = dir.Path("bad.mrv").string(),
                      c = dir.Path("c.MRV").string();

    Host host;
    convert::ConversionOptions options;
    options.transparent = true;  // for every file of the drop
    const convert::DropBatch::DropResult result = host.batch.OnDropFiles(
        {a, dir.Path("b.txt").string(), bad, c, dir.Path("photo.mrv.bak").string()}, options);
    // mrvFiles counts by name, so bad.mrv is included although it does not load; converted counts
    // only the files that produced an output.
    EXPECT_EQ(result.mrvFiles, 3);
    EXPECT_EQ(result.converted, 2);
    // The messages of the files come in drop order, and the count comes last with no path, since
    // it belongs to no single file. The bad file in the middle does not keep c.MRV from being
    // converted.
    EXPECT_EQ(host.messages.messages,
              (std::vector<Message>{{convert::kPageFixedPalette, Kind::Information, a},
                                    {convert::kLoadFailed, Kind::Error, bad},
                                    {convert::kPageFixedPalette, Kind::Information, c},
                                    {"2個のファイルを変換しました。", Kind::Information, ""}}));
    // Both outputs are compared with the transparent form, which shows that the options reach
    // every file and not just the first.
    EXPECT_EQ(testfiles::ReadBytes(dir.Path("a.psd")), ExpectedPsd(noticed, true));
    EXPECT_EQ(testfiles::ReadBytes(dir.Path("c.psd")), ExpectedPsd(noticed, true));
    EXPECT_FALSE(fs::exists(dir.Path("photo.mrv.psd")));
}

TEST(DropBatch, PagePalettesChangeNoByteWhenEveryPageTakesTheSamePalette) {
    const struct {
        const char* what;
        MrvDocument document;
        bool noticeWithout;  // the notice of the first page's palette, without page palettes
    } cases[] = {
        {"pages fix their palettes, all the same one",
         With([](MrvDocument& d) { d.pageFixedPalette = true; }), true},
        {"pages name other palettes but do not fix them", With([](MrvDocument& d) {
             // A second palette is added at index 1 and page B names it by id and by index. Since
             // the pages do not fix their palettes, the output must not take any colour from it.
             d.palettes.push_back({8, {mrvwriter::Color::Rgb(1, 2, 3)}, {}});
             d.pages[1].paletteId = 8;
             d.pages[1].paletteIndex = 1;
         }),
         false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        testfiles::Bytes outputs[2];
        // The same document is converted with the option off and on, each time in a new folder so
        // that both outputs are called pic.psd.
        for (const bool pagePalettes : {false, true}) {
            testfiles::TempDir dir;
            WriteDocument(dir.Path("pic.mrv"), c.document);
            Host host;
            convert::ConversionOptions options;
            options.pagePalettes = pagePalettes;
            ASSERT_TRUE(host.batch.ConvertFile(dir.Path("pic.mrv").string(), options));
            std::vector<Message> expected;
            // With page palettes on, the notice must not appear, because every page then gets its
            // own palette and nothing has to be announced.
            if (c.noticeWithout && !pagePalettes) {
                expected.push_back(
                    {convert::kPageFixedPalette, Kind::Information, dir.Path("pic.mrv").string()});
            }
            EXPECT_EQ(host.messages.messages, expected) << pagePalettes;
            // The bool serves as the index: false fills outputs[0] and true fills outputs[1].
            outputs[pagePalettes] = testfiles::ReadBytes(dir.Path("pic.psd"));
        }
        EXPECT_EQ(outputs[0], outputs[1]);
        // Equality between the two runs would also hold if both were wrong in the same way, so one
        // of them is checked against the document converted in memory.
        EXPECT_EQ(outputs[0], ExpectedPsd(c.document, false));
    }
}

TEST(DropBatch, ShowsNoCountWhenNothingWasConverted) {
    testfiles::TempDir dir;
    const std::string bad = dir.Write("bad.mrv", {}).string(),
                      notes = dir.Write("notes.txt", {}).string();
    // An empty drop and a drop without .mrv files must show nothing at all. A failed file brings
    // its own message, but no closing line saying that 0 files were converted.
    const struct {
        std::vector<std::string> drop;
        std::vector<Message> expected;
    } cases[] = {
        {{}, {}},
        {{notes}, {}},
        {{bad}, {{convert::kLoadFailed, Kind::Error, bad}}},
        {{notes, bad, notes}, {{convert::kLoadFailed, Kind::Error, bad}}},
    };
    for (const auto& c : cases) {
        Host host;
        const convert::DropBatch::DropResult result = host.batch.OnDropFiles(c.drop, {});
        EXPECT_EQ(result.converted, 0);
        EXPECT_EQ(host.messages.messages, c.expected);
    }
}

// Every event as a line; the bytes of a file as one line when it ends, with a check that
// they only grew.
class RecordingProgress : public convert::IBatchProgress {
public:
    std::vector<std::string> events;

    void BatchStarted(int files) override { events.push_back("batch " + std::to_string(files)); }
    void FileSkipped(const std::string& path) override { events.push_back("skip " + Name(path)); }
    void FileStarted(int index, const std::string& path) override {
        events.push_back("file " + std::to_string(index) + " " + Name(path));
        // The counts start again for each file, so one that fails before writing anything ends as
        // 0/0 instead of showing the previous file's bytes.
        written_ = expected_ = 0;
    }
    void BytesWritten(std::uint64_t written, std::uint64_t expected) override {
        // Strictly greater, so a report that adds no bytes fails the test, as does a first report
        // of 0.
        EXPECT_GT(written, written_);
        EXPECT_LE(written, expected);
        written_ = written;
        expected_ = expected;
    }
    void FileFinished(const std::string& path, const std::string& output) override {
        events.push_back("done " + Name(path) + " -> " + Name(output) + " " +
                         std::to_string(written_) + "/" + std::to_string(expected_));
    }

private:
    static std::string Name(const std::string& path) {
        // A file without an output is reported with an empty path, which shows as "-". Otherwise
        // only the file name is kept, as the temporary folder differs from run to run.
        return path.empty() ? "-" : fs::path(path).filename().string();
    }
    std::uint64_t written_ = 0;
    std::uint64_t expected_ = 0;
};

TEST(DropBatch, ReportsEveryFileInDropOrderWithItsBytesAndOutput) {
    testfiles::TempDir dir;
    const MrvDocument source = converttest::TwoPageDocument();
    WriteDocument(dir.Path("a.mrv"), source);
    dir.Write("b.txt", {});
    dir.Write("bad.mrv", {'n', 'o'});
    WriteDocument(dir.Path("c.MRV"), source);
    // Takes the first choice of name for c.MRV, so the event must carry the name really used, c
    // (0).psd, and not one derived from the source.
    fs::create_directory(dir.Path("c.psd"));

    Host host;
    RecordingProgress progress;
    // The batch is given a pointer, so progress has to stay alive until OnDropFiles has returned.
    host.batch.SetProgress(&progress);
    host.batch.OnDropFiles({dir.Path("a.mrv").string(), dir.Path("b.txt").string(),
                            dir.Path("bad.mrv").string(), dir.Path("c.MRV").string()},
                           {});
    // Seven layers (two groups of a folder, a marker and their pixel layers), four channels
    // of two bytes of compression each; the three pixel layers (3x2, 3x2, 2x3) add planes.
    const std::string bytes = std::to_string(7 * 4 * 2 + 3 * 4 * 6);
    // The batch size and the file indexes count .mrv files only: b.txt is reported at its place in
    // the drop but takes no number, so bad.mrv is file 1.
    EXPECT_EQ(progress.events,
              (std::vector<std::string>{"batch 3", "file 0 a.mrv",
                                        "done a.mrv -> a.psd " + bytes + "/" + bytes, "skip b.txt",
                                        "file 1 bad.mrv", "done bad.mrv -> - 0/0", "file 2 c.MRV",
                                        "done c.MRV -> c (0).psd " + bytes + "/" + bytes}));
    // Counting passes every byte through unchanged.
    EXPECT_EQ(testfiles::ReadBytes(dir.Path("a.psd")), ExpectedPsd(source, false));
}

// Sets the stop flag at one moment of the drop: when a file begins, or after some of its
// bytes are written.
class StoppingProgress : public convert::IBatchProgress {
public:
    // The flag belongs to the test and is shared by reference with the batch, which reads it
    // through the pointer given to SetStop.
    StoppingProgress(std::atomic<bool>& stop, int atFile, bool inWrite)
        : stop_(stop), atFile_(atFile), inWrite_(inWrite) {}

    void FileStarted(int index, const std::string&) override {
        file_ = index;
        if (file_ == atFile_ && !inWrite_) stop_ = true;
    }
    void BytesWritten(std::uint64_t, std::uint64_t) override {
        if (file_ == atFile_ && inWrite_) {
            // Every count reported for this file comes through here, including the one that sets
            // the flag, so writesAfterStop is 1 when the write ends at once and higher when it
            // goes on.
            stop_ = true;
            ++writesAfterStop;
        }
    }
    int writesAfterStop = 0;  // byte counts told once the flag was set

private:
    std::atomic<bool>& stop_;
    int atFile_;
    bool inWrite_;
    // No file has begun yet. FileStarted sets the index before any bytes are reported.
    int file_ = -1;
};

TEST(DropBatch, AStopLeavesTheFinishedFilesNothingOfTheRestAndSaysSo) {
    const struct {
        const char* what;
        int atFile;  // -1: stopped before the drop; 3: never
        bool inWrite;
        std::set<std::string> outputs;
        std::string closing;
    } cases[] = {
        {"before the drop", -1, false, {}, "変換を中止しました。0個のファイルを変換しました。"},
        {"as the second file begins",
         1,
         false,
         {"a.psd"},
         "変換を中止しました。1個のファイルを変換しました。"},
        {"while the second file is written",
         1,
         true,
         {"a.psd"},
         "変換を中止しました。1個のファイルを変換しました。"},
        {"while the last file is written",
         2,
         true,
         {"a.psd", "b.psd"},
         "変換を中止しました。2個のファイルを変換しました。"},
        {"never", 3, false, {"a.psd", "b.psd", "c.psd"}, "3個のファイルを変換しました。"},
    };
    const MrvDocument source = converttest::TwoPageDocument();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        testfiles::TempDir dir;
        std::vector<std::string> drop;
        for (const char* name : {"a.mrv", "b.mrv", "c.mrv"}) {
            WriteDocument(dir.Path(name), source);
            drop.push_back(dir.Path(name).string());
        }
        // An atFile of -1 raises the flag before the drop begins. The three files have the indexes
        // 0 to 2, so an atFile of 3 is never reached and the drop runs to its end.
        std::atomic<bool> stop{c.atFile < 0};
        StoppingProgress progress(stop, c.atFile, c.inWrite);
        // Declared after the flag and the progress, so the batch is destroyed before the objects
        // it holds pointers to.
        Host host;
        host.batch.SetProgress(&progress);
        host.batch.SetStop(&stop);
        const convert::DropBatch::DropResult result = host.batch.OnDropFiles(drop, {});

        // A file stopped during its write does not count as converted: when the last file is
        // stopped, the result is 2 and the closing line says 2.
        EXPECT_EQ(result.converted, static_cast<int>(c.outputs.size()));
        EXPECT_EQ(result.stopped, c.atFile < 3);
        // Only the closing line: an abandoned file has no message of its own.
        EXPECT_EQ(host.messages.messages,
                  (std::vector<Message>{{c.closing, Kind::Information, ""}}));
        // The sources must all still be there, and the stopped file may leave neither a partial
        // .psd nor a temporary file.
        std::set<std::string> expected = c.outputs;
        expected.insert({"a.mrv", "b.mrv", "c.mrv"});
        EXPECT_EQ(NamesIn(dir.Path("")), expected);
        for (const std::string& output : c.outputs) {
            EXPECT_EQ(testfiles::ReadBytes(dir.Path(output)), ExpectedPsd(source, false));
        }
        // The write stopped at the first count after the flag.
        if (c.inWrite) {
            EXPECT_EQ(progress.writesAfterStop, 1);
        }
    }
}

TEST(DropBatch, AnOutputFolderTakesTheOutputsUnderTheSameNamingRules) {
    testfiles::TempDir dir;
    const MrvDocument source = converttest::TwoPageDocument();
    fs::create_directory(dir.Path("in"));
    fs::create_directory(dir.Path("out"));
    WriteDocument(dir.Path("in") / "pic.mrv", source);
    // The name is taken in the output folder, not beside the source, so a numbered output shows
    // that the search for a free name looks where the file will be written.
    dir.Write("out/pic.psd", {'x'});
    // The same folder with and without a closing slash. The first round writes pic (0).psd, and
    // the second finds that taken and writes pic (1).psd, so both spellings must lead to one
    // place.
    for (const std::string& folder : {dir.Path("out").string(), dir.Path("out").string() + "/"}) {
        Host host;
        host.batch.SetOutputFolder(folder);
        EXPECT_EQ(host.batch.OnDropFiles({(dir.Path("in") / "pic.mrv").string()}, {}).converted, 1);
    }
    // With an output folder set, nothing may be written beside the source.
    EXPECT_EQ(NamesIn(dir.Path("in")), std::set<std::string>{"pic.mrv"});
    EXPECT_EQ(NamesIn(dir.Path("out")),
              (std::set<std::string>{"pic.psd", "pic (0).psd", "pic (1).psd"}));
    EXPECT_EQ(testfiles::ReadBytes(dir.Path("out") / "pic (1).psd"), ExpectedPsd(source, false));
}

}  // namespace
