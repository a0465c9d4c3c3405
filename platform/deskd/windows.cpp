// The window table: window classes per process, windows with global handles,
// their Z order and relations, and registered window messages.
#include "windows.h"

#include <algorithm>
#include <cstring>

#include "ascii.h"
#include "server.h"

namespace deskd {

namespace {
// Win32 error codes the handlers return; a result of 0 means success.
constexpr uint32_t ERROR_ACCESS_DENIED = 5;
constexpr uint32_t ERROR_NOT_ENOUGH_MEMORY = 8;
constexpr uint32_t ERROR_INVALID_PARAMETER = 87;
constexpr uint32_t ERROR_INVALID_WINDOW_HANDLE = 1400;
constexpr uint32_t ERROR_TLW_WITH_WSCHILD = 1406;
constexpr uint32_t ERROR_CANNOT_FIND_WND_CLASS = 1407;
constexpr uint32_t ERROR_CLASS_ALREADY_EXISTS = 1410;
constexpr uint32_t ERROR_CLASS_DOES_NOT_EXIST = 1411;
constexpr uint32_t ERROR_CLASS_HAS_WINDOWS = 1412;
constexpr uint32_t ERROR_INVALID_INDEX = 1413;

constexpr uint32_t WS_POPUP = 0x80000000u;
constexpr uint32_t WS_CHILD = 0x40000000u;
constexpr uint32_t WS_VISIBLE = 0x10000000u;
constexpr uint32_t WS_EX_TOPMOST = 0x00000008u;
constexpr uint32_t CS_GLOBALCLASS = 0x4000u;
constexpr uint32_t SWP_NOZORDER = 0x0004u;
constexpr uint32_t SWP_SHOWWINDOW = 0x0040u;
constexpr uint32_t SWP_HIDEWINDOW = 0x0080u;
constexpr uint32_t HWND_TOP = 0, HWND_BOTTOM = 1, HWND_TOPMOST = 0xFFFFFFFFu,
                   HWND_NOTOPMOST = 0xFFFFFFFEu;
constexpr int32_t GWL_WNDPROC = -4, GWL_HINSTANCE = -6, GWL_HWNDPARENT = -8, GWL_ID = -12,
                  GWL_STYLE = -16, GWL_EXSTYLE = -20, GWL_USERDATA = -21;

// Limits on request sizes and table growth: names, titles, extra bytes per class or window,
// windows per process, handle table slots, and the estimated size of a window_list reply.
constexpr size_t kMaxName = 256;
constexpr size_t kMaxTitle = 65535;
constexpr uint32_t kMaxExtra = 40000;
constexpr size_t kMaxWindowsPerProcess = 10000;
// Slot indexes must fit the low 16 bits of a handle; no slot is added once the table holds
// kMaxSlots entries.
constexpr size_t kMaxSlots = 0xFFFE;
constexpr size_t kMaxListBytes = 4u << 20;
// The desktop window's rectangle.
constexpr int32_t kScreenWidth = 1024, kScreenHeight = 768;

Rect make_rect(int32_t l, int32_t t, int32_t r, int32_t b) { return Rect{l, t, r, b}; }
}  // namespace

// A handle packs the slot index in its low 16 bits and the slot's generation in the high 16, so
// 0x00030005 is slot 5 at generation 3. A handle whose slot was freed or reused no longer matches
// the generation and resolves to null, as does index 0.
Window* WindowState::find(uint32_t hwnd) {
  uint32_t index = hwnd & 0xFFFF, generation = hwnd >> 16;
  if (index == 0 || index >= slots.size()) return nullptr;
  Slot& s = slots[index];
  if (!s.window || s.generation != generation) return nullptr;
  return &*s.window;
}

// The table is built on first use with only the desktop in it, at slot 1, generation 1, handle
// 0x00010001. The desktop has no parent and is in no sibling list.
WindowState& Server::win() {
  if (!win_) {
    win_ = std::make_shared<WindowState>();
    WindowState& ws = *win_;
    ws.slots.resize(2);  // slot 0 is never a handle; slot 1 is the desktop
    ws.slots[1].generation = 1;
    Window d;
    d.hwnd = (1u << 16) | 1;
    d.class_name = "#32769";
    d.atom = 32769;
    d.style = WS_POPUP | WS_VISIBLE | 0x06000000u;  // clip siblings and children
    d.window = d.client = make_rect(0, 0, kScreenWidth, kScreenHeight);
    ws.slots[1].window = std::move(d);
    ws.desktop = (1u << 16) | 1;
  }
  return *win_;
}

namespace {

// The screen position of a window's client origin.
void client_origin(WindowState& ws, const Window& w, int32_t& x, int32_t& y) {
  // Client rects are stored relative to the parent's client origin, so the screen position is
  // summed up the parent chain: a client at (5,5) under a top-level parent whose client is at
  // (10,20) lands at (15,25).
  x = w.client.left;
  y = w.client.top;
  for (const Window* p = w.parent ? ws.find(w.parent) : nullptr; p;
       p = p->parent ? ws.find(p->parent) : nullptr) {
    x += p->client.left;
    y += p->client.top;
  }
}

proto::WindowInfo info_of(WindowState& ws, const Window& w) {
  proto::WindowInfo i;
  i.hwnd = w.hwnd;
  i.pid = w.pid;
  i.tid = w.tid;
  // An unlinked window reports no parent, though its parent field is kept.
  i.parent = w.unlinked ? 0 : w.parent;
  i.owner = w.owner;
  i.style = w.style;
  i.exstyle = w.exstyle;
  i.id = w.id;
  i.instance = w.instance;
  i.user_data = w.user_data;
  i.wndproc = w.wndproc;
  i.icon_small = w.icon_small;
  i.icon_big = w.icon_big;
  i.class_style = w.class_style;
  int32_t ox = 0, oy = 0;  // the parent's client origin on the screen
  // Window and client rects go from the parent's client coordinates to the screen by adding the
  // parent's client origin; top-level windows add nothing.
  if (const Window* p = w.parent ? ws.find(w.parent) : nullptr) client_origin(ws, *p, ox, oy);
  i.left = w.window.left + ox;
  i.top = w.window.top + oy;
  i.right = w.window.right + ox;
  i.bottom = w.window.bottom + oy;
  i.client_left = w.client.left + ox;
  i.client_top = w.client.top + oy;
  i.client_right = w.client.right + ox;
  i.client_bottom = w.client.bottom + oy;
  i.class_name = w.class_name;
  i.title = w.title;
  return i;
}

// Children live in their parent's children list; top-level windows, and any whose parent no longer
// resolves, live in ws.top_level. The desktop has no parent, so its list is top_level.
std::vector<uint32_t>& siblings_of(WindowState& ws, const Window& w) {
  if (w.parent)
    if (Window* p = ws.find(w.parent)) return p->children;
  return ws.top_level;
}

// Places hwnd among its siblings; topmost windows stay above the others.
void link(WindowState& ws, Window& w, uint32_t after) {
  auto& list = siblings_of(ws, w);
  // Removing first lets link also move a window that is already in the list without duplicating
  // it.
  std::erase(list, w.hwnd);
  auto topmost = [&](uint32_t h) {
    Window* o = ws.find(h);
    return o && (o->exstyle & WS_EX_TOPMOST);
  };
  bool is_top_level = &list == &ws.top_level;
  size_t pos;
  // HWND_TOP, HWND_TOPMOST and HWND_NOTOPMOST all insert at the front, but a top-level window
  // without WS_EX_TOPMOST steps past the leading topmost windows: in [T1, T2, A] with T1 and T2
  // topmost, B goes in at index 2. The flag must be set or cleared before this call.
  if (after == HWND_TOP || after == HWND_TOPMOST || after == HWND_NOTOPMOST) {
    pos = 0;
    if (is_top_level && !(w.exstyle & WS_EX_TOPMOST))
      while (pos < list.size() && topmost(list[pos])) ++pos;
  } else if (after == HWND_BOTTOM) {
    pos = list.size();
  } else {
    auto it = std::find(list.begin(), list.end(), after);
    // An after handle that is not in the list puts the window at the front.
    pos = it == list.end() ? 0 : static_cast<size_t>(it - list.begin()) + 1;
  }
  list.insert(list.begin() + static_cast<ptrdiff_t>(pos), w.hwnd);
}

const WindowClass* find_class(WindowState& ws, uint32_t pid, std::string_view name, uint32_t atom,
                              uint32_t instance) {
  // By atom, a class is found only if the caller's process or the system (pid 0) registered it;
  // name and instance are ignored.
  if (atom) {
    auto it = ws.classes.find(atom);
    if (it == ws.classes.end() || (it->second.pid != pid && it->second.pid != 0)) return nullptr;
    return &it->second;
  }
  // The module's own class first, then the process's global ones, then the system's.
  const WindowClass* global = nullptr;
  const WindowClass* system = nullptr;
  // Names compare case-insensitively; among several matching global or system classes, the last in
  // ws.classes order is kept.
  for (auto& [a, c] : ws.classes) {
    if (!rtl::iequals(c.name, name)) continue;
    if (c.pid == pid && !c.global && c.instance == instance) return &c;
    if (c.pid == pid && c.global) global = &c;
    if (c.pid == 0) system = &c;
  }
  return global ? global : system;
}

uint32_t new_atom(WindowState& ws) {
  // Class atoms and registered messages share the range, as string atoms do.
  if (ws.next_class_atom <= 0xFFFF) return ws.next_class_atom++;
  for (uint32_t a = 0xC000; a <= 0xFFFF; ++a) {
    bool used = ws.classes.count(a) != 0;
    for (auto& [n, m] : ws.messages) used |= m == a;
    if (!used) return a;
  }
  return 0;
}

}  // namespace

// ---- classes -----------------------------------------------------------------

uint32_t Server::handle(Ctx& ctx, const proto::register_class_req& q,
                        proto::register_class_rep& p) {
  WindowState& ws = win();
  uint32_t pid = ctx.conn.pid;
  if (q.name.size() > kMaxName || q.menu_name.size() > kMaxName) return ERROR_INVALID_PARAMETER;
  // A nameless class needs an atom from 1 to 0xBFFF and is named "#" plus its decimal value, so
  // atom 42 gives "#42"; the class is still stored under a newly allocated atom.
  if (q.name.empty() && (q.atom == 0 || q.atom >= 0xC000)) return ERROR_INVALID_PARAMETER;
  if (q.wnd_extra > kMaxExtra || q.cls_extra > kMaxExtra) return ERROR_INVALID_PARAMETER;
  std::string name = q.name.empty() ? "#" + std::to_string(q.atom) : q.name;
  bool global = (q.style & CS_GLOBALCLASS) != 0;
  // Within one process a name may repeat only for local classes of different instances; a global
  // class clashes with any class of the same name, and any class clashes with a global one.
  for (auto& [a, c] : ws.classes) {
    if (c.pid != pid || !rtl::iequals(c.name, name)) continue;
    if (global || c.global || c.instance == q.instance) return ERROR_CLASS_ALREADY_EXISTS;
  }
  uint32_t atom = new_atom(ws);
  if (!atom) return ERROR_NOT_ENOUGH_MEMORY;
  WindowClass c;
  c.atom = atom;
  c.name = name;
  c.pid = pid;
  c.instance = q.instance;
  c.global = global;
  c.style = q.style;
  c.wnd_extra = q.wnd_extra;
  c.cls_extra = q.cls_extra;
  c.icon = q.icon;
  c.icon_small = q.icon_small;
  c.cursor = q.cursor;
  c.background = q.background;
  c.wndproc = q.wndproc;
  c.menu_name = q.menu_name;
  ws.classes[atom] = std::move(c);
  p.atom = atom;
  return 0;
}

uint32_t Server::handle(Ctx& ctx, const proto::unregister_class_req& q,
                        proto::unregister_class_rep&) {
  WindowState& ws = win();
  const WindowClass* c = find_class(ws, ctx.conn.pid, q.name, q.atom, q.instance);
  // Only the caller's own classes can be removed; a system class found by name is refused as not
  // existing.
  if (!c || c->pid != ctx.conn.pid) return ERROR_CLASS_DOES_NOT_EXIST;
  // Any live window of the class blocks removal, whichever process created it.
  for (auto& s : ws.slots)
    if (s.window && s.window->atom == c->atom) return ERROR_CLASS_HAS_WINDOWS;
  ws.classes.erase(c->atom);
  return 0;
}

uint32_t Server::handle(Ctx& ctx, const proto::class_info_req& q, proto::class_info_rep& p) {
  WindowState& ws = win();
  const WindowClass* c = find_class(ws, ctx.conn.pid, q.name, q.atom, q.instance);
  if (!c) return ERROR_CLASS_DOES_NOT_EXIST;
  p.atom = c->atom;
  p.name = c->name;
  p.style = c->style;
  p.instance = c->instance;
  p.wnd_extra = c->wnd_extra;
  p.cls_extra = c->cls_extra;
  p.icon = c->icon;
  p.icon_small = c->icon_small;
  p.cursor = c->cursor;
  p.background = c->background;
  p.menu_name = c->menu_name;
  return 0;
}

// ---- windows -----------------------------------------------------------------

uint32_t Server::handle(Ctx& ctx, const proto::create_window_req& q, proto::create_window_rep& p) {
  WindowState& ws = win();
  Connection& c = ctx.conn;
  if (q.class_name.size() > kMaxName || q.title.size() > kMaxTitle) return ERROR_INVALID_PARAMETER;
  const WindowClass* cls = find_class(ws, c.pid, q.class_name, q.class_atom, q.instance);
  if (!cls) return ERROR_CANNOT_FIND_WND_CLASS;
  // By handle, not by pointer: slots move when the table grows below.
  uint32_t parent_hwnd = 0;
  // A parent of 0 or the desktop means top level.
  if (q.parent && q.parent != ws.desktop) {
    if (!ws.find(q.parent)) return ERROR_INVALID_WINDOW_HANDLE;
    parent_hwnd = q.parent;
  }
  bool child = (q.style & WS_CHILD) != 0;
  // Without WS_CHILD a given parent is dropped and the window is top-level; with WS_CHILD a real
  // parent is required.
  if (child && !parent_hwnd) return ERROR_TLW_WITH_WSCHILD;
  if (q.owner && !ws.find(q.owner)) return ERROR_INVALID_WINDOW_HANDLE;
  // Windows per process are counted by scanning the whole slot table.
  size_t mine = 0;
  for (auto& s : ws.slots) mine += s.window && s.window->pid == c.pid;
  if (mine >= kMaxWindowsPerProcess) return ERROR_NOT_ENOUGH_MEMORY;

  // Every check comes before a slot is taken, so a refused request leaves the table unchanged.
  // Freed slots are reused oldest first; otherwise the table grows by one.
  uint16_t index;
  if (!ws.free_slots.empty()) {
    index = ws.free_slots.front();
    ws.free_slots.pop_front();
  } else {
    if (ws.slots.size() >= kMaxSlots) return ERROR_NOT_ENOUGH_MEMORY;
    index = static_cast<uint16_t>(ws.slots.size());
    ws.slots.emplace_back();
  }
  auto& slot = ws.slots[index];
  // Bumping the generation makes handles to the slot's earlier windows stop resolving; 0 is
  // skipped.
  if (++slot.generation == 0) slot.generation = 1;
  Window w;
  w.hwnd = (static_cast<uint32_t>(slot.generation) << 16) | index;
  w.pid = c.pid;
  w.tid = c.tid;
  w.conn = c.id;
  w.atom = cls->atom;
  w.class_name = cls->name;
  w.class_style = cls->style;
  w.title = q.title;
  w.style = q.style;
  w.exstyle = q.exstyle;
  w.id = q.id;
  w.instance = q.instance;
  w.user_data = q.user_data;
  w.wndproc = cls->wndproc;
  w.parent = child ? parent_hwnd : 0;
  // Only top-level windows record an owner.
  w.owner = child ? 0 : q.owner;
  // Window and client start as the same rect, from x,y to x+cx,y+cy: x=10 and cx=100 give left 10,
  // right 110.
  w.window = w.client = make_rect(q.x, q.y, q.x + q.cx, q.y + q.cy);
  w.icon_small = 0;
  w.icon_big = 0;
  // The window gets as many extra bytes as its class declares, all zero.
  w.extra.assign(cls->wnd_extra, 0);
  slot.window = std::move(w);
  Window& nw = *slot.window;
  // New children go to the bottom, so that they enumerate in creation order.
  link(ws, nw, child ? HWND_BOTTOM : HWND_TOP);
  p.hwnd = nw.hwnd;
  p.atom = nw.atom;
  p.class_style = nw.class_style;
  queue_of(c);  // a thread with windows has a queue
  return 0;
}

uint32_t Server::handle(Ctx& ctx, const proto::unlink_window_req& q, proto::unlink_window_rep&) {
  WindowState& ws = win();
  Window* w = ws.find(q.hwnd);
  if (!w || q.hwnd == ws.desktop) return ERROR_INVALID_WINDOW_HANDLE;
  // Only the connection that created a window can unlink or destroy it.
  if (w->conn != ctx.conn.id) return ERROR_ACCESS_DENIED;
  // The window leaves its sibling list but keeps its slot and handle, so it still resolves but no
  // longer enumerates; set_window_pos then leaves its Z order alone.
  std::erase(siblings_of(ws, *w), q.hwnd);
  w->unlinked = true;
  return 0;
}

uint32_t Server::handle(Ctx& ctx, const proto::destroy_window_req& q, proto::destroy_window_rep&) {
  WindowState& ws = win();
  Window* w = ws.find(q.hwnd);
  if (!w || q.hwnd == ws.desktop) return ERROR_INVALID_WINDOW_HANDLE;
  if (w->conn != ctx.conn.id) return ERROR_ACCESS_DENIED;
  destroy_window_tree(q.hwnd);
  return 0;
}

void Server::destroy_window_tree(uint32_t hwnd) {
  WindowState& ws = win();
  Window* w = ws.find(hwnd);
  if (!w) return;
  // Children go first, depth first; the list is copied because each recursive call erases that
  // child from it.
  for (uint32_t ch : std::vector<uint32_t>(w->children)) destroy_window_tree(ch);
  // The window is looked up again once its children are gone, and nothing more is done if the
  // handle no longer resolves.
  w = ws.find(hwnd);
  if (!w) return;
  damage_window(hwnd);
  // As in the other handlers, only a change to a top-level window calls taskbar_changed.
  if (!w->parent) taskbar_changed();
  if (gfx_) gfx_->surfaces.erase(hwnd);
  std::erase(siblings_of(ws, *w), hwnd);
  // Windows it owned survive with no owner.
  for (auto& s : ws.slots)
    if (s.window && s.window->owner == hwnd) s.window->owner = 0;
  // Its timers, posted messages and messages sent to it go with it.
  if (Connection* c = find_conn(w->conn); c && c->queue) {
    ThreadQueue& tq = *c->queue;
    for (auto it = tq.timers.begin(); it != tq.timers.end();) {
      if (it->hwnd == hwnd) {
        cancel(it->event);
        it = tq.timers.erase(it);
      } else {
        ++it;
      }
    }
    // A quit request stays, whatever window it was posted to.
    std::erase_if(tq.posted, [&](const PostedMessage& m) { return m.hwnd == hwnd && m.message != WM_QUIT; });
    std::erase_if(tq.input, [&](const PostedMessage& m) { return m.hwnd == hwnd; });
    if (tq.active == hwnd) tq.active = 0;
    if (tq.focus == hwnd) tq.focus = 0;
    if (tq.capture == hwnd) tq.capture = 0;
    // Messages sent to the window are gathered first and answered after the scan, each sender
    // getting result 0 with no data, so complete_send runs only after the walk over incoming is
    // done.
    std::vector<SentMessage> orphans;
    for (auto it = tq.incoming.begin(); it != tq.incoming.end();) {
      if (it->hwnd == hwnd) {
        orphans.push_back(std::move(*it));
        it = tq.incoming.erase(it);
      } else {
        ++it;
      }
    }
    for (auto& m : orphans)
      if (m.sender) complete_send(m.sender, m.id, 0, {});
  }
  if (ws.foreground == hwnd) ws.foreground = 0;
  // The slot is emptied and its index queued for reuse; the next window there gets a new
  // generation.
  uint16_t index = hwnd & 0xFFFF;
  ws.slots[index].window.reset();
  ws.free_slots.push_back(index);
}

uint32_t Server::handle(Ctx&, const proto::window_info_req& q, proto::window_info_rep& p) {
  WindowState& ws = win();
  Window* w = ws.find(q.hwnd);
  if (!w) return ERROR_INVALID_WINDOW_HANDLE;
  p.info = info_of(ws, *w);
  return 0;
}

uint32_t Server::handle(Ctx&, const proto::get_window_long_req& q, proto::get_window_long_rep& p) {
  Window* w = win().find(q.hwnd);
  if (!w) return ERROR_INVALID_WINDOW_HANDLE;
  // Named indexes map to fields; GWL_HWNDPARENT reads the parent, or the owner when there is none.
  switch (q.index) {
    case GWL_WNDPROC: p.value = w->wndproc; return 0;
    case GWL_HINSTANCE: p.value = w->instance; return 0;
    case GWL_HWNDPARENT: p.value = w->parent ? w->parent : w->owner; return 0;
    case GWL_ID: p.value = w->id; return 0;
    case GWL_STYLE: p.value = w->style; return 0;
    case GWL_EXSTYLE: p.value = w->exstyle; return 0;
    case GWL_USERDATA: p.value = w->user_data; return 0;
  }
  // Any other index is a byte offset into the extra bytes and must leave room for 4: with 8 extra
  // bytes, offset 4 works and offset 5 fails. The bytes are copied as they lie in memory.
  if (q.index < 0 || static_cast<size_t>(q.index) + 4 > w->extra.size()) return ERROR_INVALID_INDEX;
  std::memcpy(&p.value, w->extra.data() + q.index, 4);
  return 0;
}

uint32_t Server::handle(Ctx&, const proto::set_window_long_req& q, proto::set_window_long_rep& p) {
  WindowState& ws = win();
  Window* w = ws.find(q.hwnd);
  // The desktop cannot be changed.
  if (!w || q.hwnd == ws.desktop) return ERROR_INVALID_WINDOW_HANDLE;
  uint32_t* field = nullptr;
  switch (q.index) {
    case GWL_WNDPROC: field = &w->wndproc; break;
    case GWL_HINSTANCE: field = &w->instance; break;
    case GWL_ID: field = &w->id; break;
    case GWL_STYLE: field = &w->style; break;
    case GWL_EXSTYLE: field = &w->exstyle; break;
    case GWL_USERDATA: field = &w->user_data; break;
    case GWL_HWNDPARENT:
      // For a top-level window this is its owner.
      if (w->parent) return ERROR_INVALID_PARAMETER;
      // 0 clears the owner; a window cannot own itself, and the new owner must resolve.
      if (q.value && (q.value == q.hwnd || !ws.find(q.value))) return ERROR_INVALID_WINDOW_HANDLE;
      p.previous = w->owner;
      w->owner = q.value;
      return 0;
  }
  if (field) {
    p.previous = *field;
    // Style changes call damage_window both before and after the write, so the area of the old
    // look and of the new one are both passed on.
    bool shown = q.index == GWL_STYLE || q.index == GWL_EXSTYLE;
    if (shown) damage_window(q.hwnd);
    *field = q.value;
    if (shown) {
      damage_window(q.hwnd);
      if (!w->parent) taskbar_changed();
    }
    return 0;
  }
  // As in get_window_long, a byte offset into the extra bytes; the old 4 bytes are returned.
  if (q.index < 0 || static_cast<size_t>(q.index) + 4 > w->extra.size()) return ERROR_INVALID_INDEX;
  std::memcpy(&p.previous, w->extra.data() + q.index, 4);
  std::memcpy(w->extra.data() + q.index, &q.value, 4);
  return 0;
}

uint32_t Server::handle(Ctx&, const proto::set_window_text_req& q, proto::set_window_text_rep&) {
  WindowState& ws = win();
  Window* w = ws.find(q.hwnd);
  if (!w || q.hwnd == ws.desktop) return ERROR_INVALID_WINDOW_HANDLE;
  if (q.text.size() > kMaxTitle) return ERROR_INVALID_PARAMETER;
  w->title = q.text;
  if (!w->parent) taskbar_changed();  // its button shows the title
  return 0;
}

uint32_t Server::handle(Ctx&, const proto::set_window_pos_req& q, proto::set_window_pos_rep&) {
  WindowState& ws = win();
  Window* w = ws.find(q.hwnd);
  if (!w || q.hwnd == ws.desktop) return ERROR_INVALID_WINDOW_HANDLE;
  // Every rect must have non-negative width and height; they are stored as given, in the parent's
  // client coordinates.
  if (q.right < q.left || q.bottom < q.top || q.client_right < q.client_left ||
      q.client_bottom < q.client_top)
    return ERROR_INVALID_PARAMETER;
  damage_window(q.hwnd);  // where it was, and below where it will be
  w->window = make_rect(q.left, q.top, q.right, q.bottom);
  w->client = make_rect(q.client_left, q.client_top, q.client_right, q.client_bottom);
  if (q.flags & SWP_SHOWWINDOW) w->style |= WS_VISIBLE;
  if (q.flags & SWP_HIDEWINDOW) w->style &= ~WS_VISIBLE;
  // An unlinked window stays outside any list.
  if (!(q.flags & SWP_NOZORDER) && !w->unlinked) {
    uint32_t after = q.insert_after;
    // TOPMOST and NOTOPMOST set or clear the flag only for top-level windows, and this comes
    // before link reads it.
    if (after == HWND_TOPMOST && !w->parent) w->exstyle |= WS_EX_TOPMOST;
    if (after == HWND_NOTOPMOST && !w->parent) w->exstyle &= ~WS_EX_TOPMOST;
    if (after == q.hwnd) return ERROR_INVALID_PARAMETER;
    // Values other than the four HWND_ specials (0, 1, 0xFFFFFFFE, 0xFFFFFFFF) name a real window,
    // which must resolve and share the parent.
    if (after > HWND_BOTTOM && after < HWND_NOTOPMOST) {
      Window* a = ws.find(after);
      if (!a || a->parent != w->parent) return ERROR_INVALID_WINDOW_HANDLE;
    }
    link(ws, *w, after);
  }
  damage_window(q.hwnd);
  if (!w->parent) taskbar_changed();
  return 0;
}

uint32_t Server::handle(Ctx&, const proto::set_window_icon_req& q, proto::set_window_icon_rep& p) {
  WindowState& ws = win();
  Window* w = ws.find(q.hwnd);
  if (!w || q.hwnd == ws.desktop) return ERROR_INVALID_WINDOW_HANDLE;
  // q.big picks the big or the small icon; the previous one is returned.
  uint32_t& slot = q.big ? w->icon_big : w->icon_small;
  p.previous = slot;
  slot = q.icon;
  if (!w->parent) taskbar_changed();
  return 0;
}

uint32_t Server::handle(Ctx&, const proto::enum_windows_req& q, proto::enum_windows_rep& p) {
  WindowState& ws = win();
  const std::vector<uint32_t>* list = &ws.top_level;
  // A parent of 0 or the desktop enumerates top-level windows.
  if (q.parent && q.parent != ws.desktop) {
    Window* parent = ws.find(q.parent);
    if (!parent) return ERROR_INVALID_WINDOW_HANDLE;
    list = &parent->children;
  }
  // With after set, windows up to and including it are skipped, and so are their children, because
  // the skip continues before any descent.
  bool started = q.after == 0;
  auto visit = [&](auto& self, const std::vector<uint32_t>& l) -> void {
    for (uint32_t h : l) {
      Window* w = ws.find(h);
      if (!w) continue;
      if (!started) {
        started = h == q.after;
        continue;
      }
      // Flag 1 filters by class atom, or by case-insensitive class name when the atom is 0; flag 2
      // by title; flag 8 by the window's own WS_VISIBLE bit; a tid or pid of 0 matches any.
      bool match = (!(q.flags & 1) || (q.class_atom ? w->atom == q.class_atom
                                                     : rtl::iequals(w->class_name, q.class_name))) &&
                   (!(q.flags & 2) || rtl::iequals(w->title, q.title)) &&
                   (!(q.flags & 8) || (w->style & WS_VISIBLE)) && (!q.tid || w->tid == q.tid) &&
                   (!q.pid || w->pid == q.pid);
      if (match) p.hwnds.push_back(h);
      // Flag 4 descends into children, each parent before its children, whether or not the parent
      // matched.
      if (q.flags & 4) self(self, w->children);
    }
  };
  visit(visit, *list);
  return 0;
}

uint32_t Server::handle(Ctx&, const proto::get_related_window_req& q,
                        proto::get_related_window_rep& p) {
  WindowState& ws = win();
  Window* w = ws.find(q.hwnd);
  if (!w) return ERROR_INVALID_WINDOW_HANDLE;
  // An unlinked window, like the desktop, is in no list, so pos is end and next and previous give
  // 0.
  auto& sibs = siblings_of(ws, *w);
  auto pos = std::find(sibs.begin(), sibs.end(), q.hwnd);
  switch (q.cmd) {
    // The desktop's siblings_of list is top_level, so first and last give 0 for it.
    case 0: p.hwnd = q.hwnd == ws.desktop || sibs.empty() ? 0 : sibs.front(); return 0;  // GW_HWNDFIRST
    case 1: p.hwnd = q.hwnd == ws.desktop || sibs.empty() ? 0 : sibs.back(); return 0;   // GW_HWNDLAST
    case 2:  // GW_HWNDNEXT
      p.hwnd = pos == sibs.end() || pos + 1 == sibs.end() ? 0 : *(pos + 1);
      return 0;
    case 3:  // GW_HWNDPREV
      p.hwnd = pos == sibs.end() || pos == sibs.begin() ? 0 : *(pos - 1);
      return 0;
    case 4: p.hwnd = w->owner; return 0;  // GW_OWNER
    case 5:  // GW_CHILD
      if (q.hwnd == ws.desktop)
        p.hwnd = ws.top_level.empty() ? 0 : ws.top_level.front();
      else
        p.hwnd = w->children.empty() ? 0 : w->children.front();
      return 0;
    case 6: p.hwnd = 0; return 0;  // GW_ENABLEDPOPUP: no popups are tracked yet
    case 0x101:  // GA_PARENT
      // The parent of a top-level window is the desktop; an unlinked window and the desktop have
      // none.
      p.hwnd = q.hwnd == ws.desktop || w->unlinked ? 0 : (w->parent ? w->parent : ws.desktop);
      return 0;
    case 0x102:  // GA_ROOT
    case 0x103: {  // GA_ROOTOWNER
      if (q.hwnd == ws.desktop) {
        p.hwnd = 0;
        return 0;
      }
      // Climbs parents to the top-level window; for GA_ROOTOWNER it then follows owners for at
      // most 1000 steps, so an owner cycle cannot loop forever.
      Window* r = w;
      while (Window* up = r->parent ? ws.find(r->parent) : nullptr) r = up;
      if (q.cmd == 0x103) {
        for (int guard = 0; guard < 1000; ++guard) {
          Window* up = r->owner ? ws.find(r->owner) : nullptr;
          if (!up) break;
          r = up;
        }
      }
      p.hwnd = r->hwnd;
      return 0;
    }
    case 0x200:  // GetParent: the parent of a child, the owner of a popup
      // WS_CHILD is tested first, so a window with both WS_CHILD and WS_POPUP reports its parent.
      p.hwnd = (w->style & WS_CHILD) ? (w->unlinked ? 0 : w->parent) : ((w->style & WS_POPUP) ? w->owner : 0);
      return 0;
  }
  return ERROR_INVALID_PARAMETER;
}

uint32_t Server::handle(Ctx&, const proto::window_list_req& q, proto::window_list_rep& p) {
  WindowState& ws = win();
  // Long titles could make the reply larger than a frame may be; such a list is cut.
  size_t bytes = 0;
  // The size check runs before each window, so the entry that pushes the estimate past
  // kMaxListBytes is still sent, and everything after it, children included, is left out.
  auto visit = [&](auto& self, const std::vector<uint32_t>& l) -> void {
    for (uint32_t h : l) {
      Window* w = ws.find(h);
      if (!w || bytes > kMaxListBytes) continue;
      // q.pid filters only what is reported; with q.all the walk descends into the children of
      // every visited window, matching or not.
      if (!q.pid || w->pid == q.pid) {
        p.windows.push_back(info_of(ws, *w));
        bytes += sizeof(proto::WindowInfo) + w->title.size() + w->class_name.size();
      }
      if (q.all) self(self, w->children);
    }
  };
  visit(visit, ws.top_level);
  return 0;
}

uint32_t Server::handle(Ctx&, const proto::register_message_req& q,
                        proto::register_message_rep& p) {
  WindowState& ws = win();
  if (q.name.empty() || q.name.size() > kMaxName) return ERROR_INVALID_PARAMETER;
  // Names are matched after ASCII lowercasing, so "Foo" and "FOO" get the same number, taken from
  // the same atom range as classes.
  std::string key = rtl::ascii_lower(q.name);
  if (auto it = ws.messages.find(key); it != ws.messages.end()) {
    p.message = it->second;
    return 0;
  }
  uint32_t atom = new_atom(ws);
  if (!atom) return ERROR_NOT_ENOUGH_MEMORY;
  ws.messages[key] = atom;
  p.message = atom;
  return 0;
}

void Server::windows_process_gone(Process& proc) {
  if (!win_) return;
  // Only the process's classes and hooks are dropped here, and hooks_serial is bumped only when at
  // least one hook was removed.
  std::erase_if(win_->classes, [&](const auto& kv) { return kv.second.pid == proc.pid; });
  // Its global hooks end with it, as on Windows.
  if (std::erase_if(win_->hooks, [&](const WindowState::Hook& h) { return h.pid == proc.pid; }))
    ++win_->hooks_serial;
}

}  // namespace deskd
