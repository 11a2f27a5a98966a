#pragma once

#include <windows.h>

// One transfer between a dialog's controls and its members, in the direction given by
// m_bSaveAndValidate: TRUE copies the controls into the members, FALSE the members into the
// controls.
class CDataExchange {
public:
    CDataExchange(HWND dialog, BOOL saveAndValidate)
        : m_hDialog(dialog), m_bSaveAndValidate(saveAndValidate) {}

    HWND m_hDialog;
    BOOL m_bSaveAndValidate;
};

// Exchanges a check box's state (0 clear, 1 ticked, 2 indeterminate) with `value`. On the way
// to the control, a value outside 0 to 2 is first made 0.
void DDX_Check(CDataExchange* pDX, int nIDC, int& value);
