// The real mrv2psd in the hostile situations a user or a script can put it in: a FIFO among
// the files, a signal in the middle of a large write, several runs on the same document at
// once, a file size limit set by the shell, tiny files that ask for gigabytes, and the memory
// and process limits of a container. Whatever happens, nothing is left behind, nothing blocks,
// and the files after a failure are converted.

#include <gtest/gtest.h>

#ifndef _WIN32

#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "ConvertSupport.h"
#include "TestFiles.h"
#include "TestPaths.h"
#include "base/OutputFile.h"
#include "convert/DropBatch.h"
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
            const std::string script = shell + " " + testpaths::CliPath() + " \"$@\"";
            argv[2] = script.c_str();
            for (const std::string& arg : args) argv.push_back(arg.c_str());
            argv.push_back(nullptr);
            ::execv("/bin/sh", const_cast<char* const*>(argv.data()));
        } else {
            std::vector<const char*> argv = {"mrv2psd"};
            for (const std::string& arg : args) argv.push_back(arg.c_str());
            argv.push_back(nullptr);
            ::execv(testpaths::CliPath().c_str(), const_cast<char* const*>(argv.data()));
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

// A signal between the output's name and its last swatch file's: the three files appear all or
// none. A child process converts with a hook that signals it right after the n-th name given
// (the output, its .aco, its .gpl), in the converting thread or to the process from another;
// the file converted before it keeps all three.
TEST(ProcessSafety, ASignalAmongTheSwatchFilesLeavesNoneOfThatFile) {
    const std::set<std::string> before = {"a.mrv", "b.mrv", "a.psd", "a.aco", "a.gpl"};
    for (const bool fromOtherThread : {false, true}) {
        for (const int stopAt : {1, 2, 3}) {
            for (const int signal : {SIGTERM, SIGINT}) {
                SCOPED_TRACE(testing::Message()
                             << strsignal(signal) << " after name " << stopAt
                             << (fromOtherThread ? ", from another thread" : ""));
                testfiles::TempDir dir;
                MrvFile(converttest::TwoPageDocument()).WriteTo(dir.Path("a.mrv").string());
                MrvFile(converttest::TwoPageDocument()).WriteTo(dir.Path("b.mrv").string());
                const pid_t pid = ::fork();
                if (pid == 0) {
                    sigset_t none;
                    sigemptyset(&none);
                    ::sigprocmask(SIG_SETMASK, &none, nullptr);
                    ::signal(signal, SIG_DFL);
                    int named = 0;
                    const base::OutputFile::AfterCommit hook([&](const std::string& path) {
                        if (path.find("b.") == std::string::npos || ++named != stopAt) return;
                        if (!fromOtherThread) {
                            ::raise(signal);
                        } else {
                            std::thread([signal] { ::kill(::getpid(), signal); }).join();
                        }
                        // The handler may run on another thread: the process ends meanwhile.
                        for (;;) ::pause();
                    });
                    converttest::RecordingSink messages;
                    convert::DropBatch batch(messages);
                    convert::ConversionOptions options;
                    options.swatches = true;
                    batch.OnDropFiles({dir.Path("a.mrv").string(), dir.Path("b.mrv").string()},
                                      options);
                    ::_exit(0);  // not stopped: the test fails
                }
                int status = 0;
                ASSERT_EQ(::waitpid(pid, &status, 0), pid);
                EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == signal) << status;
                EXPECT_EQ(NamesIn(dir.path()), before);
            }
        }
    }
}

// A control group of the test's own for one controller ("memory", "pids"), made below the
// group the test runs in (version 1: that controller's own hierarchy; version 2: the unified
// one, where the controller is offered to the groups below) and removed again at the end.
// Where the machine does not let the test make one and move a process into it (no such
// controller, not root, a container that hides its groups), Unusable() says why.
class ControlGroup {
public:
    // `settings`: a file of the group and what to write to it, for each version.
    struct Setting {
        const char* v1File;
        const char* v2File;
        std::string value;
    };

    ControlGroup(const std::string& controller, const std::vector<Setting>& settings) {
        static std::atomic<int> made{0};
        std::ifstream file("/proc/self/cgroup");
        std::string line;
        std::string parent;
        bool v2 = false;
        while (std::getline(file, line)) {
            const std::size_t first = line.find(':');
            const std::size_t second = line.find(':', first + 1);
            if (first == std::string::npos || second == std::string::npos) continue;
            std::istringstream names(line.substr(first + 1, second - first - 1));
            std::string name;
            while (std::getline(names, name, ',')) {
                if (name == controller) {
                    parent = "/sys/fs/cgroup/" + controller + line.substr(second + 1);
                    v2 = false;
                }
            }
            if (parent.empty() && line.compare(0, 3, "0::") == 0 &&
                fs::exists("/sys/fs/cgroup/cgroup.controllers")) {
                parent = "/sys/fs/cgroup" + line.substr(3);
                v2 = true;
            }
        }
        if (parent.empty()) {
            unusable_ = "no " + controller + " control group here";
            return;
        }
        const std::string path =
            parent + "/mrv2psd-test-" + std::to_string(::getpid()) + "-" + std::to_string(made++);
        if (::mkdir(path.c_str(), 0755) != 0) {
            unusable_ = "cannot make a group in " + parent + ": " + std::strerror(errno);
            return;
        }
        path_ = path;
        for (const Setting& setting : settings) {
            const std::string name = path_ + "/" + (v2 ? setting.v2File : setting.v1File);
            std::ofstream out(name);
            if (!(out << setting.value << std::flush)) {
                unusable_ = "cannot write " + name;
                return;
            }
        }
        // A process moved in and out again: the one the test starts will move as well.
        const pid_t pid = ::fork();
        if (pid == 0) {
            std::ofstream procs(path_ + "/cgroup.procs");
            ::_exit(procs << ::getpid() << std::flush ? 0 : 1);
        }
        int status = 0;
        if (pid < 0 || ::waitpid(pid, &status, 0) != pid || !WIFEXITED(status) ||
            WEXITSTATUS(status) != 0) {
            unusable_ = "cannot move a process into " + path_;
        }
    }
    ControlGroup(const ControlGroup&) = delete;
    ControlGroup& operator=(const ControlGroup&) = delete;
    ~ControlGroup() {
        if (path_.empty()) return;
        // Its last process may take a moment to leave it after it is waited for.
        for (int attempt = 0; attempt < 100 && ::rmdir(path_.c_str()) != 0 && errno == EBUSY;
             ++attempt) {
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
    }

    // Why the test cannot use a group here; empty when it can.
    const std::string& Unusable() const { return unusable_; }
    const std::string& Path() const { return path_; }

    // What a Child's shell runs first to move itself into the group before it execs mrv2psd.
    std::string Enter() const { return "echo $$ > '" + path_ + "/cgroup.procs' &&"; }

private:
    std::string path_;
    std::string unusable_;
};

// What a run did: its status, its words and the files it wrote into `out`, which it empties.
struct RunResult {
    Finished run;
    std::map<std::string, testfiles::Bytes> outputs;
};

RunResult RunInto(const fs::path& dir, const std::vector<std::string>& args,
                  const std::string& shell = std::string()) {
    RunResult result;
    fs::remove_all(dir / "out");
    Child child(dir, args, shell);
    result.run = child.Wait();
    std::error_code error;
    if (fs::is_directory(dir / "out", error)) {
        for (const std::string& name : NamesIn(dir / "out")) {
            result.outputs[name] = testfiles::ReadBytes(dir / "out" / name);
        }
    }
    fs::remove_all(dir / "out");
    return result;
}

void ExpectSameRun(const RunResult& got, const RunResult& expected) {
    EXPECT_EQ(got.run.signal, expected.run.signal);
    EXPECT_EQ(got.run.exitCode, expected.run.exitCode);
    EXPECT_EQ(got.run.out, expected.run.out);
    EXPECT_EQ(got.run.err, expected.run.err);
    std::set<std::string> gotNames, expectedNames;
    for (const auto& [name, bytes] : got.outputs) gotNames.insert(name);
    for (const auto& [name, bytes] : expected.outputs) expectedNames.insert(name);
    EXPECT_EQ(gotNames, expectedNames);
    EXPECT_TRUE(got.outputs == expected.outputs);
}

// A container's memory limit: the group's page cache (the files it read and wrote, here a file
// as large as most of the limit, written just before) is room, and a document whose peak fits
// the limit with a margin converts as without a limit; one that does not is refused with what
// it takes and what the limit leaves, before the kernel would end the process.
TEST(ProcessSafety, AMemoryLimitConvertsWhatFitsWhateverThePageCacheHolds) {
    constexpr std::uint64_t MB = 1000 * 1000;
    testfiles::TempDir dir;
    // 16 layers of 1024 x 1024: a peak of about 35 MB, the program's own 4 MB included.
    MrvFile(Square(1024, 16)).WriteTo(dir.Path("x.mrv").string());
    const std::vector<std::string> args = {"-o", "out", "x.mrv"};
    const RunResult unlimited = RunInto(dir.path(), args);
    ASSERT_EQ(unlimited.run.exitCode, 0) << unlimited.run.err;
    ASSERT_EQ(unlimited.outputs.size(), 1u);

    const struct {
        const char* what;
        std::uint64_t limit;
        std::uint64_t filler;  // bytes written into the group's page cache first
        bool converts;
    } cases[] = {
        {"a fresh group of twice the peak", 70 * MB, 0, true},
        {"its page cache nearly full", 100 * MB, 90 * MB, true},
        {"a group below the peak", 30 * MB, 0, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const ControlGroup group(
            "memory", {{"memory.limit_in_bytes", "memory.max", std::to_string(c.limit)}});
        if (!group.Unusable().empty()) GTEST_SKIP() << group.Unusable();
        const std::string filler =
            c.filler == 0 ? std::string()
                          : " head -c " + std::to_string(c.filler) + " /dev/zero > filler &&";
        const RunResult limited = RunInto(dir.path(), args, group.Enter() + filler + " exec");
        fs::remove(dir.Path("filler"));
        if (c.converts) {
            ExpectSameRun(limited, unlimited);
            continue;
        }
        EXPECT_EQ(limited.run.signal, 0);
        EXPECT_EQ(limited.run.exitCode, 1);
        EXPECT_EQ(limited.run.out, "");
        const std::string start =
            std::string("mrv2psd: x.mrv: ") + convert::kLoadFailed + " (not enough memory: needs ";
        EXPECT_EQ(limited.run.err.substr(0, start.size()), start) << limited.run.err;
        EXPECT_NE(limited.run.err.find("that the control group's memory limit leaves))\n"),
                  std::string::npos)
            << limited.run.err;
        EXPECT_TRUE(limited.outputs.empty());
    }
}

// A container's limit on processes (its threads among them): the run gets fewer threads than
// it asks for, down to none besides its own, and does and says what it does with all of them.
TEST(ProcessSafety, AProcessCountLimitChangesNothingButTheThreads) {
    testfiles::TempDir dir;
    MrvFile(converttest::TwoPageDocument()).WriteTo(dir.Path("a.mrv").string());
    MrvFile(converttest::TwoPageDocument()).WriteTo(dir.Path("b.mrv").string());
    MrvFile(converttest::ManyLayerDocument()).WriteTo(dir.Path("big.mrv").string());
    testfiles::WriteBytes(dir.Path("broken.mrv"), {'n', 'o', 't', ' ', 'm', 'r', 'v'});
    const std::vector<std::vector<std::string>> runs = {
        {"-o", "out", "-j", "2", "--swatches", "a.mrv", "big.mrv", "broken.mrv", "b.mrv"},
        {"-o", "out", "-j", "1", "big.mrv"},
        {"-o", "out", "-j", "4", "-v", "big.mrv", "a.mrv", "b.mrv"},
    };
    for (const std::vector<std::string>& args : runs) {
        const RunResult unlimited = RunInto(dir.path(), args);
        ASSERT_FALSE(unlimited.outputs.empty()) << unlimited.run.err;
        for (const int tasks : {1, 2, 3}) {
            SCOPED_TRACE(testing::Message() << args[3] << " jobs, at most " << tasks << " tasks");
            const ControlGroup group("pids", {{"pids.max", "pids.max", std::to_string(tasks)}});
            if (!group.Unusable().empty()) GTEST_SKIP() << group.Unusable();
            // A sanitized build's leak check needs a thread of its own at exit, which the limit
            // refuses as it refuses the program's: the limited run goes without it.
            ExpectSameRun(RunInto(dir.path(), args,
                                  group.Enter() +
                                      " ASAN_OPTIONS=${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0"
                                      " exec"),
                          unlimited);
            if (tasks == 1) {
                // The limit did refuse threads ("max N": the starts it refused).
                std::ifstream events(group.Path() + "/pids.events");
                std::string key;
                long refused = 0;
                EXPECT_TRUE(events >> key >> refused && key == "max" && refused > 0)
                    << key << " " << refused;
            }
        }
    }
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
