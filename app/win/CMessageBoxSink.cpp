#include "app/win/CMessageBoxSink.h"

#include <utility>
#include <vector>

#include "base/WidePath.h"
#include "convert/JapaneseReason.h"
#include "convert/OutputPath.h"

namespace app::win {

CMessageBoxSink::CMessageBoxSink(std::function<HWND()> mainWindow)
    : mainWindow_(std::move(mainWindow)) {}

// Five failed files must not give five boxes that read the same: below the program's own
// message, the file's name and why.
void CMessageBoxSink::ShowMessage(const std::string& text, Kind kind, const std::string& path,
                                  const std::string& detail) {
    std::string shown = text;
    if (!path.empty()) {
        shown += "\n\n" + convert::PathInFolder(std::string(), path, convert::PathCodePage::Utf8);
        // In the message's language, whatever the user's: the program's own reasons in
        // Japanese, the system's as FormatMessageW gave them.
        if (!detail.empty()) shown += ": " + convert::JapaneseReason(detail);
    }
    const HWND main = mainWindow_ ? mainWindow_() : nullptr;
    Show(main != nullptr ? GetLastActivePopup(main) : GetActiveWindow(), shown, kind);
}

void CMessageBoxSink::Show(HWND owner, const std::string& text, Kind kind) {
    const UINT icon = kind == Kind::Error ? MB_ICONEXCLAMATION : MB_ICONINFORMATION;
    MessageBoxW(owner, base::WideFromUtf8(text).c_str(), ApplicationTitle().c_str(), MB_OK | icon);
}

std::wstring CMessageBoxSink::ApplicationTitle() {
    std::vector<wchar_t> buffer(MAX_PATH);
    for (;;) {
        const DWORD length =
            GetModuleFileNameW(nullptr, buffer.data(), static_cast<DWORD>(buffer.size()));
        if (length == 0) return std::wstring();
        if (length < buffer.size()) {
            buffer.resize(length);
            break;
        }
        buffer.resize(buffer.size() * 2);  // cut short: try a larger buffer
    }
    std::wstring title(buffer.begin(), buffer.end());
    const std::size_t folderEnd = title.find_last_of(L"\\/");
    if (folderEnd != std::wstring::npos) title.erase(0, folderEnd + 1);
    const std::size_t dot = title.rfind(L'.');
    if (dot != std::wstring::npos && dot > 0) title.erase(dot);
    return title;
}

}  // namespace app::win
