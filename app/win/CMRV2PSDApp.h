#pragma once

#include <windows.h>

class CWin32Dialog;

// The application: shows the main dialog modally and ends when it closes. Keeps no settings.
class CMRV2PSDApp {
public:
    CMRV2PSDApp();

    // Runs the whole program. Returns FALSE: there is no message loop after the dialog.
    BOOL InitInstance();

    HINSTANCE m_hInstance = nullptr;
    CWin32Dialog* m_pMainWnd = nullptr;  // the main dialog while it runs
};

extern CMRV2PSDApp theApp;
