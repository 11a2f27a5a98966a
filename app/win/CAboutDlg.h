#pragma once

#include "app/win/CWin32Dialog.h"

namespace app::win {

// The About box of the main dialog's system menu: icon, name and version, notice line, OK.
class CAboutDlg : public CWin32Dialog {
public:
    explicit CAboutDlg(HWND parent);
};

}  // namespace app::win
