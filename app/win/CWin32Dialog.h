#pragma once

#include "base/WindowsApi.h"

namespace app::win {

// A dialog box made from a dialog template of the program's resources: the slice of a dialog
// framework that MRV2PSD's dialogs need. Derived classes handle their messages in OnMessage;
// what they leave goes to the system's default dialog handling. Enter (IDOK), Escape and the
// close box (IDCANCEL) close it. Every dialog is centred on its owner, or on the screen when it
// has none.
class CWin32Dialog {
public:
    CWin32Dialog(UINT templateId, HWND parent);
    virtual ~CWin32Dialog();
    CWin32Dialog(const CWin32Dialog&) = delete;
    CWin32Dialog& operator=(const CWin32Dialog&) = delete;

    // Runs the dialog modally. Returns the code it was closed with, or -1 when it could not
    // be created.
    INT_PTR DoModal();

    // Creates the dialog modeless, for a caller with a message loop of its own, which passes
    // the dialog's messages through IsDialogMessage. False when it could not be created.
    bool Create();

    HWND GetSafeHwnd() const { return m_hWnd; }

protected:
    // Returns TRUE to let the system focus the first control.
    virtual BOOL OnInitDialog();
    virtual void OnOK();
    virtual void OnCancel();

    // The dialog's own message handlers. True when the message was handled, with its result
    // in `result`; false hands it to the default handling.
    virtual bool OnMessage(UINT message, WPARAM wParam, LPARAM lParam, LRESULT& result);

    void EndDialog(INT_PTR result);
    void CenterWindow();

    HINSTANCE m_hInstance;
    HWND m_hWnd = nullptr;

private:
    static INT_PTR CALLBACK DialogProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
    INT_PTR Dispatch(UINT message, WPARAM wParam, LPARAM lParam);

    UINT m_nIDTemplate;
    HWND m_hWndParent;
    bool m_bModal = false;
};

}  // namespace app::win
