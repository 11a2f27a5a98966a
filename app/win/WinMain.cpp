// Entry point of MRV2PSD.exe: shows the main dialog modally and ends when it closes (a start
// that hands its files to another start ends at once). The only settings it keeps are the
// output choices, in the user's part of the registry.

// clang-format off
#include "base/WindowsApi.h"
#include <commctrl.h>  // needs windows.h first
#include <shellapi.h>
// clang-format on

#include <string>
#include <utility>
#include <vector>

#include "app/win/CDropGatherer.h"
#include "app/win/CMRV2PSDDlg.h"
#include "app/win/CMessageBoxSink.h"
#include "base/WidePath.h"

namespace {

// The process's command line in UTF-8, the program's name first: the narrow one holds each
// name in the system's code page, look-alikes in place of what that cannot hold.
std::vector<std::string> Utf8Arguments() {
    std::vector<std::string> arguments;
    int count = 0;
    wchar_t** wide = CommandLineToArgvW(GetCommandLineW(), &count);
    if (wide == nullptr) return arguments;
    for (int i = 0; i < count; ++i) arguments.push_back(base::Utf8FromWide(wide[i]));
    LocalFree(wide);
    return arguments;
}

}  // namespace

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int) {
    // Files dropped on the program's icon arrive as its arguments.
    std::vector<std::string> paths = Utf8Arguments();
    if (!paths.empty()) paths.erase(paths.begin());
    // Explorer's verb starts the program once per selected file: those starts make one drop.
    if (!paths.empty() && lstrcmpiA(paths.front().c_str(), app::win::CDropGatherer::kFlag) == 0) {
        paths.erase(paths.begin());
        app::win::CDropGatherer gatherer;
        if (!gatherer.Gather(paths)) return 0;  // another start converts them
    }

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
    if (!paths.empty()) dialog.QueueDrop(std::move(paths));
    mainWindow = &dialog;
    dialog.DoModal();  // a dialog that cannot be created returns at once: the program ends
    return 0;
}
