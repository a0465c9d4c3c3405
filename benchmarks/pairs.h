// Paired figures. A call and the floor it is compared with (the bare round
// trip, the encoder alone) are timed alternately in one loop, so that both
// meet the same machine at the same moment; the figure is the median of the
// per-pair ratios with its quartiles. Timing each side in a run of its own
// lets a busy scheduler favour one side and turns the ratio into luck.
// Standard C++ only: the programs of a machine use it too.
#pragma once
#include <algorithm>
#include <chrono>
#include <cstddef>
#include <vector>

namespace bench {

struct PairedFigure {
  size_t pairs = 0;
  double ratio = 0, ratio_q1 = 0, ratio_q3 = 0;  // call / base: median and quartiles
  double added_us = 0, added_q1 = 0, added_q3 = 0;  // call - base: median and quartiles
  double base_us = 0, call_us = 0;                  // medians
};

// The q-quantile (0..1) of the values, by nearest rank; 0 for none.
inline double quantile(std::vector<double> v, double q) {
  if (v.empty()) return 0;
  std::sort(v.begin(), v.end());
  size_t i = static_cast<size_t>(q * static_cast<double>(v.size() - 1) + 0.5);
  return v[i < v.size() ? i : v.size() - 1];  // no std::min: Win32 headers define min
}

class Pairs {
 public:
  // Times one call of each; the side that goes first changes from pair to
  // pair, so neither always finds the other's warm cache or wakes the
  // scheduler. False (nothing kept) when either returns false.
  template <class Base, class Call>
  bool time(Base&& base, Call&& call) {
    using clock = std::chrono::steady_clock;
    double b = 0, c = 0;
    for (int side = 0; side < 2; ++side) {
      bool call_side = (side == 0) == first_call_;
      auto t0 = clock::now();
      bool ok = call_side ? static_cast<bool>(call()) : static_cast<bool>(base());
      double s = std::chrono::duration<double>(clock::now() - t0).count();
      if (!ok) return false;
      (call_side ? c : b) = s;
    }
    first_call_ = !first_call_;
    add(b, c);
    return true;
  }
  void add(double base_seconds, double call_seconds) {
    base_.push_back(base_seconds);
    call_.push_back(call_seconds);
    added_.push_back(call_seconds - base_seconds);
    if (base_seconds > 0) ratio_.push_back(call_seconds / base_seconds);
  }
  double last_call_seconds() const { return call_.empty() ? 0 : call_.back(); }
  size_t size() const { return ratio_.size(); }
  void clear() {
    base_.clear();
    call_.clear();
    ratio_.clear();
    added_.clear();
  }

  PairedFigure figure() const {
    PairedFigure f;
    f.pairs = ratio_.size();
    f.ratio = quantile(ratio_, 0.5);
    f.ratio_q1 = quantile(ratio_, 0.25);
    f.ratio_q3 = quantile(ratio_, 0.75);
    f.added_us = quantile(added_, 0.5) * 1e6;
    f.added_q1 = quantile(added_, 0.25) * 1e6;
    f.added_q3 = quantile(added_, 0.75) * 1e6;
    f.base_us = quantile(base_, 0.5) * 1e6;
    f.call_us = quantile(call_, 0.5) * 1e6;
    return f;
  }

 private:
  std::vector<double> base_, call_, ratio_, added_;
  bool first_call_ = false;
};

}  // namespace bench
