/*
 * Converts text between UTF-8, the system's narrow code page and UTF-16, which is the step between
 * the two narrow forms. Widen and Narrow do the work, each calling Windows twice: once to measure
 * the result and once to fill a string of that length. Empty text, or a failed measurement, gives
 * an empty string.
 */
#include "app/common/SystemCodePage.h"

#include "base/WindowsApi.h"

namespace app {

namespace {
constexpr UINT kShiftJisCodePage = 932;

std::wstring Widen(UINT codePage, const std::string& text) {
    // Windows reports a length of 0 as an error, so empty text is answered here.
    if (text.empty()) return std::wstring();
    const int size = static_cast<int>(text.size());
    const int length = MultiByteToWideChar(codePage, 0, text.data(), size, nullptr, 0);
    if (length <= 0) return std::wstring();
    std::wstring wide(static_cast<std::size_t>(length), L'\0');
    MultiByteToWideChar(codePage, 0, text.data(), size, wide.data(), length);
    return wide;
}

std::string Narrow(UINT codePage, const std::wstring& text) {
    if (text.empty()) return std::string();
    const int size = static_cast<int>(text.size());
    // The explicit size keeps a terminator out of the count. The last two arguments must be null
    // for CP_UTF8, which Utf8FromWide passes.
    const int length =
        WideCharToMultiByte(codePage, 0, text.data(), size, nullptr, 0, nullptr, nullptr);
    if (length <= 0) return std::string();
    std::string narrow(static_cast<std::size_t>(length), '\0');
    WideCharToMultiByte(codePage, 0, text.data(), size, narrow.data(), length, nullptr, nullptr);
    return narrow;
}
}  // namespace

convert::PathCodePage SystemPathCodePage() {
    return GetACP() == kShiftJisCodePage ? convert::PathCodePage::ShiftJis
                                         : convert::PathCodePage::Utf8;
}

std::wstring WideFromUtf8(const std::string& text) {
    return Widen(CP_UTF8, text);
}

std::string Utf8FromWide(const std::wstring& text) {
    return Narrow(CP_UTF8, text);
}

std::string AnsiFromUtf8(const std::string& text) {
    return Narrow(CP_ACP, Widen(CP_UTF8, text));
}

std::wstring WideFromAnsi(const std::string& text) {
    return Widen(CP_ACP, text);
}

}  // namespace app
