#include "app/win/CMRV2PSDApp.h"

#include <commctrl.h>

#include "app/win/CMRV2PSDWinDlg.h"
#include "app/win/CMessageBoxSink.h"

CMRV2PSDApp theApp;

CMRV2PSDApp::CMRV2PSDApp() = default;

BOOL CMRV2PSDApp::InitInstance() {
    // The manifest asks for version 6 of the common controls; they want registering first.
    INITCOMMONCONTROLSEX controls{};
    controls.dwSize = sizeof controls;
    controls.dwICC = ICC_WIN95_CLASSES;
    InitCommonControlsEx(&controls);

    m_hInstance = GetModuleHandleA(nullptr);
    // Restart support only (no recovery, no autosave): after an update or a crash the system
    // may start the program again, with an empty dialog.
    RegisterApplicationRestart(nullptr, 0);

    CMessageBoxSink messages(
        [this] { return m_pMainWnd != nullptr ? m_pMainWnd->GetSafeHwnd() : nullptr; });
    CMRV2PSDWinDlg dialog(messages);
    m_pMainWnd = &dialog;
    dialog.DoModal();  // a dialog that cannot be created returns at once: the program ends
    m_pMainWnd = nullptr;
    return FALSE;
}
