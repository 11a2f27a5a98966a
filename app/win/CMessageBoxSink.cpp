#include "app/win/CMessageBoxSink.h"

#include <utility>
#include <vector>

#include "app/common/SystemCodePage.h"

namespace app::win {

CMessageBoxSink::CMessageBoxSink(std::function<HWND()> mainWindow)
    : mainWindow_(std::move(mainWindow)) {}

// The boxes keep to the program's own messages; the reason beside one has no place in them.
void CMessageBoxSink::ShowMessage(const std::string& text, Kind kind, const std::string&,
                                  const std::string&) {
    const HWND main = mainWindow_ ? mainWindow_() : nullptr;
    Show(main != nullptr ? GetLastActivePopup(main) : GetActiveWindow(), text, kind);
}

void CMessageBoxSink::Show(HWND owner, const std::string& text, Kind kind) {
    const UINT icon = kind == Kind::Error ? MB_ICONEXCLAMATION : MB_ICONINFORMATION;
    MessageBoxW(owner, WideFromUtf8(text).c_str(), ApplicationTitle().c_str(), MB_OK | icon);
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
