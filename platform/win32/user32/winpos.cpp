// Position, size and visibility: ShowWindow and SetWindowPos with Windows'
// messages, rectangles, and the fixed classic-theme metrics of this desktop.
#include <algorithm>

#include "classic.h"
#include "user32.h"

namespace user32 {
namespace {

using proto::Req;

// Shows, hides, moves and sizes windows, and answers geometry, system-metric and rectangle queries
// for a user32 layer whose window state lives behind nt::call requests. ShowWindow and
// SetWindowPos run on the thread that owns the window; from any other thread they send an internal
// message, which handle_internal routes to show_window_here or set_window_pos_here.
// show_window_here picks the target rectangle and SWP flags for a command, updates the style bits
// and the saved normal rectangle, and hands the rest to set_window_pos_here. set_window_pos_here
// sends WM_WINDOWPOSCHANGING, gets the client rectangle (from WM_NCCALCSIZE when the size or frame
// changes), stores both rectangles with set_window_rects, then sends WM_WINDOWPOSCHANGED.
// Positions on this path are in the parent's client coordinates, while the stored window info is
// in screen coordinates. Screen size and work area are read once, and the other metrics are fixed
// classic-theme numbers.
constexpr int kMinimizedX = -32000, kMinimizedY = -32000;

// The screen position of the parent's client area, where the window's own
// coordinates start.
POINT parent_origin(const proto::WindowInfo& info) {
  // Top-level windows and parentless children are placed in screen coordinates, so their origin is
  // zero; a parent whose info cannot be read also gives zero.
  if (!(info.style & WS_CHILD) || !info.parent) return {0, 0};
  auto parent = window_info(hwnd_of(info.parent));
  return parent ? POINT{parent->client_left, parent->client_top} : POINT{0, 0};
}

// Both rectangles are the stored screen rectangles minus the parent origin: with the parent's
// client area at (100,50), a stored window left of 110 becomes 10.
struct Geometry {
  RECT window, client;  // in the parent's client coordinates
};

// Returns nullopt when the window info cannot be read; `out` receives the same snapshot, so the
// caller's style bits match the rectangles.
std::optional<Geometry> geometry(HWND hwnd, proto::WindowInfo* out = nullptr) {
  auto info = window_info(hwnd);
  if (!info) return std::nullopt;
  POINT o = parent_origin(*info);
  Geometry g;
  g.window = {info->left - o.x, info->top - o.y, info->right - o.x, info->bottom - o.y};
  g.client = {info->client_left - o.x, info->client_top - o.y, info->client_right - o.x,
              info->client_bottom - o.y};
  if (out) *out = *info;
  return g;
}

// The position change of one window, with its messages. A top-level window
// the change leaves visible is activated after it, when `activate` says so.
BOOL set_window_pos_here(HWND hwnd, HWND after, int x, int y, int cx, int cy, UINT flags, bool activate) {
  proto::WindowInfo info;
  auto g = geometry(hwnd, &info);
  if (!g) return FALSE;
  // Showing and hiding at once is refused before any message is sent.
  if ((flags & (SWP_SHOWWINDOW | SWP_HIDEWINDOW)) == (SWP_SHOWWINDOW | SWP_HIDEWINDOW)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  // Showing a visible window or hiding a hidden one is no change.
  if (info.style & WS_VISIBLE)
    flags &= ~SWP_SHOWWINDOW;
  else
    flags &= ~SWP_HIDEWINDOW;
  // The client flags are worked out below from the actual result, so any the caller passed are
  // dropped.
  WINDOWPOS wp{hwnd, after, x, y, cx, cy, flags & ~(SWP_NOCLIENTSIZE | SWP_NOCLIENTMOVE)};
  // Keeps whatever the flags say to keep from the current geometry and clamps negative sizes to
  // zero (cx -5 becomes 0); it runs again after WM_WINDOWPOSCHANGING because the handler may
  // change both the flags and the values.
  auto normalize = [&] {
    if (wp.flags & SWP_NOMOVE) {
      wp.x = g->window.left;
      wp.y = g->window.top;
    }
    if (wp.flags & SWP_NOSIZE) {
      wp.cx = g->window.right - g->window.left;
      wp.cy = g->window.bottom - g->window.top;
    }
    wp.cx = std::max(wp.cx, 0);
    wp.cy = std::max(wp.cy, 0);
  };
  normalize();
  if (!(wp.flags & SWP_NOSENDCHANGING))
    send_message(hwnd, WM_WINDOWPOSCHANGING, 0, reinterpret_cast<LPARAM>(&wp));
  // The handler may have destroyed the window.
  if (!IsWindow(hwnd)) return FALSE;
  // Puts the handle back in case the handler overwrote it.
  wp.hwnd = hwnd;
  normalize();
  RECT window{wp.x, wp.y, wp.x + wp.cx, wp.y + wp.cy};
  RECT client;
  bool sized = window.right - window.left != g->window.right - g->window.left ||
               window.bottom - window.top != g->window.bottom - g->window.top;
  // Only a resize or a frame change asks the window for its client area: rgrc holds the new
  // window, the old window and the old client rectangle, and rgrc[0] comes back as the new client
  // area, clamped to no negative width or height.
  if (sized || (wp.flags & SWP_FRAMECHANGED)) {
    NCCALCSIZE_PARAMS params{{window, g->window, g->client}, &wp};
    send_message(hwnd, WM_NCCALCSIZE, TRUE, reinterpret_cast<LPARAM>(&params));
    client = params.rgrc[0];
    client.right = std::max(client.right, client.left);
    client.bottom = std::max(client.bottom, client.top);
  } else {
    // A pure move shifts the client area with the window: moving the window's left edge from 10 to
    // 30 moves the client area 20 to the right.
    client = g->client;
    OffsetRect(&client, window.left - g->window.left, window.top - g->window.top);
  }
  // These flags let WM_WINDOWPOSCHANGED handlers and the stored request skip work when the client
  // area stayed the same.
  if (client.right - client.left == g->client.right - g->client.left &&
      client.bottom - client.top == g->client.bottom - g->client.top)
    wp.flags |= SWP_NOCLIENTSIZE;
  if (client.left == g->client.left && client.top == g->client.top) wp.flags |= SWP_NOCLIENTMOVE;
  if (!set_window_rects(hwnd, wp.flags, wp.hwndInsertAfter, window, client)) return FALSE;
  // Checked again, since storing the rectangles may have let the window go away.
  if (!IsWindow(hwnd)) return FALSE;
  send_message(hwnd, WM_WINDOWPOSCHANGED, 0, reinterpret_cast<LPARAM>(&wp));
  // The change is complete before the window is activated; hiding a window
  // with SetWindowPos leaves activation where it is. A window still hidden
  // (its own WM_WINDOWPOSCHANGING kept it so) is activated all the same.
  if (activate && !(wp.flags & (SWP_NOACTIVATE | SWP_HIDEWINDOW)) && !(info.style & WS_CHILD))
    set_foreground(hwnd, WA_ACTIVE);
  return TRUE;
}

// Read-modify-write of GWL_STYLE: bits in `clear` are removed and those in `set` are added, so
// (WS_MINIMIZE, WS_MAXIMIZE) turns a maximized window into a minimized one; if the read fails,
// nothing is written.
void set_style_bits(HWND hwnd, DWORD set, DWORD clear) {
  proto::get_window_long_rep cur;
  if (!nt::call<Req::get_window_long>({hv(hwnd), GWL_STYLE}, cur)) return;
  nt::call<Req::set_window_long>({hv(hwnd), GWL_STYLE, (cur.value & ~clear) | set});
}

// ShowWindow on the window's own thread. The flags the window sees are
// Windows': a top-level window is shown or hidden at the top of the Z order
// (a child keeps its place and is never activated); a change of state
// (minimized, maximized, restored) carries SWP_STATECHANGED and a new frame,
// and asks the CBT hook first. Activation follows the position change.
BOOL show_window_here(HWND hwnd, int cmd) {
  proto::WindowInfo info;
  auto g = geometry(hwnd, &info);
  // The local record keeps the normal rectangle that restore returns to; without it the command
  // fails.
  auto lw = local_window(hwnd);
  if (!g || !lw) return FALSE;
  const bool was_visible = (info.style & WS_VISIBLE) != 0;
  const bool iconic = (info.style & WS_MINIMIZE) != 0, zoomed = (info.style & WS_MAXIMIZE) != 0;
  const bool child = (info.style & WS_CHILD) != 0;
  // Captured before any change, because activation is handed on below only if this window held it.
  const bool was_active = GetActiveWindow() == hwnd;
  UINT flags = 0;
  bool activate = false;
  RECT target = g->window;
  // A CBT hook can veto the change, and a minimized window leaving that state asks WM_QUERYOPEN;
  // either refusal makes the caller return was_visible unchanged. The normal rectangle is saved
  // only from a plain window, so restore returns to the last size that was neither minimized nor
  // maximized.
  auto state_change = [&](UINT extra) {
    if (cbt_refuses(HCBT_MINMAX, reinterpret_cast<WPARAM>(hwnd), cmd)) return false;
    if (iconic && cmd != SW_MINIMIZE && cmd != SW_SHOWMINIMIZED && cmd != SW_SHOWMINNOACTIVE &&
        cmd != SW_FORCEMINIMIZE && !send_message(hwnd, WM_QUERYOPEN, 0, 0))
      return false;
    if (!iconic && !zoomed) {
      lw->normal = g->window;
      lw->has_normal = true;
    }
    flags |= SWP_FRAMECHANGED | SWP_STATECHANGED | extra;
    return true;
  };
  switch (cmd) {
    case SW_HIDE:
      // Hiding a hidden window sends nothing and reports it was hidden.
      if (!was_visible) return FALSE;
      flags = SWP_HIDEWINDOW | SWP_NOSIZE | SWP_NOMOVE;
      break;
    case SW_SHOWMINIMIZED:
    case SW_SHOWMINNOACTIVE:
    case SW_MINIMIZE:
    case SW_FORCEMINIMIZE:
      flags = SWP_SHOWWINDOW;
      activate = cmd == SW_SHOWMINIMIZED;
      if (!activate) flags |= SWP_NOACTIVATE;
      if (cmd == SW_SHOWMINNOACTIVE) flags |= SWP_NOZORDER;
      // Already minimized: a visible icon needs nothing, and a hidden one is only shown where it
      // is.
      if (iconic) {
        if (was_visible) return TRUE;
        flags |= SWP_NOSIZE | SWP_NOMOVE;
        break;
      }
      if (!state_change(0)) return was_visible;
      // An activated icon keeps no focus: it goes before the change.
      if (cmd == SW_SHOWMINIMIZED) SetFocus(child ? GetParent(hwnd) : nullptr);
      set_style_bits(hwnd, WS_MINIMIZE, WS_MAXIMIZE);
      // The icon goes off screen at (-32000,-32000), sized 160 by 24 from the metrics.
      target = {kMinimizedX, kMinimizedY, kMinimizedX + GetSystemMetrics(SM_CXMINIMIZED),
                kMinimizedY + GetSystemMetrics(SM_CYMINIMIZED)};
      break;
    case SW_SHOWMAXIMIZED:
      flags = SWP_SHOWWINDOW;
      activate = true;
      if (zoomed) {
        if (was_visible) return TRUE;
        flags |= SWP_NOSIZE | SWP_NOMOVE;
        break;
      }
      {
        if (!state_change(0)) return was_visible;
        MINMAXINFO mmi;
        // The maximized rectangle starts from the work-area defaults, which the window's
        // WM_GETMINMAXINFO handler may change.
        default_minmax(hwnd, info.style, info.exstyle, mmi);
        send_message(hwnd, WM_GETMINMAXINFO, 0, reinterpret_cast<LPARAM>(&mmi));
        set_style_bits(hwnd, WS_MAXIMIZE, WS_MINIMIZE);
        target = {mmi.ptMaxPosition.x, mmi.ptMaxPosition.y, mmi.ptMaxPosition.x + mmi.ptMaxSize.x,
                  mmi.ptMaxPosition.y + mmi.ptMaxSize.y};
      }
      break;
    case SW_SHOW:
    case SW_SHOWNA:
      if (was_visible) return TRUE;  // nothing to do
      flags = SWP_SHOWWINDOW | SWP_NOSIZE | SWP_NOMOVE;
      activate = cmd == SW_SHOW;
      if (!activate) flags |= SWP_NOACTIVATE;
      break;
    case SW_SHOWNORMAL:
    case SW_RESTORE:
    case SW_SHOWDEFAULT:
    case SW_SHOWNOACTIVATE:
      flags = SWP_SHOWWINDOW;
      activate = cmd != SW_SHOWNOACTIVATE;
      if (!activate) flags |= SWP_NOACTIVATE | SWP_NOZORDER;
      // A window that is neither minimized nor maximized is only shown, in place.
      if (!iconic && !zoomed) {
        if (was_visible) return TRUE;
        flags |= SWP_NOSIZE | SWP_NOMOVE;
        break;
      }
      if (!state_change(0)) return was_visible;
      set_style_bits(hwnd, 0, WS_MINIMIZE | WS_MAXIMIZE);
      // Without a saved normal rectangle, the window keeps its current one.
      if (lw->has_normal) target = lw->normal;
      break;
    default:
      SetLastError(ERROR_INVALID_PARAMETER);
      return FALSE;
  }
  // Children are never activated or reordered, whatever the command.
  if (child) flags |= SWP_NOACTIVATE | SWP_NOZORDER;
  // Stores the normal rectangle that state_change may have set.
  update_local_window(hwnd, *lw);
  // A show that changes the window's state says so with SWP_STATECHANGED
  // alone; SW_SHOWMAXIMIZED never sends WM_SHOWWINDOW.
  bool show = cmd != SW_HIDE;
  // WM_SHOWWINDOW goes out before the position change, and only when visibility changes.
  if (show != was_visible && cmd != SW_SHOWMAXIMIZED && !(flags & SWP_STATECHANGED)) {
    send_message(hwnd, WM_SHOWWINDOW, show, 0);
    if (!IsWindow(hwnd)) return was_visible;
  }
  // Passed false so that activation is decided below, after WM_WINDOWPOSCHANGED.
  set_window_pos_here(hwnd, HWND_TOP, target.left, target.top, target.right - target.left,
                      target.bottom - target.top, flags, false);
  if (!IsWindow(hwnd)) return was_visible;
  // Hiding moves the focus out of a child, or moves activation away from a top-level window that
  // had it.
  if (cmd == SW_HIDE) {
    if (child)
      focus_leaves(hwnd);  // the parent takes the focus a hidden child held
    else if (was_active)
      activate_other(hwnd, false);
  } else if (activate && !child) {  // shown or not: a handler may keep it hidden
    set_foreground(hwnd, WA_ACTIVE);
    // An active icon restored takes the focus it had none of.
    if (iconic && was_active && !GetFocus() && !IsIconic(hwnd)) SetFocus(hwnd);
  } else if (!activate && was_active && (info.style & WS_MINIMIZE) == 0 && IsIconic(hwnd)) {
    activate_other(hwnd, true);  // a minimized window hands activation on, the focus first
  }
  // As in Windows, the result is the visibility before the call, not success.
  return was_visible;
}

}  // namespace

// Raises the window directly on this thread, without activating it.
void bring_to_top(HWND hwnd) {
  set_window_pos_here(hwnd, HWND_TOP, 0, 0, 0, 0, SWP_NOSIZE | SWP_NOMOVE, false);
}

// Sends both rectangles, the flags and the Z-order target in one request; the result is whether
// that call succeeded.
bool set_window_rects(HWND hwnd, UINT flags, HWND after, const RECT& w, const RECT& c) {
  proto::set_window_pos_req q;
  q.hwnd = hv(hwnd);
  q.flags = flags;
  q.insert_after = hv(after);
  q.left = w.left;
  q.top = w.top;
  q.right = w.right;
  q.bottom = w.bottom;
  q.client_left = c.left;
  q.client_top = c.top;
  q.client_right = c.right;
  q.client_bottom = c.bottom;
  return nt::call<Req::set_window_pos>(q);
}

RECT frame_insets(DWORD style, DWORD exstyle, bool menu) {
  // What the non-client area takes from each side, as it is painted.
  constexpr int kSide = 1000;
  // Lays out a 1000 by 1000 window and reads each side's inset; client.left 4 and client.right 996
  // give left 4 and right 4.
  NcLayout n = nc_layout(style, exstyle, kSide, kSide, menu);
  return {n.client.left, n.client.top, kSide - n.client.right, kSide - n.client.bottom};
}

const ScreenInfo& screen_info() {
  // The machine's screen is set when the machine starts; a program reads it once.
  static const ScreenInfo info = [] {
    ScreenInfo i;
    proto::screen_info_rep p;
    if (nt::call<Req::screen_info>({}, p)) {
      i.width = static_cast<int>(p.width);
      i.height = static_cast<int>(p.height);
      i.work = {p.work.left, p.work.top, p.work.right, p.work.bottom};
    }
    return i;
  }();
  return info;
}

void default_minmax(HWND, DWORD style, DWORD exstyle, MINMAXINFO& mmi) {
  RECT f = frame_insets(style, exstyle, false);
  // The left inset is used for all four sides: a work area of (0,0,1024,738) with a border of 4
  // gives 1032 by 746 at (-4,-4).
  int border = f.left;
  const RECT& work = screen_info().work;
  mmi = MINMAXINFO{};
  // Maximized within the work area, the frame just beyond it.
  mmi.ptMaxSize = {work.right - work.left + 2 * border, work.bottom - work.top + 2 * border};
  mmi.ptMaxPosition = {work.left - border, work.top - border};
  mmi.ptMinTrackSize = {GetSystemMetrics(SM_CXMINTRACK), GetSystemMetrics(SM_CYMINTRACK)};
  mmi.ptMaxTrackSize = {GetSystemMetrics(SM_CXMAXTRACK), GetSystemMetrics(SM_CYMAXTRACK)};
}

// Runs on the owning thread; a forwarded SetWindowPos may activate the window, and a null
// WINDOWPOS returns 0.
LRESULT handle_internal(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
  if (msg == kInternalShowWindow) return show_window_here(hwnd, static_cast<int>(wp));
  if (msg == kInternalSetActive) return activate_internal(hwnd, wp, lp);
  if (msg == kInternalSetWindowPos && lp) {
    auto* pos = reinterpret_cast<WINDOWPOS*>(lp);
    return set_window_pos_here(hwnd, pos->hwndInsertAfter, pos->x, pos->y, pos->cx, pos->cy,
                               pos->flags, true);
  }
  return 0;
}

bool is_internal(UINT msg) {
  return msg == kInternalShowWindow || msg == kInternalSetWindowPos || msg == kInternalSetActive;
}

}  // namespace user32

using namespace user32;

extern "C" {

BOOL WINAPI ShowWindow(HWND hwnd, int cmd) {
  // The desktop window cannot be shown or moved.
  if (!IsWindow(hwnd) || hwnd == GetDesktopWindow()) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return FALSE;
  }
  if (cmd < 0 || cmd > SW_MAX) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  // The thread that owns the window does the work, as it receives the messages.
  if (!own_window(hwnd)) return static_cast<BOOL>(send_message(hwnd, kInternalShowWindow, cmd, 0));
  return show_window_here(hwnd, cmd);
}

BOOL WINAPI SetWindowPos(HWND hwnd, HWND after, int x, int y, int cx, int cy, UINT flags) {
  if (!IsWindow(hwnd) || hwnd == GetDesktopWindow()) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return FALSE;
  }
  if (!own_window(hwnd)) {
    // The arguments are packed into a WINDOWPOS for handle_internal to unpack.
    WINDOWPOS wp{hwnd, after, x, y, cx, cy, flags};
    return static_cast<BOOL>(
        send_message(hwnd, kInternalSetWindowPos, 0, reinterpret_cast<LPARAM>(&wp)));
  }
  return set_window_pos_here(hwnd, after, x, y, cx, cy, flags, true);
}

BOOL WINAPI MoveWindow(HWND hwnd, int x, int y, int cx, int cy, BOOL repaint) {
  // Keeps the Z order and activation; passing repaint as FALSE adds SWP_NOREDRAW.
  return SetWindowPos(hwnd, nullptr, x, y, cx, cy,
                      SWP_NOZORDER | SWP_NOACTIVATE | (repaint ? 0 : SWP_NOREDRAW));
}

BOOL WINAPI BringWindowToTop(HWND hwnd) {
  // Unlike bring_to_top, this goes through SetWindowPos with activation allowed, so it may
  // activate a visible top-level window.
  return SetWindowPos(hwnd, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
}

BOOL WINAPI GetWindowRect(HWND hwnd, LPRECT r) {
  auto info = window_info(hwnd);
  if (!info || !r) return FALSE;
  *r = {info->left, info->top, info->right, info->bottom};
  return TRUE;
}

BOOL WINAPI GetClientRect(HWND hwnd, LPRECT r) {
  auto info = window_info(hwnd);
  if (!info || !r) return FALSE;
  *r = {0, 0, info->client_right - info->client_left, info->client_bottom - info->client_top};
  return TRUE;
}

BOOL WINAPI GetWindowPlacement(HWND hwnd, WINDOWPLACEMENT* wp) {
  auto g = geometry(hwnd);
  auto info = window_info(hwnd);
  if (!g || !info || !wp) return FALSE;
  auto lw = local_window(hwnd);
  wp->length = sizeof *wp;
  wp->flags = 0;
  wp->showCmd = !(info->style & WS_VISIBLE)     ? SW_HIDE
                : (info->style & WS_MINIMIZE) ? SW_SHOWMINIMIZED
                : (info->style & WS_MAXIMIZE) ? SW_SHOWMAXIMIZED
                                              : SW_SHOWNORMAL;
  // Minimized and maximized positions are reported as -1; the normal rectangle is in parent
  // coordinates, and the saved one is used only while the window is minimized or maximized and one
  // was saved.
  wp->ptMinPosition = {-1, -1};
  wp->ptMaxPosition = {-1, -1};
  bool special = info->style & (WS_MINIMIZE | WS_MAXIMIZE);
  wp->rcNormalPosition = special && lw && lw->has_normal ? lw->normal : g->window;
  return TRUE;
}

BOOL WINAPI ClientToScreen(HWND hwnd, LPPOINT pt) {
  auto info = window_info(hwnd);
  if (!info || !pt) return FALSE;
  // The client area's screen origin is added here and subtracted in ScreenToClient.
  pt->x += info->client_left;
  pt->y += info->client_top;
  return TRUE;
}

BOOL WINAPI ScreenToClient(HWND hwnd, LPPOINT pt) {
  auto info = window_info(hwnd);
  if (!info || !pt) return FALSE;
  pt->x -= info->client_left;
  pt->y -= info->client_top;
  return TRUE;
}

int WINAPI GetSystemMetrics(int index) {
  // The classic theme on the machine's screen, with the taskbar at the bottom.
  const ScreenInfo& scr = screen_info();
  int work_cx = scr.work.right - scr.work.left, work_cy = scr.work.bottom - scr.work.top;
  switch (index) {
    case SM_CXSCREEN: case SM_CXVIRTUALSCREEN: return scr.width;
    case SM_CYSCREEN: case SM_CYVIRTUALSCREEN: return scr.height;
    case SM_CXFULLSCREEN: return work_cx;
    // Work-area height minus one 19-pixel caption.
    case SM_CYFULLSCREEN: return work_cy - 19;
    case SM_CXVSCROLL: case SM_CYHSCROLL: case SM_CYVSCROLL: case SM_CXHSCROLL: return 16;
    case SM_CYVTHUMB: case SM_CXHTHUMB: return 16;
    case SM_CYCAPTION: case SM_CYMENU: return 19;
    case SM_CXBORDER: case SM_CYBORDER: return 1;
    case SM_CXDLGFRAME: case SM_CYDLGFRAME: return 3;
    case SM_CXFRAME: case SM_CYFRAME: return 4;
    case SM_CXEDGE: case SM_CYEDGE: return 2;
    case SM_CXICON: case SM_CYICON: case SM_CXCURSOR: case SM_CYCURSOR: return 32;
    case SM_CXSMICON: case SM_CYSMICON: return 16;
    case SM_CYSMCAPTION: return 15;
    case SM_CXSMSIZE: return 12;
    case SM_CYSMSIZE: return 14;
    case SM_CXSIZE: case SM_CYSIZE: case SM_CXMENUSIZE: case SM_CYMENUSIZE: return 18;
    case SM_CXMIN: case SM_CXMINTRACK: return 112;
    case SM_CYMIN: case SM_CYMINTRACK: return 27;
    // Screen size plus 12 on each axis.
    case SM_CXMAXTRACK: return scr.width + 12;
    case SM_CYMAXTRACK: return scr.height + 12;
    // Work area plus 8, twice the 4-pixel frame.
    case SM_CXMAXIMIZED: return work_cx + 8;
    case SM_CYMAXIMIZED: return work_cy + 8;
    case SM_CXMINIMIZED: return 160;
    case SM_CYMINIMIZED: return 24;
    case SM_CXDOUBLECLK: case SM_CYDOUBLECLK: case SM_CXDRAG: case SM_CYDRAG: return 4;
    case SM_CXICONSPACING: case SM_CYICONSPACING: return 75;
    case SM_CXMENUCHECK: case SM_CYMENUCHECK: return 13;
    case SM_MOUSEPRESENT: return 1;
    case SM_CMOUSEBUTTONS: return 3;
    case SM_CMONITORS: return 1;
  }
  // Any other index yields 0.
  return 0;
}

BOOL WINAPI AdjustWindowRectEx(LPRECT r, DWORD style, BOOL menu, DWORD exstyle) {
  if (!r) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  // An overlapped window has a caption, whatever the style says.
  if (!(style & (WS_POPUP | WS_CHILD))) style |= WS_CAPTION;
  // The insets grow the rectangle outward: (0,0,100,100) with insets (4,23,4,4) becomes
  // (-4,-23,104,104).
  RECT f = frame_insets(style, exstyle, menu != FALSE);
  r->left -= f.left;
  r->top -= f.top;
  r->right += f.right;
  r->bottom += f.bottom;
  return TRUE;
}

BOOL WINAPI AdjustWindowRect(LPRECT r, DWORD style, BOOL menu) {
  return AdjustWindowRectEx(r, style, menu, 0);
}

BOOL WINAPI SystemParametersInfoA(UINT action, UINT, PVOID param, UINT) {
  switch (action) {
    case SPI_GETWORKAREA:
      if (!param) break;
      *static_cast<RECT*>(param) = screen_info().work;
      return TRUE;
    case SPI_GETDRAGFULLWINDOWS:  // windows move with their contents, as XP shows them
      if (!param) break;
      *static_cast<BOOL*>(param) = TRUE;
      return TRUE;
    case SPI_GETMENUSHOWDELAY:
      if (!param) break;
      *static_cast<DWORD*>(param) = rtl::kMenuShowDelay;
      return TRUE;
  }
  // Other actions, and any null param, fail with ERROR_INVALID_PARAMETER.
  SetLastError(ERROR_INVALID_PARAMETER);
  return FALSE;
}

// ---- rectangles -------------------------------------------------------------

BOOL WINAPI SetRect(LPRECT r, int l, int t, int rt, int b) {
  if (!r) return FALSE;
  *r = {l, t, rt, b};
  return TRUE;
}
BOOL WINAPI SetRectEmpty(LPRECT r) { return SetRect(r, 0, 0, 0, 0); }
BOOL WINAPI CopyRect(LPRECT d, const RECT* s) {
  if (!d || !s) return FALSE;
  *d = *s;
  return TRUE;
}
BOOL WINAPI InflateRect(LPRECT r, int dx, int dy) {
  if (!r) return FALSE;
  r->left -= dx;
  r->top -= dy;
  r->right += dx;
  r->bottom += dy;
  return TRUE;
}
BOOL WINAPI OffsetRect(LPRECT r, int dx, int dy) {
  if (!r) return FALSE;
  r->left += dx;
  r->top += dy;
  r->right += dx;
  r->bottom += dy;
  return TRUE;
}
// A null rectangle counts as empty, as does one with zero or negative width or height.
BOOL WINAPI IsRectEmpty(const RECT* r) { return !r || r->right <= r->left || r->bottom <= r->top; }
BOOL WINAPI EqualRect(const RECT* a, const RECT* b) {
  return a && b && a->left == b->left && a->top == b->top && a->right == b->right &&
         a->bottom == b->bottom;
}
BOOL WINAPI PtInRect(const RECT* r, POINT p) {
  // Half-open: in (0,0,10,10), point (9,9) is inside but (10,5) is not.
  return r && p.x >= r->left && p.x < r->right && p.y >= r->top && p.y < r->bottom;
}
BOOL WINAPI IntersectRect(LPRECT d, const RECT* a, const RECT* b) {
  if (!d || !a || !b) return FALSE;
  RECT r{std::max(a->left, b->left), std::max(a->top, b->top), std::min(a->right, b->right),
         std::min(a->bottom, b->bottom)};
  // An empty intersection zeroes the destination and returns FALSE.
  if (IsRectEmpty(&r)) {
    SetRectEmpty(d);
    return FALSE;
  }
  *d = r;
  return TRUE;
}
BOOL WINAPI UnionRect(LPRECT d, const RECT* a, const RECT* b) {
  if (!d || !a || !b) return FALSE;
  // An empty input is ignored and the other one is copied; when both are empty, the destination is
  // zeroed and FALSE is returned.
  if (IsRectEmpty(a)) return IsRectEmpty(b) ? (SetRectEmpty(d), FALSE) : (*d = *b, TRUE);
  if (IsRectEmpty(b)) return *d = *a, TRUE;
  *d = {std::min(a->left, b->left), std::min(a->top, b->top), std::max(a->right, b->right),
        std::max(a->bottom, b->bottom)};
  return TRUE;
}

}  // extern "C"
