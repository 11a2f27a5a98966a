#pragma once

#include <functional>
#include <string>

namespace base {

class CompanionFiles;

// How an output file comes to its name.
struct OutputFileOptions {
    // Flushes the data to the disk (fdatasync) before the file gets its name, so that after a
    // power cut the name holds the complete file or does not exist.
    bool sync = false;
    // Where the system offers it, the output is an unnamed file until it is complete, so that
    // no way of ending the process leaves a partial one; false always uses a named temporary
    // (the fallback for file systems without unnamed files, chosen by tests).
    bool unnamedTemporary = true;
    // Asked for another name when the chosen one has been taken by the time the file is
    // complete (another program converting the same document); "" gives up with EEXIST.
    std::function<std::string()> nextPath;
    // Called once before anything is created, when the file is about to be: a folder made for
    // the outputs appears only when one is written there. It may throw to give up.
    std::function<void()> beforeCreate;
    // The set the file belongs to, whose files appear all or none (not owned; may be null).
    CompanionFiles* companions = nullptr;
};

}  // namespace base
