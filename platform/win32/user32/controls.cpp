// The built-in control classes: Button, Static and Edit, and the dialog class.
// Their state lives in the process that owns them; tools read it with the
// controls' own messages, and a person's click or typing is the same message
// a mouse or keyboard would cause.
#include <algorithm>
#include <cstring>
#include <map>
#include <mutex>
#include <vector>

#include "user32.h"

namespace user32 {
WNDPROC dialog_class_procedure();  // dialog.cpp

namespace {

struct ControlState {
  UINT check = 0;
  bool pushed = false;
  bool tracking = false;  // pressed with the mouse, not yet released
  HANDLE image = nullptr;
  WPARAM image_type = 0;
  HFONT font = nullptr;
  UINT limit = 30000;
  DWORD sel_start = 0, sel_end = 0;
};

std::mutex g_lock;
std::map<uint32_t, ControlState> g_controls;

ControlState get(HWND h) {
  std::lock_guard l(g_lock);
  return g_controls[hv(h)];
}
template <class F>
void set(HWND h, F f) {
  std::lock_guard l(g_lock);
  f(g_controls[hv(h)]);
}
void forget(HWND h) {
  std::lock_guard l(g_lock);
  g_controls.erase(hv(h));
}

ControlLook look_of(HWND h) {
  ControlState s = get(h);
  return ControlLook{s.check, s.pushed, s.image, s.image_type, s.font, s.sel_start, s.sel_end};
}

// A control's WM_PAINT: its whole picture, background included.
LRESULT paint(HWND h, void (*draw)(HWND, HDC, const ControlLook&)) {
  PAINTSTRUCT ps;
  HDC hdc = BeginPaint(h, &ps);
  if (hdc) draw(h, hdc, look_of(h));
  EndPaint(h, &ps);
  return 0;
}

// Messages after which a control looks different: it is drawn again. A
// button's check and pushed states are drawn at once when they change.
bool changes_look(UINT msg) {
  switch (msg) {
    case WM_SETTEXT: case WM_ENABLE: case WM_SETFOCUS: case WM_KILLFOCUS: case WM_LBUTTONDOWN:
    case WM_LBUTTONUP: case WM_KEYDOWN: case WM_KEYUP: case WM_CHAR:
    case BM_SETSTYLE: case BM_SETIMAGE: case BM_CLICK: case STM_SETICON: case STM_SETIMAGE: case EM_SETSEL:
    case EM_REPLACESEL: case EM_SETREADONLY: case WM_STYLECHANGED:
      return true;
  }
  return false;
}

// Push buttons of a dialog look default by where the focus is: a move of the
// focus among them changes more than one.
void redraw_push_buttons(HWND h) {
  HWND parent = GetParent(h);
  if (!parent) return;
  for (HWND c = GetWindow(parent, GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT)) {
    char cls[16] = {};
    GetClassNameA(c, cls, sizeof cls);
    DWORD t = static_cast<DWORD>(GetWindowLongA(c, GWL_STYLE)) & BS_TYPEMASK;
    if (c != h && !std::strcmp(cls, "Button") && (t == BS_PUSHBUTTON || t == BS_DEFPUSHBUTTON))
      InvalidateRect(c, nullptr, FALSE);
  }
}

void notify(HWND h, WORD code) {
  HWND parent = GetParent(h);
  if (parent)
    send_message(parent, WM_COMMAND, MAKEWPARAM(GetDlgCtrlID(h), code), static_cast<LPARAM>(value_of(h)));
}

// Messages every control answers the same way; true when handled.
bool common(HWND h, UINT msg, WPARAM wp, LPARAM lp, LRESULT& r) {
  switch (msg) {
    case WM_SETFONT:
      set(h, [&](ControlState& s) { s.font = reinterpret_cast<HFONT>(wp); });
      if (LOWORD(lp)) InvalidateRect(h, nullptr, TRUE);  // redraw now in the new font
      r = 0;
      return true;
    case WM_GETFONT:
      r = static_cast<LRESULT>(value_of(get(h).font));
      return true;
    case WM_NCDESTROY:
      forget(h);
      return false;
  }
  return false;
}

// ---- Button --------------------------------------------------------------------

UINT button_type(HWND h) { return static_cast<UINT>(GetWindowLongA(h, GWL_STYLE)) & BS_TYPEMASK; }

bool is_check_type(UINT t) {
  return t == BS_CHECKBOX || t == BS_AUTOCHECKBOX || t == BS_3STATE || t == BS_AUTO3STATE ||
         t == BS_RADIOBUTTON || t == BS_AUTORADIOBUTTON;
}

// The highest state a kind of button has: a two-state box is checked at most.
UINT max_check(UINT t) { return (t == BS_3STATE || t == BS_AUTO3STATE) ? BST_INDETERMINATE : BST_CHECKED; }

// A change of state shows at once, not at the next WM_PAINT: the button is
// drawn into its own DC now (asking its parent for its colours, or to draw it
// when it is owner-drawn), as Windows does.
void repaint_now(HWND h) {
  if (!IsWindowVisible(h)) return;
  if (HDC dc = GetDC(h)) {
    paint_button(h, dc, look_of(h));
    ReleaseDC(h, dc);
  }
}

// Pushed in or out: BM_SETSTATE, sent only for a change, as Windows sends it.
void set_pushed(HWND h, bool pushed) {
  if (get(h).pushed != pushed) send_message(h, BM_SETSTATE, pushed, 0);
}

// Whether a point in client coordinates (a mouse message's lParam) is on the button.
bool inside(HWND h, LPARAM lp) {
  RECT r{};
  GetClientRect(h, &r);
  POINT pt{static_cast<short>(LOWORD(lp)), static_cast<short>(HIWORD(lp))};
  return PtInRect(&r, pt) != FALSE;
}

// The controls of the radio button's group: from the control with WS_GROUP
// at or before it up to the next one, in the parent's order.
std::vector<HWND> group_of(HWND h) {
  HWND parent = GetParent(h);
  std::vector<HWND> all;
  for (HWND c = parent ? GetWindow(parent, GW_CHILD) : nullptr; c; c = GetWindow(c, GW_HWNDNEXT))
    all.push_back(c);
  auto it = std::find(all.begin(), all.end(), h);
  if (it == all.end()) return {h};
  auto first = it;
  while (first != all.begin() && !(GetWindowLongA(*first, GWL_STYLE) & WS_GROUP)) --first;
  auto last = it + 1;
  while (last != all.end() && !(GetWindowLongA(*last, GWL_STYLE) & WS_GROUP)) ++last;
  return std::vector<HWND>(first, last);
}

// A completed click: an automatic button changes its state (an automatic
// radio button is checked and unchecks the others of its group), the capture
// taken at the press ends, then the parent hears of it.
void clicked(HWND h) {
  UINT t = button_type(h);
  if (t == BS_GROUPBOX) return;
  UINT check = get(h).check;
  if (t == BS_AUTOCHECKBOX) {
    send_message(h, BM_SETCHECK, check ? BST_UNCHECKED : BST_CHECKED, 0);
  } else if (t == BS_AUTO3STATE) {
    send_message(h, BM_SETCHECK, (check + 1) % 3, 0);
  } else if (t == BS_AUTORADIOBUTTON) {
    send_message(h, BM_SETCHECK, BST_CHECKED, 0);
    for (HWND c : group_of(h))
      if (c != h && (send_message(c, WM_GETDLGCODE, 0, 0) & DLGC_RADIOBUTTON))
        send_message(c, BM_SETCHECK, BST_UNCHECKED, 0);
  }
  if (GetCapture() == h) ReleaseCapture();
  notify(h, BN_CLICKED);
}

LRESULT button_messages(HWND h, UINT msg, WPARAM wp, LPARAM lp);

LRESULT CALLBACK button_proc(HWND h, UINT msg, WPARAM wp, LPARAM lp) {
  LRESULT r = button_messages(h, msg, wp, lp);
  if (changes_look(msg) && IsWindow(h)) {
    InvalidateRect(h, nullptr, FALSE);
    if (msg == WM_SETFOCUS || msg == WM_KILLFOCUS) redraw_push_buttons(h);
  }
  return r;
}

LRESULT button_messages(HWND h, UINT msg, WPARAM wp, LPARAM lp) {
  LRESULT r = 0;
  if (common(h, msg, wp, lp, r)) return r;
  switch (msg) {
    case BM_GETCHECK:
      return is_check_type(button_type(h)) ? get(h).check : 0;
    case BM_SETCHECK: {
      UINT t = button_type(h);
      if (!is_check_type(t)) return 0;
      // Held to what the kind of button has: SetCheck(-1) checks a two-state box.
      UINT check = std::min<UINT>(static_cast<UINT>(wp), max_check(t));
      bool changed = false;
      set(h, [&](ControlState& s) {
        changed = s.check != check;
        s.check = check;
      });
      if (changed) repaint_now(h);
      return 0;
    }
    case BM_GETSTATE: {
      ControlState s = get(h);
      return s.check | (s.pushed ? BST_PUSHED : 0);
    }
    case BM_SETSTATE: {
      bool changed = false;
      set(h, [&](ControlState& s) {
        changed = s.pushed != (wp != 0);
        s.pushed = wp != 0;
      });
      if (changed) repaint_now(h);
      return 0;
    }
    case BM_SETSTYLE: {
      LONG style = GetWindowLongA(h, GWL_STYLE);
      SetWindowLongA(h, GWL_STYLE, static_cast<LONG>((style & ~0xFFFFL) | (wp & 0xFFFF)));
      return 0;
    }
    case BM_SETIMAGE: {
      if (wp != IMAGE_ICON && wp != IMAGE_BITMAP) return 0;
      HANDLE prev = nullptr;
      set(h, [&](ControlState& s) {
        prev = s.image;
        s.image = reinterpret_cast<HANDLE>(lp);
        s.image_type = wp;
      });
      return static_cast<LRESULT>(value_of(prev));
    }
    case BM_GETIMAGE: {
      ControlState s = get(h);
      return s.image_type == wp ? static_cast<LRESULT>(value_of(s.image)) : 0;
    }
    case BM_CLICK:
      // As a mouse would: press and release over the button.
      send_message(h, WM_LBUTTONDOWN, 0, 0);
      send_message(h, WM_LBUTTONUP, 0, 0);
      return 0;
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK:  // a quick second press is a press like any other
      if (!IsWindowEnabled(h) || button_type(h) == BS_GROUPBOX) return 0;
      // The button holds the mouse until it is released, pushed in while
      // the pointer is over it.
      set(h, [](ControlState& s) { s.tracking = true; });
      SetCapture(h);
      if (GetFocus() != h) SetFocus(h);
      set_pushed(h, true);
      return 0;
    case WM_MOUSEMOVE:
      if (get(h).tracking && GetCapture() == h) set_pushed(h, inside(h, lp));
      return 0;
    case WM_LBUTTONUP: {
      ControlState s = get(h);
      if (!s.tracking) return 0;
      // Released over it: a click, which ends the capture before the parent
      // hears of it; elsewhere the press is taken back.
      set(h, [](ControlState& st) { st.tracking = false; });
      bool in = inside(h, lp);
      set_pushed(h, false);
      if (in && IsWindow(h) && IsWindowEnabled(h)) clicked(h);
      if (IsWindow(h) && GetCapture() == h) ReleaseCapture();
      return 0;
    }
    case WM_CAPTURECHANGED:
      if (get(h).tracking) {
        set(h, [](ControlState& st) { st.tracking = false; });
        set_pushed(h, false);  // the press is lost
      }
      return 0;
    case WM_KEYDOWN:
      if (wp == ' ' && IsWindowEnabled(h)) clicked(h);
      return 0;
    case WM_GETDLGCODE:
      switch (button_type(h)) {
        case BS_DEFPUSHBUTTON: return DLGC_BUTTON | DLGC_DEFPUSHBUTTON;
        case BS_PUSHBUTTON: case BS_OWNERDRAW: return DLGC_BUTTON | DLGC_UNDEFPUSHBUTTON;
        case BS_RADIOBUTTON: case BS_AUTORADIOBUTTON: return DLGC_BUTTON | DLGC_RADIOBUTTON;
        case BS_GROUPBOX: return DLGC_STATIC;
      }
      return DLGC_BUTTON;
    case WM_NCHITTEST:
      return button_type(h) == BS_GROUPBOX ? -1 /* HTTRANSPARENT */ : 1 /* HTCLIENT */;
    case WM_PAINT:
      return paint(h, paint_button);  // an owner-drawn one asks its parent to draw
    case WM_ERASEBKGND:
      return TRUE;  // painted whole in WM_PAINT
  }
  return DefWindowProcA(h, msg, wp, lp);
}

// ---- Static --------------------------------------------------------------------

LRESULT static_messages(HWND h, UINT msg, WPARAM wp, LPARAM lp);

LRESULT CALLBACK static_proc(HWND h, UINT msg, WPARAM wp, LPARAM lp) {
  LRESULT r = static_messages(h, msg, wp, lp);
  if (changes_look(msg) && IsWindow(h)) InvalidateRect(h, nullptr, FALSE);
  return r;
}

LRESULT static_messages(HWND h, UINT msg, WPARAM wp, LPARAM lp) {
  LRESULT r = 0;
  if (common(h, msg, wp, lp, r)) return r;
  switch (msg) {
    case STM_SETICON:
    case STM_SETIMAGE: {
      HANDLE prev = nullptr;
      HANDLE img = reinterpret_cast<HANDLE>(msg == STM_SETICON ? wp : static_cast<WPARAM>(lp));
      set(h, [&](ControlState& s) {
        prev = s.image;
        s.image = img;
      });
      return static_cast<LRESULT>(value_of(prev));
    }
    case STM_GETICON:
    case STM_GETIMAGE:
      return static_cast<LRESULT>(value_of(get(h).image));
    case WM_GETDLGCODE:
      return DLGC_STATIC;
    case WM_NCHITTEST:
      return (GetWindowLongA(h, GWL_STYLE) & SS_NOTIFY) ? 1 : -1;
    case WM_PAINT:
      return paint(h, paint_static);
    case WM_ERASEBKGND:
      return TRUE;
  }
  return DefWindowProcA(h, msg, wp, lp);
}

// ---- Edit (single line) ------------------------------------------------------------

std::string text_of(HWND h) {
  auto info = window_info(h);
  return info ? info->title : std::string();
}

void replace_text(HWND h, const std::string& text) {
  DefWindowProcA(h, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text.c_str()));
  set(h, [&](ControlState& s) { s.sel_start = s.sel_end = static_cast<DWORD>(text.size()); });
  notify(h, EN_UPDATE);
  notify(h, EN_CHANGE);
}

LRESULT edit_messages(HWND h, UINT msg, WPARAM wp, LPARAM lp);

LRESULT CALLBACK edit_proc(HWND h, UINT msg, WPARAM wp, LPARAM lp) {
  LRESULT r = edit_messages(h, msg, wp, lp);
  if (changes_look(msg) && IsWindow(h)) InvalidateRect(h, nullptr, FALSE);
  return r;
}

LRESULT edit_messages(HWND h, UINT msg, WPARAM wp, LPARAM lp) {
  LRESULT r = 0;
  if (common(h, msg, wp, lp, r)) return r;
  switch (msg) {
    case WM_SETTEXT: {
      std::string t = lp ? reinterpret_cast<LPCSTR>(lp) : "";
      replace_text(h, t);
      return TRUE;
    }
    case WM_CHAR: {
      LONG style = GetWindowLongA(h, GWL_STYLE);
      if (style & ES_READONLY) return 0;
      std::string t = text_of(h);
      if (wp == 8 /* backspace */) {
        if (t.empty()) return 0;
        t.pop_back();
      } else if (wp >= 0x20 && wp != 0x7F) {
        if ((style & ES_NUMBER) && (wp < '0' || wp > '9')) return 0;
        if (t.size() >= get(h).limit) {
          notify(h, EN_MAXTEXT);
          return 0;
        }
        char c = static_cast<char>(wp);
        if (style & ES_UPPERCASE) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        if (style & ES_LOWERCASE) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        t += c;
      } else {
        return 0;
      }
      replace_text(h, t);
      return 0;
    }
    case EM_LIMITTEXT:
      set(h, [&](ControlState& s) { s.limit = wp ? static_cast<UINT>(wp) : 0x7FFFFFFE; });
      return 0;
    case EM_GETLIMITTEXT:
      return static_cast<LRESULT>(get(h).limit);
    case EM_GETSEL: {
      ControlState s = get(h);
      if (wp) *reinterpret_cast<DWORD*>(wp) = s.sel_start;
      if (lp) *reinterpret_cast<DWORD*>(lp) = s.sel_end;
      return MAKELONG(s.sel_start, s.sel_end);
    }
    case EM_SETSEL: {
      DWORD n = static_cast<DWORD>(text_of(h).size());
      int a = static_cast<int>(wp), b = static_cast<int>(lp);
      DWORD start = a < 0 ? n : std::min<DWORD>(static_cast<DWORD>(a), n);
      DWORD end = b < 0 ? n : std::min<DWORD>(static_cast<DWORD>(b), n);
      set(h, [&](ControlState& s) {
        s.sel_start = std::min(start, end);
        s.sel_end = std::max(start, end);
      });
      return 0;
    }
    case EM_REPLACESEL: {
      std::string t = text_of(h);
      ControlState s = get(h);
      size_t a = std::min<size_t>(s.sel_start, t.size()), b = std::min<size_t>(s.sel_end, t.size());
      std::string ins = lp ? reinterpret_cast<LPCSTR>(lp) : "";
      replace_text(h, t.substr(0, a) + ins + t.substr(b));
      return 0;
    }
    case EM_SETREADONLY: {
      LONG style = GetWindowLongA(h, GWL_STYLE);
      SetWindowLongA(h, GWL_STYLE, wp ? (style | ES_READONLY) : (style & ~ES_READONLY));
      return TRUE;
    }
    case WM_GETDLGCODE:
      return DLGC_WANTCHARS | DLGC_HASSETSEL | DLGC_WANTARROWS;
    case WM_PAINT:
      return paint(h, paint_edit);
    case WM_ERASEBKGND:
      return TRUE;
  }
  return DefWindowProcA(h, msg, wp, lp);
}

void register_one(const char* name, WNDPROC proc, int extra, UINT style) {
  WNDCLASSA wc{};
  wc.style = style | CS_GLOBALCLASS;
  wc.lpfnWndProc = proc;
  wc.cbWndExtra = extra;
  wc.lpszClassName = name;
  RegisterClassA(&wc);
}

}  // namespace

void ensure_builtin_classes() {
  static std::once_flag once;
  std::call_once(once, [] {
    register_one("Button", button_proc, 0, CS_DBLCLKS | CS_PARENTDC);
    register_one("Static", static_proc, 0, CS_PARENTDC);
    register_one("Edit", edit_proc, 0, CS_DBLCLKS | CS_PARENTDC);
    register_one("#32770", dialog_class_procedure(), DLGWINDOWEXTRA, CS_SAVEBITS | CS_DBLCLKS);
  });
}

}  // namespace user32
