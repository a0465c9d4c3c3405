// JPEG speed side by side, in one run: the wrapper and libjpeg called
// directly (inside a fresh machine, round by round), and cjpeg/djpeg on the
// same picture as the tools a user would pick (whole processes: start-up,
// reading and writing files). Prints megapixels per second and the ratios.
//   jpeg_bench [--pinned[=CPU]] [ROUNDS]
#include <chrono>
#include <cstdio>
#include <fstream>
#include <map>
#include <string>

#include "machine.h"
#include "run_mode.h"

namespace {

double tool_rate(const std::vector<std::string>& argv, int rounds) {
  auto t0 = std::chrono::steady_clock::now();
  for (int i = 0; i < rounds; i++) {
    auto r = desktest::run_host(argv);
    if (!r.ok()) {
      std::fprintf(stderr, "%s failed: %s\n", argv[0].c_str(), r.err.c_str());
      return 0;
    }
  }
  double s = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
  return 1280.0 * 1024 / 1e6 * rounds / s;
}

}  // namespace

int main(int argc, char** argv) {
  bench::RunMode mode = bench::take_run_mode(argc, argv);
  if (!mode.error.empty()) {
    std::fprintf(stderr, "jpeg_bench: %s\n", mode.error.c_str());
    return 1;
  }
  int rounds = argc > 1 ? std::atoi(argv[1]) : 15;
  desktest::Machine m;
  std::string out = m.dir() + "/bench.out";
  m.must({"run", "--wait", "--timeout", "600", "--stdout", out, "C:\\Tests\\jpegbench.exe",
          std::to_string(rounds)});
  auto v = desktest::read_figures(out);
  std::string ppm = m.host("C:\\Tests\\bench.ppm");
  std::string tmp = m.dir() + "/tool.jpg";
  std::printf("1280 x 1024, %d rounds; megapixels per second (medians) and the wrapper's time "
              "over the direct time, median (quartiles) of the rounds\n", rounds);
  std::printf("mode: %s\n", mode.describe().c_str());
  std::printf("%-8s %-6s %10s %10s %10s %24s %12s\n", "quality", "op", "wrapper", "direct", "tool",
              "wrapper/direct", "direct/tool");
  for (int q : {75, 100}) {
    std::string qs = std::to_string(q);
    double cj = tool_rate({"/usr/bin/cjpeg", "-quality", qs, "-outfile", tmp, ppm}, rounds);
    double dj = tool_rate({"/usr/bin/djpeg", "-outfile", m.dir() + "/tool.ppm", tmp}, rounds);
    for (auto [op, tool] : {std::pair{"write", cj}, std::pair{"read", dj}}) {
      std::string k = "q" + qs + "_" + op;
      char ratio[64];
      std::snprintf(ratio, sizeof ratio, "%.3f (%.3f - %.3f)", v[k + "_ratio"], v[k + "_q1"], v[k + "_q3"]);
      std::printf("%-8d %-6s %10.1f %10.1f %10.1f %24s %12.3f\n", q, op, v[k + "_wrapper"],
                  v[k + "_direct"], tool, ratio, tool > 0 ? v[k + "_direct"] / tool : 0.0);
    }
  }
  std::printf("goal: the wrapper within 1.05 times the direct time\n");
  return 0;
}
