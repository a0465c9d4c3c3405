// The machine's clock and idleness: clock, clock manual|real|advance, wait idle.
#include "context.h"

namespace desk {

namespace {

// Names what keeps the machine busy, for a wait that ran out.
std::string busy_threads(Context& ctx) {
  proto::threads_rep rep;
  // try_call returns the status instead of throwing (a lost connection still throws), so a failed
  // lookup only leaves the time-out message without a busy list.
  if (ctx.try_call<proto::Req::threads>({}, rep)) return {};
  std::string s;
  for (const auto& t : rep.threads) {
    // Threads that are waiting are skipped; only the ones still running are named.
    if (t.waiting) continue;
    // The first entry opens the list with "; busy: " and later ones follow after ", ", e.g. ";
    // busy: process 12 thread 34 <what>, process 56 <what>".
    s += s.empty() ? "; busy: " : ", ";
    s += "process " + std::to_string(t.pid);
    // A tid of 0 leaves out the thread part.
    if (t.tid) s += " thread " + std::to_string(t.tid);
    s += " " + t.what;
  }
  return s;
}

void print_clock(Context& ctx) {
  auto m = ctx.call<proto::Req::machine_info>({}, "cannot read the clock");
  ctx.print(json{{"clock", m.clock_manual ? "manual" : "real"}, {"now_ms", m.now_ms}},
            std::string("clock ") + (m.clock_manual ? "manual" : "real") + ", " +
                std::to_string(m.now_ms) + " ms");
}

}  // namespace

void add_clock_verbs(CLI::App& app, Context& ctx) {
  CLI::App* clock = app.add_subcommand("clock", "Show the clock's mode and time; change them");
  // At most one of manual, real or advance may follow clock; with none, the clock is shown.
  clock->require_subcommand(0, 1);
  clock->footer(
      "The real clock runs by itself. On the manual clock time stands still and moves only\n"
      "through 'desk clock advance TIME', which fires every due timer of every process in\n"
      "time order and returns when all processes are idle again.");
  clock->callback([&ctx, clock] {
    // CLI11 also runs this parent callback after a subcommand's own, so it prints only when no
    // subcommand was given.
    if (clock->get_subcommands().empty()) print_clock(ctx);
  });

  // mode points at a string literal, so capturing the pointer in each callback stays valid after
  // the loop ends.
  for (const char* mode : {"manual", "real"}) {
    bool manual = std::string(mode) == "manual";
    CLI::App* m = clock->add_subcommand(
        mode, manual ? "Switch to the manual clock (time moves only by desk clock advance)"
                     : "Switch to the real clock");
    m->callback([&ctx, manual, mode] {
      // Switching the mode and advancing may start a stopped machine; plain clock and wait idle
      // need one that already runs.
      ctx.allow_start();
      ctx.call<proto::Req::clock_set_mode>({manual ? 1u : 0u},
                                           std::string("cannot switch to the ") + mode + " clock",
                                           [](uint32_t st) -> std::string {
                                             if (st == kErrBusy) return "a clock advance is running";
                                             return {};
                                           });
      print_clock(ctx);
    });
  }

  struct AdvOpts {
    std::string ms, timeout;
  };
  auto ao = std::make_shared<AdvOpts>();
  CLI::App* adv = clock->add_subcommand(
      "advance", "Move the manual clock by TIME (1500, 100ms, 6s); returns when all processes are idle");
  adv->add_option("TIME", ao->ms, "How long: 1500 (milliseconds), 100ms, 6s, 1.5s, 2min")->required();
  add_timeout_option(adv, ao->timeout);
  adv->footer("--timeout bounds the real time the processes may take to become idle.");
  adv->callback([&ctx, ao] {
    ctx.allow_start();
    uint64_t ms = parse_duration(ao->ms, "TIME");
    uint32_t timeout = parse_timeout(ao->timeout);
    proto::clock_advance_rep rep;
    // try_call hands the status back so that not-supported, busy and time-out each get their own
    // message; any other nonzero status goes through fail with the generic reason.
    uint32_t st = ctx.try_call<proto::Req::clock_advance>({ms, timeout}, rep);
    if (st == kErrNotSupported)
      throw Failure("the machine runs on the real clock: switch with 'desk clock manual' first");
    if (st == kErrBusy) throw Failure("another clock advance is running");
    // A time-out exits with kExitTimeout and appends the threads still busy, asked for after the
    // advance gave up.
    if (st == kErrTimeout)
      throw Failure("the processes did not become idle within " + seconds(timeout) + " s" +
                        busy_threads(ctx),
                    kExitTimeout);
    if (st) ctx.fail(st, "cannot advance the clock", {});
    ctx.print(json{{"clock", "manual"}, {"now_ms", rep.now_ms}},
              "clock manual, " + std::to_string(rep.now_ms) + " ms");
  });

  auto idle_timeout = std::make_shared<std::string>();
  // group returns the wait group if another file already created it, so wait idle sits beside the
  // other wait verbs.
  CLI::App* wait = ctx.group(app, "wait", "Wait for a condition, with a time bound");
  CLI::App* widle = wait->add_subcommand(
      "idle", "Wait until every process is idle (every queue empty, every thread waiting)");
  add_timeout_option(widle, *idle_timeout);
  widle->callback([&ctx, idle_timeout] {
    uint32_t timeout = parse_timeout(*idle_timeout);
    proto::wait_idle_rep rep;
    uint32_t st = ctx.try_call<proto::Req::wait_idle>({timeout}, rep);
    if (st == kErrTimeout)
      throw Failure("the machine did not become idle within " + seconds(timeout) + " s" +
                        busy_threads(ctx),
                    kExitTimeout);
    if (st) ctx.fail(st, "cannot wait for idleness", {});
    ctx.print(json{{"idle", true}}, "idle");
  });
}

}  // namespace desk
