// Resource ids of MRV2PSD.exe, shared by the resource script and the code.
#pragma once

#define IDM_ABOUTBOX 0x0010
// The output choices, in the system menu too: from this one on, multiples of 16 below 0xF000,
// as its commands are (COutputChoiceMenu::CommandOf).
#define IDM_FIRST_OUTPUT_CHOICE 0x0020
#define IDD_ABOUTBOX 100
#define IDS_ABOUTBOX 101
#define IDD_MRV2PSD_DIALOG 102
#define IDR_MAINFRAME 128
#define IDC_TRANSPARENT 1000
// Created by the program, not the template, once a drop takes a while.
#define IDC_PROGRESS_LINE 1001
#define IDC_PROGRESS_BAR 1002

#ifndef IDC_STATIC
#define IDC_STATIC (-1)
#endif
