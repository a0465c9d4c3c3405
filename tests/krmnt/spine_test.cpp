// KrMnt's start, its hidden main window, its tray icon and its refusal to
// run twice, through a real machine.
#include <gtest/gtest.h>

#include <map>
#include <thread>

#include "krmnt.h"

namespace {

using desktest::Machine;
using namespace krmnt;

TEST(Spine, StartsHiddenWithItsTrayIcon) {
  Machine m;
  unsigned pid = start(m);
  json icons = tray(m);
  ASSERT_EQ(icons.size(), 1u) << icons.dump();
  EXPECT_EQ(icons[0]["tip"], "Karst Camera");
  EXPECT_EQ(icons[0]["pid"], pid);
  EXPECT_EQ(icons[0]["icon_name"], "#128") << icons.dump();

  std::string hwnd = main_window(m, pid);
  ASSERT_FALSE(hwnd.empty());
  // The template is visible, but the window never shows.
  EXPECT_FALSE(visible(m, hwnd));
  advance(m, 3000);
  EXPECT_FALSE(visible(m, hwnd));
  EXPECT_TRUE(has_line(m.trace(pid), "init ........init"));
}

TEST(Spine, ZoomShowsThePanelCloseAndMinimizeHideIt) {
  Machine m;
  m.must({"reg", "set", "HKLM\\SOFTWARE\\KarstCam", "StartPreview", "dword", "1"});
  unsigned pid = start(m);
  std::string hwnd = main_window(m, pid);

  command(m, hwnd, kCommandZoom);
  EXPECT_TRUE(visible(m, hwnd));

  // A close request (Alt+F4) hides the panel; the program goes on.
  m.must({"close", hwnd});
  m.must({"wait", "idle", "--timeout", "30"});
  EXPECT_FALSE(visible(m, hwnd));
  EXPECT_TRUE(running(m, pid));
  EXPECT_TRUE(has_line(m.trace(pid), " ------by case 2"));
  EXPECT_EQ(tray(m).size(), 1u);

  command(m, hwnd, kCommandZoom);
  EXPECT_TRUE(visible(m, hwnd));
  m.must({"minimize", hwnd});
  m.must({"wait", "idle", "--timeout", "30"});
  EXPECT_FALSE(visible(m, hwnd));
  EXPECT_TRUE(running(m, pid));

  command(m, hwnd, kCommandZoom);
  EXPECT_TRUE(visible(m, hwnd));
}

TEST(Spine, EscDoesNothingAndEnterEndsTheProgram) {
  Machine m;
  m.must({"reg", "set", "HKLM\\SOFTWARE\\KarstCam", "StartPreview", "dword", "1"});
  unsigned pid = start(m);
  std::string hwnd = main_window(m, pid);
  command(m, hwnd, kCommandZoom);

  m.must({"key", "--press", "--vk", "0x1B"});
  m.must({"wait", "idle", "--timeout", "30"});
  EXPECT_TRUE(visible(m, hwnd));
  EXPECT_TRUE(running(m, pid));

  // Enter while no push button has the focus (Tab moves it from the first
  // arrow past the other three to the trackbar): the dialog's OK.
  for (int i = 0; i < 4; ++i) m.must({"key", "--press", "--vk", "0x09"});
  m.must({"key", "--press", "--vk", "0x0D"});
  m.must({"wait", "exit", std::to_string(pid)});
  EXPECT_TRUE(tray(m).empty());
}

TEST(Spine, ExitEndsTheProgramWithoutShowingThePanel) {
  Machine m;
  unsigned pid = start(m);
  std::string hwnd = main_window(m, pid);
  m.must({"post", hwnd, "WM_COMMAND", std::to_string(kCommandExit), "0"});
  m.must({"wait", "exit", std::to_string(pid)});
  EXPECT_TRUE(tray(m).empty());
  auto lines = m.trace(pid);
  EXPECT_TRUE(has_line(lines, " ------by case 3"));
  EXPECT_FALSE(has_line(lines, " ------by case 2"));
}

TEST(Spine, ASecondCopyEndsAtOnceAndLeavesTheFirstAlone) {
  Machine m;
  unsigned first = start(m);
  unsigned second = desk_json(m, {"run", kKrMnt})["pid"];
  m.must({"wait", "exit", std::to_string(second)});
  json icons = tray(m);
  ASSERT_EQ(icons.size(), 1u);
  EXPECT_EQ(icons[0]["pid"], first);
  EXPECT_TRUE(running(m, first));
  EXPECT_TRUE(desk_json(m, {"windows", "--all", "--pid", std::to_string(second)}).empty());
}

// Copies started at the same moment, again and again on the real clock,
// each time with a new instance list: one copy survives with one icon.
TEST(Spine, CopiesStartedTogetherLeaveExactlyOne) {
  Machine m(false);
  // The normal run repeats it often enough to catch a race of one start in
  // fifty; under the sanitizers, where each start costs many times more, a
  // few trials check that nothing leaks or breaks.
#if defined(__SANITIZE_ADDRESS__)
  constexpr int kTrials = 8;
#else
  constexpr int kTrials = 50;
#endif
  constexpr int kCopies = 5;
  for (int trial = 0; trial < kTrials; ++trial) {
    SCOPED_TRACE("trial " + std::to_string(trial));
    std::vector<desktest::Result> runs(kCopies);
    std::vector<std::thread> starters;
    for (auto& r : runs) starters.emplace_back([&m, &r] { r = m.desk({"run", kKrMnt}); });
    for (auto& t : starters) t.join();
    std::vector<unsigned> pids;
    for (const auto& r : runs) {
      ASSERT_TRUE(r.ok()) << r.err;
      pids.push_back(static_cast<unsigned>(std::stoul(r.out)));
    }
    m.must({"wait", "idle", "--timeout", "30"});
    json icons = tray(m);
    ASSERT_EQ(icons.size(), 1u) << icons.dump();
    const unsigned survivor = icons[0]["pid"];
    // Every other copy ends by itself; one whose connection is closed may
    // not have been reaped yet.
    std::map<unsigned, std::string> state;
    for (const auto& p : desk_json(m, {"ps"})) state[p["pid"]] = p["state"];
    ASSERT_NE(state[survivor], "exited");
    for (unsigned pid : pids)
      if (pid != survivor && state.count(pid) && state[pid] != "exited")
        m.must({"wait", "exit", "--timeout", "10", std::to_string(pid)});
    // The last copy gone, the next trial finds no instance list.
    m.must({"kill", std::to_string(survivor)});
  }
}

TEST(Spine, TheUiLanguageChoosesTheMenu) {
  Machine m;
  m.must({"language", "1031"});
  start(m);
  json items = open_tray_menu(m);
  bool exit_found = false;
  for (const auto& item : items)
    if (item["id"] == kCommandExit) {
      EXPECT_EQ(item["text"], "Beenden");
      exit_found = true;
    }
  EXPECT_TRUE(exit_found) << items.dump();
  m.must({"menu", "cancel"});
}

}  // namespace
