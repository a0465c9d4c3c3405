/*
 * Shows a topmost popup at the target rectangle and drives it through file-scope state shared with
 * its window procedure. show_target creates g_target; wait_button_up pumps messages until the
 * procedure sets g_button_up; repaint_target toggles g_color between green and red and forces an
 * immediate paint. show_target must succeed before the other two are used.
 */
#include "screen_client.h"

#include "windows.h"

namespace bench {
namespace {
HWND g_target = nullptr;
bool g_button_up = false;
// Toggled on each repaint, so every paint changes the window's pixels.
COLORREF g_color = RGB(0, 128, 0);

LRESULT CALLBACK target_proc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
  switch (msg) {
    case WM_LBUTTONUP:
      g_button_up = true;
      return 0;
    case WM_PAINT: {
      PAINTSTRUCT ps;
      HDC dc = BeginPaint(hwnd, &ps);
      HBRUSH b = CreateSolidBrush(g_color);
      FillRect(dc, &ps.rcPaint, b);
      DeleteObject(b);
      EndPaint(hwnd, &ps);
      return 0;
    }
  }
  return DefWindowProcA(hwnd, msg, wp, lp);
}
}  // namespace

bool show_target() {
  WNDCLASSA wc = {};
  wc.lpfnWndProc = target_proc;
  wc.hInstance = GetModuleHandleA(nullptr);
  wc.lpszClassName = "BenchTarget";
  RegisterClassA(&wc);
  g_target = CreateWindowExA(WS_EX_TOPMOST, "BenchTarget", "BenchTarget", WS_POPUP | WS_VISIBLE, kTargetLeft,
                             kTargetTop, kTargetWidth, kTargetHeight, nullptr, nullptr, wc.hInstance, nullptr);
  if (!g_target) return false;
  UpdateWindow(g_target);
  return true;
}

bool wait_button_up() {
  // Cleared first so a click handled earlier does not end this wait at once.
  g_button_up = false;
  MSG m;
  while (!g_button_up) {
    // GetMessageA gives 0 on WM_QUIT and -1 on error; both end the wait with false.
    if (GetMessageA(&m, nullptr, 0, 0) <= 0) return false;
    DispatchMessageA(&m);
  }
  return true;
}

bool repaint_target() {
  g_color = g_color == RGB(0, 128, 0) ? RGB(128, 0, 0) : RGB(0, 128, 0);
  if (!RedrawWindow(g_target, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW)) return false;
  // A request of this connection, answered after the damage it sent ahead.
  GetForegroundWindow();
  return true;
}

}  // namespace bench
