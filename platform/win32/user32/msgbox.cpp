// Message boxes: a real modal dialog of the dialog class, owned by the given
// window. The session server hears of every box (tools list, answer and log
// them) and may answer it at once when the machine is set to.
#include <algorithm>
#include <vector>

#include "dlgbuild.h"
#include "user32.h"

namespace user32 {
namespace {

using proto::Req;

struct Button {
  WORD id;
  const char* text;
};

std::vector<Button> buttons_for(UINT type) {
  switch (type & MB_TYPEMASK) {
    case MB_OK: return {{IDOK, "OK"}};
    case MB_OKCANCEL: return {{IDOK, "OK"}, {IDCANCEL, "Cancel"}};
    case MB_ABORTRETRYIGNORE: return {{IDABORT, "&Abort"}, {IDRETRY, "&Retry"}, {IDIGNORE, "&Ignore"}};
    case MB_YESNOCANCEL: return {{IDYES, "&Yes"}, {IDNO, "&No"}, {IDCANCEL, "Cancel"}};
    case MB_YESNO: return {{IDYES, "&Yes"}, {IDNO, "&No"}};
    case MB_RETRYCANCEL: return {{IDRETRY, "&Retry"}, {IDCANCEL, "Cancel"}};
    case MB_CANCELTRYCONTINUE: return {{IDCANCEL, "Cancel"}, {IDTRYAGAIN, "&Try Again"}, {IDCONTINUE, "&Continue"}};
  }
  return {};
}

bool has(const std::vector<Button>& b, UINT id) {
  return std::any_of(b.begin(), b.end(), [&](const Button& x) { return x.id == id; });
}

// The button a wanted answer means for this box: the same one, else the
// box's own way of accepting or refusing.
UINT answer_for(const std::vector<Button>& b, UINT wanted) {
  if (has(b, wanted)) return wanted;
  bool accept = wanted == IDOK || wanted == IDYES || wanted == IDRETRY || wanted == IDCONTINUE ||
                wanted == IDTRYAGAIN;
  for (UINT id : accept ? std::vector<UINT>{IDOK, IDYES, IDRETRY, IDCONTINUE, IDTRYAGAIN}
                        : std::vector<UINT>{IDCANCEL, IDNO, IDABORT, IDIGNORE})
    if (has(b, id)) return id;
  return b.front().id;
}

// The system icon an MB_ICON* style shows, 0 for none.
int icon_of(UINT type) {
  switch (type & MB_ICONMASK) {
    case MB_ICONHAND: return 32513;         // IDI_HAND
    case MB_ICONQUESTION: return 32514;     // IDI_QUESTION
    case MB_ICONEXCLAMATION: return 32515;  // IDI_EXCLAMATION
    case MB_ICONASTERISK: return 32516;     // IDI_ASTERISK
  }
  return 0;
}

constexpr int kIconId = 20, kTextId = 0xFFFF;

struct Box {
  HWND owner;
  std::string text, caption;
  UINT type;
  std::vector<Button> buttons;
  uint64_t seq = 0;
  bool logged = false;
};

// Lays the box out in pixels, as Windows does: the text wrapped and measured
// in the dialog's font, the icon at its left, the buttons in a centred row
// under both, the window sized to them and centred on the screen.
void lay_out(HWND dlg, const Box& box) {
  constexpr int kMargin = 11, kIcon = 32, kGap = 12, kButtonW = 75, kButtonH = 23, kButtonGap = 6;
  HDC hdc = GetDC(dlg);
  if (!hdc) return;
  HGDIOBJ old = SelectObject(hdc, reinterpret_cast<HGDIOBJ>(SendMessageA(dlg, WM_GETFONT, 0, 0)));
  RECT text{0, 0, GetSystemMetrics(SM_CXSCREEN) * 5 / 8, 0};
  if (!box.text.empty())
    DrawTextA(hdc, box.text.c_str(), -1, &text, DT_CALCRECT | DT_WORDBREAK | DT_EXPANDTABS | DT_NOPREFIX);
  else
    text.right = 0;
  SelectObject(hdc, old);
  int caption = caption_text_width(hdc, box.caption);
  ReleaseDC(dlg, hdc);
  int tw = text.right - text.left, th = text.bottom - text.top;
  bool icon = icon_of(box.type) != 0;
  int text_left = icon ? kMargin + kIcon + kGap : kMargin;
  // A short text sits level with the icon's middle.
  int text_top = icon && th < kIcon ? kMargin + (kIcon - th) / 2 : kMargin;
  int content_bottom = std::max(icon ? kMargin + kIcon : 0, text_top + th);
  int n = static_cast<int>(box.buttons.size());
  int row = n * kButtonW + (n - 1) * kButtonGap;
  // Wide enough for the whole title beside the close button too.
  int close = GetSystemMetrics(SM_CXSIZE) + 2;
  int cx = std::max({text_left + tw + kMargin, row + 2 * kMargin, caption + close + 2 * kMargin});
  int buttons_top = content_bottom + kGap;
  int cy = buttons_top + kButtonH + kMargin;
  RECT win{0, 0, cx, cy};
  AdjustWindowRectEx(&win, static_cast<DWORD>(GetWindowLongA(dlg, GWL_STYLE)), FALSE,
                     static_cast<DWORD>(GetWindowLongA(dlg, GWL_EXSTYLE)));
  int w = win.right - win.left, h = win.bottom - win.top;
  SetWindowPos(dlg, nullptr, (GetSystemMetrics(SM_CXSCREEN) - w) / 2, (GetSystemMetrics(SM_CYSCREEN) - h) / 2, w, h,
               SWP_NOZORDER | SWP_NOACTIVATE);
  constexpr UINT kPlace = SWP_NOZORDER | SWP_NOACTIVATE;
  if (HWND i = GetDlgItem(dlg, kIconId)) SetWindowPos(i, nullptr, kMargin, kMargin, kIcon, kIcon, kPlace);
  if (HWND t = GetDlgItem(dlg, kTextId)) SetWindowPos(t, nullptr, text_left, text_top, tw, th, kPlace);
  int x = (cx - row) / 2;
  for (const Button& b : box.buttons) {
    if (HWND bw = GetDlgItem(dlg, b.id)) SetWindowPos(bw, nullptr, x, buttons_top, kButtonW, kButtonH, kPlace);
    x += kButtonW + kButtonGap;
  }
}

INT_PTR CALLBACK box_proc(HWND dlg, UINT msg, WPARAM wp, LPARAM lp) {
  switch (msg) {
    case WM_INITDIALOG: {
      auto* box = reinterpret_cast<Box*>(lp);
      SetWindowLongA(dlg, DWL_USER, static_cast<LONG>(lp));
      SetWindowTextA(dlg, box->caption.c_str());
      SetDlgItemTextA(dlg, kTextId, box->text.c_str());
      if (int icon = icon_of(box->type))
        SendDlgItemMessageA(dlg, kIconId, STM_SETICON,
                            reinterpret_cast<WPARAM>(LoadIconA(nullptr, MAKEINTRESOURCEA(icon))), 0);
      lay_out(dlg, *box);
      proto::msgbox_open_rep p;
      if (nt::call<Req::msgbox_open>({hv(dlg), hv(box->owner), box->type, box->caption, box->text}, p)) {
        box->seq = p.seq;
        box->logged = true;
        if (p.answer) EndDialog(dlg, answer_for(box->buttons, p.answer));
      }
      // The default button has the focus, so Enter presses it.
      LRESULT def = SendMessageA(dlg, DM_GETDEFID, 0, 0);
      if (HWND b = GetDlgItem(dlg, LOWORD(def))) SendMessageA(dlg, WM_NEXTDLGCTL, reinterpret_cast<WPARAM>(b), TRUE);
      return FALSE;
    }
    case WM_COMMAND: {
      auto* box = reinterpret_cast<Box*>(GetWindowLongA(dlg, DWL_USER));
      if (!box) return FALSE;
      UINT id = LOWORD(wp);
      if (id == IDCANCEL && !has(box->buttons, IDCANCEL)) {
        // Esc closes a box with only OK, as OK; other boxes without Cancel stay.
        if ((box->type & MB_TYPEMASK) == MB_OK) EndDialog(dlg, IDOK);
        return TRUE;
      }
      if (has(box->buttons, id)) EndDialog(dlg, id);
      return TRUE;
    }
  }
  return FALSE;
}

}  // namespace
}  // namespace user32

using namespace user32;

extern "C" {

int WINAPI MessageBoxExA(HWND owner, LPCSTR text, LPCSTR caption, UINT type, WORD) {
  Box box{owner, text ? text : "", caption ? caption : "Error", type, buttons_for(type)};
  if (box.buttons.empty() || (owner && !IsWindow(owner))) {
    SetLastError(owner && !IsWindow(owner) ? ERROR_INVALID_WINDOW_HANDLE : ERROR_INVALID_PARAMETER);
    return 0;
  }
  // Size in dialog units from the text's lines.
  size_t lines = 1, longest = 0, cur = 0;
  for (char c : box.text) {
    if (c == '\n') {
      ++lines;
      longest = std::max(longest, cur);
      cur = 0;
    } else {
      ++cur;
    }
  }
  longest = std::max(longest, cur);
  short nb = static_cast<short>(box.buttons.size());
  short cx = static_cast<short>(std::clamp<size_t>(longest * 4 + 24, nb * 56 + 16, 320));
  short text_h = static_cast<short>(lines * 8);
  short cy = static_cast<short>(text_h + 14 + 14 + 14);
  UINT def = ((type & MB_DEFMASK) >> 8);
  if (def >= box.buttons.size()) def = 0;
  // The template's places are a first guess; lay_out() puts everything in
  // its place in pixels. The font is the classic scheme's message font.
  dlgbuild::Template t(WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | DS_CENTER | WS_VISIBLE,
                       (type & MB_TOPMOST) ? WS_EX_TOPMOST : 0, 0, 0, cx, cy, "", 8, "Tahoma");
  if (icon_of(type)) t.add(0x82, SS_ICON, 7, 7, 21, 20, kIconId, "");
  t.add(0x82, SS_LEFT | SS_NOPREFIX | WS_GROUP, icon_of(type) ? 36 : 10, 10, static_cast<short>(cx - 20), text_h,
        kTextId, "");
  short x = static_cast<short>((cx - nb * 56 + 6) / 2);
  for (size_t i = 0; i < box.buttons.size(); ++i) {
    DWORD style = (i == def ? BS_DEFPUSHBUTTON : BS_PUSHBUTTON) | WS_TABSTOP | (i == 0 ? WS_GROUP : 0);
    t.add(0x80, style, static_cast<short>(x + 56 * i), static_cast<short>(cy - 21), 50, 14,
          box.buttons[i].id, box.buttons[i].text);
  }
  INT_PTR r = DialogBoxIndirectParamA(nullptr, t.get(), owner, box_proc, reinterpret_cast<LPARAM>(&box));
  if (box.logged) nt::call<Req::msgbox_close>({box.seq, static_cast<uint32_t>(r > 0 ? r : 0)});
  return r > 0 ? static_cast<int>(r) : 0;
}

int WINAPI MessageBoxA(HWND owner, LPCSTR text, LPCSTR caption, UINT type) {
  return MessageBoxExA(owner, text, caption, type, 0);
}

BOOL WINAPI MessageBeep(UINT) { return TRUE; }

}  // extern "C"
