// winprobe: creates windows, logs every message their window procedure
// receives to the debug output, and performs the window operations named on
// its command line. Message-sequence tests read the log with desk trace.
// A plain Win32 console program.
//
//   winprobe COMMAND ARGS... [COMMAND ARGS...]...   then runs its message loop
//
// Log lines: "<window> <s|p> <MESSAGE>[ <details>]", s for a sent message
// (a call of the window procedure), p for a posted one (through
// DispatchMessage). Other lines: "<window> result <value>", "quit <code>",
// "timerproc <id> t=<time>", "info ..." and the text of `log`.
//
// Commands:
//   window NAME [visible|popup|child:PARENT:ID]...   create a window titled NAME
//   show NAME SW                ShowWindow with the SW_ number
//   move NAME X Y CX CY         MoveWindow
//   pos NAME X Y CX CY FLAGS    SetWindowPos (FLAGS in hex)
//   destroy NAME                DestroyWindow
//   veto NAME                   NAME's procedure clears SWP_SHOWWINDOW in WM_WINDOWPOSCHANGING
//   timer NAME ID MS            SetTimer on a window
//   threadtimer MS              SetTimer without a window, with a TIMERPROC
//   killtimer NAME ID           KillTimer
//   on NAME MSG ACTION          when NAME receives MSG (a number): ACTION is
//                               send:TARGET:MSG:WP, post:TARGET:MSG:WP, quit:CODE,
//                               destroy, show:SW, killtimer:ID, copydata:TARGET:TAG:TEXT
//   send TARGET MSG WP LP       SendMessageA to a top-level window found by title
//   notify TARGET MSG WP LP     SendNotifyMessageA
//   post TARGET MSG WP LP       PostMessageA
//   postthread MSG WP           PostThreadMessageA to its own thread
//   peek FILTER MIN MAX FLAGS   PeekMessageA (FILTER: a window, 0 or -1); logs what it got
//   copydata TARGET TAG TEXT    WM_COPYDATA with TEXT as data
//   seticon NAME SMALL BIG      WM_SETICON both sizes (numbers stand in for icons)
//   geticon TARGET              log WM_GETICON of both sizes
//   settext TARGET TEXT         SetWindowTextA
//   info TARGET                 log what the API tells about a window
//   activate TARGET             SetForegroundWindow
//   setactive NAME              SetActiveWindow
//   focus NAME                  SetFocus
//   state                       log the active, focus and foreground windows
//   hook LIBRARY                load it and set its keyboard hook (modlib_key_hook) globally
//   unhook                      remove that hook
//   log TEXT                    a line of its own
//   quit CODE                   PostQuitMessage
//   exit CODE                   ExitProcess at once, without the loop
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <map>
#include <string>
#include <vector>

#include "windows.h"

namespace {

const char kClass[] = "WinProbe";

std::map<HWND, std::string> g_names;
std::map<std::string, HWND> g_windows;
std::map<std::string, bool> g_veto;
std::multimap<std::pair<std::string, UINT>, std::string> g_reactions;
const char* g_creating = "";
const MSG* g_dispatching = nullptr;
HHOOK g_hook = nullptr;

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

std::vector<std::string> split(const std::string& s, char sep) {
  std::vector<std::string> out;
  size_t start = 0;
  for (;;) {
    size_t p = s.find(sep, start);
    out.push_back(s.substr(start, p == std::string::npos ? p : p - start));
    if (p == std::string::npos) return out;
    start = p + 1;
  }
}

UINT num(const std::string& s) { return static_cast<UINT>(strtoul(s.c_str(), nullptr, 0)); }

const char* message_name(UINT m) {
  switch (m) {
    case WM_CREATE: return "WM_CREATE";
    case WM_DESTROY: return "WM_DESTROY";
    case WM_MOVE: return "WM_MOVE";
    case WM_SIZE: return "WM_SIZE";
    case WM_ACTIVATE: return "WM_ACTIVATE";
    case WM_ENABLE: return "WM_ENABLE";
    case WM_SETTEXT: return "WM_SETTEXT";
    case WM_GETTEXT: return "WM_GETTEXT";
    case WM_GETTEXTLENGTH: return "WM_GETTEXTLENGTH";
    case WM_CLOSE: return "WM_CLOSE";
    case WM_QUERYOPEN: return "WM_QUERYOPEN";
    case WM_SHOWWINDOW: return "WM_SHOWWINDOW";
    case WM_GETMINMAXINFO: return "WM_GETMINMAXINFO";
    case WM_WINDOWPOSCHANGING: return "WM_WINDOWPOSCHANGING";
    case WM_WINDOWPOSCHANGED: return "WM_WINDOWPOSCHANGED";
    case WM_COPYDATA: return "WM_COPYDATA";
    case WM_STYLECHANGING: return "WM_STYLECHANGING";
    case WM_STYLECHANGED: return "WM_STYLECHANGED";
    case WM_GETICON: return "WM_GETICON";
    case WM_SETICON: return "WM_SETICON";
    case WM_NCCREATE: return "WM_NCCREATE";
    case WM_NCDESTROY: return "WM_NCDESTROY";
    case WM_NCCALCSIZE: return "WM_NCCALCSIZE";
    case WM_TIMER: return "WM_TIMER";
    case WM_SYSCOMMAND: return "WM_SYSCOMMAND";
    case WM_PARENTNOTIFY: return "WM_PARENTNOTIFY";
    case WM_COMMAND: return "WM_COMMAND";
    case WM_NCACTIVATE: return "WM_NCACTIVATE";
    case WM_ACTIVATEAPP: return "WM_ACTIVATEAPP";
    case WM_SETFOCUS: return "WM_SETFOCUS";
    case WM_KILLFOCUS: return "WM_KILLFOCUS";
    case WM_KEYDOWN: return "WM_KEYDOWN";
    case WM_KEYUP: return "WM_KEYUP";
    case WM_SYSKEYDOWN: return "WM_SYSKEYDOWN";
    case WM_SYSKEYUP: return "WM_SYSKEYUP";
    case WM_CHAR: return "WM_CHAR";
    case WM_SIZING: return "WM_SIZING";
    case WM_ENTERSIZEMOVE: return "WM_ENTERSIZEMOVE";
    case WM_EXITSIZEMOVE: return "WM_EXITSIZEMOVE";
    case WM_MOVING: return "WM_MOVING";
    case WM_NCHITTEST: return "WM_NCHITTEST";
    case WM_SETCURSOR: return "WM_SETCURSOR";
    case WM_MOUSEACTIVATE: return "WM_MOUSEACTIVATE";
    case WM_CAPTURECHANGED: return "WM_CAPTURECHANGED";
    case WM_MOUSEMOVE: return "WM_MOUSEMOVE";
    case WM_LBUTTONDOWN: return "WM_LBUTTONDOWN";
    case WM_LBUTTONUP: return "WM_LBUTTONUP";
    case WM_LBUTTONDBLCLK: return "WM_LBUTTONDBLCLK";
    case WM_NCMOUSEMOVE: return "WM_NCMOUSEMOVE";
    case WM_NCLBUTTONDOWN: return "WM_NCLBUTTONDOWN";
    case WM_NCLBUTTONUP: return "WM_NCLBUTTONUP";
  }
  return nullptr;
}

std::string swp_text(UINT flags) {
  if (flags & SWP_SHOWWINDOW) return "show";
  if (flags & SWP_HIDEWINDOW) return "hide";
  return "-";
}

// A window by its probe name, "-" for none, "other" for one of another process.
std::string window_name(HWND h) {
  if (!h) return "-";
  auto it = g_names.find(h);
  if (it != g_names.end()) return it->second;
  char title[64] = "";
  if (GetWindowTextA(h, title, sizeof title) > 0) return title;
  return "other";
}

std::string details(HWND hwnd, UINT m, WPARAM wp, LPARAM lp) {
  switch (m) {
    case WM_SHOWWINDOW: return fmt("%u", wp);
    case WM_SIZE: return fmt("%u %ux%u", wp, LOWORD(lp), HIWORD(lp));
    case WM_MOVE: return fmt("%d,%d", static_cast<short>(LOWORD(lp)), static_cast<short>(HIWORD(lp)));
    case WM_WINDOWPOSCHANGING:
    case WM_WINDOWPOSCHANGED: {
      auto* pos = reinterpret_cast<const WINDOWPOS*>(lp);
      return swp_text(pos->flags);
    }
    case WM_NCCALCSIZE: return fmt("%u", wp);
    case WM_SIZING: {
      auto* r = reinterpret_cast<const RECT*>(lp);
      return fmt("%u %ldx%ld", wp, r->right - r->left, r->bottom - r->top);
    }
    case WM_TIMER: return fmt("%u t=%ld", wp, GetMessageTime());
    case WM_PARENTNOTIFY: {
      const char* n = message_name(LOWORD(wp));
      return n ? n : fmt("%u", LOWORD(wp));
    }
    case WM_COPYDATA: {
      auto* cds = reinterpret_cast<const COPYDATASTRUCT*>(lp);
      if (!cds) return "null";
      return fmt("%lu %.*s", cds->dwData, static_cast<int>(cds->cbData),
                 static_cast<const char*>(cds->lpData));
    }
    case WM_SETTEXT: return lp ? reinterpret_cast<const char*>(lp) : "null";
    case WM_SETICON: return fmt("%u %ld", wp, lp);
    case WM_GETICON: case WM_ENABLE: return fmt("%u", wp);
    case WM_ACTIVATE: return fmt("%u%s %s", LOWORD(wp), HIWORD(wp) ? " min" : "", window_name(reinterpret_cast<HWND>(lp)).c_str());
    case WM_NCACTIVATE: case WM_ACTIVATEAPP: return fmt("%u", wp);
    case WM_SETFOCUS: case WM_KILLFOCUS: return window_name(reinterpret_cast<HWND>(wp));
    case WM_KEYDOWN: case WM_KEYUP: case WM_SYSKEYDOWN: case WM_SYSKEYUP: case WM_CHAR:
      return fmt("%u %08lx", wp, static_cast<unsigned long>(lp));
    case WM_SYSCOMMAND: return fmt("%04x", wp & 0xFFF0);
    case WM_COMMAND: return fmt("%u %u", LOWORD(wp), HIWORD(wp));
    // The mouse: the hit-test code or the MK_ flags, and where.
    case WM_NCHITTEST: return fmt("%d,%d", static_cast<short>(LOWORD(lp)), static_cast<short>(HIWORD(lp)));
    case WM_NCMOUSEMOVE: case WM_NCLBUTTONDOWN: case WM_NCLBUTTONUP:
      return fmt("%u %d,%d", wp, static_cast<short>(LOWORD(lp)), static_cast<short>(HIWORD(lp)));
    case WM_MOUSEMOVE: case WM_LBUTTONDOWN: case WM_LBUTTONUP: case WM_LBUTTONDBLCLK:
      return fmt("%u %d,%d", wp, static_cast<short>(LOWORD(lp)), static_cast<short>(HIWORD(lp)));
    case WM_SETCURSOR: case WM_MOUSEACTIVATE: {
      const char* n = message_name(HIWORD(lp));
      return fmt("%d %s", static_cast<short>(LOWORD(lp)), n ? n : "-");
    }
    case WM_CAPTURECHANGED: return window_name(reinterpret_cast<HWND>(lp));
  }
  if (m >= WM_USER) return fmt("%u %ld", wp, lp);
  (void)hwnd;
  return "";
}

HWND target(const std::string& name) {
  auto it = g_windows.find(name);
  if (it != g_windows.end() && IsWindow(it->second)) return it->second;
  return FindWindowA(nullptr, name.c_str());
}

void run_action(HWND self, const std::string& action);

LRESULT CALLBACK probe_proc(HWND hwnd, UINT m, WPARAM wp, LPARAM lp) {
  bool posted = g_dispatching && g_dispatching->hwnd == hwnd && g_dispatching->message == m;
  g_dispatching = nullptr;
  auto it = g_names.find(hwnd);
  if (it == g_names.end()) it = g_names.emplace(hwnd, g_creating).first;
  const std::string name = it->second;
  if (const char* n = message_name(m)) {
    std::string d = details(hwnd, m, wp, lp);
    log(name + (posted ? " p " : " s ") + n + (d.empty() ? "" : " " + d));
  } else if (m >= WM_USER && m < 0x10000) {
    log(name + (posted ? " p " : " s ") + fmt("WM_USER+%u ", m - WM_USER) + details(hwnd, m, wp, lp));
  }
  if (m == WM_WINDOWPOSCHANGING && g_veto[name])
    reinterpret_cast<WINDOWPOS*>(lp)->flags &= ~SWP_SHOWWINDOW;
  auto range = g_reactions.equal_range({name, m});
  std::vector<std::string> actions;
  for (auto r = range.first; r != range.second; ++r) actions.push_back(r->second);
  for (auto& a : actions) run_action(hwnd, a);
  if (m == WM_NCDESTROY) {
    g_windows.erase(name);
    g_names.erase(hwnd);
    bool any = false;
    for (auto& [n, h] : g_windows) any |= !(GetWindowLongA(h, GWL_STYLE) & WS_CHILD);
    if (!any) PostQuitMessage(0);
  }
  if (m == WM_COPYDATA) return TRUE;
  if (m >= WM_USER && m < 0x10000) return static_cast<LRESULT>(wp) + 1;  // for the sender's log
  return DefWindowProcA(hwnd, m, wp, lp);
}

void CALLBACK probe_timer(HWND, UINT, UINT_PTR id, DWORD time) {
  log(fmt("timerproc %u t=%lu", id, time));
}

void send_copydata(HWND from, const std::string& to, ULONG_PTR tag, const std::string& text) {
  COPYDATASTRUCT cds{tag, static_cast<DWORD>(text.size()), const_cast<char*>(text.data())};
  LRESULT r = SendMessageA(target(to), WM_COPYDATA, reinterpret_cast<WPARAM>(from),
                           reinterpret_cast<LPARAM>(&cds));
  log(fmt("copydata result %ld", r));
}

void run_action(HWND self, const std::string& action) {
  auto a = split(action, ':');
  const std::string& what = a[0];
  std::string self_name = g_names.count(self) ? g_names[self] : "?";
  if (what == "send" && a.size() == 4) {
    LRESULT r = SendMessageA(target(a[1]), num(a[2]), num(a[3]), 0);
    log(fmt("%s result %ld", self_name.c_str(), r));
  } else if (what == "post" && a.size() == 4) {
    PostMessageA(target(a[1]), num(a[2]), num(a[3]), 0);
  } else if (what == "quit" && a.size() == 2) {
    PostQuitMessage(static_cast<int>(num(a[1])));
  } else if (what == "destroy") {
    DestroyWindow(self);
  } else if (what == "show" && a.size() == 2) {
    ShowWindow(self, static_cast<int>(num(a[1])));
  } else if (what == "killtimer" && a.size() == 2) {
    KillTimer(self, num(a[1]));
  } else if (what == "copydata" && a.size() == 4) {
    send_copydata(self, a[1], num(a[2]), a[3]);
  } else {
    log("bad action " + action);
  }
}

bool register_class() {
  WNDCLASSEXA wc{};
  wc.cbSize = sizeof wc;
  wc.lpfnWndProc = probe_proc;
  wc.hInstance = GetModuleHandleA(nullptr);
  wc.lpszClassName = kClass;
  return RegisterClassExA(&wc) != 0;
}

std::map<HWND, WNDPROC> g_subclassed;

// A built-in control's messages are logged as the probe's own are.
LRESULT CALLBACK control_proc(HWND hwnd, UINT m, WPARAM wp, LPARAM lp) {
  bool posted = g_dispatching && g_dispatching->hwnd == hwnd && g_dispatching->message == m;
  g_dispatching = nullptr;
  auto it = g_names.find(hwnd);
  if (it != g_names.end())
    if (const char* n = message_name(m)) {
      std::string d = details(hwnd, m, wp, lp);
      log(it->second + (posted ? " p " : " s ") + n + (d.empty() ? "" : " " + d));
    }
  WNDPROC old = g_subclassed[hwnd];
  if (m == WM_NCDESTROY) g_subclassed.erase(hwnd);
  return CallWindowProcA(old, hwnd, m, wp, lp);
}

// "button:PARENT:ID:STYLE": a Button of that style (hex BS_ value) at 10,10 in PARENT, 100x30.
HWND create_button(const std::string& name, const std::string& desc) {
  auto p = split(desc, ':');
  if (p.size() != 4) return nullptr;
  HWND h = CreateWindowExA(0, "Button", name.c_str(), WS_CHILD | WS_VISIBLE | static_cast<DWORD>(strtoul(p[3].c_str(), nullptr, 16)),
                           10, 10, 100, 30, target(p[1]), reinterpret_cast<HMENU>(static_cast<uintptr_t>(num(p[2]))),
                           GetModuleHandleA(nullptr), nullptr);
  if (!h) {
    log(fmt("%s create failed %lu", name.c_str(), GetLastError()));
    return nullptr;
  }
  g_windows[name] = h;
  g_names[h] = name;
  g_subclassed[h] = reinterpret_cast<WNDPROC>(SetWindowLongA(h, GWL_WNDPROC, reinterpret_cast<LONG>(control_proc)));
  return h;
}

HWND create(const std::string& name, const std::vector<std::string>& opts) {
  for (auto& o : opts)
    if (o.rfind("button:", 0) == 0) return create_button(name, o);
  DWORD style = WS_OVERLAPPEDWINDOW;
  HWND parent = nullptr;
  HMENU id = nullptr;
  for (auto& o : opts) {
    if (o == "visible") style |= WS_VISIBLE;
    if (o == "popup") style = (style & ~WS_OVERLAPPEDWINDOW) | WS_POPUP;
    if (o.rfind("child:", 0) == 0) {
      auto p = split(o, ':');
      style = (style & WS_VISIBLE) | WS_CHILD;
      parent = target(p[1]);
      id = reinterpret_cast<HMENU>(static_cast<uintptr_t>(p.size() > 2 ? num(p[2]) : 0));
    }
  }
  g_creating = name.c_str();
  HWND h = CreateWindowExA(0, kClass, name.c_str(), style, 10, 20, 300, 200, parent, id,
                           GetModuleHandleA(nullptr), nullptr);
  g_creating = "";
  if (!h) {
    log(fmt("%s create failed %lu", name.c_str(), GetLastError()));
    return nullptr;
  }
  g_windows[name] = h;
  g_names[h] = name;
  return h;
}

void info(const std::string& name) {
  HWND h = target(name);
  RECT w{}, c{};
  char cls[64] = "", title[64] = "";
  DWORD pid = 0;
  BOOL ok = GetWindowRect(h, &w);
  GetClientRect(h, &c);
  GetClassNameA(h, cls, sizeof cls);
  GetWindowTextA(h, title, sizeof title);
  DWORD tid = GetWindowThreadProcessId(h, &pid);
  log(fmt("info %s ok=%d class=%s title=%s rect=%ld,%ld,%ld,%ld client=%ldx%ld visible=%d "
          "iconic=%d enabled=%d same_process=%d has_thread=%d",
          name.c_str(), ok, cls, title, w.left, w.top, w.right, w.bottom, c.right, c.bottom,
          IsWindowVisible(h), IsIconic(h), IsWindowEnabled(h), pid == GetCurrentProcessId(),
          tid != 0));
}

// Returns the number of arguments used, 0 for an unknown command.
size_t command(const std::vector<std::string>& a, size_t i) {
  const std::string& c = a[i];
  auto arg = [&](size_t k) -> const std::string& {
    static const std::string none;
    return i + k < a.size() ? a[i + k] : none;
  };
  if (c == "window") {
    std::vector<std::string> opts;
    size_t n = 2;
    while (i + n < a.size() && (a[i + n] == "visible" || a[i + n] == "popup" ||
                                a[i + n].rfind("child:", 0) == 0 || a[i + n].rfind("button:", 0) == 0))
      opts.push_back(a[i + n++]);
    create(arg(1), opts);
    return n;
  }
  if (c == "show") return ShowWindow(target(arg(1)), static_cast<int>(num(arg(2)))), 3;
  if (c == "move") {
    MoveWindow(target(arg(1)), static_cast<int>(num(arg(2))), static_cast<int>(num(arg(3))),
               static_cast<int>(num(arg(4))), static_cast<int>(num(arg(5))), TRUE);
    return 6;
  }
  if (c == "pos") {
    SetWindowPos(target(arg(1)), nullptr, static_cast<int>(num(arg(2))),
                 static_cast<int>(num(arg(3))), static_cast<int>(num(arg(4))),
                 static_cast<int>(num(arg(5))), static_cast<UINT>(strtoul(arg(6).c_str(), nullptr, 16)));
    return 7;
  }
  if (c == "destroy") return DestroyWindow(target(arg(1))), 2;
  if (c == "veto") return g_veto[arg(1)] = true, 2;
  if (c == "timer") {
    if (!SetTimer(target(arg(1)), num(arg(2)), num(arg(3)), nullptr))
      log(fmt("settimer failed %lu", GetLastError()));
    return 4;
  }
  if (c == "threadtimer") {
    UINT_PTR id = SetTimer(nullptr, 0, num(arg(1)), probe_timer);
    log(fmt("threadtimer %u", id));
    return 2;
  }
  if (c == "killtimer") return KillTimer(target(arg(1)), num(arg(2))), 3;
  if (c == "on") {
    g_reactions.insert({{arg(1), num(arg(2))}, arg(3)});
    return 4;
  }
  if (c == "send" || c == "notify" || c == "post") {
    HWND h = target(arg(1));
    UINT m = num(arg(2));
    WPARAM wp = num(arg(3));
    LPARAM lp = static_cast<LPARAM>(num(arg(4)));
    if (c == "send") {
      LRESULT r = SendMessageA(h, m, wp, lp);
      log(fmt("send result %ld error %lu", r, r ? 0 : GetLastError()));
    } else {
      BOOL ok = c == "post" ? PostMessageA(h, m, wp, lp) : SendNotifyMessageA(h, m, wp, lp);
      log(fmt("%s %s", c.c_str(), ok ? "ok" : fmt("failed %lu", GetLastError()).c_str()));
    }
    return 5;
  }
  if (c == "postthread") {
    BOOL ok = PostThreadMessageA(GetCurrentThreadId(), num(arg(1)), num(arg(2)), 0);
    log(fmt("postthread %s", ok ? "ok" : fmt("failed %lu", GetLastError()).c_str()));
    return 3;
  }
  if (c == "peek") {
    HWND filter = arg(1) == "-1" ? reinterpret_cast<HWND>(-1) : (arg(1) == "0" ? nullptr : target(arg(1)));
    MSG m{};
    BOOL got = PeekMessageA(&m, filter, num(arg(2)), num(arg(3)), num(arg(4)));
    if (got)
      log(fmt("peek %s %u %u", m.hwnd ? g_names[m.hwnd].c_str() : "thread", m.message, m.wParam));
    else
      log("peek nothing");
    return 5;
  }
  if (c == "copydata") return send_copydata(nullptr, arg(1), num(arg(2)), arg(3)), 4;
  if (c == "seticon") {
    HWND h = target(arg(1));
    SendMessageA(h, WM_SETICON, ICON_SMALL, static_cast<LPARAM>(num(arg(2))));
    SendMessageA(h, WM_SETICON, ICON_BIG, static_cast<LPARAM>(num(arg(3))));
    return 4;
  }
  if (c == "geticon") {
    HWND h = target(arg(1));
    LRESULT small = SendMessageA(h, WM_GETICON, ICON_SMALL, 0);
    LRESULT big = SendMessageA(h, WM_GETICON, ICON_BIG, 0);
    LRESULT small2 = SendMessageA(h, WM_GETICON, ICON_SMALL2, 0);
    log(fmt("icons small=%ld big=%ld small2=%ld", small, big, small2));
    return 2;
  }
  if (c == "settext") return SetWindowTextA(target(arg(1)), arg(2).c_str()), 3;
  if (c == "info") return info(arg(1)), 2;
  if (c == "activate") return SetForegroundWindow(target(arg(1))), 2;
  if (c == "setactive") return SetActiveWindow(target(arg(1))), 2;
  if (c == "focus") return SetFocus(target(arg(1))), 2;
  if (c == "state") {
    log(fmt("state active=%s focus=%s foreground=%s", window_name(GetActiveWindow()).c_str(),
            window_name(GetFocus()).c_str(), window_name(GetForegroundWindow()).c_str()));
    return 1;
  }
  if (c == "hook") {
    // A global keyboard hook from a library, as a program installs one.
    HMODULE lib = LoadLibraryA(arg(1).c_str());
    // Through the generic function type, which converts to any other.
    auto proc = reinterpret_cast<HOOKPROC>(reinterpret_cast<void (*)()>(GetProcAddress(lib, "modlib_key_hook")));
    HHOOK h = proc ? SetWindowsHookExA(WH_KEYBOARD, proc, lib, 0) : nullptr;
    log(fmt("hook %s %lu", h ? "set" : "failed", h ? 0ul : GetLastError()));
    g_hook = h;
    return 2;
  }
  if (c == "unhook") return log(fmt("unhook %d", UnhookWindowsHookEx(g_hook))), 1;
  if (c == "log") return log(arg(1)), 2;
  if (c == "quit") return PostQuitMessage(static_cast<int>(num(arg(1)))), 2;
  if (c == "exit") ExitProcess(num(arg(1)));
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (!register_class()) {
    log(fmt("RegisterClassExA failed %lu", GetLastError()));
    return 1;
  }
  std::vector<std::string> args(argv + 1, argv + argc);
  for (size_t i = 0; i < args.size();) {
    size_t used = command(args, i);
    if (!used) {
      log("unknown command " + args[i]);
      return 2;
    }
    i += used;
  }
  MSG msg;
  BOOL r;
  while ((r = GetMessageA(&msg, nullptr, 0, 0)) > 0) {
    TranslateMessage(&msg);
    if (!msg.hwnd) log(fmt("thread p %u %u", msg.message, msg.wParam));
    g_dispatching = &msg;
    DispatchMessageA(&msg);
    g_dispatching = nullptr;
  }
  log(fmt("quit %d", r < 0 ? -1 : static_cast<int>(msg.wParam)));
  return r < 0 ? 3 : static_cast<int>(msg.wParam);
}
