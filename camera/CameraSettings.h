// The camera driver's own settings pages, in the platform's property frame.
#ifndef KRMNT_CAMERASETTINGS_H
#define KRMNT_CAMERASETTINGS_H

#include <windows.h>

// Runs until the user closes the frame; shows nothing when there is no camera.
void ShowCameraSettings();

#endif
