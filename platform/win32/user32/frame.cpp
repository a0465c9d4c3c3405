// The frame under the mouse, as DefWindowProc answers it: which part of a
// window a point is on (WM_NCHITTEST), the cursor (WM_SETCURSOR), mouse
// activation, presses on the caption's buttons, and the modal loop that moves
// or sizes a window while its caption or border is dragged.
#include <algorithm>

#include "user32.h"

namespace user32 {
namespace {

using proto::Req;

// What the hit test needs of a window: its style and where it is.
struct Frame {
  DWORD style = 0, exstyle = 0;
  RECT window{}, client{};  // on the screen
};

std::optional<Frame> frame_of(HWND hwnd) {
  Frame f;
  if (const proto::MouseHit* h = mouse_hit(hwnd)) {
    f.style = h->style;
    f.exstyle = h->exstyle;
    f.window = {h->left, h->top, h->right, h->bottom};
    f.client = {h->client_left, h->client_top, h->client_right, h->client_bottom};
    return f;
  }
  auto info = window_info(hwnd);
  if (!info) return std::nullopt;
  f.style = info->style;
  f.exstyle = info->exstyle;
  f.window = {info->left, info->top, info->right, info->bottom};
  f.client = {info->client_left, info->client_top, info->client_right, info->client_bottom};
  return f;
}

LRESULT hit_test(HWND hwnd, POINT pt) {
  auto f = frame_of(hwnd);
  if (!f) return HTNOWHERE;
  if (!PtInRect(&f->window, pt)) return HTNOWHERE;
  if (f->style & WS_MINIMIZE) return HTCAPTION;
  if (PtInRect(&f->client, pt)) return HTCLIENT;
  // The parts as the frame is painted, in window coordinates.
  bool has_menu = !(f->style & WS_CHILD) && menu_bar(hwnd);
  NcLayout n = nc_layout(f->style, f->exstyle, f->window.right - f->window.left, f->window.bottom - f->window.top,
                         has_menu);
  POINT p{pt.x - f->window.left, pt.y - f->window.top};
  const RECT& inside = n.inside_frame;
  if (!PtInRect(&inside, p)) {
    if (n.frame != NcLayout::kThick || (f->style & WS_MAXIMIZE)) return HTBORDER;
    // The corners reach along each side as far as a caption button is wide.
    int border = inside.left;
    int cx = GetSystemMetrics(SM_CXSIZE) + border, cy = GetSystemMetrics(SM_CYSIZE) + border;
    bool left = p.x < cx, right = p.x >= n.window.right - cx;
    bool top = p.y < cy, bottom = p.y >= n.window.bottom - cy;
    if (p.y < inside.top) return left ? HTTOPLEFT : right ? HTTOPRIGHT : HTTOP;
    if (p.y >= inside.bottom) return left ? HTBOTTOMLEFT : right ? HTBOTTOMRIGHT : HTBOTTOM;
    if (p.x < inside.left) return top ? HTTOPLEFT : bottom ? HTBOTTOMLEFT : HTLEFT;
    return top ? HTTOPRIGHT : bottom ? HTBOTTOMRIGHT : HTRIGHT;
  }
  if (!IsRectEmpty(&n.caption)) {
    RECT bar = n.caption;
    bar.bottom += 1;  // with the line under it
    if (PtInRect(&bar, p)) {
      if (PtInRect(&n.close, p)) return HTCLOSE;
      if (PtInRect(&n.max, p)) return HTMAXBUTTON;
      if (PtInRect(&n.min, p)) return HTMINBUTTON;
      if (PtInRect(&n.help, p)) return HTHELP;
      // The small icon opens the system menu; tool windows and dialog frames show none.
      bool icon = (f->style & WS_SYSMENU) && !n.tool && !(f->exstyle & WS_EX_DLGMODALFRAME);
      if (icon && p.x < n.caption.left + 2 + GetSystemMetrics(SM_CXSMICON)) return HTSYSMENU;
      return HTCAPTION;
    }
  }
  if (!IsRectEmpty(&n.menu)) {
    RECT bar = n.menu;
    bar.bottom += 1;
    if (PtInRect(&bar, p)) return HTMENU;
  }
  return HTBORDER;  // the client edge
}

bool pressed(UINT button) { return GetAsyncKeyState(button) < 0; }

// A caption button pressed: it stays pressed while the pointer is on it, and
// acts when released there, as a push button does.
void track_caption_button(HWND hwnd, LRESULT part, POINT start) {
  UINT command = part == HTCLOSE ? SC_CLOSE : part == HTMINBUTTON ? SC_MINIMIZE : part == HTHELP ? SC_CONTEXTHELP
                 : IsZoomed(hwnd)      ? SC_RESTORE
                                       : SC_MAXIMIZE;
  if (part == HTCLOSE && (GetClassLongA(hwnd, GCL_STYLE) & CS_NOCLOSE)) return;
  SetCapture(hwnd);
  POINT at = start;
  bool released = false;
  modal_loop([&] { return released || GetCapture() != hwnd || !IsWindow(hwnd); },
             [&](MSG& m) {
               if (m.message < WM_MOUSEFIRST || m.message > WM_MOUSELAST) return false;
               at = m.pt;
               if (m.message == WM_LBUTTONUP) released = true;
               return true;  // the button takes the mouse while it is held
             });
  if (GetCapture() == hwnd) ReleaseCapture();
  if (released && IsWindow(hwnd) && hit_test(hwnd, at) == part)
    send_message(hwnd, WM_SYSCOMMAND, command, MAKELONG(static_cast<WORD>(at.x), static_cast<WORD>(at.y)));
}

// The user moving (SC_MOVE) or sizing (SC_SIZE + WMSZ_ edge) a window with
// the mouse held down at `start`: the window follows the pointer, its
// contents shown as it goes, until the button is released (or Escape puts it
// back).
void move_or_size(HWND hwnd, WPARAM cmd, POINT start) {
  auto info = window_info(hwnd);
  if (!info) return;
  bool moving = (cmd & 0xFFF0) == SC_MOVE;
  UINT edge = cmd & 0x000F;
  if ((info->style & (WS_MINIMIZE | WS_MAXIMIZE)) || (!moving && (!(info->style & WS_THICKFRAME) || !edge)))
    return;
  if (moving && edge != HTCAPTION) return;  // the keyboard's move is not there
  if (!pressed(VK_LBUTTON)) return;  // released already
  RECT orig{info->left, info->top, info->right, info->bottom};
  POINT origin{0, 0};  // a child moves in its parent's client coordinates
  if ((info->style & WS_CHILD) && info->parent)
    if (auto parent = window_info(hwnd_of(info->parent))) origin = {parent->client_left, parent->client_top};
  MINMAXINFO mmi;
  default_minmax(hwnd, info->style, info->exstyle, mmi);
  send_message(hwnd, WM_GETMINMAXINFO, 0, reinterpret_cast<LPARAM>(&mmi));
  SetCapture(hwnd);
  send_message(hwnd, WM_ENTERSIZEMOVE, 0, 0);
  bool done = false, cancelled = false;
  auto place = [&](const RECT& r) {
    SetWindowPos(hwnd, nullptr, r.left - origin.x, r.top - origin.y, r.right - r.left, r.bottom - r.top,
                 SWP_NOZORDER | SWP_NOACTIVATE | (moving ? SWP_NOSIZE : 0));
  };
  modal_loop([&] { return done || GetCapture() != hwnd || !IsWindow(hwnd); },
             [&](MSG& m) {
               if (m.message == WM_KEYDOWN && (m.wParam == VK_ESCAPE || m.wParam == VK_RETURN)) {
                 cancelled = m.wParam == VK_ESCAPE;
                 done = true;
                 return true;
               }
               if (m.message < WM_MOUSEFIRST || m.message > WM_MOUSELAST) return false;
               if (m.message == WM_LBUTTONUP) {
                 done = true;
                 return true;
               }
               if (m.message != WM_MOUSEMOVE) return true;
               int dx = m.pt.x - start.x, dy = m.pt.y - start.y;
               RECT r = orig;
               if (moving) {
                 OffsetRect(&r, dx, dy);
                 send_message(hwnd, WM_MOVING, edge, reinterpret_cast<LPARAM>(&r));
               } else {
                 if (edge == WMSZ_LEFT || edge == WMSZ_TOPLEFT || edge == WMSZ_BOTTOMLEFT) r.left += dx;
                 if (edge == WMSZ_RIGHT || edge == WMSZ_TOPRIGHT || edge == WMSZ_BOTTOMRIGHT) r.right += dx;
                 if (edge == WMSZ_TOP || edge == WMSZ_TOPLEFT || edge == WMSZ_TOPRIGHT) r.top += dy;
                 if (edge == WMSZ_BOTTOM || edge == WMSZ_BOTTOMLEFT || edge == WMSZ_BOTTOMRIGHT) r.bottom += dy;
                 // The size stays within the window's tracking limits, the far side fixed.
                 auto limit = [](LONG& moved, LONG fixed, LONG lo, LONG hi, bool before) {
                   LONG size = before ? fixed - moved : moved - fixed;
                   size = std::clamp(size, lo, std::max(lo, hi));
                   moved = before ? fixed - size : fixed + size;
                 };
                 bool left = r.left != orig.left, top = r.top != orig.top;
                 if (left) limit(r.left, r.right, mmi.ptMinTrackSize.x, mmi.ptMaxTrackSize.x, true);
                 else limit(r.right, r.left, mmi.ptMinTrackSize.x, mmi.ptMaxTrackSize.x, false);
                 if (top) limit(r.top, r.bottom, mmi.ptMinTrackSize.y, mmi.ptMaxTrackSize.y, true);
                 else limit(r.bottom, r.top, mmi.ptMinTrackSize.y, mmi.ptMaxTrackSize.y, false);
                 send_message(hwnd, WM_SIZING, edge, reinterpret_cast<LPARAM>(&r));
               }
               if (IsWindow(hwnd)) place(r);
               return true;
             });
  if (cancelled && IsWindow(hwnd)) place(orig);
  if (GetCapture() == hwnd) ReleaseCapture();
  if (IsWindow(hwnd)) send_message(hwnd, WM_EXITSIZEMOVE, 0, 0);
}

POINT point_of(LPARAM lp) {
  return POINT{static_cast<short>(LOWORD(lp)), static_cast<short>(HIWORD(lp))};
}

}  // namespace

// DefWindowProc's part for the mouse; true when it handled `msg`.
bool default_mouse(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp, LRESULT& result) {
  switch (msg) {
    case WM_NCHITTEST:
      result = hit_test(hwnd, point_of(lp));
      return true;
    case WM_MOUSEACTIVATE:
      // A child asks its parent first; the parent's answer stands.
      if (GetWindowLongA(hwnd, GWL_STYLE) & WS_CHILD)
        if (HWND parent = GetParent(hwnd))
          if ((result = send_message(parent, WM_MOUSEACTIVATE, wp, lp)) != 0) return true;
      result = MA_ACTIVATE;
      return true;
    case WM_SETCURSOR: {
      result = FALSE;
      auto area = static_cast<short>(LOWORD(lp));
      if (area == HTERROR) {
        UINT m = HIWORD(lp);
        if (m == WM_LBUTTONDOWN || m == WM_RBUTTONDOWN || m == WM_MBUTTONDOWN) {
          // A click on a window a modal one disables: the beep, and the modal one comes up.
          MessageBeep(0);
          HWND popup = GetLastActivePopup(hwnd);
          if (popup && popup != hwnd) SetForegroundWindow(popup);
        }
        return true;
      }
      const proto::MouseHit* h = mouse_hit(hwnd);
      DWORD style = h ? h->style : static_cast<DWORD>(GetWindowLongA(hwnd, GWL_STYLE));
      if (style & WS_CHILD) {
        HWND parent = h ? hwnd_of(h->parent) : GetParent(hwnd);
        if (parent && send_message(parent, WM_SETCURSOR, wp, lp)) {
          result = TRUE;
          return true;
        }
      }
      if (area == HTCLIENT) {
        auto cursor = h ? pointer_of<HCURSOR>(h->cursor)
                        : reinterpret_cast<HCURSOR>(static_cast<uintptr_t>(GetClassLongA(hwnd, GCL_HCURSOR)));
        if (cursor) {
          SetCursor(cursor);
          result = TRUE;
        }
      }
      return true;
    }
    case WM_NCLBUTTONDOWN: {
      POINT pt = point_of(lp);
      switch (wp) {
        case HTCAPTION:
          send_message(hwnd, WM_SYSCOMMAND, SC_MOVE + HTCAPTION, lp);
          break;
        case HTMENU:
          send_message(hwnd, WM_SYSCOMMAND, SC_MOUSEMENU + HTMENU, lp);
          break;
        case HTCLOSE:
        case HTMINBUTTON:
        case HTMAXBUTTON:
        case HTHELP:
          track_caption_button(hwnd, static_cast<LRESULT>(wp), pt);
          break;
        default:
          if (wp >= HTSIZEFIRST && wp <= HTSIZELAST)
            send_message(hwnd, WM_SYSCOMMAND, SC_SIZE + (wp - HTLEFT + WMSZ_LEFT), lp);
      }
      result = 0;
      return true;
    }
    case WM_NCLBUTTONDBLCLK: {
      DWORD style = static_cast<DWORD>(GetWindowLongA(hwnd, GWL_STYLE));
      if (wp == HTCAPTION && (style & WS_MAXIMIZEBOX))
        send_message(hwnd, WM_SYSCOMMAND, (style & (WS_MAXIMIZE | WS_MINIMIZE)) ? SC_RESTORE : SC_MAXIMIZE, lp);
      else if (wp == HTSYSMENU && (style & WS_SYSMENU))
        send_message(hwnd, WM_SYSCOMMAND, SC_CLOSE, lp);
      result = 0;
      return true;
    }
    case WM_SYSCOMMAND:
      if ((wp & 0xFFF0) == SC_MOVE || (wp & 0xFFF0) == SC_SIZE) {
        move_or_size(hwnd, wp, point_of(lp));
        result = 0;
        return true;
      }
      return false;
  }
  return false;
}

}  // namespace user32
