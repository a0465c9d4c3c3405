// What the session costs a program, next to the floor it stands on: a bare
// request/reply over a Unix-domain socket between two processes. Each call
// is timed alternately with a bare round trip (pairs.h).
//
//   build/bin/session_bench [--pinned[=CPU]] [--pairs=N] [benchmark options]
//
// Runs on a temporary machine of its own, on the real clock. Goals, pinned:
// a registry read (open, query, close) within 3 times the bare round trip, a
// cross-process PostMessageA answered by a posted reply within 3 times, a
// cross-process SendMessageA within 2 times; a registry write
// (RegSetValueExA, journaled before its reply) within 4 times. The screen: a
// mouse click from a tool to the window procedure's WM_LBUTTONUP within 3
// times; a 1024 x 768 screen captured after one window repainted under 3 ms,
// and after nothing changed under 0.1 ms.
#include <signal.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <algorithm>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include "client.h"
#include "message_client.h"
#include "paired_benchmark.h"
#include "registry_client.h"
#include "screen_client.h"
#include "wire.h"

namespace {

// The same framing as the session protocol, with a body the size of a
// registry query.
constexpr size_t kBody = 20;

bool read_all(int fd, void* buf, size_t n) {
  auto* p = static_cast<char*>(buf);
  while (n) {
    ssize_t got = read(fd, p, n);
    if (got <= 0) return false;
    p += got;
    n -= static_cast<size_t>(got);
  }
  return true;
}

bool write_all(int fd, const void* buf, size_t n) {
  auto* p = static_cast<const char*>(buf);
  while (n) {
    ssize_t put = write(fd, p, n);
    if (put <= 0) return false;
    p += put;
    n -= static_cast<size_t>(put);
  }
  return true;
}

// The echo server: answers each frame with a reply of the same body.
[[noreturn]] void echo_server(int listener) {
  int c = accept(listener, nullptr, nullptr);
  std::vector<char> buf(64 * 1024);
  for (;;) {
    proto::RequestHeader h;
    if (c < 0 || !read_all(c, &h, sizeof h) || h.length < sizeof h || h.length > buf.size()) break;
    size_t body = h.length - sizeof h;
    proto::ReplyHeader r{h.length, 0, h.seq};
    std::memcpy(buf.data(), &r, sizeof r);
    if (!read_all(c, buf.data() + sizeof r, body) || !write_all(c, buf.data(), sizeof r + body))
      break;
  }
  _exit(0);
}

struct Echo {
  pid_t pid = -1;
  int fd = -1;
} g_echo;

bool start_echo(const std::string& dir) {
  std::string path = dir + "/echo.socket";
  sockaddr_un addr{};
  addr.sun_family = AF_UNIX;
  std::memcpy(addr.sun_path, path.c_str(), path.size() + 1);
  int l = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (l < 0 || bind(l, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 || listen(l, 1) != 0)
    return false;
  g_echo.pid = fork();
  if (g_echo.pid == 0) echo_server(l);
  close(l);
  g_echo.fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  return g_echo.pid > 0 &&
         connect(g_echo.fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0;
}

// One request and its reply over the bare socket.
bool bare_round_trip() {
  static uint32_t seq = 0;
  char frame[sizeof(proto::RequestHeader) + kBody] = {};
  char reply[sizeof(proto::ReplyHeader) + kBody];
  proto::RequestHeader h{sizeof frame, 16, 0, ++seq};
  std::memcpy(frame, &h, sizeof h);
  return write_all(g_echo.fd, frame, sizeof frame) && read_all(g_echo.fd, reply, sizeof reply);
}

void BM_RegistryRead(benchmark::State& state) {
  bench::run_pairs(state, "registry", "the registry read failed", bare_round_trip,
                   bench::read_registry);
}

void BM_RegistryWrite(benchmark::State& state) {
  unsigned long n = 0;
  bench::run_pairs(state, "write", "the registry write failed", bare_round_trip,
                   [&] { return bench::write_registry(++n); });
}

void BM_PostRoundTrip(benchmark::State& state) {
  bench::run_pairs(state, "post", "the posted ping was not answered", bare_round_trip,
                   bench::post_round_trip);
}

void BM_SendRoundTrip(benchmark::State& state) {
  bench::run_pairs(state, "send", "the sent ping was not answered", bare_round_trip,
                   bench::send_round_trip);
}

// A tool's connection, as desk has one: it starts programs, moves the mouse
// and captures the screen.
proto::Channel g_tool;
uint64_t g_frame = 0;

// One screen capture since the last; the number of rectangles it lists as
// changed, -1 on failure.
int capture() {
  proto::screen_capture_rep rep;
  if (g_tool.call<proto::Req::screen_capture>({g_frame}, rep) != 0) return -1;
  if (rep.memory >= 0) close(rep.memory);
  g_frame = rep.frame;
  return static_cast<int>(rep.changed.size());
}

void BM_MouseClick(benchmark::State& state) {
  constexpr uint32_t kLeftDownUp = 0x02 | 0x04;
  const int32_t x = bench::kTargetLeft + bench::kTargetWidth / 2, y = bench::kTargetTop + bench::kTargetHeight / 2;
  bench::run_pairs(state, "click", "the click did not reach the window", bare_round_trip, [&] {
    return g_tool.call<proto::Req::mouse_input>({x, y, kLeftDownUp}) == 0 && bench::wait_button_up();
  });
}

void BM_CaptureUnchanged(benchmark::State& state) {
  capture();
  bench::run_pairs(state, "unchanged", "the screen changed or could not be captured", bare_round_trip,
                   [] { return capture() == 0; });
}

void BM_CaptureOneWindow(benchmark::State& state) {
  // Timed: the capture that composes what the window drew, not the drawing.
  bench::Pairs& pairs = bench::paired_results()["one window"];
  for (auto _ : state) {
    if (!bench::repaint_target()) {
      state.SkipWithError("the window did not paint");
      return;
    }
    if (!pairs.time(bare_round_trip, [] { return capture() > 0; })) {
      state.SkipWithError("the change was not composed");
      return;
    }
    state.SetIterationTime(pairs.last_call_seconds());
  }
}

// Starts the echo window's program in the machine and shows this process's
// window on the screen.
bool start_echo_window(const std::string& machine) {
  std::string error;
  if (!g_tool.open(machine, true, error)) return false;
  proto::hello_req q;
  q.version = proto::kVersion;
  q.kind = 1;
  q.image = "session_bench";
  if (g_tool.call<proto::Req::hello>(q) != 0) return false;
  proto::run_req r;
  r.image = "C:\\Tests\\benchecho.exe";
  return g_tool.call<proto::Req::run>(r) == 0 && bench::connect_echo() && bench::show_target();
}

}  // namespace

int main(int argc, char** argv) {
  bench::RunMode mode = bench::take_run_mode(argc, argv);
  if (!mode.error.empty()) {
    std::fprintf(stderr, "session_bench: %s\n", mode.error.c_str());
    return 1;
  }
  long pairs = 20000;
  for (int i = 1; i < argc; ++i)
    if (std::strncmp(argv[i], "--pairs=", 8) == 0) pairs = std::max(1L, std::atol(argv[i] + 8));
  benchmark::Initialize(&argc, argv);
  for (auto [name, fn] : {std::pair{"BM_RegistryRead", &BM_RegistryRead},
                          std::pair{"BM_RegistryWrite", &BM_RegistryWrite},
                          std::pair{"BM_PostRoundTrip", &BM_PostRoundTrip},
                          std::pair{"BM_SendRoundTrip", &BM_SendRoundTrip},
                          std::pair{"BM_MouseClick", &BM_MouseClick},
                          std::pair{"BM_CaptureUnchanged", &BM_CaptureUnchanged},
                          std::pair{"BM_CaptureOneWindow", &BM_CaptureOneWindow}})
    benchmark::RegisterBenchmark(name, fn)->Iterations(pairs)->UseManualTime()->Unit(benchmark::kMicrosecond);

  char tmpl[] = "/tmp/session-bench-XXXXXX";
  if (!mkdtemp(tmpl)) return 1;
  const std::string dir = tmpl;
  const std::string machine = dir + "/machine";
  setenv("DESK_MACHINE", machine.c_str(), 1);

  int rc = 1;
  bench::RequestCount requests;
  if (!start_echo(dir)) {
    std::fprintf(stderr, "session_bench: cannot start the echo server\n");
  } else if (!bench::prepare_registry()) {
    std::fprintf(stderr, "session_bench: cannot set up the machine's registry in %s\n",
                 machine.c_str());
  } else if (!start_echo_window(machine)) {
    std::fprintf(stderr, "session_bench: the echo window did not appear\n");
  } else {
    requests = bench::registry_read_requests();
    benchmark::RunSpecifiedBenchmarks();
    rc = 0;
  }

  if (rc == 0) {
    bench::print_ratio_heading(mode);
    bench::print_ratio("registry read", "registry", "at most 3");
    bench::print_ratio("registry write", "write", "at most 4");
    bench::print_ratio("posted ping and pong", "post", "at most 3");
    bench::print_ratio("cross-process send", "send", "at most 2");
    bench::print_ratio("click to WM_LBUTTONUP", "click", "at most 3");
    bench::print_ratio("screen, nothing changed", "unchanged", "call under 100 us");
    bench::print_ratio("screen, one window drew", "one window", "call under 3000 us");
    std::printf("(base: the bare socket round trip; registry read: RegOpenKeyExA + "
                "RegQueryValueExA + RegCloseKey)\n");
    if (requests.sent >= 0)
      std::printf("requests per registry read: %d, of them answered %d\n", requests.sent,
                  requests.answered);
  }
  bench::close_echo();

  // The machine's server and the echo server end with the run.
  proto::Channel ch;
  std::string error;
  if (ch.open(machine, false, error)) {
    proto::hello_req q;
    q.version = proto::kVersion;
    q.kind = 1;
    q.image = "session_bench";
    ch.call<proto::Req::hello>(q);
    ch.call<proto::Req::shutdown>({0});
    char c;
    while (read(ch.socket(), &c, 1) > 0) {
    }
  }
  if (g_echo.fd >= 0) close(g_echo.fd);
  if (g_echo.pid > 0) waitpid(g_echo.pid, nullptr, 0);
  std::error_code ec;
  std::filesystem::remove_all(dir, ec);
  return rc;
}
