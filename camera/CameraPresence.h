// Whether the camera's USB device is present, and the capture program launch.
#ifndef KRMNT_CAMERAPRESENCE_H
#define KRMNT_CAMERAPRESENCE_H

#include <windows.h>

// 1 when a present device has a hardware id "USB\<token>..." (any case),
// else 0; see the .cpp for the cases that cannot be answered.
int IsCameraPresent(const char* pszToken);

// Starts the capture program unless a window of class "#1000" exists.
void LaunchCaptureProgram();

#define CAPTURE_PROGRAM_PATH "\\KarstCam\\KarstCap.exe"
#define CAPTURE_WINDOW_CLASS "#1000"

#endif
