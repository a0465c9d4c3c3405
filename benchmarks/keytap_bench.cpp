// What the hot-key hook adds to one key event: the same key release into a
// window of this process, with no hook installed and with the library's hook
// installed (this process loads it and owns the "KarstHK" window, as its
// client does), for customers 5 (reads the registry and OEM.ini, posts), 31
// (registry, posts) and 0 (registry only). The two events of a pair are
// timed alternately (pairs.h); the hook is set and removed between them,
// untimed. Every event must reach the hook and post exactly what it should.
//
//   build/bin/keytap_bench [--pinned[=CPU]] [--pairs=N] [benchmark options]
//
// Runs on a temporary machine of its own, on the real clock. Goal: under
// 150 us added per event for customers 5 and 31, pinned and free.
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <tuple>

#include <benchmark/benchmark.h>

#include "client.h"
#include "keytap_bench_client.h"
#include "paired_benchmark.h"

namespace {

proto::Channel g_ch;

// One key event: released into our window, then taken off the queue, which
// runs the hooks.
bool key_event(uint32_t vk, uint32_t scan) {
  return g_ch.call<proto::Req::key_input>({keybench::key_window(), vk, scan, 1, 0}) == 0 &&
         keybench::take_key();
}

// One event with the hook as given, its time in seconds, or a negative time
// when the key was lost or the hook posted something else than expected.
double timed_event(bool hook, uint32_t vk, uint32_t scan, keybench::Posted expected) {
  if (!keybench::set_hook(hook)) return -1;
  auto t0 = std::chrono::steady_clock::now();
  bool ok = key_event(vk, scan);
  double s = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
  // What the hook posted is the receiver's work, not the key event's.
  ok = ok && keybench::take_posted(hook ? expected : keybench::Posted::nothing);
  return ok ? s : -1;
}

void run(benchmark::State& state, const char* figure, uint32_t customer, uint32_t scan,
         keybench::Posted expected) {
  const uint32_t vk = 0xFF;
  if (!keybench::set_customer(customer)) {
    state.SkipWithError("cannot set the machine up");
    return;
  }
  bench::Pairs& pairs = bench::paired_results()[figure];
  bool hooked_first = false;
  for (auto _ : state) {
    double with = 0, without = 0;
    for (int side = 0; side < 2; ++side) {
      bool hook = (side == 0) == hooked_first;
      (hook ? with : without) = timed_event(hook, vk, scan, expected);
    }
    hooked_first = !hooked_first;
    if (with < 0 || without < 0) {
      state.SkipWithError("a key did not reach the hook, or the hook posted the wrong message");
      return;
    }
    pairs.add(without, with);
    state.SetIterationTime(with);
  }
  state.counters["added_us"] = pairs.figure().added_us;
}

void BM_KeyCustomer5(benchmark::State& s) { run(s, "5", 5, 2, keybench::Posted::launch); }
void BM_KeyCustomer31(benchmark::State& s) { run(s, "31", 31, 95, keybench::Posted::customer31); }
void BM_KeyCustomer0(benchmark::State& s) { run(s, "0", 0, 2, keybench::Posted::nothing); }

bool hello(proto::Channel& ch) {
  proto::hello_req q;
  q.version = proto::kVersion;
  q.kind = 1;
  q.image = "keytap_bench";
  return ch.call<proto::Req::hello>(q) == 0;
}

}  // namespace

int main(int argc, char** argv) {
  bench::RunMode mode = bench::take_run_mode(argc, argv);
  if (!mode.error.empty()) {
    std::fprintf(stderr, "keytap_bench: %s\n", mode.error.c_str());
    return 1;
  }
  long pairs = 2000;
  for (int i = 1; i < argc; ++i)
    if (std::strncmp(argv[i], "--pairs=", 8) == 0) pairs = std::max(1L, std::atol(argv[i] + 8));
  benchmark::Initialize(&argc, argv);
  for (auto [name, fn] : {std::pair{"BM_KeyCustomer5", &BM_KeyCustomer5},
                          std::pair{"BM_KeyCustomer31", &BM_KeyCustomer31},
                          std::pair{"BM_KeyCustomer0", &BM_KeyCustomer0}})
    benchmark::RegisterBenchmark(name, fn)->Iterations(pairs)->UseManualTime()->Unit(benchmark::kMicrosecond);

  char tmpl[] = "/tmp/keytap-bench-XXXXXX";
  if (!mkdtemp(tmpl)) return 1;
  const std::string dir = tmpl;
  const std::string machine = dir + "/machine";
  setenv("DESK_MACHINE", machine.c_str(), 1);

  int rc = 1;
  std::string error;
  if (!g_ch.open(machine, true, error) || !hello(g_ch)) {
    std::fprintf(stderr, "keytap_bench: cannot start the machine in %s: %s\n", machine.c_str(),
                 error.c_str());
  } else if (!keybench::open_windows()) {
    std::fprintf(stderr, "keytap_bench: cannot create the windows or load keytap\n");
  } else {
    // Customer 5's switches: the launch key posts.
    std::ofstream(machine + "/drive_c/WINDOWS/OEM.ini")
        << "[Hot_Key]\r\nLaunch_Capture_ScanCode=YES\r\nZoomIn_Out_ScanCode=NO\r\n";
    benchmark::RunSpecifiedBenchmarks();
    rc = 0;
  }

  if (rc == 0) {
    std::printf("\nmode: %s\n", mode.describe().c_str());
    std::printf("%-26s %7s %9s %9s %s\n", "key event", "pairs", "no hook", "hook",
                "  added us (quartiles)    goal");
    for (auto [figure, label, goal] : {std::tuple{"5", "customer 5", "under 150"},
                                       std::tuple{"31", "customer 31", "under 150"},
                                       std::tuple{"0", "customer 0", ""}}) {
      auto& p = bench::paired_results()[figure];
      if (p.size() == 0) continue;
      bench::PairedFigure f = p.figure();
      std::printf("%-26s %7zu %9.2f %9.2f %8.2f (%.2f - %.2f)   %s\n", label, f.pairs, f.base_us,
                  f.call_us, f.added_us, f.added_q1, f.added_q3, goal);
    }
  }
  keybench::set_hook(false);

  // The machine's server ends with the run.
  if (g_ch.is_open()) {
    g_ch.call<proto::Req::shutdown>({0});
    char c;
    while (read(g_ch.socket(), &c, 1) > 0) {
    }
  }
  std::error_code ec;
  std::filesystem::remove_all(dir, ec);
  return rc;
}
