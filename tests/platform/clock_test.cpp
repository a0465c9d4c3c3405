// The manual clock: time moves only by desk clock advance, which wakes the
// programs' sleeps in time order and returns once every program is idle.
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "machine.h"
#include "probe.h"

namespace {

using platformtest::finish;
using platformtest::output;
using platformtest::start;

uint64_t now_ms(const desktest::Machine& m) {
  return nlohmann::json::parse(m.must({"--json", "clock"}))["now_ms"].get<uint64_t>();
}

TEST(ManualClock, AdvanceWakesSleepsInTimeOrder) {
  desktest::Machine m;
  const uint64_t t0 = now_ms(m);
  // Started out of order; each sleeps, leaves a trace line and exits.
  auto c = start(m, {"sleep", "300", "trace", "c"});
  auto a = start(m, {"sleep", "100", "trace", "a"});
  auto b = start(m, {"sleep", "200", "trace", "b"});
  auto a2 = start(m, {"sleep", "150", "trace", "a2"});

  m.must({"clock", "advance", "250"});
  EXPECT_EQ(m.trace(), (std::vector<std::string>{"a", "a2", "b"}));
  EXPECT_EQ(output(c), "");
  EXPECT_EQ(now_ms(m), t0 + 250);

  m.must({"clock", "advance", "49"});
  EXPECT_EQ(m.trace().size(), 3u);
  m.must({"clock", "advance", "1"});
  EXPECT_EQ(m.trace(), (std::vector<std::string>{"a", "a2", "b", "c"}));
  EXPECT_EQ(now_ms(m), t0 + 300);
  for (const auto& p : {a, a2, b})
    EXPECT_NE(finish(m, p).find("slept"), std::string::npos);
  EXPECT_EQ(finish(m, c), "slept 300\n");
}

TEST(ManualClock, ProgramsThatExitDoNotHoldUpAnAdvance) {
  desktest::Machine m;
  // One ends before it ever waits, one ends right after its sleep, one
  // keeps sleeping past the advance.
  auto quick = start(m, {"exit", "3"});
  auto after_sleep = start(m, {"sleep", "10", "exit", "4"});
  auto sleeper = start(m, {"sleep", "100000", "trace", "late"});
  m.must({"clock", "advance", "1000"});
  EXPECT_EQ(m.must({"wait", "exit", "--timeout", "20", std::to_string(quick.pid)}),
            "process " + std::to_string(quick.pid) + " ended with exit code 3\n");
  EXPECT_EQ(m.must({"wait", "exit", "--timeout", "20", std::to_string(after_sleep.pid)}),
            "process " + std::to_string(after_sleep.pid) + " ended with exit code 4\n");
  EXPECT_EQ(output(after_sleep), "slept 10\n");
  EXPECT_TRUE(m.trace().empty());
  EXPECT_EQ(output(sleeper), "");
}

}  // namespace
