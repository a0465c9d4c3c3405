// The machine and its session server: init, start, stop, status.
#include <poll.h>
#include <sys/socket.h>

#include <cerrno>
#include <chrono>

#include "context.h"
#include "locales.h"

namespace desk {

namespace {

// Bounds how long stop waits for the server to hang up; the error message divides it by 1000 and
// reports 10 s.
constexpr int kStopTimeoutMs = 10000;

// Renders the clock as its mode and current time, e.g. clock_manual set and now_ms 5000 give
// "manual, 5000 ms"; start and status share it, so both print the same words.
std::string clock_text(const proto::machine_info_rep& m) {
  return std::string(m.clock_manual ? "manual" : "real") + ", " + std::to_string(m.now_ms) + " ms";
}

// The server closes every connection when it ends: wait for ours to close, so
// that after `desk stop` the hives are saved and the machine is free.
bool wait_for_hangup(int fd, int timeout_ms) {
  // The deadline is fixed once and the time left is recomputed on each turn, so interrupted polls
  // and data that arrives before the close cannot stretch the wait beyond timeout_ms.
  auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
  char buf[4096];
  for (;;) {
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                    deadline - std::chrono::steady_clock::now())
                    .count();
    if (left <= 0) return false;
    pollfd p{fd, POLLIN, 0};
    // poll gets the remaining milliseconds, which is at least 1 here because left <= 0 has already
    // returned.
    int n = poll(&p, 1, static_cast<int>(left));
    // A signal that interrupts poll is not an answer, so the loop retries with the shorter time
    // left.
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return true;
    // n == 0 means poll's own timeout ran out with no event, so the deadline has passed.
    if (n == 0) return false;
    // Any bytes that still arrive are read and dropped, because only the end of the stream
    // matters; a zero return is the peer's orderly close.
    ssize_t r = recv(fd, buf, sizeof buf, 0);
    // EINTR and EAGAIN leave the socket open, so the loop polls again; any other recv error counts
    // as the connection being gone.
    if (r == 0 || (r < 0 && errno != EINTR && errno != EAGAIN)) return true;
  }
}

}  // namespace

void add_machine_verbs(CLI::App& app, Context& ctx) {
  CLI::App* init = app.add_subcommand("init", "Make sure the machine exists and print its directory");
  init->callback([&ctx] {
    // init may start the server, so hello() here brings the machine up if needed; stop and status
    // never call allow_start.
    ctx.allow_start();
    const auto& h = ctx.hello();
    ctx.print(json{{"machine", h.machine_dir}}, h.machine_dir);
  });

  // Held through a shared_ptr so the option storage outlives this function, and the callback,
  // which captures the pointer by value, can still read it.
  auto clock_mode = std::make_shared<std::string>();
  CLI::App* start = app.add_subcommand(
      "start", "Start the machine's session server and keep it running until 'desk stop'");
  start->add_option("--clock", *clock_mode, "Set the clock: manual or real")
      ->option_text("manual|real")
      ->check(CLI::IsMember({"manual", "real"}));
  start->footer(
      "Without --clock the machine keeps its clock mode. On the manual clock time moves only\n"
      "through 'desk clock advance TIME'.");
  start->callback([&ctx, clock_mode] {
    ctx.allow_start();
    // The server is made persistent first, so it keeps running after this desk disconnects.
    ctx.call<proto::Req::set_persistent>({1}, "cannot keep the session server running");
    // An empty mode means --clock was not given, and the machine keeps its current mode.
    if (!clock_mode->empty())
      ctx.call<proto::Req::clock_set_mode>({*clock_mode == "manual" ? 1u : 0u},
                                           "cannot set the clock to " + *clock_mode);
    // Status and settings are read after the changes, so the printed line shows the clock as it
    // was just set.
    auto st = ctx.call<proto::Req::status>({}, "cannot read the server's status");
    auto m = ctx.call<proto::Req::machine_info>({}, "cannot read the machine's settings");
    ctx.print(json{{"machine", st.machine_dir},
                   {"server_pid", st.server_pid},
                   {"clock", m.clock_manual ? "manual" : "real"},
                   {"now_ms", m.now_ms}},
              "machine " + st.machine_dir + ": session server " + std::to_string(st.server_pid) +
                  " running, clock " + clock_text(m));
  });

  CLI::App* stop = app.add_subcommand(
      "stop", "End every process of the machine and its session server (never starts one)");
  stop->callback([&ctx] {
    // The directory is taken before connecting, so the "not running" answer can name it without a
    // server.
    std::string dir = ctx.machine_dir();
    // connect_existing does not start a server; when none runs, stop reports that and still
    // succeeds.
    if (!ctx.connect_existing()) {
      ctx.print(json{{"machine", dir}, {"running", false}}, "machine " + dir + ": not running");
      return;
    }
    auto st = ctx.call<proto::Req::status>({}, "cannot read the server's status");
    // What runs now is what the server ends: say so, as a person wants to know.
    auto ps = ctx.call<proto::Req::ps>({}, "cannot list the processes");
    json ended = json::array();
    std::string t;
    for (const auto& p : ps.processes) {
      // Only programs (kind 0) that have not exited (state 2 is "exited", as in ps) are listed,
      // since those are what shutdown ends.
      if (p.kind != 0 || p.state == 2) continue;
      std::string image = ctx.from_machine(p.image);
      ended.push_back({{"pid", p.pid}, {"image", image}});
      t += "ended process " + std::to_string(p.pid) + " " + image + "\n";
    }
    // The process list above has to be read before this request, because the server goes away
    // after it.
    ctx.call<proto::Req::shutdown>({1}, "the session server refused to stop");
    // The socket used for the calls above is watched for the server's hangup; a timeout becomes a
    // Failure that names the pid.
    if (!wait_for_hangup(ctx.channel().socket(), kStopTimeoutMs))
      throw Failure("session server " + std::to_string(st.server_pid) + " of " + dir +
                    " did not end within " + std::to_string(kStopTimeoutMs / 1000) + " s");
    ctx.print(json{{"machine", dir}, {"stopped", true}, {"server_pid", st.server_pid}, {"ended", ended}},
              t + "machine " + dir + ": stopped session server " + std::to_string(st.server_pid));
  });

  CLI::App* status = app.add_subcommand(
      "status", "Show the session server, its clients, the settings and any problems");
  status->footer("Prints \"not running\" when no server runs; it does not start one.");
  status->callback([&ctx] {
    std::string dir = ctx.machine_dir();
    if (!ctx.connect_existing()) {
      ctx.print(json{{"machine", dir}, {"running", false}}, "machine " + dir + ": not running");
      return;
    }
    auto st = ctx.call<proto::Req::status>({}, "cannot read the server's status");
    auto m = ctx.call<proto::Req::machine_info>({}, "cannot read the machine's settings");
    // The country comes back in the machine's encoding and is converted before it goes into JSON
    // and text.
    m.country = ctx.from_machine(m.country);
    auto ps = ctx.call<proto::Req::ps>({}, "cannot list the processes");
    uint32_t programs = 0;
    // Each kind 0 entry adds 1 through the bool comparison, so tools and desk clients are not
    // counted.
    for (const auto& p : ps.processes) programs += p.kind == 0;
    // A null result prints "unknown locale" in the text form; the JSON carries only the number.
    const rtl::LocaleInfo* loc = rtl::find_locale(m.locale);
    json j = {{"machine", st.machine_dir},
              {"running", true},
              {"server_pid", st.server_pid},
              {"persistent", st.persistent != 0},
              {"clients", st.clients},
              {"programs", programs},
              {"clock", m.clock_manual ? "manual" : "real"},
              {"now_ms", m.now_ms},
              {"locale", m.locale},
              {"country", m.country},
              {"ui_language", m.ui_language},
              {"problems", st.problems}};
    std::string t;
    t += "machine    " + st.machine_dir + "\n";
    t += "server     pid " + std::to_string(st.server_pid) +
         (st.persistent ? ", kept running (desk start)" : ", ends when its last client goes") + "\n";
    t += "clients    " + std::to_string(st.clients) + " connections (this desk included)\n";
    t += "programs   " + std::to_string(programs) + " running\n";
    t += "clock      " + clock_text(m) + "\n";
    t += "locale     " + std::to_string(m.locale) + " (" + hex32(m.locale) + ") " +
         (loc ? loc->english_name : "unknown locale") + ", country " + m.country + "\n";
    t += "language   " + std::to_string(m.ui_language) + " (" + hex32(m.ui_language) + ")\n";
    // With no problems the text still shows a line, while the JSON gives an empty list.
    if (st.problems.empty()) t += "problems   none\n";
    for (const auto& p : st.problems) t += "problem    " + p + "\n";
    ctx.print(j, t);
  });
}

}  // namespace desk
