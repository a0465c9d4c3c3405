// KrMnt's own figures on a machine of its own, on the real clock with the
// camera plugged in: the time from the program's start (the run request
// that makes its process) to its icon in the tray, then the CPU time of the
// program and of the session server while the program idles, and their
// resident memory.
//
//   build/bin/krmnt_bench [--pinned[=CPU]] [RUNS] [IDLE_SECONDS]
//
// Goals: start to tray under 50 ms; idle CPU indistinguishable from 0;
// KrMnt under 8 MiB resident.
#include <time.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "client.h"
#include "machine.h"
#include "pairs.h"
#include "run_mode.h"

namespace {

constexpr const char* kKrMnt = "C:\\Program Files\\KarstCam\\KrMnt.exe";

// User and system time of a process and all its threads, in clock ticks.
long cpu_ticks(uint32_t pid) {
  std::ifstream f("/proc/" + std::to_string(pid) + "/stat");
  std::string text((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
  size_t paren = text.rfind(')');
  if (paren == std::string::npos) return -1;
  std::istringstream rest(text.substr(paren + 2));
  std::string field;
  long utime = 0, stime = 0;
  for (int i = 3; i <= 15 && rest >> field; ++i) {
    if (i == 14) utime = std::atol(field.c_str());
    if (i == 15) stime = std::atol(field.c_str());
  }
  return utime + stime;
}

double resident_mib(uint32_t pid) {
  std::ifstream f("/proc/" + std::to_string(pid) + "/status");
  std::string line;
  while (std::getline(f, line))
    if (line.rfind("VmRSS:", 0) == 0) return std::atof(line.c_str() + 6) / 1024.0;
  return -1;
}

bool has_icon(proto::Channel& ch, uint32_t pid) {
  proto::tray_list_rep icons;
  if (ch.call<proto::Req::tray_list>({}, icons) != 0) return false;
  for (const auto& i : icons.icons)
    if (i.pid == pid) return true;
  return false;
}

}  // namespace

int main(int argc, char** argv) {
  bench::RunMode mode = bench::take_run_mode(argc, argv);
  if (!mode.error.empty()) {
    std::fprintf(stderr, "krmnt_bench: %s\n", mode.error.c_str());
    return 1;
  }
  int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 9;
  int idle = argc > 2 ? std::max(1, std::atoi(argv[2])) : 60;

  desktest::Machine m(false);
  proto::Channel ch;
  std::string error;
  proto::hello_req hello;
  hello.version = proto::kVersion;
  hello.kind = 1;
  hello.image = "krmnt_bench";
  proto::status_rep status;
  if (!ch.open(m.dir(), false, error) || ch.call<proto::Req::hello>(hello) != 0 ||
      ch.call<proto::Req::status>({}, status) != 0) {
    std::fprintf(stderr, "krmnt_bench: no session server: %s\n", error.c_str());
    return 1;
  }

  std::printf("mode: %s\n", mode.describe().c_str());
  std::vector<double> start_ms;
  uint32_t pid = 0;
  for (int i = 0; i < runs; ++i) {
    // From the request that makes the process; the tray is asked every
    // 100 us, so the figure is at most that late.
    auto t0 = std::chrono::steady_clock::now();
    proto::run_rep started;
    proto::run_req run;
    run.image = kKrMnt;
    if (ch.call<proto::Req::run>(run, started) != 0) {
      std::fprintf(stderr, "krmnt_bench: KrMnt did not start\n");
      return 1;
    }
    pid = started.pid;
    while (!has_icon(ch, pid)) {
      if (std::chrono::steady_clock::now() - t0 > std::chrono::seconds(30)) {
        std::fprintf(stderr, "krmnt_bench: no tray icon within 30 s\n");
        return 1;
      }
      timespec pause{0, 100000};
      nanosleep(&pause, nullptr);
    }
    start_ms.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count());
    if (i + 1 < runs) {
      ch.call<proto::Req::kill>({pid});
      ch.call<proto::Req::process_wait>({pid, 10000});
    }
  }
  std::printf("start to tray icon, %d runs: median %.1f ms (quartiles %.1f - %.1f; goal under 50 ms)\n",
              runs, bench::quantile(start_ms, 0.5), bench::quantile(start_ms, 0.25),
              bench::quantile(start_ms, 0.75));

  const long ticks = sysconf(_SC_CLK_TCK);
  long krmnt0 = cpu_ticks(pid), deskd0 = cpu_ticks(status.server_pid);
  sleep(static_cast<unsigned>(idle));
  long krmnt1 = cpu_ticks(pid), deskd1 = cpu_ticks(status.server_pid);
  if (krmnt0 < 0 || krmnt1 < 0 || deskd0 < 0 || deskd1 < 0) {
    std::fprintf(stderr, "krmnt_bench: cannot read the processes' CPU time\n");
    return 1;
  }
  std::printf("idle %d s: CPU KrMnt %ld ms, deskd %ld ms (goal: indistinguishable from 0)\n", idle,
              (krmnt1 - krmnt0) * 1000 / ticks, (deskd1 - deskd0) * 1000 / ticks);
  std::printf("resident memory: KrMnt %.1f MiB (goal under 8 MiB), deskd %.1f MiB\n",
              resident_mib(pid), resident_mib(status.server_pid));
  return 0;
}
