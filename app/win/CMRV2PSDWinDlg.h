#pragma once

#include <windows.h>

#include "app/win/CWin32Dialog.h"
#include "convert/CMRV2PSDDlg.h"
#include "convert/ITransparencyOption.h"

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

private:
    // Read by the converter once per drop.
    bool IsTransparentBackColor() override;

    CMRV2PSDDlg m_converter;
};
