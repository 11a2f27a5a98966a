#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "base/LargeBuffer.h"
#include "base/OutputFileOptions.h"

namespace base {

// A new file written through a temporary in the folder of its final path. Nothing appears at
// the final path until Commit() succeeds, and an existing file there is never replaced.
//
// On Linux the temporary has no name at all (O_TMPFILE) until Commit() links it to the final
// one: whatever ends the process, even SIGKILL or a power cut, leaves no file behind. Where the
// file system has no unnamed files (and on Windows) it is a hidden named file, removed by the
// destructor without a successful Commit() and by the termination signals (NamedTemporaries).
//
// Writes go through a buffer of our own: small fields are gathered into it, blocks at least
// as large as the buffer go straight to the file. The buffer grows to its size as the file
// does: a batch of small documents does not clear megabytes for each. Past a few hundred
// kilobytes it takes its whole size at once, on huge pages (see LargeBuffer.h): a fault or two
// instead of one a small page. Seeking inside the buffered
// span (patching a length written moments ago) costs no system call. Every failure throws
// base::SystemError carrying the errno value; after one, every further call throws again.
class OutputFile final {
public:
    static constexpr std::size_t kDefaultBufferSize = std::size_t{4} << 20;
    static constexpr std::size_t kFirstBufferSize = std::size_t{64} << 10;
    // The most the buffer grows to by doubling; the next growth takes the whole size.
    static constexpr std::size_t kLastDoubledSize = std::size_t{256} << 10;

    // Creates the temporary in the folder of `path`: unnamed, or ".<name>.xxxxxx".
    explicit OutputFile(std::string path, std::size_t bufferSize = kDefaultBufferSize,
                        OutputFileOptions options = {});
    ~OutputFile();
    OutputFile(const OutputFile&) = delete;
    OutputFile& operator=(const OutputFile&) = delete;

    void Write(const void* data, std::size_t size);
    std::uint64_t Tell() const { return bufferStart_ + cursor_; }
    void Seek(std::uint64_t position);

    // Writes out the buffer (and syncs it when asked to), then gives the file its final name,
    // checking the close. When that name exists by then, the options' nextPath is asked for
    // another; without one left, base::SystemError with EEXIST. The temporary is removed on
    // every failure.
    void Commit();

    // The final path: the one given, or after Commit() the one that was free.
    const std::string& Path() const { return path_; }
    // The named temporary; empty for an unnamed one.
    const std::string& TemporaryPath() const { return temporaryPath_; }

    // Gives `from` the name `to` unless `to` exists (then base::SystemError with EEXIST and
    // both files untouched). Atomic where the system offers a rename that refuses to replace.
    static void MoveNoReplace(const std::string& from, const std::string& to);
    // While it lives, every Commit() calls `named` with the name it gave its file, once that
    // is done: tests stop a process between the names of files that belong together.
    class AfterCommit {
    public:
        explicit AfterCommit(std::function<void(const std::string& path)> named);
        ~AfterCommit();
        AfterCommit(const AfterCommit&) = delete;
        AfterCommit& operator=(const AfterCommit&) = delete;

    private:
        friend class OutputFile;
        std::function<void(const std::string&)> named_;
        AfterCommit* previous_;
    };

#ifndef _WIN32
    // The move for file systems without that rename: a hard link, which refuses an existing
    // name, then the removal of the old name.
    static void LinkNoReplace(const std::string& from, const std::string& to);
#endif

private:
    bool CreateUnnamed(const std::string& folder);
    void CreateNamed(const std::string& folder, const std::string& name);
    bool TryGiveName(const std::string& path);
    void Flush();
    void WriteAt(const void* data, std::size_t size, std::uint64_t offset);
    void CheckUsable() const;
    [[noreturn]] void Fail(int error, const char* what);

    std::string path_;
    OutputFileOptions options_;
    std::string temporaryPath_;  // empty while the file has no name
    std::string temporaryName_;  // the same, inside the folder
    std::string procPath_;       // "/proc/self/fd/N": the unnamed file, for linkat
    int fd_ = -1;
    int folderFd_ = -1;    // the output's folder: names are made inside it
    int listedSlot_ = -1;  // NamedTemporaries slot of a named temporary
    LargeBytes buffer_;
    std::size_t bufferLimit_;        // what buffer_ grows to
    std::uint64_t bufferStart_ = 0;  // file offset of buffer_[0]
    std::size_t used_ = 0;           // bytes of buffer_ holding data not yet in the file
    std::size_t cursor_ = 0;         // write position within buffer_, at most used_
    int error_ = 0;                  // the first failure, repeated by every later call
    bool committed_ = false;
};

}  // namespace base
