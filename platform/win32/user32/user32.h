// What the parts of user32 share: the process's own view of its windows and
// classes (window procedures exist only here), handle conversions, and the
// internal messages that carry an operation to the thread owning a window.
#pragma once
#define NOMINMAX
#include <cstdint>
#include <optional>
#include <string>

#include "nt.h"
#include "windows.h"

namespace user32 {

inline uint32_t hv(HWND h) { return static_cast<uint32_t>(reinterpret_cast<uintptr_t>(h)); }
inline HWND hwnd_of(uint32_t v) { return reinterpret_cast<HWND>(static_cast<uintptr_t>(v)); }
template <class T>
uint32_t value_of(T p) {
  return static_cast<uint32_t>(reinterpret_cast<uintptr_t>(p));
}
template <class T>
T pointer_of(uint32_t v) {
  return reinterpret_cast<T>(static_cast<uintptr_t>(v));
}

// The desktop window: the session server's first window, the same on every machine.
inline constexpr uint32_t kDesktopWindow = 0x00010001u;

// A window of this process, as only this process can know it.
struct LocalWindow {
  WNDPROC proc = nullptr;
  DWORD tid = 0;
  ATOM atom = 0;
  bool need_size = false;   // WM_SIZE and WM_MOVE are still due on first show
  bool destroying = false;
  bool has_normal = false;  // the restored rectangle of a minimized or maximized window
  RECT normal{};
};

std::optional<LocalWindow> local_window(HWND hwnd);
void add_local_window(HWND hwnd, const LocalWindow& w);
void update_local_window(HWND hwnd, const LocalWindow& w);
void remove_local_window(HWND hwnd);
// True when hwnd belongs to the calling thread.
bool own_window(HWND hwnd);
WNDPROC class_proc(ATOM atom);

// Operations that must run on the thread that owns the window travel as
// messages no program can send (above the 16-bit message range).
inline constexpr UINT kInternalShowWindow = 0x80000001u;    // wParam: the SW_ code
inline constexpr UINT kInternalSetWindowPos = 0x80000002u;  // data: a WINDOWPOS
bool is_internal(UINT msg);
LRESULT handle_internal(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp);

LRESULT call_window_proc(WNDPROC proc, HWND hwnd, UINT msg, WPARAM wp, LPARAM lp);
// Sends to a window of any thread; the data a pointer parameter points to
// travels along for the messages that need it.
LRESULT send_message(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp);

// Server calls that report failure through the last error.
std::optional<proto::WindowInfo> window_info(HWND hwnd);
bool set_window_rects(HWND hwnd, UINT flags, HWND after, const RECT& window, const RECT& client);

// The frame a style gives around the client area (classic metrics).
RECT frame_insets(DWORD style, DWORD exstyle, bool menu);
void default_minmax(HWND hwnd, DWORD style, DWORD exstyle, MINMAXINFO& mmi);

}  // namespace user32
