// Paired figures run by Google Benchmark: each iteration is one pair (see
// pairs.h), the time the library reports is the measured call's, and the
// pairs of every repetition are kept under the figure's name for the summary
// that follows the table. Register with ->Iterations(n) so that every run is
// a reported one.
#pragma once
#include <cstdio>
#include <map>
#include <string>

#include <benchmark/benchmark.h>

#include "pairs.h"
#include "run_mode.h"

namespace bench {

inline std::map<std::string, Pairs>& paired_results() {
  static std::map<std::string, Pairs> results;
  return results;
}

template <class Base, class Call>
void run_pairs(benchmark::State& state, const std::string& figure, const char* failure, Base&& base,
               Call&& call) {
  Pairs& pairs = paired_results()[figure];
  for (auto _ : state) {
    if (!pairs.time(base, call)) {
      state.SkipWithError(failure);
      return;
    }
    state.SetIterationTime(pairs.last_call_seconds());
  }
  PairedFigure f = pairs.figure();
  state.counters["ratio"] = f.ratio;
  state.counters["base_us"] = f.base_us;
}

// "label   base us   call us   ratio (q1 - q3)   goal" for a kept figure.
inline void print_ratio(const char* label, const std::string& figure, const char* goal) {
  auto it = paired_results().find(figure);
  if (it == paired_results().end() || it->second.size() == 0) {
    std::printf("%-26s %7s\n", label, "no pairs");
    return;
  }
  PairedFigure f = it->second.figure();
  std::printf("%-26s %7zu %9.2f %9.2f %7.2f (%.2f - %.2f)   %s\n", label, f.pairs, f.base_us,
              f.call_us, f.ratio, f.ratio_q1, f.ratio_q3, goal);
}

inline void print_ratio_heading(const RunMode& mode) {
  std::printf("\nmode: %s\n", mode.describe().c_str());
  std::printf("%-26s %7s %9s %9s %s\n", "paired figure", "pairs", "base us", "call us",
              "  ratio (quartiles)    goal");
}

}  // namespace bench
