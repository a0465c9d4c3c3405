// Runs inside a machine: times the camera operations against the bare device
// request round trip and prints "name=microseconds" lines.
//   camerabench.exe ITERATIONS [present-only]
#include <windows.h>
#include <objbase.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <chrono>

#include "CameraControl.h"
#include "CameraPresence.h"
#include "ExtensionUnit.h"

// The host's clock: a benchmark measures real time, not the machine's.
static double Now()
{
    return std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

int main(int argc, char** argv)
{
    int n = argc > 1 ? atoi(argv[1]) : 200;
    if (n < 1)
        n = 1;
    bool presentOnly = argc > 2 && strcmp(argv[2], "present-only") == 0;
    if (!presentOnly)
    {
        // The bare round trip: one property get on a handle already open.
        CameraControl camera;
        if (!camera.Open())
        {
            printf("error=no camera\n");
            return 1;
        }
        CameraPropertyRecord r;
        camera.GetProperty(7, r);
        double t = Now();
        for (int i = 0; i < n; i++)
            camera.GetProperty(7, r);
        printf("roundtrip_us=%.2f\n", (Now() - t) / n);
        camera.Close();

        BYTE b = 0;
        ReadRegister(0xFF50, &b);
        t = Now();
        for (int i = 0; i < n; i++)
            ReadRegister(0xFF50, &b);
        printf("read_register_us=%.2f\n", (Now() - t) / n);
        printf("chip=0x%02X\n", b);
    }
    int present = IsCameraPresent("VID_7A31");
    double t = Now();
    for (int i = 0; i < n; i++)
        IsCameraPresent("VID_7A31");
    printf("is_camera_present_us=%.2f\n", (Now() - t) / n);
    printf("present=%d\n", present);
    return 0;
}
