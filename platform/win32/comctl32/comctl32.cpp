// The common controls this platform has: the trackbar. Its state lives in the
// owning process; a person's drag is one message that moves the thumb and
// tells the parent as a drag with the mouse would.
#define NOMINMAX
#include <algorithm>
#include <map>
#include <mutex>

#include "commctrl.h"

namespace {

// A tool's drag of the thumb to lParam (the same number the desk tool uses).
constexpr UINT kTrackbarDrag = 0x01F4;

struct Trackbar {
  LONG min = 0, max = 100, pos = 0;
  LONG page = 20, line = 1;
  LONG sel_start = 0, sel_end = 0;
};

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

LRESULT CALLBACK trackbar_proc(HWND h, UINT msg, WPARAM wp, LPARAM lp) {
  switch (msg) {
    case TBM_GETPOS: return get(h).pos;
    case TBM_GETRANGEMIN: return get(h).min;
    case TBM_GETRANGEMAX: return get(h).max;
    case TBM_SETPOS:
      set(h, [&](Trackbar& t) { t.pos = static_cast<LONG>(lp); });
      return 0;
    case TBM_SETRANGE:
      set(h, [&](Trackbar& t) {
        t.min = static_cast<short>(LOWORD(lp));
        t.max = static_cast<short>(HIWORD(lp));
      });
      return 0;
    case TBM_SETRANGEMIN:
      set(h, [&](Trackbar& t) { t.min = static_cast<LONG>(lp); });
      return 0;
    case TBM_SETRANGEMAX:
      set(h, [&](Trackbar& t) { t.max = static_cast<LONG>(lp); });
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
    case TBM_SETTICFREQ:
    case TBM_SETTIC:
      return TRUE;
    case TBM_GETNUMTICS: return 2;
    case kTrackbarDrag: {
      if (!IsWindowEnabled(h)) return 0;  // a disabled trackbar does not move
      set(h, [&](Trackbar& t) { t.pos = static_cast<LONG>(lp); });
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
