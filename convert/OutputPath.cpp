#include "convert/OutputPath.h"

#include <cerrno>
#include <filesystem>
#include <utility>

#ifdef _WIN32
#include "base/WidePath.h"
#include "base/WindowsApi.h"
#else
#include <limits.h>
#include <sys/stat.h>
#endif

namespace convert {

namespace {

constexpr int kLastNumber = 998;  // " (0)" ... " (998)": 999 numbered names
#ifdef _WIN32
constexpr std::size_t kLongestPath = 32768;  // UTF-16 units, terminator included
constexpr std::size_t kLongestName = 256;
#endif

bool IsLeadByte(unsigned char byte, PathCodePage codePage) {
    return codePage == PathCodePage::ShiftJis &&
           ((byte >= 0x81 && byte <= 0x9F) || (byte >= 0xE0 && byte <= 0xFC));
}

bool IsSeparator(char c) {
    return c == '\\' || c == '/';
}

// Where the last separator and the last dot of `text` stand, double-byte pairs skipped:
// in code page 932 the second byte of a character may equal '\\', and is no separator.
struct Scan {
    std::size_t lastSeparator = std::string::npos;
    std::size_t lastDot = std::string::npos;
};

Scan ScanPath(const std::string& text, std::size_t from, PathCodePage codePage) {
    Scan scan;
    for (std::size_t i = from; i < text.size(); ++i) {
        const auto byte = static_cast<unsigned char>(text[i]);
        if (IsLeadByte(byte, codePage)) {
            ++i;  // the trail byte goes with it
        } else if (IsSeparator(text[i])) {
            scan.lastSeparator = i;
        } else if (text[i] == '.') {
            scan.lastDot = i;
        }
    }
    return scan;
}

bool Fits(const std::string& part, std::size_t bufferSize) {
    return part.size() < bufferSize;  // the buffer also holds the terminator
}

}  // namespace

PathLimits DefaultPathLimits() {
#ifdef _WIN32
    // UTF-8 takes up to three bytes for a UTF-16 unit: a name of the system's 255 units, and a
    // folder as long as a "\\?\" path may be.
    return PathLimits{3, kLongestPath * 3, kLongestName * 3, kLongestName * 3};
#else
    // No fixed buffers here: the folder part may be as long as the system takes a path.
    return PathLimits{3, PATH_MAX, 256, 256};
#endif
}

bool SplitPath(const std::string& path, PathCodePage codePage, const PathLimits& limits,
               SplitPathParts& parts) {
    parts = SplitPathParts{};
    SplitPathParts split;
    std::size_t restStart = 0;
    if (path.size() >= 2 && path[1] == ':') {
        split.drive = path.substr(0, 2);
        restStart = 2;
    }
    const Scan scan = ScanPath(path, restStart, codePage);
    const std::size_t baseStart =
        scan.lastSeparator == std::string::npos ? restStart : scan.lastSeparator + 1;
    split.directory = path.substr(restStart, baseStart - restStart);
    if (scan.lastDot != std::string::npos && scan.lastDot >= baseStart) {
        split.baseName = path.substr(baseStart, scan.lastDot - baseStart);
        split.extension = path.substr(scan.lastDot);
    } else {
        split.baseName = path.substr(baseStart);
    }
    if (!Fits(split.drive, limits.drive) || !Fits(split.directory, limits.directory) ||
        !Fits(split.baseName, limits.baseName) || !Fits(split.extension, limits.extension)) {
        return false;
    }
    parts = std::move(split);
    return true;
}

std::string FindExtension(const std::string& path, PathCodePage codePage) {
    const Scan scan = ScanPath(path, 0, codePage);
    if (scan.lastDot == std::string::npos ||
        (scan.lastSeparator != std::string::npos && scan.lastDot < scan.lastSeparator)) {
        return std::string();
    }
    return path.substr(scan.lastDot);
}

bool HasMrvExtension(const std::string& path, PathCodePage codePage) {
    const std::string extension = FindExtension(path, codePage);
    static constexpr char kMrv[] = ".mrv";
    if (extension.size() != sizeof(kMrv) - 1) return false;
    for (std::size_t i = 0; i < extension.size(); ++i) {
        char c = extension[i];
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
        if (c != kMrv[i]) return false;
    }
    return true;
}

bool PathExists(const std::string& path) {
#ifdef _WIN32
    if (GetFileAttributesW(base::WidePath(path).c_str()) != INVALID_FILE_ATTRIBUTES) return true;
    return GetLastError() == ERROR_FILENAME_EXCED_RANGE;
#else
    // lstat: a dangling link still takes the name, and the output never goes through it.
    struct stat info;
    if (lstat(path.c_str(), &info) == 0) return true;
    // A name the file system cannot hold is no free name: the output could never get it.
    return errno == ENAMETOOLONG;
#endif
}

std::string PathInFolder(const std::string& folder, const std::string& path,
                         PathCodePage codePage) {
#ifdef _WIN32
    constexpr char kSeparator = '\\';
#else
    constexpr char kSeparator = '/';
#endif
    std::size_t nameStart = path.size() >= 2 && path[1] == ':' ? 2 : 0;
    const Scan scan = ScanPath(path, nameStart, codePage);
    if (scan.lastSeparator != std::string::npos) nameStart = scan.lastSeparator + 1;
    std::string joined = folder;
    // The folder's last byte may be the trail byte 0x5C of a double-byte character: only a
    // scan tells whether it is a separator.
    const bool endsInSeparator =
        !folder.empty() && ScanPath(folder, 0, codePage).lastSeparator == folder.size() - 1;
    if (!folder.empty() && !endsInSeparator) joined += kSeparator;
    return joined + path.substr(nameStart);
}

OutputPathChooser::OutputPathChooser(const std::string& sourcePath, PathCodePage codePage,
                                     const PathLimits& limits, ExistsFunction exists,
                                     std::vector<std::string> companions)
    : exists_(std::move(exists)), companions_(std::move(companions)) {
    SplitPathParts parts;
    if (SplitPath(sourcePath, codePage, limits, parts)) {
        stem_ = parts.drive + parts.directory + parts.baseName;
    } else {
        next_ = kLastNumber + 2;
    }
}

std::string OutputPathChooser::Next() {
    while (next_ <= kLastNumber + 1) {
        const int number = next_++ - 1;
        std::string candidate =
            number < 0 ? stem_ + ".psd" : stem_ + " (" + std::to_string(number) + ").psd";
        if (exists_(candidate)) continue;
        bool free = true;
        for (const std::string& extension : companions_) {
            free = free && !exists_(CompanionPath(candidate, extension));
        }
        if (free) return candidate;
    }
    return std::string();
}

std::string CompanionPath(const std::string& outputPath, const std::string& extension) {
    return outputPath.substr(0, outputPath.size() - 4) + extension;  // less ".psd"
}

std::string MakeOutputPath(const std::string& sourcePath, PathCodePage codePage,
                           const PathLimits& limits, const ExistsFunction& exists) {
    return OutputPathChooser(sourcePath, codePage, limits, exists).Next();
}

std::string OutputKey(const std::string& sourcePath, PathCodePage codePage) {
    std::string key = MakeOutputPath(sourcePath, codePage, DefaultPathLimits(),
                                     [](const std::string&) { return false; });
    if (key.empty()) return sourcePath;  // fails before it names anything
    key.resize(key.size() - 4);          // ".psd"
    try {
#ifdef _WIN32
        // UTF-8 both ways: a narrow path would pass through the system's code page.
        key = base::Utf8FromWide(
            std::filesystem::absolute(std::filesystem::path(base::WideFromUtf8(key)))
                .lexically_normal()
                .wstring());
#else
        key = std::filesystem::absolute(std::filesystem::path(key)).lexically_normal().string();
#endif
    } catch (...) {
        // Kept as given: the same spelling still finds the same folder.
    }
    for (char& c : key) {
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    }
    return key;
}

}  // namespace convert
