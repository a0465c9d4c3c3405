// Dialogs: windows built from templates in dialog units, the dialog class and
// its default procedure, the dialog manager's keyboard handling, and modal
// dialog boxes run in the thread's nested loop.
#include <algorithm>
#include <cstring>
#include <map>
#include <mutex>
#include <vector>

#include "template_reader.h"
#include "user32.h"

#include "../kernel32/rsrc.h"

#pragma weak SetFocus
#pragma weak GetFocus
#pragma weak GetKeyState

namespace user32 {
namespace {

using proto::Req;

constexpr char kDialogClass[] = "#32770";

struct DialogState {
  DLGPROC proc = nullptr;
  INT_PTR result = 0;
  bool ended = false;
  UINT defid = 0;
  HFONT font = nullptr;
  bool own_font = false;        // made from the template: deleted with the dialog
  int base_x = 8, base_y = 16;  // dialog base units of the dialog's font
  HWND focus = nullptr;         // the dialog manager's own notion of the focus
  bool enable_owner = true;     // EndDialog enables the owner (not one already disabled)
};

std::mutex g_lock;
std::map<uint32_t, DialogState> g_dialogs;

std::optional<DialogState> state_of(HWND hwnd) {
  std::lock_guard l(g_lock);
  auto it = g_dialogs.find(hv(hwnd));
  if (it == g_dialogs.end()) return std::nullopt;
  return it->second;
}

template <class F>
void update_state(HWND hwnd, F f) {
  std::lock_guard l(g_lock);
  auto it = g_dialogs.find(hv(hwnd));
  if (it != g_dialogs.end()) f(it->second);
}

// ---- templates ---------------------------------------------------------------

struct ItemLayout {
  DWORD style = 0, exstyle = 0;
  short x = 0, y = 0, cx = 0, cy = 0;
  DWORD id = 0;
  std::string cls;  // a name; ordinals are turned into the built-in names
  std::string text;
  std::vector<uint8_t> data;
};

struct DialogLayout {
  DWORD style = 0, exstyle = 0;
  short x = 0, y = 0, cx = 0, cy = 0;
  std::string menu;  // "#id" or a name, empty for none
  std::string cls;
  std::string title;
  WORD point_size = 0;
  WORD weight = FW_DONTCARE;
  bool italic = false;
  BYTE charset = DEFAULT_CHARSET;
  std::string font;
  std::vector<ItemLayout> items;
};

std::string builtin_class(const std::string& cls) {
  static const std::map<std::string, std::string> names = {
      {"#128", "Button"}, {"#129", "Edit"}, {"#130", "Static"},
      {"#131", "ListBox"}, {"#132", "ScrollBar"}, {"#133", "ComboBox"}};
  auto it = names.find(cls);
  return it == names.end() ? cls : it->second;
}

bool parse_template(const void* tmpl, size_t size, DialogLayout& d) {
  TemplateReader r(tmpl, size);
  const uint8_t* b = r.base;
  size = r.size();
  bool ex = size >= 4 && b[0] == 1 && b[1] == 0 && b[2] == 0xFF && b[3] == 0xFF;
  WORD count = 0;
  if (ex) {
    r.p += 4;
    r.dword();  // help id
    d.exstyle = r.dword();
    d.style = r.dword();
  } else {
    d.style = r.dword();
    d.exstyle = r.dword();
  }
  count = r.word();
  d.x = static_cast<short>(r.word());
  d.y = static_cast<short>(r.word());
  d.cx = static_cast<short>(r.word());
  d.cy = static_cast<short>(r.word());
  d.menu = r.sz_or_ord();
  d.cls = r.sz_or_ord();
  d.title = r.sz();
  if (d.style & (DS_SETFONT | DS_FIXEDSYS)) {
    d.point_size = r.word();
    if (ex) {
      d.weight = r.word();
      WORD italic_charset = r.word();
      d.italic = LOBYTE(italic_charset) != 0;
      d.charset = HIBYTE(italic_charset);
    }
    d.font = r.sz();
  }
  for (WORD i = 0; i < count && r.ok; ++i) {
    r.align4();
    ItemLayout it;
    if (ex) {
      r.dword();  // help id
      it.exstyle = r.dword();
      it.style = r.dword();
    } else {
      it.style = r.dword();
      it.exstyle = r.dword();
    }
    it.x = static_cast<short>(r.word());
    it.y = static_cast<short>(r.word());
    it.cx = static_cast<short>(r.word());
    it.cy = static_cast<short>(r.word());
    it.id = ex ? r.dword() : r.word();
    it.cls = builtin_class(r.sz_or_ord());
    it.text = r.sz_or_ord();
    WORD extra = r.word();
    if (extra && r.need(extra)) {
      it.data.assign(r.p, r.p + extra);
      r.p += extra;
    }
    d.items.push_back(std::move(it));
  }
  return r.ok;
}

// ---- creation -----------------------------------------------------------------

HWND first_tab_stop(HWND dlg) {
  for (HWND c = GetWindow(dlg, GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT)) {
    LONG s = GetWindowLongA(c, GWL_STYLE);
    if ((s & WS_TABSTOP) && (s & WS_VISIBLE) && !(s & WS_DISABLED)) return c;
  }
  return nullptr;
}

// The dialog manager's focus: given to the control at once while the dialog
// is active, else kept until the dialog is activated.
void set_focus(HWND dlg, HWND ctl) {
  if (!ctl) return;
  update_state(dlg, [&](DialogState& s) { s.focus = ctl; });
  if (&SetFocus && GetActiveWindow() == GetAncestor(dlg, GA_ROOT)) SetFocus(ctl);
}

// The focus comes back to the control that had it (or the first tab stop);
// false when the dialog has no control to take it.
bool restore_focus(HWND dlg) {
  auto s = state_of(dlg);
  HWND f = s && s->focus && IsWindow(s->focus) && IsChild(dlg, s->focus) ? s->focus : first_tab_stop(dlg);
  if (!f) return false;
  set_focus(dlg, f);
  return true;
}

void save_focus(HWND dlg) {
  HWND f = &GetFocus ? GetFocus() : nullptr;
  if (f && IsChild(dlg, f)) update_state(dlg, [&](DialogState& s) { s.focus = f; });
}

HWND focus_in(HWND dlg) {
  HWND f = &GetFocus ? GetFocus() : nullptr;
  if (f && (f == dlg || IsChild(dlg, f))) return f;
  auto s = state_of(dlg);
  return s && s->focus && IsWindow(s->focus) ? s->focus : nullptr;
}

// Dialog base units of a font as Windows computes them: the average width
// of the 52 letters, rounded, and the font's height. False when the font
// cannot be measured.
bool base_units(HFONT font, int& bx, int& by) {
  HDC dc = GetDC(nullptr);
  if (!dc) return false;
  HGDIOBJ old = SelectObject(dc, font);
  static const char kLetters[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ";
  TEXTMETRICA tm;
  SIZE sz;
  bool ok = GetTextMetricsA(dc, &tm) && GetTextExtentPoint32A(dc, kLetters, 52, &sz) && sz.cx > 0;
  if (ok) {
    bx = (sz.cx / 26 + 1) / 2;
    by = tm.tmHeight;
  }
  SelectObject(dc, old);
  ReleaseDC(nullptr, dc);
  return ok;
}

// The font a template asks for (DS_SETFONT), made as the dialog manager
// makes it; null for the system font.
HFONT template_font(const DialogLayout& d) {
  if (!(d.style & DS_SETFONT) || d.font.empty()) return nullptr;
  std::string face = d.font;
  // DS_SHELLFONT with "MS Shell Dlg" asks for the shell's dialog font.
  if ((d.style & DS_SHELLFONT) == DS_SHELLFONT && lstrcmpiA(face.c_str(), "MS Shell Dlg") == 0) face = "MS Shell Dlg 2";
  HDC dc = GetDC(nullptr);
  int dpi = dc ? GetDeviceCaps(dc, LOGPIXELSY) : 96;
  if (dc) ReleaseDC(nullptr, dc);
  return CreateFontA(-MulDiv(d.point_size, dpi, 72), 0, 0, 0, d.weight, d.italic, FALSE, FALSE, d.charset,
                     OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY, DEFAULT_PITCH | FF_DONTCARE,
                     face.c_str());
}

// Makes the dialog and its controls; WM_SETFONT and WM_INITDIALOG come to the
// dialog procedure, and a template with WS_VISIBLE is shown (and activated)
// after them. `owner_disabled`: the owner was disabled before the dialog.
HWND create_from_layout(HINSTANCE inst, const DialogLayout& d, HWND parent, DLGPROC proc, LPARAM param,
                        bool owner_disabled = false) {
  ensure_builtin_classes();
  if (!inst) inst = GetModuleHandleA(nullptr);
  HFONT font = template_font(d);
  LONG system = GetDialogBaseUnits();
  int bx = LOWORD(system), by = HIWORD(system);
  if (font && !base_units(font, bx, by)) {
    DeleteObject(font);
    font = nullptr;
  }
  auto px = [&](int v) { return MulDiv(v, bx, 4); };
  auto py = [&](int v) { return MulDiv(v, by, 8); };

  DWORD style = d.style;
  DWORD exstyle = d.exstyle;
  if (style & DS_MODALFRAME) exstyle |= WS_EX_DLGMODALFRAME;
  if (style & DS_CONTROL) {
    style &= ~(WS_CAPTION | WS_SYSMENU);
    exstyle |= WS_EX_CONTROLPARENT;
  }
  RECT rc{0, 0, px(d.cx), py(d.cy)};
  AdjustWindowRectEx(&rc, style & ~WS_VISIBLE, !d.menu.empty(), exstyle);
  int w = rc.right - rc.left, h = rc.bottom - rc.top;
  int x = px(d.x), y = py(d.y);
  if (style & (DS_CENTER | DS_CENTERMOUSE)) {
    x = (GetSystemMetrics(SM_CXSCREEN) - w) / 2;
    y = (GetSystemMetrics(SM_CYSCREEN) - h) / 2;
  } else if (parent && !(style & WS_CHILD)) {
    POINT o{x, y};
    ClientToScreen(parent, &o);
    x = o.x;
    y = o.y;
  }
  HMENU menu = nullptr;
  if (!d.menu.empty() && !(style & WS_CHILD))
    menu = LoadMenuA(inst, d.menu[0] == '#' ? MAKEINTRESOURCEA(std::atoi(d.menu.c_str() + 1))
                                            : d.menu.c_str());
  std::string cls = d.cls.empty() ? kDialogClass : builtin_class(d.cls);
  HWND dlg = CreateWindowExA(exstyle, cls.c_str(), d.title.c_str(), style & ~WS_VISIBLE, x, y, w, h,
                             parent, (style & WS_CHILD) ? nullptr : menu, inst, nullptr);
  {
    // The dialog procedure sees the window's messages from here on.
    std::lock_guard l(g_lock);
    if (dlg) {
      DialogState s{proc};
      s.base_x = bx;
      s.base_y = by;
      s.font = font;
      s.own_font = font != nullptr;
      s.enable_owner = !owner_disabled && !(style & WS_CHILD);
      g_dialogs[hv(dlg)] = s;
    }
  }
  if (!dlg) {
    if (menu) DestroyMenu(menu);
    if (font) DeleteObject(font);
    return nullptr;
  }
  if (menu && (style & WS_CHILD)) DestroyMenu(menu);
  if (d.cls.empty() || d.cls == kDialogClass) SetWindowLongA(dlg, DWL_DLGPROC, static_cast<LONG>(value_of(proc)));
  if (font) send_message(dlg, WM_SETFONT, value_of(font), FALSE);

  for (const ItemLayout& it : d.items) {
    HWND c = CreateWindowExA(it.exstyle | WS_EX_NOPARENTNOTIFY, it.cls.c_str(), it.text.c_str(),
                             (it.style | WS_CHILD) & ~WS_POPUP, px(it.x), py(it.y), px(it.cx), py(it.cy), dlg,
                             pointer_of<HMENU>(it.id & 0xFFFF), inst,
                             it.data.empty() ? nullptr : const_cast<uint8_t*>(it.data.data()));
    if (!c) {
      if (d.style & DS_NOFAILCREATE) continue;
      DestroyWindow(dlg);
      return nullptr;
    }
    if (font) send_message(c, WM_SETFONT, value_of(font), FALSE);
    if ((it.style & 0xF) == BS_DEFPUSHBUTTON && it.cls == "Button")
      update_state(dlg, [&](DialogState& s) { if (!s.defid) s.defid = it.id & 0xFFFF; });
    if (!IsWindow(dlg)) return nullptr;
  }
  HWND first = first_tab_stop(dlg);
  if (send_message(dlg, WM_INITDIALOG, value_of(first), param) && IsWindow(dlg)) set_focus(dlg, first_tab_stop(dlg));
  if (IsWindow(dlg) && (d.style & WS_VISIBLE) && !(GetWindowLongA(dlg, GWL_STYLE) & WS_VISIBLE))
    ShowWindow(dlg, SW_SHOWNORMAL);
  return IsWindow(dlg) ? dlg : nullptr;
}

// Controls of the dialog in tab or group order.
std::vector<HWND> controls_of(HWND dlg) {
  std::vector<HWND> v;
  for (HWND c = GetWindow(dlg, GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT)) v.push_back(c);
  return v;
}

HWND next_tab(HWND dlg, HWND from, bool back) {
  auto v = controls_of(dlg);
  if (v.empty()) return nullptr;
  auto it = std::find(v.begin(), v.end(), from);
  size_t start = it == v.end() ? (back ? 0 : v.size() - 1) : static_cast<size_t>(it - v.begin());
  for (size_t n = 1; n <= v.size(); ++n) {
    size_t i = back ? (start + v.size() - n % v.size()) % v.size() : (start + n) % v.size();
    LONG s = GetWindowLongA(v[i], GWL_STYLE);
    if ((s & WS_TABSTOP) && (s & WS_VISIBLE) && !(s & WS_DISABLED)) return v[i];
  }
  return from;
}

void command(HWND dlg, UINT id) {
  HWND ctl = GetDlgItem(dlg, static_cast<int>(id));
  if (ctl && !IsWindowEnabled(ctl)) return;  // a disabled button cannot be pressed
  send_message(dlg, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), static_cast<LPARAM>(value_of(ctl)));
}

}  // namespace

}  // namespace user32

using namespace user32;

extern "C" {

LRESULT WINAPI DefDlgProcA(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
  auto s = state_of(hwnd);
  if (s && s->proc) {
    INT_PTR r = s->proc(hwnd, msg, wp, lp);
    if (r) {
      switch (msg) {
        case WM_INITDIALOG: case WM_QUERYDRAGICON: case WM_COMPAREITEM:
        case WM_CTLCOLORMSGBOX: case WM_CTLCOLOREDIT: case WM_CTLCOLORLISTBOX: case WM_CTLCOLORBTN:
        case WM_CTLCOLORDLG: case WM_CTLCOLORSCROLLBAR: case WM_CTLCOLORSTATIC:
          return r;
      }
      return GetWindowLongA(hwnd, DWL_MSGRESULT);
    }
  }
  switch (msg) {
    case WM_INITDIALOG:
      return TRUE;
    case WM_CLOSE: {
      HWND cancel = GetDlgItem(hwnd, IDCANCEL);
      if (!cancel || IsWindowEnabled(cancel))
        PostMessageA(hwnd, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), static_cast<LPARAM>(value_of(cancel)));
      return 0;
    }
    case DM_GETDEFID: {
      if (s && s->defid) return MAKELONG(s->defid, DC_HASDEFID);
      for (HWND c : controls_of(hwnd))
        if (send_message(c, WM_GETDLGCODE, 0, 0) & DLGC_DEFPUSHBUTTON) return MAKELONG(GetDlgCtrlID(c), DC_HASDEFID);
      return 0;
    }
    case DM_SETDEFID:
      update_state(hwnd, [&](DialogState& st) { st.defid = static_cast<UINT>(wp); });
      return TRUE;
    case WM_ACTIVATE:
      // The focus goes back to the control that had it, not to the dialog.
      if (LOWORD(wp) == WA_INACTIVE)
        save_focus(hwnd);
      else if (!HIWORD(wp) && !restore_focus(hwnd))
        return DefWindowProcA(hwnd, msg, wp, lp);
      return 0;
    case WM_SETFOCUS:
      // Not while it ends: EndDialog gives the dialog itself the focus.
      if (s && !s->ended) restore_focus(hwnd);
      return 0;
    case WM_NEXTDLGCTL: {
      HWND to = lp ? reinterpret_cast<HWND>(wp) : next_tab(hwnd, focus_in(hwnd), wp != 0);
      set_focus(hwnd, to);
      return 0;
    }
    case WM_SETFONT:
      // The dialog keeps the handle; its base units stay those of the
      // template's font, as Windows keeps them.
      update_state(hwnd, [&](DialogState& st) { st.font = reinterpret_cast<HFONT>(wp); });
      if (LOWORD(lp)) InvalidateRect(hwnd, nullptr, TRUE);
      return 0;
    case WM_GETFONT:
      return s ? static_cast<LRESULT>(value_of(s->font)) : 0;
    case WM_ERASEBKGND: {
      // The dialog's background is the brush its WM_CTLCOLORDLG gives.
      HDC hdc = reinterpret_cast<HDC>(wp);
      auto brush = reinterpret_cast<HBRUSH>(send_message(hwnd, WM_CTLCOLORDLG, wp, reinterpret_cast<LPARAM>(hwnd)));
      if (!brush) break;
      RECT c;
      GetClientRect(hwnd, &c);
      FillRect(hdc, &c, brush);
      return TRUE;
    }
    case WM_NCDESTROY: {
      LRESULT r = DefWindowProcA(hwnd, msg, wp, lp);
      HFONT owned = nullptr;
      {
        std::lock_guard l(g_lock);
        if (auto it = g_dialogs.find(hv(hwnd)); it != g_dialogs.end()) {
          if (it->second.own_font) owned = it->second.font;
          g_dialogs.erase(it);
        }
      }
      // The template's font goes with the dialog, after its controls.
      if (owned) DeleteObject(owned);
      return r;
    }
  }
  return DefWindowProcA(hwnd, msg, wp, lp);
}

HWND WINAPI CreateDialogIndirectParamA(HINSTANCE inst, LPCDLGTEMPLATEA tmpl, HWND parent, DLGPROC proc,
                                       LPARAM param) {
  DialogLayout d;
  if (!tmpl || !parse_template(tmpl, kTemplateSizeUnknown, d)) {
    SetLastError(1812 /* ERROR_RESOURCE_DATA_NOT_FOUND */);
    return nullptr;
  }
  return create_from_layout(inst, d, parent, proc, param);
}

HWND WINAPI CreateDialogParamA(HINSTANCE inst, LPCSTR name, HWND parent, DLGPROC proc, LPARAM param) {
  const desk_resource_entry* e = rsrc::find(inst, RT_DIALOG, name, 0);
  if (!e) return nullptr;
  DialogLayout d;
  if (!parse_template(e->data, e->size, d)) {
    SetLastError(ERROR_INVALID_DATA);
    return nullptr;
  }
  return create_from_layout(inst, d, parent, proc, param);
}

// A modal dialog box, as Windows runs one: the owner is disabled before the
// dialog is made; the dialog is shown, whatever its template says, when its
// loop first finds the queue empty, and the owner hears WM_ENTERIDLE each
// time it is; EndDialog ends the loop. WM_QUIT ends it too and is posted
// again for the program's own loop.
static INT_PTR dialog_box(HINSTANCE inst, const DialogLayout& d, HWND parent, DLGPROC proc, LPARAM param) {
  HWND owner = parent ? GetAncestor(parent, GA_ROOT) : nullptr;
  bool disable = owner && IsWindowEnabled(owner);
  if (disable) EnableWindow(owner, FALSE);
  HWND dlg = create_from_layout(inst, d, owner, proc, param, owner && !disable);
  if (!dlg) {
    if (disable && IsWindow(owner)) EnableWindow(owner, TRUE);
    return -1;
  }
  bool first_idle = true;
  modal_loop(
      [&] {
        auto s = state_of(dlg);
        return !s || s->ended || !IsWindow(dlg);
      },
      [&](MSG& m) { return IsDialogMessageA(dlg, &m) != 0; },
      [&] {
        if (first_idle && !IsWindowVisible(dlg)) ShowWindow(dlg, SW_SHOWNORMAL);
        first_idle = false;
        if (owner && !(d.style & DS_NOIDLEMSG) && IsWindow(dlg))
          send_message(owner, WM_ENTERIDLE, MSGF_DIALOGBOX, static_cast<LPARAM>(value_of(dlg)));
      });
  auto s = state_of(dlg);
  INT_PTR result = s ? s->result : -1;
  // A loop that ended without EndDialog (a quit, the dialog destroyed)
  // leaves the owner as it found it.
  if (disable && IsWindow(owner) && (!s || s->enable_owner)) EnableWindow(owner, TRUE);
  if (IsWindow(dlg)) DestroyWindow(dlg);
  return result;
}

INT_PTR WINAPI DialogBoxIndirectParamA(HINSTANCE inst, LPCDLGTEMPLATEA tmpl, HWND parent, DLGPROC proc,
                                       LPARAM param) {
  DialogLayout d;
  if (!tmpl || !parse_template(tmpl, kTemplateSizeUnknown, d)) {
    SetLastError(1812 /* ERROR_RESOURCE_DATA_NOT_FOUND */);
    return -1;
  }
  return dialog_box(inst, d, parent, proc, param);
}

INT_PTR WINAPI DialogBoxParamA(HINSTANCE inst, LPCSTR name, HWND parent, DLGPROC proc, LPARAM param) {
  const desk_resource_entry* e = rsrc::find(inst, RT_DIALOG, name, 0);
  if (!e) return -1;
  DialogLayout d;
  if (!parse_template(e->data, e->size, d)) {
    SetLastError(ERROR_INVALID_DATA);
    return -1;
  }
  return dialog_box(inst, d, parent, proc, param);
}

// Windows' order: the owner is enabled again, the dialog takes the focus
// from its control and is hidden, and activation returns to the owner.
BOOL WINAPI EndDialog(HWND dlg, INT_PTR result) {
  bool found = false, enable_owner = false;
  update_state(dlg, [&](DialogState& s) {
    s.result = result;
    s.ended = true;
    found = true;
    enable_owner = s.enable_owner;
    s.enable_owner = false;
  });
  if (!found) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return FALSE;
  }
  HWND owner = GetWindow(dlg, GW_OWNER);
  if (owner && enable_owner) EnableWindow(owner, TRUE);
  if (own_window(dlg)) {
    HWND f = &GetFocus ? GetFocus() : nullptr;
    if (f && IsChild(dlg, f)) SetFocus(dlg);
  }
  SetWindowPos(dlg, nullptr, 0, 0, 0, 0,
               SWP_HIDEWINDOW | SWP_NOZORDER | SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
  if (own_window(dlg) && GetActiveWindow() == dlg) {
    if (owner)
      SetForegroundWindow(owner);
    else
      activate_other(dlg, false);
  }
  // The loop may wait for a message; a sent one does not wake it.
  if (own_window(dlg)) wake_modal_loop();
  else PostMessageA(dlg, WM_NULL, 0, 0);
  return TRUE;
}

BOOL WINAPI IsDialogMessageA(HWND dlg, LPMSG m) {
  if (!dlg || !m) return FALSE;
  if (m->hwnd != dlg && !IsChild(dlg, m->hwnd)) return FALSE;
  // Moving about with the keyboard shows where the focus is and the mnemonics.
  if ((m->message == WM_KEYDOWN && (m->wParam == VK_TAB || (m->wParam >= VK_LEFT && m->wParam <= VK_DOWN))) ||
      m->message == WM_SYSKEYDOWN)
    show_keyboard_cues(dlg);
  if (m->message == WM_KEYDOWN) {
    UINT code = m->hwnd ? static_cast<UINT>(send_message(m->hwnd, WM_GETDLGCODE, m->wParam,
                                                         reinterpret_cast<LPARAM>(m)))
                        : 0;
    if (!(code & DLGC_WANTALLKEYS)) {
      switch (m->wParam) {
        case VK_TAB:
          if (code & DLGC_WANTTAB) break;
          {
            bool back = &GetKeyState && (GetKeyState(0x10 /* VK_SHIFT */) & 0x8000);
            set_focus(dlg, next_tab(dlg, focus_in(dlg), back));
          }
          return TRUE;
        case VK_RETURN: {
          HWND f = focus_in(dlg);
          UINT fcode = f ? static_cast<UINT>(send_message(f, WM_GETDLGCODE, 0, 0)) : 0;
          if (f && (fcode & (DLGC_DEFPUSHBUTTON | DLGC_UNDEFPUSHBUTTON)) && IsWindowEnabled(f)) {
            command(dlg, static_cast<UINT>(GetDlgCtrlID(f)));
          } else {
            LRESULT def = send_message(dlg, DM_GETDEFID, 0, 0);
            command(dlg, HIWORD(def) == DC_HASDEFID ? LOWORD(def) : IDOK);
          }
          return TRUE;
        }
        case VK_ESCAPE:
          send_message(dlg, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED),
                       static_cast<LPARAM>(value_of(GetDlgItem(dlg, IDCANCEL))));
          return TRUE;
      }
    }
  }
  TranslateMessage(m);
  DispatchMessageA(m);
  return TRUE;
}

LRESULT WINAPI SendDlgItemMessageA(HWND dlg, int id, UINT msg, WPARAM wp, LPARAM lp) {
  HWND c = GetDlgItem(dlg, id);
  return c ? SendMessageA(c, msg, wp, lp) : 0;
}

BOOL WINAPI SetDlgItemTextA(HWND dlg, int id, LPCSTR text) {
  HWND c = GetDlgItem(dlg, id);
  return c ? SetWindowTextA(c, text) : FALSE;
}

UINT WINAPI GetDlgItemTextA(HWND dlg, int id, LPSTR buf, int size) {
  if (buf && size > 0) buf[0] = 0;
  HWND c = GetDlgItem(dlg, id);
  return c ? static_cast<UINT>(GetWindowTextA(c, buf, size)) : 0;
}

BOOL WINAPI SetDlgItemInt(HWND dlg, int id, UINT value, BOOL is_signed) {
  std::string s = is_signed ? std::to_string(static_cast<int>(value)) : std::to_string(value);
  return SetDlgItemTextA(dlg, id, s.c_str());
}

UINT WINAPI GetDlgItemInt(HWND dlg, int id, BOOL* ok, BOOL is_signed) {
  char buf[64];
  if (ok) *ok = FALSE;
  GetDlgItemTextA(dlg, id, buf, sizeof buf);
  char* p = buf;
  while (*p == ' ') ++p;
  char* end = nullptr;
  long long v = std::strtoll(p, &end, 10);
  if (end == p || (!is_signed && *p == '-')) return 0;
  while (*end == ' ') ++end;
  if (*end) return 0;
  if (is_signed ? (v < INT32_MIN || v > INT32_MAX) : (v > UINT32_MAX)) return 0;
  if (ok) *ok = TRUE;
  return static_cast<UINT>(v);
}

BOOL WINAPI CheckDlgButton(HWND dlg, int id, UINT check) {
  HWND c = GetDlgItem(dlg, id);
  if (!c) return FALSE;
  SendMessageA(c, BM_SETCHECK, check, 0);
  return TRUE;
}

UINT WINAPI IsDlgButtonChecked(HWND dlg, int id) {
  HWND c = GetDlgItem(dlg, id);
  return c ? static_cast<UINT>(SendMessageA(c, BM_GETCHECK, 0, 0)) : 0;
}

BOOL WINAPI CheckRadioButton(HWND dlg, int first, int last, int check) {
  for (int id = first; id <= last; ++id)
    if (HWND c = GetDlgItem(dlg, id)) SendMessageA(c, BM_SETCHECK, id == check ? BST_CHECKED : BST_UNCHECKED, 0);
  return TRUE;
}

BOOL WINAPI MapDialogRect(HWND dlg, LPRECT r) {
  auto s = state_of(dlg);
  if (!s || !r) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return FALSE;
  }
  r->left = MulDiv(r->left, s->base_x, 4);
  r->right = MulDiv(r->right, s->base_x, 4);
  r->top = MulDiv(r->top, s->base_y, 8);
  r->bottom = MulDiv(r->bottom, s->base_y, 8);
  return TRUE;
}

// The base units of the system font, measured once as for a dialog's font.
LONG WINAPI GetDialogBaseUnits(void) {
  static const LONG units = [] {
    int bx = 8, by = 16;
    base_units(static_cast<HFONT>(GetStockObject(SYSTEM_FONT)), bx, by);
    return MAKELONG(bx, by);
  }();
  return units;
}

HWND WINAPI GetNextDlgTabItem(HWND dlg, HWND ctl, BOOL back) { return next_tab(dlg, ctl, back != 0); }

HWND WINAPI GetNextDlgGroupItem(HWND dlg, HWND ctl, BOOL back) {
  auto v = controls_of(dlg);
  auto it = std::find(v.begin(), v.end(), ctl);
  if (it == v.end()) return nullptr;
  // The group runs from a WS_GROUP control up to the next one.
  size_t i = static_cast<size_t>(it - v.begin());
  size_t start = i;
  while (start > 0 && !(GetWindowLongA(v[start], GWL_STYLE) & WS_GROUP)) --start;
  size_t end = i + 1;
  while (end < v.size() && !(GetWindowLongA(v[end], GWL_STYLE) & WS_GROUP)) ++end;
  size_t n = end - start;
  for (size_t k = 1; k < n; ++k) {
    size_t j = start + (back ? (i - start + n - k) % n : (i - start + k) % n);
    LONG s = GetWindowLongA(v[j], GWL_STYLE);
    if ((s & WS_VISIBLE) && !(s & WS_DISABLED)) return v[j];
  }
  return ctl;
}

}  // extern "C"

namespace user32 {
namespace {
LRESULT CALLBACK dialog_class_proc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
  return DefDlgProcA(hwnd, msg, wp, lp);
}
}  // namespace
WNDPROC dialog_class_procedure() { return dialog_class_proc; }
}  // namespace user32
