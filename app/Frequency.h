// Power-line frequency policy: which frequency the camera gets, and when.
#ifndef KRMNT_FREQUENCY_H
#define KRMNT_FREQUENCY_H

#include <windows.h>

#define POWERLINE_DISABLED 0
#define POWERLINE_50HZ 1
#define POWERLINE_60HZ 2

// The camera's vendor token in its USB hardware id.
#define CAMERA_DEVICE_TOKEN "VID_7A31"

// 1 when the system locale's country uses 50 Hz, else 0.
int IsFiftyHertzCountry();

// 1 when the telephone country code is one of the 50 Hz countries.
int IsFiftyHertzCountryCode(int nCountryCode);

#endif
