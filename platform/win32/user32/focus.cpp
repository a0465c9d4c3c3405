// Activation, focus and the mouse capture. Each thread has its active, focus
// and capture windows; the desktop has one foreground window, kept by the
// session server, which also tells another thread when its window gains or
// loses the foreground. The messages are sent on the thread that owns the
// windows, in Windows' order: the old window's WM_NCACTIVATE and
// WM_ACTIVATE(WA_INACTIVE); the new one brought to the top, WM_ACTIVATEAPP
// when the thread gains activation, its WM_NCACTIVATE and WM_ACTIVATE, whose
// default handling gives it the focus. A thread that loses activation hears
// WM_ACTIVATEAPP and loses the focus.
#include <vector>

#include "user32.h"

namespace user32 {
namespace {

using proto::Req;

struct FocusState {
  HWND active = nullptr;
  HWND focus = nullptr;
  HWND capture = nullptr;
};
thread_local FocusState t_focus;

void report() {
  proto::set_thread_focus_req q;
  q.active = hv(t_focus.active);
  q.focus = hv(t_focus.focus);
  q.foreground = 1;  // the server takes it only when the foreground is this thread's or no one's
  nt::call<Req::set_thread_focus>(q);
}

HWND root_of(HWND hwnd) {
  HWND r = GetAncestor(hwnd, GA_ROOT);
  return r ? r : hwnd;
}

std::vector<HWND> thread_top_level() {
  proto::enum_windows_req q;
  q.tid = GetCurrentThreadId();
  proto::enum_windows_rep p;
  std::vector<HWND> r;
  if (nt::call<Req::enum_windows>(q, p))
    for (uint32_t h : p.hwnds) r.push_back(hwnd_of(h));
  return r;
}

void send_activate_app(bool active, DWORD other_tid) {
  for (HWND h : thread_top_level())
    if (own_window(h)) send_message(h, WM_ACTIVATEAPP, active, static_cast<LPARAM>(other_tid));
}

std::vector<proto::WindowInfo> top_level_infos() {
  proto::window_list_rep p;
  if (!nt::call<Req::window_list>({}, p)) return {};
  return std::move(p.windows);
}

// The first window of its band (topmost or not) in Z order.
bool at_top(HWND hwnd) {
  auto infos = top_level_infos();
  DWORD band = 0;
  for (auto& i : infos)
    if (i.hwnd == hv(hwnd)) band = i.exstyle & WS_EX_TOPMOST;
  for (auto& i : infos)
    if ((i.exstyle & WS_EX_TOPMOST) == band) return i.hwnd == hv(hwnd);
  return false;
}

HWND set_focus_here(HWND hwnd) {
  HWND prev = t_focus.focus;
  if (prev == hwnd) return prev;
  if (cbt_refuses(HCBT_SETFOCUS, reinterpret_cast<WPARAM>(hwnd), reinterpret_cast<LPARAM>(prev)))
    return nullptr;
  t_focus.focus = hwnd;
  report();
  if (prev && IsWindow(prev)) send_message(prev, WM_KILLFOCUS, reinterpret_cast<WPARAM>(hwnd), 0);
  // The old window's handler may have moved the focus elsewhere.
  if (hwnd && t_focus.focus == hwnd && IsWindow(hwnd))
    send_message(hwnd, WM_SETFOCUS, reinterpret_cast<WPARAM>(prev), 0);
  return prev;
}

bool activatable(const proto::WindowInfo& i) {
  return (i.style & WS_VISIBLE) && !(i.style & (WS_DISABLED | WS_MINIMIZE | WS_CHILD));
}

// The window that takes over from `leaving`: its owner when it can, else the
// next window in Z order that is not among those it owns.
HWND next_active(HWND leaving) {
  auto infos = top_level_infos();
  uint32_t owner = 0;
  for (auto& i : infos)
    if (i.hwnd == hv(leaving)) owner = i.owner;
  for (auto& i : infos)
    if (owner && i.hwnd == owner && activatable(i)) return hwnd_of(i.hwnd);
  for (auto& i : infos)
    if (i.hwnd != hv(leaving) && i.owner != hv(leaving) && activatable(i)) return hwnd_of(i.hwnd);
  return nullptr;
}

}  // namespace

HWND set_active_here(HWND hwnd, UINT mode, DWORD other_tid, bool focus_first) {
  HWND prev = t_focus.active;
  if (prev == hwnd) return prev;
  if (hwnd) {
    CBTACTIVATESTRUCT cas{mode == WA_CLICKACTIVE, prev};
    if (cbt_refuses(HCBT_ACTIVATE, reinterpret_cast<WPARAM>(hwnd), reinterpret_cast<LPARAM>(&cas)))
      return nullptr;
  }
  if (prev && IsWindow(prev)) {
    send_message(prev, WM_NCACTIVATE, FALSE, reinterpret_cast<LPARAM>(hwnd));
    send_message(prev, WM_ACTIVATE, MAKEWPARAM(WA_INACTIVE, IsIconic(prev) ? 1 : 0),
                 reinterpret_cast<LPARAM>(hwnd));
  }
  if (hwnd && !IsWindow(hwnd)) hwnd = nullptr;
  t_focus.active = hwnd;
  report();
  if (!hwnd) {
    if (prev) send_activate_app(false, other_tid);
    set_focus_here(nullptr);
    return prev;
  }
  // A window going out of sight (minimized) takes the focus with it first.
  if (focus_first) set_focus_here(nullptr);
  if (!at_top(hwnd)) bring_to_top(hwnd);
  if (!prev) send_activate_app(true, other_tid);
  if (t_focus.active != hwnd || !IsWindow(hwnd)) return prev;
  send_message(hwnd, WM_NCACTIVATE, TRUE, reinterpret_cast<LPARAM>(prev));
  send_message(hwnd, WM_ACTIVATE, MAKEWPARAM(mode, IsIconic(hwnd) ? 1 : 0), reinterpret_cast<LPARAM>(prev));
  // The focus comes from the default handling of WM_ACTIVATE. A focus left
  // in another top-level window's tree stays where it is, as on Windows.
  return prev;
}

// Makes hwnd (a top-level window) the foreground window; hwnd's thread
// activates it, the thread that had the foreground deactivates.
BOOL set_foreground(HWND hwnd, UINT mode) {
  proto::set_foreground_rep p;
  if (!nt::call<Req::set_foreground>({hv(hwnd), mode}, p)) return FALSE;
  HWND top = root_of(hwnd);
  if (own_window(top))
    set_active_here(top, mode, p.previous_tid, false);
  else if (p.previous && own_window(hwnd_of(p.previous)) && t_focus.active)
    set_active_here(nullptr, WA_INACTIVE, p.tid, false);
  return TRUE;
}

// The window `leaving` (hidden, minimized or destroyed) was active: the next
// window that can be takes over, in whichever process it is. A minimized one
// gives up the focus before the next is activated.
void activate_other(HWND leaving, bool focus_first) {
  if (t_focus.active != leaving) return;
  HWND next = next_active(leaving);
  if (next && own_window(next)) {
    set_active_here(next, WA_ACTIVE, 0, focus_first);
    return;
  }
  DWORD next_tid = next ? GetWindowThreadProcessId(next, nullptr) : 0;
  set_active_here(nullptr, WA_INACTIVE, next_tid, false);
  if (next) set_foreground(next, WA_ACTIVE);
}

// A window of this thread is going away: capture held by it or its children ends.
void release_capture_in(HWND hwnd) {
  HWND c = t_focus.capture;
  if (c && (c == hwnd || IsChild(hwnd, c))) ReleaseCapture();
}

// A child going out of sight hands the focus it holds to its parent.
void focus_leaves(HWND hwnd) {
  HWND f = t_focus.focus;
  if (!f || (f != hwnd && !IsChild(hwnd, f))) return;
  HWND parent = (GetWindowLongA(hwnd, GWL_STYLE) & WS_CHILD) ? GetParent(hwnd) : nullptr;
  set_focus_here(parent);
}

// A window of this thread is going away: it keeps neither activation nor focus.
void forget_window(HWND hwnd) {
  bool changed = false;
  if (t_focus.focus && (t_focus.focus == hwnd || IsChild(hwnd, t_focus.focus))) {
    t_focus.focus = nullptr;
    changed = true;
  }
  if (t_focus.active == hwnd) {
    t_focus.active = nullptr;
    changed = true;
  }
  if (changed) report();
}

// Another thread made one of this thread's windows the foreground (mode
// WA_ACTIVE or WA_CLICKACTIVE) or took the foreground from it (mode 0).
LRESULT activate_internal(HWND hwnd, WPARAM mode, LPARAM other_tid) {
  if (!mode) {
    if (t_focus.active) set_active_here(nullptr, WA_INACTIVE, static_cast<DWORD>(other_tid), false);
    return 0;
  }
  set_active_here(root_of(hwnd), static_cast<UINT>(mode), static_cast<DWORD>(other_tid), false);
  return 0;
}

}  // namespace user32

using namespace user32;

extern "C" {

BOOL WINAPI SetForegroundWindow(HWND hwnd) {
  if (!IsWindow(hwnd) || hwnd == GetDesktopWindow()) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return FALSE;
  }
  return set_foreground(hwnd, WA_ACTIVE);
}

HWND WINAPI GetForegroundWindow(void) {
  proto::get_foreground_rep p;
  if (!nt::call<Req::get_foreground>({}, p)) return nullptr;
  return hwnd_of(p.hwnd);
}

HWND WINAPI SetActiveWindow(HWND hwnd) {
  if (hwnd && (!IsWindow(hwnd) || !own_window(hwnd))) {
    // Only a window of the calling thread can be its active window.
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return nullptr;
  }
  if (hwnd && (GetWindowLongA(hwnd, GWL_STYLE) & WS_CHILD)) return nullptr;
  // Hidden windows too: Windows activates what it is asked to.
  return set_active_here(hwnd, WA_ACTIVE, 0, false);
}

HWND WINAPI GetActiveWindow(void) { return t_focus.active; }

HWND WINAPI SetFocus(HWND hwnd) {
  if (!hwnd) return set_focus_here(nullptr);
  if (!IsWindow(hwnd)) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return nullptr;
  }
  if (!own_window(hwnd)) {
    SetLastError(ERROR_ACCESS_DENIED);
    return nullptr;
  }
  HWND prev = t_focus.focus;
  if (prev == hwnd) return prev;
  // The top-level window is activated first (its default handling takes the
  // focus), then the window asked for gets it.
  HWND top = root_of(hwnd);
  if (top != t_focus.active) set_active_here(top, WA_ACTIVE, 0, false);
  if (t_focus.active != top || !IsWindow(hwnd)) return nullptr;  // a handler refused
  set_focus_here(hwnd);
  return prev;
}

HWND WINAPI GetFocus(void) { return t_focus.focus; }

// The mouse capture is the thread's own; the server learns of it for the
// input it routes. The window losing it hears WM_CAPTURECHANGED.
HWND WINAPI SetCapture(HWND hwnd) {
  if (!hwnd) {
    HWND prev = t_focus.capture;
    ReleaseCapture();
    return prev;
  }
  if (!IsWindow(hwnd) || !own_window(hwnd)) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return nullptr;
  }
  HWND prev = t_focus.capture;
  if (prev == hwnd) return prev;
  t_focus.capture = hwnd;
  nt::call<Req::set_capture>({hv(hwnd)});
  if (prev && IsWindow(prev)) send_message(prev, WM_CAPTURECHANGED, 0, reinterpret_cast<LPARAM>(hwnd));
  return prev;
}

BOOL WINAPI ReleaseCapture(void) {
  HWND prev = t_focus.capture;
  if (!prev) return TRUE;
  t_focus.capture = nullptr;
  nt::call<Req::set_capture>({0});
  if (IsWindow(prev)) send_message(prev, WM_CAPTURECHANGED, 0, 0);
  return TRUE;
}

HWND WINAPI GetCapture(void) { return t_focus.capture; }

}  // extern "C"
