#include "app/win/ResourceText.h"

namespace app::win {

std::wstring ResourceText(HINSTANCE instance, UINT id) {
    const wchar_t* text = nullptr;
    // With a zero size LoadStringW points into the resource; the text is not terminated.
    const int length = LoadStringW(instance, id, reinterpret_cast<LPWSTR>(&text), 0);
    if (length <= 0) return std::wstring();
    return std::wstring(text, static_cast<std::size_t>(length));
}

}  // namespace app::win
