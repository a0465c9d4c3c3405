// The snapshot's costs side by side, in one run, for each format the camera
// can give at 1280 x 1024: the whole capture from request to JPEG file, the
// in-process encode of the same picture and the raw-to-RGB conversion,
// timed round by round inside a fresh machine; and, as an outside
// reference, cjpeg of libjpeg-turbo-progs (a whole process: start-up,
// reading the PPM, writing the file) on the same picture at the same quality.
//   build/bin/snapshot_bench [--pinned[=CPU]] [ROUNDS]
// Goals: conversion under 15% of the whole capture and at least 800 Mpx/s;
// the whole capture within 1.5 times the in-process encode.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>
#include <vector>

#include "machine.h"
#include "run_mode.h"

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
  bench::RunMode mode = bench::take_run_mode(argc, argv);
  if (!mode.error.empty()) {
    std::fprintf(stderr, "snapshot_bench: %s\n", mode.error.c_str());
    return 1;
  }
  const int rounds = std::max(1, argc > 1 ? std::atoi(argv[1]) : 15);
  std::printf("1280 x 1024, %d rounds; medians in milliseconds, ratios as median (quartiles)\n", rounds);
  std::printf("mode: %s\n", mode.describe().c_str());
  std::printf("%-6s %-4s %7s %7s %7s %7s %20s %20s %7s %11s\n", "format", "q", "convert", "Mpx/s",
              "encode", "whole", "convert/whole", "whole/encode", "cjpeg", "whole/cjpeg");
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
    char share[64], factor[64];
    std::snprintf(share, sizeof share, "%.1f%% (%.1f - %.1f)", 100 * v["convert_by_whole"],
                  100 * v["convert_by_whole_q1"], 100 * v["convert_by_whole_q3"]);
    std::snprintf(factor, sizeof factor, "%.2f (%.2f - %.2f)", v["whole_by_encode"],
                  v["whole_by_encode_q1"], v["whole_by_encode_q3"]);
    std::printf("%-6s %-4s %7.2f %7.0f %7.2f %7.2f %20s %20s %7.2f %11.2f\n", format, q.c_str(),
                v["convert_ms"], v["convert_mpx_s"], v["encode_ms"], v["whole_ms"], share, factor,
                cjpeg, cjpeg > 0 ? v["whole_ms"] / cjpeg : 0.0);
  }
  std::printf("goals: convert/whole under 15%% and at least 800 Mpx/s (formats 1 and 3); "
              "whole/encode at most 1.5\n");
  return failures ? 1 : 0;
}
