/*
 * Gives the message benchmark its Win32 side: connect_echo makes this process's window and finds
 * the echo window, which both round trips need first. close_echo asks the echo window to close.
 */
#include "message_client.h"

#include "windows.h"

#define WM_PING_POST (WM_USER + 1)
#define WM_PONG_POST (WM_USER + 2)
#define WM_PING_SEND (WM_USER + 3)

namespace bench {
namespace {
HWND g_self = nullptr;
HWND g_echo = nullptr;
}  // namespace

bool connect_echo() {
  WNDCLASSA wc = {};
  wc.lpfnWndProc = DefWindowProcA;
  wc.hInstance = GetModuleHandleA(nullptr);
  wc.lpszClassName = "BenchClient";
  RegisterClassA(&wc);
  g_self = CreateWindowExA(0, "BenchClient", "BenchClient", WS_POPUP, 0, 0, 10, 10, nullptr,
                           nullptr, wc.hInstance, nullptr);
  for (int i = 0; i < 500 && !g_echo; ++i) {
    g_echo = FindWindowA("BenchEcho", nullptr);
    if (!g_echo) Sleep(10);  // the machine runs on the real clock here
  }
  return g_self && g_echo;
}

bool post_round_trip() {
  if (!PostMessageA(g_echo, WM_PING_POST, reinterpret_cast<WPARAM>(g_self), 7)) return false;
  MSG m;
  // Other messages are taken off and dropped until the pong comes; WM_QUIT or an error ends the
  // loop as a failed trip.
  while (GetMessageA(&m, nullptr, 0, 0) > 0)
    if (m.message == WM_PONG_POST) return m.lParam == 7;
  return false;
}

// The echo window answers with lParam plus one, so 41 must come back as 42.
bool send_round_trip() { return SendMessageA(g_echo, WM_PING_SEND, 0, 41) == 42; }

void close_echo() {
  if (g_echo) PostMessageA(g_echo, WM_CLOSE, 0, 0);
}

}  // namespace bench
