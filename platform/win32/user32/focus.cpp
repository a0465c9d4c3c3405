// Activation and focus. Each thread has its active and its focus window; the
// desktop has one foreground window, kept by the session server, which also
// tells another thread when its window gains or loses the foreground. The
// messages are sent on the thread that owns the windows, in Windows' order:
// the old window's WM_NCACTIVATE and WM_ACTIVATE(WA_INACTIVE), the new one
// brought to the top, WM_ACTIVATEAPP when the thread gains or loses
// activation, the new one's WM_NCACTIVATE and WM_ACTIVATE, then the focus
// (WM_KILLFOCUS to the old focus, WM_SETFOCUS to the new).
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

HWND set_focus_here(HWND hwnd) {
  HWND prev = t_focus.focus;
  if (prev == hwnd) return prev;
  t_focus.focus = hwnd;
  report();
  if (prev && IsWindow(prev)) send_message(prev, WM_KILLFOCUS, reinterpret_cast<WPARAM>(hwnd), 0);
  // The old window's handler may have moved the focus elsewhere.
  if (hwnd && t_focus.focus == hwnd && IsWindow(hwnd))
    send_message(hwnd, WM_SETFOCUS, reinterpret_cast<WPARAM>(prev), 0);
  return prev;
}

bool activatable(HWND h, HWND leaving) {
  if (h == leaving || !IsWindowVisible(h) || !IsWindowEnabled(h) || IsIconic(h)) return false;
  return !(GetWindowLongA(h, GWL_STYLE) & WS_CHILD);
}

}  // namespace

HWND set_active_here(HWND hwnd, UINT mode, DWORD other_tid, bool focus) {
  HWND prev = t_focus.active;
  if (prev == hwnd) {
    if (hwnd && focus && !t_focus.focus && !IsIconic(hwnd)) set_focus_here(hwnd);
    return prev;
  }
  if (prev && IsWindow(prev)) {
    send_message(prev, WM_NCACTIVATE, FALSE, reinterpret_cast<LPARAM>(hwnd));
    send_message(prev, WM_ACTIVATE, MAKEWPARAM(WA_INACTIVE, IsIconic(prev) ? 1 : 0),
                 reinterpret_cast<LPARAM>(hwnd));
  }
  if (hwnd && !IsWindow(hwnd)) hwnd = nullptr;
  t_focus.active = hwnd;
  report();
  if (hwnd && GetTopWindow(nullptr) != hwnd)
    SetWindowPos(hwnd, HWND_TOP, 0, 0, 0, 0, SWP_NOSIZE | SWP_NOMOVE | SWP_NOACTIVATE);
  if (!prev && hwnd) send_activate_app(true, other_tid);
  if (prev && !hwnd) send_activate_app(false, other_tid);
  if (hwnd && IsWindow(hwnd)) {
    send_message(hwnd, WM_NCACTIVATE, TRUE, reinterpret_cast<LPARAM>(prev));
    send_message(hwnd, WM_ACTIVATE, MAKEWPARAM(mode, IsIconic(hwnd) ? 1 : 0),
                 reinterpret_cast<LPARAM>(prev));
  }
  if (focus) {
    if (!hwnd) {
      set_focus_here(nullptr);
    } else if (t_focus.active == hwnd) {
      // A handler of WM_ACTIVATE may have put the focus on a child already.
      HWND f = t_focus.focus;
      if (IsIconic(hwnd))
        set_focus_here(nullptr);
      else if (!f || !IsWindow(f) || root_of(f) != hwnd)
        set_focus_here(hwnd);
    }
  }
  return prev;
}

// Makes hwnd (a top-level window) the foreground window; hwnd's thread
// activates it, the thread that had the foreground deactivates.
BOOL set_foreground(HWND hwnd, UINT mode) {
  proto::set_foreground_rep p;
  if (!nt::call<Req::set_foreground>({hv(hwnd), mode}, p)) return FALSE;
  HWND top = root_of(hwnd);
  if (own_window(top))
    set_active_here(top, mode, p.previous_tid, true);
  else if (p.previous && own_window(hwnd_of(p.previous)) && t_focus.active)
    set_active_here(nullptr, WA_INACTIVE, p.tid, true);
  return TRUE;
}

// The window `leaving` (hidden, minimized or destroyed) was active: the next
// window in Z order that can be takes over, in whichever process it is.
void activate_other(HWND leaving) {
  if (t_focus.active != leaving) return;
  proto::enum_windows_rep p;
  HWND next = nullptr;
  if (nt::call<Req::enum_windows>({}, p))
    for (uint32_t h : p.hwnds)
      if (activatable(hwnd_of(h), leaving)) {
        next = hwnd_of(h);
        break;
      }
  if (next && set_foreground(next, WA_ACTIVE)) return;
  set_active_here(nullptr, WA_INACTIVE, 0, true);
}

// A window of this thread is going away: capture held by it or its children ends.
void release_capture_in(HWND hwnd) {
  HWND c = t_focus.capture;
  if (c && (c == hwnd || IsChild(hwnd, c))) ReleaseCapture();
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
    if (t_focus.active) set_active_here(nullptr, WA_INACTIVE, static_cast<DWORD>(other_tid), true);
    return 0;
  }
  set_active_here(root_of(hwnd), static_cast<UINT>(mode), static_cast<DWORD>(other_tid), true);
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
  return set_active_here(hwnd, WA_ACTIVE, 0, true);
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
  HWND top = root_of(hwnd);
  if (top != t_focus.active) set_active_here(top, WA_ACTIVE, 0, false);
  if (t_focus.active != top) return nullptr;  // a handler refused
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
