// The desktop's one keyboard and cursor: the foreground window, each
// thread's active and focus windows (as its user32 reports them), keys put
// into the foreground thread's queue with Windows' lParam, the key state,
// and global hooks, which run in whichever process receives the input.
#include <algorithm>

#include "server.h"
#include "windows.h"

namespace deskd {

namespace {
constexpr uint32_t ERROR_INVALID_PARAMETER = 87;
constexpr uint32_t ERROR_INVALID_WINDOW_HANDLE = 1400;
constexpr uint32_t ERROR_INVALID_HOOK_HANDLE = 1404;
constexpr uint32_t ERROR_INVALID_HOOK_FILTER = 1426;
constexpr uint32_t ERROR_NOT_ENOUGH_QUOTA = 1816;

constexpr uint32_t WM_KEYDOWN = 0x0100, WM_KEYUP = 0x0101, WM_SYSKEYDOWN = 0x0104,
                   WM_SYSKEYUP = 0x0105;
constexpr uint32_t VK_CONTROL = 0x11, VK_MENU = 0x12, VK_F10 = 0x79;
constexpr int32_t WH_MIN = -1, WH_MAX = 14;
// user32's internal message that (de)activates a window on its own thread.
constexpr uint32_t kInternalSetActive = 0x80000003u;
constexpr size_t kMaxQueued = 10000;
constexpr size_t kMaxHooks = 1000;
constexpr size_t kMaxHookText = 1024;

Window* top_level_of(WindowState& ws, Window* w) {
  for (int guard = 0; w && w->parent && guard < 10000; ++guard) w = ws.find(w->parent);
  return w;
}
}  // namespace

// Tells a thread, without waiting, to (de)activate one of its windows.
static void notify_thread(uint32_t hwnd, uint32_t mode, uint32_t other_tid, WindowState& ws,
                          ThreadQueue& tq) {
  SentMessage m;
  if (++ws.next_send_id == 0) ws.next_send_id = 1;
  m.id = ws.next_send_id;
  m.hwnd = hwnd;
  m.message = kInternalSetActive;
  m.wparam = mode;
  m.lparam = other_tid;
  tq.incoming.push_back(std::move(m));
  tq.new_bits |= QS_SENDMESSAGE;
}

uint32_t Server::handle(Ctx& ctx, const proto::set_foreground_req& q, proto::set_foreground_rep& p) {
  WindowState& ws = win();
  Window* w = q.hwnd == ws.desktop ? nullptr : top_level_of(ws, ws.find(q.hwnd));
  Connection* target = w ? find_conn(w->conn) : nullptr;
  if (!w || !target || target->closing) return ERROR_INVALID_WINDOW_HANDLE;
  Window* prev = ws.find(ws.foreground);
  p.previous = prev ? prev->hwnd : 0;
  p.previous_tid = prev ? prev->tid : 0;
  p.tid = w->tid;
  ws.foreground = w->hwnd;
  taskbar_changed();
  uint32_t mode = q.mode ? q.mode : 1;
  if (prev && prev->conn != w->conn && prev->conn != ctx.conn.id) {
    if (Connection* pc = find_conn(prev->conn); pc && !pc->closing) {
      notify_thread(prev->hwnd, 0, w->tid, ws, queue_of(*pc));
      queue_changed(*pc);
    }
  }
  if (w->conn != ctx.conn.id) {
    notify_thread(w->hwnd, mode, p.previous_tid, ws, queue_of(*target));
    queue_changed(*target);
  }
  return 0;
}

void Server::shell_takes_foreground() {
  WindowState& ws = win();
  Window* prev = ws.find(ws.foreground);
  ws.foreground = 0;
  if (!prev) return;
  taskbar_changed();
  if (Connection* pc = find_conn(prev->conn); pc && !pc->closing) {
    notify_thread(prev->hwnd, 0, 0, ws, queue_of(*pc));
    queue_changed(*pc);
  }
}

uint32_t Server::handle(Ctx&, const proto::get_foreground_req&, proto::get_foreground_rep& p) {
  WindowState& ws = win();
  Window* w = ws.find(ws.foreground);
  p.hwnd = w ? w->hwnd : 0;
  if (Connection* c = w ? find_conn(w->conn) : nullptr; c && c->queue) p.focus = c->queue->focus;
  return 0;
}

uint32_t Server::handle(Ctx& ctx, const proto::set_thread_focus_req& q, proto::set_thread_focus_rep&) {
  WindowState& ws = win();
  ThreadQueue& tq = queue_of(ctx.conn);
  Window* a = ws.find(q.active);
  Window* f = ws.find(q.focus);
  tq.active = a && a->conn == ctx.conn.id ? q.active : 0;
  tq.focus = f && f->conn == ctx.conn.id ? q.focus : 0;
  Window* fg = ws.find(ws.foreground);
  bool mine = !fg || fg->conn == ctx.conn.id;
  if (q.foreground && mine && ws.foreground != tq.active) {
    ws.foreground = tq.active;
    taskbar_changed();
  }
  return 0;
}

uint32_t Server::handle(Ctx& ctx, const proto::set_capture_req& q, proto::set_capture_rep& p) {
  WindowState& ws = win();
  ThreadQueue& tq = queue_of(ctx.conn);
  if (q.hwnd) {
    Window* w = ws.find(q.hwnd);
    // Only a window of the calling thread takes its capture.
    if (!w || q.hwnd == ws.desktop || w->conn != ctx.conn.id) return ERROR_INVALID_WINDOW_HANDLE;
  }
  p.previous = ws.find(tq.capture) ? tq.capture : 0;
  tq.capture = q.hwnd;
  return 0;
}

uint32_t Server::handle(Ctx&, const proto::key_input_req& q, proto::key_input_rep& p) {
  WindowState& ws = win();
  uint32_t vk = q.vk & 0xFF;
  if (vk == 0) return ERROR_INVALID_PARAMETER;
  Window* w = nullptr;
  if (q.hwnd) {
    w = ws.find(q.hwnd);
    if (!w || q.hwnd == ws.desktop) return ERROR_INVALID_WINDOW_HANDLE;
  } else {
    w = ws.find(ws.foreground);
  }
  Connection* c = w ? find_conn(w->conn) : nullptr;
  if (c && c->closing) c = nullptr;
  if (c && queue_of(*c).input.size() >= kMaxQueued) return ERROR_NOT_ENOUGH_QUOTA;
  // The keyboard's state changes whether or not a window takes the key.
  bool was_down = (ws.keys[vk] & 0x80) != 0;
  if (q.up) {
    ws.keys[vk] &= 0x7F;
  } else {
    if (!was_down) ws.keys[vk] ^= 0x01;
    ws.keys[vk] |= 0x80;
  }
  bool alt = (ws.keys[VK_MENU] & 0x80) != 0, ctrl = (ws.keys[VK_CONTROL] & 0x80) != 0;
  bool sys = ((alt || vk == VK_MENU) && !ctrl) || vk == VK_F10;
  p.message = sys ? (q.up ? WM_SYSKEYUP : WM_SYSKEYDOWN) : (q.up ? WM_KEYUP : WM_KEYDOWN);
  // Repeat count 1, scan code, extended bit, context (Alt held), previous
  // state (always 1 for a release), transition.
  p.lparam = 1u | ((q.scan & 0xFF) << 16) | (q.extended ? 1u << 24 : 0) |
             (sys && alt ? 1u << 29 : 0) | (was_down || q.up ? 1u << 30 : 0) | (q.up ? 1u << 31 : 0);
  if (!q.hwnd && start_menu_key(vk, q.up != 0)) return 0;  // the Start menu took it
  if (!c) return 0;  // no foreground window: the key goes nowhere
  ThreadQueue& tq = queue_of(*c);
  p.hwnd = q.hwnd ? q.hwnd : (tq.focus ? tq.focus : w->hwnd);
  tq.input.push_back({p.hwnd, p.message, vk, p.lparam, static_cast<uint32_t>(now()), ws.cursor_x,
                      ws.cursor_y, {}});
  tq.new_bits |= QS_KEY;
  queue_changed(*c);
  return 0;
}

uint32_t Server::handle(Ctx&, const proto::key_state_req& q, proto::key_state_rep& p) {
  uint8_t k = win().keys[q.vk & 0xFF];
  p.down = (k & 0x80) ? 1 : 0;
  p.toggled = k & 0x01;
  return 0;
}

uint32_t Server::handle(Ctx& ctx, const proto::hook_set_req& q, proto::hook_set_rep& p) {
  WindowState& ws = win();
  auto id = static_cast<int32_t>(q.id);
  if (id < WH_MIN || id > WH_MAX) return ERROR_INVALID_HOOK_FILTER;
  if (q.module.empty() || q.module.size() > kMaxHookText || q.proc_name.size() > kMaxHookText)
    return ERROR_INVALID_PARAMETER;
  if (ws.hooks.size() >= kMaxHooks) return ERROR_NOT_ENOUGH_QUOTA;
  WindowState::Hook h;
  h.hook = ws.next_hook++;
  if (ws.next_hook == 0) ws.next_hook = 1;
  h.pid = ctx.conn.pid;
  h.tid = q.tid;
  h.id = q.id;
  h.offset = q.offset;
  h.module = q.module;
  h.proc_name = q.proc_name;
  ws.hooks.push_back(std::move(h));
  p.hook = ws.hooks.back().hook;
  ++ws.hooks_serial;
  return 0;
}

uint32_t Server::handle(Ctx& ctx, const proto::hook_remove_req& q, proto::hook_remove_rep&) {
  WindowState& ws = win();
  auto it = std::find_if(ws.hooks.begin(), ws.hooks.end(),
                         [&](const WindowState::Hook& h) { return h.hook == q.hook; });
  // Only the process that set a hook removes it.
  if (it == ws.hooks.end() || it->pid != ctx.conn.pid) return ERROR_INVALID_HOOK_HANDLE;
  ws.hooks.erase(it);
  ++ws.hooks_serial;
  return 0;
}

uint32_t Server::handle(Ctx& ctx, const proto::hook_list_req& q, proto::hook_list_rep& p) {
  WindowState& ws = win();
  for (auto it = ws.hooks.rbegin(); it != ws.hooks.rend(); ++it) {
    if (q.id && (it->id != q.id || (it->tid && it->tid != ctx.conn.tid))) continue;
    p.hooks.push_back({it->hook, it->pid, it->tid, it->id, it->offset, it->module, it->proc_name});
  }
  p.serial = ws.hooks_serial;
  return 0;
}

uint32_t Server::handle(Ctx&, const proto::cursor_get_req&, proto::cursor_get_rep& p) {
  p.x = win().cursor_x;
  p.y = win().cursor_y;
  return 0;
}

}  // namespace deskd
