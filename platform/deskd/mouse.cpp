// The desktop's one mouse: the cursor, the buttons' state, and where each
// change goes. The window holding the capture takes everything; else the
// windows under the cursor, from the top of the Z order down, go to the
// thread of the first of them, which asks its own windows WM_NCHITTEST (so
// a transparent one passes the input on) and makes the messages; the
// taskbar, under the topmost windows and above the others, is the server's.
#include <algorithm>

#include "server.h"
#include "screen.h"
#include "windows.h"

namespace deskd {

namespace {
constexpr uint32_t ERROR_INVALID_PARAMETER = 87;
constexpr uint32_t ERROR_INVALID_WINDOW_HANDLE = 1400;
constexpr uint32_t ERROR_NOT_ENOUGH_QUOTA = 1816;

constexpr uint32_t WS_VISIBLE = 0x10000000u, WS_DISABLED = 0x08000000u;
constexpr uint32_t WS_EX_TOPMOST = 0x00000008u;
constexpr uint32_t MK_LBUTTON = 0x1, MK_RBUTTON = 0x2, MK_SHIFT = 0x4, MK_CONTROL = 0x8, MK_MBUTTON = 0x10;
constexpr uint32_t VK_LBUTTON = 0x01, VK_RBUTTON = 0x02, VK_MBUTTON = 0x04, VK_SHIFT = 0x10, VK_CONTROL = 0x11;
// mouse_event's flags, in the order their changes happen.
struct Change {
  uint32_t flag, vk, message;
  bool down;
};
constexpr Change kChanges[] = {
    {0x02, VK_LBUTTON, WM_LBUTTONDOWN, true},  {0x04, VK_LBUTTON, WM_LBUTTONUP, false},
    {0x08, VK_RBUTTON, WM_RBUTTONDOWN, true},  {0x10, VK_RBUTTON, WM_RBUTTONUP, false},
    {0x20, VK_MBUTTON, WM_MBUTTONDOWN, true},  {0x40, VK_MBUTTON, WM_MBUTTONUP, false},
};
constexpr uint32_t kMoveFlag = 0x01, kKnownFlags = 0x7F;
constexpr uint32_t kHitCapture = 1, kHitDisabledTop = 2;
constexpr size_t kMaxHits = 32;
constexpr size_t kMaxQueued = 10000;
constexpr int32_t kDoubleClickSide = 4;  // SM_CXDOUBLECLK, SM_CYDOUBLECLK
constexpr uint32_t kDefaultDoubleClickMs = 500;

bool down(const WindowState& ws, uint32_t vk) { return (ws.keys[vk] & 0x80) != 0; }

uint32_t mk_flags(const WindowState& ws) {
  return (down(ws, VK_LBUTTON) ? MK_LBUTTON : 0) | (down(ws, VK_RBUTTON) ? MK_RBUTTON : 0) |
         (down(ws, VK_MBUTTON) ? MK_MBUTTON : 0) | (down(ws, VK_SHIFT) ? MK_SHIFT : 0) |
         (down(ws, VK_CONTROL) ? MK_CONTROL : 0);
}

proto::MouseHit hit_of(WindowState& ws, const Window& w, uint32_t flags) {
  Rect r = screen_rect(ws, w);
  auto cls = ws.classes.find(w.atom);
  return proto::MouseHit{w.hwnd,
                         flags,
                         w.style,
                         w.exstyle,
                         w.class_style,
                         cls == ws.classes.end() ? 0 : cls->second.cursor,
                         w.parent,
                         r.left,
                         r.top,
                         r.right,
                         r.bottom,
                         r.left + w.client.left - w.window.left,
                         r.top + w.client.top - w.window.top,
                         r.left + w.client.right - w.window.left,
                         r.top + w.client.bottom - w.window.top};
}

// The windows at (x, y) within `hwnd`, in the order Windows tries them: a
// window's children (top first, each with its own) before the window
// itself. Hidden windows and their children are not there; a disabled
// child is passed over, so its parent takes the input.
void collect(WindowState& ws, uint32_t hwnd, int32_t x, int32_t y, bool top_level,
             std::vector<proto::MouseHit>& out, int depth) {
  Window* w = ws.find(hwnd);
  if (!w || depth > 64 || out.size() >= kMaxHits || !(w->style & WS_VISIBLE)) return;
  if (!top_level && (w->style & WS_DISABLED)) return;
  Rect r = screen_rect(ws, *w);
  if (!contains(r, x, y)) return;
  Rect client{r.left + w->client.left - w->window.left, r.top + w->client.top - w->window.top, 0, 0};
  client.right = client.left + (w->client.right - w->client.left);
  client.bottom = client.top + (w->client.bottom - w->client.top);
  if (contains(client, x, y))
    for (uint32_t kid : std::vector<uint32_t>(w->children)) collect(ws, kid, x, y, false, out, depth + 1);
  if (out.size() < kMaxHits) out.push_back(hit_of(ws, *w, top_level && (w->style & WS_DISABLED) ? kHitDisabledTop : 0));
}

}  // namespace

std::vector<proto::MouseHit> Server::hits_at(int32_t x, int32_t y, bool& on_taskbar) {
  WindowState& ws = win();
  std::vector<proto::MouseHit> out;
  on_taskbar = false;
  bool over_taskbar = contains(screen().taskbar.bounds, x, y);
  for (uint32_t h : std::vector<uint32_t>(ws.top_level)) {
    Window* w = ws.find(h);
    if (!w) continue;
    Connection* c = find_conn(w->conn);
    if (!c || c->closing) continue;
    // The taskbar lies under the topmost windows and over all others.
    if (over_taskbar && !(w->exstyle & WS_EX_TOPMOST)) break;
    collect(ws, h, x, y, true, out, 0);
  }
  on_taskbar = over_taskbar;
  return out;
}

// Where a change of the mouse goes; returns the window it went to.
uint32_t Server::mouse_event(Ctx& ctx, uint32_t message) {
  WindowState& ws = win();
  int32_t x = ws.cursor_x, y = ws.cursor_y;
  uint32_t time = static_cast<uint32_t>(now());
  // A press close to the last one in place and time may be a double click;
  // the window that takes it decides.
  bool dbl = false;
  if (message != WM_MOUSEMOVE && (message == WM_LBUTTONDOWN || message == WM_RBUTTONDOWN || message == WM_MBUTTONDOWN)) {
    uint32_t limit = ws.double_click_ms ? ws.double_click_ms : kDefaultDoubleClickMs;
    dbl = ws.last_click_message == message && time - ws.last_click_time < limit &&
          std::abs(x - ws.last_click_x) <= kDoubleClickSide / 2 && std::abs(y - ws.last_click_y) <= kDoubleClickSide / 2;
    // A double click ends the series: a third press starts a new one.
    ws.last_click_message = dbl ? 0 : message;
    ws.last_click_time = time;
    ws.last_click_x = x;
    ws.last_click_y = y;
  }
  if (start_menu_mouse(ctx, message, x, y)) return 0;
  if (screen().taskbar.holding) {
    taskbar_mouse(ctx, message, x, y, dbl);
    return 0;
  }

  std::vector<proto::MouseHit> hits;
  Connection* target = nullptr;
  // The capture: the foreground thread's, or that of the thread the buttons
  // were pressed in while they are held.
  bool held = down(ws, VK_LBUTTON) || down(ws, VK_RBUTTON) || down(ws, VK_MBUTTON) ||
              message == WM_LBUTTONUP || message == WM_RBUTTONUP || message == WM_MBUTTONUP;
  Window* fg = ws.find(ws.foreground);
  for (Connection* c : {fg ? find_conn(fg->conn) : nullptr, held ? find_conn(ws.mouse_conn) : nullptr}) {
    if (!c || c->closing || !c->queue || !c->queue->capture) continue;
    Window* cw = ws.find(c->queue->capture);
    if (!cw || cw->conn != c->id) continue;
    hits.push_back(hit_of(ws, *cw, kHitCapture));
    target = c;
    break;
  }
  if (!target) {
    bool on_taskbar = false;
    hits = hits_at(x, y, on_taskbar);
    if (hits.empty()) {
      if (on_taskbar) taskbar_mouse(ctx, message, x, y, dbl);
      return 0;  // the desktop: no window of any program
    }
    Window* w = ws.find(hits.front().hwnd);
    target = w ? find_conn(w->conn) : nullptr;
    if (!target) return 0;
  }
  if (message != WM_MOUSEMOVE && message != WM_LBUTTONUP && message != WM_RBUTTONUP && message != WM_MBUTTONUP)
    ws.mouse_conn = target->id;
  ThreadQueue& tq = queue_of(*target);
  PostedMessage m{hits.front().hwnd, message, mk_flags(ws), dbl ? 1u : 0u, time, x, y, std::move(hits)};
  // Moves not taken yet are one move, to where the mouse is now.
  if (message == WM_MOUSEMOVE && !tq.input.empty() && tq.input.back().message == WM_MOUSEMOVE &&
      tq.input.back().wparam == m.wparam)
    tq.input.back() = std::move(m);
  else if (tq.input.size() < kMaxQueued)
    tq.input.push_back(std::move(m));
  tq.new_bits |= input_kind(message);
  queue_changed(*target);
  return tq.input.empty() ? 0 : tq.input.back().hwnd;
}

uint32_t Server::handle(Ctx& ctx, const proto::mouse_input_req& q, proto::mouse_input_rep& p) {
  if (q.flags & ~kKnownFlags) return ERROR_INVALID_PARAMETER;
  WindowState& ws = win();
  ScreenState& s = screen();
  int32_t x = std::clamp(q.x, 0, s.width - 1), y = std::clamp(q.y, 0, s.height - 1);
  bool moved = x != ws.cursor_x || y != ws.cursor_y;
  ws.cursor_x = x;
  ws.cursor_y = y;
  if (moved || (q.flags & kMoveFlag)) p.hwnd = mouse_event(ctx, WM_MOUSEMOVE);
  for (const Change& c : kChanges) {
    if (!(q.flags & c.flag)) continue;
    bool was = down(ws, c.vk);
    if (c.down == was) continue;  // a button already down is not pressed again
    if (c.down) {
      ws.keys[c.vk] ^= 0x01;
      ws.keys[c.vk] |= 0x80;
    } else {
      ws.keys[c.vk] &= 0x7F;
    }
    p.hwnd = mouse_event(ctx, c.message);
  }
  return 0;
}

uint32_t Server::handle(Ctx& ctx, const proto::input_forward_req& q, proto::input_forward_rep&) {
  WindowState& ws = win();
  Window* w = ws.find(q.msg.hwnd);
  Connection* c = w ? find_conn(w->conn) : nullptr;
  if (!c || c->closing || q.msg.hwnd == ws.desktop) return ERROR_INVALID_WINDOW_HANDLE;
  if (q.hits.size() > kMaxHits || q.msg.message < WM_MOUSEMOVE || q.msg.message > WM_MBUTTONUP)
    return ERROR_INVALID_PARAMETER;
  ThreadQueue& tq = queue_of(*c);
  if (tq.input.size() >= kMaxQueued) return ERROR_NOT_ENOUGH_QUOTA;
  PostedMessage m{q.msg.hwnd, q.msg.message, q.msg.wparam, q.msg.lparam, q.msg.time, q.msg.x, q.msg.y, q.hits};
  // It came before anything that thread has queued since.
  tq.input.push_front(std::move(m));
  tq.new_bits |= input_kind(q.msg.message);
  if (q.msg.message != WM_MOUSEMOVE) ws.mouse_conn = c->id;
  (void)ctx;
  queue_changed(*c);
  return 0;
}

uint32_t Server::handle(Ctx&, const proto::windows_at_req& q, proto::windows_at_rep& p) {
  bool on_taskbar = false;
  p.hits = hits_at(q.x, q.y, on_taskbar);
  return 0;
}

uint32_t Server::handle(Ctx&, const proto::double_click_time_req& q, proto::double_click_time_rep& p) {
  WindowState& ws = win();
  if (q.set) ws.double_click_ms = q.ms ? q.ms : kDefaultDoubleClickMs;
  p.ms = ws.double_click_ms ? ws.double_click_ms : kDefaultDoubleClickMs;
  return 0;
}

}  // namespace deskd
