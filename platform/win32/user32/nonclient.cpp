// The non-client area in the classic look: frames by style, the caption bar
// with its small icon, title and buttons, the menu bar's place and the client
// edge, painted by DefWindowProc for WM_NCPAINT, WM_NCACTIVATE and WM_SETTEXT.
#include <algorithm>
#include <map>
#include <mutex>

#include "../gdi32/gdi.h"
#include "user32.h"

namespace user32 {
namespace {

// Guards g_active; nc_is_active, nc_activate and forget_nonclient each take it for their short
// read, write or erase.
std::mutex g_lock;
// A window with no entry here counts as inactive. The entry is dropped by forget_nonclient, which
// paint_notice calls on WM_NCDESTROY.
std::map<HWND, bool> g_active;  // the caption's state, as WM_NCACTIVATE last set it

// The fonts of captions: Tahoma 8 point, bold, as the classic scheme has them.
HFONT caption_font() {
  // The font is made once, on the first call, and kept for the process. Callers select it and put
  // their old object back, but never delete it.
  static HFONT f = CreateFontA(-11, 0, 0, 0, FW_BOLD, FALSE, FALSE, FALSE, DEFAULT_CHARSET, OUT_DEFAULT_PRECIS,
                               CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY, DEFAULT_PITCH | FF_SWISS, "Tahoma");
  return f;
}

// A horizontal blend from one colour to another, as captions are filled.
void gradient(HDC hdc, const RECT& r, COLORREF from, COLORREF to) {
  // A rectangle of zero or negative width draws nothing.
  int w = r.right - r.left;
  if (w <= 0) return;
  for (int i = 0; i < w; ++i) {
    // Column i gets a colour in a straight line from `from` at i=0 to `to` at i=w-1. The max(1,
    // w-1) keeps a one-pixel rectangle from dividing by zero. For example, w=3 with red going 0 to
    // 100 gives 0, 50, 100.
    auto mixc = [&](int a, int b) { return a + (b - a) * i / std::max(1, w - 1); };
    COLORREF c = RGB(mixc(GetRValue(from), GetRValue(to)), mixc(GetGValue(from), GetGValue(to)),
                     mixc(GetBValue(from), GetBValue(to)));
    gdi::fill(hdc, RECT{r.left + i, r.top, r.left + i + 1, r.bottom}, c);
  }
}

// Takes the first non-null of the window's small icon, its big icon, the class small icon, and
// then the class icon. It may still return null.
HICON small_icon(const proto::WindowInfo& info, HWND hwnd) {
  if (info.icon_small) return pointer_of<HICON>(info.icon_small);
  if (info.icon_big) return pointer_of<HICON>(info.icon_big);
  if (HICON i = reinterpret_cast<HICON>(static_cast<uintptr_t>(GetClassLongA(hwnd, GCL_HICONSM)))) return i;
  return reinterpret_cast<HICON>(static_cast<uintptr_t>(GetClassLongA(hwnd, GCL_HICON)));
}

}  // namespace

bool nc_is_active(HWND hwnd) {
  std::lock_guard l(g_lock);
  auto it = g_active.find(hwnd);
  return it != g_active.end() && it->second;
}

// Peels the non-client parts off the window rectangle from the outside in: frame, caption, menu
// bar, then edge. What is left is the client rectangle, all with the window's top-left corner as
// the origin. A thick frame wins over a dialog frame, and a dialog frame wins over a thin one.
NcLayout nc_layout(DWORD style, DWORD ex, int width, int height, bool has_menu) {
  NcLayout n;
  n.window = {0, 0, width, height};
  RECT r = n.window;
  if (style & WS_THICKFRAME)
    n.frame = NcLayout::kThick;
  else if ((style & WS_DLGFRAME) || (ex & WS_EX_DLGMODALFRAME))
    n.frame = NcLayout::kDialog;
  else if (style & WS_BORDER)
    n.frame = NcLayout::kThin;
  // The X metric alone sets the width on all four sides.
  int border = n.frame == NcLayout::kThick    ? GetSystemMetrics(SM_CXFRAME)
               : n.frame == NcLayout::kDialog ? GetSystemMetrics(SM_CXDLGFRAME)
               : n.frame == NcLayout::kThin   ? GetSystemMetrics(SM_CXBORDER)
                                              : 0;
  InflateRect(&r, -border, -border);
  n.inside_frame = r;
  if ((style & WS_CAPTION) == WS_CAPTION) {
    n.tool = (ex & WS_EX_TOOLWINDOW) != 0;
    // h covers the bar plus the one-pixel line under it, which is why the caption is h-1 tall
    // while r.top moves down by h.
    int h = GetSystemMetrics(n.tool ? SM_CYSMCAPTION : SM_CYCAPTION);
    // The bar, then a line of the frame's colour under it.
    n.caption = {r.left, r.top, r.right, r.top + h - 1};
    r.top += h;
    // Buttons are 2 pixels narrower and 4 pixels shorter than the metric. They are inset 2 pixels
    // from the bar's top and right.
    int bw = GetSystemMetrics(n.tool ? SM_CXSMSIZE : SM_CXSIZE) - 2;
    int bh = GetSystemMetrics(n.tool ? SM_CYSMSIZE : SM_CYSIZE) - 4;
    int top = n.caption.top + 2;
    int right = n.caption.right - 2;
    // Buttons go from right to left: close, then a 2-pixel gap, then max and min touching each
    // other. A help button takes the max slot only when there is no minimize or maximize box.
    if (style & WS_SYSMENU) {
      n.close = {right - bw, top, right, top + bh};
      right = n.close.left - 2;
      if (!n.tool && (style & (WS_MINIMIZEBOX | WS_MAXIMIZEBOX))) {
        n.max = {right - bw, top, right, top + bh};
        n.min = {n.max.left - bw, top, n.max.left, top + bh};
        right = n.min.left;
      } else if (!n.tool && (ex & WS_EX_CONTEXTHELP)) {
        n.help = {right - bw, top, right, top + bh};
        right = n.help.left;
      }
    }
    // With no buttons the title stops 4 pixels short of the bar's right end.
    n.caption_text_right = right - 2;
  }
  if (has_menu) {
    int h = GetSystemMetrics(SM_CYMENU);
    // Like the caption, the menu bar is one pixel shorter than SM_CYMENU, leaving a line under it.
    n.menu = {r.left, r.top, r.right, r.top + h - 1};
    r.top += h;
  }
  // A client edge takes the SM_CXEDGE and SM_CYEDGE metrics off each side, while a static edge
  // takes one pixel. When both styles are set, the client edge wins.
  if (ex & WS_EX_CLIENTEDGE) {
    n.client_edge = r;
    InflateRect(&r, -GetSystemMetrics(SM_CXEDGE), -GetSystemMetrics(SM_CYEDGE));
  } else if (ex & WS_EX_STATICEDGE) {
    n.static_edge = r;
    InflateRect(&r, -1, -1);
  }
  n.client = r;
  return n;
}

// A given DC is used as it is and left to the caller. Otherwise a window DC is taken here and
// released at the end.
void paint_nonclient(HWND hwnd, HDC given) {
  auto info = window_info(hwnd);
  if (!info || !(info->style & WS_VISIBLE)) return;
  bool active = nc_is_active(hwnd);
  // Child windows never get a menu bar.
  bool has_menu = !(info->style & WS_CHILD) && menu_bar(hwnd);
  NcLayout n = nc_layout(info->style, info->exstyle, info->right - info->left, info->bottom - info->top, has_menu);
  if (n.frame == NcLayout::kNone && IsRectEmpty(&n.caption) && IsRectEmpty(&n.menu) && IsRectEmpty(&n.client_edge) &&
      IsRectEmpty(&n.static_edge))
    return;  // nothing outside the client area
  HDC hdc = given ? given : GetWindowDC(hwnd);
  if (!hdc) return;
  RECT r = n.window;
  switch (n.frame) {
    case NcLayout::kThick:
    case NcLayout::kDialog: {
      DrawEdge(hdc, &r, EDGE_RAISED, BF_RECT | BF_ADJUST);
      int fill = n.frame == NcLayout::kThick ? (active ? COLOR_ACTIVEBORDER : COLOR_INACTIVEBORDER) : COLOR_3DFACE;
      HBRUSH b = GetSysColorBrush(fill);
      // Fills the band between the raised edge and inside_frame with one-pixel rings, each smaller
      // than the last, until they reach the inner frame.
      for (RECT f = r; f.left < n.inside_frame.left; InflateRect(&f, -1, -1)) FrameRect(hdc, &f, b);
      break;
    }
    case NcLayout::kThin:
      FrameRect(hdc, &r, GetSysColorBrush(COLOR_WINDOWFRAME));
      break;
    case NcLayout::kNone:
      break;
  }
  if (!IsRectEmpty(&n.caption)) {
    // The line under the bar is the frame's colour.
    fill_sys(hdc, RECT{n.caption.left, n.caption.bottom, n.caption.right, n.caption.bottom + 1}, COLOR_3DFACE);
    gradient(hdc, n.caption, sys_color(active ? COLOR_ACTIVECAPTION : COLOR_INACTIVECAPTION),
             sys_color(active ? COLOR_GRADIENTACTIVECAPTION : COLOR_GRADIENTINACTIVECAPTION));
    int text_left = n.caption.left + 2;
    bool dialog = (info->exstyle & WS_EX_DLGMODALFRAME) != 0;
    HICON icon = (info->style & WS_SYSMENU) && !n.tool ? small_icon(*info, hwnd) : nullptr;
    if (dialog && !info->icon_small && !info->icon_big) icon = nullptr;  // a dialog shows only an icon it was given
    if (icon) {
      int s = GetSystemMetrics(SM_CXSMICON);
      // The icon is centred in the bar's height, and the title then starts 2 pixels to its right.
      int top = n.caption.top + (n.caption.bottom - n.caption.top - s) / 2;
      DrawIconEx(hdc, n.caption.left + 2, top, icon, s, s, 0, nullptr, DI_NORMAL);
      text_left = n.caption.left + 2 + s + 2;
    }
    RECT text{text_left, n.caption.top, n.caption_text_right, n.caption.bottom};
    draw_caption_text(hdc, text, info->title, active, n.tool);
    if (!IsRectEmpty(&n.close)) {
      RECT b = n.close;
      // With CS_NOCLOSE the close button is still drawn, only greyed.
      UINT inactive = (info->class_style & CS_NOCLOSE) ? DFCS_INACTIVE : 0;
      DrawFrameControl(hdc, &b, DFC_CAPTION, DFCS_CAPTIONCLOSE | inactive);
    }
    // nc_layout sets max and min together, so a non-empty max means min is there too. Each one is
    // greyed when its own style bit is missing.
    if (!IsRectEmpty(&n.max)) {
      RECT b = n.max;
      UINT kind = (info->style & WS_MAXIMIZE) ? DFCS_CAPTIONRESTORE : DFCS_CAPTIONMAX;
      DrawFrameControl(hdc, &b, DFC_CAPTION, kind | ((info->style & WS_MAXIMIZEBOX) ? 0 : DFCS_INACTIVE));
      b = n.min;
      kind = (info->style & WS_MINIMIZE) ? DFCS_CAPTIONRESTORE : DFCS_CAPTIONMIN;
      DrawFrameControl(hdc, &b, DFC_CAPTION, kind | ((info->style & WS_MINIMIZEBOX) ? 0 : DFCS_INACTIVE));
    }
    if (!IsRectEmpty(&n.help)) {
      RECT b = n.help;
      DrawFrameControl(hdc, &b, DFC_CAPTION, DFCS_CAPTIONHELP);
    }
  }
  if (!IsRectEmpty(&n.menu)) {
    // The line under the menu bar gets the face colour before the bar itself is painted.
    fill_sys(hdc, RECT{n.menu.left, n.menu.bottom, n.menu.right, n.menu.bottom + 1}, COLOR_3DFACE);
    paint_menu_bar(hwnd, hdc, n.menu);
  }
  if (!IsRectEmpty(&n.client_edge)) {
    RECT e = n.client_edge;
    DrawEdge(hdc, &e, EDGE_SUNKEN, BF_RECT);
  } else if (!IsRectEmpty(&n.static_edge)) {
    RECT e = n.static_edge;
    DrawEdge(hdc, &e, BDR_SUNKENOUTER, BF_RECT);
  }
  if (!given) ReleaseDC(hwnd, hdc);
}

// The DC's font, background mode and text colour are put back afterwards. An empty title or a
// rectangle with no width draws nothing, and a title too long to fit ends in an ellipsis. The last
// parameter is ignored.
void draw_caption_text(HDC hdc, const RECT& r, const std::string& title, bool active, bool) {
  if (title.empty() || r.right <= r.left) return;
  HGDIOBJ old = SelectObject(hdc, caption_font());
  int mode = SetBkMode(hdc, TRANSPARENT);
  COLORREF color = SetTextColor(hdc, sys_color(active ? COLOR_CAPTIONTEXT : COLOR_INACTIVECAPTIONTEXT));
  RECT t = r;
  DrawTextA(hdc, title.c_str(), static_cast<int>(title.size()), &t,
            DT_LEFT | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX | DT_END_ELLIPSIS);
  SetTextColor(hdc, color);
  SetBkMode(hdc, mode);
  SelectObject(hdc, old);
}

// Returns the title's single-line width in the caption font. lay_out uses it to make a message box
// wide enough for its title.
int caption_text_width(HDC hdc, const std::string& title) {
  if (title.empty()) return 0;
  HGDIOBJ old = SelectObject(hdc, caption_font());
  RECT r{0, 0, 0, 0};
  DrawTextA(hdc, title.c_str(), static_cast<int>(title.size()), &r, DT_SINGLELINE | DT_NOPREFIX | DT_CALCRECT);
  SelectObject(hdc, old);
  return r.right - r.left;
}

// The state is stored before repainting because paint_nonclient reads it through nc_is_active.
LRESULT nc_activate(HWND hwnd, bool active) {
  {
    std::lock_guard l(g_lock);
    g_active[hwnd] = active;
  }
  paint_nonclient(hwnd, nullptr);
  return TRUE;
}

// Drops the window's caption state so a later window given the same handle starts out inactive.
void forget_nonclient(HWND hwnd) {
  std::lock_guard l(g_lock);
  g_active.erase(hwnd);
}

}  // namespace user32
