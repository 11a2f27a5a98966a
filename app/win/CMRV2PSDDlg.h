#pragma once

// clang-format off
#include "base/WindowsApi.h"
#include <shellapi.h>  // needs windows.h first
// clang-format on

#include <string>
#include <vector>

#include "app/common/ProgressDisplay.h"
#include "app/win/COutputChoiceMenu.h"
#include "app/win/CProgressView.h"
#include "app/win/CUserSettings.h"
#include "app/win/CWin32Dialog.h"
#include "convert/DropBatch.h"
#include "convert/IMessageSink.h"

namespace app::win {

// The main dialog: takes dropped files and hands them to the converter, carries the
// "transparent background colour" check box, and offers the output choices and the About box
// in its right-click menu and its system menu.
class CMRV2PSDDlg : public CWin32Dialog {
public:
    // The output choices are kept in `settings`.
    explicit CMRV2PSDDlg(convert::IMessageSink& messages, HWND parent = nullptr,
                         CUserSettings settings = CUserSettings());

    // The batch behind the drops.
    convert::DropBatch& Batch() { return m_batch; }
    // When and what the window shows of a long drop.
    ProgressDisplay& Progress() { return m_progress; }

    // Files named on the program's command line (dropped on its icon): one drop, run once
    // the window has been painted.
    void QueueDrop(std::vector<std::string> paths) { m_pendingDrop = std::move(paths); }

    HICON m_hIcon;
    // Check box IDC_TRANSPARENT as the last drop read it: 0 clear, 1 ticked.
    int m_bTransparentBackColor = 0;

protected:
    BOOL OnInitDialog() override;
    bool OnMessage(UINT message, WPARAM wParam, LPARAM lParam, LRESULT& result) override;

    bool OnSysCommand(UINT nID, LPARAM lParam);
    void OnContextMenu(LPARAM position);
    void OnInitSystemMenu();
    bool OnPaint();
    HCURSOR OnQueryDragIcon();
    void OnDropFiles(HDROP drop);
    void OnQueuedDrop();

private:
    // Posted from OnInitDialog when files wait from the command line.
    static constexpr UINT kQueuedDropMessage = WM_APP + 1;

    void RunBatch(const std::vector<std::string>& paths);
    void ShowAbout();

    COutputChoiceMenu m_choices;

    convert::DropBatch m_batch;
    CProgressView m_progressView;
    ProgressDisplay m_progress;
    std::vector<std::string> m_pendingDrop;
};

}  // namespace app::win
