/*
 * Moves a check state by messages sent straight to the control. Correcting a bad value changes the
 * caller's variable too: 7 becomes 0.
 */
#include "app/win/CDataExchange.h"

void DDX_Check(CDataExchange* pDX, int nIDC, int& value) {
    const HWND control = GetDlgItem(pDX->m_hDialog, nIDC);
    if (pDX->m_bSaveAndValidate) {
        value = static_cast<int>(SendMessageA(control, BM_GETCHECK, 0, 0));
        return;
    }
    if (value < BST_UNCHECKED || value > BST_INDETERMINATE) value = BST_UNCHECKED;
    SendMessageA(control, BM_SETCHECK, static_cast<WPARAM>(value), 0);
}
