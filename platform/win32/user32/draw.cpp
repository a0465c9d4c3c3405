// The classic look's drawing: the Windows Classic colour scheme and its
// brushes, FillRect, FrameRect, InvertRect, focus rectangles, DrawEdge and the
// bodies of DrawFrameControl's buttons, the pieces every control and frame is
// drawn from.
#include <algorithm>
#include <iterator>
#include <map>
#include <mutex>

#include "../gdi32/gdi.h"
#include "classic.h"
#include "user32.h"

namespace user32 {
namespace {


bool line(HDC hdc, LONG l, LONG t, LONG r, LONG b, int color) {
  return gdi::fill(hdc, RECT{l, t, r, b}, sys_color(color));
}

// One ring of an edge: the top and left sides in one colour, the bottom and
// right sides (and the two corners they share with the others) in another.
void ring(HDC hdc, const RECT& r, UINT sides, int top_left, int bottom_right) {
  if (top_left >= 0) {
    if (sides & BF_TOP) line(hdc, r.left, r.top, r.right - 1, r.top + 1, top_left);
    if (sides & BF_LEFT) line(hdc, r.left, r.top, r.left + 1, r.bottom - 1, top_left);
  }
  if (bottom_right >= 0) {
    if (sides & BF_BOTTOM) line(hdc, r.left, r.bottom - 1, r.right, r.bottom, bottom_right);
    if (sides & BF_RIGHT) line(hdc, r.right - 1, r.top, r.right, r.bottom, bottom_right);
  }
}

void shrink(RECT& r, UINT sides) {
  if (sides & BF_LEFT) ++r.left;
  if (sides & BF_TOP) ++r.top;
  if (sides & BF_RIGHT) --r.right;
  if (sides & BF_BOTTOM) --r.bottom;
}

// The Marlett font at a cell height, made once: the glyphs of frame controls.
HFONT marlett(int height) {
  static std::mutex mu;
  static std::map<int, HFONT> fonts;
  std::lock_guard lock(mu);
  HFONT& f = fonts[height];
  if (!f)
    f = CreateFontA(height, 0, 0, 0, FW_NORMAL, FALSE, FALSE, FALSE, SYMBOL_CHARSET, OUT_DEFAULT_PRECIS,
                    CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY, DEFAULT_PITCH, "Marlett");
  return f;
}

// The frame controls' buttons: a raised body, sunken while pushed.
void button_body(HDC hdc, RECT& r, UINT state) {
  UINT edge = (state & (DFCS_PUSHED | DFCS_CHECKED)) ? EDGE_SUNKEN : EDGE_RAISED;
  UINT flags = BF_RECT | BF_SOFT | BF_ADJUST | ((state & DFCS_FLAT) ? BF_FLAT : 0) | ((state & DFCS_MONO) ? BF_MONO : 0);
  DrawEdge(hdc, &r, edge, flags);
  if ((state & DFCS_CHECKED) && !(state & DFCS_PUSHED))
    gdi::fill_checker(hdc, r, sys_color(COLOR_BTNHIGHLIGHT), sys_color(COLOR_BTNFACE));
  else
    fill_sys(hdc, r, COLOR_BTNFACE);
}

// A glyph drawn as the state asks: in `color`, or embossed when inactive,
// one pixel down and right when pushed.
void state_glyph(HDC hdc, RECT r, char ch, UINT state, int color) {
  if (state & DFCS_PUSHED) OffsetRect(&r, 1, 1);
  if (state & DFCS_INACTIVE) {
    RECT lit = r;
    OffsetRect(&lit, 1, 1);
    marlett_glyph(hdc, lit, ch, sys_color(COLOR_BTNHIGHLIGHT));
    marlett_glyph(hdc, r, ch, sys_color(COLOR_BTNSHADOW));
  } else {
    marlett_glyph(hdc, r, ch, sys_color(color));
  }
}

// A square of the control's size, where a check box or radio button sits.
RECT mark_square(const RECT& r) {
  int s = std::min(r.right - r.left, r.bottom - r.top);
  return {r.left, r.top, r.left + s, r.top + s};
}

// The classic round button, 12 pixels across, by its parts: 'o' the rim's
// outer ring, 'i' its inner ring, '-' the inside, '*' the dot.
constexpr const char* kRadio[12] = {
    "....oooo....", "..ooiiiioo..", ".oii----iio.", ".oi------io.", "oi---**---io", "oi--****--io",
    "oi--****--io", "oi---**---io", ".oi------io.", ".oii----iio.", "..ooiiiioo..", "....oooo....",
};

// Drawn as pixels: Marlett's pieces of it come out too thin from a
// monochrome rasterizer at this size.
void radio(HDC hdc, int x, int y, UINT state) {
  if ((state & 0xFF) & DFCS_BUTTONRADIOMASK) {  // the shape alone, black on white
    RECT all{x, y, x + 12, y + 12};
    fill_sys(hdc, all, COLOR_WINDOW);
  }
  auto argb = [](int color) {
    COLORREF c = sys_color(color);
    return 0xFF000000u | (GetRValue(c) << 16) | (GetGValue(c) << 8) | GetBValue(c);
  };
  bool mask = (state & 0xFF) & DFCS_BUTTONRADIOMASK;
  bool dull = state & (DFCS_PUSHED | DFCS_INACTIVE);
  uint32_t px[144];
  for (int j = 0; j < 12; ++j)
    for (int i = 0; i < 12; ++i) {
      bool upper_left = i + j < 11;  // the light falls from the upper left
      uint32_t& p = px[j * 12 + i];
      switch (kRadio[j][i]) {
        case 'o': p = mask ? 0xFF000000u : argb(upper_left ? COLOR_BTNSHADOW : COLOR_BTNHIGHLIGHT); break;
        case 'i': p = mask ? 0xFF000000u : argb(upper_left ? COLOR_3DDKSHADOW : COLOR_3DLIGHT); break;
        case '*':
          if (!mask && (state & DFCS_CHECKED)) {
            p = argb((state & DFCS_INACTIVE) ? COLOR_BTNSHADOW : COLOR_WINDOWTEXT);
            break;
          }
          [[fallthrough]];
        case '-': p = mask ? 0xFF000000u : argb(dull ? COLOR_BTNFACE : COLOR_WINDOW); break;
        default: p = 0;
      }
    }
  gdi::draw_masked(hdc, x, y, 12, 12, px);
}

bool frame_button(HDC hdc, RECT& r, UINT state) {
  UINT kind = state & 0xFF;
  if (kind & DFCS_BUTTONPUSH) {
    RECT body = r;
    button_body(hdc, body, state);
    if (state & DFCS_ADJUSTRECT) r = body;
    return true;
  }
  RECT box = mark_square(r);
  bool inactive = state & DFCS_INACTIVE;
  bool checked = state & DFCS_CHECKED;
  if (kind & (DFCS_BUTTONRADIO | DFCS_BUTTONRADIOIMAGE | DFCS_BUTTONRADIOMASK)) {
    radio(hdc, box.left, box.top, state);
    return true;
  }
  // A check box: Marlett's square, its sunken rim in four corners, the mark.
  bool third = (kind & DFCS_BUTTON3STATE) && checked;
  if (third) {
    RECT in = box;
    InflateRect(&in, -2, -2);
    gdi::fill_checker(hdc, in, sys_color(COLOR_BTNHIGHLIGHT), sys_color(COLOR_BTNFACE));
  } else {
    marlett_glyph(hdc, box, 'g', sys_color((state & (DFCS_PUSHED | DFCS_INACTIVE)) ? COLOR_BTNFACE : COLOR_WINDOW), true);
  }
  marlett_glyph(hdc, box, 'c', sys_color(COLOR_BTNSHADOW), true);
  marlett_glyph(hdc, box, 'd', sys_color(COLOR_BTNHIGHLIGHT), true);
  marlett_glyph(hdc, box, 'e', sys_color(COLOR_3DDKSHADOW), true);
  marlett_glyph(hdc, box, 'f', sys_color(COLOR_3DLIGHT), true);
  if (checked) marlett_glyph(hdc, box, 'b', sys_color(inactive || third ? COLOR_BTNSHADOW : COLOR_WINDOWTEXT), true);
  return true;
}

// The help button's question mark, which the font Debian ships lacks: drawn
// as pixels, 'X' the ink.
constexpr const char* kHelpMark[8] = {"..XXXX..", ".XX..XX.", ".....XX.", "....XX..",
                                      "...XX...", "...XX...", "........", "...XX..."};

void help_mark(HDC hdc, const RECT& cell, UINT state) {
  int x = cell.left + (cell.right - cell.left - 8) / 2, y = cell.top + (cell.bottom - cell.top - 8) / 2;
  if (state & DFCS_PUSHED) ++x, ++y;
  auto draw = [&](int dx, int dy, int color) {
    for (int j = 0; j < 8; ++j)
      for (int i = 0; i < 8; ++i)
        if (kHelpMark[j][i] == 'X') fill_sys(hdc, RECT{x + dx + i, y + dy + j, x + dx + i + 1, y + dy + j + 1}, color);
  };
  if (state & DFCS_INACTIVE) {
    draw(1, 1, COLOR_BTNHIGHLIGHT);
    draw(0, 0, COLOR_BTNSHADOW);
  } else {
    draw(0, 0, COLOR_BTNTEXT);
  }
}

bool frame_caption(HDC hdc, RECT& r, UINT state) {
  static const char kGlyphs[] = {'r', '0', '1', '2', 0};  // close, min, max, restore, help
  UINT kind = state & 0xFF;
  if (kind > DFCS_CAPTIONHELP) return false;
  RECT body = r;
  button_body(hdc, body, state);
  if (kind == DFCS_CAPTIONHELP) {
    help_mark(hdc, body, state);
    if (state & DFCS_ADJUSTRECT) r = body;
    return true;
  }
  // The glyph's cell is the button within its outer ring: 12 pixels for a
  // caption's 16 x 14 buttons.
  RECT cell = r;
  InflateRect(&cell, -1, -1);
  state_glyph(hdc, cell, kGlyphs[kind], state, COLOR_BTNTEXT);
  if (state & DFCS_ADJUSTRECT) r = body;
  return true;
}

bool frame_scroll(HDC hdc, RECT& r, UINT state) {
  UINT kind = state & 0xFF;
  if (kind == DFCS_SCROLLSIZEGRIP || kind == DFCS_SCROLLSIZEGRIPRIGHT) {
    fill_sys(hdc, r, COLOR_BTNFACE);
    marlett_glyph(hdc, r, 'o', sys_color(COLOR_BTNHIGHLIGHT));
    marlett_glyph(hdc, r, 'p', sys_color(COLOR_BTNSHADOW));
    return true;
  }
  static const char kArrows[] = {'5', '6', '3', '4', 0, '6'};  // up, down, left, right, -, combo box
  if (kind > DFCS_SCROLLCOMBOBOX || !kArrows[kind]) return false;
  RECT body = r;
  if (state & DFCS_PUSHED) {  // a scroll arrow pressed looks flat
    DrawEdge(hdc, &body, EDGE_RAISED, BF_RECT | BF_FLAT | BF_ADJUST);
    fill_sys(hdc, body, COLOR_BTNFACE);
  } else {
    button_body(hdc, body, state);
  }
  RECT cell = r;
  InflateRect(&cell, -1, -1);
  state_glyph(hdc, cell, kArrows[kind], state, COLOR_BTNTEXT);
  return true;
}

bool frame_menu(HDC hdc, const RECT& r, UINT state) {
  // Submenu arrow, check, bullet, -, right arrow: the font Debian ships has
  // the arrow among the scroll arrows.
  static const char kGlyphs[] = {'4', 'a', 'h', 0, '4'};
  UINT kind = state & 0xFF;
  if (kind > DFCS_MENUARROWRIGHT || !kGlyphs[kind]) return false;
  // Black on white, as menus use it for a mask.
  fill_sys(hdc, r, COLOR_WINDOW);
  marlett_glyph(hdc, r, kGlyphs[kind], RGB(0, 0, 0));
  return true;
}

}  // namespace

void marlett_glyph(HDC hdc, const RECT& r, char ch, COLORREF color, bool at_origin) {
  int w = r.right - r.left, h = r.bottom - r.top;
  int size = std::min(w, h);
  if (size <= 0) return;
  HGDIOBJ old = SelectObject(hdc, marlett(size));
  int mode = SetBkMode(hdc, TRANSPARENT);
  COLORREF text = SetTextColor(hdc, color);
  UINT align = SetTextAlign(hdc, TA_LEFT | TA_TOP);
  SIZE sz{};
  GetTextExtentPoint32A(hdc, &ch, 1, &sz);
  if (at_origin)
    TextOutA(hdc, r.left, r.top, &ch, 1);
  else
    TextOutA(hdc, r.left + (w - sz.cx) / 2, r.top + (h - sz.cy) / 2, &ch, 1);
  SetTextAlign(hdc, align);
  SetTextColor(hdc, text);
  SetBkMode(hdc, mode);
  SelectObject(hdc, old);
}

COLORREF sys_color(int index) { return rtl::classic_color(index); }  // black for an unknown index

bool fill_sys(HDC hdc, const RECT& r, int color) { return gdi::fill(hdc, r, sys_color(color)); }

}  // namespace user32

using namespace user32;

extern "C" {

DWORD WINAPI GetSysColor(int index) { return sys_color(index); }

HBRUSH WINAPI GetSysColorBrush(int index) {
  static std::mutex mu;
  static HBRUSH brushes[64];
  if (index < 0 || index >= rtl::classic_color_count()) return nullptr;
  std::lock_guard lock(mu);
  HBRUSH& b = brushes[index];
  if (!b) b = gdi::permanent_brush(sys_color(index));  // like a stock object: never deleted
  return b;
}

int WINAPI FillRect(HDC hdc, const RECT* r, HBRUSH brush) {
  if (!r) return 0;
  uintptr_t v = reinterpret_cast<uintptr_t>(brush);
  COLORREF color;
  if (v >= 1 && v <= static_cast<uintptr_t>(rtl::classic_color_count())) {
    color = sys_color(static_cast<int>(v) - 1);  // a system colour index + 1
  } else if (!gdi::brush_color(brush, color)) {
    return 0;
  }
  return gdi::fill(hdc, *r, color) ? 1 : 0;
}

int WINAPI FrameRect(HDC hdc, const RECT* r, HBRUSH brush) {
  if (!r || r->right <= r->left || r->bottom <= r->top) return 0;
  RECT sides[] = {{r->left, r->top, r->right, r->top + 1},
                  {r->left, r->bottom - 1, r->right, r->bottom},
                  {r->left, r->top, r->left + 1, r->bottom},
                  {r->right - 1, r->top, r->right, r->bottom}};
  for (const RECT& s : sides)
    if (!FillRect(hdc, &s, brush)) return 0;
  return 1;
}

BOOL WINAPI InvertRect(HDC hdc, const RECT* r) {
  if (!r) return FALSE;
  return PatBlt(hdc, r->left, r->top, r->right - r->left, r->bottom - r->top, DSTINVERT);
}

BOOL WINAPI DrawFocusRect(HDC hdc, const RECT* r) {
  if (!r) return FALSE;
  LONG w = r->right - r->left, h = r->bottom - r->top;
  if (w <= 0 || h <= 0) return TRUE;
  // A dotted line inverted into the picture, each pixel once: drawing it
  // twice removes it.
  bool ok = gdi::invert_dotted(hdc, RECT{r->left, r->top, r->right, r->top + 1});
  if (h > 1) ok = ok && gdi::invert_dotted(hdc, RECT{r->left, r->bottom - 1, r->right, r->bottom});
  if (h > 2) {
    ok = ok && gdi::invert_dotted(hdc, RECT{r->left, r->top + 1, r->left + 1, r->bottom - 1});
    if (w > 1) ok = ok && gdi::invert_dotted(hdc, RECT{r->right - 1, r->top + 1, r->right, r->bottom - 1});
  }
  return ok;
}

BOOL WINAPI DrawEdge(HDC hdc, LPRECT rc, UINT edge, UINT flags) {
  if (!rc) return FALSE;
  RECT r = *rc;
  UINT sides = flags & BF_RECT;
  bool soft = flags & BF_SOFT, mono = flags & BF_MONO, flat = flags & BF_FLAT;
  // Each ring: the colours of its top-left and bottom-right sides, -1 for a
  // ring the edge does not have.
  int outer_tl = -1, outer_br = -1, inner_tl = -1, inner_br = -1;
  if (mono || flat) {
    int outer = mono ? COLOR_WINDOWFRAME : COLOR_BTNSHADOW;
    int inner = mono ? COLOR_WINDOW : COLOR_BTNFACE;
    if (edge & BDR_OUTER) outer_tl = outer_br = outer;
    if (edge & BDR_INNER) inner_tl = inner_br = inner;
  } else {
    if (edge & BDR_RAISEDOUTER) {
      outer_tl = soft ? COLOR_BTNHIGHLIGHT : COLOR_3DLIGHT;
      outer_br = COLOR_3DDKSHADOW;
    } else if (edge & BDR_SUNKENOUTER) {
      outer_tl = soft ? COLOR_3DDKSHADOW : COLOR_BTNSHADOW;
      outer_br = COLOR_BTNHIGHLIGHT;
    }
    if (edge & BDR_RAISEDINNER) {
      inner_tl = soft ? COLOR_3DLIGHT : COLOR_BTNHIGHLIGHT;
      inner_br = COLOR_BTNSHADOW;
    } else if (edge & BDR_SUNKENINNER) {
      inner_tl = soft ? COLOR_BTNSHADOW : COLOR_3DDKSHADOW;
      inner_br = COLOR_3DLIGHT;
    }
  }
  if (outer_tl >= 0) {
    ring(hdc, r, sides, outer_tl, outer_br);
    shrink(r, sides);
  }
  if (inner_tl >= 0) {
    ring(hdc, r, sides, inner_tl, inner_br);
    shrink(r, sides);
  }
  if (flags & BF_MIDDLE) fill_sys(hdc, r, mono ? COLOR_WINDOW : COLOR_BTNFACE);
  if (flags & BF_ADJUST) *rc = r;
  return TRUE;
}

BOOL WINAPI DrawFrameControl(HDC hdc, LPRECT r, UINT type, UINT state) {
  if (!r) return FALSE;
  switch (type) {
    case DFC_BUTTON: return frame_button(hdc, *r, state);
    case DFC_CAPTION: return frame_caption(hdc, *r, state);
    case DFC_SCROLL: return frame_scroll(hdc, *r, state);
    case DFC_MENU:
    case DFC_POPUPMENU: return frame_menu(hdc, *r, state);
  }
  return FALSE;
}

}  // extern "C"
