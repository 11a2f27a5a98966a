// Entry point of MRV2PSD.exe: the application object does everything in InitInstance.

#include <windows.h>

#include "app/win/CMRV2PSDApp.h"

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int) {
    theApp.InitInstance();
    return 0;
}
