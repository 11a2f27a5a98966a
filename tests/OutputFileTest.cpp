/*
 * Exercises base::OutputFile and the PSD writing built on it: bytes go to a temporary, and Commit
 * gives them their final name without replacing a file that has it. The parameterized tests run
 * once with the unnamed temporary requested and once without, through the options that Options()
 * builds. Expected failures are compared as errno values taken by ErrnoOf. Scenarios that kill or
 * restrict the process run in a fork through InChild, and the exit status carries the verdict
 * back. Folder listings then show whether a temporary was left behind.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>
#ifndef _WIN32
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdint>
#include <functional>
#include <future>
#include <random>
#include <set>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

#include "PSDTestSupport.h"
#include "base/NamedTemporaries.h"
#include "base/OutputFile.h"
#include "base/OutputFileOptions.h"
#include "base/SystemError.h"
#include "oracle/CPSDDocument.h"
#include "oracle/OracleConversion.h"
#include "psd/MemorySink.h"
#include "psd/PSDFormatError.h"
#include "psd/PSDWriter.h"

using psdtest::Bytes;
using psdtest::File;
using testfiles::NamesIn;
using testfiles::TempDir;

namespace {

// Content of files that were there first. Comparing against it after a refused commit or move
// shows that the existing file kept its bytes.
const Bytes kOriginal = {'k', 'e', 'e', 'p'};

// Turns a thrown base::SystemError into its code and a normal return into 0, so a test expecting
// EEXIST also fails when nothing is thrown. Exceptions of other types pass through to the caller.
int ErrnoOf(const std::function<void()>& action) {
    try {
        action();
    } catch (const base::SystemError& error) {
        return error.code().value();
    }
    return 0;
}

#ifndef _WIN32
// Runs `child` in a forked process and returns its exit status (or -signal).
int InChild(const std::function<int()>& child) {
    // The child works on a copy of the parent's memory: it can read what the lambda captured by
    // reference, but its changes to those variables are lost. Results must travel in the return
    // value.
    const pid_t pid = ::fork();
    if (pid == 0) {
        // Stays 99 when `child` throws, which keeps that case apart from the values the tests
        // return themselves: 0, 1, 97, 98 and 10 to 13.
        int status = 99;
        try {
            status = child();
        } catch (...) {
        }
        ::_exit(status);
    }
    int status = 0;
    ::waitpid(pid, &status, 0);
    // Exit statuses are 0 or more and signal numbers are positive, so the sign tells them apart: a
    // child ended by SIGTERM (15) yields -15.
    return WIFEXITED(status) ? WEXITSTATUS(status) : -WTERMSIG(status);
}
#endif

// Builds a square one-layer document whose content depends on `side` alone, so two calls with the
// same side can stand for the same picture.
CPSDDocument SmallDocument(int side) {
    CPSDDocument document;
    document.width = side;
    document.height = side;
    auto layer = document.AddLayer({0, 0, side, side}, psd::PSDLayerKind::Normal, 1, "x");
    for (std::size_t i = 0; i < layer->pixels.size(); ++i) {
        // The cast keeps the value modulo 256: byte 36 is 252 and byte 37 is 259 - 256 = 3.
        // Neighbouring bytes differ, so shifted or swapped data would show up in a comparison.
        layer->pixels[i] = static_cast<unsigned char>(i * 7);
    }
    return document;
}

TEST(OutputFileTest, BufferedWritesAndSeeksGiveTheSameBytesAsMemory) {
    // Sizes around the buffer's: direct writes, writes that spill, seeks inside and outside
    // the buffered span.
    for (std::size_t bufferSize : {0, 1, 7, 64, 1 << 20}) {
        SCOPED_TRACE(bufferSize);
        TempDir dir;
        psd::MemorySink memory;
        // The fixed seed replays the same sequence of writes and seeks for each buffer size, so a
        // failure at one size can be reproduced and compared with the others.
        std::mt19937 random(1234);
        {
            base::OutputFile file(File(dir, "out.psd"), bufferSize);
            Bytes block(300);
            for (int step = 0; step < 2000; ++step) {
                const unsigned action = random() % 10;
                if (action < 7) {
                    // Action 0 picks 0 to 299 bytes and actions 1 to 6 pick 0 to 8, so small
                    // writes dominate and empty ones occur as well.
                    const std::size_t size = random() % (action == 0 ? block.size() : 9);
                    for (auto& b : block) b = static_cast<unsigned char>(random());
                    file.Write(block.data(), size);
                    memory.Write(block.data(), size);
                } else {
                    const std::uint64_t end = memory.Bytes().size();
                    // Action 9 returns to the end so that the file goes on growing; 7 and 8 land
                    // anywhere from 0 to the end inclusive. No seek goes past the end, so what a
                    // gap would contain is not tested.
                    const std::uint64_t to = action == 9 ? end : random() % (end + 1);
                    file.Seek(to);
                    memory.Seek(to);
                }
                ASSERT_EQ(file.Tell(), memory.Tell());
            }
            file.Commit();
        }
        EXPECT_EQ(testfiles::ReadBytes(File(dir, "out.psd")), memory.Bytes());
        EXPECT_EQ(NamesIn(dir.path()), std::set<std::string>{"out.psd"});
    }
}

// Both ways to a file: the unnamed temporary (where the system has one) and the named one.
class OutputFileKinds : public ::testing::TestWithParam<bool> {
protected:
    base::OutputFileOptions Options() const {
        base::OutputFileOptions options;
        options.unnamedTemporary = GetParam();
        return options;
    }
    // Named here because the options are the third constructor argument, so the buffer size has to
    // be passed even where the default will do.
    static constexpr std::size_t kBuffer = base::OutputFile::kDefaultBufferSize;
};

INSTANTIATE_TEST_SUITE_P(Temporary, OutputFileKinds, ::testing::Values(true, false),
                         [](const ::testing::TestParamInfo<bool>& info) {
                             return std::string(info.param ? "Unnamed" : "Named");
                         });

TEST_P(OutputFileKinds, NothingVisibleButTheTemporaryUntilCommit) {
    TempDir dir;
#ifndef _WIN32
    // The permission check at the end depends on the umask: 0666 with the bits of 022 removed is
    // 0644. Fixing it here makes the result independent of the environment the tests run in.
    const mode_t oldMask = ::umask(022);
#endif
    {
        base::OutputFile file(File(dir, "pic.psd"), kBuffer, Options());
        file.Write("8BPS", 4);
        const std::set<std::string> names = NamesIn(dir.path());
#ifdef __linux__
        const bool unnamed = GetParam();
#else
        // Outside Linux a named temporary is expected even when the option asks for an unnamed
        // one.
        const bool unnamed = false;
#endif
        if (unnamed) {
            // The message is evaluated only when the expectation fails, which means there is a
            // name, so begin() is not dereferenced on an empty set.
            EXPECT_TRUE(names.empty()) << *names.begin();
            EXPECT_EQ(file.TemporaryPath(), "");
        } else {
            ASSERT_EQ(names.size(), 1u);
            // rfind with position 0 can match only at the start, which makes this a prefix test.
            // The rest of the temporary's name is left open.
            EXPECT_EQ(names.begin()->rfind(".pic.psd.", 0), 0u) << *names.begin();
            EXPECT_EQ(File(dir, *names.begin()), file.TemporaryPath());
        }
        file.Commit();
        // Commit ends the file's life as an output: a later write has to throw instead of changing
        // the file that is now visible.
        EXPECT_THROW(file.Write("x", 1), base::Error);
    }
    EXPECT_EQ(NamesIn(dir.path()), std::set<std::string>{"pic.psd"});
    EXPECT_EQ(testfiles::ReadBytes(File(dir, "pic.psd")), (Bytes{'8', 'B', 'P', 'S'}));
#ifndef _WIN32
    ::umask(oldMask);
    struct stat info {};
    ASSERT_EQ(::stat(File(dir, "pic.psd").c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0644u);  // as any new file under that umask
#endif
}

TEST_P(OutputFileKinds, AbandonedFileLeavesNothing) {
    TempDir dir;
    {
        // The 100 bytes written below cannot all wait in a 16-byte buffer, so the temporary
        // already holds data when the scope ends without a Commit.
        base::OutputFile file(File(dir, "pic.psd"), 16, Options());
        Bytes big(100, 1);
        file.Write(big.data(), big.size());
    }
    EXPECT_TRUE(NamesIn(dir.path()).empty());
}

TEST_P(OutputFileKinds, ExistingFileIsNeverReplaced) {
    TempDir dir;
    const std::string target = File(dir, "pic.psd");
    {
        base::OutputFile file(target, kBuffer, Options());
        file.Write("new bytes", 9);
        // The name was free when chosen and is taken by the time the output is complete.
        testfiles::WriteBytes(target, kOriginal);
        EXPECT_EQ(ErrnoOf([&] { file.Commit(); }), EEXIST);
    }
    EXPECT_EQ(testfiles::ReadBytes(target), kOriginal);
    EXPECT_EQ(NamesIn(dir.path()), std::set<std::string>{"pic.psd"});

    CPSDDocument document = SmallDocument(2);
    // Here the name is taken before writing starts, and the caller must see the same EEXIST as in
    // the late collision above.
    EXPECT_EQ(ErrnoOf([&] { oracle::WritePSDFile(target, document, Options()); }), EEXIST);
    EXPECT_EQ(testfiles::ReadBytes(target), kOriginal);
    EXPECT_EQ(NamesIn(dir.path()), std::set<std::string>{"pic.psd"});
}

TEST_P(OutputFileKinds, ATakenNameGoesOnWithTheNextOneOffered) {
    TempDir dir;
    testfiles::WriteBytes(File(dir, "a"), kOriginal);
    testfiles::WriteBytes(File(dir, "b"), kOriginal);
    // Offered: b (taken meanwhile), then c; a was the first choice, and taken too.
    std::vector<std::string> offers = {File(dir, "c"), File(dir, "b")};
    base::OutputFileOptions options = Options();
    options.sync = true;
    options.nextPath = [&] {
        std::string next = offers.back();
        offers.pop_back();
        return next;
    };
    {
        base::OutputFile file(File(dir, "a"), kBuffer, options);
        file.Write("new", 3);
        file.Commit();
        // Path() must follow the retries and report the name the file really got, not the one
        // passed to the constructor.
        EXPECT_EQ(file.Path(), File(dir, "c"));
    }
    EXPECT_EQ(NamesIn(dir.path()), (std::set<std::string>{"a", "b", "c"}));
    EXPECT_EQ(testfiles::ReadBytes(File(dir, "a")), kOriginal);
    EXPECT_EQ(testfiles::ReadBytes(File(dir, "b")), kOriginal);
    EXPECT_EQ(testfiles::ReadBytes(File(dir, "c")), (Bytes{'n', 'e', 'w'}));
}

#ifndef _WIN32
TEST_P(OutputFileKinds, PathOfTheLongestLengthTheSystemTakes) {
    // Folders nested until the output's path is PATH_MAX - 1 bytes long: the temporary's
    // name, longer than the output's, must still work.
    TempDir dir;
    std::string folder = dir.path().string();
    const std::string name = "pic.psd";
    while (folder.size() + 1 + name.size() < PATH_MAX - 1) {
        // Room left for one more folder name once both separators and the file name are counted.
        // With a PATH_MAX of 4096 and a folder of 4000 bytes it is 86, which makes the folder 4087
        // bytes and ends the loop. The cap of 200 keeps each component within usual name limits,
        // and the minimum of 1 prevents an empty name, for which mkdir would fail.
        const std::size_t room = PATH_MAX - 1 - folder.size() - 1 - name.size() - 1;
        folder +=
            "/" + std::string(std::min<std::size_t>(200, std::max<std::size_t>(room, 1)), 'd');
        ASSERT_EQ(::mkdir(folder.c_str(), 0700), 0) << folder.size();
    }
    // The run of p fills the path to the exact length. With a PATH_MAX of 4096, a folder of 4087
    // bytes gets 3 of them, and one of 4088, reached when room was 0, gets 2.
    const std::string path =
        folder + "/" + std::string(PATH_MAX - 1 - folder.size() - 1 - 4, 'p') + ".psd";
    ASSERT_EQ(path.size(), static_cast<std::size_t>(PATH_MAX - 1));
    {
        base::OutputFile file(path, kBuffer, Options());
        file.Write("8BPS", 4);
        file.Commit();
    }
    struct stat info {};
    EXPECT_EQ(::stat(path.c_str(), &info), 0);
    EXPECT_EQ(info.st_size, 4);
}

// Every thread's named temporary is removed by each signal whose default ends the process,
// and the signal still ends it; the unnamed one leaves nothing even after SIGKILL.
TEST_P(OutputFileKinds, ATerminationSignalLeavesNothing) {
    std::vector<int> signals = {SIGINT,  SIGTERM, SIGHUP,  SIGQUIT, SIGPIPE,   SIGXCPU, SIGUSR1,
                                SIGUSR2, SIGALRM, SIGABRT, SIGPROF, SIGVTALRM, SIGRTMIN};
#ifdef __linux__
    // SIGKILL cannot be caught, so no handler gets to delete a named file; only the unnamed kind
    // can be held to this.
    if (GetParam()) signals.push_back(SIGKILL);
#endif
    for (const int signal : signals) {
        SCOPED_TRACE(signal);
        TempDir dir;
        const int status = InChild([&] {
            ::signal(signal, SIG_DFL);  // as a program started from a terminal
            // Has to come after the reset to SIG_DFL above, which would otherwise overwrite the
            // handler just installed.
            base::NamedTemporaries::InstallHandlers();
            // Another conversion's output, on a thread of its own that the signal does not hit.
            std::promise<void> created;
            std::thread other([&] {
                base::OutputFile file(File(dir, "other.psd"), 16, Options());
                const Bytes block(1000, 3);
                file.Write(block.data(), block.size());
                created.set_value();
                // pause() returns after a handler has run, hence the loop: leaving the lambda
                // would destroy `file` and remove the temporary by the ordinary route.
                for (;;) ::pause();
            });
            // The thread never finishes, so joining would hang, and destroying a std::thread that
            // is still joinable calls std::terminate.
            other.detach();
            created.get_future().wait();
            base::OutputFile file(File(dir, "pic.psd"), 16, Options());
            const Bytes block(1000, 7);
            file.Write(block.data(), block.size());
            ::raise(signal);
            // Reached only if the signal did not end the process. The status 0 then differs from
            // -signal and the test fails.
            return 0;
        });
        EXPECT_EQ(status, -signal);
        EXPECT_TRUE(NamesIn(dir.path()).empty());
    }
}
#endif

using MoveFunction = void (*)(const std::string&, const std::string&);

TEST(OutputFileTest, BothMovesRefuseATakenNameAndMoveToAFreeOne) {
    const std::pair<const char*, MoveFunction> moves[] = {
        {"rename", &base::OutputFile::MoveNoReplace},
#ifndef _WIN32
        {"link", &base::OutputFile::LinkNoReplace},
#endif
    };
    for (const auto& entry : moves) {
        SCOPED_TRACE(entry.first);
        const MoveFunction move = entry.second;  // a lambda may not capture a structured binding
        TempDir dir;
        testfiles::WriteBytes(File(dir, "a"), {'A'});
        testfiles::WriteBytes(File(dir, "b"), kOriginal);
        // A refused move must leave both sides alone: the source keeps its name and the target its
        // content.
        EXPECT_EQ(ErrnoOf([&] { move(File(dir, "a"), File(dir, "b")); }), EEXIST);
        EXPECT_EQ(testfiles::ReadBytes(File(dir, "a")), (Bytes{'A'}));
        EXPECT_EQ(testfiles::ReadBytes(File(dir, "b")), kOriginal);

        move(File(dir, "a"), File(dir, "c"));
        // The old name must be gone as well. A hard link by itself would leave both a and c.
        EXPECT_EQ(NamesIn(dir.path()), (std::set<std::string>{"b", "c"}));
        EXPECT_EQ(testfiles::ReadBytes(File(dir, "c")), (Bytes{'A'}));
    }
}

TEST(OutputFileTest, FolderThatCannotTakeTheFile) {
    TempDir dir;
    testfiles::WriteBytes(File(dir, "plain"), kOriginal);
    CPSDDocument document = SmallDocument(2);
    EXPECT_EQ(ErrnoOf([&] { oracle::WritePSDFile(File(dir, "missing/pic.psd"), document); }),
              ENOENT);
#ifndef _WIN32
    // "plain" is a regular file used as a folder, which is a different error from a folder that
    // does not exist.
    EXPECT_EQ(ErrnoOf([&] { oracle::WritePSDFile(File(dir, "plain/pic.psd"), document); }),
              ENOTDIR);

    // A folder without write permission; root ignores permissions, so the child gives up
    // root first when it has it.
    ASSERT_EQ(::chmod(dir.path().string().c_str(), 0555), 0);
    // Giving up root cannot be undone, so it happens in a child. The group goes first, because
    // after setuid the process would no longer be allowed to change it. Status 98 means root could
    // not be given up, 1 that the error was not EACCES.
    const int status = InChild([&] {
        if (::geteuid() == 0 && (::setgid(65534) != 0 || ::setuid(65534) != 0)) return 98;
        return ErrnoOf([&] { oracle::WritePSDFile(File(dir, "pic.psd"), document); }) == EACCES ? 0
                                                                                                : 1;
    });
    ASSERT_EQ(::chmod(dir.path().string().c_str(), 0700), 0);
    EXPECT_EQ(status, 0);
#endif
    EXPECT_EQ(NamesIn(dir.path()), std::set<std::string>{"plain"});
}

TEST(OutputFileTest, DocumentBeyondTheFormatCreatesNoFile) {
    TempDir dir;
    CPSDDocument document = SmallDocument(2);
    // One more than the 30000 pixels per side that PSD allows. The layer itself stays 2 x 2, so
    // the declared width alone is at fault.
    document.width = 30001;
    EXPECT_THROW(oracle::WritePSDFile(File(dir, "pic.psd"), document), psd::PSDFormatError);
    EXPECT_TRUE(NamesIn(dir.path()).empty());
}

#ifndef _WIN32
TEST_P(OutputFileKinds, FullDiskFailsTheWriteAndLeavesNothing) {
    // A file size limit makes the disk "full" at 64 KiB for a child process; SIGXFSZ is
    // ignored so that the write fails with EFBIG instead of killing the child.
    TempDir dir;
    const int status = InChild([&] {
        const rlimit limit{64 * 1024, 64 * 1024};
        if (::setrlimit(RLIMIT_FSIZE, &limit) != 0) return 97;
        ::signal(SIGXFSZ, SIG_IGN);
        // Counts the failures that came as expected, so the child succeeds with 4, not with 0. Any
        // other count is returned as 10 plus the count, which shows how many checks held.
        int failures = 0;
        {
            base::OutputFile file(File(dir, "raw.psd"), 4096, Options());
            const Bytes block(10000, 3);
            const int first = ErrnoOf([&] {
                // Up to 1,000,000 bytes are offered against a limit of 65,536, so the seventh
                // block (60,000 to 70,000) is the one that crosses it.
                for (int i = 0; i < 100; ++i) file.Write(block.data(), block.size());
            });
            failures += first == EFBIG;
            // The failure sticks: nothing can be committed after it.
            failures += ErrnoOf([&] { file.Write("x", 1); }) == EFBIG;
            failures += ErrnoOf([&] { file.Commit(); }) == EFBIG;
        }
        CPSDDocument document = SmallDocument(300);  // well above 64 KiB
        failures += ErrnoOf([&] {
                        oracle::WritePSDFile(File(dir, "pic.psd"), document, Options());
                    }) == EFBIG;
        return failures == 4 ? 0 : 10 + failures;
    });
    EXPECT_EQ(status, 0);
    EXPECT_TRUE(NamesIn(dir.path()).empty());
}
#endif

TEST(OutputFileTest, WritePSDFileWritesTheDocument) {
    TempDir dir;
    CPSDDocument document = SmallDocument(40);
    oracle::WritePSDFile(File(dir, "pic.psd"), document);
    // A fresh but equal document supplies the expected bytes, so nothing the first write may have
    // left in `document` can influence them.
    CPSDDocument again = SmallDocument(40);
    EXPECT_EQ(testfiles::ReadBytes(File(dir, "pic.psd")), psdtest::WriteToMemory(again));
    EXPECT_EQ(NamesIn(dir.path()), std::set<std::string>{"pic.psd"});
    // Asserted rather than expected, because the next line indexes channel 3. That channel's data
    // is 2 bytes plus one per pixel: 2 + 1600 = 1602.
    ASSERT_EQ(document.layers[0]->channels.size(), 4u);
    EXPECT_EQ(document.layers[0]->channels[3]->data.size(), 2u + 40 * 40);
}

}  // namespace
