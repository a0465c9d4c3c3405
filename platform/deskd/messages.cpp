// Message queues, one per thread: messages sent from other threads, posted
// messages, the quit flag and timers, handed out in Windows' order. A thread
// blocked here counts as waiting, so the machine's clock can move on.
#include <algorithm>

#include "server.h"
#include "windows.h"

namespace deskd {

namespace {
constexpr uint32_t ERROR_ACCESS_DENIED = 5;
constexpr uint32_t ERROR_INVALID_PARAMETER = 87;
constexpr uint32_t ERROR_INVALID_WINDOW_HANDLE = 1400;
constexpr uint32_t ERROR_INVALID_THREAD_ID = 1444;
constexpr uint32_t ERROR_NOT_ENOUGH_QUOTA = 1816;

constexpr uint32_t WM_TIMER = 0x0113;
constexpr uint32_t HWND_BROADCAST = 0xFFFF;
// A window filter with this value accepts only messages that have no window.
constexpr uint32_t kThreadMessagesOnly = 0xFFFFFFFFu;
constexpr uint32_t kUserTimerMinimum = 10, kUserTimerMaximum = 0x7FFFFFFF;
// The same limit applies to a thread's posted, sent and input queues and to its timers.
constexpr size_t kMaxQueued = 10000;  // posted messages per thread, as on Windows
// Set in a MouseHit's flags when the hit window is the foreground window.
constexpr uint32_t kHitForeground = 4;  // a mouse hit's flag

enum Kind : uint32_t { kNothing = 0, kPosted = 1, kSent = 2, kResult = 3, kQuit = 4, kInput = 5 };
// Peek returns at once. Wait blocks until something matches. WaitResult blocks for the answer to
// one send_id.
enum Mode : uint32_t { kPeek = 0, kWait = 1, kWaitResult = 2 };

struct Delivery {
  uint32_t kind = kNothing;
  uint32_t send_id = 0;
  proto::QueuedMsg msg;
  uint32_t result = 0;
  std::vector<uint8_t> data;
  std::vector<proto::MouseHit> hits;
};

// Serves both reply types, which share these field names. The data and hits are moved, not copied.
template <class Rep>
void fill(Rep& p, Delivery&& d) {
  p.kind = d.kind;
  p.send_id = d.send_id;
  p.msg = d.msg;
  p.result = d.result;
  p.data = std::move(d.data);
  p.hits = std::move(d.hits);
}

}  // namespace

ThreadQueue& Server::queue_of(Connection& c) {
  if (!c.queue) c.queue = std::make_shared<ThreadQueue>();
  return *c.queue;
}

namespace {

// A window counts as its own ancestor. The guard stops after 10000 steps, so a cycle in the parent
// links cannot loop forever.
bool is_ancestor(WindowState& ws, uint32_t ancestor, uint32_t hwnd) {
  for (int guard = 0; hwnd && guard < 10000; ++guard) {
    if (hwnd == ancestor) return true;
    Window* w = ws.find(hwnd);
    hwnd = w ? w->parent : 0;
  }
  return false;
}

// A nonzero filter accepts the window and all its descendants. A range of 0..0 accepts every
// message; otherwise both ends are inclusive, so min 0x100 and max 0x108 accept 0x108.
bool matches(WindowState& ws, const ThreadQueue::Receive& r, uint32_t hwnd, uint32_t message) {
  if (r.hwnd_filter == kThreadMessagesOnly) {
    if (hwnd) return false;
  } else if (r.hwnd_filter && !is_ancestor(ws, r.hwnd_filter, hwnd)) {
    return false;
  }
  if (r.min == 0 && r.max == 0) return true;
  return message >= r.min && message <= r.max;
}

}  // namespace

// What the thread gets next: sent messages first, then posted ones, then the
// quit flag, then (with painting) WM_PAINT, and WM_TIMER last.
static std::optional<Delivery> next_delivery(WindowState& ws, ThreadQueue& q,
                                             const ThreadQueue::Receive& r, Clock now) {
  // A types mask of 0 accepts every kind.
  uint32_t types = r.types ? r.types : ~0u;
  // Sent messages ignore the window filter and the message range, and they are taken off the queue
  // even when peeking.
  if (!q.incoming.empty() && (types & QS_SENDMESSAGE)) {
    SentMessage m = std::move(q.incoming.front());
    q.incoming.pop_front();
    Delivery d;
    d.kind = kSent;
    d.send_id = m.id;
    d.msg = {m.hwnd, m.message, m.wparam, m.lparam, static_cast<uint32_t>(now), 0, 0};
    d.data = m.data;
    // Only a message with a waiting sender is kept in handling, where a later reply_id finds it.
    // Notifications are not kept.
    if (m.sender) q.handling[m.id] = std::move(m);
    return d;
  }
  // While waiting for a result, a thread receives only sent messages and that result. Posted
  // messages, input, quit and timers wait.
  if (r.mode == kWaitResult) {
    auto it = q.results.find(r.send_id);
    if (it == q.results.end()) return std::nullopt;
    Delivery d;
    d.kind = kResult;
    d.send_id = r.send_id;
    d.result = it->second.result;
    d.data = std::move(it->second.data);
    q.results.erase(it);
    return d;
  }
  // Posted messages are delivered in order. A matching one leaves the queue only when remove is
  // set.
  for (auto it = q.posted.begin(); it != q.posted.end() && (types & QS_POSTMESSAGE); ++it) {
    if (!matches(ws, r, it->hwnd, it->message)) continue;
    Delivery d;
    d.kind = kPosted;
    d.msg = {it->hwnd, it->message, it->wparam, it->lparam, it->time, it->x, it->y};
    if (r.remove) q.posted.erase(it);
    return d;
  }
  for (auto it = q.input.begin(); it != q.input.end(); ++it) {
    if (!(types & input_kind(it->message)) || !matches(ws, r, it->hwnd, it->message)) continue;
    Delivery d;
    d.kind = kInput;
    d.msg = {it->hwnd, it->message, it->wparam, it->lparam, it->time, it->x, it->y};
    d.hits = it->hits;
    // The foreground as it is when the thread takes the input, which spares
    // it asking before a click activates.
    for (auto& h : d.hits) h.flags = (h.flags & ~kHitForeground) | (h.hwnd == ws.foreground ? kHitForeground : 0);
    if (r.remove) q.input.erase(it);
    return d;
  }
  // The quit flag is seen only once no posted message or input matches.
  if (q.quit && (types & QS_POSTMESSAGE)) {
    Delivery d;
    d.kind = kQuit;
    d.msg = {0, WM_QUIT, static_cast<uint32_t>(q.quit_code), 0, static_cast<uint32_t>(now), 0, 0};
    if (r.remove) q.quit = false;
    return d;
  }
  // Painting comes here, before timers, once windows have surfaces.
  WindowTimer* first = nullptr;
  // Among due timers, the one that became due earliest wins, whatever its place in the list.
  for (auto& t : q.timers)
    if (t.due && (types & QS_TIMER) && matches(ws, r, t.hwnd, WM_TIMER) &&
        (!first || t.due_order < first->due_order))
      first = &t;
  if (first) {
    Delivery d;
    d.kind = kPosted;
    d.msg = {first->hwnd, WM_TIMER, first->id, first->proc, static_cast<uint32_t>(now), 0, 0};
    // Removing clears only the due flag; the timer stays armed for its next tick.
    if (r.remove) first->due = false;
    return d;
  }
  return std::nullopt;
}

// Answers a thread's pending get or send request later, using the request sequence number saved
// when the thread blocked.
bool Server::try_deliver(Connection& c) {
  ThreadQueue& q = queue_of(c);
  if (!q.blocked) return false;
  auto d = next_delivery(win(), q, *q.blocked, now());
  if (!d) return false;
  ThreadQueue::Receive r = *q.blocked;
  // Both blocked markers are cleared before replying, so the thread's next request is accepted.
  q.blocked.reset();
  c.blocked = false;
  if (r.is_send) {
    proto::send_message_rep p;
    p.own_id = r.send_id;
    fill(p, std::move(*d));
    reply_later(Later{c.id, r.seq}, 0, p);
  } else {
    proto::get_message_rep p;
    fill(p, std::move(*d));
    p.hooks_serial = win().hooks_serial;
    reply_later(Later{c.id, r.seq}, 0, p);
  }
  return true;
}

// What the queue holds now, as QS_ bits.
static uint32_t queue_bits(const ThreadQueue& q) {
  uint32_t bits = 0;
  if (!q.incoming.empty()) bits |= QS_SENDMESSAGE;
  if (!q.posted.empty() || q.quit) bits |= QS_POSTMESSAGE;
  for (const auto& m : q.input) bits |= input_kind(m.message);
  for (auto& t : q.timers)
    if (t.due) bits |= QS_TIMER;
  return bits;
}

// new_bits counts only what arrived since the thread last looked. With input_available, anything
// still queued counts too. For example, an old posted message wakes a QS_POSTMESSAGE wait only
// when input_available is set.
bool Server::queue_wakes(Connection& c) const {
  if (!c.wait || !c.wait->wake_mask || !c.queue) return false;
  uint32_t bits = c.queue->new_bits;
  if (c.wait->input_available) bits |= queue_bits(*c.queue);
  return (bits & c.wait->wake_mask) != 0;
}

// A thread in a general wait is re-checked through try_satisfy. A thread blocked in a get or send
// is offered its next delivery.
void Server::queue_changed(Connection& c) {
  if (c.closing) return;
  if (c.wait) {
    if (c.wait->wake_mask) try_satisfy(c);  // a message wait may end now
    return;
  }
  try_deliver(c);
}

// If the sender has gone, the result is dropped. Otherwise queue_changed lets a WaitResult block
// end.
void Server::complete_send(uint64_t sender, uint32_t send_id, uint32_t result,
                           std::vector<uint8_t> data) {
  Connection* c = find_conn(sender);
  if (!c || c->closing) return;
  queue_of(*c).results[send_id] = SendResult{result, std::move(data)};
  queue_changed(*c);
}

// The desktop, unknown windows, and windows whose connection is closing all give
// ERROR_INVALID_WINDOW_HANDLE.
Connection* Server::window_thread(uint32_t hwnd, uint32_t& err) {
  WindowState& ws = win();
  Window* w = ws.find(hwnd);
  Connection* c = w && hwnd != ws.desktop ? find_conn(w->conn) : nullptr;
  if (!c || c->closing) {
    err = ERROR_INVALID_WINDOW_HANDLE;
    return nullptr;
  }
  return c;
}

uint32_t Server::handle(Ctx&, const proto::post_message_req& q, proto::post_message_rep&) {
  WindowState& ws = win();
  auto post_to = [&](Connection& target, uint32_t hwnd) -> uint32_t {
    ThreadQueue& tq = queue_of(target);
    if (tq.posted.size() >= kMaxQueued) return ERROR_NOT_ENOUGH_QUOTA;
    tq.posted.push_back({hwnd, q.message, q.wparam, q.lparam, static_cast<uint32_t>(now()), 0, 0, {}});
    tq.new_bits |= QS_POSTMESSAGE;
    queue_changed(target);
    return 0;
  };
  if (q.hwnd == HWND_BROADCAST) {
    // Iterates over a copy of the top-level list. Failures for single windows are ignored, and a
    // broadcast always returns 0.
    for (uint32_t h : std::vector<uint32_t>(ws.top_level)) {
      Window* w = ws.find(h);
      Connection* t = w ? find_conn(w->conn) : nullptr;
      if (t && !t->closing) post_to(*t, h);
    }
    return 0;
  }
  if (q.hwnd == 0) {
    // Posts to the first greeted connection of kind 0 whose thread id matches.
    for (auto& [id, c] : conns_)
      if (c->hello && c->kind == 0 && c->tid == q.tid && !c->closing) return post_to(*c, 0);
    return ERROR_INVALID_THREAD_ID;
  }
  uint32_t err = 0;
  Connection* t = window_thread(q.hwnd, err);
  if (!t) return err;
  return post_to(*t, q.hwnd);
}

uint32_t Server::handle(Ctx& ctx, const proto::post_quit_req& q, proto::post_quit_rep&) {
  ThreadQueue& tq = queue_of(ctx.conn);
  tq.quit = true;
  tq.quit_code = q.exit_code;
  return 0;
}

uint32_t Server::handle(Ctx& ctx, const proto::send_message_req& q, proto::send_message_rep& p) {
  WindowState& ws = win();
  Connection& c = ctx.conn;
  uint32_t err = 0;
  Connection* t = window_thread(q.hwnd, err);
  if (!t) return err;
  ThreadQueue& tq = queue_of(*t);
  if (tq.incoming.size() >= kMaxQueued) return ERROR_NOT_ENOUGH_QUOTA;
  ThreadQueue& mine = queue_of(c);
  // A thread that is already blocked may still send notifications, but not a send that waits.
  if (!q.notify && mine.blocked) return ERROR_INVALID_PARAMETER;
  SentMessage m;
  // Ids wrap around past 0, so 0 is never used; a reply_id of 0 means no reply.
  if (++ws.next_send_id == 0) ws.next_send_id = 1;
  m.id = ws.next_send_id;
  m.sender = q.notify ? 0 : c.id;
  m.hwnd = q.hwnd;
  m.message = q.message;
  m.wparam = q.wparam;
  m.lparam = q.lparam;
  m.data = q.data;
  uint32_t id = m.id;
  tq.incoming.push_back(std::move(m));
  tq.new_bits |= QS_SENDMESSAGE;
  p.own_id = id;
  // A notification returns at once with result 1 and does not wait.
  if (q.notify) {
    queue_changed(*t);
    p.kind = kResult;
    p.result = 1;
    return 0;
  }
  // The sender waits for the result, handling what is sent to it meanwhile.
  mine.blocked = ThreadQueue::Receive{ctx.seq, true, kWaitResult, 0, 0, 0, 0, id};
  c.blocked = true;
  if (c.kind == 0) {
    c.tracked = true;
    if (c.process) c.process->started = true;
  }
  // For a send to the sender's own thread, this step is skipped; try_deliver below hands the
  // message straight back as kSent.
  if (t != &c) queue_changed(*t);
  try_deliver(c);
  // Even when try_deliver has already answered, the reply went out through reply_later, so the
  // request stays pending here.
  return proto::kPending;
}

uint32_t Server::handle(Ctx& ctx, const proto::get_message_req& q, proto::get_message_rep& p) {
  Connection& c = ctx.conn;
  ThreadQueue& mine = queue_of(c);
  // The answer goes out first, whatever becomes of the rest of the request.
  if (q.reply_id) {
    auto it = mine.handling.find(q.reply_id);
    if (it != mine.handling.end()) {
      uint64_t sender = it->second.sender;
      mine.handling.erase(it);
      complete_send(sender, q.reply_id, q.reply_result, q.reply_data);
    }
  }
  if (mine.blocked || q.mode > kWaitResult) return ERROR_INVALID_PARAMETER;
  mine.new_bits = 0;  // the thread has looked at its queue
  if (q.hwnd_filter && q.hwnd_filter != kThreadMessagesOnly && !win().find(q.hwnd_filter))
    return ERROR_INVALID_WINDOW_HANDLE;
  ThreadQueue::Receive r{ctx.seq, false, q.mode, q.remove, q.hwnd_filter, q.min, q.max, q.send_id, q.types};
  p.hooks_serial = win().hooks_serial;
  // If nothing is waiting, a peek returns kind 0. The wait modes store r and block until
  // try_deliver answers.
  if (auto d = next_delivery(win(), mine, r, now())) {
    fill(p, std::move(*d));
    return 0;
  }
  if (q.mode == kPeek) return 0;  // kind 0: nothing
  mine.blocked = r;
  c.blocked = true;
  if (c.kind == 0) {
    c.tracked = true;
    if (c.process) c.process->started = true;
  }
  return proto::kPending;
}

// ---- timers ------------------------------------------------------------------

namespace {
WindowTimer* find_timer(ThreadQueue& q, uint32_t hwnd, uint32_t id) {
  for (auto& t : q.timers)
    if (t.hwnd == hwnd && t.id == id) return &t;
  return nullptr;
}
}  // namespace

// The serial check ignores events left over from a timer that has since been reset. The callback
// looks the timer up again, because its connection or the timer itself may be gone by then.
void Server::arm_timer(uint64_t conn, uint32_t hwnd, uint32_t id, uint64_t serial, Clock due) {
  Connection* c = find_conn(conn);
  if (!c || !c->queue) return;
  WindowTimer* t = find_timer(*c->queue, hwnd, id);
  if (!t || t->serial != serial) return;
  t->event = schedule(due, [this, conn, hwnd, id, serial, due] {
    Connection* cc = find_conn(conn);
    if (!cc || !cc->queue) return;
    WindowTimer* tt = find_timer(*cc->queue, hwnd, id);
    if (!tt || tt->serial != serial) return;
    tt->event = 0;
    // A tick that comes while a WM_TIMER is already pending keeps the existing due_order.
    if (!tt->due) {
      tt->due = true;
      tt->due_order = ++win().next_due_order;
      cc->queue->new_bits |= QS_TIMER;
    }
    // The next tick keeps the timer's cadence; ticks missed while the
    // machine was busy collapse into the one pending WM_TIMER.
    Clock next = due + tt->elapse, t = now();
    // For example, with due 1000, elapse 100 and now 1350: next is 1100, which is past, so ((250 /
    // 100) + 1) * 100 = 300 is added, giving 1400.
    if (next <= t) next += ((t - next) / tt->elapse + 1) * tt->elapse;
    arm_timer(conn, hwnd, id, serial, next);
    queue_changed(*cc);
  });
}

uint32_t Server::handle(Ctx& ctx, const proto::set_timer_req& q, proto::set_timer_rep& p) {
  Connection& c = ctx.conn;
  WindowState& ws = win();
  if (q.hwnd) {
    Window* w = ws.find(q.hwnd);
    if (!w || q.hwnd == ws.desktop) return ERROR_INVALID_WINDOW_HANDLE;
    if (w->conn != c.id) return ERROR_ACCESS_DENIED;
  }
  ThreadQueue& tq = queue_of(c);
  uint32_t id = q.id;
  WindowTimer* t = nullptr;
  // A thread timer with id 0 is never looked up. An id given for a thread timer that does not
  // exist is replaced by a newly allocated one.
  if (q.hwnd || id) t = find_timer(tq, q.hwnd, id);
  if (!q.hwnd && !t) {
    // A thread timer gets an id of its own, unused by this thread.
    do {
      id = tq.next_thread_timer--;
      if (tq.next_thread_timer == 0) tq.next_thread_timer = 0x7FFE;
    } while (find_timer(tq, 0, id));
  }
  if (!t) {
    if (tq.timers.size() >= kMaxQueued) return ERROR_NOT_ENOUGH_QUOTA;
    tq.timers.push_back({});
    t = &tq.timers.back();
    t->hwnd = q.hwnd;
    t->id = id;
  } else if (t->event) {
    cancel(t->event);  // setting it again restarts it
  }
  // An elapse of 0 becomes 10.
  t->elapse = std::clamp(q.elapse, kUserTimerMinimum, kUserTimerMaximum);
  t->proc = q.proc;
  t->due = false;
  t->event = 0;
  // The new serial makes any event still scheduled for the old setting do nothing.
  t->serial = ++ws.next_timer_serial;
  arm_timer(c.id, t->hwnd, t->id, t->serial, now() + t->elapse);
  p.id = id;
  return 0;
}

uint32_t Server::handle(Ctx& ctx, const proto::kill_timer_req& q, proto::kill_timer_rep&) {
  if (!ctx.conn.queue) return ERROR_INVALID_PARAMETER;
  ThreadQueue& tq = *ctx.conn.queue;
  for (auto it = tq.timers.begin(); it != tq.timers.end(); ++it) {
    if (it->hwnd == q.hwnd && it->id == q.id) {
      if (it->event) cancel(it->event);
      tq.timers.erase(it);
      return 0;
    }
  }
  // When no timer matches, the error is ERROR_INVALID_WINDOW_HANDLE if the window is gone, and
  // ERROR_INVALID_PARAMETER otherwise.
  if (q.hwnd && !win().find(q.hwnd)) return ERROR_INVALID_WINDOW_HANDLE;
  return ERROR_INVALID_PARAMETER;
}

// ---- the end of a thread ---------------------------------------------------------

void Server::windows_thread_gone(Connection& c) {
  if (win_) {
    WindowState& ws = *win_;
    // The handles are gathered first, because destroying windows changes the slots.
    std::vector<uint32_t> mine;
    for (auto& s : ws.slots)
      if (s.window && s.window->conn == c.id) mine.push_back(s.window->hwnd);
    for (uint32_t h : mine) destroy_window_tree(h);  // children of others go with them
  }
  if (!c.queue) return;
  auto q = std::move(c.queue);
  c.queue.reset();
  c.blocked = false;
  // Cancelling the scheduled events stops ticks for a thread that no longer has a queue.
  for (auto& t : q->timers)
    if (t.event) cancel(t.event);
  // Whoever waits for this thread's answer gets 0, as for a window that died.
  for (auto& m : q->incoming)
    if (m.sender) complete_send(m.sender, m.id, 0, {});
  for (auto& [id, m] : q->handling)
    if (m.sender) complete_send(m.sender, id, 0, {});
}

}  // namespace deskd
