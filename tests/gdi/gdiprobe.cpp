// gdiprobe: draws into windows, runs the paint cycle, puts an icon into the
// notification area and starts programs through the shell, logging what
// happens to the debug output. A plain Win32 console program.
//
//   gdiprobe COMMAND [ARGS...]     then runs its message loop
//
// Commands:
//   picture W H [X Y]  a W x H pop-up showing a 5 x 3 picture stretched over
//                    it, at (X, Y) of the screen (default its top-left corner)
//   icon             a 40 x 40 pop-up, white background, icon 128 drawn at (4, 4)
//   lines            a 40 x 30 bordered pop-up: a green frame of its own drawn
//                    through the window DC, pens, lines and a rectangle inside
//   gallery          a 320 x 240 pop-up of the classic look's pieces: edges,
//                    frame controls, focus rectangles, system icons, menu glyphs
//   dib              SetDIBits/GetDIBits round trips for widths 1 to 4
//   order            a pop-up that waits for WM_USER+10 before its loop; logs
//                    painting, timers and WM_USER messages
//   tray             a hidden window with tray icon 7 (long tooltip, icon 128)
//   shellexec FILE [PARAMS]   ShellExecuteA with the default verb
//   folder           the Windows folder through an item id list
//   say TEXT         log TEXT and end
#include <stdio.h>
#include <string.h>

#include <string>
#include <vector>

#include "shellapi.h"
#include "shlobj.h"
#include "windows.h"

namespace {

constexpr UINT kTrayMessage = WM_APP + 0xE6;
constexpr int kPicW = 5, kPicH = 3;

void log(const std::string& text) { OutputDebugStringA(text.c_str()); }

std::string fmt(const char* f, ...) __attribute__((format(printf, 1, 2)));
std::string fmt(const char* f, ...) {
  char buf[512];
  va_list ap;
  va_start(ap, f);
  vsnprintf(buf, sizeof buf, f, ap);
  va_end(ap);
  return buf;
}

// The colour of picture pixel (x, y), top row 0.
COLORREF pic_color(int x, int y) { return RGB(40 * x + 10, 100 * y + 5, 200 - 20 * x - 30 * y); }

const MSG* g_dispatching = nullptr;
HBITMAP g_picture = nullptr;
HWND g_order = nullptr;
UINT g_taskbar_created = 0;

const char* mouse_name(LPARAM lp) {
  switch (lp) {
    case WM_MOUSEMOVE: return "WM_MOUSEMOVE";
    case WM_LBUTTONDOWN: return "WM_LBUTTONDOWN";
    case WM_LBUTTONUP: return "WM_LBUTTONUP";
    case WM_LBUTTONDBLCLK: return "WM_LBUTTONDBLCLK";
    case WM_RBUTTONDOWN: return "WM_RBUTTONDOWN";
    case WM_RBUTTONUP: return "WM_RBUTTONUP";
  }
  return "?";
}

bool posted(HWND hwnd, UINT msg) {
  return g_dispatching && g_dispatching->hwnd == hwnd && g_dispatching->message == msg;
}

// The viewer's drawing: the whole picture stretched over the whole client area.
void draw_picture(HWND hwnd, HDC hdc) {
  HDC mem = CreateCompatibleDC(hdc);
  HGDIOBJ old = SelectObject(mem, g_picture);
  RECT rc;
  GetClientRect(hwnd, &rc);
  SetStretchBltMode(hdc, COLORONCOLOR);
  StretchBlt(hdc, 0, 0, rc.right, rc.bottom, mem, 0, 0, kPicW, kPicH, SRCCOPY);
  SelectObject(mem, old);
  DeleteDC(mem);
}

LRESULT CALLBACK picture_proc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
  switch (msg) {
    case WM_PAINT: {
      PAINTSTRUCT ps;
      HDC hdc = BeginPaint(hwnd, &ps);
      draw_picture(hwnd, hdc);
      EndPaint(hwnd, &ps);
      return 0;
    }
    case WM_ERASEBKGND:
      draw_picture(hwnd, reinterpret_cast<HDC>(wp));
      return TRUE;
  }
  return DefWindowProcA(hwnd, msg, wp, lp);
}

LRESULT CALLBACK icon_proc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
  if (msg == WM_PAINT) {
    PAINTSTRUCT ps;
    HDC hdc = BeginPaint(hwnd, &ps);
    HICON icon = LoadIconA(GetModuleHandleA(nullptr), MAKEINTRESOURCEA(128));
    log(fmt("drawicon %d", DrawIcon(hdc, 4, 4, icon)));
    EndPaint(hwnd, &ps);
    return 0;
  }
  return DefWindowProcA(hwnd, msg, wp, lp);
}

LRESULT CALLBACK lines_proc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
  switch (msg) {
    case WM_NCPAINT: {
      // A frame of its own: the whole window green; the client area is painted over it.
      HDC hdc = GetWindowDC(hwnd);
      RECT r;
      GetWindowRect(hwnd, &r);
      OffsetRect(&r, -r.left, -r.top);
      HBRUSH green = CreateSolidBrush(RGB(0, 255, 0));
      FillRect(hdc, &r, green);
      DeleteObject(green);
      ReleaseDC(hwnd, hdc);
      log("lines ncpaint");
      return 0;
    }
    case WM_PAINT: {
      PAINTSTRUCT ps;
      HDC hdc = BeginPaint(hwnd, &ps);
      HPEN red = CreatePen(PS_SOLID, 1, RGB(255, 0, 0));
      HBRUSH blue = CreateSolidBrush(RGB(0, 0, 255));
      HGDIOBJ old_pen = SelectObject(hdc, red);
      HGDIOBJ old_brush = SelectObject(hdc, blue);
      Rectangle(hdc, 2, 2, 12, 8);
      MoveToEx(hdc, 20, 2, nullptr);
      LineTo(hdc, 30, 12);
      HPEN dotted = CreatePen(PS_DOT, 1, RGB(255, 0, 0));
      SelectObject(hdc, dotted);
      MoveToEx(hdc, 0, 20, nullptr);
      LineTo(hdc, 12, 20);
      PatBlt(hdc, 30, 20, 4, 4, DSTINVERT);
      SelectObject(hdc, old_pen);
      SelectObject(hdc, old_brush);
      DeleteObject(red);
      DeleteObject(dotted);
      DeleteObject(blue);
      EndPaint(hwnd, &ps);
      return 0;
    }
  }
  return DefWindowProcA(hwnd, msg, wp, lp);
}

// The classic look's pieces in rows; the test knows where each one is.
void draw_gallery(HDC hdc) {
  RECT all{0, 0, 320, 240};
  FillRect(hdc, &all, GetSysColorBrush(COLOR_3DFACE));
  const UINT edges[] = {EDGE_RAISED, EDGE_SUNKEN, EDGE_ETCHED, EDGE_BUMP};
  for (int i = 0; i < 4; ++i) {  // row 0: edges, 30 x 20 at x = 4 + 36 i, y = 4
    RECT r{4 + 36 * i, 4, 34 + 36 * i, 24};
    DrawEdge(hdc, &r, edges[i], BF_RECT);
  }
  RECT soft{148, 4, 178, 24};
  DrawEdge(hdc, &soft, EDGE_RAISED, BF_RECT | BF_SOFT | BF_MIDDLE);
  // row 1 (y = 30): push buttons 40 x 20, check boxes and radio buttons 13 x 13
  const UINT buttons[] = {DFCS_BUTTONPUSH, DFCS_BUTTONPUSH | DFCS_PUSHED, DFCS_BUTTONCHECK,
                          DFCS_BUTTONCHECK | DFCS_CHECKED, DFCS_BUTTONCHECK | DFCS_CHECKED | DFCS_INACTIVE,
                          DFCS_BUTTONRADIO, DFCS_BUTTONRADIO | DFCS_CHECKED,
                          DFCS_BUTTONRADIO | DFCS_CHECKED | DFCS_INACTIVE};
  int x = 4;
  for (UINT b : buttons) {
    int w = (b & DFCS_BUTTONPUSH) ? 40 : 13, h = (b & DFCS_BUTTONPUSH) ? 20 : 13;
    RECT r{x, 30, x + w, 30 + h};
    DrawFrameControl(hdc, &r, DFC_BUTTON, b);
    x += w + 6;
  }
  // row 2 (y = 56): caption buttons 16 x 14
  const UINT caps[] = {DFCS_CAPTIONCLOSE, DFCS_CAPTIONMIN, DFCS_CAPTIONMAX, DFCS_CAPTIONRESTORE, DFCS_CAPTIONHELP,
                       DFCS_CAPTIONCLOSE | DFCS_INACTIVE, DFCS_CAPTIONCLOSE | DFCS_PUSHED};
  for (int i = 0; i < 7; ++i) {
    RECT r{4 + 22 * i, 56, 20 + 22 * i, 70};
    DrawFrameControl(hdc, &r, DFC_CAPTION, caps[i]);
  }
  // row 3 (y = 76): a focus rectangle drawn once, one drawn twice, a framed rectangle
  RECT f{4, 76, 24, 90};
  DrawFocusRect(hdc, &f);
  RECT f2{30, 76, 50, 90};
  DrawFocusRect(hdc, &f2);
  DrawFocusRect(hdc, &f2);
  RECT fr{56, 76, 76, 90};
  FrameRect(hdc, &fr, GetSysColorBrush(COLOR_HIGHLIGHT));
  // row 4 (y = 96): the system icons at 32
  for (int i = 0; i < 6; ++i) DrawIconEx(hdc, 4 + 36 * i, 96, LoadIconA(nullptr, MAKEINTRESOURCEA(32512 + i)), 32, 32, 0, nullptr, DI_NORMAL);
  // row 5 (y = 134): menu glyphs 13 x 13, black on white: submenu arrow, check, bullet
  const UINT menus[] = {DFCS_MENUARROW, DFCS_MENUCHECK, DFCS_MENUBULLET};
  for (int i = 0; i < 3; ++i) {
    RECT r{4 + 20 * i, 134, 17 + 20 * i, 147};
    DrawFrameControl(hdc, &r, DFC_MENU, menus[i]);
  }
}

LRESULT CALLBACK gallery_proc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
  if (msg == WM_PAINT) {
    PAINTSTRUCT ps;
    HDC hdc = BeginPaint(hwnd, &ps);
    draw_gallery(hdc);
    EndPaint(hwnd, &ps);
    return 0;
  }
  return DefWindowProcA(hwnd, msg, wp, lp);
}

void log_update(const char* what, HWND hwnd) {
  RECT r;
  BOOL any = GetUpdateRect(hwnd, &r, FALSE);
  log(fmt("%s %d %ld,%ld,%ld,%ld", what, any, r.left, r.top, r.right, r.bottom));
}

LRESULT CALLBACK order_proc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
  const char* how = posted(hwnd, msg) ? "p" : "s";
  switch (msg) {
    case WM_PAINT: {
      log(fmt("ord %s WM_PAINT", how));
      PAINTSTRUCT ps;
      BeginPaint(hwnd, &ps);
      log(fmt("ord paint %ld,%ld,%ld,%ld erase %d", ps.rcPaint.left, ps.rcPaint.top, ps.rcPaint.right,
              ps.rcPaint.bottom, ps.fErase));
      EndPaint(hwnd, &ps);
      return 0;
    }
    case WM_ERASEBKGND:
      log(fmt("ord %s WM_ERASEBKGND", how));
      return DefWindowProcA(hwnd, msg, wp, lp);
    case WM_TIMER:
      log(fmt("ord %s WM_TIMER %u", how, wp));
      KillTimer(hwnd, wp);
      return 0;
  }
  if (msg >= WM_USER && msg < WM_USER + 100) {
    log(fmt("ord %s WM_USER+%u", how, msg - WM_USER));
    if (msg == WM_USER + 11) {
      // Invalidate part of it, paint at once, and nothing is left to paint.
      RECT part{1, 1, 3, 3};
      InvalidateRect(hwnd, &part, TRUE);
      log_update("ord update", hwnd);
      UpdateWindow(hwnd);
      log_update("ord after", hwnd);
      InvalidateRect(hwnd, nullptr, FALSE);
      ValidateRect(hwnd, nullptr);
      log_update("ord validated", hwnd);
    }
    return 0;
  }
  return DefWindowProcA(hwnd, msg, wp, lp);
}

NOTIFYICONDATAA tray_data(HWND hwnd, UINT id) {
  NOTIFYICONDATAA d;
  memset(&d, 0, sizeof d);
  d.cbSize = sizeof d;
  d.hWnd = hwnd;
  d.uID = id;
  return d;
}

LRESULT CALLBACK tray_proc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
  if (msg == kTrayMessage) {
    log(fmt("tray callback %u %s", wp, mouse_name(lp)));
    return 0;
  }
  if (g_taskbar_created && msg == g_taskbar_created) {
    log("tray TaskbarCreated");
    return 0;
  }
  if (msg == WM_USER + 20) {
    NOTIFYICONDATAA d = tray_data(hwnd, 7);
    d.uFlags = NIF_TIP;
    strcpy(d.szTip, "Modified");
    log(fmt("tray modify %d", Shell_NotifyIconA(NIM_MODIFY, &d)));
    return 0;
  }
  if (msg == WM_USER + 21) {
    NOTIFYICONDATAA d = tray_data(hwnd, 7);
    log(fmt("tray delete %d", Shell_NotifyIconA(NIM_DELETE, &d)));
    log(fmt("tray delete again %d", Shell_NotifyIconA(NIM_DELETE, &d)));
    return 0;
  }
  return DefWindowProcA(hwnd, msg, wp, lp);
}

HWND make_window(const char* cls, WNDPROC proc, HBRUSH brush, DWORD style, int w, int h) {
  WNDCLASSA wc;
  memset(&wc, 0, sizeof wc);
  wc.lpfnWndProc = proc;
  wc.hInstance = GetModuleHandleA(nullptr);
  wc.lpszClassName = cls;
  wc.hbrBackground = brush;
  RegisterClassA(&wc);
  HWND hwnd = CreateWindowExA(0, cls, cls, style, 0, 0, w, h, nullptr, nullptr, wc.hInstance, nullptr);
  log(fmt("hwnd %s 0x%lx", cls, reinterpret_cast<unsigned long>(hwnd)));
  return hwnd;
}

// A 24-bit bottom-up DIB of the picture, rows padded to 4 bytes.
std::vector<BYTE> picture_bits(BITMAPINFO& bi) {
  memset(&bi, 0, sizeof bi);
  bi.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
  bi.bmiHeader.biWidth = kPicW;
  bi.bmiHeader.biHeight = kPicH;
  bi.bmiHeader.biPlanes = 1;
  bi.bmiHeader.biBitCount = 24;
  bi.bmiHeader.biCompression = BI_RGB;
  size_t stride = (kPicW * 3 + 3) & ~3u;
  std::vector<BYTE> bits(stride * kPicH, 0xEE);
  for (int y = 0; y < kPicH; ++y)
    for (int x = 0; x < kPicW; ++x) {
      BYTE* p = &bits[(kPicH - 1 - y) * stride + x * 3];
      COLORREF c = pic_color(x, y);
      p[0] = GetBValue(c);
      p[1] = GetGValue(c);
      p[2] = GetRValue(c);
    }
  return bits;
}

void picture(int w, int h, int x, int y) {
  HWND hwnd = make_window("pic", picture_proc, nullptr, WS_POPUP, w, h);
  SetWindowPos(hwnd, nullptr, x, y, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
  HDC hdc = GetDC(hwnd);
  BITMAPINFO bi;
  std::vector<BYTE> bits = picture_bits(bi);
  g_picture = CreateDIBitmap(hdc, &bi.bmiHeader, 0, nullptr, nullptr, 0);
  int lines = SetDIBits(hdc, g_picture, 0, kPicH, bits.data(), &bi, DIB_RGB_COLORS);
  ReleaseDC(hwnd, hdc);
  log(fmt("setdibits %d", lines));
  ShowWindow(hwnd, SW_SHOW);
}

// Every width from 1 to 4 has a different row padding: what goes in comes
// back, the padding is cleared and nothing is written past the rows.
void dib() {
  HDC screen = GetDC(nullptr);
  for (int w = 1; w <= 4; ++w) {
    const int h = 3;
    size_t stride = (w * 3 + 3) & ~3u;
    BITMAPINFO bi;
    memset(&bi, 0, sizeof bi);
    bi.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    bi.bmiHeader.biWidth = w;
    bi.bmiHeader.biHeight = h;
    bi.bmiHeader.biPlanes = 1;
    bi.bmiHeader.biBitCount = 24;
    std::vector<BYTE> in(stride * h, 0xEE);
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w * 3; ++x) in[y * stride + x] = static_cast<BYTE>(y * 37 + x * 11 + w);
    HBITMAP bm = CreateDIBitmap(screen, &bi.bmiHeader, CBM_INIT, in.data(), &bi, DIB_RGB_COLORS);
    BITMAPINFO q;
    memset(&q, 0, sizeof q);
    q.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    q.bmiHeader.biWidth = w;
    q.bmiHeader.biHeight = h;
    q.bmiHeader.biPlanes = 1;
    q.bmiHeader.biBitCount = 24;
    int described = GetDIBits(screen, bm, 0, h, nullptr, &q, DIB_RGB_COLORS);
    std::vector<BYTE> out(stride * h + 8, 0xAA);
    int got = GetDIBits(screen, bm, 0, h, out.data(), &q, DIB_RGB_COLORS);
    std::string problem;
    if (!bm) problem += " no-bitmap";
    if (!described || q.bmiHeader.biSizeImage != stride * h) problem += fmt(" size=%lu", q.bmiHeader.biSizeImage);
    if (got != h) problem += fmt(" lines=%d", got);
    for (int y = 0; y < h; ++y)
      for (size_t x = 0; x < stride; ++x) {
        BYTE want = x < static_cast<size_t>(w) * 3 ? in[y * stride + x] : 0;
        if (out[y * stride + x] != want) problem += fmt(" [%d,%zu]=%u", y, x, out[y * stride + x]);
      }
    for (size_t i = stride * h; i < out.size(); ++i)
      if (out[i] != 0xAA) problem += " overrun";
    // Reading one scan line from the middle gives that line only.
    std::vector<BYTE> one(stride, 0xAA);
    if (GetDIBits(screen, bm, 1, 1, one.data(), &q, DIB_RGB_COLORS) != 1 ||
        memcmp(one.data(), &in[stride], static_cast<size_t>(w) * 3) != 0)
      problem += " line1";
    DeleteObject(bm);
    log(problem.empty() ? fmt("dib %d ok", w) : fmt("dib %d bad%s", w, problem.c_str()));
  }
  ReleaseDC(nullptr, screen);
}

void order() {
  g_order = make_window("ord", order_proc, reinterpret_cast<HBRUSH>(COLOR_WINDOW + 1), WS_POPUP | WS_VISIBLE, 8, 6);
  SetTimer(g_order, 1, 100, nullptr);
  // Until the test says go, only that message is taken, so the timer falls
  // due and the window stays unpainted meanwhile.
  MSG m;
  GetMessageA(&m, nullptr, WM_USER + 10, WM_USER + 10);
  log("ord go");
  PostMessageA(g_order, WM_USER + 1, 0, 0);
  PostMessageA(g_order, WM_USER + 2, 0, 0);
}

void tray() {
  HWND hwnd = make_window("tray", tray_proc, nullptr, WS_OVERLAPPEDWINDOW, 100, 100);
  g_taskbar_created = RegisterWindowMessageA("TaskbarCreated");
  NOTIFYICONDATAA d = tray_data(hwnd, 7);
  d.uFlags = NIF_MESSAGE | NIF_ICON | NIF_TIP;
  d.uCallbackMessage = kTrayMessage;
  d.hIcon = LoadIconA(GetModuleHandleA(nullptr), MAKEINTRESOURCEA(128));
  std::string tip;
  for (int i = 0; i < 150; ++i) tip += static_cast<char>('a' + i % 26);
  memcpy(d.szTip, tip.c_str(), sizeof d.szTip - 1);  // the field is full: no terminator inside
  log(fmt("tray add %d", Shell_NotifyIconA(NIM_ADD, &d)));
  log(fmt("tray add again %d", Shell_NotifyIconA(NIM_ADD, &d)));
  NOTIFYICONDATAA other = tray_data(hwnd, 8);
  other.uFlags = NIF_TIP;
  log(fmt("tray modify unknown %d", Shell_NotifyIconA(NIM_MODIFY, &other)));
  log(fmt("tray delete unknown %d", Shell_NotifyIconA(NIM_DELETE, &other)));
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) return 2;
  std::string cmd = argv[1];
  if (cmd == "picture" && (argc == 4 || argc == 6)) {
    picture(atoi(argv[2]), atoi(argv[3]), argc == 6 ? atoi(argv[4]) : 0, argc == 6 ? atoi(argv[5]) : 0);
  } else if (cmd == "icon") {
    HWND hwnd = make_window("ico", icon_proc, reinterpret_cast<HBRUSH>(COLOR_WINDOW + 1), WS_POPUP, 40, 40);
    ShowWindow(hwnd, SW_SHOW);
  } else if (cmd == "lines") {
    HWND hwnd = make_window("lin", lines_proc, reinterpret_cast<HBRUSH>(COLOR_WINDOW + 1), WS_POPUP | WS_BORDER, 40, 30);
    ShowWindow(hwnd, SW_SHOWNOACTIVATE);
  } else if (cmd == "gallery") {
    HWND hwnd = make_window("gal", gallery_proc, nullptr, WS_POPUP, 320, 240);
    ShowWindow(hwnd, SW_SHOWNOACTIVATE);
  } else if (cmd == "dib") {
    dib();
    return 0;
  } else if (cmd == "order") {
    order();
  } else if (cmd == "tray") {
    tray();
  } else if (cmd == "shellexec" && argc >= 3) {
    HINSTANCE r = ShellExecuteA(nullptr, nullptr, argv[2], argc > 3 ? argv[3] : nullptr, nullptr, SW_SHOW);
    unsigned long v = reinterpret_cast<unsigned long>(r);
    log(v > 32 ? std::string("shellexec started") : fmt("shellexec failed %lu", v));
    return 0;
  } else if (cmd == "folder") {
    LPITEMIDLIST pidl = nullptr;
    char path[MAX_PATH] = "";
    HRESULT hr = SHGetSpecialFolderLocation(nullptr, CSIDL_WINDOWS, &pidl);
    BOOL ok = SUCCEEDED(hr) && SHGetPathFromIDListA(pidl, path);
    ILFree(pidl);
    log(fmt("folder %d %s", ok, path));
    return 0;
  } else if (cmd == "say" && argc == 3) {
    log(argv[2]);
    return 0;
  } else {
    return 2;
  }
  MSG msg;
  while (GetMessageA(&msg, nullptr, 0, 0) > 0) {
    g_dispatching = &msg;
    DispatchMessageA(&msg);
    g_dispatching = nullptr;
  }
  return 0;
}
