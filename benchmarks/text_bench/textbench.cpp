// A program of the machine: times DrawTextA of a tray menu item in the menu
// font (Tahoma 8) into a memory bitmap, once the glyphs are cached, as a
// menu draws its items. Prints "name=value" lines (medians).
//   textbench TEXT CALLS ROUNDS
#include <algorithm>
#include <chrono>
#include <vector>

#include <stdio.h>
#include <stdlib.h>
#include <windows.h>

static double Microseconds()
{
    return std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

int main(int argc, char** argv)
{
    if (argc < 4)
        return 2;
    const char* pszText = argv[1];
    int nCalls = atoi(argv[2]) > 0 ? atoi(argv[2]) : 1;
    int nRounds = atoi(argv[3]) > 0 ? atoi(argv[3]) : 1;

    HDC hdc = CreateCompatibleDC(NULL);
    HBITMAP hbm = CreateCompatibleBitmap(hdc, 200, 20);
    HGDIOBJ hOldBitmap = SelectObject(hdc, hbm);
    PatBlt(hdc, 0, 0, 200, 20, WHITENESS);
    HFONT hFont = CreateFontA(-11, 0, 0, 0, FW_NORMAL, FALSE, FALSE, FALSE, DEFAULT_CHARSET, OUT_DEFAULT_PRECIS,
                              CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY, DEFAULT_PITCH | FF_DONTCARE, "Tahoma");
    HGDIOBJ hOldFont = SelectObject(hdc, hFont);
    SetBkMode(hdc, TRANSPARENT);
    RECT rc = {0, 0, 200, 20};
    const UINT uFormat = DT_SINGLELINE | DT_VCENTER | DT_LEFT;
    DrawTextA(hdc, pszText, -1, &rc, uFormat);  // warm: the glyphs are rendered once

    std::vector<double> perCall;
    for (int r = 0; r < nRounds; r++)
    {
        double t0 = Microseconds();
        for (int i = 0; i < nCalls; i++)
            DrawTextA(hdc, pszText, -1, &rc, uFormat);
        perCall.push_back((Microseconds() - t0) / nCalls);
    }
    std::sort(perCall.begin(), perCall.end());

    // What was drawn, so the figure is known to be of real work.
    int nInk = 0;
    for (int y = 0; y < 20; y++)
        for (int x = 0; x < 200; x++)
            nInk += GetPixel(hdc, x, y) == RGB(0, 0, 0);
    printf("drawtext_us=%.3f\n", perCall[perCall.size() / 2]);
    printf("ink_pixels=%d\n", nInk);

    SelectObject(hdc, hOldFont);
    DeleteObject(hFont);
    SelectObject(hdc, hOldBitmap);
    DeleteObject(hbm);
    DeleteDC(hdc);
    return 0;
}
