// The paint cycle: update rectangles per window, WM_PAINT made when a thread
// has nothing else queued, WM_ERASEBKGND with the class brush, and device
// contexts for client areas. The pixels themselves are gdi32's.
#include <algorithm>
#include <map>
#include <mutex>

#include "../gdi32/gdi.h"
#include "user32.h"

namespace user32 {
namespace {

constexpr UINT SWP_NOCLIENTSIZE = 0x0800;  // added by SetWindowPos when the client keeps its size

struct PaintState {
  RECT update{};  // bounding rectangle of what needs painting, client coordinates
  bool erase = false;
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

void invalidate(HWND hwnd, const RECT* r, bool erase) {
  auto lw = local_window(hwnd);
  if (!lw) return;  // windows of other processes are painted by them
  RECT c = client_of(hwnd);
  RECT u = c;
  if (r) {
    u.left = std::max(r->left, c.left);
    u.top = std::max(r->top, c.top);
    u.right = std::min(r->right, c.right);
    u.bottom = std::min(r->bottom, c.bottom);
  }
  if (empty(u)) return;
  {
    Painting& p = painting();
    std::lock_guard lock(p.mu);
    auto [it, added] = p.pending.try_emplace(hwnd);
    PaintState& s = it->second;
    if (added) {
      s.update = u;
    } else {
      s.update.left = std::min(s.update.left, u.left);
      s.update.top = std::min(s.update.top, u.top);
      s.update.right = std::max(s.update.right, u.right);
      s.update.bottom = std::max(s.update.bottom, u.bottom);
    }
    s.erase = s.erase || erase;
    s.tid = lw->tid;
  }
  // A thread waiting for messages learns that it has painting to do.
  if (lw->tid != GetCurrentThreadId()) PostMessageA(hwnd, WM_NULL, 0, 0);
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

COLORREF sys_color(int index) {
  // The classic scheme.
  static const COLORREF colors[] = {
      RGB(212, 208, 200), RGB(58, 110, 165),  RGB(10, 36, 106),   RGB(128, 128, 128),
      RGB(212, 208, 200), RGB(255, 255, 255), RGB(0, 0, 0),       RGB(0, 0, 0),
      RGB(0, 0, 0),       RGB(255, 255, 255), RGB(212, 208, 200), RGB(212, 208, 200),
      RGB(128, 128, 128), RGB(10, 36, 106),   RGB(255, 255, 255), RGB(212, 208, 200),
      RGB(128, 128, 128), RGB(128, 128, 128), RGB(0, 0, 0),       RGB(212, 208, 200),
      RGB(255, 255, 255), RGB(64, 64, 64),    RGB(212, 208, 200), RGB(0, 0, 0),
      RGB(255, 255, 225), RGB(181, 181, 181), RGB(0, 0, 128),     RGB(166, 202, 240),
      RGB(192, 192, 192), RGB(49, 106, 197),  RGB(236, 233, 216),
  };
  if (index < 0 || index >= static_cast<int>(std::size(colors))) return 0;
  return colors[index];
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
      if (wp && ((wp->flags & SWP_SHOWWINDOW) || !(wp->flags & SWP_NOCLIENTSIZE)) && IsWindowVisible(hwnd))
        invalidate(hwnd, nullptr, true);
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
  const RECT& u = it->second.update;
  // The update area is kept as one rectangle: it goes when it is covered.
  if (!r || (r->left <= u.left && r->top <= u.top && r->right >= u.right && r->bottom >= u.bottom))
    p.pending.erase(it);
  return TRUE;
}

BOOL WINAPI GetUpdateRect(HWND hwnd, LPRECT r, BOOL) {
  Painting& p = painting();
  std::lock_guard lock(p.mu);
  auto it = p.pending.find(hwnd);
  if (r) *r = it == p.pending.end() ? RECT{0, 0, 0, 0} : it->second.update;
  return it != p.pending.end();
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
  if (flags & RDW_INVALIDATE) invalidate(hwnd, r, (flags & RDW_ERASE) != 0);
  if (flags & RDW_VALIDATE) ValidateRect(hwnd, r);
  if (flags & RDW_UPDATENOW) UpdateWindow(hwnd);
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
  RECT c = client_of(hwnd);
  *ps = PAINTSTRUCT{};
  ps->rcPaint = s ? s->update : RECT{0, 0, 0, 0};
  HDC hdc = gdi::window_dc(hwnd, c.right, c.bottom, ps->rcPaint);
  if (!hdc) return nullptr;
  ps->hdc = hdc;
  if (s && s->erase)
    ps->fErase = send_message(hwnd, WM_ERASEBKGND, reinterpret_cast<WPARAM>(hdc), 0) == 0;
  return hdc;
}

BOOL WINAPI EndPaint(HWND, const PAINTSTRUCT* ps) {
  if (ps && ps->hdc) gdi::release_window_dc(ps->hdc);
  return TRUE;
}

HDC WINAPI GetDC(HWND hwnd) {
  if (!hwnd) return gdi::window_dc(nullptr, 0, 0, RECT{});  // the screen
  if (!IsWindow(hwnd)) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return nullptr;
  }
  RECT c = client_of(hwnd);
  return gdi::window_dc(hwnd, c.right, c.bottom, c);
}

HDC WINAPI GetWindowDC(HWND hwnd) { return GetDC(hwnd); }

int WINAPI ReleaseDC(HWND, HDC hdc) { return gdi::release_window_dc(hdc) ? 1 : 0; }

HWND WINAPI WindowFromDC(HDC hdc) { return gdi::dc_window(hdc); }

DWORD WINAPI GetSysColor(int index) { return sys_color(index); }

HBRUSH WINAPI GetSysColorBrush(int index) {
  static std::mutex mu;
  static std::map<int, HBRUSH> brushes;
  if (index < 0 || index > 30) return nullptr;
  std::lock_guard lock(mu);
  HBRUSH& b = brushes[index];
  if (!b) b = CreateSolidBrush(sys_color(index));
  return b;
}

int WINAPI FillRect(HDC hdc, const RECT* r, HBRUSH brush) {
  if (!r) return 0;
  uintptr_t v = reinterpret_cast<uintptr_t>(brush);
  COLORREF color;
  if (v >= 1 && v <= 31) {
    color = sys_color(static_cast<int>(v) - 1);  // a system colour index + 1
  } else if (!gdi::brush_color(brush, color)) {
    return 0;
  }
  return gdi::fill(hdc, *r, color) ? 1 : 0;
}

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
