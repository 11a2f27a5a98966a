#include "app/win/CAboutDlg.h"

#include "app/win/resource.h"

CAboutDlg::CAboutDlg(HWND parent) : CWin32Dialog(IDD_ABOUTBOX, parent) {}
