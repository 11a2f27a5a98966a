// The real mrv2psd in the hostile situations a user or a script can put it in: a FIFO among
// the files, a signal in the middle of a large write, several runs on the same document at
// once, a file size limit set by the shell, and tiny files that ask for gigabytes. Whatever
// happens, nothing is left behind, nothing blocks, and the files after a failure are converted.

#include <gtest/gtest.h>

#ifndef _WIN32

#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "ConvertSupport.h"
#include "TestFiles.h"
#include "convert/Messages.h"
#include "fuzz/CrashCases.h"
#include "mrvwriter/MrvWriter.h"

namespace {

namespace fs = std::filesystem;
using mrvwriter::MrvDocument;
using mrvwriter::MrvFile;
using testfiles::NamesIn;

constexpr auto kPatience = std::chrono::seconds(60);

struct Finished {
    int exitCode = -1;  // -1 when ended by a signal
    int signal = 0;
    long peakKib = 0;  // the child's peak resident set
    std::string out;
    std::string err;
};

// A mrv2psd started in `dir` the way a terminal starts it: every signal at its default action
// and unblocked (unlike a shell's background job, which ignores SIGINT), no core files.
class Child {
public:
    Child(const fs::path& dir, const std::vector<std::string>& args,
          const std::string& shell = std::string(), int stdinFd = -1)
        : out_(logs_.Path("out")), err_(logs_.Path("err")) {
        pid_ = ::fork();
        if (pid_ != 0) return;
        const int outFd = ::open(out_.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        const int errFd = ::open(err_.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        const int inFd = stdinFd >= 0 ? stdinFd : ::open("/dev/null", O_RDONLY);
        sigset_t none;
        sigemptyset(&none);
        const rlimit noCore{0, 0};
        if (outFd < 0 || errFd < 0 || inFd < 0 || ::dup2(outFd, 1) < 0 || ::dup2(errFd, 2) < 0 ||
            ::dup2(inFd, 0) < 0 || ::chdir(dir.c_str()) != 0 ||
            ::setrlimit(RLIMIT_CORE, &noCore) != 0 ||
            ::sigprocmask(SIG_SETMASK, &none, nullptr) != 0) {
            ::_exit(120);
        }
        for (int signal = 1; signal < NSIG; ++signal) ::signal(signal, SIG_DFL);
        if (!shell.empty()) {
            // sh -c 'SHELL "$@"' mrv2psd ARGS...: the shell sets up, then execs the program.
            std::vector<const char*> argv = {"sh", "-c", nullptr, "mrv2psd"};
            const std::string script = shell + " " + MRV2PSD_CLI_PATH + " \"$@\"";
            argv[2] = script.c_str();
            for (const std::string& arg : args) argv.push_back(arg.c_str());
            argv.push_back(nullptr);
            ::execv("/bin/sh", const_cast<char* const*>(argv.data()));
        } else {
            std::vector<const char*> argv = {"mrv2psd"};
            for (const std::string& arg : args) argv.push_back(arg.c_str());
            argv.push_back(nullptr);
            ::execv(MRV2PSD_CLI_PATH, const_cast<char* const*>(argv.data()));
        }
        ::_exit(121);
    }
    Child(const Child&) = delete;
    Child& operator=(const Child&) = delete;
    ~Child() {
        if (pid_ > 0 && !waited_) {
            ::kill(pid_, SIGKILL);
            Wait();
        }
    }

    pid_t Pid() const { return pid_; }

    // Waits at most kPatience; a child still running then is killed and the test fails.
    Finished Wait() {
        Finished finished;
        int status = 0;
        rusage usage{};
        const auto deadline = std::chrono::steady_clock::now() + kPatience;
        for (;;) {
            const pid_t done = ::wait4(pid_, &status, WNOHANG, &usage);
            if (done == pid_) break;
            if (std::chrono::steady_clock::now() > deadline) {
                ADD_FAILURE() << "mrv2psd still runs after " << kPatience.count() << " s";
                ::kill(pid_, SIGKILL);
                ::wait4(pid_, &status, 0, &usage);
                break;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        waited_ = true;
        finished.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        finished.signal = WIFSIGNALED(status) ? WTERMSIG(status) : 0;
        finished.peakKib = usage.ru_maxrss;
        finished.out = Text(out_);
        finished.err = Text(err_);
        return finished;
    }

private:
    static std::string Text(const fs::path& path) {
        std::error_code error;
        if (!fs::exists(path, error)) return std::string();
        const testfiles::Bytes bytes = testfiles::ReadBytes(path);
        return std::string(bytes.begin(), bytes.end());
    }

    testfiles::TempDir logs_{"mrv2psd-logs"};  // outside the folder the test looks at
    fs::path out_;
    fs::path err_;
    pid_t pid_ = -1;
    bool waited_ = false;
};

std::string Error(const std::string& path, const char* text, const std::string& reason) {
    return "mrv2psd: " + path + ": " + text + " (" + reason + ")\n";
}

// `layers` layers of side x side pixels on one page, with a pattern that compresses well.
MrvDocument Square(int side, int layers) {
    MrvDocument document;
    document.palettes.push_back(
        {0, {mrvwriter::Color::Rgb(9, 8, 7), mrvwriter::Color::Rgb(200, 100, 50)}, {}});
    mrvwriter::MrvPage page;
    page.name = "page";
    page.width = static_cast<std::uint16_t>(side);
    page.height = static_cast<std::uint16_t>(side);
    for (int i = 0; i < layers; ++i) {
        mrvwriter::MrvLayer layer{"layer " + std::to_string(i), true, {}, {}};
        layer.pixels.resize(static_cast<std::size_t>(side) * side);
        for (std::size_t p = 0; p < layer.pixels.size(); ++p) {
            layer.pixels[p] = static_cast<unsigned char>((p / 97 + i) & 1);
        }
        page.layers.push_back(std::move(layer));
    }
    document.pages.push_back(std::move(page));
    return document;
}

TEST(ProcessSafety, AFifoOrATerminalIsRefusedWithoutWaiting) {
    testfiles::TempDir dir;
    ASSERT_EQ(::mkfifo(dir.Path("fifo.mrv").c_str(), 0600), 0);
    fs::create_symlink(dir.Path("fifo.mrv"), dir.Path("link.mrv"));
    fs::create_symlink("/dev/stdin", dir.Path("stdin.mrv"));
    MrvFile(converttest::TwoPageDocument()).WriteTo(dir.Path("good.mrv").string());
    // Standard input is a pipe whose writer stays open: reading it would wait for ever.
    int pipeFds[2];
    ASSERT_EQ(::pipe(pipeFds), 0);
    Child child(dir.path(), {"fifo.mrv", "link.mrv", "stdin.mrv", "good.mrv"}, std::string(),
                pipeFds[0]);
    ::close(pipeFds[0]);
    const Finished run = child.Wait();
    ::close(pipeFds[1]);
    EXPECT_EQ(run.exitCode, 1);
    const std::string reason = "not a regular file";
    EXPECT_EQ(run.err, Error("fifo.mrv", convert::kLoadFailed, reason) +
                           Error("link.mrv", convert::kLoadFailed, reason) +
                           Error("stdin.mrv", convert::kLoadFailed, reason));
    EXPECT_EQ(run.out, "1個のファイルを変換しました。\n");
    EXPECT_TRUE(fs::exists(dir.Path("good.psd")));
}

// True once the child holds a file open in `dir` other than its source: its output, named or
// not ("#123 (deleted)" for an unnamed one).
bool WritesIn(pid_t pid, const fs::path& dir) {
    std::error_code error;
    for (const auto& entry :
         fs::directory_iterator("/proc/" + std::to_string(pid) + "/fd", error)) {
        const fs::path target = fs::read_symlink(entry.path(), error);
        if (!error && target.string().rfind(dir.string() + "/", 0) == 0 &&
            target.filename() != "big.mrv") {
            return true;
        }
    }
    return false;
}

TEST(ProcessSafety, ASignalDuringALargeWriteLeavesNothing) {
    testfiles::TempDir dir;
    // 16 layers of 2048 x 2048: a 268 MB output, written over a good fraction of a second.
    MrvFile(Square(2048, 16)).WriteTo(dir.Path("big.mrv").string());
    for (const int signal : {SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGPIPE, SIGKILL}) {
        SCOPED_TRACE(strsignal(signal));
        Child child(dir.path(), {"big.mrv"});
        const auto deadline = std::chrono::steady_clock::now() + kPatience;
        while (!WritesIn(child.Pid(), dir.path()) && std::chrono::steady_clock::now() < deadline) {
            std::this_thread::sleep_for(std::chrono::microseconds(500));
        }
        ASSERT_TRUE(WritesIn(child.Pid(), dir.path()));
        ::kill(child.Pid(), signal);
        const Finished run = child.Wait();
        EXPECT_EQ(run.signal, signal);
        EXPECT_EQ(NamesIn(dir.path()), std::set<std::string>{"big.mrv"});
    }
}

TEST(ProcessSafety, RunsOnTheSameDocumentAtOnceEachWriteTheirOwnFile) {
    testfiles::TempDir dir;
    MrvFile(Square(256, 4)).WriteTo(dir.Path("pic.mrv").string());
    constexpr int kRounds = 20;
    for (const int processes : {2, 4}) {
        for (int round = 0; round < kRounds; ++round) {
            SCOPED_TRACE(std::to_string(processes) + " processes, round " + std::to_string(round));
            std::vector<std::unique_ptr<Child>> children;
            for (int i = 0; i < processes; ++i) {
                children.push_back(
                    std::make_unique<Child>(dir.path(), std::vector<std::string>{"pic.mrv"}));
            }
            for (auto& child : children) {
                const Finished run = child->Wait();
                EXPECT_EQ(run.exitCode, 0) << run.err;
            }
            std::set<std::string> expected = {"pic.mrv", "pic.psd"};
            for (int i = 0; i + 1 < processes; ++i) {
                expected.insert("pic (" + std::to_string(i) + ").psd");
            }
            ASSERT_EQ(NamesIn(dir.path()), expected);
            const testfiles::Bytes first = testfiles::ReadBytes(dir.Path("pic.psd"));
            for (int i = 0; i + 1 < processes; ++i) {
                const fs::path other = dir.Path("pic (" + std::to_string(i) + ").psd");
                EXPECT_EQ(testfiles::ReadBytes(other), first);
                fs::remove(other);
            }
            fs::remove(dir.Path("pic.psd"));
        }
    }
}

TEST(ProcessSafety, AFileSizeLimitFailsThatFileAndTheRestGoOn) {
    testfiles::TempDir dir;
    MrvFile(Square(400, 2)).WriteTo(dir.Path("big.mrv").string());  // about 1.3 MB of output
    MrvFile(converttest::TwoPageDocument()).WriteTo(dir.Path("small.mrv").string());
    // The shell's own limit (in blocks of 512 or 1024 bytes, whichever it counts): the program
    // starts with SIGXFSZ at its default action, which would kill it.
    // Plain: raw channels, whose size the limit is set against.
    Child child(dir.path(), {"--plain", "big.mrv", "small.mrv"}, "ulimit -f 200 && exec");
    const Finished run = child.Wait();
    EXPECT_EQ(run.signal, 0);
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_EQ(run.err, Error("big.mrv", convert::kUnexpected, "File too large"));
    EXPECT_EQ(run.out, "1個のファイルを変換しました。\n");
    EXPECT_EQ(NamesIn(dir.path()), (std::set<std::string>{"big.mrv", "small.mrv", "small.psd"}));
}

// The swatch files are written once the output is complete: when one of them fails, the
// output goes again, and the file has failed as a failed output would.
TEST(ProcessSafety, AFailedSwatchFileTakesItsOutputWithIt) {
    testfiles::TempDir dir;
    // Four palettes of 256 colours and two small pages: a Photoshop file of about a kilobyte,
    // swatch files of 30 KB and more.
    MrvDocument document = converttest::TwoPageDocument();
    document.palettes.assign(4, {7, std::vector<mrvwriter::Color>(256), {}});
    MrvFile(document).WriteTo(dir.Path("pic.mrv").string());
    MrvFile(converttest::TwoPageDocument()).WriteTo(dir.Path("small.mrv").string());
    Child child(dir.path(), {"--swatches", "pic.mrv", "small.mrv"}, "ulimit -f 16 && exec");
    const Finished run = child.Wait();
    EXPECT_EQ(run.signal, 0);
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_EQ(run.err, Error("pic.mrv", convert::kUnexpected, "File too large"));
    EXPECT_EQ(NamesIn(dir.path()), (std::set<std::string>{"pic.mrv", "small.mrv", "small.psd",
                                                          "small.aco", "small.gpl"}));
}

// Files of about a hundred bytes that declare gigabytes: each ends in its message, refused
// once loaded, or converted as far as the data that is really there, and the process never
// comes near what the file asks for.
TEST(ProcessSafety, TinyFilesAskingForGigabytesStaySmall) {
    constexpr long kCapKib = 200 * 1024;
    const auto pageOf = [](int width, int height, int layers) {
        return MrvFile(mrvfuzz::OnePage(static_cast<std::uint16_t>(width),
                                        static_cast<std::uint16_t>(height), layers));
    };
    MrvFile declares4Gib = pageOf(2, 2, 1);
    declares4Gib.payloadSize = 0xFFFFFFFFu;
    const struct {
        const char* what;
        MrvFile file;
        const char* message;
        const char* reason;
    } cases[] = {
        {"a 4 GiB payload", declares4Gib, convert::kLoadFailed, "payload size 4294967295 > "},
        {"a 65535 x 32767 page, 3 layers", pageOf(65535, 32767, 3), convert::kUnexpected,
         "page width 65535 > 30000"},
        {"64 layers of 65535 x 32767", pageOf(65535, 32767, 64), convert::kUnexpected,
         "page width 65535 > 30000"},
        // Stores are charged at their declared size (27 GB) before any is filled.
        {"a 30000 x 30000 page, 30 layers", pageOf(30000, 30000, 30), convert::kLoadFailed,
         "not enough memory"},
        {"40000 layers", pageOf(1, 1, 40000), convert::kUnexpected, "40002 layers > 32767"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        testfiles::TempDir dir;
        c.file.WriteTo(dir.Path("x.mrv").string());
        Child child(dir.path(), {"x.mrv"});
        const Finished run = child.Wait();
        EXPECT_EQ(run.exitCode, 1);
        const std::string start = std::string("mrv2psd: x.mrv: ") + c.message + " (" + c.reason;
        EXPECT_EQ(run.err.substr(0, start.size()), start) << run.err;
        EXPECT_LT(run.peakKib, kCapKib);
        EXPECT_EQ(NamesIn(dir.path()), std::set<std::string>{"x.mrv"});
    }
}

}  // namespace

#endif  // _WIN32
