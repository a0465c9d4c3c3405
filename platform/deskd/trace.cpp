// The machine's debug output, kept like a debug monitor keeps it.
#include "server.h"

namespace deskd {

namespace {
// The recent lines stay in memory for desk trace and its waits; debug.log
// has every line. A program that traces every tick fills this within the
// first simulated hour, so a long run does not grow the server.
constexpr size_t kMaxTraceLines = 1000;
constexpr size_t kMaxTraceBytes = 256u << 10;
constexpr size_t kMaxTraceText = 65536;
constexpr size_t kMaxEntriesPerReply = 5000;
}  // namespace

void Server::trace_append(uint32_t pid, std::string text) {
  if (text.size() > kMaxTraceText) text.resize(kMaxTraceText);
  TraceLine line{++trace_seq_, now(), pid, std::move(text)};
  char head[64];
  std::snprintf(head, sizeof head, "%llu.%03llu [%u] ", static_cast<unsigned long long>(line.time / 1000),
                static_cast<unsigned long long>(line.time % 1000), pid);
  std::string entry = head;
  entry += line.text;
  entry += '\n';
  debug_log_.write(entry);
  trace_bytes_ += line.text.size();
  trace_.push_back(std::move(line));
  while (trace_.size() > 1 && (trace_.size() > kMaxTraceLines || trace_bytes_ > kMaxTraceBytes)) {
    trace_bytes_ -= trace_.front().text.size();
    trace_.pop_front();
  }
  notify_trace_waiters();
}

uint32_t Server::handle(Ctx& ctx, const proto::debug_output_req& q, proto::debug_output_rep&) {
  trace_append(ctx.conn.pid, q.text);
  return 0;
}

static void collect(const std::deque<TraceLine>& lines, uint64_t after, uint32_t pid,
                    std::vector<proto::TraceEntry>& out) {
  // Lines are in sequence order: skip to the first one after `after`.
  auto it = std::upper_bound(lines.begin(), lines.end(), after,
                             [](uint64_t a, const TraceLine& l) { return a < l.seq; });
  for (; it != lines.end() && out.size() < kMaxEntriesPerReply; ++it)
    if (!pid || it->pid == pid) out.push_back({it->seq, it->time, it->pid, it->text});
}

uint32_t Server::handle(Ctx& ctx, const proto::trace_read_req& q, proto::trace_read_rep& p) {
  collect(trace_, q.after_seq, q.pid, p.entries);
  if (!p.entries.empty() || q.wait_ms == 0) return 0;
  Later who{ctx.conn.id, ctx.seq};
  uint64_t timer = schedule_real(real_ms() + q.wait_ms, [this, who] {
    for (auto w = trace_waiters_.begin(); w != trace_waiters_.end(); ++w)
      if (w->who.conn == who.conn && w->who.seq == who.seq) {
        trace_waiters_.erase(w);
        reply_later(who, 0, proto::trace_read_rep{});
        return;
      }
  });
  trace_waiters_.push_back({who, q.after_seq, q.pid, timer});
  return proto::kPending;
}

void Server::notify_trace_waiters() {
  for (auto w = trace_waiters_.begin(); w != trace_waiters_.end();) {
    proto::trace_read_rep rep;
    collect(trace_, w->after, w->pid, rep.entries);
    if (rep.entries.empty()) {
      ++w;
      continue;
    }
    cancel(w->timer);
    Later who = w->who;
    w = trace_waiters_.erase(w);
    reply_later(who, 0, rep);
  }
}

uint32_t Server::handle(Ctx&, const proto::trace_clear_req&, proto::trace_clear_rep&) {
  trace_.clear();
  trace_bytes_ = 0;
  debug_log_.clear();
  return 0;
}

}  // namespace deskd
