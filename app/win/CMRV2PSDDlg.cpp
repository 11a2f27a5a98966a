#include "app/win/CMRV2PSDDlg.h"

#include <string>
#include <vector>

#include "app/common/SystemCodePage.h"
#include "app/win/CAboutDlg.h"
#include "app/win/CWaitCursor.h"
#include "app/win/resource.h"

namespace app::win {

CMRV2PSDDlg::CMRV2PSDDlg(convert::IMessageSink& messages, HWND parent)
    : CWin32Dialog(IDD_MRV2PSD_DIALOG, parent),
      m_hIcon(LoadIconA(m_hInstance, MAKEINTRESOURCEA(IDR_MAINFRAME))),
      m_batch(messages, SystemPathCodePage()),
      m_progressView(m_hWnd),
      m_progress(m_progressView, SystemPathCodePage()) {
    m_batch.SetProgress(&m_progress);
}

BOOL CMRV2PSDDlg::OnInitDialog() {
    CWin32Dialog::OnInitDialog();

    // The About item goes below the system's own items of the window menu.
    if (const HMENU systemMenu = GetSystemMenu(m_hWnd, FALSE)) {
        const wchar_t* text = nullptr;
        // With a zero size LoadStringW points into the resource; the text is not terminated.
        const int length =
            LoadStringW(m_hInstance, IDS_ABOUTBOX, reinterpret_cast<LPWSTR>(&text), 0);
        if (length > 0) {
            const std::wstring item(text, static_cast<std::size_t>(length));
            AppendMenuW(systemMenu, MF_SEPARATOR, 0, nullptr);
            AppendMenuW(systemMenu, MF_STRING, IDM_ABOUTBOX, item.c_str());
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
    if ((nID & 0xFFF0) != IDM_ABOUTBOX) return false;  // minimise, move, close...
    CAboutDlg about(m_hWnd);
    about.DoModal();
    return true;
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
    const UINT count = DragQueryFileA(drop, 0xFFFFFFFF, nullptr, 0);
    for (UINT i = 0; i < count; ++i) {
        char path[kDropPathBufferSize] = {};
        DragQueryFileA(drop, i, path, kDropPathBufferSize);
        paths.emplace_back(path);  // up to the first NUL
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
    // The box is read once per drop: every file of the drop gets the same setting.
    m_bTransparentBackColor = IsDlgButtonChecked(m_hWnd, IDC_TRANSPARENT) == BST_CHECKED ? 1 : 0;
    convert::DropOptions options;
    options.transparent = m_bTransparentBackColor != 0;
    // Extension test, conversions in drop order, the closing count.
    m_batch.OnDropFiles(paths, options);
    m_progress.BatchFinished();
}

}  // namespace app::win
