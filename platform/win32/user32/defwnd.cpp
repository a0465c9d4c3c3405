// The default window procedure: what a window does with a message its own
// procedure leaves to the system.
#include <algorithm>
#include <cstring>

#include "user32.h"

namespace user32 {
namespace {

using proto::Req;


// The client rectangle a window rectangle leaves, by the window's style.
void calc_client(HWND hwnd, RECT& r) {
  auto info = window_info(hwnd);
  if (!info) return;
  if (info->style & WS_MINIMIZE) {  // an icon has no client area
    r.right = r.left;
    r.bottom = r.top;
    return;
  }
  bool menu = !(info->style & WS_CHILD) && menu_bar(hwnd) != nullptr;
  RECT f = frame_insets(info->style, info->exstyle, menu);
  r.left += f.left;
  r.top += f.top;
  r.right = std::max(r.left, r.right - f.right);
  r.bottom = std::max(r.top, r.bottom - f.bottom);
}

// A size change of a sizeable or overlapped window asks for its limits; a
// minimized one is held only to the largest size.
void clamp_to_minmax(HWND hwnd, WINDOWPOS& wp) {
  if (wp.flags & SWP_NOSIZE) return;
  auto info = window_info(hwnd);
  if (!info || !((info->style & WS_THICKFRAME) || !(info->style & (WS_POPUP | WS_CHILD)))) return;
  MINMAXINFO mmi;
  default_minmax(hwnd, info->style, info->exstyle, mmi);
  send_message(hwnd, WM_GETMINMAXINFO, 0, reinterpret_cast<LPARAM>(&mmi));
  if (info->style & WS_MAXIMIZE) return;
  wp.cx = std::min<int>(wp.cx, std::max(mmi.ptMinTrackSize.x, mmi.ptMaxTrackSize.x));
  wp.cy = std::min<int>(wp.cy, std::max(mmi.ptMinTrackSize.y, mmi.ptMaxTrackSize.y));
  if (info->style & WS_MINIMIZE) return;
  wp.cx = std::max<int>(wp.cx, mmi.ptMinTrackSize.x);
  wp.cy = std::max<int>(wp.cy, mmi.ptMinTrackSize.y);
}

// WM_MOVE and WM_SIZE come from here, for what changed; a change of state
// (minimized, maximized, restored) tells the size in any case.
void position_changed(HWND hwnd, const WINDOWPOS& wp) {
  bool size = !(wp.flags & SWP_NOCLIENTSIZE) || (wp.flags & SWP_STATECHANGED);
  if ((wp.flags & SWP_NOCLIENTMOVE) && !size) return;
  auto info = window_info(hwnd);
  if (!info) return;
  POINT origin{0, 0};
  if ((info->style & WS_CHILD) && info->parent)
    if (auto parent = window_info(hwnd_of(info->parent)))
      origin = {parent->client_left, parent->client_top};
  if (!(wp.flags & SWP_NOCLIENTMOVE))
    send_message(hwnd, WM_MOVE, 0,
                 MAKELONG(info->client_left - origin.x, info->client_top - origin.y));
  if (size) {
    WPARAM type = (info->style & WS_MINIMIZE)   ? SIZE_MINIMIZED
                  : (info->style & WS_MAXIMIZE) ? SIZE_MAXIMIZED
                                                : SIZE_RESTORED;
    send_message(hwnd, WM_SIZE, type,
                 MAKELONG(info->client_right - info->client_left,
                          info->client_bottom - info->client_top));
  }
}

// The colours a control draws in when its parent leaves them to the system:
// window colours for edits and list boxes, the 3D face for the rest.
LRESULT default_ctl_color(UINT msg, HDC hdc) {
  int back = COLOR_3DFACE;
  if (msg == WM_CTLCOLOREDIT || msg == WM_CTLCOLORLISTBOX) back = COLOR_WINDOW;
  if (msg == WM_CTLCOLORSCROLLBAR) {
    SetBkColor(hdc, sys_color(COLOR_WINDOW));
    SetTextColor(hdc, sys_color(COLOR_WINDOWTEXT));
    return static_cast<LRESULT>(value_of(GetSysColorBrush(COLOR_SCROLLBAR)));
  }
  SetBkColor(hdc, sys_color(back));
  SetTextColor(hdc, sys_color(COLOR_WINDOWTEXT));
  return static_cast<LRESULT>(value_of(GetSysColorBrush(back)));
}

LRESULT get_text(HWND hwnd, WPARAM size, LPSTR buf) {
  if (!buf || size == 0) return 0;
  auto info = window_info(hwnd);
  if (!info) {
    buf[0] = 0;
    return 0;
  }
  size_t n = std::min<size_t>(info->title.size(), size - 1);
  std::memcpy(buf, info->title.data(), n);
  buf[n] = 0;
  return static_cast<LRESULT>(n);
}

}  // namespace
}  // namespace user32

using namespace user32;

extern "C" {

LRESULT WINAPI DefWindowProcA(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
  if (LRESULT r = 0; default_mouse(hwnd, msg, wp, lp, r)) return r;
  switch (msg) {
    case WM_NCCREATE:
      return TRUE;
    case WM_NCCALCSIZE:
      if (lp) calc_client(hwnd, *reinterpret_cast<RECT*>(lp));  // rgrc[0] leads the params too
      return 0;
    case WM_WINDOWPOSCHANGING:
      if (lp) clamp_to_minmax(hwnd, *reinterpret_cast<WINDOWPOS*>(lp));
      return 0;
    case WM_WINDOWPOSCHANGED:
      if (lp) position_changed(hwnd, *reinterpret_cast<const WINDOWPOS*>(lp));
      return 0;
    case WM_SETTEXT: {
      LRESULT r = nt::call<Req::set_window_text>(
          {hv(hwnd), lp ? std::string(reinterpret_cast<LPCSTR>(lp)) : std::string()});
      // The caption shows the new title at once.
      if (r && (GetWindowLongA(hwnd, GWL_STYLE) & WS_CAPTION) == WS_CAPTION) paint_nonclient(hwnd, nullptr);
      return r;
    }
    case WM_NCPAINT:
      paint_nonclient(hwnd, nullptr);
      return 0;
    case WM_QUERYUISTATE:
      return keyboard_cues(hwnd) ? 0 : UISF_HIDEFOCUS | UISF_HIDEACCEL;
    case WM_CHANGEUISTATE:
    case WM_UPDATEUISTATE:
      // Cues once shown stay shown; hiding them again is not kept.
      if (LOWORD(wp) == UIS_CLEAR && (HIWORD(wp) & (UISF_HIDEFOCUS | UISF_HIDEACCEL))) show_keyboard_cues(hwnd);
      return 0;
    case WM_NCACTIVATE:
      return nc_activate(hwnd, wp != 0);
    case WM_CTLCOLORMSGBOX:
    case WM_CTLCOLOREDIT:
    case WM_CTLCOLORLISTBOX:
    case WM_CTLCOLORBTN:
    case WM_CTLCOLORDLG:
    case WM_CTLCOLORSCROLLBAR:
    case WM_CTLCOLORSTATIC:
      return default_ctl_color(msg, reinterpret_cast<HDC>(wp));
    case WM_GETTEXT:
      return get_text(hwnd, wp, reinterpret_cast<LPSTR>(lp));
    case WM_GETTEXTLENGTH: {
      auto info = window_info(hwnd);
      return info ? static_cast<LRESULT>(info->title.size()) : 0;
    }
    case WM_CLOSE:
      DestroyWindow(hwnd);
      return 0;
    case WM_ACTIVATE:
      // An activated window takes the focus, unless it is an icon.
      if (LOWORD(wp) != WA_INACTIVE && !HIWORD(wp)) SetFocus(hwnd);
      return 0;
    case WM_SYSCOMMAND:
      switch (wp & 0xFFF0) {
        case SC_MINIMIZE: ShowWindow(hwnd, SW_MINIMIZE); return 0;
        case SC_MAXIMIZE: ShowWindow(hwnd, SW_MAXIMIZE); return 0;
        case SC_RESTORE: ShowWindow(hwnd, SW_RESTORE); return 0;
        case SC_CLOSE: send_message(hwnd, WM_CLOSE, 0, 0); return 0;
        case 0xF100 /* SC_KEYMENU */: menu_bar_loop(hwnd); return 0;
      }
      return 0;
    case WM_SETICON: {
      if (wp != ICON_SMALL && wp != ICON_BIG) return 0;
      proto::set_window_icon_rep p;
      if (!nt::call<Req::set_window_icon>({hv(hwnd), wp == ICON_BIG ? 1u : 0u,
                                           static_cast<uint32_t>(lp)},
                                          p))
        return 0;
      return static_cast<LRESULT>(p.previous);
    }
    case WM_GETICON: {
      auto info = window_info(hwnd);
      if (!info) return 0;
      if (wp == ICON_BIG) return static_cast<LRESULT>(info->icon_big);
      if (wp == ICON_SMALL) return static_cast<LRESULT>(info->icon_small);
      if (wp == ICON_SMALL2)  // the small icon, else one made from the big one
        return static_cast<LRESULT>(info->icon_small ? info->icon_small : info->icon_big);
      return 0;
    }
    case WM_CANCELMODE:
      // Whatever mode the window is in ends: its menu's loop, a drag holding the mouse.
      end_menu_of(hwnd);
      if (GetCapture() == hwnd) ReleaseCapture();
      return 0;
    case WM_QUERYOPEN:
    case WM_QUERYENDSESSION:
      return TRUE;
    case WM_PAINT:
    case WM_ERASEBKGND:
    case WM_ICONERASEBKGND:
      return default_paint(hwnd, msg, wp);
    case WM_QUERYDRAGICON:
      return static_cast<LRESULT>(GetClassLongA(hwnd, GCL_HICON));
  }
  return 0;
}

LRESULT WINAPI CallWindowProcA(WNDPROC proc, HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
  if (!proc) return 0;
  return call_window_proc(proc, hwnd, msg, wp, lp);
}

}  // extern "C"
