#include "base/OutputFile.h"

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

#include "base/CompanionFiles.h"
#include "base/NamedTemporaries.h"
#include "base/SystemError.h"
#ifdef _WIN32
#include <io.h>

#include "base/WidePath.h"
#include "base/WindowsApi.h"
#else
#include <unistd.h>
#endif

namespace base {

namespace {
constexpr int kCreateAttempts = 100;
constexpr std::size_t kMaxNameInTemporary = 64;
constexpr std::size_t kMaxWriteCall = std::size_t{1} << 30;
constexpr char kRandomChars[] = "abcdefghijklmnopqrstuvwxyz0123456789";  // case-blind file systems

std::atomic<OutputFile::AfterCommit*> afterCommit{nullptr};

[[noreturn]] void ThrowErrno(int error, const std::string& what) {
    throw base::SystemError(error, what);
}

#ifdef _WIN32
// Where the folder part of `path` ends. Paths are UTF-8, where no byte of a multibyte
// character can pass for a separator.
std::size_t FolderEnd(const std::string& path) {
    const std::size_t cut = path.find_last_of("\\/");
    return cut == std::string::npos ? 0 : cut + 1;
}
// Opened with FILE_SHARE_DELETE, so that a console event can remove it while it is open.
int OpenNew(int, const std::string& path) {
    const HANDLE handle =
        ::CreateFileW(WidePath(path).c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_DELETE,
                      nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle == INVALID_HANDLE_VALUE) {
        const DWORD error = ::GetLastError();
        errno = error == ERROR_FILE_EXISTS || error == ERROR_ALREADY_EXISTS      ? EEXIST
                : error == ERROR_ACCESS_DENIED                                   ? EACCES
                : error == ERROR_PATH_NOT_FOUND || error == ERROR_FILE_NOT_FOUND ? ENOENT
                                                                                 : EIO;
        return -1;
    }
    const int fd = ::_open_osfhandle(reinterpret_cast<intptr_t>(handle), _O_WRONLY | _O_BINARY);
    if (fd < 0) ::CloseHandle(handle);
    return fd;
}
int CloseFile(int fd) {
    return ::_close(fd);
}
void RemoveNamed(int, const std::string& path) {
    ::DeleteFileW(WidePath(path).c_str());
}
#else
std::size_t FolderEnd(const std::string& path) {
    const std::size_t cut = path.find_last_of('/');
    return cut == std::string::npos ? 0 : cut + 1;
}
int OpenNew(int folderFd, const std::string& name) {
    // 0666 lets the umask decide the final file's permissions, as for any new file.
    return ::openat(folderFd, name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
}
int CloseFile(int fd) {
    return ::close(fd);
}
void RemoveNamed(int folderFd, const std::string& name) {
    ::unlinkat(folderFd, name.c_str(), 0);
}
// The folder as a handle for the names made inside it: a path of the longest length the system
// takes still has room for the temporary's longer name, which is then given relative to it.
int OpenFolder(const std::string& folder) {
#ifdef O_PATH
    constexpr int kFlags = O_PATH | O_DIRECTORY | O_CLOEXEC;
#else
    constexpr int kFlags = O_RDONLY | O_DIRECTORY | O_CLOEXEC;
#endif
    return ::open(folder.empty() ? "." : folder.c_str(), kFlags);
}

#if defined(__linux__) && defined(RENAME_NOREPLACE)
bool IsUnsupported(int error) {
    return error == EINVAL || error == ENOSYS || error == ENOTSUP || error == EOPNOTSUPP;
}
#endif

// A hard link refuses an existing name; the old name goes once the new one is there.
void LinkNoReplaceAt(int fromFolder, const std::string& from, const std::string& to) {
    if (::linkat(fromFolder, from.c_str(), AT_FDCWD, to.c_str(), 0) != 0) {
        ThrowErrno(errno, "cannot move into place " + to);
    }
    // The output is complete under its final name now. Should the old name refuse to go,
    // it is a second name of the same finished file, and the output is not failed for it.
    ::unlinkat(fromFolder, from.c_str(), 0);
}

// Moves `from` (inside `fromFolder`) to `to` unless `to` exists: renameat2's RENAME_NOREPLACE,
// or where the file system does not know it, a hard link and the removal of the old name.
void MoveNoReplaceAt(int fromFolder, const std::string& from, const std::string& to) {
#if defined(__linux__) && defined(RENAME_NOREPLACE)
    if (::renameat2(fromFolder, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) {
        return;
    }
    if (!IsUnsupported(errno)) {
        ThrowErrno(errno, "cannot move into place " + to);
    }
#endif
    LinkNoReplaceAt(fromFolder, from, to);
}
#endif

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

OutputFile::OutputFile(std::string path, std::size_t bufferSize, OutputFileOptions options)
    : path_(std::move(path)),
      options_(std::move(options)),
      buffer_(std::min(bufferSize, kFirstBufferSize)),
      bufferLimit_(bufferSize) {
    if (options_.beforeCreate) options_.beforeCreate();
    const std::size_t cut = FolderEnd(path_);
    const std::string folder = path_.substr(0, cut);
#ifndef _WIN32
    folderFd_ = OpenFolder(folder);
    if (folderFd_ < 0) {
        ThrowErrno(errno, "cannot open the folder of " + path_);
    }
    try {
        if (options_.unnamedTemporary && CreateUnnamed(folder)) return;
        CreateNamed(folder, path_.substr(cut));
    } catch (...) {
        ::close(folderFd_);
        throw;
    }
#else
    CreateNamed(folder, path_.substr(cut));
#endif
}

bool OutputFile::CreateUnnamed(const std::string& folder) {
#if defined(__linux__) && defined(O_TMPFILE)
    (void)folder;
    fd_ = ::openat(folderFd_, ".", O_TMPFILE | O_WRONLY | O_CLOEXEC, 0666);
    if (fd_ < 0) {
        // Only a file system (or a kernel) without unnamed files falls back to a name; a
        // folder that refuses new files refuses named ones too.
        if (errno == EOPNOTSUPP || errno == EISDIR || errno == EINVAL) return false;
        ThrowErrno(errno, "cannot create a file beside " + path_);
    }
    // The name is given through /proc; without it mounted, the unnamed file would stay so.
    procPath_ = "/proc/self/fd/" + std::to_string(fd_);
    struct stat info {};
    if (::stat(procPath_.c_str(), &info) != 0) {
        ::close(std::exchange(fd_, -1));
        procPath_.clear();
        return false;
    }
    return true;
#else
    (void)folder;
    return false;
#endif
}

void OutputFile::CreateNamed(const std::string& folder, const std::string& name) {
    // The temporary's name must fit wherever the final one does, give or take a few bytes.
    const std::string stem = name.size() <= kMaxNameInTemporary ? name : std::string("psd");
    for (int attempt = 0; attempt < kCreateAttempts; ++attempt) {
        std::string candidate = "." + stem + "." + RandomSuffix();
#ifdef _WIN32
        candidate = folder + candidate;
#endif
        fd_ = OpenNew(folderFd_, candidate);
        if (fd_ >= 0) {
            listedSlot_ = NamedTemporaries::Add(folderFd_, candidate);
#ifdef _WIN32
            temporaryPath_ = candidate;
#else
            temporaryPath_ = folder + candidate;
#endif
            temporaryName_ = std::move(candidate);
            return;
        }
        if (errno != EEXIST) {
            ThrowErrno(errno, "cannot create a file beside " + path_);
        }
    }
    ThrowErrno(EEXIST, "no free temporary name beside " + path_);
}

OutputFile::~OutputFile() {
    if (fd_ >= 0) {
        CloseFile(fd_);
    }
    if (!committed_ && !temporaryName_.empty()) {
        RemoveNamed(folderFd_, temporaryName_);
    }
    NamedTemporaries::Remove(listedSlot_);
#ifndef _WIN32
    if (folderFd_ >= 0) {
        ::close(folderFd_);
    }
#endif
}

void OutputFile::CheckUsable() const {
    if (error_ != 0) {
        ThrowErrno(error_, "earlier failure writing " + temporaryPath_);
    }
    if (fd_ < 0) {
        throw base::Error("output file already closed");
    }
}

void OutputFile::Fail(int error, const char* what) {
    error_ = error;
    ThrowErrno(error, std::string(what) + " " + temporaryPath_);
}

void OutputFile::Write(const void* data, std::size_t size) {
    CheckUsable();
    if (size == 0) {
        return;
    }
    if (size > buffer_.size() - cursor_ && buffer_.size() < bufferLimit_) {
        const std::size_t grown = std::max(2 * buffer_.size(), cursor_ + size);
        buffer_.resize(grown > kLastDoubledSize ? bufferLimit_ : std::min(bufferLimit_, grown));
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

void OutputFile::Seek(std::uint64_t position) {
    CheckUsable();
    if (position >= bufferStart_ && position - bufferStart_ <= used_) {
        cursor_ = static_cast<std::size_t>(position - bufferStart_);
        return;
    }
    Flush();
    bufferStart_ = position;
}

void OutputFile::Flush() {
    if (used_ > 0) {
        WriteAt(buffer_.data(), used_, bufferStart_);
    }
    bufferStart_ += cursor_;
    used_ = 0;
    cursor_ = 0;
}

void OutputFile::WriteAt(const void* data, std::size_t size, std::uint64_t offset) {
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

void OutputFile::Commit() {
    CheckUsable();
    Flush();
    if (options_.sync) {
#ifdef _WIN32
        const int synced = ::_commit(fd_);
#else
        const int synced = ::fdatasync(fd_);
#endif
        if (synced != 0) {
            Fail(errno, "cannot sync");
        }
    }
    // A file of a set is listed for the signals before it takes each name it tries (the next
    // names stay in its folder), by what it is: a handle kept open for it.
    int listed = -1;
    int identity = -1;
#ifndef _WIN32
    if (options_.companions != nullptr) identity = ::fcntl(fd_, F_DUPFD_CLOEXEC, 0);
#endif
    struct CloseIdentity {
        int& fd;
        ~CloseIdentity() {
            if (fd >= 0) CloseFile(fd);
        }
    } closeIdentity{identity};
    const auto list = [this, &listed, identity] {
        if (options_.companions == nullptr) return;
#ifdef _WIN32
        listed = options_.companions->Add(folderFd_, path_, path_, identity);
#else
        listed =
            options_.companions->Add(folderFd_, path_.substr(FolderEnd(path_)), path_, identity);
#endif
    };
    const auto forget = [this, &listed] {
        if (options_.companions != nullptr) options_.companions->Forget(listed);
        listed = -1;
    };
    list();
    if (procPath_.empty()) {
        // Delayed write errors (a full disk on a network share, a quota) may only show here.
        if (CloseFile(std::exchange(fd_, -1)) != 0) {
            forget();
            Fail(errno, "cannot close");
        }
    }
    try {
        while (!TryGiveName(path_)) {
            forget();
            std::string next = options_.nextPath ? options_.nextPath() : std::string();
            if (next.empty()) {
                error_ = EEXIST;
                ThrowErrno(EEXIST, "cannot move into place " + path_);
            }
            path_ = std::move(next);
            list();
        }
    } catch (...) {
        forget();
        throw;
    }
    if (options_.companions != nullptr && listed >= 0) options_.companions->Named();
    committed_ = true;
    if (fd_ >= 0 && CloseFile(std::exchange(fd_, -1)) != 0) {
        // The name was given a moment ago, to this very file: it goes again with the failure.
        const int error = errno;
        committed_ = false;
        ::unlink(path_.c_str());
        Fail(error, "cannot close");
    }
    if (AfterCommit* hook = afterCommit.load()) hook->named_(path_);
}

OutputFile::AfterCommit::AfterCommit(std::function<void(const std::string&)> named)
    : named_(std::move(named)), previous_(afterCommit.exchange(this)) {}

OutputFile::AfterCommit::~AfterCommit() {
    afterCommit.store(previous_);
}

// False when `path` is taken; any other failure throws.
bool OutputFile::TryGiveName(const std::string& path) {
    try {
#ifdef _WIN32
        MoveNoReplace(temporaryName_, path);
#else
        if (!procPath_.empty()) {
            // Follows the /proc link to the open file itself; a taken name fails with EEXIST.
            if (::linkat(AT_FDCWD, procPath_.c_str(), AT_FDCWD, path.c_str(), AT_SYMLINK_FOLLOW) !=
                0) {
                if (errno == EEXIST) return false;
                ThrowErrno(errno, "cannot give its name " + path);
            }
            return true;
        }
        MoveNoReplaceAt(folderFd_, temporaryName_, path);
#endif
        return true;
    } catch (const base::SystemError& error) {
        if (error.code().value() == EEXIST) return false;
        error_ = error.code().value();
        throw;
    }
}

void OutputFile::MoveNoReplace(const std::string& from, const std::string& to) {
#ifdef _WIN32
    // Without MOVEFILE_REPLACE_EXISTING the move fails when the name is taken.
    if (!::MoveFileExW(WidePath(from).c_str(), WidePath(to).c_str(), 0)) {
        const DWORD error = ::GetLastError();
        if (error == ERROR_ALREADY_EXISTS || error == ERROR_FILE_EXISTS) {
            ThrowErrno(EEXIST, "cannot move into place " + to);
        }
        throw base::SystemError(std::error_code(static_cast<int>(error), std::system_category()),
                                "cannot move into place " + to);
    }
#else
    MoveNoReplaceAt(AT_FDCWD, from, to);
#endif
}

#ifndef _WIN32
void OutputFile::LinkNoReplace(const std::string& from, const std::string& to) {
    LinkNoReplaceAt(AT_FDCWD, from, to);
}
#endif

}  // namespace base
