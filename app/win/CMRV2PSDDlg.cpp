#include "app/win/CMRV2PSDDlg.h"

#include <windowsx.h>  // GET_X_LPARAM

#include <string>
#include <utility>
#include <vector>

#include "app/win/CAboutDlg.h"
#include "app/win/CWaitCursor.h"
#include "app/win/ResourceText.h"
#include "app/win/resource.h"
#include "base/WidePath.h"

namespace app::win {

CMRV2PSDDlg::CMRV2PSDDlg(convert::IMessageSink& messages, HWND parent, CUserSettings settings)
    : CWin32Dialog(IDD_MRV2PSD_DIALOG, parent),
      m_hIcon(LoadIconA(m_hInstance, MAKEINTRESOURCEA(IDR_MAINFRAME))),
      m_choices(std::move(settings)),
      m_batch(messages, convert::PathCodePage::Utf8),
      m_progressView(m_hWnd),
      m_progress(m_progressView, convert::PathCodePage::Utf8) {
    m_batch.SetProgress(&m_progress);
}

BOOL CMRV2PSDDlg::OnInitDialog() {
    CWin32Dialog::OnInitDialog();

    // The output choices, then the About item, go below the system's own items of the window
    // menu; About stays the last item.
    if (const HMENU systemMenu = GetSystemMenu(m_hWnd, FALSE)) {
        AppendMenuW(systemMenu, MF_SEPARATOR, 0, nullptr);
        m_choices.AppendTo(systemMenu);
        const std::wstring about = ResourceText(m_hInstance, IDS_ABOUTBOX);
        if (!about.empty()) {
            AppendMenuW(systemMenu, MF_SEPARATOR, 0, nullptr);
            AppendMenuW(systemMenu, MF_STRING, IDM_ABOUTBOX, about.c_str());
        }
    }

    SendMessageA(m_hWnd, WM_SETICON, ICON_BIG, reinterpret_cast<LPARAM>(m_hIcon));
    SendMessageA(m_hWnd, WM_SETICON, ICON_SMALL, reinterpret_cast<LPARAM>(m_hIcon));
    if (!m_pendingDrop.empty()) PostMessageA(m_hWnd, kQueuedDropMessage, 0, 0);
    return TRUE;
}

// The message map.
bool CMRV2PSDDlg::OnMessage(UINT message, WPARAM wParam, LPARAM lParam, LRESULT& result) {
    switch (message) {
        case WM_SYSCOMMAND:
            return OnSysCommand(static_cast<UINT>(wParam), lParam);
        case WM_CONTEXTMENU:
            OnContextMenu(lParam);
            return true;
        case WM_INITMENUPOPUP:
            if (HIWORD(lParam) != 0) OnInitSystemMenu();
            return false;  // the system still enables and greys its own items
        case WM_PAINT:
            return OnPaint();
        case WM_QUERYDRAGICON:
            result = reinterpret_cast<LRESULT>(OnQueryDragIcon());
            return true;
        case WM_DROPFILES:
            OnDropFiles(reinterpret_cast<HDROP>(wParam));
            return true;
        case kQueuedDropMessage:
            OnQueuedDrop();
            return true;
        default:
            return false;
    }
}

bool CMRV2PSDDlg::OnSysCommand(UINT nID, LPARAM) {
    // The system may set the low four bits of a command.
    const UINT command = nID & 0xFFF0;
    if (command == IDM_ABOUTBOX) {
        ShowAbout();
        return true;
    }
    return m_choices.Toggle(command);  // or minimise, move, close...
}

void CMRV2PSDDlg::OnContextMenu(LPARAM position) {
    POINT at{GET_X_LPARAM(position), GET_Y_LPARAM(position)};
    if (position == -1) {  // from the keyboard (Shift+F10, the menu key): the client's corner
        at = POINT{0, 0};
        ClientToScreen(m_hWnd, &at);
    }
    struct MenuRelease {
        HMENU menu;
        ~MenuRelease() { DestroyMenu(menu); }
    } menu{CreatePopupMenu()};
    if (menu.menu == nullptr) return;
    m_choices.AppendTo(menu.menu);
    AppendMenuW(menu.menu, MF_SEPARATOR, 0, nullptr);
    AppendMenuW(menu.menu, MF_STRING, IDM_ABOUTBOX,
                ResourceText(m_hInstance, IDS_ABOUTBOX).c_str());
    const UINT command = static_cast<UINT>(
        TrackPopupMenu(menu.menu, TPM_RETURNCMD | TPM_RIGHTBUTTON, at.x, at.y, 0, m_hWnd, nullptr));
    if (command == IDM_ABOUTBOX) {
        ShowAbout();
    } else {
        m_choices.Toggle(command);
    }
}

void CMRV2PSDDlg::OnInitSystemMenu() {
    // Another window of the program may have changed the choices since the menu was made.
    m_choices.UpdateChecks(GetSystemMenu(m_hWnd, FALSE));
}

void CMRV2PSDDlg::ShowAbout() {
    CAboutDlg about(m_hWnd);
    about.DoModal();
}

bool CMRV2PSDDlg::OnPaint() {
    if (!IsIconic(m_hWnd)) return false;
    // Minimised: the icon, centred in the client area.
    PAINTSTRUCT paint;
    const HDC dc = BeginPaint(m_hWnd, &paint);
    SendMessageA(m_hWnd, WM_ICONERASEBKGND, reinterpret_cast<WPARAM>(dc), 0);
    const int cxIcon = GetSystemMetrics(SM_CXICON);
    const int cyIcon = GetSystemMetrics(SM_CYICON);
    RECT client;
    GetClientRect(m_hWnd, &client);
    const int x = (client.right - client.left - cxIcon + 1) / 2;
    const int y = (client.bottom - client.top - cyIcon + 1) / 2;
    DrawIcon(dc, x, y, m_hIcon);
    EndPaint(m_hWnd, &paint);
    return true;
}

HCURSOR CMRV2PSDDlg::OnQueryDragIcon() {
    return static_cast<HCURSOR>(m_hIcon);
}

void CMRV2PSDDlg::OnDropFiles(HDROP drop) {
    // The system gave the drop's memory to this window; nothing else frees it.
    struct DropRelease {
        HDROP drop;
        ~DropRelease() { DragFinish(drop); }
    } release{drop};
    std::vector<std::string> paths;
    const UINT count = DragQueryFileW(drop, 0xFFFFFFFF, nullptr, 0);
    for (UINT i = 0; i < count; ++i) {
        // Sized for each path: a long one is never cut short.
        std::wstring path(DragQueryFileW(drop, i, nullptr, 0) + 1, L'\0');
        path.resize(DragQueryFileW(drop, i, path.data(), static_cast<UINT>(path.size())));
        paths.push_back(base::Utf8FromWide(path));
    }
    RunBatch(paths);
}

void CMRV2PSDDlg::OnQueuedDrop() {
    // A posted message comes before the first WM_PAINT: paint now, so the user sees the
    // window for the whole batch.
    UpdateWindow(m_hWnd);
    const std::vector<std::string> paths = std::move(m_pendingDrop);
    m_pendingDrop.clear();
    RunBatch(paths);
}

void CMRV2PSDDlg::RunBatch(const std::vector<std::string>& paths) {
    CWaitCursor wait;
    // The box and the choices are read once per drop: every file of the drop gets the same.
    m_bTransparentBackColor = IsDlgButtonChecked(m_hWnd, IDC_TRANSPARENT) == BST_CHECKED ? 1 : 0;
    convert::ConversionOptions options;
    options.transparent = m_bTransparentBackColor != 0;
    m_choices.Apply(options);
    // Extension test, conversions in drop order, the closing count.
    m_batch.OnDropFiles(paths, options);
    m_progress.BatchFinished();
}

}  // namespace app::win
