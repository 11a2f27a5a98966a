#pragma once

#include <windows.h>

#include <string>
#include <vector>

#include "app/win/CProgressView.h"
#include "app/win/CWin32Dialog.h"
#include "convert/CMRV2PSDDlg.h"
#include "convert/ITransparencyOption.h"
#include "convert/ProgressDisplay.h"

class IMessageSink;

// The main dialog: takes dropped files and hands them to the converter, carries the
// "transparent background colour" check box, and offers the About box in its system menu.
class CMRV2PSDWinDlg : public CWin32Dialog, private ITransparencyOption {
public:
    // DragQueryFileA's buffer for one dropped path, terminator included.
    static constexpr UINT kDropPathBufferSize = 520;

    explicit CMRV2PSDWinDlg(IMessageSink& messages, HWND parent = nullptr);

    // The converter behind the drops, which holds the check box state of the last drop.
    CMRV2PSDDlg& Converter() { return m_converter; }
    // When and what the window shows of a long drop.
    ProgressDisplay& Progress() { return m_progress; }

    // Files named on the program's command line (dropped on its icon): one drop, run once
    // the window has been painted.
    void QueueDrop(std::vector<std::string> paths) { m_pendingDrop = std::move(paths); }

    HICON m_hIcon;
    int m_bTransparentBackColor = 0;  // check box IDC_TRANSPARENT: 0 clear, 1 ticked

protected:
    void DoDataExchange(CDataExchange* pDX) override;
    BOOL OnInitDialog() override;
    bool OnMessage(UINT message, WPARAM wParam, LPARAM lParam, LRESULT& result) override;

    bool OnSysCommand(UINT nID, LPARAM lParam);
    bool OnPaint();
    HCURSOR OnQueryDragIcon();
    void OnDropFiles(HDROP drop);
    void OnQueuedDrop();

private:
    // Posted from OnInitDialog when files wait from the command line.
    static constexpr UINT kQueuedDropMessage = WM_APP + 1;

    void RunBatch(const std::vector<std::string>& paths);

    // Read by the converter once per drop.
    bool IsTransparentBackColor() override;

    CMRV2PSDDlg m_converter;
    CProgressView m_progressView;
    ProgressDisplay m_progress;
    std::vector<std::string> m_pendingDrop;
};
