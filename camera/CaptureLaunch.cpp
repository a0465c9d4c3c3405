#include "CameraPresence.h"

#include <shellapi.h>

void LaunchCaptureProgram()
{
    char szPath[256 + sizeof(CAPTURE_PROGRAM_PATH)];
    GetWindowsDirectoryA(szPath, 256);
    lstrcatA(szPath, CAPTURE_PROGRAM_PATH);
    // A window of the program's class means a copy is running already.
    if (FindWindowA(CAPTURE_WINDOW_CLASS, NULL) != NULL)
        return;
    ShellExecuteA(NULL, NULL, szPath, NULL, NULL, SW_SHOW);
}
