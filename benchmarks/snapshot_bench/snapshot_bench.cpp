// The snapshot's costs side by side, in one run, for each format the camera
// can give at 1280 x 1024: the raw-to-RGB conversion alone and the whole
// capture from request to JPEG file (inside a fresh machine), against cjpeg
// of libjpeg-turbo-progs encoding the same RGB picture at the same quality.
//   build/bin/snapshot_bench [ROUNDS]
// Goals: the conversion under 15% of the whole capture; the whole capture
// within 1.25 times the encode alone (cjpeg).
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "machine.h"

namespace {

// Median wall time of the tool as a whole process, in milliseconds.
double tool_ms(const std::vector<std::string>& argv, int rounds) {
  std::vector<double> t;
  for (int i = 0; i < rounds; i++) {
    auto t0 = std::chrono::steady_clock::now();
    auto r = desktest::run_host(argv);
    t.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count());
    if (!r.ok()) {
      std::fprintf(stderr, "%s failed: %s\n", argv[0].c_str(), r.err.c_str());
      return 0;
    }
  }
  std::sort(t.begin(), t.end());
  return t[t.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
  const int rounds = std::max(1, argc > 1 ? std::atoi(argv[1]) : 10);
  std::printf("1280 x 1024, %d rounds, medians in milliseconds\n", rounds);
  std::printf("%-7s %-8s %9s %9s %9s %9s %15s %13s\n", "format", "quality", "convert", "whole",
              "write", "cjpeg", "convert/whole", "whole/cjpeg");
  int failures = 0;
  for (const char* format : {"0", "1", "3"}) {
    desktest::Machine m(false);
    m.must({"device", "set", "camera", "format", format});
    m.must({"device", "set", "camera", "width", "1280"});
    m.must({"device", "set", "camera", "height", "1024"});
    m.must({"device", "set", "camera", "scene", "1"});  // a picture with detail, as a camera gives
    const std::string out = m.dir() + "/snapbench.out";
    m.must({"run", "--wait", "--timeout", "600", "--stdout", out, "C:\\Tests\\snapbench.exe",
            std::to_string(rounds)});
    auto v = desktest::read_figures(out);
    if (v["width"] != 1280 || v["height"] != 1024) {
      std::fprintf(stderr, "format %s: the program gave no figures\n", format);
      ++failures;
      continue;
    }
    const std::string q = std::to_string(static_cast<int>(v["quality"]));
    const double cjpeg = tool_ms({"/usr/bin/cjpeg", "-quality", q, "-outfile", m.dir() + "/cjpeg.jpg",
                                  m.host("C:\\Tests\\snap.ppm")},
                                 rounds);
    std::printf("%-7s %-8s %9.2f %9.2f %9.2f %9.2f %14.1f%% %13.2f\n", format, q.c_str(), v["convert_ms"],
                v["whole_ms"], v["write_ms"], cjpeg, 100.0 * v["convert_ms"] / v["whole_ms"],
                cjpeg > 0 ? v["whole_ms"] / cjpeg : 0.0);
  }
  std::printf("goals: convert/whole under 15%%, whole/cjpeg at most 1.25\n");
  return failures ? 1 : 0;
}
