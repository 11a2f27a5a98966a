/*
 * Converts between UTF-8 and the UTF-16 of the wide Windows functions, for paths and for system
 * messages. WidePath and ExtendedWidePath both convert first and leave the absolute, prefixed form
 * to Extended. When Extended fails, WidePath falls back to the plain path, while ExtendedWidePath
 * passes the empty string on to its caller.
 */
#include "base/WidePath.h"

#ifdef _WIN32
#include "base/WindowsApi.h"

namespace base {

namespace {
// CreateDirectoryW's limit (MAX_PATH less room for an 8.3 name) is the lowest of the classic
// ones: from there on the prefix is needed.
constexpr std::size_t kLongPath = MAX_PATH - 12;
constexpr wchar_t kLongPrefix[] = L"\\\\?\\";
constexpr wchar_t kLongUncPrefix[] = L"\\\\?\\UNC\\";

// `path` made whole, with the prefix; empty when the system cannot make it whole.
std::wstring Extended(const std::wstring& path) {
    if (path.rfind(kLongPrefix, 0) == 0) return path;
    // Without a buffer the call returns the size including the closing null; with one that is
    // large enough, the length without it. So a result of `size` or more means the path grew
    // between the calls. The path must be made whole before the prefix goes on, because the prefix
    // turns off the system's handling of "..", "/" and relative paths.
    const DWORD size = GetFullPathNameW(path.c_str(), 0, nullptr, nullptr);
    if (size == 0) return std::wstring();
    std::wstring full(size, L'\0');
    const DWORD written = GetFullPathNameW(path.c_str(), size, full.data(), nullptr);
    if (written == 0 || written >= size) return std::wstring();
    full.resize(written);
    // A network path swaps its two backslashes for the UNC prefix: "\\server\share" becomes
    // "\\?\UNC\server\share".
    if (full.rfind(L"\\\\", 0) == 0) return kLongUncPrefix + full.substr(2);
    return kLongPrefix + full;
}

}  // namespace

std::wstring WideFromUtf8(const std::string& text) {
    if (text.empty()) return std::wstring();
    // With an explicit size the result has no closing null to strip. A size of 0 counts as an
    // error there, hence the early return.
    const int size = static_cast<int>(text.size());
    const int length = MultiByteToWideChar(CP_UTF8, 0, text.data(), size, nullptr, 0);
    if (length <= 0) return std::wstring();
    std::wstring wide(static_cast<std::size_t>(length), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, text.data(), size, wide.data(), length);
    return wide;
}

std::string Utf8FromWide(const std::wstring& text) {
    if (text.empty()) return std::string();
    const int size = static_cast<int>(text.size());
    const int length =
        WideCharToMultiByte(CP_UTF8, 0, text.data(), size, nullptr, 0, nullptr, nullptr);
    if (length <= 0) return std::string();
    std::string narrow(static_cast<std::size_t>(length), '\0');
    WideCharToMultiByte(CP_UTF8, 0, text.data(), size, narrow.data(), length, nullptr, nullptr);
    return narrow;
}

std::wstring WidePath(const std::string& utf8Path) {
    std::wstring path = WideFromUtf8(utf8Path);
    // With MAX_PATH at 260 the limit is 248, so 247 units pass unchanged and 248 are extended.
    // Paths that start with "\\?\" or "\\.\" are in a final form already.
    if (path.size() < kLongPath || path.rfind(L"\\\\?\\", 0) == 0 ||
        path.rfind(L"\\\\.\\", 0) == 0) {
        return path;
    }
    const std::wstring extended = Extended(path);
    return extended.empty() ? path : extended;
}

std::wstring ExtendedWidePath(const std::string& utf8Path) {
    return Extended(WideFromUtf8(utf8Path));
}

std::string SystemMessage(unsigned long error) {
    wchar_t text[512] = {};
    // No arguments are given for placeholders such as %1, so they must stay as text. If the call
    // fails, the zeroed buffer makes the message empty.
    FormatMessageW(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, error, 0,
                   text, sizeof text / sizeof text[0], nullptr);
    std::string message = Utf8FromWide(text);
    while (!message.empty() && (message.back() == '\n' || message.back() == '\r')) {
        message.pop_back();
    }
    return message;
}

}  // namespace base
#endif
