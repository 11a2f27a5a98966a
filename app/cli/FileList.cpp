#include "app/cli/FileList.h"

#include <algorithm>
#include <cerrno>
#include <cstring>

#ifdef _WIN32
// clang-format off
#include "base/WindowsApi.h"
#include <shlobj.h>  // needs windows.h first
// clang-format on
#else
#include <dirent.h>
#include <sys/stat.h>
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

// The entries of one folder, "." and ".." left out, sorted by name bytes.
std::vector<Entry> ReadFolder(const std::string& folder) {
    std::vector<Entry> entries;
#ifdef _WIN32
    WIN32_FIND_DATAA found;
    HANDLE find = FindFirstFileA((folder + kSeparator + '*').c_str(), &found);
    if (find == INVALID_HANDLE_VALUE) return entries;
    do {
        const std::string name = found.cFileName;
        if (name == "." || name == "..") continue;
        const bool folderEntry = (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0 &&
                                 (found.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) == 0;
        entries.push_back({name, folderEntry});
    } while (FindNextFileA(find, &found));
    FindClose(find);
#else
    DIR* dir = opendir(folder.c_str());
    if (dir == nullptr) return entries;
    while (const dirent* entry = readdir(dir)) {
        const std::string name = entry->d_name;
        if (name == "." || name == "..") continue;
        struct stat info;
        const bool folderEntry =
            lstat((folder + kSeparator + name).c_str(), &info) == 0 && S_ISDIR(info.st_mode);
        entries.push_back({name, folderEntry});
    }
    closedir(dir);
#endif
    std::sort(entries.begin(), entries.end(),
              [](const Entry& a, const Entry& b) { return a.name < b.name; });
    return entries;
}

void Collect(const std::string& folder, convert::PathCodePage codePage,
             std::vector<std::string>& files) {
    for (const Entry& entry : ReadFolder(folder)) {
        const std::string path = convert::PathInFolder(folder, entry.name, codePage);
        if (entry.folder) {
            Collect(path, codePage, files);
        } else if (convert::HasMrvExtension(entry.name, codePage)) {
            files.push_back(path);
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

std::vector<std::string> MrvFilesUnder(const std::string& folder, convert::PathCodePage codePage) {
    std::vector<std::string> files;
    Collect(folder, codePage, files);
    return files;
}

std::string MakeFolders(const std::string& folder) {
#ifdef _WIN32
    const int result = SHCreateDirectoryExA(nullptr, folder.c_str(), nullptr);
    if (result == ERROR_SUCCESS || IsFolder(folder)) return std::string();
    char text[512] = {};
    FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr,
                   static_cast<DWORD>(result), 0, text, sizeof text, nullptr);
    std::string reason = text;
    while (!reason.empty() && (reason.back() == '\n' || reason.back() == '\r')) reason.pop_back();
    return reason;
#else
    // Each prefix that ends before a separator, then the whole path.
    for (std::size_t end = folder.find('/', 1);; end = folder.find('/', end + 1)) {
        const std::string prefix = folder.substr(0, end);
        if (mkdir(prefix.c_str(), 0777) != 0 && errno != EEXIST) return std::strerror(errno);
        if (end == std::string::npos) break;
    }
    if (!IsFolder(folder)) return std::strerror(ENOTDIR);
    return std::string();
#endif
}

#ifdef _WIN32
std::vector<std::string> ExpandWildcards(const std::vector<std::string>& operands,
                                         convert::PathCodePage codePage) {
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
            expanded.push_back(operand);
            continue;
        }
        std::sort(names.begin(), names.end());
        for (const std::string& name : names) expanded.push_back(folder + name);
    }
    return expanded;
}
#endif

}  // namespace app::cli
