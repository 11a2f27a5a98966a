#pragma once

#include <string>
#include <vector>

namespace base {

// Files that are whole only together, appearing all or none: an output and its swatch files.
// Each OutputFile committed with the set (OutputFileOptions::companions) stays listed for the
// termination signals' handlers (NamedTemporaries) from just before it takes its name until
// the set is kept: a Ctrl+C or a `kill` between the first file's name and the last one's
// removes those already named, as any failure before Keep() does.
class CompanionFiles {
public:
    CompanionFiles() = default;
    // Without Keep(), removes every file named so far.
    ~CompanionFiles();
    CompanionFiles(const CompanionFiles&) = delete;
    CompanionFiles& operator=(const CompanionFiles&) = delete;

    // Every file is in place: they all stay, and no signal removes them any more.
    void Keep();

    // For OutputFile, before the file open as `fd` takes the name `path` (`name` inside the
    // open folder `folderFd`; on Windows the full path). Returns the entry to Forget when the
    // name is not given after all.
    int Add(int folderFd, const std::string& name, const std::string& path, int fd);
    void Forget(int entry);
    // The last file added has its name now (a signal ending the process meanwhile removes it).
    void Named();

private:
    struct Entry {
        int slot;  // NamedTemporaries' (kNoSlot when the list was full: removed by name)
        std::string path;
    };
    std::vector<Entry> entries_;  // the first leads the set
    int nextEntry_ = 0;
    std::vector<int> ids_;  // each entry's id, for Forget
};

}  // namespace base
