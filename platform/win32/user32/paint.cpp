// The paint cycle: update rectangles per window, WM_PAINT made when a thread
// has nothing else queued, WM_ERASEBKGND with the class brush, and device
// contexts for client areas. The pixels themselves are gdi32's.
#include <algorithm>
#include <map>
#include <mutex>
#include <vector>

#include "../gdi32/gdi.h"
#include "user32.h"

namespace user32 {
namespace {

struct PaintState {
  RECT update{};       // bounding rectangle of the client area to paint, client coordinates
  bool client = false; // `update` holds something
  bool erase = false;
  bool frame = false;  // the non-client area waits for WM_NCPAINT
  DWORD tid = 0;
};

struct Painting {
  std::mutex mu;
  std::map<HWND, PaintState> pending;  // windows with something to paint
  std::map<HWND, bool> began;          // a WM_PAINT in progress: did it call BeginPaint?
};

Painting& painting() {
  static Painting* p = new Painting;  // used by windows destroyed during exit
  return *p;
}

bool empty(const RECT& r) { return r.right <= r.left || r.bottom <= r.top; }

RECT client_of(HWND hwnd) {
  RECT c{};
  GetClientRect(hwnd, &c);
  return c;
}

// Where a window's surface and its client area are: the surface holds the
// whole window; the client area sits at `client` within it.
struct Layout {
  int width = 0, height = 0;
  RECT client{};  // in surface coordinates
};

std::optional<Layout> layout_of(HWND hwnd) {
  auto info = window_info(hwnd);
  if (!info) return std::nullopt;
  Layout l;
  l.width = std::max(0, info->right - info->left);
  l.height = std::max(0, info->bottom - info->top);
  l.client = {info->client_left - info->left, info->client_top - info->top, info->client_right - info->left,
              info->client_bottom - info->top};
  return l;
}

// A DC on the client area, clipped to `clip` (client coordinates).
HDC client_dc(HWND hwnd, const RECT& clip) {
  auto l = layout_of(hwnd);
  if (!l) return nullptr;
  RECT c = clip;
  OffsetRect(&c, l->client.left, l->client.top);
  IntersectRect(&c, &c, &l->client);
  return gdi::window_dc(hwnd, l->width, l->height, POINT{l->client.left, l->client.top}, c);
}

// Adds to what a window of this process must paint: part of the client area
// (r, or all of it when null; `client` false for none) and maybe the frame.
void invalidate(HWND hwnd, const RECT* r, bool client, bool erase, bool frame) {
  auto lw = local_window(hwnd);
  if (!lw) return;  // windows of other processes are painted by them
  RECT u{};
  if (client) {
    RECT c = client_of(hwnd);
    u = c;
    if (r) {
      u.left = std::max(r->left, c.left);
      u.top = std::max(r->top, c.top);
      u.right = std::min(r->right, c.right);
      u.bottom = std::min(r->bottom, c.bottom);
    }
    client = !empty(u);
  }
  if (!client && !frame) return;
  {
    Painting& p = painting();
    std::lock_guard lock(p.mu);
    PaintState& s = p.pending[hwnd];
    if (client) {
      if (!s.client) {
        s.update = u;
      } else {
        s.update.left = std::min(s.update.left, u.left);
        s.update.top = std::min(s.update.top, u.top);
        s.update.right = std::max(s.update.right, u.right);
        s.update.bottom = std::max(s.update.bottom, u.bottom);
      }
      s.client = true;
      s.erase = s.erase || erase;
    }
    s.frame = s.frame || frame;
    s.tid = lw->tid;
  }
  // A thread waiting for messages learns that it has painting to do.
  if (lw->tid != GetCurrentThreadId()) PostMessageA(hwnd, WM_NULL, 0, 0);
}

void invalidate(HWND hwnd, const RECT* r, bool erase) { invalidate(hwnd, r, true, erase, false); }

BOOL CALLBACK collect_child(HWND child, LPARAM out) {
  reinterpret_cast<std::vector<HWND>*>(out)->push_back(child);
  return TRUE;
}

BOOL CALLBACK invalidate_child(HWND child, LPARAM) {
  invalidate(child, nullptr, true, true, true);
  return TRUE;
}

std::optional<PaintState> take(HWND hwnd) {
  Painting& p = painting();
  std::lock_guard lock(p.mu);
  auto it = p.pending.find(hwnd);
  if (it == p.pending.end()) return std::nullopt;
  PaintState s = it->second;
  p.pending.erase(it);
  return s;
}

bool has_update(HWND hwnd) {
  Painting& p = painting();
  std::lock_guard lock(p.mu);
  return p.pending.count(hwnd) != 0;
}

}  // namespace

// Called for every message a window procedure receives: painting follows
// showing and resizing, and ends with the window.
void paint_notice(HWND hwnd, UINT msg, LPARAM lp) {
  switch (msg) {
    case WM_WINDOWPOSCHANGED: {
      auto* wp = reinterpret_cast<const WINDOWPOS*>(lp);
      if (wp && (wp->flags & SWP_HIDEWINDOW)) {
        take(hwnd);  // showing it again repaints it whole
        return;
      }
      if (!wp) return;
      // A new size gives the window a new surface: all of it is painted
      // again. What waits while the window or a parent is hidden is painted
      // once it shows.
      bool shown = (wp->flags & SWP_SHOWWINDOW) != 0;
      bool all = shown || !(wp->flags & SWP_NOSIZE);
      if (all || !(wp->flags & SWP_NOCLIENTSIZE)) invalidate(hwnd, nullptr, true, true, false);
      if (all || (wp->flags & SWP_FRAMECHANGED)) invalidate(hwnd, nullptr, false, false, true);
      // Showing a window shows its children's pictures too.
      if (shown) EnumChildWindows(hwnd, invalidate_child, 0);
      return;
    }
    case WM_PAINT: {
      Painting& p = painting();
      std::lock_guard lock(p.mu);
      p.began[hwnd] = false;
      return;
    }
    case WM_NCDESTROY: {
      {
        Painting& p = painting();
        std::lock_guard lock(p.mu);
        p.pending.erase(hwnd);
        p.began.erase(hwnd);
      }
      gdi::forget_window(hwnd);
      forget_nonclient(hwnd);
      forget_keyboard_cues(hwnd);
      return;
    }
  }
}

// After a window procedure handled WM_PAINT: a window that did not paint is
// validated, so that it is not asked again and again.
void paint_done(HWND hwnd) {
  Painting& p = painting();
  std::lock_guard lock(p.mu);
  auto it = p.began.find(hwnd);
  if (it == p.began.end()) return;
  if (!it->second) p.pending.erase(hwnd);
  p.began.erase(it);
}

// The WM_PAINT this thread should get next under the filter, if any window of
// it needs painting.
std::optional<MSG> paint_due(HWND filter, UINT min, UINT max) {
  if (filter == reinterpret_cast<HWND>(-1)) return std::nullopt;
  if ((min || max) && (WM_PAINT < min || WM_PAINT > max)) return std::nullopt;
  std::vector<HWND> candidates;
  {
    Painting& p = painting();
    std::lock_guard lock(p.mu);
    DWORD tid = GetCurrentThreadId();
    for (auto& [h, s] : p.pending)
      if (s.tid == tid) candidates.push_back(h);
  }
  for (HWND h : candidates) {
    if (filter && h != filter && !IsChild(filter, h)) continue;
    if (!IsWindow(h)) {
      take(h);
      continue;
    }
    if (!IsWindowVisible(h)) continue;  // painted once it is shown
    MSG m{};
    m.hwnd = h;
    m.message = WM_PAINT;
    m.time = GetTickCount();
    return m;
  }
  return std::nullopt;
}

}  // namespace user32

using namespace user32;

extern "C" {

BOOL WINAPI InvalidateRect(HWND hwnd, const RECT* r, BOOL erase) {
  if (!hwnd) return TRUE;  // the whole screen: nothing of ours to repaint
  if (!IsWindow(hwnd)) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return FALSE;
  }
  invalidate(hwnd, r, erase != FALSE);
  return TRUE;
}

BOOL WINAPI ValidateRect(HWND hwnd, const RECT* r) {
  if (!hwnd) return TRUE;
  if (!IsWindow(hwnd)) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return FALSE;
  }
  Painting& p = painting();
  std::lock_guard lock(p.mu);
  auto it = p.pending.find(hwnd);
  if (it == p.pending.end()) return TRUE;
  PaintState& s = it->second;
  const RECT& u = s.update;
  // The update area is kept as one rectangle: it goes when it is covered.
  if (!r || (r->left <= u.left && r->top <= u.top && r->right >= u.right && r->bottom >= u.bottom)) {
    s.client = false;
    s.erase = false;
    if (!r) s.frame = false;
  }
  if (!s.client && !s.frame) p.pending.erase(it);
  return TRUE;
}

BOOL WINAPI GetUpdateRect(HWND hwnd, LPRECT r, BOOL) {
  Painting& p = painting();
  std::lock_guard lock(p.mu);
  auto it = p.pending.find(hwnd);
  bool any = it != p.pending.end() && it->second.client;
  if (r) *r = any ? it->second.update : RECT{0, 0, 0, 0};
  return any;
}

BOOL WINAPI UpdateWindow(HWND hwnd) {
  if (!IsWindow(hwnd)) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return FALSE;
  }
  if (has_update(hwnd) && IsWindowVisible(hwnd)) send_message(hwnd, WM_PAINT, 0, 0);
  return TRUE;
}

BOOL WINAPI RedrawWindow(HWND hwnd, const RECT* r, HRGN, UINT flags) {
  if (!hwnd) return TRUE;
  if (!IsWindow(hwnd)) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return FALSE;
  }
  if (flags & RDW_INVALIDATE) invalidate(hwnd, r, true, (flags & RDW_ERASE) != 0, (flags & RDW_FRAME) != 0);
  if (flags & RDW_VALIDATE) ValidateRect(hwnd, r);
  // With RDW_ALLCHILDREN the children under the area take the same change,
  // whether the parent clips them or not.
  std::vector<HWND> children;
  if (flags & RDW_ALLCHILDREN) EnumChildWindows(hwnd, collect_child, reinterpret_cast<LPARAM>(&children));
  for (HWND child : children) {
    RECT cr{};
    if (r) {
      // The child's place in the parent's client area, and the area's part
      // over it in the child's own client coordinates.
      RECT c{};
      GetWindowRect(child, &c);
      POINT corner[2] = {{c.left, c.top}, {c.right, c.bottom}};
      ScreenToClient(hwnd, &corner[0]);
      ScreenToClient(hwnd, &corner[1]);
      c = {corner[0].x, corner[0].y, corner[1].x, corner[1].y};
      if (!IntersectRect(&cr, &c, r)) continue;
      POINT at[2] = {{cr.left, cr.top}, {cr.right, cr.bottom}};
      for (POINT& p : at) {
        ClientToScreen(hwnd, &p);
        ScreenToClient(child, &p);
      }
      cr = {at[0].x, at[0].y, at[1].x, at[1].y};
    }
    if (flags & RDW_INVALIDATE)
      invalidate(child, r ? &cr : nullptr, true, (flags & RDW_ERASE) != 0, (flags & RDW_FRAME) != 0);
    if (flags & RDW_VALIDATE) ValidateRect(child, r ? &cr : nullptr);
  }
  // Painted now: the window first, then its children.
  if (flags & RDW_UPDATENOW) {
    UpdateWindow(hwnd);
    for (HWND child : children)
      if (IsWindow(child)) UpdateWindow(child);
  }
  return TRUE;
}

HDC WINAPI BeginPaint(HWND hwnd, LPPAINTSTRUCT ps) {
  if (!ps) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  if (!own_window(hwnd)) {
    SetLastError(IsWindow(hwnd) ? ERROR_ACCESS_DENIED : ERROR_INVALID_WINDOW_HANDLE);
    return nullptr;
  }
  auto s = take(hwnd);  // the window is valid from here on
  {
    Painting& p = painting();
    std::lock_guard lock(p.mu);
    if (auto it = p.began.find(hwnd); it != p.began.end()) it->second = true;
  }
  // The frame first, as Windows does when it was left to BeginPaint.
  if (s && s->frame) send_message(hwnd, WM_NCPAINT, 1, 0);
  *ps = PAINTSTRUCT{};
  ps->rcPaint = s && s->client ? s->update : RECT{0, 0, 0, 0};
  HDC hdc = client_dc(hwnd, ps->rcPaint);
  if (!hdc) return nullptr;
  ps->hdc = hdc;
  if (s && s->client && s->erase)
    ps->fErase = send_message(hwnd, WM_ERASEBKGND, reinterpret_cast<WPARAM>(hdc), 0) == 0;
  return hdc;
}

BOOL WINAPI EndPaint(HWND, const PAINTSTRUCT* ps) {
  if (ps && ps->hdc) gdi::release_window_dc(ps->hdc);
  return TRUE;
}

HDC WINAPI GetDC(HWND hwnd) {
  if (!hwnd) return gdi::window_dc(nullptr, 0, 0, POINT{}, RECT{});  // the screen
  if (!IsWindow(hwnd)) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return nullptr;
  }
  return client_dc(hwnd, client_of(hwnd));
}

HDC WINAPI GetWindowDC(HWND hwnd) {
  if (!hwnd) return GetDC(nullptr);
  auto l = layout_of(hwnd);
  if (!l) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return nullptr;
  }
  return gdi::window_dc(hwnd, l->width, l->height, POINT{0, 0}, RECT{0, 0, l->width, l->height});
}

int WINAPI ReleaseDC(HWND, HDC hdc) { return gdi::release_window_dc(hdc) ? 1 : 0; }

HWND WINAPI WindowFromDC(HDC hdc) { return gdi::dc_window(hdc); }

}  // extern "C"

namespace user32 {

// What DefWindowProcA does for painting messages.
LRESULT default_paint(HWND hwnd, UINT msg, WPARAM wp) {
  switch (msg) {
    case WM_PAINT: {
      PAINTSTRUCT ps;
      if (BeginPaint(hwnd, &ps)) EndPaint(hwnd, &ps);
      return 0;
    }
    case WM_ERASEBKGND:
    case WM_ICONERASEBKGND: {
      auto brush = reinterpret_cast<HBRUSH>(static_cast<uintptr_t>(GetClassLongA(hwnd, GCL_HBRBACKGROUND)));
      if (!brush || !wp) return 0;
      RECT c = client_of(hwnd);
      return FillRect(reinterpret_cast<HDC>(wp), &c, brush) ? 1 : 0;
    }
  }
  return 0;
}

}  // namespace user32
