#pragma once

// Running programs from tests (Linux only): the mrv2psd binary in a folder of its own, and
// shell commands such as the independent readers, their output returned as text.

#ifndef _WIN32

#include <fcntl.h>
#include <grp.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "TestFiles.h"
#include "TestPaths.h"

namespace clitest {

struct CliRun {
    int status = -1;  // the exit status; -1 when the program did not exit by itself
    std::string out;
    std::string err;
};

struct CliOptions {
    // Root writes anywhere: when the tests run as root, the program runs as nobody.
    bool asNobodyWhenRoot = false;
    // The program's LANG, with LC_ALL and LC_MESSAGES unset; nullptr keeps the test's locale.
    const char* lang = nullptr;
};

constexpr uid_t kNobody = 65534;
constexpr int kSetUpFailed = 120;
constexpr int kExecFailed = 121;

// Runs `mrv2psd ARGS` inside `dir` with no standard input; its output and errors are caught in
// a folder of their own, so that `dir` holds only what the program made.
inline CliRun RunCli(const std::filesystem::path& dir, const std::vector<std::string>& args,
                     const CliOptions& options = {}) {
    const testfiles::TempDir logs("mrv2psd-cli-log");
    const std::filesystem::path out = logs.Path("out"), err = logs.Path("err");
    std::vector<char*> argv;
    std::string program = testpaths::CliPath();
    std::vector<std::string> arguments = args;
    argv.push_back(program.data());
    for (std::string& argument : arguments) argv.push_back(argument.data());
    argv.push_back(nullptr);

    const pid_t pid = ::fork();
    if (pid == 0) {
        const int inFd = ::open("/dev/null", O_RDONLY);
        const int outFd = ::open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        const int errFd = ::open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        if (inFd < 0 || outFd < 0 || errFd < 0 || ::dup2(inFd, 0) < 0 || ::dup2(outFd, 1) < 0 ||
            ::dup2(errFd, 2) < 0 || ::chdir(dir.c_str()) != 0) {
            ::_exit(kSetUpFailed);
        }
        if (options.asNobodyWhenRoot && ::geteuid() == 0 &&
            (::setgroups(0, nullptr) != 0 || ::setgid(kNobody) != 0 || ::setuid(kNobody) != 0)) {
            ::_exit(kSetUpFailed);
        }
        if (options.lang != nullptr &&
            (::unsetenv("LC_ALL") != 0 || ::unsetenv("LC_MESSAGES") != 0 ||
             ::setenv("LANG", options.lang, 1) != 0)) {
            ::_exit(kSetUpFailed);
        }
        ::execv(argv[0], argv.data());
        ::_exit(kExecFailed);
    }
    int status = 0;
    if (pid < 0 || ::waitpid(pid, &status, 0) != pid) {
        ADD_FAILURE() << "cannot run " << testpaths::CliPath();
        return {};
    }
    const auto text = [](const std::filesystem::path& path) {
        const testfiles::Bytes bytes = testfiles::ReadBytes(path);
        return std::string(bytes.begin(), bytes.end());
    };
    CliRun run;
    run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    run.out = text(out);
    run.err = text(err);
    return run;
}

// `text` as one word for the shell.
inline std::string Quote(const std::string& text) {
    std::string quoted = "'";
    for (char c : text) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return quoted + "'";
}

// Runs a shell command and returns its standard output; fails the test on a bad exit.
inline std::string RunCommand(const std::string& command) {
    std::string out;
    FILE* pipe = ::popen(command.c_str(), "r");
    if (!pipe) {
        ADD_FAILURE() << "cannot run " << command;
        return out;
    }
    char buffer[4096];
    std::size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) out.append(buffer, n);
    EXPECT_EQ(::pclose(pipe), 0) << command
                                 << "\n(the readers come from scripts/install-deps.sh test)";
    return out;
}

}  // namespace clitest

#endif  // _WIN32
