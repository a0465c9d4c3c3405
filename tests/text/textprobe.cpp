// textprobe: draws text with the GDI and user32 text calls into a window,
// as a program of the machine would, and logs what the calls returned, so a
// test can check the pixels of the window's capture against them.
//
//   textprobe window W H OP...   a W x H white pop-up that runs the OPs on
//                                every paint, then its message loop
//   textprobe metrics OP...      runs the OPs on a memory DC and ends
//   textprobe dialog STYLE POINTS FACE
//                                a dialog from a template in memory (STYLE in
//                                hex, with a FONT entry when POINTS > 0) with
//                                one static at 10,10 40x8; logs its units and fonts
//
// OPs (fields separated by ':'; the text is the last field, with \n, \t,
// \\ and \xNN for any byte):
//   font:FACE:HEIGHT:WEIGHT[:iu]   CreateFontA (i italic, u underline) and select it
//   stock:N                        select stock object N
//   color:RRGGBB  bk:RRGGBB  mode:opaque|transparent  align:N
//   text:X:Y:TEXT                  TextOutA
//   ext:X:Y:OPTIONS:L:T:R:B:TEXT   ExtTextOutA with a rectangle
//   dt:FLAGS:L:T:R:B:TEXT          DrawTextA (FLAGS in hex); logs the
//                                  DT_CALCRECT rectangle and both results
//   tm                             logs the selected font's metrics and face
//   extent:TEXT                    logs GetTextExtentPoint32A
//   widths:TEXT                    logs GetTextExtentExPointA's ends, byte by byte
//   errors                         calls with bad arguments; logs "err NAME RESULT"
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <string>
#include <vector>

#include "windows.h"

namespace {

void log(const std::string& text) { OutputDebugStringA(text.c_str()); }

std::string fmt(const char* f, ...) __attribute__((format(printf, 1, 2)));
std::string fmt(const char* f, ...) {
  char buf[1024];
  va_list ap;
  va_start(ap, f);
  vsnprintf(buf, sizeof buf, f, ap);
  va_end(ap);
  return buf;
}

std::vector<std::string> split(const std::string& s, size_t fields) {
  std::vector<std::string> out;
  size_t at = 0;
  while (out.size() + 1 < fields) {
    size_t c = s.find(':', at);
    if (c == std::string::npos) break;
    out.push_back(s.substr(at, c - at));
    at = c + 1;
  }
  out.push_back(s.substr(at));
  return out;
}

std::string unescape(const std::string& s) {
  std::string out;
  for (size_t i = 0; i < s.size(); ++i) {
    if (s[i] != '\\' || i + 1 >= s.size()) {
      out += s[i];
      continue;
    }
    char c = s[++i];
    if (c == 'n') out += '\n';
    else if (c == 'r') out += '\r';
    else if (c == 't') out += '\t';
    else if (c == 'x' && i + 2 < s.size()) {
      out += static_cast<char>(strtol(s.substr(i + 1, 2).c_str(), nullptr, 16));
      i += 2;
    } else out += c;
  }
  return out;
}

COLORREF color(const std::string& hex) {
  unsigned long v = strtoul(hex.c_str(), nullptr, 16);
  return RGB((v >> 16) & 0xFF, (v >> 8) & 0xFF, v & 0xFF);
}

std::vector<std::string> g_ops;
std::vector<HFONT> g_fonts;
bool g_logged = false;  // the first paint logs; later ones only draw

// Bad arguments get a failure, never a crash; a deleted font leaves the DC
// drawing with the system font.
void errors(HDC hdc) {
  HDC bad = reinterpret_cast<HDC>(0x1234);
  RECT r{0, 0, 50, 20};
  TEXTMETRICA tm;
  SIZE sz;
  log(fmt("err textout-bad-dc %d", TextOutA(bad, 0, 0, "x", 1)));
  log(fmt("err textout-null-text %d", TextOutA(hdc, 0, 0, nullptr, 3)));
  log(fmt("err textout-negative %d", TextOutA(hdc, 0, 0, "x", -2)));
  log(fmt("err metrics-null %d", GetTextMetricsA(hdc, nullptr)));
  log(fmt("err extent-null-size %d", GetTextExtentPoint32A(hdc, "x", 1, nullptr)));
  log(fmt("err drawtext-null-rect %d", DrawTextA(hdc, "x", 1, nullptr, 0)));
  log(fmt("err drawtext-count %d", DrawTextA(hdc, "x", -5, &r, 0)));
  log(fmt("err drawtext-bad-dc %d", DrawTextA(bad, "x", 1, &r, 0)));
  log(fmt("err createfont-null %d", CreateFontIndirectA(nullptr) != nullptr));
  log(fmt("err bkmode %d", SetBkMode(hdc, 7)));
  log(fmt("err textcolor-bad-dc %d", SetTextColor(bad, 0) == CLR_INVALID));
  // Extreme heights are realized at a size that can be drawn.
  HFONT huge = CreateFontA(-2147483647 - 1, 0, 0, 0, 400, 0, 0, 0, 0, 0, 0, 0, 0, "Tahoma");
  HGDIOBJ old = SelectObject(hdc, huge);
  BOOL ok = GetTextMetricsA(hdc, &tm);
  log(fmt("err huge-font %d %d", ok, tm.tmHeight > 0 && tm.tmHeight < 2000));
  // A font deleted while selected: the DC goes on with the system font.
  log(fmt("err delete-selected %d", DeleteObject(huge)));
  ok = GetTextExtentPoint32A(hdc, "x", 1, &sz);
  log(fmt("err after-delete %d %ld", ok, sz.cy));
  SelectObject(hdc, old);
  LOGFONTA lf;
  HFONT f = CreateFontA(-11, 0, 0, 0, 700, 0, 0, 0, 0, 0, 0, 0, 0, "Tahoma");
  int n = GetObjectA(f, sizeof lf, &lf);
  log(fmt("err getobject %d %ld %ld %s", n, lf.lfHeight, lf.lfWeight, lf.lfFaceName));
  log(fmt("err getobject-size %d", GetObjectA(f, 0, nullptr)));
  DeleteObject(f);
}

void run_ops(HDC hdc, bool logging) {
  for (const std::string& op : g_ops) {
    std::string verb = op.substr(0, op.find(':'));
    if (verb == "font") {
      auto f = split(op, 5);
      std::string style = f.size() > 4 ? f[4] : "";
      HFONT h = CreateFontA(atoi(f[2].c_str()), 0, 0, 0, atoi(f[3].c_str()), style.find('i') != std::string::npos,
                            style.find('u') != std::string::npos, 0, DEFAULT_CHARSET, 0, 0, 0, 0, f[1].c_str());
      g_fonts.push_back(h);
      SelectObject(hdc, h);
    } else if (verb == "stock") {
      SelectObject(hdc, GetStockObject(atoi(op.c_str() + 6)));
    } else if (verb == "color") {
      SetTextColor(hdc, color(op.substr(6)));
    } else if (verb == "bk") {
      SetBkColor(hdc, color(op.substr(3)));
    } else if (verb == "mode") {
      SetBkMode(hdc, op.substr(5) == "opaque" ? OPAQUE : TRANSPARENT);
    } else if (verb == "align") {
      SetTextAlign(hdc, static_cast<UINT>(atoi(op.c_str() + 6)));
    } else if (verb == "text") {
      auto f = split(op, 4);
      std::string t = unescape(f[3]);
      BOOL ok = TextOutA(hdc, atoi(f[1].c_str()), atoi(f[2].c_str()), t.c_str(), static_cast<int>(t.size()));
      if (logging) log(fmt("text %d", ok));
    } else if (verb == "ext") {
      auto f = split(op, 9);
      std::string t = unescape(f[8]);
      RECT r{atoi(f[4].c_str()), atoi(f[5].c_str()), atoi(f[6].c_str()), atoi(f[7].c_str())};
      BOOL ok = ExtTextOutA(hdc, atoi(f[1].c_str()), atoi(f[2].c_str()), static_cast<UINT>(atoi(f[3].c_str())), &r,
                            t.c_str(), static_cast<UINT>(t.size()), nullptr);
      if (logging) log(fmt("ext %d", ok));
    } else if (verb == "dt") {
      auto f = split(op, 7);
      std::string t = unescape(f[6]);
      UINT flags = static_cast<UINT>(strtoul(f[1].c_str(), nullptr, 16));
      RECT r{atoi(f[2].c_str()), atoi(f[3].c_str()), atoi(f[4].c_str()), atoi(f[5].c_str())};
      RECT calc = r;
      int h1 = DrawTextA(hdc, t.c_str(), -1, &calc, flags | DT_CALCRECT);
      int h2 = DrawTextA(hdc, t.c_str(), -1, &r, flags);
      if (logging) log(fmt("dt %d %d calc %ld %ld %ld %ld", h1, h2, calc.left, calc.top, calc.right, calc.bottom));
    } else if (verb == "tm" && logging) {
      TEXTMETRICA tm;
      char face[64] = {};
      GetTextMetricsA(hdc, &tm);
      GetTextFaceA(hdc, sizeof face, face);
      log(fmt("tm %s|%ld %ld %ld %ld %ld %ld %ld %ld %u %u", face, tm.tmHeight, tm.tmAscent, tm.tmDescent,
              tm.tmInternalLeading, tm.tmExternalLeading, tm.tmAveCharWidth, tm.tmMaxCharWidth, tm.tmWeight,
              tm.tmPitchAndFamily, tm.tmCharSet));
    } else if (verb == "extent" && logging) {
      std::string t = unescape(op.substr(7));
      SIZE sz{};
      BOOL ok = GetTextExtentPoint32A(hdc, t.c_str(), static_cast<int>(t.size()), &sz);
      log(fmt("extent %d %ld %ld", ok, sz.cx, sz.cy));
    } else if (verb == "errors" && logging) {
      errors(hdc);
    } else if (verb == "widths" && logging) {
      std::string t = unescape(op.substr(7));
      std::vector<int> dx(t.size() + 1, -1);
      SIZE sz{};
      GetTextExtentExPointA(hdc, t.c_str(), static_cast<int>(t.size()), 0, nullptr, dx.data(), &sz);
      std::string line = "widths";
      for (size_t i = 0; i < t.size(); ++i) line += fmt(" %d", dx[i]);
      log(line);
    }
  }
}

LRESULT CALLBACK proc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
  if (msg == WM_PAINT) {
    PAINTSTRUCT ps;
    HDC hdc = BeginPaint(hwnd, &ps);
    run_ops(hdc, !g_logged);
    if (!g_logged) log("painted");
    g_logged = true;
    EndPaint(hwnd, &ps);
    return 0;
  }
  if (msg == WM_DESTROY) PostQuitMessage(0);
  return DefWindowProcA(hwnd, msg, wp, lp);
}

// A DLGTEMPLATE in memory: the header, the font entry, one static control.
std::vector<WORD> dialog_template(DWORD style, WORD points, const char* face) {
  std::vector<WORD> t;
  auto dword = [&](DWORD d) {
    t.push_back(LOWORD(d));
    t.push_back(HIWORD(d));
  };
  auto text = [&](const char* s) {
    for (; *s; ++s) t.push_back(static_cast<unsigned char>(*s));
    t.push_back(0);
  };
  dword(style | (points ? DS_SETFONT : 0));
  dword(0);
  t.insert(t.end(), {1, 0, 0, 100, 50, 0, 0});  // one item, x, y, cx, cy, no menu, the dialog class
  text("probe");
  if (points) {
    t.push_back(points);
    text(face);
  }
  if (t.size() % 2) t.push_back(0);  // items start on a DWORD
  dword(WS_CHILD | WS_VISIBLE | SS_LEFT);
  dword(0);
  t.insert(t.end(), {10, 10, 40, 8, 100, 0xFFFF, 0x0082});
  text("Label");
  t.push_back(0);
  return t;
}

INT_PTR CALLBACK dialog_proc(HWND, UINT msg, WPARAM, LPARAM) { return msg == WM_INITDIALOG; }

void dialog(DWORD style, WORD points, const char* face) {
  std::vector<WORD> t = dialog_template(style, points, face);
  HWND dlg = CreateDialogIndirectParamA(GetModuleHandleA(nullptr), reinterpret_cast<LPCDLGTEMPLATEA>(t.data()),
                                        nullptr, dialog_proc, 0);
  LONG base = GetDialogBaseUnits();
  log(fmt("dlg base %d %d", LOWORD(base), HIWORD(base)));
  RECT r{10, 10, 50, 18};
  MapDialogRect(dlg, &r);
  log(fmt("dlg map %ld %ld %ld %ld", r.left, r.top, r.right, r.bottom));
  HWND label = GetDlgItem(dlg, 100);
  RECT c;
  GetWindowRect(label, &c);
  POINT a{c.left, c.top}, b{c.right, c.bottom};
  ScreenToClient(dlg, &a);
  ScreenToClient(dlg, &b);
  log(fmt("dlg ctl %ld %ld %ld %ld", a.x, a.y, b.x, b.y));
  HFONT font = reinterpret_cast<HFONT>(SendMessageA(dlg, WM_GETFONT, 0, 0));
  LOGFONTA lf;
  if (font && GetObjectA(font, sizeof lf, &lf)) {
    HDC dc = GetDC(dlg);
    HGDIOBJ old = SelectObject(dc, font);
    char realized[64] = {};
    GetTextFaceA(dc, sizeof realized, realized);
    SelectObject(dc, old);
    ReleaseDC(dlg, dc);
    log(fmt("dlg font %s %ld %s", lf.lfFaceName, lf.lfHeight, realized));
  } else {
    log("dlg font none");
  }
  log(fmt("dlg same %d", SendMessageA(label, WM_GETFONT, 0, 0) == reinterpret_cast<LRESULT>(font)));
  DestroyWindow(dlg);
  log(fmt("dlg deleted %d", font ? GetObjectType(font) == 0 : 1));
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) return 2;
  std::string cmd = argv[1];
  int first = cmd == "window" ? 4 : cmd == "dialog" ? argc : 2;
  if (cmd == "window" && argc < 4) return 2;
  for (int i = first; i < argc; ++i) g_ops.push_back(argv[i]);
  if (cmd == "dialog" && argc == 5) {
    dialog(static_cast<DWORD>(strtoul(argv[2], nullptr, 16)), static_cast<WORD>(atoi(argv[3])), argv[4]);
  } else if (cmd == "metrics") {
    HDC dc = CreateCompatibleDC(nullptr);
    run_ops(dc, true);
    DeleteDC(dc);
  } else if (cmd == "window") {
    WNDCLASSA wc;
    memset(&wc, 0, sizeof wc);
    wc.lpfnWndProc = proc;
    wc.hInstance = GetModuleHandleA(nullptr);
    wc.lpszClassName = "textprobe";
    wc.hbrBackground = reinterpret_cast<HBRUSH>(GetStockObject(WHITE_BRUSH));
    RegisterClassA(&wc);
    HWND hwnd = CreateWindowExA(0, "textprobe", "textprobe", WS_POPUP | WS_VISIBLE, 0, 0, atoi(argv[2]),
                                atoi(argv[3]), nullptr, nullptr, wc.hInstance, nullptr);
    log(fmt("hwnd 0x%lx", reinterpret_cast<unsigned long>(hwnd)));
    MSG m;
    while (GetMessageA(&m, nullptr, 0, 0) > 0) {
      TranslateMessage(&m);
      DispatchMessageA(&m);
    }
  } else {
    return 2;
  }
  for (HFONT f : g_fonts) DeleteObject(f);
  return 0;
}
