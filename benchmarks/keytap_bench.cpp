// What the hot-key hook adds to one key event: the same key release into a
// window of this process, with no hook installed and with the library's hook
// installed (this process loads it and owns the "KarstHK" window, as its
// client does), for customers 5 (reads the registry and OEM.ini, posts), 31
// (registry, posts) and 0 (registry only).
//
//   build/bin/keytap_bench [benchmark options]
//
// Runs on a temporary machine of its own, on the real clock. Goal: under
// 150 us added per event. On a busy machine, --benchmark_repetitions=9
// gives steadier figures; the medians are compared.
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include "client.h"
#include "keeper.h"
#include "keytap_bench_client.h"

namespace {

proto::Channel g_ch;

// One key event: released into our window, then taken off the queue.
bool key_event(uint32_t vk, uint32_t scan) {
  return g_ch.call<proto::Req::key_input>({keybench::key_window(), vk, scan, 1, 0}) == 0 &&
         keybench::take_key();
}

void run(benchmark::State& state, bool hook, uint32_t customer, uint32_t vk, uint32_t scan) {
  if (!keybench::set_hook(hook) || !keybench::set_customer(customer)) {
    state.SkipWithError("cannot set the machine up");
    return;
  }
  // One event first, so the hook chain is resolved before timing.
  if (!key_event(vk, scan)) {
    state.SkipWithError("the key did not arrive");
    return;
  }
  for (auto _ : state) {
    if (!key_event(vk, scan)) {
      state.SkipWithError("the key did not arrive");
      break;
    }
    // What the hook posted is the receiver's work, not the key event's; the
    // same pause with and without the hook keeps the figures comparable.
    state.PauseTiming();
    keybench::drain_posted();
    state.ResumeTiming();
  }
}

void BM_KeyNoHook(benchmark::State& s) { run(s, false, 5, 0xFF, 2); }
void BM_KeyCustomer5(benchmark::State& s) { run(s, true, 5, 0xFF, 2); }
void BM_KeyCustomer31(benchmark::State& s) { run(s, true, 31, 0xFF, 95); }
void BM_KeyCustomer0(benchmark::State& s) { run(s, true, 0, 0xFF, 2); }
BENCHMARK(BM_KeyNoHook);
BENCHMARK(BM_KeyCustomer5);
BENCHMARK(BM_KeyCustomer31);
BENCHMARK(BM_KeyCustomer0);

bool hello(proto::Channel& ch) {
  proto::hello_req q;
  q.version = proto::kVersion;
  q.kind = 1;
  q.image = "keytap_bench";
  return ch.call<proto::Req::hello>(q) == 0;
}

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  char tmpl[] = "/tmp/keytap-bench-XXXXXX";
  if (!mkdtemp(tmpl)) return 1;
  const std::string dir = tmpl;
  const std::string machine = dir + "/machine";
  setenv("DESK_MACHINE", machine.c_str(), 1);

  int rc = 1;
  bench::Keeper keeper;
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
    benchmark::RunSpecifiedBenchmarks(&keeper);
    rc = 0;
  }

  double none = keeper.median("BM_KeyNoHook");
  if (none > 0) {
    std::printf("\nkey event, no hook        %8.2f us\n", none * 1e6);
    for (auto [name, label] : {std::pair{"BM_KeyCustomer5", "customer 5 "},
                               std::pair{"BM_KeyCustomer31", "customer 31"},
                               std::pair{"BM_KeyCustomer0", "customer 0 "}}) {
      double t = keeper.median(name);
      if (t > 0)
        std::printf("key event, %s     %8.2f us  added %8.2f us (goal: under 150)\n", label, t * 1e6,
                    (t - none) * 1e6);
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
