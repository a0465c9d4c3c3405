// The mouse as a thread receives it. The server puts the input into the
// queue of the thread whose window is on top under the cursor (or holds the
// capture), with the windows there from the top down; taking it from the
// queue, the thread finds the window that takes it as Windows does: it asks
// its own windows WM_NCHITTEST, passing over a transparent one, and hands the
// input to another thread when one of that thread's windows comes first.
// Then, in Windows' order: WM_PARENTNOTIFY and WM_MOUSEACTIVATE (with the
// activation) for a press, WM_SETCURSOR, and the message itself, in client
// coordinates for the client area or as WM_NC* with the hit-test code.
#include <vector>

#include "user32.h"

namespace user32 {
namespace {

using proto::Req;

constexpr uint32_t kHitCapture = 1, kHitDisabledTop = 2, kHitForeground = 4;

// The last press this thread took, for double clicks (Windows keeps it per queue).
struct LastPress {
  HWND hwnd = nullptr;
  UINT message = 0;
  LRESULT area = 0;
};
thread_local LastPress t_press;

// The windows under the input being handled, so that the default answers to
// WM_NCHITTEST and WM_SETCURSOR need not ask the server again.
thread_local const std::vector<proto::MouseHit>* t_hits = nullptr;

HCURSOR g_cursor = nullptr;  // the shape shown, as SetCursor left it

bool is_press(UINT m) { return m == WM_LBUTTONDOWN || m == WM_RBUTTONDOWN || m == WM_MBUTTONDOWN; }

LPARAM points(LONG x, LONG y) { return static_cast<LPARAM>(MAKELONG(static_cast<WORD>(x), static_cast<WORD>(y))); }

// The clicked window's ancestors hear of the press, each in its own client
// coordinates, up to the top or to a window that opted out.
void notify_parents(HWND hwnd, UINT message, POINT screen) {
  for (int guard = 0; hwnd && guard < 64; ++guard) {
    auto info = window_info(hwnd);
    if (!info || !(info->style & WS_CHILD) || (info->exstyle & WS_EX_NOPARENTNOTIFY) || !info->parent) return;
    HWND parent = hwnd_of(info->parent);
    POINT p = screen;
    ScreenToClient(parent, &p);
    send_message(parent, WM_PARENTNOTIFY, MAKEWPARAM(message, 0), points(p.x, p.y));
    hwnd = parent;
  }
}

struct HitsScope {
  const std::vector<proto::MouseHit>* saved;
  explicit HitsScope(const std::vector<proto::MouseHit>& h) : saved(t_hits) { t_hits = &h; }
  ~HitsScope() { t_hits = saved; }
};

// The top-level window of hits[at] and whether it was the foreground window
// when the input was taken: the hits found by position list every ancestor
// of a window, so a click needs not ask the server. Null when they do not
// hold it (a capture lists one window).
const proto::MouseHit* root_hit(const std::vector<proto::MouseHit>& hits, size_t at) {
  const proto::MouseHit* h = &hits[at];
  for (size_t guard = 0; guard <= hits.size(); ++guard) {
    if (!(h->style & WS_CHILD) || !h->parent || h->parent == kDesktopWindow) return h;
    const proto::MouseHit* up = nullptr;
    for (const auto& c : hits)
      if (c.hwnd == h->parent) up = &c;
    if (!up) return nullptr;
    h = up;
  }
  return nullptr;
}

}  // namespace

const proto::MouseHit* mouse_hit(HWND hwnd) {
  if (!t_hits) return nullptr;
  for (const auto& h : *t_hits)
    if (h.hwnd == hv(hwnd)) return &h;
  return nullptr;
}

bool take_mouse_input(const proto::QueuedMsg& raw, const std::vector<proto::MouseHit>& hits, bool remove, MSG& out) {
  if (hits.empty()) return false;
  HitsScope scope(hits);
  POINT pt{raw.x, raw.y};
  UINT message = raw.message;
  bool captured = (hits.front().flags & kHitCapture) != 0;
  HWND target = nullptr;
  LRESULT ht = HTCLIENT;
  size_t at = 0;
  if (captured) {
    target = hwnd_of(hits.front().hwnd);
    if (!own_window(target)) return false;  // it let the capture go meanwhile
  } else {
    for (; at < hits.size(); ++at) {
      HWND h = hwnd_of(hits[at].hwnd);
      if (!own_window(h)) {
        // Another thread's window comes first: that thread finds out itself.
        if (!remove) return false;
        proto::input_forward_req q;
        q.msg = raw;
        q.msg.hwnd = hits[at].hwnd;
        q.hits.assign(hits.begin() + static_cast<ptrdiff_t>(at), hits.end());
        if (nt::call<Req::input_forward>(q)) return false;
        continue;  // it is gone: the next one below
      }
      if (hits[at].flags & kHitDisabledTop) {
        target = h;
        ht = HTERROR;
        break;
      }
      ht = send_message(h, WM_NCHITTEST, 0, points(pt.x, pt.y));
      if (ht == HTTRANSPARENT) continue;
      target = h;
      break;
    }
    if (!target) return false;  // no window takes it
  }
  const proto::MouseHit& hit = captured ? hits.front() : hits[at];
  bool client = captured || ht == HTCLIENT;

  // A second press close by in time and place, on the same window and part,
  // is a double click: in the client area for classes that ask for it.
  UINT msg = message;
  if (is_press(message) && remove) {
    bool again = (raw.lparam & 1) && t_press.hwnd == target && t_press.message == message && t_press.area == ht;
    if (again && (!client || (hit.class_style & CS_DBLCLKS))) {
      msg = message + 2;  // WM_xBUTTONDBLCLK
      t_press = LastPress{};
    } else {
      t_press = LastPress{target, message, ht};
    }
  }

  bool eat = ht == HTERROR;
  if (remove) {
    if (is_press(message)) {
      // What the hits tell holds until a window procedure of another window has run.
      const proto::MouseHit* top = captured ? nullptr : root_hit(hits, at);
      if (client && !captured && (hit.style & WS_CHILD)) {
        notify_parents(target, message, pt);
        top = nullptr;
      }
      // A press on a window that is not the active one activates it, unless it says otherwise.
      HWND root = top ? hwnd_of(top->hwnd) : GetAncestor(target, GA_ROOT);
      auto foreground = [&] { return top ? (top->flags & kHitForeground) != 0 : GetForegroundWindow() == root; };
      if (root && own_window(target) && (root != GetActiveWindow() || !foreground())) {
        LRESULT r = send_message(target, WM_MOUSEACTIVATE, reinterpret_cast<WPARAM>(root),
                                 MAKELONG(static_cast<WORD>(ht), static_cast<WORD>(message)));
        if (r == MA_NOACTIVATEANDEAT || r == MA_ACTIVATEANDEAT) eat = true;
        if (r != MA_NOACTIVATE && r != MA_NOACTIVATEANDEAT) {
          if (!IsWindowVisible(root) || !IsWindowEnabled(root) || !set_foreground(root, WA_CLICKACTIVE)) eat = true;
        }
      }
    }
    // The cursor follows what it is over, unless a window holds the mouse.
    if (!captured && own_window(target))
      send_message(target, WM_SETCURSOR, reinterpret_cast<WPARAM>(target),
                   MAKELONG(static_cast<WORD>(ht), static_cast<WORD>(message)));
  }
  // A window of this thread is gone only when this thread destroyed it.
  if (eat || !own_window(target)) return false;

  out = MSG{};
  out.hwnd = target;
  out.time = raw.time;
  out.pt = pt;
  if (client) {
    out.message = msg;
    out.wParam = raw.wparam;
    out.lParam = points(pt.x - hit.client_left, pt.y - hit.client_top);
  } else {
    out.message = msg - WM_MOUSEMOVE + WM_NCMOUSEMOVE;
    out.wParam = static_cast<WPARAM>(ht);
    out.lParam = points(pt.x, pt.y);
  }
  return true;
}

}  // namespace user32

using namespace user32;

extern "C" {

HWND WINAPI WindowFromPoint(POINT pt) {
  proto::windows_at_rep p;
  if (!nt::call<Req::windows_at>({pt.x, pt.y}, p)) return nullptr;
  HitsScope scope(p.hits);
  for (const auto& h : p.hits) {
    HWND w = hwnd_of(h.hwnd);
    if (h.flags & kHitDisabledTop) continue;  // never a disabled window
    // Only this thread's windows can be asked; others count as opaque.
    if (own_window(w) && send_message(w, WM_NCHITTEST, 0, points(pt.x, pt.y)) == HTTRANSPARENT) continue;
    return w;
  }
  return nullptr;
}

HWND WINAPI ChildWindowFromPointEx(HWND parent, POINT pt, UINT flags) {
  auto info = window_info(parent);
  if (!info) return nullptr;
  RECT client{0, 0, info->client_right - info->client_left, info->client_bottom - info->client_top};
  if (!PtInRect(&client, pt)) return nullptr;
  POINT screen{pt.x + info->client_left, pt.y + info->client_top};
  proto::enum_windows_req q;
  q.parent = hv(parent);
  proto::enum_windows_rep p;
  if (!nt::call<Req::enum_windows>(q, p)) return parent;
  for (uint32_t h : p.hwnds) {  // its children, top first
    auto c = window_info(hwnd_of(h));
    if (!c) continue;
    if ((flags & CWP_SKIPINVISIBLE) && !(c->style & WS_VISIBLE)) continue;
    if ((flags & CWP_SKIPDISABLED) && (c->style & WS_DISABLED)) continue;
    if ((flags & CWP_SKIPTRANSPARENT) && (c->exstyle & WS_EX_TRANSPARENT)) continue;
    RECT r{c->left, c->top, c->right, c->bottom};
    if (PtInRect(&r, screen)) return hwnd_of(h);
  }
  return parent;
}

HWND WINAPI ChildWindowFromPoint(HWND parent, POINT pt) { return ChildWindowFromPointEx(parent, pt, CWP_ALL); }

UINT WINAPI GetDoubleClickTime(void) {
  proto::double_click_time_rep p;
  return nt::call<Req::double_click_time>({0, 0}, p) ? p.ms : 500;
}

BOOL WINAPI SetDoubleClickTime(UINT ms) { return nt::call<Req::double_click_time>({1, ms}); }

BOOL WINAPI SetCursorPos(int x, int y) {
  // As on Windows, the mouse moves there: the window under it hears of it.
  return nt::call<Req::mouse_input>({x, y, 0});
}

HCURSOR WINAPI SetCursor(HCURSOR cursor) {
  HCURSOR prev = g_cursor;
  g_cursor = cursor;
  return prev;
}

HCURSOR WINAPI GetCursor(void) { return g_cursor; }

HWND WINAPI GetLastActivePopup(HWND hwnd) {
  // The enabled window it owns that was shown last, as modal dialogs are.
  if (!IsWindow(hwnd)) return nullptr;
  HWND found = hwnd;
  proto::enum_windows_rep p;
  if (nt::call<Req::enum_windows>({}, p))
    for (uint32_t h : p.hwnds) {  // top first
      auto info = window_info(hwnd_of(h));
      if (info && info->owner == hv(hwnd) && (info->style & WS_VISIBLE) && !(info->style & WS_DISABLED)) {
        found = hwnd_of(h);
        break;
      }
    }
  return found;
}

}  // extern "C"
