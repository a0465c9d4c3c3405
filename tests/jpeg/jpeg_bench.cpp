// JPEG speed side by side, in one run: the wrapper and libjpeg called
// directly (inside a fresh machine), and cjpeg/djpeg on the same picture as
// the tools a user would pick. Prints megapixels per second and the ratios.
//   jpeg_bench [ROUNDS]
#include <chrono>
#include <cstdio>
#include <fstream>
#include <map>
#include <string>

#include "machine.h"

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
  int rounds = argc > 1 ? std::atoi(argv[1]) : 10;
  desktest::Machine m;
  std::string out = m.dir() + "/bench.out";
  m.must({"run", "--wait", "--timeout", "600", "--stdout", out, "C:\\Tests\\jpegbench.exe",
          std::to_string(rounds)});
  auto v = desktest::read_figures(out);
  std::string ppm = m.host("C:\\Tests\\bench.ppm");
  std::string tmp = m.dir() + "/tool.jpg";
  std::printf("1280 x 1024, %d rounds, megapixels per second\n", rounds);
  std::printf("%-8s %-6s %10s %10s %10s %16s %14s\n", "quality", "op", "wrapper", "direct",
              "tool", "wrapper/direct", "tool/direct");
  for (int q : {75, 100}) {
    std::string qs = std::to_string(q);
    double cj = tool_rate({"/usr/bin/cjpeg", "-quality", qs, "-outfile", tmp, ppm}, rounds);
    double dj = tool_rate({"/usr/bin/djpeg", "-outfile", m.dir() + "/tool.ppm", tmp}, rounds);
    struct {
      const char* op;
      double wrapper, direct, tool;
    } rows[] = {{"write", v["q" + qs + "_write_wrapper"], v["q" + qs + "_write_direct"], cj},
                {"read", v["q" + qs + "_read_wrapper"], v["q" + qs + "_read_direct"], dj}};
    for (auto& r : rows)
      // The wrapper's time over the direct time: 1.00 is the limit.
      std::printf("%-8d %-6s %10.1f %10.1f %10.1f %16.3f %14.3f\n", q, r.op, r.wrapper,
                  r.direct, r.tool, r.direct / r.wrapper, r.direct / r.tool);
  }
  return 0;
}
