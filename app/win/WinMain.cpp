// Entry point of MRV2PSD.exe: shows the main dialog modally and ends when it closes. The only
// settings it keeps are the output choices, in the user's part of the registry.

// clang-format off
#include "base/WindowsApi.h"
#include <commctrl.h>  // needs windows.h first
// clang-format on

#include <cstdlib>
#include <string>
#include <vector>

#include "app/win/CMRV2PSDDlg.h"
#include "app/win/CMessageBoxSink.h"

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int) {
    // The manifest asks for version 6 of the common controls; they want registering first.
    INITCOMMONCONTROLSEX controls{};
    controls.dwSize = sizeof controls;
    controls.dwICC = ICC_WIN95_CLASSES;
    InitCommonControlsEx(&controls);

    // Restart support only (no recovery, no autosave): after an update or a crash the system
    // may start the program again, with an empty dialog.
    RegisterApplicationRestart(nullptr, 0);

    // The boxes are owned by the dialog while it runs.
    const app::win::CMRV2PSDDlg* mainWindow = nullptr;
    app::win::CMessageBoxSink messages(
        [&mainWindow] { return mainWindow != nullptr ? mainWindow->GetSafeHwnd() : nullptr; });
    app::win::CMRV2PSDDlg dialog(messages);
    // Files dropped on the program's icon arrive as its arguments, in the system's code page.
    if (__argc > 1) dialog.QueueDrop(std::vector<std::string>(__argv + 1, __argv + __argc));
    mainWindow = &dialog;
    dialog.DoModal();  // a dialog that cannot be created returns at once: the program ends
    return 0;
}
