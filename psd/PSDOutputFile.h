#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "psd/IPSDSink.h"

// A new file written through a temporary beside it. Nothing appears at the final path until
// Commit() succeeds, and an existing file there is never replaced. Without a successful
// Commit() the destructor removes the temporary, so a failed write leaves nothing behind.
//
// Writes go through a buffer of our own: small fields are gathered into it, blocks at least
// as large as the buffer go straight to the file. Seeking inside the buffered span (patching
// a length written moments ago) costs no system call. Every failure throws std::system_error
// carrying the errno value; after one, every further call throws again.
class PSDOutputFile final : public IPSDSink {
public:
    static constexpr std::size_t kDefaultBufferSize = std::size_t{1} << 20;

    // Creates the temporary ".<name>.xxxxxx" in the folder of `path`.
    explicit PSDOutputFile(std::string path, std::size_t bufferSize = kDefaultBufferSize);
    ~PSDOutputFile() override;
    PSDOutputFile(const PSDOutputFile&) = delete;
    PSDOutputFile& operator=(const PSDOutputFile&) = delete;

    void Write(const void* data, std::size_t size) override;
    std::uint64_t Tell() override { return bufferStart_ + cursor_; }
    void Seek(std::uint64_t position) override;

    // Writes out the buffer, closes the file (checking the close) and moves it to the final
    // path. Throws std::system_error with EEXIST when that path exists by then; the
    // temporary is removed on every failure.
    void Commit();

    const std::string& Path() const { return path_; }
    const std::string& TemporaryPath() const { return temporaryPath_; }

    // Gives `from` the name `to` unless `to` exists (then std::system_error with EEXIST and
    // both files untouched). Atomic where the system offers a rename that refuses to replace.
    static void MoveNoReplace(const std::string& from, const std::string& to);
#ifndef _WIN32
    // The move for file systems without that rename: a hard link, which refuses an existing
    // name, then the removal of the old name.
    static void LinkNoReplace(const std::string& from, const std::string& to);
#endif

private:
    void Flush();
    void WriteAt(const void* data, std::size_t size, std::uint64_t offset);
    void CheckUsable() const;
    [[noreturn]] void Fail(int error, const char* what);

    std::string path_;
    std::string temporaryPath_;
    int fd_ = -1;
    std::vector<unsigned char> buffer_;
    std::uint64_t bufferStart_ = 0;  // file offset of buffer_[0]
    std::size_t used_ = 0;           // bytes of buffer_ holding data not yet in the file
    std::size_t cursor_ = 0;         // write position within buffer_, at most used_
    int error_ = 0;                  // the first failure, repeated by every later call
    bool committed_ = false;
};
