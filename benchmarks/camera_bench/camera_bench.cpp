// The camera code's costs on a machine of its own, side by side in one run:
// ReadRegister (open, probe, transfer, close) and IsCameraPresent at 1 and
// 200 present devices, against the bare device request round trip.
//
//   build/bin/camera_bench [ITERATIONS]
//
// Goals: ReadRegister within 12 round trips; IsCameraPresent linear in the
// device count and under 2 ms at 200 devices.
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <string>

#include "machine.h"

namespace {

std::map<std::string, double> run(const desktest::Machine& m, const std::string& iterations, bool present_only) {
  std::string out = m.dir() + "/bench.out";
  std::vector<std::string> cmd = {"run", "--wait", "--stdout", out, "C:\\Tests\\camerabench.exe", iterations};
  if (present_only) cmd.push_back("present-only");
  m.must(cmd);
  return desktest::read_figures(out);
}

}  // namespace

int main(int argc, char** argv) {
  std::string iterations = argc > 1 ? argv[1] : "300";
  desktest::Machine m(false);
  auto one = run(m, iterations, false);
  // 199 more devices ahead of the camera, so the check walks all 200.
  for (int i = 0; i < 199; ++i) {
    std::string name = "usb" + std::to_string(i);
    m.must({"device", "add", name, "--kind", "usb", "--at", "0"});
  }
  auto many = run(m, iterations, true);

  double rt = one["roundtrip_us"], rr = one["read_register_us"];
  double p1 = one["is_camera_present_us"], p200 = many["is_camera_present_us"];
  std::printf("%-36s %10s %10s\n", "operation", "us", "round trips");
  std::printf("%-36s %10.1f %10.2f\n", "bare device round trip", rt, 1.0);
  std::printf("%-36s %10.1f %10.2f   (goal <= 12)\n", "ReadRegister", rr, rr / rt);
  std::printf("%-36s %10.1f %10.2f\n", "IsCameraPresent, 1 device", p1, p1 / rt);
  std::printf("%-36s %10.1f %10.2f   (goal < 2000 us)\n", "IsCameraPresent, 200 devices", p200, p200 / rt);
  std::printf("%-36s %10.2f\n", "200 devices / 1 device", p200 / p1);
  std::printf("%-36s %10.2f\n", "per extra device, us", (p200 - p1) / 199);
  return 0;
}
