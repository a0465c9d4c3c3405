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
//                               destroy, show:SW, killtimer:ID, copydata:TARGET:TAG:TEXT,
//                               enddialog:CODE, click:CONTROL (BM_CLICK), setcheck:CONTROL:N
//                               (BM_SETCHECK, then logs "CONTROL check N"), endmenu,
//                               cancelmode:TARGET, setactive:TARGET, focus:TARGET,
//                               where:PARENT (logs whether GetParent and PARENT's child
//                               list still find the window), say:TEXT (logs TEXT),
//                               redraw:FLAGS (RedrawWindow of the whole window, RDW_ FLAGS)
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
//   cbt [refuse:CODE]           a CBT hook on this thread logging "cbt <CODE> ..."; with
//                               refuse it answers 1 for that hook code (a number)
//   eat NAME MSG                NAME's procedure does not pass MSG on to DefWindowProc
//   enable NAME 0|1             EnableWindow
//   capture NAME                SetCapture; "release" ReleaseCapture
//   dialog NAME [OWNER]         DialogBoxIndirectParam of a visible dialog titled NAME: an
//                               OK button "ok" (1), auto radio buttons "r1" "r2" "r3"
//                               (11-13, r1 checked), check boxes "cb" (20) and "c3" (21,
//                               three states); the dialog procedure and the controls log
//                               as their names; logs "dialog NAME result N" at the end
//   popup OWNER                 TrackPopupMenu of "One" (100) and "More" > "Two" (101)
//                               owned by OWNER; logs "popup result N"
//   popupat OWNER FLAGS         the same menu at 400,400 with the TPM_ FLAGS given
//   log TEXT                    a line of its own
//   quit CODE                   PostQuitMessage
//   exit CODE                   ExitProcess at once, without the loop
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <map>
#include <set>
#include <string>
#include <vector>

#include "windows.h"

namespace {

const char kClass[] = "WinProbe";

std::map<HWND, std::string> g_names;
std::map<std::string, HWND> g_windows;
std::map<std::string, bool> g_veto;
std::map<std::string, std::set<UINT>> g_eaten;  // messages a window does not pass on
std::map<HWND, WNDPROC> g_control_procs;        // subclassed controls' own procedures
HHOOK g_cbt = nullptr;
int g_cbt_refuse = -1;
std::multimap<std::pair<std::string, UINT>, std::string> g_reactions;
const char* g_creating = "";
const MSG* g_dispatching = nullptr;
HHOOK g_hook = nullptr;
HMENU g_popup = nullptr;  // the menu the probe's TrackPopupMenu shows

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
    case WM_CANCELMODE: return "WM_CANCELMODE";
    case WM_ENTERIDLE: return "WM_ENTERIDLE";
    case WM_INITMENU: return "WM_INITMENU";
    case WM_INITMENUPOPUP: return "WM_INITMENUPOPUP";
    case WM_UNINITMENUPOPUP: return "WM_UNINITMENUPOPUP";
    case WM_MENUSELECT: return "WM_MENUSELECT";
    case WM_ENTERMENULOOP: return "WM_ENTERMENULOOP";
    case WM_EXITMENULOOP: return "WM_EXITMENULOOP";
    case WM_SETFONT: return "WM_SETFONT";
    case WM_INITDIALOG: return "WM_INITDIALOG";
    case WM_GETDLGCODE: return "WM_GETDLGCODE";
    case WM_CTLCOLORSTATIC: return "WM_CTLCOLORSTATIC";
    case WM_CTLCOLORBTN: return "WM_CTLCOLORBTN";
    case BM_CLICK: return "BM_CLICK";
    case BM_SETCHECK: return "BM_SETCHECK";
    case BM_SETSTATE: return "BM_SETSTATE";
  }
  return nullptr;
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
    case WM_WINDOWPOSCHANGED: return fmt("%#x", reinterpret_cast<const WINDOWPOS*>(lp)->flags);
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
    case WM_ENTERIDLE: return fmt("%u", wp);
    case WM_MENUSELECT: return fmt("%08x", wp);
    case WM_INITMENUPOPUP: return fmt("%u", LOWORD(lp));
    case WM_ENTERMENULOOP: case WM_EXITMENULOOP: return fmt("%u", wp);
    case WM_CTLCOLORSTATIC: case WM_CTLCOLORBTN: return window_name(reinterpret_cast<HWND>(lp));
    case BM_SETCHECK: case BM_SETSTATE: return fmt("%d", static_cast<int>(wp));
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
LRESULT CALLBACK control_proc(HWND hwnd, UINT m, WPARAM wp, LPARAM lp);

// Logs a message a window of the probe receives and runs the reactions set
// for it; the window's name is learnt on its first message.
std::string seen(HWND hwnd, UINT m, WPARAM wp, LPARAM lp) {
  bool posted = g_dispatching && g_dispatching->hwnd == hwnd && g_dispatching->message == m;
  g_dispatching = nullptr;
  auto it = g_names.find(hwnd);
  if (it == g_names.end()) {
    it = g_names.emplace(hwnd, g_creating).first;
    if (*g_creating) g_windows[g_creating] = hwnd;
  }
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
  return name;
}

void forget(HWND hwnd, const std::string& name) {
  g_windows.erase(name);
  g_names.erase(hwnd);
  bool any = false;
  for (auto& [n, h] : g_windows) any |= !(GetWindowLongA(h, GWL_STYLE) & WS_CHILD);
  if (!any) PostQuitMessage(0);
}

LRESULT CALLBACK probe_proc(HWND hwnd, UINT m, WPARAM wp, LPARAM lp) {
  const std::string name = seen(hwnd, m, wp, lp);
  if (m == WM_NCDESTROY) forget(hwnd, name);
  if (m == WM_COPYDATA) return TRUE;
  if (m >= WM_USER && m < 0x10000) return static_cast<LRESULT>(wp) + 1;  // for the sender's log
  if (g_eaten[name].count(m)) return 0;
  return DefWindowProcA(hwnd, m, wp, lp);
}

// The dialog procedure: everything is left to the dialog manager.
INT_PTR CALLBACK probe_dialog(HWND hwnd, UINT m, WPARAM wp, LPARAM lp) {
  const std::string name = seen(hwnd, m, wp, lp);
  if (m == WM_INITDIALOG) {
    g_creating = "";
    // The controls log too, from here on, under their own names.
    const char* names[] = {"ok", "r1", "r2", "r3", "cb", "c3"};
    const int ids[] = {IDOK, 11, 12, 13, 20, 21};
    for (int i = 0; i < 6; ++i) {
      HWND c = GetDlgItem(hwnd, ids[i]);
      g_names[c] = names[i];
      g_windows[names[i]] = c;
      g_control_procs[c] = reinterpret_cast<WNDPROC>(SetWindowLongA(c, GWL_WNDPROC, reinterpret_cast<LONG>(control_proc)));
    }
    CheckRadioButton(hwnd, 11, 13, 11);
  }
  if (m == WM_NCDESTROY) forget(hwnd, name);
  return FALSE;
}

// A built-in control logs its messages and runs its reactions as the probe's own windows do.
LRESULT CALLBACK control_proc(HWND hwnd, UINT m, WPARAM wp, LPARAM lp) {
  WNDPROC own = g_control_procs[hwnd];
  const std::string name = seen(hwnd, m, wp, lp);
  if (m == WM_NCDESTROY) {
    g_control_procs.erase(hwnd);
    g_windows.erase(name);
    g_names.erase(hwnd);
  }
  return CallWindowProcA(own, hwnd, m, wp, lp);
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
  } else if (what == "enddialog" && a.size() == 2) {
    EndDialog(self, num(a[1]));
  } else if (what == "click" && a.size() == 2) {
    SendMessageA(target(a[1]), BM_CLICK, 0, 0);
  } else if (what == "setcheck" && a.size() == 3) {
    SendMessageA(target(a[1]), BM_SETCHECK, num(a[2]), 0);
    log(fmt("%s check %ld", a[1].c_str(), SendMessageA(target(a[1]), BM_GETCHECK, 0, 0)));
  } else if (what == "say" && a.size() == 2) {
    log(a[1]);
  } else if (what == "redraw" && a.size() == 2) {
    RedrawWindow(self, nullptr, nullptr, num(a[1]));
  } else if (what == "grow") {
    // The open popup gains two items, as a WM_INITMENUPOPUP handler may add them.
    AppendMenuA(g_popup, MF_STRING, 102, "Three, a longer item");
    AppendMenuA(g_popup, MF_STRING, 103, "Four");
  } else if (what == "endmenu") {
    EndMenu();
  } else if (what == "cancelmode" && a.size() == 2) {
    SendMessageA(target(a[1]), WM_CANCELMODE, 0, 0);
  } else if (what == "setactive" && a.size() == 2) {
    SetActiveWindow(target(a[1]));
  } else if (what == "focus" && a.size() == 2) {
    SetFocus(target(a[1]));
  } else if (what == "where" && a.size() == 2) {
    bool listed = false;
    for (HWND c = GetWindow(target(a[1]), GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT)) listed |= c == self;
    log(fmt("%s where parent=%s listed=%d", self_name.c_str(), window_name(GetParent(self)).c_str(), listed));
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
  g_control_procs[h] = reinterpret_cast<WNDPROC>(SetWindowLongA(h, GWL_WNDPROC, reinterpret_cast<LONG>(control_proc)));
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

LRESULT CALLBACK cbt_proc(int code, WPARAM wp, LPARAM lp) {
  HWND h = reinterpret_cast<HWND>(wp);
  switch (code) {
    case HCBT_CREATEWND: {
      const CREATESTRUCTA* cs = reinterpret_cast<const CBT_CREATEWNDA*>(lp)->lpcs;
      log(fmt("cbt CREATEWND %s", cs->lpszName ? cs->lpszName : "-"));
      break;
    }
    case HCBT_ACTIVATE:
      log(fmt("cbt ACTIVATE %s %s", window_name(h).c_str(),
              window_name(reinterpret_cast<const CBTACTIVATESTRUCT*>(lp)->hWndActive).c_str()));
      break;
    case HCBT_SETFOCUS:
      log(fmt("cbt SETFOCUS %s %s", window_name(h).c_str(), window_name(reinterpret_cast<HWND>(lp)).c_str()));
      break;
    case HCBT_MINMAX: log(fmt("cbt MINMAX %s %u", window_name(h).c_str(), LOWORD(lp))); break;
    case HCBT_DESTROYWND: log(fmt("cbt DESTROYWND %s", window_name(h).c_str())); break;
  }
  if (code == g_cbt_refuse) return 1;
  return CallNextHookEx(g_cbt, code, wp, lp);
}

// A dialog template in memory, as a program builds one.
struct DialogTemplate {
  std::vector<WORD> w;
  void dword(DWORD d) {
    w.push_back(LOWORD(d));
    w.push_back(HIWORD(d));
  }
  void text(const char* t) {
    do w.push_back(static_cast<BYTE>(*t)); while (*t++);
  }
  void align() {
    if (w.size() % 2) w.push_back(0);
  }
  void item(DWORD style, short x, short y, short cx, short cy, WORD id, const char* t) {
    align();
    dword(style | WS_CHILD | WS_VISIBLE);
    dword(0);
    for (short v : {x, y, cx, cy}) w.push_back(static_cast<WORD>(v));
    w.push_back(id);
    w.push_back(0xFFFF);
    w.push_back(0x0080);  // Button
    text(t);
    w.push_back(0);  // no creation data
  }
};

INT_PTR run_dialog(const std::string& name, HWND owner) {
  DialogTemplate t;
  t.dword(WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_VISIBLE | DS_MODALFRAME | DS_SETFONT);
  t.dword(0);
  t.w.push_back(6);  // items
  for (short v : {10, 10, 180, 100}) t.w.push_back(static_cast<WORD>(v));
  t.w.push_back(0);  // no menu
  t.w.push_back(0);  // the dialog class
  t.text(name.c_str());
  t.w.push_back(8);
  t.text("MS Sans Serif");
  t.item(BS_DEFPUSHBUTTON | WS_TABSTOP | WS_GROUP, 120, 10, 50, 14, IDOK, "OK");
  t.item(BS_AUTORADIOBUTTON | WS_GROUP | WS_TABSTOP, 10, 10, 60, 10, 11, "One");
  t.item(BS_AUTORADIOBUTTON, 10, 24, 60, 10, 12, "Two");
  t.item(BS_AUTORADIOBUTTON, 10, 38, 60, 10, 13, "Three");
  t.item(BS_AUTOCHECKBOX | WS_GROUP | WS_TABSTOP, 10, 60, 60, 10, 20, "Check");
  t.item(BS_AUTO3STATE | WS_TABSTOP, 10, 74, 60, 10, 21, "Three states");
  t.align();
  g_creating = name.c_str();
  INT_PTR r = DialogBoxIndirectParamA(GetModuleHandleA(nullptr), reinterpret_cast<LPCDLGTEMPLATEA>(t.w.data()),
                                      owner, probe_dialog, 0);
  g_creating = "";
  return r;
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
  if (c == "cbt") {
    size_t used = 1;
    if (arg(1).rfind("refuse:", 0) == 0) {
      g_cbt_refuse = static_cast<int>(num(arg(1).substr(7)));
      used = 2;
    }
    g_cbt = SetWindowsHookExA(WH_CBT, cbt_proc, nullptr, GetCurrentThreadId());
    if (!g_cbt) log(fmt("cbt failed %lu", GetLastError()));
    return used;
  }
  if (c == "eat") return g_eaten[arg(1)].insert(num(arg(2))), 3;
  if (c == "enable") return EnableWindow(target(arg(1)), num(arg(2)) != 0), 3;
  if (c == "capture") return SetCapture(target(arg(1))), 2;
  if (c == "release") return ReleaseCapture(), 1;
  if (c == "dialog") {
    bool owned = i + 2 < a.size() && target(arg(2));
    INT_PTR r = run_dialog(arg(1), owned ? target(arg(2)) : nullptr);
    log(fmt("dialog %s result %d", arg(1).c_str(), static_cast<int>(r)));
    return owned ? 3 : 2;
  }
  if (c == "popup" || c == "popupat") {
    const bool at = c == "popupat";
    HMENU m = CreatePopupMenu();
    HMENU sub = CreatePopupMenu();
    AppendMenuA(m, MF_STRING, 100, "One");
    AppendMenuA(sub, MF_STRING, 101, "Two");
    AppendMenuA(m, MF_POPUP, reinterpret_cast<UINT_PTR>(sub), "More");
    g_popup = m;
    BOOL r = at ? TrackPopupMenu(m, num(arg(2)), 400, 400, 0, target(arg(1)), nullptr)
                : TrackPopupMenu(m, TPM_LEFTALIGN | TPM_TOPALIGN, 100, 100, 0, target(arg(1)), nullptr);
    log(fmt("popup result %d", r));
    g_popup = nullptr;
    DestroyMenu(m);
    return at ? 3 : 2;
  }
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
