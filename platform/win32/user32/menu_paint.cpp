// Menus as the classic look draws them: the popup windows' items and the
// menu bar in a frame's non-client area.
#include <algorithm>

#include "../gdi32/gdi.h"
#include "user32.h"

namespace user32 {
namespace {

// The menu font of the classic scheme (Tahoma 8 point); the default item is bold.
HFONT menu_font(bool bold) {
  auto make = [](int weight) {
    return CreateFontA(-11, 0, 0, 0, weight, FALSE, FALSE, FALSE, DEFAULT_CHARSET, OUT_DEFAULT_PRECIS,
                       CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY, DEFAULT_PITCH | FF_SWISS, "Tahoma");
  };
  static HFONT normal = make(FW_NORMAL), heavy = make(FW_BOLD);
  return bold ? heavy : normal;
}

constexpr int kCheckColumn = 17;  // the check mark's column, left of the text
constexpr int kArrowColumn = 17;  // the submenu arrow's column, right of the text
constexpr int kAccelGap = 12;     // between the text and its accelerator
constexpr int kSeparatorHeight = 9;
constexpr int kBarPadding = 6;  // each side of a menu bar item's text
constexpr UINT kGrayed = MF_GRAYED | MF_DISABLED;

// An item's text and its accelerator, which follows a tab.
struct Parts {
  std::string text, accel;
};
Parts split(const std::string& s) {
  size_t tab = s.find('\t');
  if (tab == std::string::npos) return {s, {}};
  return {s.substr(0, tab), s.substr(tab + 1)};
}

bool drawn_as_text(const MenuEntry& e) { return !(e.flags & (MF_SEPARATOR | MF_BITMAP | MF_OWNERDRAW)); }

int text_width(HDC hdc, const std::string& s, UINT extra = 0) {
  if (s.empty()) return 0;
  RECT r{0, 0, 0, 0};
  DrawTextA(hdc, s.c_str(), static_cast<int>(s.size()), &r, DT_SINGLELINE | DT_CALCRECT | extra);
  return r.right - r.left;
}

// A DC to measure with while no window exists yet.
struct MeasureDc {
  HDC hdc = CreateCompatibleDC(nullptr);
  HGDIOBJ old = hdc ? SelectObject(hdc, menu_font(false)) : nullptr;
  ~MeasureDc() {
    if (!hdc) return;
    SelectObject(hdc, old);
    DeleteDC(hdc);
  }
};

// Text in the item's colours: embossed when grayed and not highlighted.
void item_text(HDC hdc, const std::string& s, RECT r, UINT format, UINT flags, bool hilite) {
  if (s.empty()) return;
  SetBkMode(hdc, TRANSPARENT);
  if ((flags & kGrayed) && !hilite) {
    RECT lit = r;
    OffsetRect(&lit, 1, 1);
    SetTextColor(hdc, sys_color(COLOR_3DHILIGHT));
    DrawTextA(hdc, s.c_str(), static_cast<int>(s.size()), &lit, format);
  }
  SetTextColor(hdc, sys_color((flags & kGrayed)  ? COLOR_GRAYTEXT
                              : hilite           ? COLOR_HIGHLIGHTTEXT
                                                 : COLOR_MENUTEXT));
  DrawTextA(hdc, s.c_str(), static_cast<int>(s.size()), &r, format);
}

// A Marlett mark (check, bullet, arrow) in a 13-pixel cell centred in `column`.
void mark(HDC hdc, const RECT& column, char ch, UINT flags, bool hilite) {
  constexpr int kCell = 13;
  int x = column.left + (column.right - column.left - kCell) / 2;
  int y = column.top + (column.bottom - column.top - kCell) / 2;
  RECT cell{x, y, x + kCell, y + kCell};
  if ((flags & kGrayed) && !hilite) {
    RECT lit = cell;
    OffsetRect(&lit, 1, 1);
    marlett_glyph(hdc, lit, ch, sys_color(COLOR_3DHILIGHT));
  }
  marlett_glyph(hdc, cell, ch,
                sys_color((flags & kGrayed) ? COLOR_GRAYTEXT : hilite ? COLOR_HIGHLIGHTTEXT : COLOR_MENUTEXT));
}

}  // namespace

PopupLayout popup_layout(const std::vector<MenuEntry>& items) {
  PopupLayout out;
  MeasureDc dc;
  TEXTMETRICA tm{};
  GetTextMetricsA(dc.hdc, &tm);
  int item_height = std::max<int>(tm.tmHeight + 4, GetSystemMetrics(SM_CYMENUCHECK) + 4);
  int text = 0, accel = 0;
  for (const MenuEntry& e : items) {
    if (!drawn_as_text(e)) continue;
    Parts p = split(e.text);
    SelectObject(dc.hdc, menu_font((e.flags & MF_DEFAULT) != 0));
    text = std::max(text, text_width(dc.hdc, p.text));
    accel = std::max(accel, text_width(dc.hdc, p.accel, DT_NOPREFIX));
  }
  // The arrow's column is there whether or not an item has a submenu.
  int width = kCheckColumn + text + (accel ? kAccelGap + accel : 0) + kArrowColumn;
  int y = 0;
  for (const MenuEntry& e : items) {
    int h = (e.flags & MF_SEPARATOR) ? kSeparatorHeight : item_height;
    out.items.push_back(RECT{0, y, width, y + h});
    y += h;
  }
  // The popup's frame is a dialog frame on each side.
  int frame = GetSystemMetrics(SM_CXDLGFRAME);
  out.window = SIZE{width + 2 * frame, y + 2 * frame};
  return out;
}

void paint_popup(HDC hdc, const std::vector<MenuEntry>& items, const PopupLayout& layout, int hilite, bool cues) {
  RECT all{0, 0, layout.window.cx, layout.window.cy};
  fill_sys(hdc, all, COLOR_MENU);
  HGDIOBJ old = SelectObject(hdc, menu_font(false));
  for (size_t i = 0; i < items.size() && i < layout.items.size(); ++i) {
    const MenuEntry& e = items[i];
    const RECT& r = layout.items[i];
    if (e.flags & MF_SEPARATOR) {
      int mid = r.top + (r.bottom - r.top) / 2 - 1;
      fill_sys(hdc, RECT{r.left + 1, mid, r.right - 1, mid + 1}, COLOR_3DSHADOW);
      fill_sys(hdc, RECT{r.left + 1, mid + 1, r.right - 1, mid + 2}, COLOR_3DHILIGHT);
      continue;
    }
    if (!drawn_as_text(e)) continue;
    bool lit = static_cast<int>(i) == hilite || (e.flags & MF_HILITE);
    if (lit) fill_sys(hdc, r, COLOR_HIGHLIGHT);
    SelectObject(hdc, menu_font((e.flags & MF_DEFAULT) != 0));
    Parts p = split(e.text);
    UINT format = DT_SINGLELINE | DT_VCENTER | (cues ? 0 : DT_HIDEPREFIX);
    RECT text{r.left + kCheckColumn, r.top, r.right - kArrowColumn, r.bottom};
    item_text(hdc, p.text, text, format | DT_LEFT, e.flags, lit);
    item_text(hdc, p.accel, text, format | DT_RIGHT | DT_NOPREFIX, e.flags, lit);
    if (e.flags & MF_CHECKED)
      mark(hdc, RECT{r.left, r.top, r.left + kCheckColumn, r.bottom}, (e.flags & MFT_RADIOCHECK) ? 'h' : 'a', e.flags,
           lit);
    if (e.sub) mark(hdc, RECT{r.right - kArrowColumn, r.top, r.right, r.bottom}, '4', e.flags, lit);
  }
  SelectObject(hdc, old);
}

std::vector<RECT> menu_bar_layout(const std::vector<MenuEntry>& items, const RECT& bar) {
  MeasureDc dc;
  std::vector<RECT> out;
  int x = bar.left;
  for (const MenuEntry& e : items) {
    int w = drawn_as_text(e) ? text_width(dc.hdc, split(e.text).text) + 2 * kBarPadding : 0;
    out.push_back(RECT{x, bar.top, x + w, bar.bottom});
    x += w;
  }
  return out;
}

void paint_menu_bar(HWND hwnd, HDC hdc, const RECT& bar) {
  fill_sys(hdc, bar, COLOR_MENU);
  HMENU menu = menu_bar(hwnd);
  if (!menu) return;
  std::vector<MenuEntry> items = menu_entries(menu);
  std::vector<RECT> rects = menu_bar_layout(items, bar);
  HGDIOBJ old = SelectObject(hdc, menu_font(false));
  UINT format = DT_SINGLELINE | DT_VCENTER | DT_CENTER | (keyboard_cues(hwnd) ? 0 : DT_HIDEPREFIX);
  for (size_t i = 0; i < items.size(); ++i) {
    const MenuEntry& e = items[i];
    RECT r = rects[i];
    if (!drawn_as_text(e) || r.left >= bar.right) continue;
    r.right = std::min(r.right, bar.right);
    // An open item is pressed in; its text moves with it.
    if (e.flags & MF_HILITE) {
      RECT edge = r;
      DrawEdge(hdc, &edge, BDR_SUNKENOUTER, BF_RECT);
      OffsetRect(&r, 1, 1);
    }
    item_text(hdc, split(e.text).text, r, format, e.flags, false);
  }
  SelectObject(hdc, old);
}

}  // namespace user32
