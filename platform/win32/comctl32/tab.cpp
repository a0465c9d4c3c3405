// The tab control: one row of tabs over a raised panel, drawn in the classic
// look. The selected tab stands two pixels taller and wider than the others
// and opens the panel's top edge below it. A click or the arrow keys change
// the selection, asking the parent first (TCN_SELCHANGING) and telling it
// after (TCN_SELCHANGE); TCM_SETCURSEL changes it silently. One row only:
// tabs that do not fit run past the right edge.
#define NOMINMAX
#include <algorithm>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "commctrl.h"
#include "classes.h"

namespace {

// Each tab's data, set field by field through store from the masks in TCITEMA.
struct Item {
  std::string text;
  LPARAM param = 0;
  int image = -1;
  DWORD state = 0;
};

// Per-window state. sel is -1 when no tab is selected; otherwise insert and delete keep it an
// index into items.
struct Tabs {
  std::vector<Item> items;
  int sel = -1;
  HFONT font = nullptr;
  // pad_x is added on each side of the text width, and pad_y above and below the text height.
  int pad_x = 6, pad_y = 3;
  int min_width = -1;  // -1: the default minimum
  SIZE fixed{};        // TCM_SETITEMSIZE, for TCS_FIXEDWIDTH
};

// kLift is also the row's left margin in layout, so the first tab, when selected and lifted,
// starts at x 0.
constexpr int kLift = 2;  // how far the selected tab stands out of the row

// g_lock guards g_tabs, which holds one entry per window. The entry is created by change and
// erased at WM_NCDESTROY.
std::mutex g_lock;
std::map<HWND, Tabs> g_tabs;

// Returns a copy. An unknown window gets the defaults without an entry being created.
Tabs get(HWND h) {
  std::lock_guard l(g_lock);
  auto it = g_tabs.find(h);
  return it == g_tabs.end() ? Tabs{} : it->second;
}
// Runs f on the window's entry under g_lock, creating the entry if needed, and returns what f
// returns. Because the lock is a plain std::mutex, f must not call get or change.
template <class F>
auto change(HWND h, F f) {
  std::lock_guard l(g_lock);
  return f(g_tabs[h]);
}

// Without a font from WM_SETFONT the stock system font is used.
HFONT font_of(const Tabs& t) { return t.font ? t.font : static_cast<HFONT>(GetStockObject(SYSTEM_FONT)); }

// Each tab's rectangle as TCM_GETITEMRECT gives it (not lifted), and the row's height.
struct Layout {
  std::vector<RECT> rects;
  int row = 0;  // from the control's top to the panel's top edge
};

// Worked case: tmHeight 16 and pad_y 3 give a height of 22, so each rect runs from y 2 to 24 and
// row is 24. Text 40 wide with pad_x 6 is 52, which beats the default minimum of 6 ×
// tmAveCharWidth 8 = 48. Tabs sit side by side from x 2.
Layout layout(HWND h, const Tabs& t) {
  Layout out;
  HDC dc = GetDC(h);
  HGDIOBJ old = SelectObject(dc, font_of(t));
  TEXTMETRICA tm{};
  GetTextMetricsA(dc, &tm);
  DWORD style = static_cast<DWORD>(GetWindowLongA(h, GWL_STYLE));
  int height = t.fixed.cy > 0 ? t.fixed.cy : tm.tmHeight + 2 * t.pad_y;
  int min_width = t.min_width >= 0 ? t.min_width : 6 * std::max<LONG>(1, tm.tmAveCharWidth);
  int x = kLift;
  for (const Item& it : t.items) {
    int w = 0;
    // A fixed width applies only with TCS_FIXEDWIDTH and a width set by TCM_SETITEMSIZE.
    if ((style & TCS_FIXEDWIDTH) && t.fixed.cx > 0) {
      w = t.fixed.cx;
    } else {
      SIZE ext{};
      GetTextExtentPoint32A(dc, it.text.c_str(), static_cast<int>(it.text.size()), &ext);
      w = std::max(min_width, static_cast<int>(ext.cx) + 2 * t.pad_x);
    }
    out.rects.push_back(RECT{x, kLift, x + w, kLift + height});
    x += w;
  }
  out.row = kLift + height;
  // The old font is put back before the DC is released.
  SelectObject(dc, old);
  ReleaseDC(h, dc);
  return out;
}

// Empty or inverted rectangles are skipped, so callers may ask for edges of tiny tabs without
// checking.
void line(HDC dc, int left, int top, int right, int bottom, int color) {
  RECT r{left, top, right, bottom};
  if (r.right > r.left && r.bottom > r.top) FillRect(dc, &r, GetSysColorBrush(color));
}

// A tab's frame: highlight up the left and along the top with a cut corner,
// dark shadow and shadow down the right; open at the bottom.
void tab_frame(HDC dc, const RECT& r) {
  line(dc, r.left, r.top + 2, r.left + 1, r.bottom, COLOR_3DHILIGHT);
  line(dc, r.left + 1, r.top + 1, r.left + 2, r.top + 2, COLOR_3DHILIGHT);
  // The top edge is shortened two pixels at each end for the cut corners.
  line(dc, r.left + 2, r.top, r.right - 2, r.top + 1, COLOR_3DHILIGHT);
  line(dc, r.right - 2, r.top + 1, r.right - 1, r.top + 2, COLOR_3DDKSHADOW);
  line(dc, r.right - 1, r.top + 2, r.right, r.bottom, COLOR_3DDKSHADOW);
  line(dc, r.right - 2, r.top + 2, r.right - 1, r.bottom, COLOR_3DSHADOW);
}

void paint(HWND h, HDC dc, const Tabs& t) {
  RECT rc{};
  GetClientRect(h, &rc);
  HWND parent = GetParent(h);
  auto brush = reinterpret_cast<HBRUSH>(
      parent ? SendMessageA(parent, WM_CTLCOLORSTATIC, reinterpret_cast<WPARAM>(dc), reinterpret_cast<LPARAM>(h)) : 0);
  // The parent chooses the background through WM_CTLCOLORSTATIC; with no parent or no brush, the
  // 3D face colour is used.
  FillRect(dc, &rc, brush ? brush : GetSysColorBrush(COLOR_3DFACE));
  Layout lay = layout(h, t);

  // The panel: highlight top and left, dark shadow and shadow bottom and right.
  RECT p{rc.left, lay.row, rc.right, rc.bottom};
  // The panel's edges are drawn before the tabs, so the selected tab can cover the top line below
  // it.
  line(dc, p.left, p.top, p.right - 1, p.top + 1, COLOR_3DHILIGHT);
  line(dc, p.left, p.top, p.left + 1, p.bottom - 1, COLOR_3DHILIGHT);
  line(dc, p.right - 1, p.top, p.right, p.bottom, COLOR_3DDKSHADOW);
  line(dc, p.left, p.bottom - 1, p.right, p.bottom, COLOR_3DDKSHADOW);
  line(dc, p.right - 2, p.top + 1, p.right - 1, p.bottom - 1, COLOR_3DSHADOW);
  line(dc, p.left + 1, p.bottom - 2, p.right - 1, p.bottom - 1, COLOR_3DSHADOW);

  bool enabled = IsWindowEnabled(h) != FALSE;
  LRESULT cues = SendMessageA(h, WM_QUERYUISTATE, 0, 0);
  HGDIOBJ old = SelectObject(dc, font_of(t));
  SetBkMode(dc, TRANSPARENT);
  // UISF_HIDEACCEL hides the underlines of & prefixes until the keyboard is used.
  UINT fmt = DT_SINGLELINE | DT_CENTER | DT_VCENTER | ((cues & UISF_HIDEACCEL) ? DT_HIDEPREFIX : 0);
  auto label = [&](const std::string& text, RECT r) {
    if (enabled) {
      SetTextColor(dc, GetSysColor(COLOR_BTNTEXT));
      DrawTextA(dc, text.c_str(), static_cast<int>(text.size()), &r, fmt);
    } else {
      // Etched: the highlight one pixel down and right, the shadow over it.
      RECT lit = r;
      OffsetRect(&lit, 1, 1);
      SetTextColor(dc, GetSysColor(COLOR_3DHILIGHT));
      DrawTextA(dc, text.c_str(), static_cast<int>(text.size()), &lit, fmt);
      SetTextColor(dc, GetSysColor(COLOR_GRAYTEXT));
      DrawTextA(dc, text.c_str(), static_cast<int>(text.size()), &r, fmt);
    }
  };
  // Unselected tabs first; the selected one is skipped here and drawn afterwards.
  for (size_t i = 0; i < t.items.size(); ++i) {
    if (static_cast<int>(i) == t.sel) continue;
    tab_frame(dc, lay.rects[i]);
    label(t.items[i].text, lay.rects[i]);
  }
  // The selected tab last, over its neighbours' edges and the panel's top line.
  if (t.sel >= 0 && t.sel < static_cast<int>(t.items.size())) {
    RECT r = lay.rects[t.sel];
    // Worked case: a rect of {2,2,54,24} becomes {0,0,56,25}. The extra pixel at the bottom
    // reaches row 24, where the panel's highlight lies, and the fill erases it to open the panel
    // under the tab.
    RECT big{r.left - kLift, r.top - kLift, r.right + kLift, r.bottom + 1};
    FillRect(dc, &big, GetSysColorBrush(COLOR_3DFACE));
    tab_frame(dc, big);
    RECT text = r;
    // The label moves up one pixel with the taller tab.
    OffsetRect(&text, 0, -1);
    label(t.items[t.sel].text, text);
    if (GetFocus() == h && !(cues & UISF_HIDEFOCUS)) {
      // The focus rectangle sits three pixels inside the lifted tab.
      RECT f{big.left + 3, big.top + 3, big.right - 3, big.bottom - 3};
      DrawFocusRect(dc, &f);
    }
  }
  SelectObject(dc, old);
}

// When asked, answer receives the parent's return value; with no parent it is left untouched.
void notify(HWND h, UINT code, LRESULT* answer = nullptr) {
  HWND parent = GetParent(h);
  if (!parent) return;
  NMHDR nm{h, static_cast<UINT_PTR>(GetDlgCtrlID(h)), code};
  LRESULT r = SendMessageA(parent, WM_NOTIFY, nm.idFrom, reinterpret_cast<LPARAM>(&nm));
  if (answer) *answer = r;
}

// A change of selection as a person makes it: the parent may refuse it.
void choose(HWND h, int i) {
  // The index is checked against a copy and checked again under the lock, because the parent may
  // change the items while it handles TCN_SELCHANGING. Any nonzero answer refuses.
  Tabs t = get(h);
  if (i < 0 || i >= static_cast<int>(t.items.size()) || i == t.sel) return;
  LRESULT refuse = FALSE;
  notify(h, TCN_SELCHANGING, &refuse);
  if (refuse) return;
  change(h, [&](Tabs& s) { s.sel = i < static_cast<int>(s.items.size()) ? i : s.sel; });
  InvalidateRect(h, nullptr, TRUE);
  notify(h, TCN_SELCHANGE);
}

// The selected tab is tested with its lifted rectangle. In the two-pixel overlap, the left
// neighbour is tested first and wins there, while the selected tab wins over its right neighbour.
int hit(HWND h, POINT pt, UINT* flags) {
  Tabs t = get(h);
  Layout lay = layout(h, t);
  for (size_t i = 0; i < lay.rects.size(); ++i) {
    RECT r = lay.rects[i];
    if (static_cast<int>(i) == t.sel) r = {r.left - kLift, r.top - kLift, r.right + kLift, r.bottom};
    if (PtInRect(&r, pt)) {
      if (flags) *flags = TCHT_ONITEMLABEL;
      return static_cast<int>(i);
    }
  }
  if (flags) *flags = TCHT_NOWHERE;
  return -1;
}

// Only the fields named in mask change. State keeps the bits outside dwStateMask: state 0101 with
// mask 0011 and dwState 0010 gives 0110.
void store(Item& it, const TCITEMA& in) {
  if (in.mask & TCIF_TEXT) it.text = in.pszText ? in.pszText : "";
  if (in.mask & TCIF_PARAM) it.param = in.lParam;
  if (in.mask & TCIF_IMAGE) it.image = in.iImage;
  if (in.mask & TCIF_STATE) it.state = (it.state & ~in.dwStateMask) | (in.dwState & in.dwStateMask);
}

LRESULT CALLBACK tab_proc(HWND h, UINT msg, WPARAM wp, LPARAM lp) {
  switch (msg) {
    case WM_CREATE:
      // Creates the window's entry with the defaults.
      change(h, [](Tabs&) { return 0; });
      break;
    case TCM_GETITEMCOUNT:
      return static_cast<LRESULT>(get(h).items.size());
    case TCM_INSERTITEMA: {
      if (!lp) return -1;
      const auto& in = *reinterpret_cast<const TCITEMA*>(lp);
      int at = change(h, [&](Tabs& t) {
        // Out-of-range indexes are clamped: a negative one inserts at the front and one past the
        // end appends.
        int i = std::clamp(static_cast<int>(wp), 0, static_cast<int>(t.items.size()));
        Item it;
        store(it, in);
        t.items.insert(t.items.begin() + i, std::move(it));
        // The first tab is selected; a tab put before the selected one moves it along.
        if (t.sel < 0) t.sel = 0;
        else if (i <= t.sel && t.items.size() > 1) ++t.sel;
        return i;
      });
      InvalidateRect(h, nullptr, TRUE);
      return at;
    }
    case TCM_SETITEMA:
    case TCM_GETITEMA: {
      if (!lp) return FALSE;
      auto& io = *reinterpret_cast<TCITEMA*>(lp);
      int i = static_cast<int>(wp);
      bool ok = change(h, [&](Tabs& t) {
        if (i < 0 || i >= static_cast<int>(t.items.size())) return false;
        Item& it = t.items[i];
        if (msg == TCM_SETITEMA) {
          store(it, io);
          return true;
        }
        // The text is cut to cchTextMax - 1 characters and always terminated: "Settings" with
        // cchTextMax 5 gives "Sett".
        if ((io.mask & TCIF_TEXT) && io.pszText && io.cchTextMax > 0) {
          size_t n = std::min(it.text.size(), static_cast<size_t>(io.cchTextMax - 1));
          it.text.copy(io.pszText, n);
          io.pszText[n] = '\0';
        }
        if (io.mask & TCIF_PARAM) io.lParam = it.param;
        if (io.mask & TCIF_IMAGE) io.iImage = it.image;
        if (io.mask & TCIF_STATE) io.dwState = it.state & io.dwStateMask;
        return true;
      });
      if (ok && msg == TCM_SETITEMA) InvalidateRect(h, nullptr, TRUE);
      return ok;
    }
    case TCM_DELETEITEM: {
      int i = static_cast<int>(wp);
      bool ok = change(h, [&](Tabs& t) {
        if (i < 0 || i >= static_cast<int>(t.items.size())) return false;
        t.items.erase(t.items.begin() + i);
        // Deleting the selected tab keeps its index, so the next tab becomes selected, or the new
        // last tab when the last was deleted; with three tabs and sel 2, deleting 2 leaves sel 1.
        if (i == t.sel) t.sel = t.items.empty() ? -1 : std::min(t.sel, static_cast<int>(t.items.size()) - 1);
        else if (i < t.sel) --t.sel;
        return true;
      });
      if (ok) InvalidateRect(h, nullptr, TRUE);
      return ok;
    }
    case TCM_DELETEALLITEMS:
      change(h, [](Tabs& t) {
        t.items.clear();
        t.sel = -1;
        return 0;
      });
      InvalidateRect(h, nullptr, TRUE);
      return TRUE;
    case TCM_GETITEMRECT: {
      Tabs t = get(h);
      int i = static_cast<int>(wp);
      if (!lp || i < 0 || i >= static_cast<int>(t.items.size())) return FALSE;
      *reinterpret_cast<RECT*>(lp) = layout(h, t).rects[i];
      return TRUE;
    }
    case TCM_GETCURSEL:
    // Focus and selection are the same index here.
    case TCM_GETCURFOCUS:
      return get(h).sel;
    case TCM_SETCURSEL: {
      int i = static_cast<int>(wp);
      // Sends no notifications. An out-of-range index returns -1 and leaves the selection alone.
      int prev = change(h, [&](Tabs& t) {
        if (i < 0 || i >= static_cast<int>(t.items.size())) return -1;
        int was = t.sel;
        t.sel = i;
        return was;
      });
      InvalidateRect(h, nullptr, TRUE);
      return prev;
    }
    case TCM_SETCURFOCUS:
      // Unlike TCM_SETCURSEL, this goes through choose, so the parent is asked and told.
      choose(h, static_cast<int>(wp));
      return 0;
    case TCM_HITTEST: {
      if (!lp) return -1;
      auto& info = *reinterpret_cast<TCHITTESTINFO*>(lp);
      return hit(h, info.pt, &info.flags);
    }
    case TCM_ADJUSTRECT: {
      if (!lp) return 0;
      auto& r = *reinterpret_cast<RECT*>(lp);
      int row = layout(h, get(h)).row;
      // The display area: below the row, inside the panel's two-pixel edge and a two-pixel margin.
      if (wp) {
        r = {r.left - 4, r.top - row - 2, r.right + 4, r.bottom + 4};
      } else {
        r = {r.left + 4, r.top + row + 2, r.right - 4, r.bottom - 4};
      }
      return 0;
    }
    case TCM_GETROWCOUNT:
      // One row only, and none when there are no tabs.
      return get(h).items.empty() ? 0 : 1;
    case TCM_SETPADDING:
      change(h, [&](Tabs& t) {
        // Each half is read as a signed short.
        t.pad_x = static_cast<short>(LOWORD(lp));
        t.pad_y = static_cast<short>(HIWORD(lp));
        return 0;
      });
      InvalidateRect(h, nullptr, TRUE);
      return 0;
    case TCM_SETMINTABWIDTH:
      // Returns the previous value; -1 brings back the default minimum. The tabs are not redrawn
      // until the next paint.
      return change(h, [&](Tabs& t) {
        int was = t.min_width;
        t.min_width = static_cast<int>(lp);
        return was;
      });
    case TCM_SETITEMSIZE: {
      LRESULT was = change(h, [&](Tabs& t) {
        // The previous size is returned packed, width in the low word.
        LRESULT old = MAKELONG(t.fixed.cx, t.fixed.cy);
        t.fixed = {static_cast<short>(LOWORD(lp)), static_cast<short>(HIWORD(lp))};
        return old;
      });
      InvalidateRect(h, nullptr, TRUE);
      return was;
    }
    case WM_SETFONT:
      change(h, [&](Tabs& t) {
        t.font = reinterpret_cast<HFONT>(wp);
        return 0;
      });
      // The tabs are redrawn only when the low word of lParam asks for it.
      if (LOWORD(lp)) InvalidateRect(h, nullptr, TRUE);
      return 0;
    case WM_GETFONT:
      return reinterpret_cast<LRESULT>(get(h).font);
    case WM_LBUTTONDOWN: {
      POINT pt{static_cast<short>(LOWORD(lp)), static_cast<short>(HIWORD(lp))};
      int i = hit(h, pt, nullptr);
      if (i < 0) return 0;
      // A click outside every tab does nothing. A click on a tab takes the focus unless
      // TCS_FOCUSNEVER is set.
      if (!(GetWindowLongA(h, GWL_STYLE) & TCS_FOCUSNEVER)) SetFocus(h);
      choose(h, i);
      return 0;
    }
    case WM_KEYDOWN: {
      int sel = get(h).sel;
      // The arrows move by one. choose ignores indexes past either end, so the selection does not
      // wrap; with none selected, right or down picks tab 0.
      if (wp == VK_LEFT || wp == VK_UP) choose(h, sel - 1);
      else if (wp == VK_RIGHT || wp == VK_DOWN) choose(h, sel + 1);
      return 0;
    }
    case WM_GETDLGCODE:
      return DLGC_WANTARROWS;
    case WM_PAINT: {
      PAINTSTRUCT ps;
      HDC dc = BeginPaint(h, &ps);
      if (dc) paint(h, dc, get(h));
      EndPaint(h, &ps);
      return 0;
    }
    case WM_ERASEBKGND:
      // The background is left unerased, since paint fills the whole client area itself.
      return TRUE;
    case WM_ENABLE:
    case WM_SETFOCUS:
    case WM_KILLFOCUS:
    case WM_SIZE:
    // Focus and keyboard-cue changes alter the focus rectangle and prefixes, so the whole control
    // is redrawn.
    case WM_UPDATEUISTATE:
      InvalidateRect(h, nullptr, FALSE);
      break;
    case WM_NCDESTROY: {
      std::lock_guard l(g_lock);
      // Drops the window's entry, so a new window with the same handle starts from the defaults.
      g_tabs.erase(h);
      break;
    }
  }
  return DefWindowProcA(h, msg, wp, lp);
}

}  // namespace

// Called from register_classes in comctl32.cpp. CS_HREDRAW and CS_VREDRAW redraw the whole control
// on resize, because the panel spans the client area.
bool register_tab_class() {
  WNDCLASSA wc{};
  wc.style = CS_GLOBALCLASS | CS_DBLCLKS | CS_PARENTDC | CS_HREDRAW | CS_VREDRAW;
  wc.lpfnWndProc = tab_proc;
  wc.lpszClassName = WC_TABCONTROLA;
  return RegisterClassA(&wc) != 0;
}
