// Painting the whole zoom panel inside a fresh machine, every control from
// InvalidateRect to the last EndPaint, beside filling its client area once,
// side by side in one run.
//   build/bin/panel_bench [ROUNDS]
// Goal: the panel paints in under 2 ms.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "machine.h"

int main(int argc, char** argv) {
  const int rounds = std::max(1, argc > 1 ? std::atoi(argv[1]) : 200);
  desktest::Machine m(false);
  const std::string out = m.dir() + "/panelbench.out";
  m.must({"run", "--wait", "--timeout", "600", "--stdout", out, "C:\\Tests\\panelbench.exe", std::to_string(rounds)});
  auto v = desktest::read_figures(out);
  if (v["ink_pixels"] <= 0) {
    std::fprintf(stderr, "panel_bench: the panel drew nothing\n");
    return 1;
  }
  std::printf("the English zoom panel (%.0f controls), %d rounds, medians in milliseconds\n", v["controls"], rounds);
  std::printf("%14s %14s %10s %12s\n", "whole panel", "one fill", "ratio", "black pixels");
  std::printf("%14.3f %14.3f %10.1f %12.0f\n", v["panel_us"] / 1000, v["fill_us"] / 1000, v["panel_us"] / v["fill_us"],
              v["ink_pixels"]);
  std::printf("goal: the whole panel in under 2 ms\n");
  return 0;
}
