// A program of the machine: the zoom panel (dialog 102 of KrMnt's resources,
// its arrow icons on the buttons) painted whole, every control, from
// InvalidateRect to the last EndPaint, as when it is shown; against filling
// the panel's client area once, the least a repaint costs. Prints
// "name=value" lines (medians).
//   panelbench ROUNDS
#include <algorithm>
#include <chrono>
#include <vector>

#include <stdio.h>
#include <stdlib.h>
#include <windows.h>
#include <commctrl.h>

#include "resource.h"

static double Microseconds()
{
    return std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

static INT_PTR CALLBACK PanelProc(HWND hDlg, UINT uMsg, WPARAM, LPARAM)
{
    if (uMsg != WM_INITDIALOG)
        return FALSE;
    static const int arrows[][2] = {{IDC_PAN_UP, IDI_ARROW_UP}, {IDC_PAN_DOWN, IDI_ARROW_DOWN},
                                    {IDC_PAN_LEFT, IDI_ARROW_LEFT}, {IDC_PAN_RIGHT, IDI_ARROW_RIGHT}};
    for (const auto& a : arrows)
        SendDlgItemMessageA(hDlg, a[0], BM_SETIMAGE, IMAGE_ICON,
                            (LPARAM)LoadIconA(GetModuleHandleA(NULL), MAKEINTRESOURCEA(a[1])));
    return TRUE;
}

static BOOL CALLBACK InvalidateChild(HWND hWnd, LPARAM)
{
    InvalidateRect(hWnd, NULL, TRUE);
    return TRUE;
}

// Dispatches until nothing is left to do, the last WM_PAINT included.
static void Drain()
{
    MSG msg;
    while (PeekMessageA(&msg, NULL, 0, 0, PM_REMOVE))
        DispatchMessageA(&msg);
}

int main(int argc, char** argv)
{
    int nRounds = argc > 1 && atoi(argv[1]) > 0 ? atoi(argv[1]) : 1;
    InitCommonControls();
    HWND hDlg = CreateDialogParamA(GetModuleHandleA(NULL), MAKEINTRESOURCEA(IDD_MONITOR_DIALOG), NULL, PanelProc, 0);
    if (!hDlg)
        return 1;
    ShowWindow(hDlg, SW_SHOWNOACTIVATE);
    Drain();

    std::vector<double> panel, fill;
    RECT rc;
    GetClientRect(hDlg, &rc);
    for (int r = 0; r < nRounds; r++)
    {
        double t0 = Microseconds();
        InvalidateRect(hDlg, NULL, TRUE);
        EnumChildWindows(hDlg, InvalidateChild, 0);
        Drain();
        panel.push_back(Microseconds() - t0);

        t0 = Microseconds();
        HDC hdc = GetDC(hDlg);
        FillRect(hdc, &rc, GetSysColorBrush(COLOR_3DFACE));
        ReleaseDC(hDlg, hdc);
        fill.push_back(Microseconds() - t0);
    }
    std::sort(panel.begin(), panel.end());
    std::sort(fill.begin(), fill.end());

    // The controls' black pixels after a last round, so the figure is known to be of real work.
    InvalidateRect(hDlg, NULL, TRUE);
    EnumChildWindows(hDlg, InvalidateChild, 0);
    Drain();
    int nInk = 0, nControls = 0;
    for (HWND h = GetWindow(hDlg, GW_CHILD); h; h = GetWindow(h, GW_HWNDNEXT))
    {
        nControls++;
        RECT rcChild;
        GetClientRect(h, &rcChild);
        HDC hdc = GetDC(h);
        for (int y = 0; y < rcChild.bottom; y++)
            for (int x = 0; x < rcChild.right; x++)
                nInk += GetPixel(hdc, x, y) == RGB(0, 0, 0);  // text, frames, marks
        ReleaseDC(h, hdc);
    }
    printf("panel_us=%.1f\n", panel[panel.size() / 2]);
    printf("fill_us=%.1f\n", fill[fill.size() / 2]);
    printf("controls=%d\n", nControls);
    printf("ink_pixels=%d\n", nInk);
    DestroyWindow(hDlg);
    return 0;
}
