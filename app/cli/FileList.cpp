#include "app/cli/FileList.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <system_error>
#include <vector>

#include "convert/OutputPath.h"

#ifdef _WIN32
#include "base/WidePath.h"
#include "base/WindowsApi.h"
#else
#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace app::cli {

namespace {

// Operands and the names found are UTF-8: no byte of a character passes for a separator.
constexpr convert::PathCodePage kCodePage = convert::PathCodePage::Utf8;
#ifdef _WIN32
constexpr char kSeparator = '\\';
#else
constexpr char kSeparator = '/';
#endif

struct Entry {
    std::string name;
    bool folder = false;
};

// The system's text for an error: a GetLastError value on Windows, errno elsewhere.
std::string SystemReason(int code) {
#ifdef _WIN32
    return base::SystemMessage(static_cast<unsigned long>(code));
#else
    return std::error_code(code, std::generic_category()).message();
#endif
}

// The entries of one folder, "." and ".." left out, sorted by name bytes; what cannot be read
// or looked at goes to `unreadable`.
std::vector<Entry> ReadFolder(const std::string& folder, std::vector<UnreadablePath>& unreadable) {
    std::vector<Entry> entries;
#ifdef _WIN32
    WIN32_FIND_DATAW found;
    HANDLE find = FindFirstFileW(base::WidePath(folder + kSeparator + '*').c_str(), &found);
    if (find == INVALID_HANDLE_VALUE) {
        const DWORD error = GetLastError();
        // A drive's root without entries has not even "." and "..".
        if (error != ERROR_FILE_NOT_FOUND) {
            unreadable.push_back({folder, SystemReason(static_cast<int>(error))});
        }
        return entries;
    }
    do {
        const std::string name = base::Utf8FromWide(found.cFileName);
        if (name == "." || name == "..") continue;
        const bool folderEntry = (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0 &&
                                 (found.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) == 0;
        entries.push_back({name, folderEntry});
    } while (FindNextFileW(find, &found));
    const DWORD error = GetLastError();
    if (error != ERROR_NO_MORE_FILES) {
        unreadable.push_back({folder, SystemReason(static_cast<int>(error))});
    }
    FindClose(find);
#else
    DIR* dir = opendir(folder.c_str());
    if (dir == nullptr) {
        unreadable.push_back({folder, SystemReason(errno)});
        return entries;
    }
    for (;;) {
        errno = 0;
        const dirent* entry = readdir(dir);
        if (entry == nullptr) {
            if (errno != 0) unreadable.push_back({folder, SystemReason(errno)});
            break;
        }
        const std::string name = entry->d_name;
        if (name == "." || name == "..") continue;
        const std::string path = folder + kSeparator + name;
        struct stat info;
        if (lstat(path.c_str(), &info) != 0) {
            // A path too long for the system, or an entry gone meanwhile: told, not passed over.
            unreadable.push_back({path, SystemReason(errno)});
            continue;
        }
        entries.push_back({name, S_ISDIR(info.st_mode)});
    }
    closedir(dir);
#endif
    std::sort(entries.begin(), entries.end(),
              [](const Entry& a, const Entry& b) { return a.name < b.name; });
    return entries;
}

void Collect(const std::string& folder, FolderWalk& walk) {
    for (const Entry& entry : ReadFolder(folder, walk.unreadable)) {
        const std::string path = convert::PathInFolder(folder, entry.name, kCodePage);
        if (entry.folder) {
            Collect(path, walk);
        } else if (convert::HasMrvExtension(entry.name, kCodePage)) {
            walk.files.push_back(path);
        }
    }
}

}  // namespace

bool IsFolder(const std::string& path) {
#ifdef _WIN32
    const DWORD attributes = GetFileAttributesW(base::WidePath(path).c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
#else
    struct stat info;
    return stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
#endif
}

FolderWalk MrvFilesUnder(const std::string& folder) {
    FolderWalk walk;
    Collect(folder, walk);
    return walk;
}

std::string MakeFolders(const std::string& folder) {
#ifdef _WIN32
    // One folder at a time with CreateDirectoryW, on the path made whole ("out", "..\\x" and
    // "D:x" too) in its "\\?\" form: SHCreateDirectoryEx stops at 260 characters.
    const std::wstring full = base::ExtendedWidePath(folder);
    if (full.empty()) return SystemReason(static_cast<int>(GetLastError()));
    // The root stays: "\\?\C:\" or "\\?\UNC\server\share\".
    std::size_t end = full.find(L'\\', base::kExtendedPrefixLength);
    if (full.compare(base::kExtendedPrefixLength, 4, L"UNC\\") == 0) {
        for (int part = 0; part < 2 && end != std::wstring::npos; ++part) {
            end = full.find(L'\\', end + 1);
        }
    }
    // The folders made on the way are removed again when a later one fails.
    std::vector<std::wstring> made;
    DWORD error = 0;
    while (end != std::wstring::npos && error == 0) {
        end = full.find(L'\\', end + 1);
        const std::wstring path = full.substr(0, end);
        // What is there already is left to the next step (a file in the way fails it): making
        // a folder that exists may be refused as access denied rather than as existing.
        if (path.back() == L'\\' || GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES) {
            continue;
        }
        if (CreateDirectoryW(path.c_str(), nullptr)) {
            made.push_back(path);
        } else if (GetLastError() != ERROR_ALREADY_EXISTS) {
            error = GetLastError();
        }
    }
    if (error == 0 && !IsFolder(folder)) error = ERROR_ALREADY_EXISTS;
    if (error == 0) return std::string();
    for (auto it = made.rbegin(); it != made.rend(); ++it) RemoveDirectoryW(it->c_str());
    return SystemReason(static_cast<int>(error));
#else
    // Each prefix that ends before a separator, then the whole path; the folders made on the
    // way are removed again when a later one fails (a name too long, a file in the way).
    std::vector<std::string> made;
    int error = 0;
    for (std::size_t end = folder.find('/', 1);; end = folder.find('/', end + 1)) {
        const std::string prefix = folder.substr(0, end);
        if (mkdir(prefix.c_str(), 0777) == 0) {
            made.push_back(prefix);
        } else if (errno != EEXIST) {
            error = errno;
            break;
        }
        if (end == std::string::npos) break;
    }
    if (error == 0 && !IsFolder(folder)) error = ENOTDIR;
    if (error == 0) return std::string();
    for (auto it = made.rbegin(); it != made.rend(); ++it) rmdir(it->c_str());
    return SystemReason(error);
#endif
}

#ifdef _WIN32
std::vector<std::string> ExpandWildcards(const std::vector<std::string>& operands,
                                         std::vector<UnreadablePath>& unmatched) {
    std::vector<std::string> expanded;
    for (const std::string& operand : operands) {
        // The folder part is kept as given; the pattern is the last component.
        const std::string inFolder = convert::PathInFolder("", operand, kCodePage);
        const std::string folder = operand.substr(0, operand.size() - inFolder.size());
        if (inFolder.find_first_of("*?") == std::string::npos) {
            expanded.push_back(operand);
            continue;
        }
        std::vector<std::string> names;
        WIN32_FIND_DATAW found;
        HANDLE find = FindFirstFileW(base::WidePath(operand).c_str(), &found);
        if (find != INVALID_HANDLE_VALUE) {
            do {
                const std::string name = base::Utf8FromWide(found.cFileName);
                if (name != "." && name != "..") names.push_back(name);
            } while (FindNextFileW(find, &found));
            FindClose(find);
        }
        if (names.empty()) {
            unmatched.push_back({operand, "no file matches"});
            continue;
        }
        std::sort(names.begin(), names.end());
        for (const std::string& name : names) expanded.push_back(folder + name);
    }
    return expanded;
}
#endif

}  // namespace app::cli
