#include "psd/PSDOutputFile.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <limits>
#include <random>
#include <stdexcept>
#include <system_error>
#include <utility>

#include "base/SystemError.h"
#ifdef _WIN32
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#ifndef NOMINMAX  // the mingw-w64 C++ library defines it already
#define NOMINMAX
#endif
#include <io.h>
#include <windows.h>
#else
#include <unistd.h>
#endif

namespace {
constexpr int kCreateAttempts = 100;
constexpr std::size_t kMaxNameInTemporary = 64;
constexpr std::size_t kMaxWriteCall = std::size_t{1} << 30;
constexpr char kRandomChars[] = "abcdefghijklmnopqrstuvwxyz0123456789";  // case-blind file systems

#ifdef _WIN32
// Where the folder part of `path` ends. Paths are in the system code page, where the second
// byte of a double-byte character may equal '\\': such a pair is skipped whole.
std::size_t FolderEnd(const std::string& path) {
    std::size_t end = 0;
    for (std::size_t i = 0; i < path.size(); ++i) {
        if (::IsDBCSLeadByte(static_cast<BYTE>(path[i]))) {
            ++i;
        } else if (path[i] == '\\' || path[i] == '/') {
            end = i + 1;
        }
    }
    return end;
}
int OpenNew(const std::string& path) {
    return ::_open(path.c_str(), _O_WRONLY | _O_CREAT | _O_EXCL | _O_BINARY, _S_IREAD | _S_IWRITE);
}
int CloseFile(int fd) {
    return ::_close(fd);
}
#else
std::size_t FolderEnd(const std::string& path) {
    const std::size_t cut = path.find_last_of('/');
    return cut == std::string::npos ? 0 : cut + 1;
}
int OpenNew(const std::string& path) {
    // 0666 lets the umask decide the final file's permissions, as for any new file.
    return ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
}
int CloseFile(int fd) {
    return ::close(fd);
}
#endif

[[noreturn]] void ThrowErrno(int error, const std::string& what) {
    throw base::SystemError(error, what);
}

std::string RandomSuffix() {
    static std::atomic<std::uint64_t> counter{0};
    std::uint64_t seed =
        static_cast<std::uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count()) ^
        (counter++ * 0x9E3779B97F4A7C15ull);
    try {
        seed ^= std::random_device{}();
    } catch (...) {
        // The clock and the counter still keep names apart; O_EXCL catches the rest.
    }
    std::mt19937_64 generator(seed);
    std::uniform_int_distribution<std::size_t> pick(0, sizeof kRandomChars - 2);
    std::string suffix(6, ' ');
    for (char& c : suffix) {
        c = kRandomChars[pick(generator)];
    }
    return suffix;
}
}  // namespace

PSDOutputFile::PSDOutputFile(std::string path, std::size_t bufferSize)
    : path_(std::move(path)), buffer_(bufferSize) {
    const std::size_t cut = FolderEnd(path_);
    const std::string folder = path_.substr(0, cut);
    const std::string name = path_.substr(cut);
    // The temporary's name must fit wherever the final one does, give or take a few bytes.
    const std::string stem = name.size() <= kMaxNameInTemporary ? name : std::string("psd");
    for (int attempt = 0; attempt < kCreateAttempts; ++attempt) {
        std::string candidate = folder + "." + stem + "." + RandomSuffix();
        fd_ = OpenNew(candidate);
        if (fd_ >= 0) {
            temporaryPath_ = std::move(candidate);
            return;
        }
        if (errno != EEXIST) {
            ThrowErrno(errno, "cannot create a file beside " + path_);
        }
    }
    ThrowErrno(EEXIST, "no free temporary name beside " + path_);
}

PSDOutputFile::~PSDOutputFile() {
    if (fd_ >= 0) {
        CloseFile(fd_);
    }
    if (!committed_ && !temporaryPath_.empty()) {
        std::remove(temporaryPath_.c_str());
    }
}

void PSDOutputFile::CheckUsable() const {
    if (error_ != 0) {
        ThrowErrno(error_, "earlier failure writing " + temporaryPath_);
    }
    if (fd_ < 0) {
        throw base::Error("output file already closed");
    }
}

void PSDOutputFile::Fail(int error, const char* what) {
    error_ = error;
    ThrowErrno(error, std::string(what) + " " + temporaryPath_);
}

void PSDOutputFile::Write(const void* data, std::size_t size) {
    CheckUsable();
    if (size == 0) {
        return;
    }
    if (size <= buffer_.size() - cursor_) {
        std::memcpy(buffer_.data() + cursor_, data, size);
        cursor_ += size;
        used_ = std::max(used_, cursor_);
        return;
    }
    Flush();
    if (size < buffer_.size()) {
        std::memcpy(buffer_.data(), data, size);
        cursor_ = used_ = size;
        return;
    }
    // A block as large as the buffer would only be copied to be written out again.
    WriteAt(data, size, bufferStart_);
    bufferStart_ += size;
}

void PSDOutputFile::Seek(std::uint64_t position) {
    CheckUsable();
    if (position >= bufferStart_ && position - bufferStart_ <= used_) {
        cursor_ = static_cast<std::size_t>(position - bufferStart_);
        return;
    }
    Flush();
    bufferStart_ = position;
}

void PSDOutputFile::Flush() {
    if (used_ > 0) {
        WriteAt(buffer_.data(), used_, bufferStart_);
    }
    bufferStart_ += cursor_;
    used_ = 0;
    cursor_ = 0;
}

void PSDOutputFile::WriteAt(const void* data, std::size_t size, std::uint64_t offset) {
    const auto* bytes = static_cast<const unsigned char*>(data);
    while (size > 0) {
        const std::size_t chunk = std::min(size, kMaxWriteCall);
#ifdef _WIN32
        if (offset > static_cast<std::uint64_t>(std::numeric_limits<__int64>::max()) ||
            ::_lseeki64(fd_, static_cast<__int64>(offset), SEEK_SET) < 0) {
            Fail(errno ? errno : EFBIG, "cannot seek in");
        }
        const int written = ::_write(fd_, bytes, static_cast<unsigned>(chunk));
#else
        if (offset > static_cast<std::uint64_t>(std::numeric_limits<off_t>::max())) {
            Fail(EFBIG, "offset too large for");
        }
        const ssize_t written = ::pwrite(fd_, bytes, chunk, static_cast<off_t>(offset));
#endif
        if (written < 0) {
            if (errno == EINTR) {
                continue;
            }
            Fail(errno, "cannot write");
        }
        if (written == 0) {
            Fail(ENOSPC, "no progress writing");
        }
        bytes += written;
        size -= static_cast<std::size_t>(written);
        offset += static_cast<std::uint64_t>(written);
    }
}

void PSDOutputFile::Commit() {
    CheckUsable();
    Flush();
    // Delayed write errors (a full disk on a network share, a quota) may only show here.
    if (CloseFile(std::exchange(fd_, -1)) != 0) {
        Fail(errno, "cannot close");
    }
    MoveNoReplace(temporaryPath_, path_);
    committed_ = true;
}

void PSDOutputFile::MoveNoReplace(const std::string& from, const std::string& to) {
#ifdef _WIN32
    // Without MOVEFILE_REPLACE_EXISTING the move fails when the name is taken.
    if (!::MoveFileExA(from.c_str(), to.c_str(), 0)) {
        const DWORD error = ::GetLastError();
        if (error == ERROR_ALREADY_EXISTS || error == ERROR_FILE_EXISTS) {
            ThrowErrno(EEXIST, "cannot move into place " + to);
        }
        throw base::SystemError(std::error_code(static_cast<int>(error), std::system_category()),
                                "cannot move into place " + to);
    }
#else
#if defined(__linux__) && defined(RENAME_NOREPLACE)
    if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) {
        return;
    }
    // Some file systems do not know the flag; everything else is a real failure.
    if (errno != EINVAL && errno != ENOSYS && errno != ENOTSUP && errno != EOPNOTSUPP) {
        ThrowErrno(errno, "cannot move into place " + to);
    }
#endif
    LinkNoReplace(from, to);
#endif
}

#ifndef _WIN32
void PSDOutputFile::LinkNoReplace(const std::string& from, const std::string& to) {
    if (::link(from.c_str(), to.c_str()) != 0) {
        ThrowErrno(errno, "cannot move into place " + to);
    }
    // The output is complete under its final name now. Should the old name refuse to go,
    // it is a second name of the same finished file, and the output is not failed for it.
    ::unlink(from.c_str());
}
#endif
