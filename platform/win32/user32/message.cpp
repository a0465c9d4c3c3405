// Messages: the thread's queue in the session server, sending within a thread
// (a direct call) and across threads and processes (through the server, with
// the data a message points to), dispatching, and timers.
#include <cstring>
#include <map>
#include <vector>

#include "../gdi32/gdi.h"
#include "user32.h"

namespace user32 {
namespace {

using proto::Req;

enum Kind : uint32_t { kNothing = 0, kPosted = 1, kSent = 2, kResult = 3, kQuit = 4, kInput = 5 };
enum Mode : uint32_t { kPeek = 0, kWait = 1, kWaitResult = 2 };
constexpr uint32_t kThreadMessagesOnly = 0xFFFFFFFFu;
constexpr size_t kMaxMarshalled = 4u << 20;  // what one message may carry to another process
constexpr size_t kMaxText = 65536;

struct Delivery {
  uint32_t kind = kNothing;
  uint32_t send_id = 0;
  proto::QueuedMsg msg;
  uint32_t result = 0;
  std::vector<uint8_t> data;
  std::vector<proto::MouseHit> hits;
};

template <class Rep>
Delivery delivery_of(Rep& p) {
  return Delivery{p.kind, p.send_id, p.msg, p.result, std::move(p.data), std::move(p.hits)};
}

struct ThreadState {
  // The answer to the message sent from another thread that was handled
  // last; it travels with the next request to the queue.
  uint32_t reply_id = 0;
  uint32_t reply_result = 0;
  std::vector<uint8_t> reply_data;
  int in_send = 0;  // depth of messages from other threads being handled
  DWORD msg_time = 0;
  DWORD msg_pos = 0;
  std::map<std::pair<uint32_t, uint32_t>, TIMERPROC> timers;  // (hwnd, id) with a procedure
};
thread_local ThreadState t_state;

// ---- what a message points to, carried to another process ------------------

bool pack(UINT msg, LPARAM lp, std::vector<uint8_t>& out) {
  switch (msg) {
    case WM_COPYDATA: {
      auto* cds = reinterpret_cast<const COPYDATASTRUCT*>(lp);
      if (!cds) return true;
      if (cds->cbData > kMaxMarshalled || (cds->cbData && !cds->lpData)) return false;
      uint32_t tag = static_cast<uint32_t>(cds->dwData);
      out.resize(4 + cds->cbData);
      std::memcpy(out.data(), &tag, 4);
      if (cds->cbData) std::memcpy(out.data() + 4, cds->lpData, cds->cbData);
      return true;
    }
    case WM_SETTEXT: {
      auto* s = reinterpret_cast<const char*>(lp);
      if (!s) return true;
      size_t n = strnlen(s, kMaxMarshalled);
      out.assign(s, s + n);
      out.push_back(0);
      return true;
    }
    case kInternalSetWindowPos:
      if (lp) {
        out.resize(sizeof(WINDOWPOS));
        std::memcpy(out.data(), reinterpret_cast<const void*>(lp), sizeof(WINDOWPOS));
      }
      return true;
  }
  return true;
}

// Messages whose parameters point into the sender: they cannot be posted.
bool sync_only(UINT msg) {
  switch (msg) {
    case WM_CREATE: case WM_NCCREATE: case WM_SETTEXT: case WM_GETTEXT: case WM_COPYDATA:
    case WM_GETMINMAXINFO: case WM_WINDOWPOSCHANGING: case WM_WINDOWPOSCHANGED:
    case WM_NCCALCSIZE: case WM_STYLECHANGING: case WM_STYLECHANGED:
      return true;
  }
  return false;
}

// The receiving side's copy of what the sender pointed to.
struct Unpacked {
  LPARAM lp = 0;
  std::vector<uint8_t> storage;
  COPYDATASTRUCT cds{};
  WINDOWPOS pos{};
};

void unpack(UINT msg, WPARAM wp, LPARAM lp, std::vector<uint8_t> data, Unpacked& u) {
  u.lp = lp;
  switch (msg) {
    case WM_COPYDATA:
      u.storage = std::move(data);
      if (u.storage.size() < 4) {
        u.lp = 0;
        return;
      }
      std::memcpy(&u.cds.dwData, u.storage.data(), 4);
      u.cds.cbData = static_cast<DWORD>(u.storage.size() - 4);
      u.cds.lpData = u.cds.cbData ? u.storage.data() + 4 : nullptr;
      u.lp = reinterpret_cast<LPARAM>(&u.cds);
      return;
    case WM_SETTEXT:
      u.storage = std::move(data);
      if (u.storage.empty()) {
        u.lp = 0;
        return;
      }
      u.storage.push_back(0);  // terminated whatever the sender sent
      u.lp = reinterpret_cast<LPARAM>(u.storage.data());
      return;
    case WM_GETTEXT:
      u.storage.assign(std::min<size_t>(wp, kMaxText), 0);
      u.lp = u.storage.empty() ? 0 : reinterpret_cast<LPARAM>(u.storage.data());
      return;
    case kInternalSetWindowPos:
      if (data.size() != sizeof(WINDOWPOS)) {
        u.lp = 0;
        return;
      }
      std::memcpy(&u.pos, data.data(), sizeof u.pos);
      u.lp = reinterpret_cast<LPARAM>(&u.pos);
      return;
  }
}

// What goes back to the sender with the result.
std::vector<uint8_t> result_data(UINT msg, LRESULT result, const Unpacked& u) {
  if (msg == WM_GETTEXT && !u.storage.empty()) {
    size_t n = std::min<size_t>(static_cast<size_t>(std::max<LRESULT>(result, 0)),
                                u.storage.size() - 1);
    return std::vector<uint8_t>(u.storage.begin(), u.storage.begin() + static_cast<ptrdiff_t>(n));
  }
  return {};
}

void take_result_data(UINT msg, WPARAM wp, LPARAM lp, const std::vector<uint8_t>& data) {
  if (msg == WM_GETTEXT && lp && wp) {
    size_t n = std::min<size_t>(data.size(), wp - 1);
    std::memcpy(reinterpret_cast<char*>(lp), data.data(), n);
    reinterpret_cast<char*>(lp)[n] = 0;
  }
}

// ---- the queue ------------------------------------------------------------------

uint32_t queue_call(uint32_t mode, bool remove, HWND filter, UINT min, UINT max, uint32_t send_id,
                    Delivery& d, uint32_t types = 0) {
  ThreadState& t = t_state;
  proto::get_message_req q;
  q.mode = mode;
  q.remove = remove ? 1 : 0;
  q.hwnd_filter = filter == reinterpret_cast<HWND>(-1) ? kThreadMessagesOnly : hv(filter);
  q.min = min;
  q.max = max;
  q.send_id = send_id;
  q.types = types;
  q.reply_id = t.reply_id;
  q.reply_result = t.reply_result;
  q.reply_data = std::move(t.reply_data);
  t.reply_id = 0;
  t.reply_data.clear();
  proto::get_message_rep p;
  uint32_t st = nt::channel().call<Req::get_message>(q, p);
  if (st == 0) {
    hooks_serial_seen(p.hooks_serial);
    d = delivery_of(p);
  }
  return st;
}

// Runs a message another thread sent; its answer goes with the next queue call.
void handle_sent(Delivery& d) {
  ThreadState& t = t_state;
  HWND hwnd = hwnd_of(d.msg.hwnd);
  UINT msg = d.msg.message;
  WPARAM wp = d.msg.wparam;
  Unpacked u;
  unpack(msg, wp, static_cast<LPARAM>(d.msg.lparam), std::move(d.data), u);
  LRESULT r = 0;
  ++t.in_send;
  if (is_internal(msg)) {
    if (own_window(hwnd)) r = handle_internal(hwnd, msg, wp, u.lp);
  } else if (auto lw = local_window(hwnd); lw && lw->tid == GetCurrentThreadId() && lw->proc) {
    r = call_window_proc(lw->proc, hwnd, msg, wp, u.lp);
  }
  --t.in_send;
  t.reply_id = d.send_id;
  t.reply_result = static_cast<uint32_t>(r);
  t.reply_data = result_data(msg, r, u);
}

void fill_msg(const Delivery& d, MSG* m) {
  ThreadState& t = t_state;
  t.msg_time = d.msg.time;
  t.msg_pos = static_cast<DWORD>(MAKELONG(d.msg.x, d.msg.y));
  if (!m) return;
  m->hwnd = hwnd_of(d.msg.hwnd);
  m->message = d.msg.message;
  m->wParam = d.msg.wparam;
  m->lParam = static_cast<LPARAM>(d.msg.lparam);
  m->time = d.msg.time;
  m->pt = {d.msg.x, d.msg.y};
}

// Returns 1 with a message, 0 for WM_QUIT (filled in too), -1 on failure and
// 2 when a peek found nothing. `types` (QS_ bits, 0 all) limits what is looked at.
int receive(MSG* m, HWND filter, UINT min, UINT max, bool remove, bool wait, uint32_t types = 0) {
  if (filter && filter != reinterpret_cast<HWND>(-1) && !IsWindow(filter)) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return -1;
  }
  bool queued_first = false;
  for (;;) {
    Delivery d;
    // WM_PAINT comes after every queued message and before timers: with a
    // window to paint, look at the queue without waiting or removing first.
    bool paints = !types || (types & QS_PAINT);
    std::optional<MSG> paint = queued_first || !paints ? std::nullopt : paint_due(filter, min, max);
    // Before the thread waits, the screen learns what it drew.
    if (wait && !paint) gdi::flush_damage();
    if (uint32_t st = queue_call(wait && !paint ? kWait : kPeek, remove && !paint, filter, min, max, 0, d,
                                 types)) {
      SetLastError(st);
      return -1;
    }
    if (paint && d.kind != kSent) {
      if (d.kind == kNothing || (d.kind == kPosted && d.msg.message == WM_TIMER)) {
        if (m) *m = *paint;
        t_state.msg_time = paint->time;
        return 1;
      }
      queued_first = true;  // take that message the usual way
      continue;
    }
    switch (d.kind) {
      case kSent:
        handle_sent(d);
        queued_first = false;
        continue;
      case kPosted:
        fill_msg(d, m);
        return d.msg.message == WM_QUIT ? 0 : 1;  // a posted WM_QUIT ends a loop as well
      case kInput: {
        if (d.msg.message >= WM_MOUSEFIRST && d.msg.message <= WM_MOUSELAST) {
          MSG mm;
          if (!take_mouse_input(d.msg, d.hits, remove, mm)) {
            if (!remove) return 2;  // nothing of this thread's to look at yet
            queued_first = false;
            continue;
          }
          fill_msg(d, nullptr);
          if (m) *m = mm;
          return 1;
        }
        // Keyboard input passes the hooks first; one may swallow it.
        MSG km;
        fill_msg(d, &km);
        if (!keyboard_hooks(km, remove)) {
          queued_first = false;
          continue;
        }
        if (m) *m = km;
        return 1;
      }
      case kQuit:
        fill_msg(d, m);
        return 0;
      default:
        return 2;
    }
  }
}

LRESULT send_remote(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp, bool notify, bool& ok) {
  ok = false;
  proto::send_message_req q;
  q.hwnd = hv(hwnd);
  q.message = msg;
  q.wparam = wp;
  q.lparam = static_cast<uint32_t>(lp);
  q.notify = notify ? 1 : 0;
  if (!pack(msg, lp, q.data)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  proto::send_message_rep p;
  if (uint32_t st = nt::channel().call<Req::send_message>(q, p)) {
    SetLastError(st);
    return 0;
  }
  uint32_t own = p.own_id;
  Delivery d = delivery_of(p);
  // While it waits, the thread answers what others send to it, so that two
  // threads sending to each other do not lock up.
  while (d.kind == kSent) {
    handle_sent(d);
    if (uint32_t st = queue_call(kWaitResult, false, nullptr, 0, 0, own, d)) {
      SetLastError(st);
      return 0;
    }
  }
  ok = true;
  take_result_data(msg, wp, lp, d.data);
  return static_cast<LRESULT>(static_cast<int32_t>(d.result));
}

std::vector<HWND> top_level_windows() {
  proto::enum_windows_rep p;
  std::vector<HWND> r;
  if (nt::call<Req::enum_windows>({}, p))
    for (uint32_t h : p.hwnds) r.push_back(hwnd_of(h));
  return r;
}

}  // namespace

LRESULT call_window_proc(WNDPROC proc, HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
  paint_notice(hwnd, msg, lp);
  LRESULT r = proc(hwnd, msg, wp, lp);
  if (msg == WM_PAINT) paint_done(hwnd);
  return r;
}

LRESULT send_message(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
  if (auto lw = local_window(hwnd); lw && lw->tid == GetCurrentThreadId()) {
    if (is_internal(msg)) return handle_internal(hwnd, msg, wp, lp);
    return lw->proc ? call_window_proc(lw->proc, hwnd, msg, wp, lp) : 0;
  }
  bool ok;
  return send_remote(hwnd, msg, wp, lp, false, ok);
}

}  // namespace user32

using namespace user32;

extern "C" {

LRESULT WINAPI SendMessageA(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
  if (hwnd == HWND_BROADCAST) {
    for (HWND h : top_level_windows()) send_message(h, msg, wp, lp);
    return 0;
  }
  return send_message(hwnd, msg, wp, lp);
}

BOOL WINAPI SendNotifyMessageA(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
  if (hwnd == HWND_BROADCAST) {
    for (HWND h : top_level_windows()) SendNotifyMessageA(h, msg, wp, lp);
    return TRUE;
  }
  if (own_window(hwnd)) {
    send_message(hwnd, msg, wp, lp);
    return TRUE;
  }
  // Nobody waits for the answer, so nothing may point into this process.
  if (sync_only(msg)) {
    SetLastError(1159 /* ERROR_MESSAGE_SYNC_ONLY */);
    return FALSE;
  }
  bool ok;
  send_remote(hwnd, msg, wp, lp, true, ok);
  return ok;
}

BOOL WINAPI PostMessageA(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
  if (sync_only(msg)) {
    SetLastError(1159 /* ERROR_MESSAGE_SYNC_ONLY */);
    return FALSE;
  }
  if (!hwnd) return PostThreadMessageA(GetCurrentThreadId(), msg, wp, lp);
  proto::post_message_req q;
  q.hwnd = hv(hwnd);
  q.message = msg;
  q.wparam = wp;
  q.lparam = static_cast<uint32_t>(lp);
  return nt::call<Req::post_message>(q);
}

BOOL WINAPI PostThreadMessageA(DWORD tid, UINT msg, WPARAM wp, LPARAM lp) {
  if (sync_only(msg)) {
    SetLastError(1159 /* ERROR_MESSAGE_SYNC_ONLY */);
    return FALSE;
  }
  proto::post_message_req q;
  q.tid = tid;
  q.message = msg;
  q.wparam = wp;
  q.lparam = static_cast<uint32_t>(lp);
  return nt::call<Req::post_message>(q);
}

void WINAPI PostQuitMessage(int code) { nt::call<Req::post_quit>({code}); }

BOOL WINAPI GetMessageA(LPMSG m, HWND hwnd, UINT min, UINT max) {
  if (!m) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return -1;
  }
  return receive(m, hwnd, min, max, true, true);
}

BOOL WINAPI PeekMessageA(LPMSG m, HWND hwnd, UINT min, UINT max, UINT flags) {
  int r = receive(m, hwnd, min, max, (flags & PM_REMOVE) != 0, false, flags >> 16);
  return r == 0 || r == 1;
}

DWORD WINAPI MsgWaitForMultipleObjectsEx(DWORD count, const HANDLE* handles, DWORD ms, DWORD mask,
                                         DWORD flags) {
  if (count >= MAXIMUM_WAIT_OBJECTS || (count && !handles)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return WAIT_FAILED;
  }
  // Painting is made here, not queued: a window due for it is input already there.
  if ((mask & QS_PAINT) && paint_due(nullptr, 0, 0)) return WAIT_OBJECT_0 + count;
  proto::wait_req q;
  for (DWORD i = 0; i < count; ++i) q.handles.push_back(value_of(handles[i]));
  q.wait_all = (flags & MWMO_WAITALL) ? 1 : 0;
  q.timeout_ms = ms;
  q.wake_mask = mask & QS_ALLINPUT;
  q.flags = flags;
  proto::wait_rep p;
  if (!nt::call<Req::wait>(q, p)) return WAIT_FAILED;
  return p.result;
}

DWORD WINAPI MsgWaitForMultipleObjects(DWORD count, const HANDLE* handles, BOOL all, DWORD ms, DWORD mask) {
  return MsgWaitForMultipleObjectsEx(count, handles, ms, mask, all ? MWMO_WAITALL : 0);
}

BOOL WINAPI WaitMessage(void) {
  MSG m;
  return receive(&m, nullptr, 0, 0, false, true) >= 0;
}

// TranslateMessage is with the keyboard, in input.cpp.

LRESULT WINAPI DispatchMessageA(const MSG* m) {
  if (!m) return 0;
  ThreadState& t = t_state;
  if (m->message == WM_TIMER && m->lParam) {
    // Only a procedure this thread gave to SetTimer is ever called.
    auto it = t.timers.find({hv(m->hwnd), static_cast<uint32_t>(m->wParam)});
    if (it != t.timers.end() && reinterpret_cast<LPARAM>(it->second) == m->lParam) {
      it->second(m->hwnd, WM_TIMER, m->wParam, GetTickCount());
      return 0;
    }
  }
  if (!m->hwnd) return 0;
  auto lw = local_window(m->hwnd);
  if (!lw || lw->tid != GetCurrentThreadId()) {
    SetLastError(IsWindow(m->hwnd) ? ERROR_ACCESS_DENIED : ERROR_INVALID_WINDOW_HANDLE);
    return 0;
  }
  return lw->proc ? call_window_proc(lw->proc, m->hwnd, m->message, m->wParam, m->lParam) : 0;
}

BOOL WINAPI InSendMessage(void) { return t_state.in_send > 0; }
DWORD WINAPI InSendMessageEx(LPVOID) { return t_state.in_send > 0 ? ISMEX_SEND : ISMEX_NOSEND; }
DWORD WINAPI GetMessagePos(void) { return t_state.msg_pos; }
LONG WINAPI GetMessageTime(void) { return static_cast<LONG>(t_state.msg_time); }

UINT WINAPI RegisterWindowMessageA(LPCSTR name) {
  if (!name || !*name) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  proto::register_message_rep p;
  if (!nt::call<Req::register_message>({name}, p)) return 0;
  return p.message;
}

UINT_PTR WINAPI SetTimer(HWND hwnd, UINT_PTR id, UINT elapse, TIMERPROC proc) {
  proto::set_timer_req q;
  q.hwnd = hv(hwnd);
  q.id = id;
  q.elapse = elapse;
  q.proc = value_of(proc);
  proto::set_timer_rep p;
  if (!nt::call<Req::set_timer>(q, p)) return 0;
  auto key = std::make_pair(hv(hwnd), p.id);
  if (proc)
    t_state.timers[key] = proc;
  else
    t_state.timers.erase(key);
  return hwnd && !p.id ? 1 : p.id;
}

BOOL WINAPI KillTimer(HWND hwnd, UINT_PTR id) {
  t_state.timers.erase({hv(hwnd), static_cast<uint32_t>(id)});
  return nt::call<Req::kill_timer>({hv(hwnd), static_cast<uint32_t>(id)});
}

}  // extern "C"
