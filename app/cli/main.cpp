// mrv2psd: the command-line host of the converter. Each FILE is one dropped path, in order.

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "app/cli/QuotedName.h"
#include "base/CodePageDecoder.h"
#include "base/Error.h"
#include "convert/CMRV2PSDDlg.h"
#include "convert/IMessageSink.h"
#include "convert/ITransparencyOption.h"
#include "convert/ProcessSignals.h"
#ifdef _WIN32
#include "app/common/SystemCodePage.h"
#endif

namespace {

constexpr char kProgram[] = "mrv2psd";
constexpr int kExitFailure = 1;
constexpr int kExitUsage = 2;
constexpr int kMaxJobs = 256;

constexpr char kUsage[] =
    "Usage: mrv2psd [-t|--transparent] [-j N|--jobs=N] [--sync] [--unicode-names]\n"
    "               [--name-encoding=CODESET] [--preview] [--rle] [--] FILE...\n";
constexpr char kHelp[] =
    "Convert .mrv documents to layered Photoshop (.psd) files beside them.\n"
    "\n"
    "Each FILE whose extension is .mrv (case ignored) is converted to NAME.psd in its folder;\n"
    "when that name is taken, NAME (0).psd ... NAME (998).psd is used. Nothing existing is\n"
    "ever replaced. Other FILEs are skipped.\n"
    "\n"
    "  -t, --transparent         make pixels of the background colour fully transparent\n"
    "  -j, --jobs=N              convert N files at a time (default: one per processor); the\n"
    "                            messages and output names are those of a run one by one\n"
    "      --sync                flush each output to the disk before giving it its name, so\n"
    "                            that a power cut never leaves a partial file under it\n"
    "      --unicode-names       also store each layer's name in Unicode, decoded from the\n"
    "                            document's code page, for editors outside Japanese Windows\n"
    "      --name-encoding=CODESET  the code page of the names (default CP932); any name\n"
    "                            iconv knows, or a Windows code page number\n"
    "      --preview             store the composite of the visible layers, on white, as the\n"
    "                            merged image that viewers and thumbnails show (default black)\n"
    "      --rle                 compress every channel with RLE (PackBits): much smaller files\n"
    "      --help                show this help and exit\n"
    "      --version             show the version and exit\n"
    "\n"
    "Failures are reported on stderr as 'mrv2psd: FILE: MESSAGE'; the number of converted\n"
    "files is printed on stdout.\n"
    "Exit status: 0 when every .mrv FILE was converted, 1 when any failed, 2 for a usage error.\n";
constexpr char kVersion[] = "mrv2psd 1.0\n";

// Messages about a file go to stderr, prefixed with it; the closing count goes to stdout.
class ConsoleMessageSink : public IMessageSink {
public:
    void ShowMessage(const std::string& utf8Text, Kind kind, const std::string& path,
                     const std::string& detail) override {
#ifdef _WIN32
        // Paths come in the system's code page: the text joins them there.
        const std::string text = AnsiFromUtf8(utf8Text);
#else
        const std::string& text = utf8Text;
#endif
        if (path.empty()) {
            std::printf("%s\n", text.c_str());
            std::fflush(stdout);
        } else if (kind == Kind::Information) {
            // A notice is not a failure: marked so that a script can tell the two apart.
            std::fprintf(stderr, "%s: %s: note: %s\n", kProgram, QuotedName(path).c_str(),
                         text.c_str());
        } else if (detail.empty()) {
            std::fprintf(stderr, "%s: %s: %s\n", kProgram, QuotedName(path).c_str(), text.c_str());
        } else {
            std::fprintf(stderr, "%s: %s: %s (%s)\n", kProgram, QuotedName(path).c_str(),
                         text.c_str(), detail.c_str());
        }
    }
};

class FixedOption : public ITransparencyOption {
public:
    explicit FixedOption(bool transparent) : transparent_(transparent) {}
    bool IsTransparentBackColor() override { return transparent_; }

private:
    bool transparent_;
};

int UsageError(const char* what, const char* argument) {
    std::fprintf(stderr, "%s: %s '%s'\n%sTry '%s --help' for more information.\n", kProgram, what,
                 argument, kUsage, kProgram);
    return kExitUsage;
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

// A job count: a whole number from 1 up; 0 when the text is none.
int ParseJobs(const char* text) {
    if (*text == '\0') return 0;
    long value = 0;
    for (; *text != '\0'; ++text) {
        if (*text < '0' || *text > '9') return 0;
        value = value * 10 + (*text - '0');
        if (value > kMaxJobs) value = kMaxJobs;
    }
    return static_cast<int>(value);
}

int DefaultJobs() {
    const unsigned processors = std::thread::hardware_concurrency();
    return processors == 0 ? 1 : static_cast<int>(std::min<unsigned>(processors, kMaxJobs));
}

}  // namespace

int main(int argc, char** argv) {
    PrepareProcessSignals();
    bool transparent = false;
    OutputChoices choices;
    constexpr char kNameEncoding[] = "--name-encoding=";
    int jobs = DefaultJobs();
    bool sync = false;
    std::vector<std::string> files;
    bool optionsDone = false;
    for (int i = 1; i < argc; ++i) {
        const char* argument = argv[i];
        if (optionsDone || argument[0] != '-' || std::strcmp(argument, "-") == 0) {
            files.emplace_back(argument);
        } else if (std::strcmp(argument, "--") == 0) {
            optionsDone = true;
        } else if (std::strcmp(argument, "-t") == 0 ||
                   std::strcmp(argument, "--transparent") == 0) {
            transparent = true;
        } else if (std::strcmp(argument, "--unicode-names") == 0) {
            choices.unicodeNames = true;
        } else if (std::strncmp(argument, kNameEncoding, sizeof kNameEncoding - 1) == 0) {
            choices.nameEncoding = argument + sizeof kNameEncoding - 1;
            try {
                base::CodePageDecoder check(choices.nameEncoding);
            } catch (const base::Error&) {
                return UsageError("unknown name encoding", argument);
            }
        } else if (std::strcmp(argument, "--preview") == 0) {
            choices.preview = true;
        } else if (std::strcmp(argument, "--rle") == 0) {
            choices.rle = true;
        } else if (std::strcmp(argument, "-j") == 0 || std::strcmp(argument, "--jobs") == 0) {
            if (i + 1 == argc) return UsageError("option requires an argument", argument);
            jobs = ParseJobs(argv[++i]);
            if (jobs == 0) return UsageError("invalid job count", argv[i]);
        } else if (std::strncmp(argument, "--jobs=", 7) == 0 ||
                   (std::strncmp(argument, "-j", 2) == 0 && argument[2] != '\0')) {
            jobs = ParseJobs(argument + (argument[1] == '-' ? 7 : 2));
            if (jobs == 0) return UsageError("invalid job count", argument);
        } else if (std::strcmp(argument, "--sync") == 0) {
            sync = true;
        } else if (std::strcmp(argument, "--help") == 0) {
            std::fputs(kUsage, stdout);
            std::fputs(kHelp, stdout);
            return CheckedStdout(0);
        } else if (std::strcmp(argument, "--version") == 0) {
            std::fputs(kVersion, stdout);
            return CheckedStdout(0);
        } else if (argument[1] == '-') {
            return UsageError("unrecognized option", argument);
        } else {
            return UsageError("invalid option", argument);
        }
    }
    if (files.empty()) {
        std::fprintf(stderr, "%s: missing FILE\n%sTry '%s --help' for more information.\n",
                     kProgram, kUsage, kProgram);
        return kExitUsage;
    }

    ConsoleMessageSink messages;
    FixedOption option(transparent);
#ifdef _WIN32
    const PathCodePage codePage = SystemPathCodePage();
#else
    const PathCodePage codePage = PathCodePage::Utf8;
#endif
    CMRV2PSDDlg dialog(messages, option, codePage);
    dialog.SetOutputChoices(choices);
    dialog.SetJobs(jobs);
    dialog.SetSync(sync);
    for (const std::string& file : files) {
        if (!HasMrvExtension(file, codePage)) {
            std::fprintf(stderr, "%s: %s: skipped (not a .mrv file)\n", kProgram,
                         QuotedName(file).c_str());
        }
    }
    const CMRV2PSDDlg::DropResult result = dialog.OnDropFiles(files);
    return CheckedStdout(result.converted == result.mrvFiles ? 0 : kExitFailure);
}
