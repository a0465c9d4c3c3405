// The built-in controls' pictures in the classic look: push buttons, check
// boxes, radio buttons, group boxes, owner-drawn buttons, statics and edits.
// Each asks its parent for its colours first (WM_CTLCOLOR*), as on Windows;
// what a control leaves unpainted (a group box's inside) shows its parent.
#include <algorithm>
#include <map>
#include <mutex>
#include <string>

#include "../gdi32/gdi.h"
#include "user32.h"

namespace user32 {
namespace {

// Top-level windows whose keyboard cues are shown.
std::mutex g_cue_lock;
// Keyed by top-level (root) window; true once that window's focus rectangles and mnemonic
// underlines are shown.
std::map<HWND, bool> g_cues;

constexpr int kCheckSize = 13;  // SM_CXMENUCHECK: the square of check boxes and radio buttons
constexpr int kCheckGap = 4;    // from that square to the text

// Selects the font, or SYSTEM_FONT when none is set, and restores the previous object on scope
// exit, so each paint leaves the DC's font as it found it.
struct Font {
  HDC hdc;
  HGDIOBJ old;
  Font(HDC h, HFONT f) : hdc(h), old(SelectObject(h, f ? f : GetStockObject(SYSTEM_FONT))) {}
  ~Font() { SelectObject(hdc, old); }
};

std::string text_of(const proto::WindowInfo& info) { return info.title; }

// DT_HIDEPREFIX hides mnemonic underlines until the window's cues are shown.
UINT cue_flags(HWND hwnd) { return keyboard_cues(hwnd) ? 0 : DT_HIDEPREFIX; }

// A push button looks default when it has the focus, or when no other push
// button of its dialog has it and it is the dialog's default.
bool looks_default(HWND hwnd, DWORD style) {
  HWND focus = GetFocus();
  if (focus == hwnd) return true;
  HWND parent = GetParent(hwnd);
  // The focused window counts only if it is a sibling Button of push-button type. A class name
  // longer than the 16-byte buffer comes back cut and fails the comparison.
  if (focus && focus != hwnd && GetParent(focus) == parent) {
    char cls[16] = "";
    GetClassNameA(focus, cls, sizeof cls);
    DWORD t = static_cast<DWORD>(GetWindowLongA(focus, GWL_STYLE)) & BS_TYPEMASK;
    if (!lstrcmpiA(cls, "Button") && (t == BS_PUSHBUTTON || t == BS_DEFPUSHBUTTON)) return false;
  }
  return (style & BS_TYPEMASK) == BS_DEFPUSHBUTTON;
}

// An icon as disabled controls show it: its darker pixels embossed, a light
// copy one pixel down and right under a shadow copy.
void embossed_icon(HDC hdc, int x, int y, const IconImage& img) {
  // Both images start fully transparent, so only the chosen pixels are drawn.
  std::vector<uint32_t> lit(img.px.size(), 0), dark(img.px.size(), 0);
  auto argb = [](int color) {
    COLORREF c = sys_color(color);
    return 0xFF000000u | (GetRValue(c) << 16) | (GetGValue(c) << 8) | GetBValue(c);
  };
  for (size_t i = 0; i < img.px.size(); ++i) {
    uint32_t p = img.px[i];
    // Luminance weighs red, green and blue at 30, 59 and 11 per cent. Pure white scores 255 and is
    // left out, so only opaque pixels darker than 160 are embossed.
    int lum = (((p >> 16) & 0xFF) * 30 + ((p >> 8) & 0xFF) * 59 + (p & 0xFF) * 11) / 100;
    if ((p >> 24) && lum < 160) {
      lit[i] = argb(COLOR_BTNHIGHLIGHT);
      dark[i] = argb(COLOR_BTNSHADOW);
    }
  }
  // The light copy is drawn first and the shadow on top of it, so the light shows only along the
  // edges one pixel down and right.
  gdi::draw_masked(hdc, x + 1, y + 1, img.width, img.height, lit.data());
  gdi::draw_masked(hdc, x, y, img.width, img.height, dark.data());
}

// A button's image or text within `content`.
void button_content(HWND hwnd, HDC hdc, const proto::WindowInfo& info, const ControlLook& look, RECT content,
                    UINT align, bool enabled) {
  DWORD style = info.style;
  // An image is drawn only when the style asks for one and the look holds one; otherwise the text
  // is drawn.
  if ((style & (BS_ICON | BS_BITMAP)) && look.image) {
    SaveDC(hdc);
    // The clip keeps a centred image that is larger than the content (negative offsets) inside it;
    // RestoreDC(-1) undoes the clip.
    IntersectClipRect(hdc, content.left, content.top, content.right, content.bottom);
    if (look.image_type == IMAGE_ICON) {
      if (auto img = icon_image(reinterpret_cast<HICON>(look.image), 0); img && !img->px.empty()) {
        int x = content.left + (content.right - content.left - img->width) / 2;
        int y = content.top + (content.bottom - content.top - img->height) / 2;
        if (enabled)
          gdi::draw_masked(hdc, x, y, img->width, img->height, img->px.data());
        else
          embossed_icon(hdc, x, y, *img);
      }
    } else {
      BITMAP bm{};
      if (GetObjectA(look.image, sizeof bm, &bm)) {
        HDC mem = CreateCompatibleDC(hdc);
        HGDIOBJ old = SelectObject(mem, look.image);
        BitBlt(hdc, content.left + (content.right - content.left - bm.bmWidth) / 2,
               content.top + (content.bottom - content.top - bm.bmHeight) / 2, bm.bmWidth, bm.bmHeight, mem, 0, 0,
               SRCCOPY);
        SelectObject(mem, old);
        DeleteDC(mem);
      }
    }
    RestoreDC(hdc, -1);
    return;
  }
  std::string text = text_of(info);
  if (text.empty()) return;
  UINT fmt = align;
  if (style & BS_MULTILINE) {
    // Word-wrapped text, centred as a block.
    RECT calc = content;
    // Measures the wrapped text. The vertical flags are removed because DrawText honours them only
    // with DT_SINGLELINE. For content 40 high and text 26 high, DT_VCENTER moves the top down by
    // 7.
    DrawTextA(hdc, text.c_str(), -1, &calc, (fmt & ~(DT_VCENTER | DT_BOTTOM | DT_SINGLELINE)) | DT_WORDBREAK | DT_CALCRECT);
    int h = calc.bottom - calc.top;
    if (fmt & DT_VCENTER) content.top += (content.bottom - content.top - h) / 2;
    else if (fmt & DT_BOTTOM) content.top = content.bottom - h;
    fmt = (fmt & ~(DT_VCENTER | DT_BOTTOM | DT_SINGLELINE)) | DT_WORDBREAK;
  }
  control_text(hdc, hwnd, text, content, fmt, enabled);
}

// Horizontal and vertical alignment from BS_LEFT/RIGHT/CENTER and BS_TOP/BOTTOM/VCENTER.
UINT button_align(DWORD style, UINT horizontal, UINT vertical) {
  UINT h = horizontal, v = vertical;
  // BS_CENTER is BS_LEFT|BS_RIGHT and BS_VCENTER is BS_TOP|BS_BOTTOM, so each mask yields one of
  // four values. Zero keeps the caller's default.
  switch (style & BS_CENTER) {
    case BS_LEFT: h = DT_LEFT; break;
    case BS_RIGHT: h = DT_RIGHT; break;
    case BS_CENTER: h = DT_CENTER; break;
  }
  switch (style & BS_VCENTER) {
    case BS_TOP: v = DT_TOP; break;
    case BS_BOTTOM: v = DT_BOTTOM; break;
    case BS_VCENTER: v = DT_VCENTER; break;
  }
  // Always single-line; button_content swaps this for word breaks with BS_MULTILINE.
  return h | v | DT_SINGLELINE;
}

void push_button(HWND hwnd, HDC hdc, const proto::WindowInfo& info, const ControlLook& look, bool pushlike) {
  RECT rc{0, 0, info.client_right - info.client_left, info.client_bottom - info.client_top};
  control_brush(hwnd, hdc, WM_CTLCOLORBTN);  // asked, as Windows asks; the face stays the 3D face
  bool enabled = !(info.style & WS_DISABLED);
  bool pushed = look.pushed;
  bool checked = pushlike && look.check;
  bool def = !pushlike && looks_default(hwnd, info.style);
  RECT r = rc;
  HBRUSH frame = GetSysColorBrush(COLOR_WINDOWFRAME);
  // A default or held button gets a one-pixel outer frame, and everything else moves in by one.
  if (def || pushed) {
    FrameRect(hdc, &r, frame);
    InflateRect(&r, -1, -1);
  }
  if (pushed) {
    // Held down: a shadow line inside the dark frame, the face, the content moved.
    FrameRect(hdc, &r, GetSysColorBrush(COLOR_BTNSHADOW));
    InflateRect(&r, -1, -1);
    fill_sys(hdc, r, COLOR_BTNFACE);
    InflateRect(&r, -1, -1);
    // The content is moved one pixel down and right while held.
    OffsetRect(&r, 1, 1);
  } else {
    // DFCS_ADJUSTRECT shrinks r to the inside of the drawn edge.
    DrawFrameControl(hdc, &r, DFC_BUTTON, DFCS_BUTTONPUSH | DFCS_ADJUSTRECT | (checked ? DFCS_CHECKED : 0));
    // A checked push-like button shows its content moved as if held.
    if (checked) OffsetRect(&r, 1, 1);
  }
  SetBkMode(hdc, TRANSPARENT);
  SetTextColor(hdc, sys_color(COLOR_BTNTEXT));
  button_content(hwnd, hdc, info, look, r, button_align(info.style, DT_CENTER, DT_VCENTER), enabled);
  if (GetFocus() == hwnd && keyboard_cues(hwnd)) {
    RECT f = rc;
    // The focus rectangle sits one pixel further in when the outer frame is drawn.
    InflateRect(&f, def || pushed ? -4 : -3, def || pushed ? -4 : -3);
    DrawFocusRect(hdc, &f);
  }
}

void check_button(HWND hwnd, HDC hdc, const proto::WindowInfo& info, const ControlLook& look, bool radio) {
  RECT rc{0, 0, info.client_right - info.client_left, info.client_bottom - info.client_top};
  FillRect(hdc, &rc, control_brush(hwnd, hdc, WM_CTLCOLORSTATIC));
  bool enabled = !(info.style & WS_DISABLED);
  bool right = (info.style & BS_LEFTTEXT) != 0;  // BS_RIGHTBUTTON is the same bit
  // The box is centred vertically by default: a client 20 high gives y = 3.
  int y = rc.top + (rc.bottom - rc.top - kCheckSize) / 2;
  if ((info.style & BS_VCENTER) == BS_TOP) y = rc.top;
  if ((info.style & BS_VCENTER) == BS_BOTTOM) y = rc.bottom - kCheckSize;
  RECT box{right ? rc.right - kCheckSize : rc.left, y, 0, y + kCheckSize};
  box.right = box.left + kCheckSize;
  UINT type = info.style & BS_TYPEMASK;
  UINT state = radio ? DFCS_BUTTONRADIO : DFCS_BUTTONCHECK;
  if (look.check == BST_CHECKED) state |= DFCS_CHECKED;
  // The indeterminate state shows only for the 3-state types, drawn as checked with the 3-state
  // mark. On other types it draws unchecked.
  if (look.check == BST_INDETERMINATE && (type == BS_3STATE || type == BS_AUTO3STATE))
    state |= DFCS_BUTTON3STATE | DFCS_CHECKED;
  if (look.pushed) state |= DFCS_PUSHED;
  if (!enabled) state |= DFCS_INACTIVE;
  DrawFrameControl(hdc, &box, DFC_BUTTON, state);
  RECT text = rc;
  if (right)
    text.right = box.left - kCheckGap;
  else
    text.left = box.right + kCheckGap;
  std::string label = text_of(info);
  UINT fmt = button_align(info.style, right ? DT_RIGHT : DT_LEFT, DT_VCENTER);
  button_content(hwnd, hdc, info, look, text, fmt, enabled);
  if (GetFocus() == hwnd && keyboard_cues(hwnd) && !label.empty()) {
    // Around the text itself.
    RECT calc = text;
    // Measures the label the way it is drawn, minus DT_VCENTER, which a DT_CALCRECT call does not
    // need.
    DrawTextA(hdc, label.c_str(), -1, &calc, (fmt | DT_CALCRECT | cue_flags(hwnd)) & ~DT_VCENTER);
    int w = calc.right - calc.left, h = calc.bottom - calc.top;
    RECT f{text.left, text.top + (text.bottom - text.top - h) / 2, text.left + w, 0};
    // The rectangle follows the text's horizontal alignment, then is grown by one pixel and
    // clipped to the client.
    if (fmt & DT_RIGHT) f.left = text.right - w, f.right = text.right;
    else if (fmt & DT_CENTER) f.left = text.left + (text.right - text.left - w) / 2, f.right = f.left + w;
    f.bottom = f.top + h;
    InflateRect(&f, 1, 1);
    IntersectRect(&f, &f, &rc);
    DrawFocusRect(hdc, &f);
  }
}

void group_box(HWND hwnd, HDC hdc, const proto::WindowInfo& info) {
  RECT rc{0, 0, info.client_right - info.client_left, info.client_bottom - info.client_top};
  HBRUSH brush = control_brush(hwnd, hdc, WM_CTLCOLORSTATIC);
  TEXTMETRICA tm{};
  GetTextMetricsA(hdc, &tm);
  // The frame runs through the middle of the title's line; the inside is
  // left alone, so the controls within show.
  RECT frame{rc.left, rc.top + tm.tmHeight / 2, rc.right, rc.bottom};
  DrawEdge(hdc, &frame, EDGE_ETCHED, BF_RECT);
  std::string label = text_of(info);
  if (label.empty()) return;
  RECT calc{0, 0, 0, 0};
  DrawTextA(hdc, label.c_str(), -1, &calc, DT_SINGLELINE | DT_CALCRECT | cue_flags(hwnd));
  int w = calc.right - calc.left;
  constexpr int kIndent = 8;
  int x = rc.left + kIndent;
  // BS_CENTER is tested before BS_RIGHT because it contains BS_RIGHT's bit; otherwise the title
  // sits kIndent from the left.
  if ((info.style & BS_CENTER) == BS_CENTER) x = rc.left + (rc.right - rc.left - w) / 2;
  else if ((info.style & BS_CENTER) == BS_RIGHT) x = rc.right - kIndent - w;
  // Filled one pixel wider than the title on each side to erase the frame line behind it.
  RECT back{x - 1, rc.top, x + w + 1, rc.top + tm.tmHeight};
  FillRect(hdc, &back, brush);
  SetBkMode(hdc, TRANSPARENT);
  control_text(hdc, hwnd, label, RECT{x, rc.top, x + w, rc.top + tm.tmHeight}, DT_LEFT | DT_SINGLELINE,
               !(info.style & WS_DISABLED));
}

void owner_drawn(HWND hwnd, HDC hdc, const proto::WindowInfo& info, const ControlLook& look, UINT type) {
  DRAWITEMSTRUCT dis{};
  dis.CtlType = type;
  dis.CtlID = static_cast<UINT>(info.id);
  dis.itemAction = ODA_DRAWENTIRE;
  dis.itemState = (look.pushed ? ODS_SELECTED : 0) | ((info.style & WS_DISABLED) ? ODS_DISABLED : 0) |
                  (GetFocus() == hwnd ? ODS_FOCUS : 0);
  dis.hwndItem = hwnd;
  dis.hDC = hdc;
  // The item covers the whole client area, starting at 0,0.
  dis.rcItem = {0, 0, info.client_right - info.client_left, info.client_bottom - info.client_top};
  // The parent draws it; a parent that does not leaves it showing what is below.
  if (HWND parent = GetParent(hwnd)) send_message(parent, WM_DRAWITEM, dis.CtlID, reinterpret_cast<LPARAM>(&dis));
}

// Returning TRUE keeps EnumChildWindows going over every child.
BOOL CALLBACK redraw_child(HWND child, LPARAM) {
  InvalidateRect(child, nullptr, TRUE);
  return TRUE;
}

}  // namespace

bool keyboard_cues(HWND hwnd) {
  HWND root = GetAncestor(hwnd, GA_ROOT);
  std::lock_guard l(g_cue_lock);
  // Falls back to the window itself when it has no root; a window never shown cues reads false.
  auto it = g_cues.find(root ? root : hwnd);
  return it != g_cues.end() && it->second;
}

// Runs once per root window: a later call finds the flag set and returns without repainting.
void show_keyboard_cues(HWND hwnd) {
  HWND root = GetAncestor(hwnd, GA_ROOT);
  if (!root) return;
  {
    std::lock_guard l(g_cue_lock);
    bool& shown = g_cues[root];
    if (shown) return;
    // The lock is released before repainting, since painting calls keyboard_cues, which takes the
    // same mutex.
    shown = true;
  }
  // Everything in the window draws its focus and mnemonics now.
  InvalidateRect(root, nullptr, TRUE);
  EnumChildWindows(root, redraw_child, 0);
}

void forget_keyboard_cues(HWND hwnd) {
  std::lock_guard l(g_cue_lock);
  // Erases only the exact key given, so it takes effect only for a root window.
  g_cues.erase(hwnd);
}

HBRUSH control_brush(HWND hwnd, HDC hdc, UINT msg) {
  HWND parent = GetParent(hwnd);
  // The parent's WM_CTLCOLOR* answer wins. A zero answer, or no parent, falls back to
  // DefWindowProcA's brush. The parent may also set the DC's text colour here.
  LRESULT r = parent ? send_message(parent, msg, reinterpret_cast<WPARAM>(hdc), reinterpret_cast<LPARAM>(hwnd)) : 0;
  if (!r) r = DefWindowProcA(parent ? parent : hwnd, msg, reinterpret_cast<WPARAM>(hdc), reinterpret_cast<LPARAM>(hwnd));
  return reinterpret_cast<HBRUSH>(r);
}

void control_text(HDC hdc, HWND hwnd, const std::string& text, RECT r, UINT format, bool enabled) {
  format |= cue_flags(hwnd);
  int mode = SetBkMode(hdc, TRANSPARENT);
  if (enabled) {
    DrawTextA(hdc, text.c_str(), -1, &r, format);
  } else {
    // Disabled text is drawn twice: a highlight copy one pixel down and right, then gray text on
    // top. The old text colour and background mode are restored afterwards.
    COLORREF old = SetTextColor(hdc, sys_color(COLOR_BTNHIGHLIGHT));
    RECT lit = r;
    OffsetRect(&lit, 1, 1);
    DrawTextA(hdc, text.c_str(), -1, &lit, format);
    SetTextColor(hdc, sys_color(COLOR_GRAYTEXT));
    DrawTextA(hdc, text.c_str(), -1, &r, format);
    SetTextColor(hdc, old);
  }
  SetBkMode(hdc, mode);
}

void paint_button(HWND hwnd, HDC hdc, const ControlLook& look) {
  auto info = window_info(hwnd);
  if (!info) return;
  Font font(hdc, look.font);
  UINT type = info->style & BS_TYPEMASK;
  // Button types not listed here paint nothing.
  switch (type) {
    case BS_PUSHBUTTON:
    case BS_DEFPUSHBUTTON:
    case BS_PUSHBOX:
    case BS_USERBUTTON:
      push_button(hwnd, hdc, *info, look, false);
      break;
    case BS_CHECKBOX:
    case BS_AUTOCHECKBOX:
    case BS_3STATE:
    case BS_AUTO3STATE:
    case BS_RADIOBUTTON:
    case BS_AUTORADIOBUTTON:
      // A push-like check box or radio button draws as a push button that shows its check state.
      if (info->style & BS_PUSHLIKE)
        push_button(hwnd, hdc, *info, look, true);
      else
        check_button(hwnd, hdc, *info, look, type == BS_RADIOBUTTON || type == BS_AUTORADIOBUTTON);
      break;
    case BS_GROUPBOX:
      group_box(hwnd, hdc, *info);
      break;
    case BS_OWNERDRAW:
      owner_drawn(hwnd, hdc, *info, look, ODT_BUTTON);
      break;
  }
}

void paint_static(HWND hwnd, HDC hdc, const ControlLook& look) {
  auto info = window_info(hwnd);
  if (!info) return;
  Font font(hdc, look.font);
  RECT rc{0, 0, info->client_right - info->client_left, info->client_bottom - info->client_top};
  DWORD style = info->style;
  bool enabled = !(style & WS_DISABLED);
  UINT type = style & SS_TYPEMASK;
  switch (type) {
    case SS_LEFT:
    case SS_CENTER:
    case SS_RIGHT:
    case SS_SIMPLE:
    case SS_LEFTNOWORDWRAP: {
      FillRect(hdc, &rc, control_brush(hwnd, hdc, WM_CTLCOLORSTATIC));
      // SS_LEFT wraps and expands tabs, SS_SIMPLE keeps one line, and SS_LEFTNOWORDWRAP expands
      // tabs without wrapping.
      UINT fmt = type == SS_CENTER ? DT_CENTER | DT_WORDBREAK
                 : type == SS_RIGHT ? DT_RIGHT | DT_WORDBREAK
                 : type == SS_LEFT  ? DT_LEFT | DT_WORDBREAK | DT_EXPANDTABS
                 : type == SS_SIMPLE ? DT_LEFT | DT_SINGLELINE
                                     : DT_LEFT | DT_EXPANDTABS;
      if (style & SS_NOPREFIX) fmt |= DT_NOPREFIX;
      // Vertical centring needs a single line, so wrapping is dropped.
      if (style & SS_CENTERIMAGE) fmt = (fmt & ~DT_WORDBREAK) | DT_VCENTER | DT_SINGLELINE;
      control_text(hdc, hwnd, info->title, rc, fmt, enabled);
      break;
    }
    case SS_ICON: {
      FillRect(hdc, &rc, control_brush(hwnd, hdc, WM_CTLCOLORSTATIC));
      if (auto img = look.image ? icon_image(reinterpret_cast<HICON>(look.image), 0) : std::nullopt; img && !img->px.empty()) {
        int x = 0, y = 0;
        // Without SS_CENTERIMAGE the icon sits at the top-left corner.
        if (style & SS_CENTERIMAGE) {
          x = (rc.right - img->width) / 2;
          y = (rc.bottom - img->height) / 2;
        }
        gdi::draw_masked(hdc, x, y, img->width, img->height, img->px.data());
      }
      break;
    }
    case SS_BITMAP: {
      FillRect(hdc, &rc, control_brush(hwnd, hdc, WM_CTLCOLORSTATIC));
      BITMAP bm{};
      if (look.image && GetObjectA(look.image, sizeof bm, &bm)) {
        HDC mem = CreateCompatibleDC(hdc);
        HGDIOBJ old = SelectObject(mem, look.image);
        BitBlt(hdc, 0, 0, bm.bmWidth, bm.bmHeight, mem, 0, 0, SRCCOPY);
        SelectObject(mem, old);
        DeleteDC(mem);
      }
      break;
    }
    // The rectangle and frame types use system colours; they skip the parent's brush and leave
    // their inside unpainted.
    case SS_BLACKRECT: fill_sys(hdc, rc, COLOR_WINDOWFRAME); break;
    case SS_GRAYRECT: fill_sys(hdc, rc, COLOR_BTNSHADOW); break;
    case SS_WHITERECT: fill_sys(hdc, rc, COLOR_BTNHIGHLIGHT); break;
    case SS_BLACKFRAME: FrameRect(hdc, &rc, GetSysColorBrush(COLOR_WINDOWFRAME)); break;
    case SS_GRAYFRAME: FrameRect(hdc, &rc, GetSysColorBrush(COLOR_BTNSHADOW)); break;
    case SS_WHITEFRAME: FrameRect(hdc, &rc, GetSysColorBrush(COLOR_BTNHIGHLIGHT)); break;
    case SS_ETCHEDHORZ: DrawEdge(hdc, &rc, EDGE_ETCHED, BF_TOP); break;
    case SS_ETCHEDVERT: DrawEdge(hdc, &rc, EDGE_ETCHED, BF_LEFT); break;
    case SS_ETCHEDFRAME: DrawEdge(hdc, &rc, EDGE_ETCHED, BF_RECT); break;
    case SS_OWNERDRAW: owner_drawn(hwnd, hdc, *info, look, ODT_STATIC); break;
  }
  // The sunken edge is drawn last, over whatever the type drew.
  if (style & SS_SUNKEN) DrawEdge(hdc, &rc, BDR_SUNKENOUTER, BF_RECT);
}

void paint_edit(HWND hwnd, HDC hdc, const ControlLook& look) {
  auto info = window_info(hwnd);
  if (!info) return;
  Font font(hdc, look.font);
  RECT rc{0, 0, info->client_right - info->client_left, info->client_bottom - info->client_top};
  DWORD style = info->style;
  bool enabled = !(style & WS_DISABLED);
  // A read-only or disabled edit takes a static's colours.
  UINT msg = (!enabled || (style & ES_READONLY)) ? WM_CTLCOLORSTATIC : WM_CTLCOLOREDIT;
  FillRect(hdc, &rc, control_brush(hwnd, hdc, msg));
  std::string text = info->title;
  // A password edit shows one '*' per character.
  if (style & ES_PASSWORD) text.assign(text.size(), '*');
  if (!enabled) SetTextColor(hdc, sys_color(COLOR_GRAYTEXT));
  SetBkMode(hdc, TRANSPARENT);
  constexpr int kMargin = 1;
  RECT r{rc.left + kMargin, rc.top, rc.right - kMargin, rc.bottom};
  // A multi-line edit is drawn wrapped and never shows a selection.
  if (style & ES_MULTILINE) {
    DrawTextA(hdc, text.c_str(), -1, &r, DT_LEFT | DT_WORDBREAK | DT_EDITCONTROL | DT_NOPREFIX | DT_EXPANDTABS);
    return;
  }
  TEXTMETRICA tm{};
  GetTextMetricsA(hdc, &tm);
  // Centred vertically and clamped at 0, so a control shorter than a line starts its text at the
  // top.
  int y = rc.top + std::max<LONG>(0, (rc.bottom - rc.top - tm.tmHeight) / 2);
  UINT align = (style & ES_RIGHT) ? TA_RIGHT : (style & ES_CENTER) ? TA_CENTER : TA_LEFT;
  // The anchor point follows the alignment: the right margin, the midpoint, or the left margin.
  int x = align == TA_RIGHT ? r.right : align == TA_CENTER ? (r.left + r.right) / 2 : r.left;
  SaveDC(hdc);
  // The clip keeps text inside the one-pixel margins; RestoreDC(-1) undoes it along with the
  // alignment.
  IntersectClipRect(hdc, r.left, rc.top, r.right, rc.bottom);
  SetTextAlign(hdc, align | TA_TOP);
  TextOutA(hdc, x, y, text.data(), static_cast<int>(text.size()));
  // The selection, when the edit has the focus: the chosen characters inverted into highlight colours.
  DWORD a = std::min<DWORD>(look.sel_start, static_cast<DWORD>(text.size()));
  DWORD b = std::min<DWORD>(look.sel_end, static_cast<DWORD>(text.size()));
  // Only left-aligned text shows a selection, since its extents are measured from the left anchor
  // x.
  if (GetFocus() == hwnd && a < b && align == TA_LEFT) {
    SIZE before{}, upto{};
    GetTextExtentPoint32A(hdc, text.data(), static_cast<int>(a), &before);
    GetTextExtentPoint32A(hdc, text.data(), static_cast<int>(b), &upto);
    // The selection rectangle runs from the width of the first a characters to the width of the
    // first b characters.
    RECT sel{x + before.cx, y, x + upto.cx, y + tm.tmHeight};
    fill_sys(hdc, sel, COLOR_HIGHLIGHT);
    SetTextColor(hdc, sys_color(COLOR_HIGHLIGHTTEXT));
    SetTextAlign(hdc, TA_LEFT | TA_TOP);
    TextOutA(hdc, sel.left, y, text.data() + a, static_cast<int>(b - a));
  }
  RestoreDC(hdc, -1);
}

}  // namespace user32
