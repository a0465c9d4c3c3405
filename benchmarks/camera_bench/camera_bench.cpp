// The camera code's costs on a machine of its own, in one run: ReadRegister
// (open, probe, transfer, close) and IsCameraPresent at 1 and 200 present
// devices, each timed alternately with the bare device request round trip.
//
//   build/bin/camera_bench [--pinned[=CPU]] [PAIRS]
//
// Goals: ReadRegister within 12 round trips; IsCameraPresent linear in the
// device count and under 2 ms at 200 devices.
#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>

#include "machine.h"
#include "run_mode.h"

namespace {

std::map<std::string, double> run(const desktest::Machine& m, const std::string& pairs, bool present_only) {
  std::string out = m.dir() + "/bench.out";
  std::vector<std::string> cmd = {"run", "--wait", "--timeout", "600", "--stdout", out,
                                  "C:\\Tests\\camerabench.exe", pairs};
  if (present_only) cmd.push_back("present-only");
  m.must(cmd);
  return desktest::read_figures(out);
}

void row(const char* label, std::map<std::string, double>& v, const std::string& name, const char* goal) {
  std::printf("%-30s %9.1f %9.1f %8.2f (%.2f - %.2f)   %s\n", label, v["roundtrip_us"], v[name + "_us"],
              v[name + "_ratio"], v[name + "_q1"], v[name + "_q3"], goal);
}

}  // namespace

int main(int argc, char** argv) {
  bench::RunMode mode = bench::take_run_mode(argc, argv);
  if (!mode.error.empty()) {
    std::fprintf(stderr, "camera_bench: %s\n", mode.error.c_str());
    return 1;
  }
  std::string pairs = argc > 1 ? argv[1] : "300";
  desktest::Machine m(false);
  auto one = run(m, pairs, false);
  // 199 more devices ahead of the camera, so the check walks all 200.
  for (int i = 0; i < 199; ++i) {
    std::string name = "usb" + std::to_string(i);
    m.must({"device", "add", name, "--kind", "usb", "--at", "0"});
  }
  auto many = run(m, pairs, true);

  std::printf("mode: %s\n", mode.describe().c_str());
  std::printf("%-30s %9s %9s %s\n", "paired with a device round trip", "base us", "call us",
              "   round trips (quartiles)   goal");
  row("ReadRegister", one, "read_register", "at most 12");
  row("IsCameraPresent, 1 device", one, "is_camera_present", "");
  row("IsCameraPresent, 200 devices", many, "is_camera_present", "under 2000 us");
  double p1 = one["is_camera_present_us"], p200 = many["is_camera_present_us"];
  std::printf("200 devices / 1 device: %.2f; per extra device %.2f us\n", p1 > 0 ? p200 / p1 : 0.0,
              (p200 - p1) / 199);
  return 0;
}
