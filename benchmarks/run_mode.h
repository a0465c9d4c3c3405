// How a benchmark's processes share the host's cores. "free": the scheduler
// places them. "pinned": this process is bound to one CPU before it starts
// anything, so the session server, the programs of the machine and helper
// processes, which inherit the binding, all run there; a round trip then
// costs the same switches whatever else runs.
//   --pinned        the CPU this process runs on now
//   --pinned=N      CPU N
#pragma once
#include <sched.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>

namespace bench {

struct RunMode {
  bool pinned = false;
  int cpu = -1;
  std::string error;  // why the binding failed; empty when it held

  std::string describe() const {
    std::string s = pinned ? "pinned: every process on CPU " + std::to_string(cpu)
                           : "free: " + std::to_string(sysconf(_SC_NPROCESSORS_ONLN)) +
                                 " CPUs shared with the host";
    std::ifstream load("/proc/loadavg");
    std::string a, b, c;
    if (load >> a >> b >> c) s += "; load average " + a + " " + b + " " + c;
    return s;
  }
};

// Takes the mode option out of argv and applies it.
inline RunMode take_run_mode(int& argc, char** argv) {
  RunMode m;
  int out = 1;
  for (int i = 1; i < argc; ++i) {
    const char* a = argv[i];
    if (std::strcmp(a, "--pinned") == 0) {
      m.pinned = true;
    } else if (std::strncmp(a, "--pinned=", 9) == 0) {
      m.pinned = true;
      m.cpu = std::atoi(a + 9);
    } else {
      argv[out++] = argv[i];
    }
  }
  argc = out;
  argv[argc] = nullptr;
  if (!m.pinned) return m;
  if (m.cpu < 0) m.cpu = sched_getcpu();
  cpu_set_t set;
  CPU_ZERO(&set);
  CPU_SET(m.cpu, &set);
  if (m.cpu < 0 || sched_setaffinity(0, sizeof set, &set) != 0)
    m.error = "cannot bind to CPU " + std::to_string(m.cpu) + ": " + std::strerror(errno);
  return m;
}

}  // namespace bench
