// Kernel objects between processes: sections (shared memory), named
// mutexes, and what the server releases when a program is killed.
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "machine.h"
#include "probe.h"

namespace {

using platformtest::finish;
using platformtest::output;
using platformtest::probe;
using platformtest::start;

class KernelObjects : public ::testing::Test {
 protected:
  void wait_trace(const std::string& text) { m.must({"wait", "trace", "--timeout", "20", text}); }
  void kill(unsigned pid) { m.must({"kill", std::to_string(pid)}); }
  // The machine's programs by process id, as desk ps reports them.
  nlohmann::json ps(bool all = false) {
    std::vector<std::string> a = {"--json", "ps"};
    if (all) a.push_back("--all");
    return nlohmann::json::parse(m.must(a));
  }
  desktest::Machine m;
};

TEST_F(KernelObjects, SectionIsSharedMemoryThatLivesWhileAHandleIsHeld) {
  // 3 * 64 KiB: the data lies in the second allocation-granularity block.
  auto writer = start(m, {"section-create", "Shared", "196608", "section-write", "Shared", "70000",
                          "hello", "trace", "written", "hold"});
  wait_trace("written");

  // A second process creating the same name gets the same memory and
  // ERROR_ALREADY_EXISTS; what it writes, a third process sees.
  EXPECT_EQ(probe(m, {"section-create", "Shared", "196608", "section-read", "Shared", "70000", "5",
                      "section-write", "Shared", "131072", "back"}),
            "section Shared existed=1\nread=hello\nwrote 4\n");
  EXPECT_EQ(probe(m, {"section-read", "Shared", "131072", "4", "section-read", "Shared", "69999", "7"}),
            "read=back\nread=\\x00hello\\x00\n");

  // Killed, the last holder takes the section with it: the name is free and
  // a new section starts zeroed.
  kill(writer.pid);
  EXPECT_EQ(probe(m, {"section-read", "Shared", "0", "1"}), "section Shared error=2\n");
  EXPECT_EQ(probe(m, {"section-create", "Shared", "196608", "section-read", "Shared", "70000", "5"}),
            "section Shared existed=0\nread=\\x00\\x00\\x00\\x00\\x00\n");

  // The same within one process: closing the last handle ends the section.
  EXPECT_EQ(probe(m, {"section-create", "Solo", "4096", "section-write", "Solo", "0", "abc", "close",
                      "Solo", "section-create", "Solo", "4096", "section-read", "Solo", "0", "3"}),
            "section Solo existed=0\nwrote 3\nclose Solo=1\nsection Solo existed=0\n"
            "read=\\x00\\x00\\x00\n");
}

TEST_F(KernelObjects, MutexWaitTimesOutOnTheMachineClockAndIsAbandonedWhenItsOwnerDies) {
  auto owner = start(m, {"mutex-take", "M", "trace", "taken", "hold"});
  wait_trace("taken");

  // The time-out runs on the machine's clock: not a millisecond early.
  auto waiter = start(m, {"mutex-wait", "M", "500"});
  m.must({"clock", "advance", "499"});
  EXPECT_EQ(output(waiter), "");
  m.must({"clock", "advance", "1"});
  EXPECT_EQ(finish(m, waiter), "mutex M wait=258\n");

  // A zero time-out answers at once; only the owner may release.
  EXPECT_EQ(probe(m, {"mutex-wait", "M", "0", "mutex-release", "M"}),
            "mutex M wait=258\nrelease M=0 error=288\n");

  // The owner is killed while another process waits: that one gets the
  // mutex with WAIT_ABANDONED, owns it and can release it.
  auto heir = start(m, {"mutex-take", "M", "mutex-release", "M", "mutex-wait", "M", "0"});
  m.must({"wait", "idle", "--timeout", "20"});
  EXPECT_EQ(output(heir), "");
  kill(owner.pid);
  EXPECT_EQ(finish(m, heir), "mutex M wait=128\nrelease M=1\nmutex M wait=0\n");
}

TEST_F(KernelObjects, KilledProgramLeavesNoHandleBehind) {
  auto holder = start(m, {"section-create", "A", "4096", "mutex-take", "B", "reg-hold",
                          "HKLM\\SOFTWARE", "trace", "ready", "hold"});
  wait_trace("ready");
  auto listed = ps();
  ASSERT_EQ(listed.size(), 1u) << listed.dump();
  EXPECT_EQ(listed[0]["pid"], holder.pid);
  EXPECT_EQ(listed[0]["handles"], 3);

  kill(holder.pid);
  // Nothing of it is left: no process, no handle in any client, no name.
  EXPECT_TRUE(ps().empty());
  for (const auto& p : ps(true)) EXPECT_EQ(p["handles"], 0) << p.dump();
  EXPECT_EQ(probe(m, {"section-read", "A", "0", "1"}), "section A error=2\n");
  EXPECT_EQ(probe(m, {"mutex-wait", "B", "0"}), "mutex B wait=0\n");  // new, not abandoned
  EXPECT_EQ(nlohmann::json::parse(m.must({"--json", "status"}))["programs"], 0);
}

}  // namespace
