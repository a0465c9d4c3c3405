// Message sequences: what a window of a real program (winprobe) receives,
// compared with the messages Windows sends, in a fresh machine on the manual
// clock. The probe logs every message to the debug output as
// "<window> <s|p> <MESSAGE> <details>" (s: sent, p: posted).
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <string>
#include <vector>

#include "machine.h"

namespace {

using Seq = std::vector<std::string>;
constexpr const char* kProbe = "C:\\Tests\\winprobe.exe";

// Starts winprobe with `args` and waits until every program is idle again.
unsigned start(const desktest::Machine& m, const std::vector<std::string>& args) {
  std::vector<std::string> a = {kProbe};
  a.insert(a.end(), args.begin(), args.end());
  unsigned pid = m.run(a);
  m.must({"wait", "idle", "--timeout", "30"});
  return pid;
}

// The lines starting with `prefix` (a window's name, "info", ...), in order.
Seq lines(const desktest::Machine& m, const std::string& prefix) {
  Seq out;
  for (auto& l : m.trace())
    if (l.rfind(prefix + " ", 0) == 0) out.push_back(l);
  return out;
}

uint64_t now_ms(const desktest::Machine& m) {
  return nlohmann::json::parse(m.must({"--json", "clock"}))["now_ms"].get<uint64_t>();
}

const Seq kCreateOverlapped = {"main s WM_GETMINMAXINFO", "main s WM_NCCREATE",
                               "main s WM_NCCALCSIZE 0", "main s WM_CREATE"};
// What showing a hidden overlapped window at (10,20) 300x200 sends; its size
// and place come with the first showing.
const Seq kFirstShow = {"main s WM_SHOWWINDOW 1", "main s WM_WINDOWPOSCHANGING show",
                        "main s WM_WINDOWPOSCHANGED show", "main s WM_SIZE 0 292x173",
                        "main s WM_MOVE 14,43"};

Seq concat(std::initializer_list<Seq> parts) {
  Seq r;
  for (auto& p : parts) r.insert(r.end(), p.begin(), p.end());
  return r;
}

TEST(WindowMessages, CreateAndShow) {
  struct Case {
    const char* name;
    std::vector<std::string> args;
    Seq expected;
  };
  const Case cases[] = {
      {"hidden overlapped window", {"window", "main"}, kCreateOverlapped},
      {"WS_VISIBLE shows it after WM_CREATE", {"window", "main", "visible"},
       concat({kCreateOverlapped, kFirstShow})},
      {"ShowWindow(SW_SHOW) later", {"window", "main", "show", "main", "5"},
       concat({kCreateOverlapped, kFirstShow})},
      {"showing twice sends no WM_SHOWWINDOW the second time",
       {"window", "main", "visible", "show", "main", "5"},
       concat({kCreateOverlapped, kFirstShow,
               {"main s WM_WINDOWPOSCHANGING -", "main s WM_WINDOWPOSCHANGED -"}})},
      {"hiding a visible window", {"window", "main", "visible", "show", "main", "0"},
       concat({kCreateOverlapped, kFirstShow,
               {"main s WM_SHOWWINDOW 0", "main s WM_WINDOWPOSCHANGING hide",
                "main s WM_WINDOWPOSCHANGED hide"}})},
      {"hiding a hidden window does nothing", {"window", "main", "show", "main", "0"},
       kCreateOverlapped},
      {"a pop-up learns its size at creation", {"window", "main", "popup"},
       {"main s WM_NCCREATE", "main s WM_NCCALCSIZE 0", "main s WM_CREATE",
        "main s WM_SIZE 0 300x200", "main s WM_MOVE 10,20"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    desktest::Machine m;
    start(m, c.args);
    EXPECT_EQ(lines(m, "main"), c.expected);
  }
}

TEST(WindowMessages, ChildWindowsNotifyTheirParent) {
  desktest::Machine m;
  start(m, {"window", "main", "window", "kid", "visible", "child:main:7", "destroy", "kid"});
  EXPECT_EQ(lines(m, "kid"),
            (Seq{"kid s WM_NCCREATE", "kid s WM_NCCALCSIZE 0", "kid s WM_CREATE",
                 "kid s WM_SIZE 0 300x200", "kid s WM_MOVE 10,20", "kid s WM_SHOWWINDOW 1",
                 "kid s WM_WINDOWPOSCHANGING show", "kid s WM_WINDOWPOSCHANGED show",
                 // destroyed: hidden first, then the two destroy messages
                 "kid s WM_SHOWWINDOW 0", "kid s WM_WINDOWPOSCHANGING hide",
                 "kid s WM_WINDOWPOSCHANGED hide", "kid s WM_DESTROY", "kid s WM_NCDESTROY"}));
  EXPECT_EQ(lines(m, "main"), concat({kCreateOverlapped, {"main s WM_PARENTNOTIFY WM_CREATE",
                                                          "main s WM_PARENTNOTIFY WM_DESTROY"}}));
}

TEST(WindowMessages, WindowPosChangingCanKeepAWindowHidden) {
  desktest::Machine m;
  // The handler clears SWP_SHOWWINDOW: the window takes no show, whatever asks.
  start(m, {"window", "main", "veto", "main", "show", "main", "5", "pos", "main", "0", "0", "0",
            "0", "43", "info", "main"});
  EXPECT_EQ(lines(m, "main"),
            concat({kCreateOverlapped,
                    {"main s WM_SHOWWINDOW 1", "main s WM_WINDOWPOSCHANGING show",
                     "main s WM_WINDOWPOSCHANGED -", "main s WM_SIZE 0 292x173",
                     "main s WM_MOVE 14,43", "main s WM_WINDOWPOSCHANGING show",
                     "main s WM_WINDOWPOSCHANGED -", "main s WM_GETTEXT"}}));
  auto info = lines(m, "info");
  ASSERT_EQ(info.size(), 1u);
  EXPECT_NE(info[0].find("visible=0"), std::string::npos) << info[0];
}

TEST(WindowMessages, MinimizeAndRestore) {
  desktest::Machine m;
  start(m, {"window", "main", "visible", "show", "main", "6", "info", "main", "show", "main", "9",
            "info", "main"});
  EXPECT_EQ(lines(m, "main"),
            concat({kCreateOverlapped, kFirstShow,
                    {// minimized: moved off the screen, the client area gone
                     "main s WM_WINDOWPOSCHANGING -", "main s WM_NCCALCSIZE 1",
                     "main s WM_WINDOWPOSCHANGED -", "main s WM_MOVE -32000,-32000",
                     "main s WM_SIZE 1 0x0", "main s WM_GETTEXT",
                     // restored: asked first, then back where it was
                     "main s WM_QUERYOPEN", "main s WM_WINDOWPOSCHANGING -",
                     "main s WM_GETMINMAXINFO", "main s WM_NCCALCSIZE 1",
                     "main s WM_WINDOWPOSCHANGED -", "main s WM_MOVE 14,43",
                     "main s WM_SIZE 0 292x173", "main s WM_GETTEXT"}}));
  auto info = lines(m, "info");
  ASSERT_EQ(info.size(), 2u);
  EXPECT_NE(info[0].find("rect=-32000,-32000,-31840,-31976 client=0x0 visible=1 iconic=1"),
            std::string::npos)
      << info[0];
  EXPECT_NE(info[1].find("rect=10,20,310,220 client=292x173 visible=1 iconic=0"),
            std::string::npos)
      << info[1];
}

TEST(WindowMessages, DestroyGoesToTheWindowThenItsChildren) {
  desktest::Machine m;
  start(m, {"window", "keep", "window", "main", "visible", "window", "kid", "child:main:1",
            "window", "grandkid", "child:kid:2", "log", "destroying", "destroy", "main"});
  Seq all = m.trace();
  auto from = std::find(all.begin(), all.end(), "destroying");
  ASSERT_NE(from, all.end());
  EXPECT_EQ(Seq(from + 1, all.end()),
            (Seq{"main s WM_WINDOWPOSCHANGING hide", "main s WM_WINDOWPOSCHANGED hide",
                 "main s WM_DESTROY", "kid s WM_DESTROY", "grandkid s WM_DESTROY",
                 "grandkid s WM_NCDESTROY", "kid s WM_NCDESTROY", "main s WM_NCDESTROY"}));
}

TEST(WindowMessages, QueueOrderSentThenPostedThenQuit) {
  desktest::Machine m;
  // Posted before the quit request and after it: both come before WM_QUIT.
  unsigned pid = start(m, {"window", "main", "post", "main", "1025", "1", "0", "quit", "5", "post",
                           "main", "1025", "2", "0"});
  EXPECT_EQ(m.must({"wait", "exit", "--timeout", "20", std::to_string(pid)}),
            "process " + std::to_string(pid) + " ended with exit code 5\n");
  EXPECT_EQ(lines(m, "main"), concat({kCreateOverlapped, {"main p WM_USER+1 1 0", "main p WM_USER+1 2 0"}}));
  EXPECT_EQ(lines(m, "quit"), Seq{"quit 5"});
}

TEST(WindowMessages, PeekFiltersAndThreadMessages) {
  desktest::Machine m;
  start(m, {"window", "main", "window", "other", "post", "main", "1025", "1", "0", "post", "other",
            "1026", "2", "0", "postthread", "1027", "3",
            // a range takes the later message first; PM_NOREMOVE leaves it queued
            "peek", "0", "1026", "1026", "0", "peek", "0", "1026", "1026", "1",
            "peek", "0", "1026", "1026", "1",
            // a window filter, and -1 for messages to no window
            "peek", "other", "0", "0", "1", "peek", "-1", "0", "0", "0", "peek", "main", "0", "0",
            "0"});
  EXPECT_EQ(lines(m, "peek"), (Seq{"peek other 1026 2", "peek other 1026 2", "peek nothing",
                                   "peek nothing", "peek thread 1027 3", "peek main 1025 1"}));
  EXPECT_EQ(lines(m, "thread"), Seq{"thread p 1027 3"});
  EXPECT_EQ(lines(m, "main").back(), "main p WM_USER+1 1 0");
}

TEST(Timers, RealClockTicksByThemselves) {
  desktest::Machine m(false);
  unsigned pid = m.run({kProbe, "window", "main", "timer", "main", "1", "20", "on", "main", "275",
                        "quit:7"});
  EXPECT_EQ(m.must({"wait", "exit", "--timeout", "30", std::to_string(pid)}),
            "process " + std::to_string(pid) + " ended with exit code 7\n");
  auto main = lines(m, "main");
  ASSERT_FALSE(main.empty());
  EXPECT_EQ(main.back().rfind("main p WM_TIMER 1 t=", 0), 0u) << main.back();
}

TEST(CrossProcess, SendDuringASendDoesNotDeadlock) {
  desktest::Machine m;
  // B answers WM_USER+2 by sending WM_USER+3 to A, which is blocked in its
  // own send to B: A handles it while it waits.
  start(m, {"window", "B", "on", "B", "1026", "send:A:1027:7"});
  start(m, {"window", "A", "send", "B", "1026", "5", "0"});
  Seq all = m.trace();
  Seq tail;
  for (auto& l : all)
    if (l.find("WM_USER") != std::string::npos || l.find("result") != std::string::npos)
      tail.push_back(l);
  EXPECT_EQ(tail, (Seq{"B s WM_USER+2 5 0", "A s WM_USER+3 7 0", "B result 8",
                       "send result 6 error 0"}));
}

TEST(CrossProcess, CopyDataIconsTextAndErrors) {
  desktest::Machine m;
  start(m, {"window", "B"});
  start(m, {"copydata", "B", "42", "hello there", "seticon", "B", "11", "22", "geticon", "B",
            "settext", "B", "renamed", "info", "renamed", "post", "renamed", "74", "0", "0",
            "send", "nowhere", "1024", "0", "0", "notify", "renamed", "12", "0", "0"});
  EXPECT_EQ(lines(m, "B"), (Seq{"B s WM_GETMINMAXINFO", "B s WM_NCCREATE", "B s WM_NCCALCSIZE 0",
                                "B s WM_CREATE", "B s WM_COPYDATA 42 hello there",
                                "B s WM_SETICON 0 11", "B s WM_SETICON 1 22", "B s WM_GETICON 0",
                                "B s WM_GETICON 1", "B s WM_GETICON 2", "B s WM_SETTEXT renamed"}));
  EXPECT_EQ(lines(m, "copydata"), Seq{"copydata result 1"});
  EXPECT_EQ(lines(m, "icons"), Seq{"icons small=11 big=22 small2=11"});
  auto info = lines(m, "info");
  ASSERT_EQ(info.size(), 1u);
  EXPECT_NE(info[0].find("class=WinProbe title=renamed rect=10,20,310,220"), std::string::npos);
  EXPECT_NE(info[0].find("same_process=0"), std::string::npos);
  // WM_COPYDATA cannot be posted; a window that does not exist gets nothing;
  // WM_SETTEXT cannot be sent without waiting (notify).
  EXPECT_EQ(lines(m, "post"), Seq{"post failed 1159"});
  EXPECT_EQ(lines(m, "send"), Seq{"send result 0 error 1400"});
  EXPECT_EQ(lines(m, "notify"), Seq{"notify failed 1159"});
}

TEST(Timers, ManualClockTicksInTimeOrder) {
  desktest::Machine m;
  start(m, {"window", "main", "timer", "main", "1", "3000", "timer", "main", "2", "6000",
            "threadtimer", "2500"});
  const uint64_t t0 = now_ms(m);
  auto t = [&](uint64_t ms) { return "t=" + std::to_string(t0 + ms); };
  m.must({"clock", "advance", "7000"});
  // The advance returns once every tick has been handled.
  Seq ticks;
  for (auto& l : m.trace())
    if (l.find("t=") != std::string::npos) ticks.push_back(l);
  EXPECT_EQ(ticks, (Seq{"timerproc 32766 " + t(2500), "main p WM_TIMER 1 " + t(3000),
                        "timerproc 32766 " + t(5000), "main p WM_TIMER 2 " + t(6000),
                        "main p WM_TIMER 1 " + t(6000)}));
  EXPECT_EQ(now_ms(m), t0 + 7000);
}

TEST(Timers, SettingATimerAgainRestartsItAndKillingStopsIt) {
  desktest::Machine m;
  // At the first tick of timer 1 (1000 ms) timer 2 is killed; setting timer 3
  // twice leaves one timer with the second period.
  start(m, {"window", "main", "timer", "main", "2", "1500", "on", "main", "275", "killtimer:2",
            "timer", "main", "1", "1000", "timer", "main", "3", "100", "timer", "main", "3",
            "2500"});
  const uint64_t t0 = now_ms(m);
  m.must({"clock", "advance", "3000"});
  Seq ticks;
  for (auto& l : lines(m, "main"))
    if (l.find("WM_TIMER") != std::string::npos) ticks.push_back(l);
  auto t = [&](uint64_t ms) { return " t=" + std::to_string(t0 + ms); };
  EXPECT_EQ(ticks, (Seq{"main p WM_TIMER 1" + t(1000), "main p WM_TIMER 1" + t(2000),
                        "main p WM_TIMER 3" + t(2500), "main p WM_TIMER 1" + t(3000)}));
}

TEST(CrossProcess, ShowWindowRunsOnTheOwningThread) {
  desktest::Machine m;
  start(m, {"window", "A", "visible"});
  // Another process minimizes and restores A: A's own thread gets the messages.
  start(m, {"show", "A", "6", "info", "A", "show", "A", "9", "info", "A"});
  Seq a = lines(m, "A");
  ASSERT_GE(a.size(), 12u);
  EXPECT_EQ(Seq(a.end() - 12, a.end()),
            (Seq{"A s WM_WINDOWPOSCHANGING -", "A s WM_NCCALCSIZE 1", "A s WM_WINDOWPOSCHANGED -",
                 "A s WM_MOVE -32000,-32000", "A s WM_SIZE 1 0x0", "A s WM_QUERYOPEN",
                 "A s WM_WINDOWPOSCHANGING -", "A s WM_GETMINMAXINFO", "A s WM_NCCALCSIZE 1",
                 "A s WM_WINDOWPOSCHANGED -", "A s WM_MOVE 14,43", "A s WM_SIZE 0 292x173"}));
  auto info = lines(m, "info");
  ASSERT_EQ(info.size(), 2u);
  EXPECT_NE(info[0].find("iconic=1"), std::string::npos) << info[0];
  EXPECT_NE(info[1].find("rect=10,20,310,220 client=292x173 visible=1 iconic=0"),
            std::string::npos)
      << info[1];
}

nlohmann::json windows(const desktest::Machine& m, unsigned pid = 0) {
  std::vector<std::string> a = {"--json", "windows", "--all"};
  if (pid) a.insert(a.end(), {"--pid", std::to_string(pid)});
  return nlohmann::json::parse(m.must(a));
}

TEST(DeskWindowVerbs, ListSendPostAndWait) {
  desktest::Machine m;
  unsigned pid = start(m, {"window", "main", "visible", "window", "kid", "child:main:3"});
  auto list = windows(m, pid);
  ASSERT_EQ(list.size(), 2u);
  EXPECT_EQ(list[0]["title"], "main");
  EXPECT_EQ(list[0]["class"], "WinProbe");
  EXPECT_EQ(list[0]["visible"], true);
  EXPECT_EQ(list[0]["rect"], nlohmann::json({10, 20, 310, 220}));
  EXPECT_EQ(list[1]["title"], "kid");
  EXPECT_EQ(list[1]["parent"], list[0]["hwnd"]);
  const std::string main = list[0]["hwnd"];
  EXPECT_EQ(m.must({"wait", "window", "--class", "winprobe", "--title", "main", "--visible",
                    "--timeout", "5"}),
            main + "\n");

  EXPECT_EQ(m.must({"send", main, "WM_USER+1", "4", "5"}), "5\n");
  EXPECT_EQ(m.must({"send", main, "WM_SETTEXT", "--data", "renamed"}), "1\n");
  EXPECT_EQ(m.must({"send", main, "WM_GETTEXT", "100"}), "7 \"renamed\"\n");
  EXPECT_EQ(m.must({"send", main, "WM_COPYDATA", "0", "9", "--data", "abc"}), "1\n");
  EXPECT_NE(m.must({"window", main}).find("WS_VISIBLE|WS_CLIPSIBLINGS|WS_CAPTION"),
            std::string::npos);
  auto bad = m.desk({"send", "0x1234", "WM_CLOSE"});
  EXPECT_EQ(bad.status, 1);
  EXPECT_EQ(bad.err, "desk: cannot send to 0x1234: no such window\n");
  EXPECT_EQ(m.desk({"post", main, "WM_COPYDATA"}).status, 1);
  EXPECT_EQ(m.desk({"send", main, "WM_NOSUCH"}).status, 1);

  m.must({"post", main, "WM_CLOSE"});
  m.must({"wait", "gone", main, "--timeout", "10"});
  EXPECT_EQ(lines(m, "main"),
            concat({kCreateOverlapped, kFirstShow,
                    {"main s WM_PARENTNOTIFY WM_CREATE", "main s WM_USER+1 4 5",
                     "main s WM_SETTEXT renamed", "main s WM_GETTEXT", "main s WM_COPYDATA 9 abc",
                     "main p WM_CLOSE", "main s WM_WINDOWPOSCHANGING hide",
                     "main s WM_WINDOWPOSCHANGED hide", "main s WM_DESTROY",
                     "main s WM_NCDESTROY"}}));
  EXPECT_TRUE(windows(m, pid).empty());
}

TEST(Processes, AKilledProcessLeavesNoWindowOrTimerBehind) {
  desktest::Machine m;
  unsigned keep = start(m, {"window", "keeper"});
  unsigned victim = start(m, {"window", "victim", "visible", "window", "kid", "child:victim:1",
                              "timer", "victim", "1", "500", "threadtimer", "700"});
  EXPECT_EQ(windows(m, victim).size(), 2u);
  m.must({"kill", std::to_string(victim)});
  EXPECT_TRUE(windows(m, victim).empty());
  auto all = windows(m);
  ASSERT_EQ(all.size(), 1u);
  EXPECT_EQ(all[0]["pid"], keep);
  // Its timers are gone: an advance fires nothing and does not wait for it.
  const size_t before = m.trace().size();
  m.must({"clock", "advance", "5000"});
  EXPECT_EQ(m.trace().size(), before);
}

}  // namespace
