// Menus: kept in the process that made them (a handle names one here), loaded
// from templates, tracked as popups in a modal loop whose window ("#32768")
// the session server lists with its items, and menu bars of frame windows.
#include <algorithm>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <vector>

#include "template_reader.h"
#include "user32.h"

#include "../kernel32/rsrc.h"

namespace user32 {
namespace {

using proto::Req;

struct Item {
  UINT flags = 0;  // MF_ state and type bits
  UINT id = 0;
  HMENU sub = nullptr;
  std::string text;
  ULONG_PTR data = 0;
};

struct Menu {
  bool popup = true;
  std::vector<Item> items;
  UINT default_item = static_cast<UINT>(-1);
};

std::recursive_mutex g_lock;
std::map<uint32_t, std::unique_ptr<Menu>> g_menus;
uint32_t g_next = 0x00A0;
std::map<uint32_t, HMENU> g_bars;  // window -> menu bar

constexpr UINT kStateBits = MF_GRAYED | MF_DISABLED | MF_CHECKED | MF_HILITE | MF_DEFAULT;

Menu* find_menu(HMENU h) {
  auto it = g_menus.find(value_of(h));
  if (it == g_menus.end()) {
    SetLastError(1401 /* ERROR_INVALID_MENU_HANDLE */);
    return nullptr;
  }
  return it->second.get();
}

HMENU new_menu(bool popup) {
  std::lock_guard l(g_lock);
  uint32_t h = (g_next++ << 4) | 0x0006;
  auto m = std::make_unique<Menu>();
  m->popup = popup;
  g_menus[h] = std::move(m);
  return pointer_of<HMENU>(h);
}

// The item an id (searched depth first, submenus included) or a position names.
Item* find_item(HMENU h, UINT which, UINT flags, HMENU* owner = nullptr, int depth = 0) {
  Menu* m = find_menu(h);
  if (!m || depth > 16) return nullptr;
  if (flags & MF_BYPOSITION) {
    if (which >= m->items.size()) return nullptr;
    if (owner) *owner = h;
    return &m->items[which];
  }
  for (Item& it : m->items) {
    if (it.sub) {
      if (Item* r = find_item(it.sub, which, flags, owner, depth + 1)) return r;
    } else if (it.id == which && !(it.flags & MF_SEPARATOR)) {
      if (owner) *owner = h;
      return &it;
    }
  }
  // A submenu can be named by its handle, as Windows allows.
  for (Item& it : m->items)
    if (it.sub && value_of(it.sub) == which) {
      if (owner) *owner = h;
      return &it;
    }
  return nullptr;
}

bool make_item(UINT flags, UINT_PTR id, LPCSTR text, Item& it) {
  // MF_CHANGE, MF_APPEND, MF_DELETE and MF_REMOVE share their bits with
  // MF_HILITE, MF_OWNERDRAW, MFT_RADIOCHECK and MF_DEFAULT: only the position
  // flag is not the item's own.
  it.flags = flags & ~MF_BYPOSITION;
  if (flags & MF_POPUP) {
    std::lock_guard l(g_lock);
    if (!find_menu(pointer_of<HMENU>(id))) return false;
    it.sub = pointer_of<HMENU>(id);
    it.id = static_cast<UINT>(-1);
  } else {
    it.id = static_cast<UINT>(id);
  }
  if (!(flags & (MF_SEPARATOR | MF_BITMAP | MF_OWNERDRAW)) && text) it.text = text;
  if (flags & MF_OWNERDRAW) it.data = value_of(text);
  return true;
}

void destroy(HMENU h, int depth) {
  std::unique_ptr<Menu> m;
  {
    std::lock_guard l(g_lock);
    auto it = g_menus.find(value_of(h));
    if (it == g_menus.end()) return;
    m = std::move(it->second);
    g_menus.erase(it);
  }
  if (depth < 16)
    for (Item& it : m->items)
      if (it.sub) destroy(it.sub, depth + 1);
}

// ---- templates ---------------------------------------------------------------

bool parse_items(TemplateReader& r, HMENU into, int depth) {
  if (depth > 16) return false;
  for (;;) {
    WORD flags = r.word();
    WORD id = (flags & MF_POPUP) ? 0 : r.word();
    std::string text = r.sz();
    if (!r.ok) return false;
    if (flags & MF_POPUP) {
      HMENU sub = new_menu(true);
      if (!parse_items(r, sub, depth + 1)) {
        destroy(sub, 0);
        return false;
      }
      AppendMenuA(into, (flags & ~MF_END & 0xFFFF) | MF_POPUP, value_of(sub), text.c_str());
    } else if (flags == 0 && id == 0 && text.empty()) {
      AppendMenuA(into, MF_SEPARATOR, 0, nullptr);
    } else {
      AppendMenuA(into, flags & ~MF_END, id, text.c_str());
    }
    if (flags & MF_END) return true;
  }
}

// The extended template's items: type, state and id as double words, a
// resource-info word (0x01 a popup follows, 0x80 the last item), the text,
// then for a popup its help id and items.
bool parse_ex_items(TemplateReader& r, HMENU into, int depth) {
  if (depth > 16) return false;
  for (;;) {
    r.align4();
    DWORD type = r.dword();
    DWORD state = r.dword();
    DWORD id = r.dword();
    WORD info = r.word();
    std::string text = r.sz();
    if (!r.ok) return false;
    UINT flags = (type & ~MF_POPUP) | (state & ~MF_POPUP);
    if (info & 0x01) {
      r.align4();
      r.dword();  // help id
      HMENU sub = new_menu(true);
      if (!parse_ex_items(r, sub, depth + 1)) {
        destroy(sub, 0);
        return false;
      }
      AppendMenuA(into, flags | MF_POPUP, value_of(sub), text.c_str());
    } else {
      AppendMenuA(into, flags, id, (type & MFT_SEPARATOR) ? nullptr : text.c_str());
    }
    if (info & 0x80) return true;
  }
}

// A menu template of either kind (version 0 standard, 1 extended).
HMENU load_template(TemplateReader& r) {
  WORD version = r.word();
  WORD offset = r.word();
  if (!r.ok || version > 1 || (version == 1 && offset < 4) || !r.need(offset)) {
    SetLastError(ERROR_INVALID_DATA);
    return nullptr;
  }
  r.p += offset;
  HMENU h = new_menu(false);
  bool ok = r.p >= r.end || (version == 0 ? parse_items(r, h, 0) : parse_ex_items(r, h, 0));
  if (!ok) {
    destroy(h, 0);
    SetLastError(ERROR_INVALID_DATA);
    return nullptr;
  }
  return h;
}

// ---- popup tracking -----------------------------------------------------------

// Messages the "#32768" window takes from tools; a person's mouse would do the same.
constexpr UINT kMnGetHMenu = 0x01E1;
constexpr UINT kMnChoose = 0x01F0;  // wParam level, lParam position
constexpr UINT kMnOpen = 0x01F1;    // wParam level, lParam position
constexpr UINT kMnCancel = 0x01F2;
constexpr char kPopupClass[] = "#32768";

struct Level {
  HMENU menu;
  HWND wnd;
  int hilite = -1;  // the selected item (its submenu open, if it has one)
};

struct Tracking {
  HWND owner = nullptr;
  UINT flags = 0;
  std::vector<Level> levels;
  bool done = false;
  UINT chosen = 0;
  bool keyboard = false;  // opened from the keyboard: mnemonics underlined
  bool bar = false;       // the first level is the owner's menu bar
  // The submenu item the pointer rests on, which opens when the show timer fires.
  size_t resting_level = 0;
  int resting = -1;
  bool notify() const { return !(flags & TPM_NONOTIFY); }
};

// The timer of a popup's window that opens the submenu pointed at.
constexpr UINT_PTR kShowTimer = 1;

// The menu bar's item whose popup is open shows pressed in (-1: none).
void press_bar_item(HWND owner, HMENU bar, int pos) {
  {
    std::lock_guard l(g_lock);
    if (Menu* m = find_menu(bar))
      for (size_t i = 0; i < m->items.size(); ++i)
        m->items[i].flags = (m->items[i].flags & ~MF_HILITE) | (static_cast<int>(i) == pos ? MF_HILITE : 0);
  }
  if (IsWindow(owner)) paint_nonclient(owner, nullptr);
}

// Where the popup of the menu bar's item `pos` opens: under the item.
POINT under_bar_item(HWND owner, HMENU bar, UINT pos) {
  RECT w{};
  GetWindowRect(owner, &w);
  auto info = window_info(owner);
  if (!info) return {w.left, w.top};
  NcLayout n = nc_layout(info->style, info->exstyle, w.right - w.left, w.bottom - w.top, true);
  std::vector<RECT> items = menu_bar_layout(menu_entries(bar), n.menu);
  LONG left = pos < items.size() ? items[pos].left : n.menu.left;
  return {w.left + left, w.top + n.menu.bottom + 1};
}
thread_local Tracking* t_tracking = nullptr;

void publish(const Tracking& t, size_t level) {
  proto::menu_publish_req q;
  q.hwnd = hv(t.levels[level].wnd);
  q.owner = hv(t.owner);
  q.level = static_cast<uint32_t>(level);
  // Where each item shows: the layout in the popup's client area, on the
  // screen. A menu bar's loop window stays hidden: its items show nowhere of its own.
  PopupLayout layout;
  if (IsWindowVisible(t.levels[level].wnd)) layout = popup_layout(menu_entries(t.levels[level].menu));
  POINT origin{0, 0};
  ClientToScreen(t.levels[level].wnd, &origin);
  std::lock_guard l(g_lock);
  Menu* m = find_menu(t.levels[level].menu);
  if (!m) return;
  for (size_t i = 0; i < m->items.size(); ++i) {
    const Item& it = m->items[i];
    proto::MenuItem e;
    if (i < layout.items.size()) {
      const RECT& r = layout.items[i];
      e.left = r.left + origin.x;
      e.top = r.top + origin.y;
      e.right = r.right + origin.x;
      e.bottom = r.bottom + origin.y;
    }
    e.hwnd = q.hwnd;
    e.owner = q.owner;
    e.level = q.level;
    e.position = static_cast<uint32_t>(i);
    e.id = it.sub ? 0xFFFFFFFFu : it.id;
    e.flags = it.flags;
    e.text = it.text;
    q.items.push_back(std::move(e));
  }
  nt::call<Req::menu_publish>(q);
}

// Closes the levels above `keep`: each popup's window goes, then the owner
// hears WM_UNINITMENUPOPUP for it.
void close_levels(Tracking& t, size_t keep) {
  if (t.resting_level >= keep) t.resting = -1;  // its timer goes with its window
  while (t.levels.size() > keep) {
    Level l = t.levels.back();
    t.levels.pop_back();
    nt::call<Req::menu_publish>({hv(l.wnd), 0, 0, {}});
    DestroyWindow(l.wnd);
    bool is_bar = t.bar && t.levels.empty();
    if (!is_bar && t.notify()) send_message(t.owner, WM_UNINITMENUPOPUP, value_of(l.menu), 0);
  }
}

// A popup menu's window, sized to its items as they are now.
HWND menu_window(HMENU menu, int x, int y) {
  {
    std::lock_guard l(g_lock);
    if (!find_menu(menu)) return nullptr;
  }
  SIZE size = popup_layout(menu_entries(menu)).window;
  return CreateWindowExA(WS_EX_TOOLWINDOW | WS_EX_TOPMOST | WS_EX_DLGMODALFRAME, kPopupClass, "", WS_POPUP, x, y,
                         size.cx, size.cy, nullptr, nullptr, nullptr, nullptr);
}

// Opens a level in `w` (made here when null): WM_INITMENUPOPUP first.
bool open_level(Tracking& t, HMENU menu, UINT pos, int x, int y, HWND w = nullptr) {
  bool bar = t.bar && t.levels.empty();
  if (!bar && t.notify()) send_message(t.owner, WM_INITMENUPOPUP, value_of(menu), MAKELONG(pos, FALSE));
  bool exists;
  {
    std::lock_guard l(g_lock);
    exists = find_menu(menu) != nullptr;
  }
  if (!exists || (!w && !(w = menu_window(menu, x, y)))) {
    if (w) DestroyWindow(w);
    return false;
  }
  // Sized to its items, after WM_INITMENUPOPUP has changed them.
  SIZE size = popup_layout(menu_entries(menu)).window;
  if (!bar && t.levels.empty()) {
    // TrackPopupMenu's alignment, by the size the menu has now.
    if (t.flags & TPM_RIGHTALIGN) x -= size.cx;
    else if (t.flags & TPM_CENTERALIGN) x -= size.cx / 2;
    if (t.flags & TPM_BOTTOMALIGN) y -= size.cy;
    else if (t.flags & TPM_VCENTERALIGN) y -= size.cy / 2;
  }
  if (!bar) {
    // Kept on the screen: a menu that would run off its right or bottom edge
    // opens to the left of the point (or of its parent level) or above it.
    const ScreenInfo& scr = screen_info();
    if (x + size.cx > scr.width) {
      RECT parent{};
      if (!t.levels.empty() && GetWindowRect(t.levels.back().wnd, &parent))
        x = parent.left - size.cx + GetSystemMetrics(SM_CXDLGFRAME);
      else
        x -= size.cx;
    }
    if (y + size.cy > scr.height) y -= size.cy;
    x = std::max(0, std::min<int>(x, scr.width - size.cx));
    y = std::max(0, std::min<int>(y, scr.height - size.cy));
  }
  t.levels.push_back({menu, w});
  // The bar itself is drawn by its frame; its loop window stays hidden.
  if (!bar)
    SetWindowPos(w, HWND_TOPMOST, x, y, size.cx, size.cy, SWP_SHOWWINDOW | SWP_NOACTIVATE);
  publish(t, t.levels.size() - 1);
  return true;
}

bool menu_mouse(Tracking& t, const MSG& m);

// The loop of an open menu, a popup or the menu bar, in Windows' order: the
// menu's window is made, the owner takes the mouse capture and hears
// WM_ENTERMENULOOP and WM_INITMENU, the first level opens, WM_ENTERIDLE comes
// whenever the loop is idle; at the end the capture goes (WM_CAPTURECHANGED),
// each popup closes (WM_UNINITMENUPOPUP), then WM_MENUSELECT with 0xFFFF and
// WM_EXITMENULOOP. EndMenu, WM_CANCELMODE or a capture taken away end it.
bool run_menu(Tracking& t, HMENU menu, int x, int y) {
  HWND w = menu_window(menu, x, y);
  if (!w) return false;
  t_tracking = &t;
  SetCapture(t.owner);
  const bool captured = GetCapture() == t.owner;  // not for an owner of another thread
  if (t.notify()) {
    send_message(t.owner, WM_ENTERMENULOOP, !t.bar, 0);
    send_message(t.owner, WM_INITMENU, value_of(menu), 0);
  }
  bool ok = open_level(t, menu, 0, x, y, w);
  if (ok)
    modal_loop([&] { return t.done || !IsWindow(t.owner) || (captured && GetCapture() != t.owner); },
               // A popup menu follows the mouse; the bar's loop is told directly.
               [&](MSG& m) { return !t.bar && menu_mouse(t, m); },
               [&] {
                 if (t.notify() && !t.levels.empty())
                   send_message(t.owner, WM_ENTERIDLE, MSGF_MENU, static_cast<LPARAM>(value_of(t.levels[0].wnd)));
               });
  if (captured && GetCapture() == t.owner) ReleaseCapture();
  close_levels(t, 0);
  t_tracking = nullptr;
  if (t.notify()) {
    send_message(t.owner, WM_MENUSELECT, MAKELONG(0, 0xFFFF), 0);
    send_message(t.owner, WM_EXITMENULOOP, !t.bar, 0);
  }
  return ok;
}

// Moves a level's selection to an item; the owner hears of each move with
// WM_MENUSELECT: the item highlighted, a submenu's named by its position.
void select_item(Tracking& t, size_t level, int pos) {
  Level& l = t.levels[level];
  if (l.hilite == pos) return;
  l.hilite = pos;
  if (!(t.bar && level == 0)) InvalidateRect(l.wnd, nullptr, FALSE);
  Item item;
  {
    std::lock_guard g(g_lock);
    Item* it = find_item(l.menu, static_cast<UINT>(pos), MF_BYPOSITION);
    if (!it) return;
    item = *it;
  }
  if (t.notify())
    send_message(t.owner, WM_MENUSELECT,
                 MAKELONG(item.sub ? static_cast<UINT>(pos) : item.id,
                          (item.flags & 0xFFFF) | MF_HILITE | (item.sub ? MF_POPUP : 0)),
                 value_of(l.menu));
}

// The pointer no longer rests on a submenu's item: its timer goes.
void stop_resting(Tracking& t) {
  if (t.resting >= 0 && t.resting_level < t.levels.size()) KillTimer(t.levels[t.resting_level].wnd, kShowTimer);
  t.resting = -1;
}

// What a click on an item does.
void activate(Tracking& t, size_t level, UINT pos) {
  if (level >= t.levels.size()) return;
  Item item;
  {
    std::lock_guard l(g_lock);
    Item* it = find_item(t.levels[level].menu, pos, MF_BYPOSITION);
    if (!it) return;
    item = *it;
  }
  if (item.flags & (MF_SEPARATOR | MF_GRAYED | MF_DISABLED)) return;  // cannot be chosen
  select_item(t, level, static_cast<int>(pos));
  if (item.sub) {
    close_levels(t, level + 1);
    Level& from = t.levels[level];
    if (level == 0 && t.bar) {
      press_bar_item(t.owner, from.menu, static_cast<int>(pos));
      POINT at = under_bar_item(t.owner, from.menu, pos);
      open_level(t, item.sub, pos, at.x, at.y);
      return;
    }
    InvalidateRect(from.wnd, nullptr, FALSE);
    // Beside its item, the first item level with it, overlapping the frames.
    RECT r{};
    GetWindowRect(from.wnd, &r);
    PopupLayout layout = popup_layout(menu_entries(from.menu));
    int top = pos < layout.items.size() ? layout.items[pos].top : 0;
    open_level(t, item.sub, pos, r.right - GetSystemMetrics(SM_CXDLGFRAME), r.top + top);
    return;
  }
  t.chosen = item.id;
  t.done = true;
}

// The level and item under a point on the screen; false when the point is
// on none of the open levels.
bool item_at(const Tracking& t, POINT screen, size_t& level, int& pos) {
  for (size_t l = t.levels.size(); l-- > 0;) {
    RECT r{};
    if (!IsWindowVisible(t.levels[l].wnd) || !GetWindowRect(t.levels[l].wnd, &r) || !PtInRect(&r, screen)) continue;
    level = l;
    pos = -1;
    POINT p = screen;
    ScreenToClient(t.levels[l].wnd, &p);
    std::vector<MenuEntry> items = menu_entries(t.levels[l].menu);
    PopupLayout layout = popup_layout(items);
    for (size_t i = 0; i < layout.items.size() && i < items.size(); ++i)
      if (PtInRect(&layout.items[i], p) && !(items[i].flags & MF_SEPARATOR)) pos = static_cast<int>(i);
    return true;
  }
  return false;
}

// The mouse while a popup menu is open: the menu holds it. Pointing at an
// item highlights it and opens its submenu; releasing the button on an item
// chooses it; a press outside every level closes the menu.
bool menu_mouse(Tracking& t, const MSG& m) {
  if (m.message < WM_MOUSEFIRST || m.message > WM_MOUSELAST) return false;
  size_t level = 0;
  int pos = -1;
  bool on_menu = item_at(t, m.pt, level, pos);
  bool press = m.message == WM_LBUTTONDOWN || m.message == WM_RBUTTONDOWN || m.message == WM_MBUTTONDOWN ||
               m.message == WM_LBUTTONDBLCLK || m.message == WM_RBUTTONDBLCLK;
  bool release = m.message == WM_LBUTTONUP || (m.message == WM_RBUTTONUP && (t.flags & TPM_RIGHTBUTTON));
  if (!on_menu) {
    if (press) t.done = true;  // the click that closes the menu goes no further
    return true;
  }
  if (pos < 0) return true;
  bool sub = false;
  {
    std::lock_guard l(g_lock);
    Item* it = find_item(t.levels[level].menu, static_cast<UINT>(pos), MF_BYPOSITION);
    sub = it && it->sub;
  }
  if (m.message == WM_MOUSEMOVE || press) {
    bool open = sub && level + 1 < t.levels.size();
    bool waiting = t.resting == pos && t.resting_level == level;
    if (t.levels[level].hilite == pos && (!sub || open || (waiting && !press))) return true;
    stop_resting(t);
    close_levels(t, level + 1);
    if (sub && press) {
      activate(t, level, static_cast<UINT>(pos));  // a click opens it at once
    } else {
      select_item(t, level, pos);
      // Resting on a submenu's item opens it after the menu show delay.
      DWORD delay = 0;
      if (sub && SystemParametersInfoA(SPI_GETMENUSHOWDELAY, 0, &delay, 0) &&
          SetTimer(t.levels[level].wnd, kShowTimer, delay, nullptr)) {
        t.resting_level = level;
        t.resting = pos;
      }
    }
  } else if (release && !sub) {
    activate(t, level, static_cast<UINT>(pos));
  }
  return true;
}

LRESULT CALLBACK popup_proc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
  Tracking* t = t_tracking;
  switch (msg) {
    case kMnGetHMenu:
      if (t)
        for (const Level& l : t->levels)
          if (l.wnd == hwnd) return static_cast<LRESULT>(value_of(l.menu));
      return 0;
    case kMnChoose:
      if (t) activate(*t, wp, static_cast<UINT>(lp));
      return 0;
    case kMnOpen:
      if (t) {
        std::lock_guard l(g_lock);
        Item* it = wp < t->levels.size() ? find_item(t->levels[wp].menu, static_cast<UINT>(lp), MF_BYPOSITION) : nullptr;
        if (!it || !it->sub) return 0;
      }
      if (t) activate(*t, wp, static_cast<UINT>(lp));
      return 0;
    case kMnCancel:
      if (t) t->done = true;
      return 0;
    case WM_TIMER:
      if (wp != kShowTimer) break;
      KillTimer(hwnd, kShowTimer);
      // Still resting on the item, and its submenu not open yet: it opens.
      if (t && t->resting >= 0 && t->resting_level + 1 == t->levels.size() &&
          t->levels[t->resting_level].wnd == hwnd && t->levels[t->resting_level].hilite == t->resting) {
        int pos = t->resting;
        t->resting = -1;
        activate(*t, t->resting_level, static_cast<UINT>(pos));
      }
      return 0;
    case WM_CLOSE:
      if (t) t->done = true;
      return 0;
    case WM_PAINT: {
      PAINTSTRUCT ps;
      HDC hdc = BeginPaint(hwnd, &ps);
      if (t)
        for (const Level& l : t->levels)
          if (l.wnd == hwnd) {
            std::vector<MenuEntry> items = menu_entries(l.menu);
            paint_popup(hdc, items, popup_layout(items), l.hilite, t->keyboard);
          }
      EndPaint(hwnd, &ps);
      return 0;
    }
  }
  return DefWindowProcA(hwnd, msg, wp, lp);
}

void ensure_popup_class() {
  static std::once_flag once;
  std::call_once(once, [] {
    WNDCLASSA wc{};
    wc.style = CS_SAVEBITS | CS_GLOBALCLASS;
    wc.lpfnWndProc = popup_proc;
    wc.lpszClassName = kPopupClass;
    RegisterClassA(&wc);
  });
}

}  // namespace

std::vector<MenuEntry> menu_entries(HMENU menu) {
  std::lock_guard l(g_lock);
  std::vector<MenuEntry> out;
  if (Menu* m = find_menu(menu))
    for (const Item& it : m->items) out.push_back({it.flags, it.sub != nullptr, it.text});
  return out;
}

void attach_menu_bar(HWND hwnd, HMENU menu) {
  std::lock_guard l(g_lock);
  if (find_menu(menu)) g_bars[hv(hwnd)] = menu;
}

void menu_bar_loop(HWND hwnd) {
  HMENU bar = menu_bar(hwnd);
  if (!bar || t_tracking) return;
  ensure_popup_class();
  Tracking t;
  t.owner = hwnd;
  t.bar = true;
  t.keyboard = true;
  // The keyboard was used: the window underlines its mnemonics from now on.
  show_keyboard_cues(hwnd);
  RECT r{};
  GetWindowRect(hwnd, &r);
  run_menu(t, bar, r.left, r.top);
  press_bar_item(hwnd, bar, -1);
  if (t.chosen && IsWindow(hwnd)) PostMessageA(hwnd, WM_COMMAND, t.chosen, 0);
}

void end_menu_of(HWND owner) {
  if (t_tracking && t_tracking->owner == owner) EndMenu();
}

HMENU menu_bar(HWND hwnd) {
  std::lock_guard l(g_lock);
  auto it = g_bars.find(hv(hwnd));
  return it == g_bars.end() ? nullptr : it->second;
}

void forget_menu_bar(HWND hwnd) {
  std::lock_guard l(g_lock);
  g_bars.erase(hv(hwnd));
}

}  // namespace user32

using namespace user32;

extern "C" {

HMENU WINAPI CreateMenu(void) { return new_menu(false); }
HMENU WINAPI CreatePopupMenu(void) { return new_menu(true); }

BOOL WINAPI DestroyMenu(HMENU h) {
  {
    std::lock_guard l(g_lock);
    if (!find_menu(h)) return FALSE;
  }
  destroy(h, 0);
  return TRUE;
}

BOOL WINAPI IsMenu(HMENU h) {
  std::lock_guard l(g_lock);
  return g_menus.count(value_of(h)) != 0;
}

HMENU WINAPI LoadMenuIndirectA(const void* tmpl) {
  if (!tmpl) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  // No size comes with it: a template is trusted as Windows trusts it.
  TemplateReader r(tmpl, kTemplateSizeUnknown);
  return load_template(r);
}

HMENU WINAPI LoadMenuA(HINSTANCE inst, LPCSTR name) {
  const desk_resource_entry* e = rsrc::find(inst, RT_MENU, name, 0);
  if (!e) return nullptr;
  TemplateReader r(e->data, e->size);
  return load_template(r);
}

HMENU WINAPI GetSubMenu(HMENU h, int pos) {
  std::lock_guard l(g_lock);
  Menu* m = find_menu(h);
  if (!m || pos < 0 || static_cast<size_t>(pos) >= m->items.size()) return nullptr;
  return m->items[static_cast<size_t>(pos)].sub;
}

int WINAPI GetMenuItemCount(HMENU h) {
  std::lock_guard l(g_lock);
  Menu* m = find_menu(h);
  return m ? static_cast<int>(m->items.size()) : -1;
}

UINT WINAPI GetMenuItemID(HMENU h, int pos) {
  std::lock_guard l(g_lock);
  Menu* m = find_menu(h);
  if (!m || pos < 0 || static_cast<size_t>(pos) >= m->items.size()) return static_cast<UINT>(-1);
  const Item& it = m->items[static_cast<size_t>(pos)];
  return it.sub ? static_cast<UINT>(-1) : it.id;
}

int WINAPI GetMenuStringA(HMENU h, UINT which, LPSTR buf, int size, UINT flags) {
  std::lock_guard l(g_lock);
  Item* it = find_item(h, which, flags);
  if (!it) return 0;
  if (!buf || size <= 0) return static_cast<int>(it->text.size());
  size_t n = std::min(it->text.size(), static_cast<size_t>(size - 1));
  std::memcpy(buf, it->text.data(), n);
  buf[n] = 0;
  return static_cast<int>(n);
}

UINT WINAPI GetMenuState(HMENU h, UINT which, UINT flags) {
  std::lock_guard l(g_lock);
  Item* it = find_item(h, which, flags);
  if (!it) return static_cast<UINT>(-1);
  if (it->sub) {
    Menu* sub = find_menu(it->sub);
    UINT count = sub ? static_cast<UINT>(sub->items.size()) : 0;
    return (count << 8) | ((it->flags | MF_POPUP) & 0xFF);
  }
  return it->flags & 0xFFFF;
}

DWORD WINAPI CheckMenuItem(HMENU h, UINT which, UINT check) {
  std::lock_guard l(g_lock);
  Item* it = find_item(h, which, check);
  if (!it) return static_cast<DWORD>(-1);
  DWORD prev = it->flags & MF_CHECKED;
  it->flags = (it->flags & ~MF_CHECKED) | (check & MF_CHECKED);
  return prev;
}

BOOL WINAPI EnableMenuItem(HMENU h, UINT which, UINT enable) {
  std::lock_guard l(g_lock);
  Item* it = find_item(h, which, enable);
  if (!it) return -1;
  BOOL prev = static_cast<BOOL>(it->flags & (MF_GRAYED | MF_DISABLED));
  it->flags = (it->flags & ~(MF_GRAYED | MF_DISABLED)) | (enable & (MF_GRAYED | MF_DISABLED));
  return prev;
}

BOOL WINAPI CheckMenuRadioItem(HMENU h, UINT first, UINT last, UINT check, UINT flags) {
  std::lock_guard l(g_lock);
  bool found = false;
  for (UINT i = first; i <= last; ++i) {
    Item* it = find_item(h, i, flags);
    if (!it) continue;
    found = true;
    it->flags &= ~MF_CHECKED;
    if (i == check) it->flags |= MF_CHECKED | MFT_RADIOCHECK;
    if (i == last) break;
  }
  return found;
}

BOOL WINAPI InsertMenuA(HMENU h, UINT pos, UINT flags, UINT_PTR id, LPCSTR text) {
  std::lock_guard l(g_lock);
  Menu* m = find_menu(h);
  if (!m) return FALSE;
  Item it;
  if (!make_item(flags, id, text, it)) return FALSE;
  size_t at = m->items.size();
  if (flags & MF_BYPOSITION) {
    if (pos != static_cast<UINT>(-1) && pos < m->items.size()) at = pos;
  } else {
    for (size_t i = 0; i < m->items.size(); ++i)
      if (!m->items[i].sub && m->items[i].id == pos) {
        at = i;
        break;
      }
  }
  m->items.insert(m->items.begin() + static_cast<ptrdiff_t>(at), std::move(it));
  return TRUE;
}

BOOL WINAPI AppendMenuA(HMENU h, UINT flags, UINT_PTR id, LPCSTR text) {
  return InsertMenuA(h, static_cast<UINT>(-1), (flags & ~MF_BYCOMMAND) | MF_BYPOSITION, id, text);
}

BOOL WINAPI ModifyMenuA(HMENU h, UINT pos, UINT flags, UINT_PTR id, LPCSTR text) {
  std::lock_guard l(g_lock);
  Item* it = find_item(h, pos, flags);
  if (!it) return FALSE;
  Item n;
  if (!make_item(flags, id, text, n)) return FALSE;
  if (it->sub && it->sub != n.sub) destroy(it->sub, 0);
  *it = std::move(n);
  return TRUE;
}

static BOOL remove_item(HMENU h, UINT pos, UINT flags, bool destroy_sub) {
  std::lock_guard l(g_lock);
  HMENU owner = nullptr;
  Item* it = find_item(h, pos, flags, &owner);
  if (!it) return FALSE;
  Menu* m = find_menu(owner);
  HMENU sub = it->sub;
  m->items.erase(m->items.begin() + (it - m->items.data()));
  if (destroy_sub && sub) destroy(sub, 0);
  return TRUE;
}

BOOL WINAPI RemoveMenu(HMENU h, UINT pos, UINT flags) { return remove_item(h, pos, flags, false); }
BOOL WINAPI DeleteMenu(HMENU h, UINT pos, UINT flags) { return remove_item(h, pos, flags, true); }

BOOL WINAPI GetMenuItemInfoA(HMENU h, UINT which, BOOL by_pos, LPMENUITEMINFOA mii) {
  if (!mii || mii->cbSize < 44) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  std::lock_guard l(g_lock);
  Item* it = find_item(h, which, by_pos ? MF_BYPOSITION : MF_BYCOMMAND);
  if (!it) return FALSE;
  if (mii->fMask & (MIIM_TYPE | MIIM_FTYPE))
    mii->fType = it->flags & (MF_SEPARATOR | MF_BITMAP | MF_OWNERDRAW | MFT_RADIOCHECK | MF_MENUBREAK | MF_MENUBARBREAK);
  if (mii->fMask & MIIM_STATE) {
    mii->fState = it->flags & kStateBits;
    if (mii->fState & (MF_GRAYED | MF_DISABLED)) mii->fState |= MFS_GRAYED;  // one state here
  }
  if (mii->fMask & MIIM_ID) mii->wID = it->id;
  if (mii->fMask & MIIM_SUBMENU) mii->hSubMenu = it->sub;
  if (mii->fMask & MIIM_DATA) mii->dwItemData = it->data;
  if (mii->fMask & (MIIM_TYPE | MIIM_STRING)) {
    if (mii->dwTypeData && mii->cch) {
      size_t n = std::min<size_t>(it->text.size(), mii->cch - 1);
      std::memcpy(mii->dwTypeData, it->text.data(), n);
      mii->dwTypeData[n] = 0;
    }
    mii->cch = static_cast<UINT>(it->text.size());
  }
  return TRUE;
}

UINT WINAPI GetMenuDefaultItem(HMENU h, UINT by_pos, UINT) {
  std::lock_guard l(g_lock);
  Menu* m = find_menu(h);
  if (!m || m->default_item >= m->items.size()) return static_cast<UINT>(-1);
  return by_pos ? m->default_item : m->items[m->default_item].id;
}

BOOL WINAPI SetMenuDefaultItem(HMENU h, UINT item, UINT by_pos) {
  std::lock_guard l(g_lock);
  Menu* m = find_menu(h);
  if (!m) return FALSE;
  for (Item& it : m->items) it.flags &= ~MF_DEFAULT;
  m->default_item = static_cast<UINT>(-1);
  if (item == static_cast<UINT>(-1)) return TRUE;
  for (size_t i = 0; i < m->items.size(); ++i)
    if (by_pos ? i == item : (!m->items[i].sub && m->items[i].id == item)) {
      m->default_item = static_cast<UINT>(i);
      m->items[i].flags |= MF_DEFAULT;
      return TRUE;
    }
  return FALSE;
}

HMENU WINAPI GetMenu(HWND hwnd) { return menu_bar(hwnd); }

BOOL WINAPI SetMenu(HWND hwnd, HMENU menu) {
  if (!IsWindow(hwnd)) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return FALSE;
  }
  if (GetWindowLongA(hwnd, GWL_STYLE) & WS_CHILD) {
    SetLastError(1436 /* ERROR_CHILD_WINDOW_MENU */);
    return FALSE;
  }
  {
    std::lock_guard l(g_lock);
    if (menu && !find_menu(menu)) return FALSE;
    if (menu)
      g_bars[hv(hwnd)] = menu;
    else
      g_bars.erase(hv(hwnd));
  }
  // The client area shrinks or grows by the bar's line.
  SetWindowPos(hwnd, nullptr, 0, 0, 0, 0,
               SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE | SWP_FRAMECHANGED);
  return TRUE;
}

BOOL WINAPI DrawMenuBar(HWND hwnd) {
  if (!IsWindow(hwnd)) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return FALSE;
  }
  if (menu_bar(hwnd)) paint_nonclient(hwnd, nullptr);
  return TRUE;
}

HMENU WINAPI GetSystemMenu(HWND, BOOL) { return nullptr; }

BOOL WINAPI TrackPopupMenuEx(HMENU menu, UINT flags, int x, int y, HWND owner, LPTPMPARAMS) {
  {
    std::lock_guard l(g_lock);
    if (!find_menu(menu)) return FALSE;
  }
  if (!IsWindow(owner)) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return FALSE;
  }
  if (t_tracking) {  // one menu at a time on a thread
    SetLastError(1401 /* ERROR_INVALID_MENU_HANDLE */);
    return FALSE;
  }
  ensure_popup_class();
  Tracking t;
  t.owner = owner;
  t.flags = flags;
  if (!run_menu(t, menu, x, y)) return FALSE;
  if (flags & TPM_RETURNCMD) return static_cast<BOOL>(t.chosen);
  if (t.chosen && IsWindow(owner)) PostMessageA(owner, WM_COMMAND, t.chosen, 0);
  return TRUE;
}

BOOL WINAPI TrackPopupMenu(HMENU menu, UINT flags, int x, int y, int, HWND owner, const RECT*) {
  return TrackPopupMenuEx(menu, flags, x, y, owner, nullptr);
}

BOOL WINAPI EndMenu(void) {
  if (!t_tracking) return FALSE;
  t_tracking->done = true;
  wake_modal_loop();
  return TRUE;
}

}  // extern "C"
