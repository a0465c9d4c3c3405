// What the session costs a program, next to the floor it stands on: a bare
// request/reply over a Unix-domain socket between two processes.
//
//   build/bin/session_bench [benchmark options]
//
// Runs on a temporary machine of its own. Goals: a registry read (open, query,
// close) costs at most 3 round trips and at most 4 times the bare round trip,
// and so does a registry write (RegSetValueExA, journaled before its reply);
// a cross-process PostMessageA answered by a posted reply, and a cross-process
// SendMessageA, each within 3 times the bare round trip.
// On a busy machine, --benchmark_repetitions=9
// --benchmark_enable_random_interleaving=true gives steadier figures; the
// ratio is taken between the medians.
#include <signal.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include "client.h"
#include "keeper.h"
#include "message_client.h"
#include "registry_client.h"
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

void BM_BareSocketRoundTrip(benchmark::State& state) {
  char frame[sizeof(proto::RequestHeader) + kBody] = {};
  char reply[sizeof(proto::ReplyHeader) + kBody];
  uint32_t seq = 0;
  for (auto _ : state) {
    proto::RequestHeader h{sizeof frame, 16, 0, ++seq};
    std::memcpy(frame, &h, sizeof h);
    if (!write_all(g_echo.fd, frame, sizeof frame) || !read_all(g_echo.fd, reply, sizeof reply)) {
      state.SkipWithError("the echo server is gone");
      break;
    }
  }
}
BENCHMARK(BM_BareSocketRoundTrip);

void BM_RegistryRead(benchmark::State& state) {
  for (auto _ : state) {
    if (!bench::read_registry()) {
      state.SkipWithError("the registry read failed");
      break;
    }
  }
}
BENCHMARK(BM_RegistryRead);

void BM_RegistryWrite(benchmark::State& state) {
  unsigned long n = 0;
  for (auto _ : state) {
    if (!bench::write_registry(++n)) {
      state.SkipWithError("the registry write failed");
      break;
    }
  }
}
BENCHMARK(BM_RegistryWrite);

void BM_PostRoundTrip(benchmark::State& state) {
  for (auto _ : state) {
    if (!bench::post_round_trip()) {
      state.SkipWithError("the posted ping was not answered");
      break;
    }
  }
}
BENCHMARK(BM_PostRoundTrip);

void BM_SendRoundTrip(benchmark::State& state) {
  for (auto _ : state) {
    if (!bench::send_round_trip()) {
      state.SkipWithError("the sent ping was not answered");
      break;
    }
  }
}
BENCHMARK(BM_SendRoundTrip);

// Starts the echo window's program in the machine.
bool start_echo_window(const std::string& machine) {
  proto::Channel ch;
  std::string error;
  if (!ch.open(machine, true, error)) return false;
  proto::hello_req q;
  q.version = proto::kVersion;
  q.kind = 1;
  q.image = "session_bench";
  if (ch.call<proto::Req::hello>(q) != 0) return false;
  proto::run_req r;
  r.image = "C:\\Tests\\benchecho.exe";
  return ch.call<proto::Req::run>(r) == 0 && bench::connect_echo();
}

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  char tmpl[] = "/tmp/session-bench-XXXXXX";
  if (!mkdtemp(tmpl)) return 1;
  const std::string dir = tmpl;
  const std::string machine = dir + "/machine";
  setenv("DESK_MACHINE", machine.c_str(), 1);

  int rc = 1;
  int requests = -1;
  bench::Keeper keeper;
  if (!start_echo(dir)) {
    std::fprintf(stderr, "session_bench: cannot start the echo server\n");
  } else if (!bench::prepare_registry()) {
    std::fprintf(stderr, "session_bench: cannot set up the machine's registry in %s\n",
                 machine.c_str());
  } else if (!start_echo_window(machine)) {
    std::fprintf(stderr, "session_bench: the echo window did not appear\n");
  } else {
    requests = bench::registry_read_requests();
    benchmark::RunSpecifiedBenchmarks(&keeper);
    rc = 0;
  }

  double bare = keeper.median("BM_BareSocketRoundTrip");
  double reg = keeper.median("BM_RegistryRead");
  if (bare > 0 && reg > 0) {
    std::printf("\nbare socket round trip   %8.2f us\n", bare * 1e6);
    std::printf("registry read            %8.2f us  (RegOpenKeyExA + RegQueryValueExA + RegCloseKey)\n",
                reg * 1e6);
    std::printf("ratio                    %8.2f     (goal: at most 4)\n", reg / bare);
    std::printf("round trips per read     %8d     (goal: at most 3)\n", requests);
  }
  double write = keeper.median("BM_RegistryWrite");
  if (bare > 0 && write > 0)
    std::printf("registry write           %8.2f us  ratio %5.2f (goal: at most 4; RegSetValueExA)\n",
                write * 1e6, write / bare);
  double post = keeper.median("BM_PostRoundTrip");
  double send = keeper.median("BM_SendRoundTrip");
  if (bare > 0 && post > 0 && send > 0) {
    std::printf("posted ping and pong     %8.2f us  ratio %5.2f (goal: at most 3)\n", post * 1e6, post / bare);
    std::printf("cross-process send       %8.2f us  ratio %5.2f (goal: at most 3)\n", send * 1e6, send / bare);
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
