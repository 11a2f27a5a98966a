/*
 * Ties the IDD_ABOUTBOX template to the base dialog, overriding none of its behaviour.
 */
#include "app/win/CAboutDlg.h"

#include "app/win/resource.h"

namespace app::win {

CAboutDlg::CAboutDlg(HWND parent) : CWin32Dialog(IDD_ABOUTBOX, parent) {}

}  // namespace app::win
