// The common controls this platform has: the trackbar (here) and the tab
// control (tab.cpp). The trackbar's state lives in the
// owning process; a person's drag is one message that moves the thumb and
// tells the parent as a drag with the mouse would. It draws itself in the
// classic look: a sunken channel, the thumb at its position, the ticks.
#define NOMINMAX
#include <algorithm>
#include <map>
#include <mutex>
#include <vector>

#include "classes.h"
#include "commctrl.h"

namespace {

// A tool's drag of the thumb to lParam (the same number the desk tool uses).
constexpr UINT kTrackbarDrag = 0x01F4;

struct Trackbar {
  LONG min = 0, max = 100, pos = 0;
  LONG page = 20, line = 1;
  LONG sel_start = 0, sel_end = 0;
  LONG freq = 1;            // TBM_SETTICFREQ
  std::vector<LONG> tics;   // TBM_SETTIC, between the ends
  int thumb_length = 0;     // across the channel; 0 until sized
  bool dragging = false;    // the thumb held with the mouse
  bool paging = false;      // the channel pressed: page steps until the release
  int grab = 0;             // where on the thumb it was taken, from its centre
};

// Where the parts lie, in client coordinates.
struct Geometry {
  bool vertical = false;
  RECT channel{};
  RECT thumb{};
  int first = 0, last = 0;  // the thumb centre's positions at the range's ends, along the channel
};

constexpr int kChannel = 4;  // the channel's thickness
constexpr int kEnd = 8;      // from the control's ends to the channel's

// The default thumb length: four thirds of a scroll bar's width.
int default_thumb_length() { return GetSystemMetrics(SM_CYHSCROLL) * 4 / 3; }

Geometry geometry(HWND h, const Trackbar& t) {
  Geometry g;
  DWORD style = static_cast<DWORD>(GetWindowLongA(h, GWL_STYLE));
  g.vertical = (style & TBS_VERT) != 0;
  RECT rc{};
  GetClientRect(h, &rc);
  int along = g.vertical ? rc.bottom : rc.right, across = g.vertical ? rc.right : rc.bottom;
  int length = t.thumb_length ? t.thumb_length : std::min(default_thumb_length(), std::max(4, across - 4));
  int breadth = length / 2 + 1;  // the thumb's size along the channel
  // Across: the thumb in the middle with TBS_BOTH, else towards the side without ticks.
  int tl = (style & TBS_BOTH) ? (across - length) / 2 : (style & TBS_TOP) ? across - length - 4 : 4;
  if (tl < 0) tl = 0;
  int channel_at = tl + (length - kChannel) / 2;
  g.first = kEnd;
  g.last = std::max(g.first, along - kEnd - 1);
  LONG span = std::max<LONG>(1, t.max - t.min);
  int centre = g.first + static_cast<int>((static_cast<int64_t>(t.pos - t.min) * (g.last - g.first) + span / 2) / span);
  RECT ch{g.first - 2, channel_at, g.last + 3, channel_at + kChannel};
  RECT th{centre - breadth / 2, tl, centre - breadth / 2 + breadth, tl + length};
  if (g.vertical) {
    g.channel = {ch.top, ch.left, ch.bottom, ch.right};
    g.thumb = {th.top, th.left, th.bottom, th.right};
  } else {
    g.channel = ch;
    g.thumb = th;
  }
  return g;
}

// The position a thumb centre along the channel stands for.
int along_of(const Geometry& g, const Trackbar& t, LONG pos) {
  LONG span = std::max<LONG>(1, t.max - t.min);
  return g.first + static_cast<int>((static_cast<int64_t>(pos - t.min) * (g.last - g.first) + span / 2) / span);
}

void tick(HDC hdc, const Geometry& g, int at, int from, int to) {
  RECT r = g.vertical ? RECT{from, at, to, at + 1} : RECT{at, from, at + 1, to};
  FillRect(hdc, &r, GetSysColorBrush(COLOR_BTNTEXT));
}

void paint(HWND h, HDC hdc, const Trackbar& t) {
  DWORD style = static_cast<DWORD>(GetWindowLongA(h, GWL_STYLE));
  RECT rc{};
  GetClientRect(h, &rc);
  HWND parent = GetParent(h);
  auto brush = reinterpret_cast<HBRUSH>(
      parent ? SendMessageA(parent, WM_CTLCOLORSTATIC, reinterpret_cast<WPARAM>(hdc), reinterpret_cast<LPARAM>(h)) : 0);
  FillRect(hdc, &rc, brush ? brush : GetSysColorBrush(COLOR_3DFACE));
  Geometry g = geometry(h, t);
  RECT ch = g.channel;
  DrawEdge(hdc, &ch, EDGE_SUNKEN, BF_RECT | BF_ADJUST);
  FillRect(hdc, &ch, GetSysColorBrush(COLOR_3DFACE));
  if (!(style & TBS_NOTICKS)) {
    // Ticks beside the thumb: at each end, and at the frequency or the set tics between.
    int before = g.vertical ? g.thumb.left : g.thumb.top, after = g.vertical ? g.thumb.right : g.thumb.bottom;
    bool near_side = (style & TBS_BOTH) || (style & TBS_TOP), far_side = (style & TBS_BOTH) || !(style & TBS_TOP);
    std::vector<int> at;
    at.push_back(g.first);
    at.push_back(g.last);
    if (style & TBS_AUTOTICKS) {
      for (LONG p = t.min + t.freq; t.freq > 0 && p < t.max; p += t.freq) at.push_back(along_of(g, t, p));
    } else {
      for (LONG p : t.tics) at.push_back(along_of(g, t, p));
    }
    for (size_t i = 0; i < at.size(); ++i) {
      int len = i < 2 ? 4 : 3;  // the ends' ticks are longer
      if (near_side) tick(hdc, g, at[i], before - 2 - len + 1, before - 1);
      if (far_side) tick(hdc, g, at[i], after + 1, after + 1 + len);
    }
  }
  if (!(style & TBS_NOTHUMB)) {
    RECT th = g.thumb;
    DrawEdge(hdc, &th, EDGE_RAISED, BF_RECT | BF_SOFT | BF_ADJUST);
    // A disabled thumb is dithered.
    if (style & WS_DISABLED) {
      COLORREF lit = GetSysColor(COLOR_BTNHIGHLIGHT);
      for (LONG y = th.top; y < th.bottom; ++y)
        for (LONG x = th.left + ((th.left + y) & 1); x < th.right; x += 2) SetPixel(hdc, x, y, lit);
    }
  }
  if (GetFocus() == h) {
    // Only once the keyboard has been used in the window.
    LRESULT cues = SendMessageA(h, WM_QUERYUISTATE, 0, 0);
    if (!(cues & UISF_HIDEFOCUS)) DrawFocusRect(hdc, &rc);
  }
}

std::mutex g_lock;
std::map<HWND, Trackbar> g_bars;

Trackbar get(HWND h) {
  std::lock_guard l(g_lock);
  return g_bars[h];
}
template <class F>
void set(HWND h, F f) {
  std::lock_guard l(g_lock);
  Trackbar& t = g_bars[h];
  f(t);
  t.pos = std::clamp(t.pos, t.min, std::max(t.min, t.max));
}

void scroll(HWND h, WORD code, LONG pos) {
  HWND parent = GetParent(h);
  if (!parent) return;
  UINT msg = (GetWindowLongA(h, GWL_STYLE) & TBS_VERT) ? WM_VSCROLL : WM_HSCROLL;
  SendMessageA(parent, msg, MAKEWPARAM(code, static_cast<WORD>(pos)), reinterpret_cast<LPARAM>(h));
}

void released(HWND h) {
  HWND parent = GetParent(h);
  if (!parent) return;
  NMHDR nm{h, static_cast<UINT_PTR>(GetDlgCtrlID(h)), NM_RELEASEDCAPTURE};
  SendMessageA(parent, WM_NOTIFY, nm.idFrom, reinterpret_cast<LPARAM>(&nm));
}

// The position nearest a point along the channel, in client coordinates.
LONG position_at(const Geometry& g, const Trackbar& t, int along) {
  LONG span = std::max<LONG>(1, t.max - t.min);
  int width = std::max(1, g.last - g.first);
  int64_t at = std::clamp(along, g.first, g.last) - g.first;
  return t.min + static_cast<LONG>((at * span + width / 2) / width);
}

// The mouse on the trackbar: the thumb follows a drag (TB_THUMBTRACK, then
// TB_THUMBPOSITION and TB_ENDTRACK at the release), a press in the channel
// steps a page towards the pointer; the release ends with NM_RELEASEDCAPTURE.
LRESULT trackbar_mouse(HWND h, UINT msg, LPARAM lp) {
  POINT pt{static_cast<short>(LOWORD(lp)), static_cast<short>(HIWORD(lp))};
  Trackbar t = get(h);
  Geometry g = geometry(h, t);
  int along = g.vertical ? pt.y : pt.x;
  int centre = g.vertical ? (g.thumb.top + g.thumb.bottom) / 2 : (g.thumb.left + g.thumb.right) / 2;
  switch (msg) {
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK: {
      if (!IsWindowEnabled(h)) return 0;
      if (GetFocus() != h) SetFocus(h);
      SetCapture(h);
      if (PtInRect(&g.thumb, pt)) {
        set(h, [&](Trackbar& s) {
          s.dragging = true;
          s.grab = along - centre;
        });
        InvalidateRect(h, nullptr, FALSE);
        return 0;
      }
      // A page towards the pointer: up (to the minimum) before the thumb.
      bool before = along < centre;
      set(h, [&](Trackbar& s) {
        s.paging = true;
        s.pos += before ? -s.page : s.page;
      });
      InvalidateRect(h, nullptr, FALSE);
      scroll(h, before ? TB_PAGEUP : TB_PAGEDOWN, get(h).pos);
      return 0;
    }
    case WM_MOUSEMOVE: {
      if (!t.dragging || GetCapture() != h) return 0;
      LONG pos = position_at(g, t, along - t.grab);
      if (pos == t.pos) return 0;
      set(h, [&](Trackbar& s) { s.pos = pos; });
      InvalidateRect(h, nullptr, FALSE);
      scroll(h, TB_THUMBTRACK, get(h).pos);
      return 0;
    }
    case WM_LBUTTONUP: {
      if (!t.dragging && !t.paging) return 0;
      set(h, [](Trackbar& s) { s.dragging = s.paging = false; });
      InvalidateRect(h, nullptr, FALSE);
      LONG pos = get(h).pos;
      if (t.dragging) scroll(h, TB_THUMBPOSITION, pos);
      scroll(h, TB_ENDTRACK, pos);
      if (GetCapture() == h) ReleaseCapture();
      released(h);
      return 0;
    }
    case WM_CAPTURECHANGED:
      // Taken away in the middle: the drag ends where it is.
      if (t.dragging || t.paging) {
        set(h, [](Trackbar& s) { s.dragging = s.paging = false; });
        InvalidateRect(h, nullptr, FALSE);
        scroll(h, TB_ENDTRACK, get(h).pos);
      }
      return 0;
  }
  return 0;
}

LRESULT CALLBACK trackbar_proc(HWND h, UINT msg, WPARAM wp, LPARAM lp) {
  switch (msg) {
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK:
    case WM_MOUSEMOVE:
    case WM_LBUTTONUP:
    case WM_CAPTURECHANGED:
      return trackbar_mouse(h, msg, lp);
    case TBM_GETPOS: return get(h).pos;
    case TBM_GETRANGEMIN: return get(h).min;
    case TBM_GETRANGEMAX: return get(h).max;
    case TBM_SETPOS:
      set(h, [&](Trackbar& t) { t.pos = static_cast<LONG>(lp); });
      if (wp) InvalidateRect(h, nullptr, FALSE);
      return 0;
    case TBM_SETRANGE:
      set(h, [&](Trackbar& t) {
        t.min = static_cast<short>(LOWORD(lp));
        t.max = static_cast<short>(HIWORD(lp));
      });
      if (wp) InvalidateRect(h, nullptr, FALSE);
      return 0;
    case TBM_SETRANGEMIN:
      set(h, [&](Trackbar& t) { t.min = static_cast<LONG>(lp); });
      if (wp) InvalidateRect(h, nullptr, FALSE);
      return 0;
    case TBM_SETRANGEMAX:
      set(h, [&](Trackbar& t) { t.max = static_cast<LONG>(lp); });
      if (wp) InvalidateRect(h, nullptr, FALSE);
      return 0;
    case TBM_SETPAGESIZE: {
      LONG prev = 0;
      set(h, [&](Trackbar& t) {
        prev = t.page;
        t.page = static_cast<LONG>(lp);
      });
      return prev;
    }
    case TBM_GETPAGESIZE: return get(h).page;
    case TBM_SETLINESIZE: {
      LONG prev = 0;
      set(h, [&](Trackbar& t) {
        prev = t.line;
        t.line = static_cast<LONG>(lp);
      });
      return prev;
    }
    case TBM_GETLINESIZE: return get(h).line;
    case TBM_SETSEL:
      set(h, [&](Trackbar& t) {
        t.sel_start = static_cast<short>(LOWORD(lp));
        t.sel_end = static_cast<short>(HIWORD(lp));
      });
      return 0;
    case TBM_SETSELSTART:
      set(h, [&](Trackbar& t) { t.sel_start = static_cast<LONG>(lp); });
      return 0;
    case TBM_SETSELEND:
      set(h, [&](Trackbar& t) { t.sel_end = static_cast<LONG>(lp); });
      return 0;
    case TBM_GETSELSTART: return get(h).sel_start;
    case TBM_GETSELEND: return get(h).sel_end;
    case TBM_CLEARSEL:
      set(h, [](Trackbar& t) { t.sel_start = t.sel_end = 0; });
      return 0;
    case TBM_CLEARTICS:
      set(h, [](Trackbar& t) { t.tics.clear(); });
      if (wp) InvalidateRect(h, nullptr, FALSE);
      return TRUE;
    case TBM_SETTICFREQ:
      set(h, [&](Trackbar& t) { t.freq = std::max<LONG>(1, static_cast<LONG>(wp)); });
      InvalidateRect(h, nullptr, FALSE);
      return TRUE;
    case TBM_SETTIC: {
      LONG p = static_cast<LONG>(lp);
      Trackbar t = get(h);
      if (p < t.min || p > t.max) return FALSE;
      set(h, [&](Trackbar& s) { s.tics.push_back(p); });
      InvalidateRect(h, nullptr, FALSE);
      return TRUE;
    }
    case TBM_GETNUMTICS: {
      DWORD style = static_cast<DWORD>(GetWindowLongA(h, GWL_STYLE));
      if (style & TBS_NOTICKS) return 0;
      Trackbar t = get(h);
      if (style & TBS_AUTOTICKS) return 2 + (t.max - t.min - 1) / std::max<LONG>(1, t.freq);
      return 2 + static_cast<LRESULT>(t.tics.size());
    }
    case TBM_GETTHUMBRECT:
    case TBM_GETCHANNELRECT:
      if (lp) {
        Geometry g = geometry(h, get(h));
        *reinterpret_cast<RECT*>(lp) = msg == TBM_GETTHUMBRECT ? g.thumb : g.channel;
      }
      return 0;
    case TBM_SETTHUMBLENGTH:
      set(h, [&](Trackbar& t) { t.thumb_length = static_cast<int>(wp); });
      InvalidateRect(h, nullptr, FALSE);
      return 0;
    case TBM_GETTHUMBLENGTH: {
      Trackbar t = get(h);
      RECT rc{};
      GetClientRect(h, &rc);
      int across = (GetWindowLongA(h, GWL_STYLE) & TBS_VERT) ? rc.right : rc.bottom;
      return t.thumb_length ? t.thumb_length : std::min(default_thumb_length(), std::max(4, across - 4));
    }
    case WM_PAINT: {
      PAINTSTRUCT ps;
      HDC hdc = BeginPaint(h, &ps);
      if (hdc) paint(h, hdc, get(h));
      EndPaint(h, &ps);
      return 0;
    }
    case WM_ERASEBKGND:
      return TRUE;
    case WM_ENABLE:
    case WM_SETFOCUS:
    case WM_KILLFOCUS:
    case WM_SIZE:
      InvalidateRect(h, nullptr, FALSE);
      break;
    case kTrackbarDrag: {
      if (!IsWindowEnabled(h)) return 0;  // a disabled trackbar does not move
      set(h, [&](Trackbar& t) { t.pos = static_cast<LONG>(lp); });
      InvalidateRect(h, nullptr, FALSE);
      LONG pos = get(h).pos;
      scroll(h, TB_THUMBTRACK, pos);
      scroll(h, TB_THUMBPOSITION, pos);
      scroll(h, TB_ENDTRACK, pos);
      released(h);
      return pos;
    }
    case WM_KEYDOWN: {
      LONG delta = 0;
      Trackbar t = get(h);
      switch (wp) {
        case 0x25: case 0x26: delta = -t.line; break;  // left, up
        case 0x27: case 0x28: delta = t.line; break;    // right, down
        case 0x21: delta = -t.page; break;              // page up
        case 0x22: delta = t.page; break;               // page down
        default: return 0;
      }
      set(h, [&](Trackbar& s) { s.pos += delta; });
      InvalidateRect(h, nullptr, FALSE);
      WORD code = (wp == 0x21) ? TB_PAGEUP : (wp == 0x22) ? TB_PAGEDOWN : delta < 0 ? TB_LINEUP : TB_LINEDOWN;
      scroll(h, code, get(h).pos);
      return 0;
    }
    case WM_KEYUP:
      scroll(h, TB_ENDTRACK, get(h).pos);
      return 0;
    case WM_GETDLGCODE:
      return DLGC_WANTARROWS;
    case WM_NCDESTROY: {
      std::lock_guard l(g_lock);
      g_bars.erase(h);
      break;
    }
  }
  return DefWindowProcA(h, msg, wp, lp);
}

bool register_classes() {
  static std::once_flag once;
  static bool ok = false;
  std::call_once(once, [] {
    WNDCLASSA wc{};
    wc.style = CS_GLOBALCLASS | CS_DBLCLKS | CS_PARENTDC;
    wc.lpfnWndProc = trackbar_proc;
    wc.lpszClassName = TRACKBAR_CLASSA;
    ok = RegisterClassA(&wc) != 0;
    ok = register_tab_class() && ok;
  });
  return ok;
}

}  // namespace

extern "C" {

void WINAPI InitCommonControls(void) { register_classes(); }

BOOL WINAPI InitCommonControlsEx(const INITCOMMONCONTROLSEX* icc) {
  if (!icc || icc->dwSize != sizeof(INITCOMMONCONTROLSEX)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  return register_classes();
}

}  // extern "C"
