#include "reader/SourceFile.h"

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <system_error>
#if !defined(_WIN32) && defined(__GLIBCXX__)
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <ext/stdio_filebuf.h>
#endif

#ifdef _WIN32
#include "base/WidePath.h"
#endif
#include "reader/BinaryReader.h"
#include "reader/BytesLeft.h"
#include "reader/LoadError.h"

namespace morva::reader {

namespace {

constexpr char kSignature[] = {'M', 'O', 'R', 'V', 'A'};
constexpr std::uint16_t kSupportedVersion = 0;
constexpr std::uint8_t kZlibCompression = 1;

// Deflate never makes more than about 1032 bytes of one: its longest match, 258 bytes, costs
// at least two bits. A payload declared larger than its stream could ever inflate to is refused
// before a byte of it is allocated.
constexpr std::uint64_t kMaxInflateRatio = 1032;

}  // namespace

// The file header (12 bytes: "MORVA", u16 version 0, u8 compression 1, u32 payloadSize; the
// whole layout is drawn in model/DataLoad.cpp), then the zlib stream. The reader keeps no
// buffer of its own, so the stream stands at offset 12 when inflating starts. A header cut
// short is a ReadError, thrown by the reader.
void ReadSourceStream(std::istream& file, base::LargeBytes& payload, const IInflater& inflater) {
    BinaryReader header(file);
    char signature[sizeof kSignature];
    header.ReadBytes(signature, sizeof signature);
    if (std::memcmp(signature, kSignature, sizeof kSignature) != 0) {
        throw LoadError(ReadResults::BadSignature);
    }
    const std::uint16_t version = header.ReadUInt16();
    if (version != kSupportedVersion) {
        throw LoadError(ReadResults::UnsupportedVersion,
                        "unsupported version " + std::to_string(version));
    }
    const std::uint8_t compression = header.ReadUInt8();
    if (compression != kZlibCompression) {
        throw LoadError(ReadResults::UnsupportedCompression,
                        "unsupported compression " + std::to_string(compression));
    }
    const std::uint32_t payloadSize = header.ReadUInt32();
    const std::optional<std::uint64_t> compressed = BytesLeft(file);
    if (compressed && payloadSize > *compressed * kMaxInflateRatio) {
        throw LoadError(ReadResults::DecompressionFailed,
                        "payload size " + std::to_string(payloadSize) + " > what " +
                            std::to_string(*compressed) + " compressed bytes can inflate to");
    }
    if (!inflater.Inflate(file, payloadSize, payload)) {
        throw LoadError(ReadResults::DecompressionFailed);
    }
}

// A descriptor becomes a stream through libstdc++'s stdio_filebuf; elsewhere (Windows, the web
// page's libc++, which never reads a path) the stream opens the path itself.
#if defined(_WIN32) || !defined(__GLIBCXX__)
void ReadSourceFile(const std::string& path, base::LargeBytes& payload, const IInflater& inflater) {
    // Some systems open a directory for reading and only fail on the first read; a directory
    // is not a file that could be opened, whatever the system lets through.
#ifdef _WIN32
    // The path is UTF-8: a narrow name would be read in the system's code page.
    const std::filesystem::path named(base::WidePath(path));
#else
    const std::filesystem::path named(path);
#endif
    std::error_code ignored;
    if (std::filesystem::is_directory(named, ignored)) {
        throw LoadError(ReadResults::OpenFailed, std::strerror(EISDIR));
    }
    errno = 0;
    std::ifstream file(named, std::ios_base::in | std::ios_base::binary);
    if (file.fail()) {
        const int error = errno;
        if (error == 0) throw LoadError(ReadResults::OpenFailed);
        throw LoadError(ReadResults::OpenFailed, std::strerror(error));
    }
    ReadSourceStream(file, payload, inflater);
}
#else
void ReadSourceFile(const std::string& path, base::LargeBytes& payload, const IInflater& inflater) {
    // A FIFO (or a link to a terminal, /dev/stdin) would block a plain open until a writer
    // comes, for ever, and the files after it would never be converted: the open does not
    // wait, and only a regular file is read.
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) {
        const int openError = errno;
        // A socket cannot be opened at all ("No such device or address"): what the user must
        // know is what it is.
        struct stat named {};
        if (openError == ENXIO && ::stat(path.c_str(), &named) == 0 && !S_ISREG(named.st_mode)) {
            throw LoadError(ReadResults::OpenFailed, "not a regular file");
        }
        throw LoadError(ReadResults::OpenFailed, std::strerror(openError));
    }
    struct stat info {};
    const int error = ::fstat(fd, &info) != 0 ? errno : S_ISDIR(info.st_mode) ? EISDIR : 0;
    if (error != 0 || !S_ISREG(info.st_mode)) {
        ::close(fd);
        throw LoadError(ReadResults::OpenFailed,
                        error != 0 ? std::strerror(error) : "not a regular file");
    }
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    // The buffer owns the descriptor and closes it.
    __gnu_cxx::stdio_filebuf<char> buffer(fd, std::ios_base::in | std::ios_base::binary);
    std::istream file(&buffer);
    ReadSourceStream(file, payload, inflater);
}
#endif

}  // namespace morva::reader
