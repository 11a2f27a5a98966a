// mrv2psd: the command-line host of the converter. Each FILE is one dropped path, in order.

#include <algorithm>
#include <cerrno>
#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <string>
#include <vector>

#include "app/cli/ConsoleText.h"
#include "app/cli/FileList.h"
#include "app/cli/QuotedName.h"
#include "app/common/OptionParser.h"
#include "app/common/ProcessSignals.h"
#include "base/CodePageDecoder.h"
#include "base/Error.h"
#include "base/ThreadBudget.h"
#include "base/Version.h"
#include "convert/DocumentInfo.h"
#include "convert/DropBatch.h"
#include "convert/EngineDescription.h"
#include "convert/FailureMessage.h"
#include "convert/IBatchProgress.h"
#include "convert/IMessageSink.h"
#include "convert/JapaneseReason.h"
#include "convert/Messages.h"
#include "convert/OutputChoiceTable.h"
#ifdef _WIN32
#include "base/WidePath.h"
#include "base/WindowsApi.h"
#endif

namespace app::cli {
namespace {

constexpr char kProgram[] = "mrv2psd";  // the prefix of every message about a file
constexpr int kExitFailure = 1;
constexpr int kExitUsage = 2;
constexpr int kMaxJobs = 256;

constexpr char kAbout[] =
    "Convert .mrv documents to layered Photoshop (.psd) files beside them.\n"
    "\n"
    "Each FILE whose extension is .mrv (case ignored) is converted to NAME.psd in\n"
    "its folder; when that name is taken, NAME (0).psd ... NAME (998).psd is used.\n"
    "Nothing existing is ever replaced. Other FILEs are skipped with a note.\n"
    "\n"
    "By default the files are made for editors and viewers: Unicode layer names, a\n"
    "preview as the merged image, RLE channels and each page in its own palette.\n"
    "--plain writes the plain file instead; the options apply in order, so\n"
    "'--plain --rle' is the plain file with RLE channels.\n"
    "\n";
constexpr char kClosing[] =
    "\n"
    "Failures are reported on stderr as 'mrv2psd: FILE: MESSAGE (REASON)'; the\n"
    "number of converted files is printed on stdout.\n"
    "Exit status: 0 when every .mrv FILE was converted, 1 when any failed, when no\n"
    "FILE was a .mrv file or when the count could not be written, 2 for a usage error.\n";

struct Settings {
    // What to write and how, made for editors unless turned off.
    convert::ConversionOptions options = convert::ConversionOptions::ForEditors();
    bool verbose = false;
    bool quiet = false;
    bool recursive = false;
    bool info = false;
    bool help = false;
    bool version = false;
    std::string outputFolder;
    int jobs = 1;
};

// A job count: a whole number from 1 up (more than kMaxJobs counts as kMaxJobs); 0 when the
// text is none.
int ParseJobs(const std::string& text) {
    if (text.empty()) return 0;
    long value = 0;
    for (const char c : text) {
        if (c < '0' || c > '9') return 0;
        value = std::min<long>(value * 10 + (c - '0'), kMaxJobs);
    }
    return static_cast<int>(value);
}

int DefaultJobs() {
    return static_cast<int>(std::min<unsigned>(base::ThreadBudget::Processors(), kMaxJobs));
}

// The program's name as it was started, without folder or ".exe": the name to type again.
std::string ProgramName(const char* argv0) {
    std::string name = argv0 != nullptr ? argv0 : "";
    const std::size_t slash = name.find_last_of("/\\");
    if (slash != std::string::npos) name.erase(0, slash + 1);
    if (name.size() > 4) {
        std::string extension = name.substr(name.size() - 4);
        for (char& c : extension) c = static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
        if (extension == ".exe") name.resize(name.size() - 4);
    }
    return name.empty() ? std::string(kProgram) : name;
}

std::string Usage(const std::string& program) {
    return "Usage: " + program + " [OPTION]... [--] FILE...\n";
}

// Whether the reasons beside the (Japanese) messages are given in Japanese too: under a Japanese
// locale (the first of LC_ALL, LC_MESSAGES and LANG that is set). Under any other the reasons
// stay English, as scripts and logs written there read them. On Windows the locale that
// speaks is the user's display language, the one FormatMessageW gives the system's reasons in,
// so that both kinds of reason in a run read alike whatever the code page.
bool JapaneseReasons() {
#ifdef _WIN32
    return PRIMARYLANGID(GetUserDefaultUILanguage()) == LANG_JAPANESE;
#else
    for (const char* variable : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
        const char* value = std::getenv(variable);
        if (value != nullptr && *value != '\0') return std::strncmp(value, "ja", 2) == 0;
    }
    return false;
#endif
}

// Messages about a file go to stderr, prefixed with it; the closing count goes to stdout.
class ConsoleMessageSink : public convert::IMessageSink {
public:
    ConsoleMessageSink(bool quiet, bool japaneseReasons)
        : quiet_(quiet), japaneseReasons_(japaneseReasons) {}

    void ShowMessage(const std::string& text, Kind kind, const std::string& path,
                     const std::string& detail) override {
        if (path.empty()) {
            if (quiet_) return;
            WriteText(stdout, text + "\n");
            std::fflush(stdout);
            return;
        }
        const std::string prefix = std::string(kProgram) + ": " + QuotedName(path) + ": ";
        if (kind == Kind::Information) {
            // A notice is not a failure: marked so that a script can tell the two apart.
            WriteText(stderr, prefix + "note: " + text + "\n");
        } else if (detail.empty()) {
            WriteText(stderr, prefix + text + "\n");
        } else {
            const std::string reason = japaneseReasons_ ? convert::JapaneseReason(detail) : detail;
            WriteText(stderr, prefix + text + " (" + reason + ")\n");
        }
    }

private:
    bool quiet_;
    bool japaneseReasons_;
};

// The notes and lines of the batch itself, in FILE order among the failures.
class ConsoleProgress : public convert::IBatchProgress {
public:
    explicit ConsoleProgress(bool verbose) : verbose_(verbose) {}

    void FileSkipped(const std::string& path) override {
        WriteText(stderr, std::string(kProgram) + ": " + QuotedName(path) +
                              ": note: skipped (not a .mrv file)\n");
    }
    void FileFinished(const std::string& path, const std::string& output) override {
        if (!verbose_ || output.empty()) return;
        WriteText(stdout, QuotedName(path) + " -> " + QuotedName(output) + "\n");
        std::fflush(stdout);
    }

private:
    bool verbose_;
};

// Each output choice of the table and its "no-" form, in the table's order; --name-encoding
// after the choice it serves.
void AddOutputChoices(std::vector<app::OptionSpec>& options, convert::ConversionOptions& chosen) {
    for (const convert::OutputChoice& choice : convert::kOutputChoices) {
        bool& flag = chosen.*choice.flag;
        options.push_back({'\0', choice.option, nullptr, choice.help,
                           [&flag](const std::string&) { flag = true; }});
        options.push_back({'\0', std::string("no-") + choice.option, nullptr, choice.offHelp,
                           [&flag](const std::string&) { flag = false; }});
        if (choice.flag != &convert::ConversionOptions::unicodeNames) continue;
        options.push_back(
            {'\0', "name-encoding", "CODESET",
             "the code page of the names (default CP932): any name iconv knows, or a Windows "
             "code page number",
             [&chosen](const std::string& value) {
                 try {
                     base::CodePageDecoder check(value);
                 } catch (const base::Error&) {
                     throw app::UsageError("unknown name encoding '" + value + "'");
                 }
                 chosen.nameEncoding = value;
             }});
    }
}

std::vector<app::OptionSpec> Options(Settings& settings) {
    const auto set = [](bool& flag) { return [&flag](const std::string&) { flag = true; }; };
    convert::ConversionOptions& chosen = settings.options;
    std::vector<app::OptionSpec> options{
        {'t', "transparent", nullptr, "make pixels of the background colour fully transparent",
         set(chosen.transparent)},
        {'o', "output-dir", "DIR", "write the outputs into DIR (created when missing)",
         [&settings](const std::string& value) {
             // An empty DIR would quietly write beside the sources instead.
             if (value.empty()) throw app::UsageError("empty output folder");
             settings.outputFolder = value;
         }},
        {'r', "recursive", nullptr, "convert the .mrv files in the folders given, and below",
         set(settings.recursive)},
        {'v', "verbose", nullptr, "print 'FILE -> OUTPUT' on stdout for every converted file",
         set(settings.verbose)},
        {'q', "quiet", nullptr, "do not print the number of converted files", set(settings.quiet)},
        {'j', "jobs", "N", "convert N files at a time (default: one per processor)",
         [&settings](const std::string& value) {
             settings.jobs = ParseJobs(value);
             if (settings.jobs == 0) throw app::UsageError("invalid job count '" + value + "'");
         }},
        {'\0', "sync", nullptr,
         "flush each output to the disk before giving it its name (no partial file after a "
         "power cut)",
         set(chosen.sync)},
        {'\0', "plain", nullptr,
         "write the plain file: names in the document's bytes only, a black merged image, raw "
         "channels, every page in the first page's palette (a choice given after it turns back on)",
         [&chosen](const std::string&) { convert::MakePlain(chosen); }},
    };
    AddOutputChoices(options, chosen);
    options.insert(
        options.end(),
        {
            {'\0', "info", nullptr,
             "print each FILE's structure as a line of JSON; convert nothing", set(settings.info)},
            {'\0', "help", nullptr, "show this help and exit", set(settings.help)},
            {'\0', "version", nullptr,
             "show the version and exit (with -v, also the inflater and the vector level)",
             set(settings.version)},
        });
    return options;
}

// --info: every FILE, whatever its extension; a failure is told as a conversion's would be.
int PrintInfo(const std::vector<std::string>& files, convert::IMessageSink& messages) {
    int status = 0;
    for (const std::string& file : files) {
        try {
            WriteText(stdout, convert::DescribeDocument(file) + "\n");
            std::fflush(stdout);
        } catch (...) {
            const convert::FailureMessage failure =
                convert::DescribeFailure(std::current_exception());
            messages.ShowMessage(failure.text, convert::IMessageSink::Kind::Error, file,
                                 failure.detail);
            status = kExitFailure;
        }
    }
    return status;
}

// A count that never reached its reader (a full disk, a closed pipe) is a failure too.
int CheckedStdout(int status) {
    if (std::fflush(stdout) != 0 || std::ferror(stdout)) {
        std::fprintf(stderr, "%s: cannot write to standard output: %s\n", kProgram,
                     std::strerror(errno ? errno : EIO));
        return kExitFailure;
    }
    return status;
}

// Says what is wrong with the command line, and how to get help: the usage error's status.
int ReportUsageError(const std::string& program, const std::string& what) {
    WriteText(stderr, program + ": " + what + "\n" + Usage(program) + "Try '" + program +
                          " --help' for more information.\n");
    return kExitUsage;
}

// The whole program: its exit status.
int Run(std::vector<std::string> arguments) {
    PrepareProcessSignals();
    const bool japaneseReasons = JapaneseReasons();
#ifndef _WIN32
    // The system's reasons in the same language, where its C library has them translated.
    if (japaneseReasons) std::setlocale(LC_MESSAGES, "");
#endif
    const std::string program = ProgramName(arguments.empty() ? nullptr : arguments[0].c_str());
    if (!arguments.empty()) arguments.erase(arguments.begin());
    Settings settings;
    settings.jobs = DefaultJobs();
    const app::OptionParser parser(Options(settings));
#ifdef _WIN32
    // The Windows way of asking for help; after "--" it is a file name like any other.
    for (std::string& argument : arguments) {
        if (argument == "--") break;
        if (argument == "/?") argument = "--help";
    }
#endif
    std::vector<std::string> files;
    try {
        files = parser.Parse(arguments);
    } catch (const app::UsageError& error) {
        return ReportUsageError(program, error.what());
    }
    if (settings.help) {
        WriteText(stdout, Usage(program) + kAbout + parser.Describe() + kClosing);
        return CheckedStdout(0);
    }
    if (settings.version) {
        std::printf("mrv2psd %s\n", base::kVersion);
        // What this build and this processor run, for a look at a machine's speed.
        if (settings.verbose) {
            std::printf("%s\n", convert::EngineDescription().c_str());
        }
        return CheckedStdout(0);
    }
    if (files.empty()) return ReportUsageError(program, "missing FILE");

    ConsoleMessageSink messages(settings.quiet, japaneseReasons);
    // What the operands stood for but could not be read: each a failure of its own.
    bool unreadable = false;
    const auto tellUnreadable = [&](const UnreadablePath& path) {
        messages.ShowMessage(convert::kLoadFailed, convert::IMessageSink::Kind::Error, path.path,
                             path.reason);
        unreadable = true;
    };
#ifdef _WIN32
    std::vector<UnreadablePath> unmatched;
    files = ExpandWildcards(files, unmatched);
    for (const UnreadablePath& path : unmatched) tellUnreadable(path);
#endif
    // Paths are UTF-8 on every system.
    constexpr convert::PathCodePage codePage = convert::PathCodePage::Utf8;
    if (settings.recursive) {
        std::vector<std::string> expanded;
        for (const std::string& file : files) {
            if (!IsFolder(file)) {
                expanded.push_back(file);
                continue;
            }
            const FolderWalk walk = MrvFilesUnder(file);
            for (const UnreadablePath& path : walk.unreadable) tellUnreadable(path);
            if (walk.files.empty() && walk.unreadable.empty()) {
                messages.ShowMessage("no .mrv file in this folder or below",
                                     convert::IMessageSink::Kind::Information, file, std::string());
            }
            expanded.insert(expanded.end(), walk.files.begin(), walk.files.end());
        }
        files = std::move(expanded);
    }
    if (settings.info) {
        const int status = PrintInfo(files, messages);
        return CheckedStdout(unreadable ? kExitFailure : status);
    }

    ConsoleProgress progress(settings.verbose);
    convert::DropBatch batch(messages, codePage);
    batch.SetProgress(&progress);
    batch.SetOutputFolder(settings.outputFolder);
    batch.SetOutputFolderMaker(MakeFolders);
    batch.SetJobs(settings.jobs);
    const convert::DropBatch::DropResult result = batch.OnDropFiles(files, settings.options);
    // A command that converted nothing at all did not do what it was asked.
    return CheckedStdout(!unreadable && result.mrvFiles > 0 && result.converted == result.mrvFiles
                             ? 0
                             : kExitFailure);
}

}  // namespace
}  // namespace app::cli

#ifdef _WIN32
// The wide command line, split by the C runtime as it splits the narrow one: the narrow argv
// holds look-alikes for what the system's code page cannot hold ("cafe" for "café"), and
// another file would be converted.
int wmain(int argc, wchar_t** argv) {
    std::vector<std::string> arguments;
    for (int i = 0; i < argc; ++i) arguments.push_back(base::Utf8FromWide(argv[i]));
    return app::cli::Run(arguments);
}
#else
int main(int argc, char** argv) {
    return app::cli::Run(std::vector<std::string>(argv, argv + argc));
}
#endif
