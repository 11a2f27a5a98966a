/*
 * Builds two child controls on demand and updates them while the window's thread is busy.
 * ShowProgress calls Create on every update, so the first successful call makes the controls and
 * later ones reuse them. ShowFileCount touches the title alone, keeping the original in title_
 * until HideProgress puts it back and clears the copy.
 */
#include "app/win/CProgressView.h"

#include <commctrl.h>

#include "app/win/resource.h"
#include "base/WidePath.h"

namespace app::win {

namespace {

constexpr int kBarSteps = 1000;

// A child of `dialog` at a rectangle in dialog units, in the dialog's font, hidden.
HWND CreateChild(HWND dialog, const wchar_t* windowClass, DWORD style, int id, RECT rect) {
    // Converts all four edges in place, so the subtractions below give a width and height in
    // pixels.
    MapDialogRect(dialog, &rect);
    const HWND child = CreateWindowExW(
        0, windowClass, L"", WS_CHILD | style, rect.left, rect.top, rect.right - rect.left,
        rect.bottom - rect.top, dialog, reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)),
        reinterpret_cast<HINSTANCE>(GetWindowLongPtrW(dialog, GWLP_HINSTANCE)), nullptr);
    if (child != nullptr)
        SendMessageW(child, WM_SETFONT, SendMessageW(dialog, WM_GETFONT, 0, 0), FALSE);
    return child;
}

}  // namespace

void CProgressView::Create() {
    // dialog_ is a reference, so this tests the handle as it is now; before the dialog exists
    // nothing is made and a later call tries again.
    if (line_ != nullptr || dialog_ == nullptr) return;
    // Below the check box (7, 31, 77 x 10), inside the template's 225 x 100 units.
    line_ = CreateChild(dialog_, L"STATIC", SS_LEFT | SS_NOPREFIX | SS_ENDELLIPSIS,
                        IDC_PROGRESS_LINE, RECT{7, 50, 7 + 211, 50 + 10});
    bar_ =
        CreateChild(dialog_, PROGRESS_CLASSW, 0, IDC_PROGRESS_BAR, RECT{7, 64, 7 + 211, 64 + 10});
    // With this range a permille value is the bar position itself: 500 fills half.
    if (bar_ != nullptr) SendMessageW(bar_, PBM_SETRANGE32, 0, kBarSteps);
}

void CProgressView::ShowProgress(const std::string& line, const std::string& fileName,
                                 int permille) {
    Create();
    if (line_ == nullptr || bar_ == nullptr) return;
    SetWindowTextW(line_, (base::WideFromUtf8(line) + base::WideFromUtf8(fileName)).c_str());
    SendMessageW(bar_, PBM_SETPOS, static_cast<WPARAM>(permille), 0);
    ShowWindow(line_, SW_SHOWNA);
    ShowWindow(bar_, SW_SHOWNA);
    // Paints at once what the calls above invalidated, children included; these flags invalidate
    // nothing further.
    RedrawWindow(dialog_, nullptr, nullptr, RDW_UPDATENOW | RDW_ALLCHILDREN);
}

void CProgressView::HideProgress() {
    if (line_ != nullptr) ShowWindow(line_, SW_HIDE);
    if (bar_ != nullptr) ShowWindow(bar_, SW_HIDE);
    if (!title_.empty() && dialog_ != nullptr) SetWindowTextW(dialog_, title_.c_str());
    title_.clear();
}

void CProgressView::ShowFileCount(int number, int files) {
    if (dialog_ == nullptr) return;
    // Read only on the first count: later the window shows "1/2 - ..." and saving that would stack
    // the prefixes.
    if (title_.empty()) {
        const int length = GetWindowTextLengthW(dialog_);
        // One extra place for the terminator; the resize then keeps only the characters copied.
        title_.assign(static_cast<std::size_t>(length) + 1, L'\0');
        title_.resize(static_cast<std::size_t>(GetWindowTextW(dialog_, title_.data(), length + 1)));
    }
    const std::wstring count = std::to_wstring(number) + L"/" + std::to_wstring(files) + L" - ";
    SetWindowTextW(dialog_, (count + title_).c_str());
}

}  // namespace app::win
