/*
 * Ties a C++ object to a system dialog box. DoModal and Create pass `this` as the creation
 * parameter; DialogProc stores it in the window at WM_INITDIALOG, finds it again for later
 * messages and hands them to Dispatch. Dispatch turns OK and Cancel into virtual calls and offers
 * the rest to OnMessage. m_hWnd is set from WM_INITDIALOG until WM_NCDESTROY, and m_bModal, set
 * before creation, decides how EndDialog closes the window.
 */
#include "app/win/CWin32Dialog.h"

#include "app/win/CMessageBoxSink.h"
#include "convert/Messages.h"

namespace app::win {

namespace {
// Messages whose result a dialog procedure returns itself instead of through DWLP_MSGRESULT.
bool ReturnsResultDirectly(UINT message) {
    switch (message) {
        case WM_CTLCOLORMSGBOX:
        case WM_CTLCOLOREDIT:
        case WM_CTLCOLORLISTBOX:
        case WM_CTLCOLORBTN:
        case WM_CTLCOLORDLG:
        case WM_CTLCOLORSCROLLBAR:
        case WM_CTLCOLORSTATIC:
        case WM_COMPAREITEM:
        case WM_VKEYTOITEM:
        case WM_CHARTOITEM:
        case WM_QUERYDRAGICON:
        case WM_INITDIALOG:
            return true;
        default:
            return false;
    }
}
}  // namespace

CWin32Dialog::CWin32Dialog(UINT templateId, HWND parent)
    : m_hInstance(GetModuleHandleA(nullptr)), m_nIDTemplate(templateId), m_hWndParent(parent) {}

CWin32Dialog::~CWin32Dialog() {
    // Messages sent during this call reach this class's own virtual functions, because the derived
    // part is already destroyed.
    if (m_hWnd != nullptr && !m_bModal) DestroyWindow(m_hWnd);
}

INT_PTR CWin32Dialog::DoModal() {
    m_bModal = true;
    return DialogBoxParamA(m_hInstance, MAKEINTRESOURCEA(m_nIDTemplate), m_hWndParent, DialogProc,
                           reinterpret_cast<LPARAM>(this));
}

bool CWin32Dialog::Create() {
    m_bModal = false;
    return CreateDialogParamA(m_hInstance, MAKEINTRESOURCEA(m_nIDTemplate), m_hWndParent,
                              DialogProc, reinterpret_cast<LPARAM>(this)) != nullptr;
}

BOOL CWin32Dialog::OnInitDialog() {
    return TRUE;
}

void CWin32Dialog::OnOK() {
    EndDialog(IDOK);
}

void CWin32Dialog::OnCancel() {
    EndDialog(IDCANCEL);
}

bool CWin32Dialog::OnMessage(UINT, WPARAM, LPARAM, LRESULT&) {
    return false;
}

void CWin32Dialog::EndDialog(INT_PTR result) {
    // The system's EndDialog is for modal dialogs only. A modeless one is destroyed directly, and
    // `result` is then dropped.
    if (m_bModal) {
        ::EndDialog(m_hWnd, result);
    } else {
        DestroyWindow(m_hWnd);
    }
}

void CWin32Dialog::CenterWindow() {
    RECT window;
    GetWindowRect(m_hWnd, &window);
    MONITORINFO monitor{};
    monitor.cbSize = sizeof monitor;
    GetMonitorInfoA(MonitorFromWindow(m_hWnd, MONITOR_DEFAULTTONEAREST), &monitor);
    // The work area leaves out the taskbar.
    const RECT area = monitor.rcWork;

    RECT around = area;
    const HWND owner = GetWindow(m_hWnd, GW_OWNER);
    // A hidden or minimized owner gives no useful place to centre on, so the work area stays the
    // reference.
    if (owner != nullptr && IsWindowVisible(owner) && !IsIconic(owner)) {
        GetWindowRect(owner, &around);
    }
    const LONG width = window.right - window.left;
    const LONG height = window.bottom - window.top;
    // With `around` from 100 to 900 and a width of 300, left is 100 + (800 - 300) / 2 = 350.
    LONG left = around.left + (around.right - around.left - width) / 2;
    LONG top = around.top + (around.bottom - around.top - height) / 2;
    // Keep it on the screen, the title bar first.
    if (left + width > area.right) left = area.right - width;
    // The left and top limits come last so that they win for an oversized dialog: 1200 wide in an
    // area from 0 to 1000, left becomes -200, then 0.
    if (left < area.left) left = area.left;
    if (top + height > area.bottom) top = area.bottom - height;
    if (top < area.top) top = area.top;
    SetWindowPos(m_hWnd, nullptr, left, top, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

INT_PTR CWin32Dialog::Dispatch(UINT message, WPARAM wParam, LPARAM lParam) {
    // A click, Enter or Escape (BN_CLICKED), or a menu command: the same code.
    if (message == WM_COMMAND && HIWORD(wParam) == BN_CLICKED) {
        if (LOWORD(wParam) == IDOK) {
            OnOK();
            return TRUE;
        }
        if (LOWORD(wParam) == IDCANCEL) {
            OnCancel();
            return TRUE;
        }
    }
    LRESULT result = 0;
    if (!OnMessage(message, wParam, lParam, result)) return FALSE;
    // For these messages the system takes the return value itself as the result; for others TRUE
    // only means handled, and the result is read from DWLP_MSGRESULT.
    if (ReturnsResultDirectly(message)) return static_cast<INT_PTR>(result);
    SetWindowLongPtrA(m_hWnd, DWLP_MSGRESULT, result);
    return TRUE;
}

INT_PTR CALLBACK CWin32Dialog::DialogProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    CWin32Dialog* dialog;
    if (message == WM_INITDIALOG) {
        dialog = reinterpret_cast<CWin32Dialog*>(lParam);
        SetWindowLongPtrA(window, DWLP_USER, lParam);
        dialog->m_hWnd = window;
    } else {
        dialog = reinterpret_cast<CWin32Dialog*>(GetWindowLongPtrA(window, DWLP_USER));
        // Some messages, such as WM_SETFONT, arrive before WM_INITDIALOG, when no object is stored
        // yet.
        if (dialog == nullptr) return FALSE;
    }
    // The window's last message: both links are cut, so an object that outlives its window holds
    // no stale handle. OnMessage does not see it.
    if (message == WM_NCDESTROY) {
        SetWindowLongPtrA(window, DWLP_USER, 0);
        dialog->m_hWnd = nullptr;
        return FALSE;
    }
    // No exception may unwind through the system's frames between here and the message loop.
    try {
        // Handled here, so WM_INITDIALOG does not reach OnMessage. Any move or resize in
        // OnInitDialog changes the rectangle and thereby turns off the centring.
        if (message == WM_INITDIALOG) {
            RECT before;
            GetWindowRect(window, &before);
            const BOOL result = dialog->OnInitDialog();
            RECT after;
            GetWindowRect(window, &after);
            if (EqualRect(&before, &after)) dialog->CenterWindow();  // unless it placed itself
            return result;
        }
        return dialog->Dispatch(message, wParam, lParam);
    } catch (...) {
        CMessageBoxSink::Show(window, convert::kUnexpected, convert::IMessageSink::Kind::Error);
        return FALSE;
    }
}

}  // namespace app::win
