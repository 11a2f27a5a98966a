// The real mrv2psd writing onto a disk that fills up part-way: where the test may mount one, a
// small tmpfs (ENOSPC). The user sees the unexpected-error message, and neither the output nor
// its temporary is left. (A file size limit, EFBIG, is ProcessSafety's.)

#include <gtest/gtest.h>

#ifndef _WIN32

#include <sys/mount.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <set>
#include <string>

#include "CliSupport.h"
#include "TestFiles.h"
#include "convert/Messages.h"
#include "mrvwriter/MrvWriter.h"

namespace {

namespace fs = std::filesystem;
using clitest::CliRun;
using testfiles::NamesIn;

// 200 x 200 pixels: four channels of 40,000 bytes, well past 64 KiB.
mrvwriter::MrvDocument LargerThanTheDisk() {
    mrvwriter::MrvDocument document;
    document.palettes.push_back({0, {mrvwriter::Color::Rgb(9, 8, 7)}, {}});
    mrvwriter::MrvPage page;
    page.name = "page";
    page.width = 200;
    page.height = 200;
    page.layers.push_back({"layer", true, {}, {}});
    document.pages.push_back(page);
    return document;
}

// Runs `mrv2psd --plain pic.mrv` inside `dir`: raw, the output cannot fit the small disk.
CliRun ConvertIn(const fs::path& dir) {
    return clitest::RunCli(dir, {"--plain", "pic.mrv"});
}

// The reason is the system's own text for the failed write.
void ExpectUnexpectedErrorAndNothingWritten(const CliRun& run, const fs::path& dir,
                                            const std::string& reason) {
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(run.err,
              std::string("mrv2psd: pic.mrv: ") + convert::kUnexpected + " (" + reason + ")\n");
    EXPECT_EQ(NamesIn(dir), std::set<std::string>{"pic.mrv"});
}

// A tmpfs of 64 KiB mounted for the test, unmounted however the test ends.
class SmallDisk {
public:
    explicit SmallDisk(const fs::path& at) : at_(at) {
        mounted_ = ::mount("tmpfs", at.c_str(), "tmpfs", MS_NOSUID | MS_NODEV, "size=64k") == 0;
        error_ = errno;
    }
    ~SmallDisk() {
        if (mounted_) ::umount2(at_.c_str(), MNT_DETACH);
    }
    SmallDisk(const SmallDisk&) = delete;
    SmallDisk& operator=(const SmallDisk&) = delete;

    bool mounted() const { return mounted_; }
    int error() const { return error_; }

private:
    fs::path at_;
    bool mounted_ = false;
    int error_ = 0;
};

TEST(FullDisk, AFullFileSystemFailsTheWriteAndLeavesOnlyTheSource) {
    testfiles::TempDir dir;
    const SmallDisk disk(dir.path());
    if (!disk.mounted()) {
        GTEST_SKIP() << "cannot mount a tmpfs here: " << std::strerror(disk.error());
    }
    mrvwriter::MrvFile(LargerThanTheDisk()).WriteTo(dir.Path("pic.mrv").string());
    ExpectUnexpectedErrorAndNothingWritten(ConvertIn(dir.path()), dir.path(),
                                           "No space left on device");
}

}  // namespace

#endif  // _WIN32
