#include "app/cli/FileList.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <system_error>
#include <vector>

#ifdef _WIN32
// clang-format off
#include "base/WindowsApi.h"
#include <shlobj.h>  // needs windows.h first
// clang-format on
#else
#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace app::cli {

namespace {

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
    char text[512] = {};
    FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr,
                   static_cast<DWORD>(code), 0, text, sizeof text, nullptr);
    std::string reason = text;
    while (!reason.empty() && (reason.back() == '\n' || reason.back() == '\r')) reason.pop_back();
    return reason;
#else
    return std::error_code(code, std::generic_category()).message();
#endif
}

// The entries of one folder, "." and ".." left out, sorted by name bytes; what cannot be read
// or looked at goes to `unreadable`.
std::vector<Entry> ReadFolder(const std::string& folder, std::vector<UnreadablePath>& unreadable) {
    std::vector<Entry> entries;
#ifdef _WIN32
    WIN32_FIND_DATAA found;
    HANDLE find = FindFirstFileA((folder + kSeparator + '*').c_str(), &found);
    if (find == INVALID_HANDLE_VALUE) {
        const DWORD error = GetLastError();
        // A drive's root without entries has not even "." and "..".
        if (error != ERROR_FILE_NOT_FOUND) {
            unreadable.push_back({folder, SystemReason(static_cast<int>(error))});
        }
        return entries;
    }
    do {
        const std::string name = found.cFileName;
        if (name == "." || name == "..") continue;
        const bool folderEntry = (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0 &&
                                 (found.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) == 0;
        entries.push_back({name, folderEntry});
    } while (FindNextFileA(find, &found));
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

void Collect(const std::string& folder, convert::PathCodePage codePage, FolderWalk& walk) {
    for (const Entry& entry : ReadFolder(folder, walk.unreadable)) {
        const std::string path = convert::PathInFolder(folder, entry.name, codePage);
        if (entry.folder) {
            Collect(path, codePage, walk);
        } else if (convert::HasMrvExtension(entry.name, codePage)) {
            walk.files.push_back(path);
        }
    }
}

}  // namespace

bool IsFolder(const std::string& path) {
#ifdef _WIN32
    const DWORD attributes = GetFileAttributesA(path.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
#else
    struct stat info;
    return stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
#endif
}

FolderWalk MrvFilesUnder(const std::string& folder, convert::PathCodePage codePage) {
    FolderWalk walk;
    Collect(folder, codePage, walk);
    return walk;
}

std::string MakeFolders(const std::string& folder) {
#ifdef _WIN32
    // SHCreateDirectoryEx takes absolute paths only ("out", "..\\x" and "D:x" fail as
    // "invalid path"): the path is made whole first, in UTF-16, where no trail byte of a
    // double-byte character can pass for a separator when the path is cut into its folders.
    const int length = MultiByteToWideChar(CP_ACP, 0, folder.c_str(), -1, nullptr, 0);
    if (length <= 0) return SystemReason(static_cast<int>(GetLastError()));
    std::wstring wide(static_cast<std::size_t>(length), L'\0');
    MultiByteToWideChar(CP_ACP, 0, folder.c_str(), -1, wide.data(), length);
    wide.resize(static_cast<std::size_t>(length) - 1);
    const DWORD size = GetFullPathNameW(wide.c_str(), 0, nullptr, nullptr);
    if (size == 0) return SystemReason(static_cast<int>(GetLastError()));
    std::wstring full(size, L'\0');
    const DWORD written = GetFullPathNameW(wide.c_str(), size, full.data(), nullptr);
    if (written == 0 || written >= size) return SystemReason(static_cast<int>(GetLastError()));
    full.resize(written);
    while (full.size() > 3 && (full.back() == L'\\' || full.back() == L'/')) full.pop_back();
    // The folders missing now, deepest first: removed again when the whole path cannot be made.
    std::vector<std::wstring> missing;
    for (std::wstring path = full; GetFileAttributesW(path.c_str()) == INVALID_FILE_ATTRIBUTES;) {
        missing.push_back(path);
        const std::size_t cut = path.find_last_of(L"\\/");
        if (cut == std::wstring::npos || cut == 0) break;
        path.resize(cut);
    }
    const int result = SHCreateDirectoryExW(nullptr, full.c_str(), nullptr);
    if (result == ERROR_SUCCESS || IsFolder(folder)) return std::string();
    for (const std::wstring& path : missing) RemoveDirectoryW(path.c_str());
    return SystemReason(result);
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
                                         convert::PathCodePage codePage,
                                         std::vector<UnreadablePath>& unmatched) {
    std::vector<std::string> expanded;
    for (const std::string& operand : operands) {
        // The folder part is kept as given; the pattern is the last component.
        const std::string inFolder = convert::PathInFolder("", operand, codePage);
        const std::string folder = operand.substr(0, operand.size() - inFolder.size());
        if (inFolder.find_first_of("*?") == std::string::npos) {
            expanded.push_back(operand);
            continue;
        }
        std::vector<std::string> names;
        WIN32_FIND_DATAA found;
        HANDLE find = FindFirstFileA(operand.c_str(), &found);
        if (find != INVALID_HANDLE_VALUE) {
            do {
                const std::string name = found.cFileName;
                if (name != "." && name != "..") names.push_back(name);
            } while (FindNextFileA(find, &found));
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
