#include "app/win/CMRV2PSDApp.h"

#include <commctrl.h>

#include <cstdlib>
#include <string>
#include <vector>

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
    // Files dropped on the program's icon arrive as its arguments, in the system's code page.
    if (__argc > 1) dialog.QueueDrop(std::vector<std::string>(__argv + 1, __argv + __argc));
    m_pMainWnd = &dialog;
    dialog.DoModal();  // a dialog that cannot be created returns at once: the program ends
    m_pMainWnd = nullptr;
    return FALSE;
}
