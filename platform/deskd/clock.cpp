// The machine's clock and idle detection. On the manual clock, time moves only
// through an advance, which fires due timers one at a time in time order and
// lets every process settle in between.
#include "server.h"

namespace deskd {

namespace {
constexpr uint32_t ERROR_BUSY = 170;
constexpr uint32_t ERROR_NOT_SUPPORTED = 50;
constexpr uint32_t ERROR_TIMEOUT = 1460;
}  // namespace

bool Server::idle(std::string* why) const {
  for (auto& [pid, p] : processes_) {
    if (p->exited || p->kind != 0) continue;
    // A program of the machine counts until it is reaped: one whose
    // connections closed is still ending, and `desk ps` still lists it.
    if (p->spawned && (!p->started || p->threads.empty())) {
      if (why)
        *why = "process " + std::to_string(pid) + " (" + p->image + ") is " +
               (p->connected_once && p->threads.empty() ? "ending" : "starting");
      return false;
    }
    for (const Connection* c : p->threads) {
      if (c->tracked && !c->waiting()) {
        if (why) *why = "process " + std::to_string(pid) + " (" + p->image + ") is running";
        return false;
      }
    }
  }
  return true;
}

uint32_t Server::handle(Ctx&, const proto::clock_set_mode_req& q, proto::clock_set_mode_rep&) {
  if (advance_) return ERROR_BUSY;
  set_manual(q.manual != 0);
  machine_.settings.manual_clock = manual_;
  std::string err;
  if (!machine_.save_settings(err)) log("%s", err.c_str());
  return 0;
}

uint32_t Server::handle(Ctx& ctx, const proto::clock_advance_req& q, proto::clock_advance_rep&) {
  if (!manual_) return ERROR_NOT_SUPPORTED;
  if (advance_) return ERROR_BUSY;
  Later who{ctx.conn.id, ctx.seq};
  uint64_t deadline = schedule_real(real_ms() + (q.timeout_ms ? q.timeout_ms : 30000), [this] {
    if (!advance_) return;
    std::string why;
    idle(&why);
    log("clock advance gave up: %s", why.c_str());
    Later w = advance_->who;
    advance_.reset();
    reply_later(w, ERROR_TIMEOUT, proto::clock_advance_rep{});
  });
  advance_ = std::make_unique<Advance>(Advance{who, manual_now_ + q.ms, deadline});
  pump();
  return proto::kPending;
}

uint32_t Server::handle(Ctx& ctx, const proto::wait_idle_req& q, proto::wait_idle_rep&) {
  if (idle()) return 0;
  Later who{ctx.conn.id, ctx.seq};
  uint64_t timer = schedule_real(real_ms() + q.timeout_ms, [this, who] {
    for (auto w = idle_waiters_.begin(); w != idle_waiters_.end(); ++w)
      if (w->first.conn == who.conn && w->first.seq == who.seq) {
        idle_waiters_.erase(w);
        reply_later(who, ERROR_TIMEOUT, proto::wait_idle_rep{});
        return;
      }
  });
  idle_waiters_.push_back({who, timer});
  return proto::kPending;
}

void Server::pump() {
  while (advance_ && manual_) {
    if (!idle()) return;
    if (!timers_.empty() && timers_.begin()->due <= advance_->target) {
      Timer t = *timers_.begin();
      timers_.erase(timers_.begin());
      auto fn = std::move(timer_fns_[t.id].second);
      timer_fns_.erase(t.id);
      if (t.due > manual_now_) manual_now_ = t.due;
      fn();
      continue;
    }
    manual_now_ = advance_->target;
    cancel(advance_->deadline_timer);
    proto::clock_advance_rep rep;
    rep.now_ms = manual_now_;
    Later w = advance_->who;
    advance_.reset();
    reply_later(w, 0, rep);
  }
  if (!idle_waiters_.empty() && !advance_ && idle()) {
    auto waiters = std::move(idle_waiters_);
    idle_waiters_.clear();
    for (auto& [who, timer] : waiters) {
      cancel(timer);
      reply_later(who, 0, proto::wait_idle_rep{});
    }
  }
}

}  // namespace deskd
