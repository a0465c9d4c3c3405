// Runs inside a machine: times the camera operations, each alternately with
// the bare device request round trip (pairs.h), and prints "name=value"
// lines: the medians in microseconds and the median ratio with its
// quartiles.
//   camerabench.exe PAIRS [present-only]
#include <windows.h>
#include <objbase.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "CameraControl.h"
#include "CameraPresence.h"
#include "ExtensionUnit.h"
#include "pairs.h"

static void Print(const char* name, const bench::Pairs& pairs)
{
    bench::PairedFigure f = pairs.figure();
    printf("roundtrip_us=%.2f\n", f.base_us);
    printf("%s_us=%.2f\n%s_ratio=%.3f\n%s_q1=%.3f\n%s_q3=%.3f\n", name, f.call_us, name, f.ratio,
           name, f.ratio_q1, name, f.ratio_q3);
}

int main(int argc, char** argv)
{
    int n = argc > 1 ? atoi(argv[1]) : 300;
    if (n < 1)
        n = 1;
    bool presentOnly = argc > 2 && strcmp(argv[2], "present-only") == 0;

    // The bare round trip: one property get on a handle already open.
    CameraControl camera;
    if (!camera.Open())
    {
        printf("error=no camera\n");
        return 1;
    }
    CameraPropertyRecord r;
    auto roundTrip = [&] { return camera.GetProperty(7, r) != 0; };
    roundTrip();

    if (!presentOnly)
    {
        BYTE b = 0;
        ReadRegister(0xFF50, &b);
        bench::Pairs pairs;
        for (int i = 0; i < n; i++)
            if (!pairs.time(roundTrip, [&] { return ReadRegister(0xFF50, &b) != 0; }))
            {
                printf("error=a request failed\n");
                return 1;
            }
        Print("read_register", pairs);
        printf("chip=0x%02X\n", b);
    }

    int present = IsCameraPresent("VID_7A31");
    bench::Pairs pairs;
    for (int i = 0; i < n; i++)
        if (!pairs.time(roundTrip, [&] { IsCameraPresent("VID_7A31"); return true; }))
        {
            printf("error=a request failed\n");
            return 1;
        }
    Print("is_camera_present", pairs);
    printf("present=%d\n", present);
    camera.Close();
    return 0;
}
