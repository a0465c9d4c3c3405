// The machine's debug output (OutputDebugString): trace, wait trace.
#include <chrono>
#include <cstdio>

#include "context.h"

namespace desk {

namespace {

constexpr uint32_t kFollowPollMs = 1000;

json entry_json(const proto::TraceEntry& e) {
  return {{"seq", e.seq}, {"time_ms", e.time_ms}, {"pid", e.pid}, {"text", e.text}};
}

// "    1500    1234  text": machine time in ms, process id, the text without
// the line end that debug strings usually carry.
std::string entry_text(const proto::TraceEntry& e) {
  // A copy, since the entry is const; trailing CR and LF are stripped in any order, so "ready\r\n"
  // becomes "ready" while the JSON form keeps the text whole.
  std::string text = e.text;
  while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
  // 48 bytes hold the widest head: 20 digits of a 64-bit time, 10 of a pid, three spaces and the
  // terminator.
  char head[48];
  // For time 1500 and pid 1234 this gives "      1500    1234  ", whose widths match header() so
  // the columns line up.
  std::snprintf(head, sizeof head, "%10llu %7u  ", static_cast<unsigned long long>(e.time_ms), e.pid);
  return head + text + "\n";
}

// One reply's entries after `after`, waiting up to `wait_ms` for a first
// one; their texts in UTF-8.
std::vector<proto::TraceEntry> read_batch(Context& ctx, uint64_t after, uint32_t pid, uint32_t wait_ms) {
  // A pid of 0 is what callers pass when no --pid was given; the texts are converted from the
  // machine's encoding before the entries are moved out.
  auto rep = ctx.call<proto::Req::trace_read>({after, pid, wait_ms}, "cannot read the debug output");
  for (auto& e : rep.entries) e.text = ctx.from_machine(e.text);
  return std::move(rep.entries);
}

// Reads the entries after `after` (one reply holds a limited number).
std::vector<proto::TraceEntry> read_all(Context& ctx, uint64_t after, uint32_t pid) {
  // Each request waits 0 ms, so the loop ends at the first empty reply; `after` moves to the last
  // entry of each batch so the next request starts past it.
  std::vector<proto::TraceEntry> all;
  for (;;) {
    auto batch = read_batch(ctx, after, pid, 0);
    if (batch.empty()) return all;
    after = batch.back().seq;
    for (auto& e : batch) all.push_back(std::move(e));
  }
}

// The pid stays text until the verb runs, so a bad value is reported by parse_pid, not by the
// option parser.
struct TraceOpts {
  bool follow = false, clear = false;
  std::string pid;
};

struct WaitOpts {
  std::string text, pid, timeout;
  bool fresh = false;
};

std::string header() {
  char h[48];
  std::snprintf(h, sizeof h, "%10s %7s  %s\n", "TIME_MS", "PID", "TEXT");
  return h;
}

void show_trace(Context& ctx, const TraceOpts& o) {
  // 0 stands for no pid filter here and in every read below.
  uint32_t pid = o.pid.empty() ? 0 : parse_pid(o.pid);
  // Clearing comes before the first read; without --follow only {"cleared": true} is printed, with
  // it the lines written after the clearing follow.
  if (o.clear) {
    ctx.call<proto::Req::trace_clear>({}, "cannot clear the debug output");
    if (!o.follow) return ctx.print(json{{"cleared", true}}, "");
  }
  auto entries = read_all(ctx, 0, pid);
  if (!o.follow) {
    json j = json::array();
    std::string t;
    for (const auto& e : entries) {
      j.push_back(entry_json(e));
      t += entry_text(e);
    }
    // Text output gets the header only when there is at least one entry.
    ctx.print(j, entries.empty() ? "no debug output" : header() + t);
    return;
  }
  if (!ctx.json_output) std::fputs(header().c_str(), stdout);
  // `after` tracks the last printed seq; if the first read was empty it stays 0, so the next read
  // starts from the beginning.
  uint64_t after = 0;
  for (;;) {
    for (const auto& e : entries) {
      if (ctx.json_output)
        ctx.print_line(entry_json(e));
      else
        std::fputs(entry_text(e).c_str(), stdout);
      after = e.seq;
    }
    // Flushed after every batch so a pipe sees lines as they arrive, not when a buffer fills.
    std::fflush(stdout);
    // Waits up to kFollowPollMs for a new entry; the loop never returns, it ends by interrupt or
    // by a Failure from the call.
    entries = read_batch(ctx, after, pid, kFollowPollMs);
  }
}

void wait_for_line(Context& ctx, const WaitOpts& o) {
  uint32_t pid = o.pid.empty() ? 0 : parse_pid(o.pid);
  uint32_t timeout = parse_timeout(o.timeout);
  // A steady clock, so a change of the wall clock neither shortens nor lengthens the wait.
  auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout);
  uint64_t after = 0;
  // With --new the wait starts past the last present entry; if none is present `after` stays 0 and
  // any line counts.
  if (o.fresh) {
    auto present = read_all(ctx, 0, pid);
    if (!present.empty()) after = present.back().seq;
  }
  // Everything present first (unless --new), then each new batch as it arrives.
  std::vector<proto::TraceEntry> entries = read_all(ctx, after, pid);
  for (;;) {
    for (const auto& e : entries) {
      // A case-sensitive substring test; an empty TEXT matches the first entry seen.
      if (e.text.find(o.text) != std::string::npos) {
        ctx.print(entry_json(e), entry_text(e));
        return;
      }
      after = e.seq;
    }
    // For a 5000 ms timeout with 4200 ms used, 800 ms are left and the next read waits at most
    // that long.
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now())
                    .count();
    // Checked only after the entries in hand are searched, so lines already present are found even
    // with a zero timeout.
    if (left <= 0)
      throw Failure("no " + std::string(o.fresh ? "new " : "") + "debug output line containing \"" + o.text +
                        "\" within " + seconds(timeout) + " s",
                    kExitTimeout);
    entries = read_batch(ctx, after, pid, static_cast<uint32_t>(left));
  }
}

}  // namespace

void add_trace_verbs(CLI::App& app, Context& ctx) {
  auto to = std::make_shared<TraceOpts>();
  CLI::App* trace = app.add_subcommand("trace", "Show the machine's debug output (OutputDebugString)");
  trace->add_flag("--follow", to->follow, "Keep printing new lines until interrupted");
  trace->add_option("--pid", to->pid, "Only the lines of this process")->option_text("PID");
  trace->add_flag("--clear", to->clear, "Empty the debug output first (prints nothing by itself)");
  trace->footer(
      "Each line: the machine clock's time in ms, the process id, the text (its line end\n"
      "removed). With --json a list of {seq, time_ms, pid, text}, the text exactly as\n"
      "written; with --follow --json one such object per line.\n"
      "The machine keeps the last 1000 lines (at most 256 KiB of text) for this; debug.log in\n"
      "the machine directory has every line (4 MiB, then the file before is debug.log.1).");
  trace->callback([&ctx, to] { show_trace(ctx, *to); });

  auto wo = std::make_shared<WaitOpts>();
  // The tray verbs ask for the same "wait" group, so both wait verbs sit under it.
  CLI::App* wait = ctx.group(app, "wait", "Wait for a condition, with a time bound");
  CLI::App* wtrace = wait->add_subcommand("trace", "Wait for a debug-output line containing TEXT; print it");
  wtrace->add_option("TEXT", wo->text, "The text to find (case-sensitive)")->required();
  wtrace->add_option("--pid", wo->pid, "Only lines of this process")->option_text("PID");
  wtrace->add_flag("--new", wo->fresh, "Only a line written after the wait began");
  add_timeout_option(wtrace, wo->timeout);
  wtrace->footer(
      "Lines already in the debug output count too, so a line written before the wait began\n"
      "is found and a script never races the program. With --new only a line written after\n"
      "the wait began counts; the output stays as it is for everyone else.");
  wtrace->callback([&ctx, wo] { wait_for_line(ctx, *wo); });
}

}  // namespace desk
