// Windows: creation and destruction with Windows' message order, their
// attributes, relations and enumeration. The table lives in the session
// server; the window procedures stay in this process.
#include <cstring>
#include <map>
#include <mutex>
#include <vector>

#include "user32.h"

namespace user32 {
namespace {

using proto::Req;

// Guards g_windows, which maps a handle's 32-bit value to what only this process knows of the
// window. Each accessor below takes this lock and hands out copies, so a change made to a copy
// counts only once it is passed to update_local_window.
std::mutex g_lock;
std::map<uint32_t, LocalWindow> g_windows;

// Where an overlapped window goes when the program leaves it to the system.
constexpr int kDefaultX = 44, kDefaultY = 44, kDefaultCx = 768, kDefaultCy = 576;

// Asks the server for the windows whose parent is `parent`. A failed request gives an empty list,
// so callers that recurse over children simply stop there.
std::vector<HWND> children_of(HWND parent) {
  proto::enum_windows_req q;
  q.parent = hv(parent);
  proto::enum_windows_rep p;
  std::vector<HWND> r;
  if (nt::call<Req::enum_windows>(q, p))
    for (uint32_t h : p.hwnds) r.push_back(hwnd_of(h));
  return r;
}

// WM_PARENTNOTIFY goes up the chain of parents as long as the windows are
// children that do not opt out.
void notify_parents(HWND hwnd, UINT event) {
  // wParam is built once, from the original window's event and id, so every ancestor receives the
  // same wParam and the original handle. Example: a button in a child panel of a top-level window;
  // the panel hears first, then the top-level window, and the walk stops because the top-level
  // window is not WS_CHILD. A panel with WS_EX_NOPARENTNOTIFY would also stop the walk above
  // itself.
  auto info = window_info(hwnd);
  if (!info) return;
  WPARAM wp = MAKELONG(event, info->id);
  while (info && (info->style & WS_CHILD) && !(info->exstyle & WS_EX_NOPARENTNOTIFY) &&
         info->parent) {
    HWND parent = hwnd_of(info->parent);
    send_message(parent, WM_PARENTNOTIFY, wp, reinterpret_cast<LPARAM>(hwnd));
    info = window_info(parent);
  }
}

// The parent hears WM_DESTROY before its children. The child list is fetched after the parent's
// handler has run, so children it created or destroyed there are counted. Children of other
// threads are skipped.
void send_destroy(HWND hwnd) {
  send_message(hwnd, WM_DESTROY, 0, 0);
  for (HWND child : children_of(hwnd))
    if (own_window(child)) send_destroy(child);
}

// The last of a window: its children first, each unlinked from its parent
// before it hears WM_NCDESTROY, then taken from the table.
void final_destroy(HWND hwnd) {
  // Children end before their parent. The entry leaves the local table only after WM_NCDESTROY, so
  // the window procedure can still be found while it handles that message.
  for (HWND child : children_of(hwnd))
    if (own_window(child)) final_destroy(child);
  nt::call<Req::unlink_window>({hv(hwnd)});
  send_message(hwnd, WM_NCDESTROY, 0, 0);
  remove_local_window(hwnd);
  nt::call<Req::destroy_window>({hv(hwnd)});
}

// `ok` carries success; callers must check it before trusting the value.
int32_t get_long(HWND hwnd, int index, bool& ok) {
  proto::get_window_long_rep p;
  ok = nt::call<Req::get_window_long>({hv(hwnd), index}, p);
  return static_cast<int32_t>(p.value);
}

// On failure this returns 0 and keeps the server's last error. On success the error is cleared to
// 0, so a caller can tell a previous value of 0 from a failure.
LONG set_long(HWND hwnd, int index, LONG value) {
  proto::set_window_long_rep p;
  if (!nt::call<Req::set_window_long>({hv(hwnd), index, static_cast<uint32_t>(value)}, p)) return 0;
  SetLastError(0);
  return static_cast<LONG>(p.previous);
}

}  // namespace

// Returns a copy taken under the lock; changes to it need update_local_window.
std::optional<LocalWindow> local_window(HWND hwnd) {
  std::lock_guard l(g_lock);
  auto it = g_windows.find(hv(hwnd));
  if (it == g_windows.end()) return std::nullopt;
  return it->second;
}

// Overwrites any entry already kept for the same handle value.
void add_local_window(HWND hwnd, const LocalWindow& w) {
  std::lock_guard l(g_lock);
  g_windows[hv(hwnd)] = w;
}

// Does nothing when the entry is gone, for example after the window was removed during
// destruction.
void update_local_window(HWND hwnd, const LocalWindow& w) {
  std::lock_guard l(g_lock);
  if (auto it = g_windows.find(hv(hwnd)); it != g_windows.end()) it->second = w;
}

void remove_local_window(HWND hwnd) {
  std::lock_guard l(g_lock);
  g_windows.erase(hv(hwnd));
}

// True only when this process knows the window and recorded the caller's thread as its creator.
bool own_window(HWND hwnd) {
  std::lock_guard l(g_lock);
  auto it = g_windows.find(hv(hwnd));
  return it != g_windows.end() && it->second.tid == GetCurrentThreadId();
}

// Both a null handle and a failed request report ERROR_INVALID_WINDOW_HANDLE, replacing any error
// the request set.
std::optional<proto::WindowInfo> window_info(HWND hwnd) {
  proto::window_info_rep p;
  if (!hwnd || !nt::call<Req::window_info>({hv(hwnd)}, p)) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return std::nullopt;
  }
  return p.info;
}

}  // namespace user32

using namespace user32;

extern "C" {

HWND WINAPI CreateWindowExA(DWORD exstyle, LPCSTR class_name, LPCSTR title, DWORD style, int x,
                            int y, int cx, int cy, HWND parent, HMENU menu, HINSTANCE inst,
                            LPVOID param) {
  if (!class_name) {
    SetLastError(1407 /* ERROR_CANNOT_FIND_WND_CLASS */);
    return nullptr;
  }
  // The built-in classes are registered before the server resolves class_name.
  ensure_builtin_classes();
  if (parent == HWND_MESSAGE) parent = nullptr;  // message-only windows are plain hidden ones here
  bool child = (style & WS_CHILD) != 0;
  bool overlapped = !(style & (WS_CHILD | WS_POPUP));
  HWND owner = nullptr;
  // A non-child with a parent is owned by the parent's root window. An invalid parent makes
  // creation fail with GetAncestor's error.
  if (!child && parent) {
    owner = GetAncestor(parent, GA_ROOT);
    if (!owner) return nullptr;
  }
  // Only x and cx are tested: CW_USEDEFAULT in x also replaces y, and in cx also replaces cy.
  // Example: an overlapped window with x = CW_USEDEFAULT and y = 100 lands at (44, 44); a popup
  // would land at (0, 0).
  if (x == CW_USEDEFAULT) {
    x = overlapped ? kDefaultX : 0;
    y = overlapped ? kDefaultY : 0;
  }
  if (cx == CW_USEDEFAULT) {
    cx = overlapped ? kDefaultCx : 0;
    cy = overlapped ? kDefaultCy : 0;
  }
  if (cx < 0) cx = 0;
  if (cy < 0) cy = 0;
  if (!inst) inst = GetModuleHandleA(nullptr);

  // Visibility, minimizing and maximizing are applied after WM_CREATE, through ShowWindow.
  DWORD show_style = style & (WS_VISIBLE | WS_MINIMIZE | WS_MAXIMIZE);
  // The server creates the window without the show bits; they are applied at the end through
  // ShowWindow.
  DWORD create_style = style & ~show_style;
  // An overlapped window always has a caption and clips its siblings.
  if (overlapped) create_style |= WS_CAPTION | WS_CLIPSIBLINGS;

  proto::create_window_req q;
  if (IS_INTRESOURCE(class_name))
    q.class_atom = value_of(class_name);
  else
    q.class_name = class_name;
  q.instance = value_of(inst);
  q.title = title ? title : "";
  q.style = create_style;
  q.exstyle = exstyle;
  // Only a child has a parent in the server's table; other windows carry an owner instead.
  q.parent = child ? hv(parent) : 0;
  q.owner = hv(owner);
  // For a child, the HMENU argument is its control id.
  q.id = child ? value_of(menu) : 0;  // a top-level window's menu bar comes with menus
  q.x = x;
  q.y = y;
  q.cx = cx;
  q.cy = cy;
  proto::create_window_rep p;
  if (!nt::call<Req::create_window>(q, p)) return nullptr;
  HWND hwnd = hwnd_of(p.hwnd);

  // The window is registered locally before any message, so send_message can find its procedure.
  LocalWindow lw;
  lw.proc = class_proc(static_cast<ATOM>(p.atom));
  lw.tid = GetCurrentThreadId();
  lw.atom = static_cast<ATOM>(p.atom);
  add_local_window(hwnd, lw);
  // Undoes creation without sending any message. An error of 0 keeps whatever last error is
  // already set.
  auto abandon = [&](DWORD error) {  // before any message: the window never was
    nt::call<Req::destroy_window>({p.hwnd});
    remove_local_window(hwnd);
    if (error) SetLastError(error);
    return nullptr;
  };
  if (!lw.proc) return abandon(1407 /* ERROR_CANNOT_FIND_WND_CLASS */);  // a class of another process

  // The CBT hook gets cs through cbt.lpcs, and everything after the hook reads position and size
  // from cs, so the hook's changes take effect.
  CREATESTRUCTA cs{param, inst, menu, parent, cy, cx, y, x, static_cast<LONG>(create_style),
                   title, class_name, exstyle};
  // The CBT hook sees the window first and may change where it goes, or refuse it.
  CBT_CREATEWNDA cbt{&cs, HWND_TOP};
  if (cbt_refuses(HCBT_CREATEWND, reinterpret_cast<WPARAM>(hwnd), reinterpret_cast<LPARAM>(&cbt)))
    return abandon(0);
  // The size is clamped between the min and max track sizes. Example: a thick-frame child asked
  // for cx 0 grows to ptMinTrackSize.x.
  if ((style & WS_THICKFRAME) || overlapped) {
    MINMAXINFO mmi;
    default_minmax(hwnd, create_style, exstyle, mmi);
    send_message(hwnd, WM_GETMINMAXINFO, 0, reinterpret_cast<LPARAM>(&mmi));
    cs.cx = std::max<int>(std::min<int>(cs.cx, mmi.ptMaxTrackSize.x), mmi.ptMinTrackSize.x);
    cs.cy = std::max<int>(std::min<int>(cs.cy, mmi.ptMaxTrackSize.y), mmi.ptMinTrackSize.y);
  }
  RECT window{cs.x, cs.y, cs.x + cs.cx, cs.y + cs.cy};
  // The server gets the rectangles before WM_NCCREATE, so the procedure can query them while
  // handling it; the client area equals the whole window until WM_NCCALCSIZE.
  set_window_rects(hwnd, SWP_NOZORDER | SWP_NOACTIVATE, nullptr, window, window);

  // A refused WM_NCCREATE gets only WM_NCDESTROY, never WM_DESTROY, and creation returns null.
  if (!send_message(hwnd, WM_NCCREATE, 0, reinterpret_cast<LPARAM>(&cs))) {
    send_message(hwnd, WM_NCDESTROY, 0, 0);
    nt::call<Req::destroy_window>({p.hwnd});
    remove_local_window(hwnd);
    return nullptr;
  }
  // The menu bar is attached before WM_NCCALCSIZE, so the client area is computed with the bar in
  // place.
  if (!child && menu) attach_menu_bar(hwnd, menu);
  RECT client = window;
  // An inverted rectangle from WM_NCCALCSIZE collapses to a zero-sized client area.
  send_message(hwnd, WM_NCCALCSIZE, FALSE, reinterpret_cast<LPARAM>(&client));
  if (client.right < client.left) client.right = client.left;
  if (client.bottom < client.top) client.bottom = client.top;
  set_window_rects(hwnd, SWP_NOZORDER | SWP_NOACTIVATE, nullptr, window, client);

  // WM_CREATE returning -1 goes through the full DestroyWindow, so WM_DESTROY is sent.
  if (send_message(hwnd, WM_CREATE, 0, reinterpret_cast<LPARAM>(&cs)) == -1) {
    DestroyWindow(hwnd);
    return nullptr;
  }
  // The procedure may have destroyed its own window while handling the creation messages.
  if (!IsWindow(hwnd)) return nullptr;
  if (!overlapped) {
    // Children and pop-ups learn their size at once; overlapped windows when it changes.
    send_message(hwnd, WM_SIZE, SIZE_RESTORED,
                 MAKELONG(client.right - client.left, client.bottom - client.top));
    send_message(hwnd, WM_MOVE, 0, MAKELONG(client.left, client.top));
  }
  if (child) notify_parents(hwnd, WM_CREATE);
  if (!IsWindow(hwnd)) return nullptr;
  // Only one show command is applied: minimized first, then maximized, then plain visible.
  if (show_style & WS_MINIMIZE)
    ShowWindow(hwnd, SW_SHOWMINIMIZED);
  else if (show_style & WS_MAXIMIZE)
    ShowWindow(hwnd, SW_SHOWMAXIMIZED);
  else if (show_style & WS_VISIBLE)
    ShowWindow(hwnd, SW_SHOW);
  return IsWindow(hwnd) ? hwnd : nullptr;
}

BOOL WINAPI DestroyWindow(HWND hwnd) {
  // Read before the checks, so the thread and destroying flag come from one snapshot.
  auto lw = local_window(hwnd);
  if (!IsWindow(hwnd) || hwnd == GetDesktopWindow()) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return FALSE;
  }
  // Only the thread that created a window may destroy it.
  if (!lw || lw->tid != GetCurrentThreadId()) {
    SetLastError(ERROR_ACCESS_DENIED);
    return FALSE;
  }
  // A DestroyWindow reached from the window's own destruction messages returns TRUE at once.
  if (lw->destroying) return TRUE;
  // The hook can still refuse here, because the destroying flag is not yet stored.
  if (cbt_refuses(HCBT_DESTROYWND, reinterpret_cast<WPARAM>(hwnd), 0)) return FALSE;
  lw->destroying = true;
  update_local_window(hwnd, *lw);

  // Windows' order: the parent hears of it, the window is hidden, activation
  // and focus move on, owned windows go, then WM_DESTROY and WM_NCDESTROY.
  auto info = window_info(hwnd);
  bool child = info && (info->style & WS_CHILD);
  if (child) notify_parents(hwnd, WM_DESTROY);
  // Hiding tests the window's own WS_VISIBLE flag, so it runs even when a parent is hidden.
  // Top-level windows are hidden without activating anything; activation is handled next.
  if (info && (info->style & WS_VISIBLE)) {  // its own flag: a parent may be hidden
    if (child)
      ShowWindow(hwnd, SW_HIDE);
    else
      SetWindowPos(hwnd, nullptr, 0, 0, 0, 0,
                   SWP_HIDEWINDOW | SWP_NOACTIVATE | SWP_NOZORDER | SWP_NOMOVE | SWP_NOSIZE);
  }
  // Handlers of the hide and notify messages may already have destroyed the window.
  if (!IsWindow(hwnd)) return TRUE;
  // A child hands its focus to its parent; a top-level window hands activation to another window.
  if (child)
    focus_leaves(hwnd);
  else
    activate_other(hwnd, false);
  // Windows it owns go next (those of this thread; the server disowns the others).
  if (!child) {
    // Owned windows are found among the calling thread's windows; each is destroyed recursively
    // before its owner hears WM_DESTROY.
    proto::enum_windows_req q;
    q.tid = GetCurrentThreadId();
    proto::enum_windows_rep p;
    if (nt::call<Req::enum_windows>(q, p))
      for (uint32_t h : p.hwnds) {
        auto o = window_info(hwnd_of(h));
        if (o && o->owner == hv(hwnd) && own_window(hwnd_of(h))) DestroyWindow(hwnd_of(h));
      }
  }
  if (!IsWindow(hwnd)) return TRUE;
  // Capture and focus records are dropped before WM_DESTROY.
  release_capture_in(hwnd);
  forget_window(hwnd);
  send_destroy(hwnd);
  if (!IsWindow(hwnd)) return TRUE;
  // The bar is looked up before final_destroy removes the window, and destroyed afterwards.
  HMENU bar = menu_bar(hwnd);  // a window's menu bar goes with it
  final_destroy(hwnd);
  if (bar) {
    forget_menu_bar(hwnd);
    DestroyMenu(bar);
  }
  return TRUE;
}

LONG WINAPI GetWindowLongA(HWND hwnd, int index) {
  // The window procedure of this process's windows is answered locally; other windows' requests go
  // to the server.
  if (index == GWL_WNDPROC) {
    auto lw = local_window(hwnd);
    if (lw) return static_cast<LONG>(value_of(lw->proc));
  }
  bool ok;
  LONG v = get_long(hwnd, index, ok);
  return ok ? v : 0;
}

LONG WINAPI SetWindowLongA(HWND hwnd, int index, LONG value) {
  if (hwnd == GetDesktopWindow()) {
    SetLastError(ERROR_ACCESS_DENIED);
    return 0;
  }
  if (index == GWL_WNDPROC) {
    // A window procedure can be replaced only from its own process.
    auto lw = local_window(hwnd);
    // A window that exists but is not local belongs to another process: access denied rather than
    // an invalid handle.
    if (!lw) {
      SetLastError(IsWindow(hwnd) ? ERROR_ACCESS_DENIED : ERROR_INVALID_WINDOW_HANDLE);
      return 0;
    }
    if (!value) {
      SetLastError(ERROR_INVALID_PARAMETER);
      return 0;
    }
    WNDPROC old = lw->proc;
    // The local procedure and the server's copy are both updated; the old local procedure is
    // returned.
    lw->proc = pointer_of<WNDPROC>(static_cast<uint32_t>(value));
    update_local_window(hwnd, *lw);
    set_long(hwnd, index, value);
    return static_cast<LONG>(value_of(old));
  }
  // Style changes to this process's windows go through WM_STYLECHANGING, whose handler may rewrite
  // ss.styleNew; the rewritten value is what gets stored. Other processes' windows are set without
  // messages.
  if ((index == GWL_STYLE || index == GWL_EXSTYLE) && local_window(hwnd)) {
    bool ok;
    STYLESTRUCT ss{static_cast<DWORD>(get_long(hwnd, index, ok)), static_cast<DWORD>(value)};
    if (!ok) return 0;
    send_message(hwnd, WM_STYLECHANGING, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(&ss));
    LONG prev = set_long(hwnd, index, static_cast<LONG>(ss.styleNew));
    send_message(hwnd, WM_STYLECHANGED, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(&ss));
    return prev;
  }
  return set_long(hwnd, index, value);
}

BOOL WINAPI SetWindowTextA(HWND hwnd, LPCSTR text) {
  if (!IsWindow(hwnd)) return FALSE;
  // A null text is sent as an empty string; the result is WM_SETTEXT's answer.
  return send_message(hwnd, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text ? text : "")) != 0;
}

int WINAPI GetWindowTextA(HWND hwnd, LPSTR buf, int size) {
  if (!buf || size <= 0) return 0;
  buf[0] = 0;
  if (local_window(hwnd))
    return static_cast<int>(send_message(hwnd, WM_GETTEXT, static_cast<WPARAM>(size),
                                         reinterpret_cast<LPARAM>(buf)));
  // Another process's window: its title as the system keeps it, without a message.
  auto info = window_info(hwnd);
  if (!info) return 0;
  // Truncated to size - 1 bytes. Example: size 4 and title "Hello" gives "Hel" and returns 3.
  size_t n = std::min(info->title.size(), static_cast<size_t>(size - 1));
  std::memcpy(buf, info->title.data(), n);
  buf[n] = 0;
  return static_cast<int>(n);
}

int WINAPI GetWindowTextLengthA(HWND hwnd) {
  if (local_window(hwnd)) return static_cast<int>(send_message(hwnd, WM_GETTEXTLENGTH, 0, 0));
  auto info = window_info(hwnd);
  return info ? static_cast<int>(info->title.size()) : 0;
}

BOOL WINAPI IsWindow(HWND hwnd) {
  if (!hwnd) return FALSE;
  proto::get_window_long_rep p;
  return nt::channel().call<Req::get_window_long>({hv(hwnd), GWL_STYLE}, p) == 0;
}

BOOL WINAPI IsWindowVisible(HWND hwnd) {
  // Visible only when every parent is too.
  for (int guard = 0; hwnd && guard < 1000; ++guard) {
    auto info = window_info(hwnd);
    if (!info || !(info->style & WS_VISIBLE)) return FALSE;
    if (!(info->style & WS_CHILD)) return TRUE;
    hwnd = hwnd_of(info->parent);
  }
  return FALSE;
}

BOOL WINAPI IsIconic(HWND hwnd) { return (GetWindowLongA(hwnd, GWL_STYLE) & WS_MINIMIZE) != 0; }
BOOL WINAPI IsZoomed(HWND hwnd) { return (GetWindowLongA(hwnd, GWL_STYLE) & WS_MAXIMIZE) != 0; }
// Every window of this layer is ANSI.
BOOL WINAPI IsWindowUnicode(HWND) { return FALSE; }

BOOL WINAPI IsWindowEnabled(HWND hwnd) {
  bool ok;
  LONG style = get_long(hwnd, GWL_STYLE, ok);
  return ok && !(style & WS_DISABLED);
}

BOOL WINAPI EnableWindow(HWND hwnd, BOOL enable) {
  bool ok;
  LONG style = get_long(hwnd, GWL_STYLE, ok);
  if (!ok) return FALSE;
  // The previous disabled state is returned; a call that asks for the current state changes
  // nothing and sends nothing.
  BOOL was_disabled = (style & WS_DISABLED) != 0;
  if (enable && was_disabled) {
    set_long(hwnd, GWL_STYLE, style & ~WS_DISABLED);
    send_message(hwnd, WM_ENABLE, TRUE, 0);
  } else if (!enable && !was_disabled) {
    // A window being disabled ends its modes (menus, capture) and loses the
    // focus before it hears of the change.
    send_message(hwnd, WM_CANCELMODE, 0, 0);
    if (own_window(hwnd)) {
      HWND f = GetFocus();
      if (f && (f == hwnd || IsChild(hwnd, f))) SetFocus(nullptr);
    }
    // The style is read again because WM_CANCELMODE's handlers may have changed it.
    set_long(hwnd, GWL_STYLE, static_cast<LONG>(get_long(hwnd, GWL_STYLE, ok) | WS_DISABLED));
    send_message(hwnd, WM_ENABLE, FALSE, 0);
  }
  return was_disabled;
}

static HWND related(HWND hwnd, uint32_t cmd) {
  proto::get_related_window_rep p;
  if (!nt::call<Req::get_related_window>({hv(hwnd), cmd}, p)) return nullptr;
  // A successful request with no related window clears the last error to 0.
  if (!p.hwnd) SetLastError(0);
  return hwnd_of(p.hwnd);
}

HWND WINAPI GetParent(HWND hwnd) { return related(hwnd, 0x200); }
HWND WINAPI GetWindow(HWND hwnd, UINT cmd) {
  if (cmd > GW_ENABLEDPOPUP) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  return related(hwnd, cmd);
}
// A null handle means the desktop, so the result is its first child.
HWND WINAPI GetTopWindow(HWND hwnd) { return related(hwnd ? hwnd : GetDesktopWindow(), GW_CHILD); }
HWND WINAPI GetAncestor(HWND hwnd, UINT flags) {
  if (flags < GA_PARENT || flags > GA_ROOTOWNER) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  return related(hwnd, 0x100 + flags);
}

BOOL WINAPI IsChild(HWND parent, HWND hwnd) {
  // Climbs through WS_CHILD windows only; the walk stops, with FALSE, at the first window that is
  // not a child.
  for (int guard = 0; hwnd && guard < 1000; ++guard) {
    auto info = window_info(hwnd);
    if (!info || !(info->style & WS_CHILD)) return FALSE;
    if (info->parent == hv(parent)) return TRUE;
    hwnd = hwnd_of(info->parent);
  }
  return FALSE;
}

int WINAPI GetDlgCtrlID(HWND hwnd) {
  bool ok;
  LONG id = get_long(hwnd, GWL_ID, ok);
  return ok ? id : 0;
}

// Searches direct children only and returns the first one with a matching id.
HWND WINAPI GetDlgItem(HWND dlg, int id) {
  for (HWND child : children_of(dlg))
    if (GetDlgCtrlID(child) == id) return child;
  SetLastError(1421 /* ERROR_CONTROL_ID_NOT_FOUND */);
  return nullptr;
}

HWND WINAPI GetDesktopWindow(void) { return hwnd_of(kDesktopWindow); }

HWND WINAPI FindWindowExA(HWND parent, HWND after, LPCSTR cls, LPCSTR title) {
  proto::enum_windows_req q;
  q.parent = hv(parent);
  q.after = hv(after);
  if (cls) {
    q.flags |= 1;
    if (IS_INTRESOURCE(cls))
      q.class_atom = value_of(cls);
    else
      q.class_name = cls;
  }
  if (title) {
    q.flags |= 2;
    q.title = title;
  }
  proto::enum_windows_rep p;
  if (!nt::call<Req::enum_windows>(q, p)) return nullptr;
  // The server's answer is filtered; the first match is returned, and none at all reports
  // ERROR_FILE_NOT_FOUND.
  if (p.hwnds.empty()) {
    SetLastError(ERROR_FILE_NOT_FOUND);
    return nullptr;
  }
  return hwnd_of(p.hwnds.front());
}

HWND WINAPI FindWindowA(LPCSTR cls, LPCSTR title) { return FindWindowExA(nullptr, nullptr, cls, title); }

static BOOL enum_list(const proto::enum_windows_req& q, WNDENUMPROC fn, LPARAM lp) {
  if (!fn) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  proto::enum_windows_rep p;
  if (!nt::call<Req::enum_windows>(q, p)) return FALSE;
  // The list is taken first, so windows may come and go during the walk.
  for (uint32_t h : p.hwnds)
    if (!fn(hwnd_of(h), lp)) return FALSE;
  return TRUE;
}

BOOL WINAPI EnumWindows(WNDENUMPROC fn, LPARAM lp) { return enum_list({}, fn, lp); }

BOOL WINAPI EnumChildWindows(HWND parent, WNDENUMPROC fn, LPARAM lp) {
  proto::enum_windows_req q;
  q.parent = hv(parent);
  q.flags = 4;
  return enum_list(q, fn, lp);
}

BOOL WINAPI EnumThreadWindows(DWORD tid, WNDENUMPROC fn, LPARAM lp) {
  proto::enum_windows_req q;
  q.tid = tid;
  if (!tid) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  return enum_list(q, fn, lp);
}

DWORD WINAPI GetWindowThreadProcessId(HWND hwnd, LPDWORD pid) {
  auto info = window_info(hwnd);
  // On failure this returns 0 and leaves *pid untouched.
  if (!info) return 0;
  if (pid) *pid = info->pid;
  return info->tid;
}

}  // extern "C"
