// mrv2psd_fuzz_replay [PATH...]: runs the fuzz entry on every named crash case, checking its
// outcome, and on every file of the given corpus folders (or the given files), which must
// merely not crash, hang or leak. Built with the ordinary compiler, so that CTest replays the
// cases in every build, the sanitizer build included. Exit status 1 when a case has another
// outcome than its table says, 2 for a path that cannot be read.

#include <cstdio>
#include <exception>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "fuzz/CrashCases.h"
#include "fuzz/FuzzConversion.h"

namespace {

namespace fs = std::filesystem;

std::string Describe(const mrvfuzz::Outcome& outcome) {
    std::string result = outcome.message;
    if (result.empty()) {
        result = outcome.outputCut ? "converted, the write stopped at " +
                                         std::to_string(outcome.outputBytes) + " bytes"
                                   : "converted";
    }
    return std::string(mrvfuzz::ReadResultName(outcome.load)) + ", \"" + result + "\"";
}

bool ReplayFile(const fs::path& path) {
    std::ifstream file(path, std::ios_base::binary);
    if (!file) {
        std::fprintf(stderr, "cannot read %s\n", path.string().c_str());
        return false;
    }
    const std::vector<unsigned char> input{std::istreambuf_iterator<char>(file),
                                           std::istreambuf_iterator<char>()};
    const mrvfuzz::Outcome outcome = mrvfuzz::ConvertInput(input.data(), input.size());
    std::printf("%s: %s\n", path.string().c_str(), Describe(outcome).c_str());
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    int mismatches = 0;
    int files = 0;
    const std::vector<mrvfuzz::CrashCase> cases = mrvfuzz::CrashCases();
    for (const mrvfuzz::CrashCase& crash : cases) {
        const mrvfuzz::Bytes input = crash.Input();
        const mrvfuzz::Outcome outcome = mrvfuzz::ConvertInput(input.data(), input.size());
        const bool expected = outcome.load == crash.load && outcome.message == crash.message;
        mismatches += expected ? 0 : 1;
        std::printf("%s %s: %s\n", expected ? "ok  " : "FAIL", crash.name,
                    Describe(outcome).c_str());
    }
    bool unreadable = false;
    for (int i = 1; i < argc; ++i) {
        const fs::path path(argv[i]);
        std::error_code error;
        if (fs::is_directory(path, error)) {
            for (const auto& entry : fs::directory_iterator(path)) {
                if (!entry.is_regular_file()) continue;
                unreadable |= !ReplayFile(entry.path());
                ++files;
            }
        } else {
            unreadable |= !ReplayFile(path);
            ++files;
        }
    }
    std::printf("%zu crash cases (%d with another outcome), %d corpus files\n", cases.size(),
                mismatches, files);
    if (mismatches > 0) return 1;
    return unreadable ? 2 : 0;
}
