// Message sequences: what a window of a real program (winprobe) receives,
// compared with the messages Windows sends, in a fresh machine on the manual
// clock. The probe logs every message to the debug output as
// "<window> <s|p> <MESSAGE> <details>" (s: sent, p: posted).
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <filesystem>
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
// Showing a hidden overlapped window at (10,20) 300x200: the position change
// (SWP_SHOWWINDOW|SWP_NOSIZE|SWP_NOMOVE, the client neither moved nor sized)
// completes, then the window is activated, with its application as the first
// window of its thread, and DefWindowProc's WM_ACTIVATE gives it the focus.
// Neither size nor place changed: no WM_SIZE, no WM_MOVE.
const Seq kFirstShow = {"main s WM_SHOWWINDOW 1", "main s WM_WINDOWPOSCHANGING 0x43",
                        "main s WM_WINDOWPOSCHANGED 0x1843", "main s WM_ACTIVATEAPP 1",
                        "main s WM_NCACTIVATE 1", "main s WM_ACTIVATE 1 -", "main s WM_SETFOCUS -"};
// The only active window of its thread loses activation, then the focus.
const Seq kDeactivate = {"main s WM_NCACTIVATE 0", "main s WM_ACTIVATE 0 -", "main s WM_ACTIVATEAPP 0",
                         "main s WM_KILLFOCUS -"};

Seq concat(std::initializer_list<Seq> parts) {
  Seq r;
  for (auto& p : parts) r.insert(r.end(), p.begin(), p.end());
  return r;
}

// The lines after the one that is `marker`, of the windows named (all when empty).
Seq after(const desktest::Machine& m, const std::string& marker, std::vector<std::string> names = {}) {
  Seq all = m.trace(), out;
  auto from = std::find(all.begin(), all.end(), marker);
  if (from == all.end()) return {"no " + marker};
  for (auto it = from + 1; it != all.end(); ++it) {
    bool keep = names.empty();
    for (auto& n : names) keep |= it->rfind(n + " ", 0) == 0;
    if (keep) out.push_back(*it);
  }
  return out;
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
      {"showing a visible window sends nothing", {"window", "main", "visible", "show", "main", "5"},
       concat({kCreateOverlapped, kFirstShow})},
      {"hiding the active window: the position change, then the deactivation",
       {"window", "main", "visible", "show", "main", "0"},
       concat({kCreateOverlapped, kFirstShow,
               {"main s WM_SHOWWINDOW 0", "main s WM_WINDOWPOSCHANGING 0x83",
                "main s WM_WINDOWPOSCHANGED 0x1883"},
               kDeactivate})},
      {"hiding a hidden window does nothing", {"window", "main", "show", "main", "0"},
       kCreateOverlapped},
      {"SetWindowPos(SWP_HIDEWINDOW) does not deactivate",
       {"window", "main", "visible", "pos", "main", "0", "0", "0", "0", "83", "state"},
       concat({kCreateOverlapped, kFirstShow,
               {"main s WM_WINDOWPOSCHANGING 0x83", "main s WM_WINDOWPOSCHANGED 0x1883"}})},
      {"SetWindowPos(SWP_SHOWWINDOW) activates after the change, without WM_SHOWWINDOW",
       {"window", "main", "pos", "main", "0", "0", "0", "0", "43"},
       concat({kCreateOverlapped, Seq(kFirstShow.begin() + 1, kFirstShow.end())})},
      {"a procedure that keeps WM_ACTIVATE from DefWindowProc gets no focus",
       {"window", "main", "eat", "main", "6", "show", "main", "5", "state"},
       concat({kCreateOverlapped, Seq(kFirstShow.begin(), kFirstShow.end() - 1)})},
      {"SW_SHOWNA shows without activating", {"window", "main", "show", "main", "8"},
       concat({kCreateOverlapped,
               {"main s WM_SHOWWINDOW 1", "main s WM_WINDOWPOSCHANGING 0x53",
                "main s WM_WINDOWPOSCHANGED 0x1853"}})},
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
  // Hidden by SetWindowPos, it stays the active window with the focus.
  desktest::Machine m;
  start(m, {"window", "main", "visible", "pos", "main", "0", "0", "0", "0", "83", "state"});
  EXPECT_EQ(lines(m, "state"), Seq{"state active=main focus=main foreground=main"});
  desktest::Machine eaten;
  start(eaten, {"window", "main", "eat", "main", "6", "show", "main", "5", "state"});
  EXPECT_EQ(lines(eaten, "state"), Seq{"state active=main focus=- foreground=main"});
}

TEST(WindowMessages, ChildWindowsNotifyTheirParent) {
  desktest::Machine m;
  start(m, {"window", "main", "window", "kid", "visible", "child:main:7", "destroy", "kid"});
  EXPECT_EQ(lines(m, "kid"),
            (Seq{"kid s WM_NCCREATE", "kid s WM_NCCALCSIZE 0", "kid s WM_CREATE",
                 "kid s WM_SIZE 0 300x200", "kid s WM_MOVE 10,20", "kid s WM_SHOWWINDOW 1",
                 // a child keeps its place and is never activated
                 "kid s WM_WINDOWPOSCHANGING 0x57", "kid s WM_WINDOWPOSCHANGED 0x1857",
                 // destroyed: hidden first, then the two destroy messages
                 "kid s WM_SHOWWINDOW 0", "kid s WM_WINDOWPOSCHANGING 0x97",
                 "kid s WM_WINDOWPOSCHANGED 0x1897", "kid s WM_DESTROY", "kid s WM_NCDESTROY"}));
  EXPECT_EQ(lines(m, "main"), concat({kCreateOverlapped, {"main s WM_PARENTNOTIFY WM_CREATE",
                                                          "main s WM_PARENTNOTIFY WM_DESTROY"}}));
}

TEST(WindowMessages, WindowPosChangingCanKeepAWindowHidden) {
  desktest::Machine m;
  // The handler clears SWP_SHOWWINDOW: the window stays hidden, but the change
  // did not say SWP_NOACTIVATE, so it is activated all the same (the second
  // time it is active already).
  start(m, {"window", "main", "veto", "main", "show", "main", "5", "pos", "main", "0", "0", "0",
            "0", "43", "info", "main"});
  EXPECT_EQ(lines(m, "main"),
            concat({kCreateOverlapped,
                    {"main s WM_SHOWWINDOW 1", "main s WM_WINDOWPOSCHANGING 0x43", "main s WM_WINDOWPOSCHANGED 0x1803",
                     "main s WM_ACTIVATEAPP 1", "main s WM_NCACTIVATE 1", "main s WM_ACTIVATE 1 -",
                     "main s WM_SETFOCUS -", "main s WM_WINDOWPOSCHANGING 0x43", "main s WM_WINDOWPOSCHANGED 0x1803",
                     "main s WM_GETTEXT"}}));
  auto info = lines(m, "info");
  ASSERT_EQ(info.size(), 1u);
  EXPECT_NE(info[0].find("visible=0"), std::string::npos) << info[0];
}

// A change of state (SWP_STATECHANGED, 0x8000) gets a new frame and the
// window's limits; DefWindowProc's WM_WINDOWPOSCHANGED tells WM_MOVE and
// WM_SIZE; activation follows the change. A minimized window gives up the
// focus before another is activated.
TEST(WindowMessages, MinimizeMaximizeAndRestore) {
  const Seq kMinimized = {"main s WM_WINDOWPOSCHANGING 0x8030", "main s WM_GETMINMAXINFO",
                          "main s WM_NCCALCSIZE 1", "main s WM_WINDOWPOSCHANGED 0x8030",
                          "main s WM_MOVE -32000,-32000", "main s WM_SIZE 1 0x0"};
  const Seq kRestored = {"main s WM_WINDOWPOSCHANGING 0x8020", "main s WM_GETMINMAXINFO",
                         "main s WM_NCCALCSIZE 1", "main s WM_WINDOWPOSCHANGED 0x8020",
                         "main s WM_MOVE 14,43", "main s WM_SIZE 0 292x173"};
  const Seq kMaximized = {"main s WM_GETMINMAXINFO", "main s WM_WINDOWPOSCHANGING 0x8020",
                          "main s WM_GETMINMAXINFO", "main s WM_NCCALCSIZE 1",
                          "main s WM_WINDOWPOSCHANGED 0x8020", "main s WM_MOVE 0,19",
                          "main s WM_SIZE 2 1024x719"};
  const Seq kActivated = {"main s WM_ACTIVATEAPP 1", "main s WM_NCACTIVATE 1", "main s WM_ACTIVATE 1 -",
                          "main s WM_SETFOCUS -"};
  struct Case {
    const char* name;
    std::vector<std::string> args;
    Seq expected;
  };
  const Case cases[] = {
      {"minimized, then restored",
       {"window", "main", "visible", "log", "go", "show", "main", "6", "show", "main", "9"},
       concat({kMinimized,
               {"main s WM_NCACTIVATE 0", "main s WM_ACTIVATE 0 min -", "main s WM_ACTIVATEAPP 0",
                "main s WM_KILLFOCUS -", "main s WM_QUERYOPEN"},
               kRestored, kActivated})},
      {"maximized, then restored",
       {"window", "main", "visible", "log", "go", "show", "main", "3", "show", "main", "9"},
       concat({kMaximized, kRestored})},
      {"a hidden window maximized: no WM_SHOWWINDOW with a change of state",
       {"window", "main", "log", "go", "show", "main", "3"},
       concat({{kMaximized.begin(), kMaximized.begin() + 1}, {"main s WM_WINDOWPOSCHANGING 0x8060"},
               {kMaximized.begin() + 2, kMaximized.begin() + 4}, {"main s WM_WINDOWPOSCHANGED 0x8060"},
               {kMaximized.begin() + 5, kMaximized.end()}, kActivated})},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    desktest::Machine m;
    start(m, c.args);
    EXPECT_EQ(after(m, "go", {"main"}), c.expected);
  }
  // Minimizing the active window with another of its thread visible: the
  // focus goes before the other is activated.
  desktest::Machine m;
  start(m, {"window", "b", "visible", "window", "main", "visible", "log", "go", "show", "main", "6",
            "info", "main", "state"});
  EXPECT_EQ(after(m, "go", {"main", "b"}),
            concat({kMinimized,
                    {"main s WM_NCACTIVATE 0", "main s WM_ACTIVATE 0 min b", "main s WM_KILLFOCUS -",
                     "b s WM_WINDOWPOSCHANGING 0x3", "b s WM_WINDOWPOSCHANGED 0x1803",
                     "b s WM_NCACTIVATE 1", "b s WM_ACTIVATE 1 main", "b s WM_SETFOCUS -",
                     "main s WM_GETTEXT"}}));
  EXPECT_EQ(lines(m, "state"), Seq{"state active=b focus=b foreground=b"});
  auto info = lines(m, "info");
  ASSERT_EQ(info.size(), 1u);
  EXPECT_NE(info[0].find("rect=-32000,-32000,-31840,-31976 client=0x0 visible=1 iconic=1"),
            std::string::npos)
      << info[0];
}

TEST(WindowMessages, DestroyHidesDeactivatesThenDestroysTheWindowThenItsChildren) {
  desktest::Machine m;
  start(m, {"window", "keep", "window", "main", "visible", "window", "kid", "child:main:1",
            "window", "grandkid", "child:kid:2", "log", "destroying", "destroy", "main"});
  EXPECT_EQ(after(m, "destroying"),
            (Seq{"main s WM_WINDOWPOSCHANGING 0x97", "main s WM_WINDOWPOSCHANGED 0x1897",
                 "main s WM_NCACTIVATE 0", "main s WM_ACTIVATE 0 -", "main s WM_ACTIVATEAPP 0",
                 "keep s WM_ACTIVATEAPP 0",  // every top-level window of the thread hears it
                 "main s WM_KILLFOCUS -", "main s WM_DESTROY", "kid s WM_DESTROY",
                 "grandkid s WM_DESTROY", "grandkid s WM_NCDESTROY", "kid s WM_NCDESTROY",
                 "main s WM_NCDESTROY"}));
}

TEST(WindowMessages, DestroyingAFocusedChildGivesTheFocusToItsParentFirst) {
  desktest::Machine m;
  // In its WM_NCDESTROY the child is no longer its parent's.
  start(m, {"window", "main", "visible", "window", "kid", "visible", "child:main:7", "on", "kid", "130",
            "where:main", "on", "kid", "2", "where:main", "focus", "kid", "log", "destroying",
            "destroy", "kid"});
  EXPECT_EQ(after(m, "destroying"),
            (Seq{"main s WM_PARENTNOTIFY WM_DESTROY", "kid s WM_SHOWWINDOW 0",
                 "kid s WM_WINDOWPOSCHANGING 0x97", "kid s WM_WINDOWPOSCHANGED 0x1897",
                 "kid s WM_KILLFOCUS main", "main s WM_SETFOCUS kid", "kid s WM_DESTROY",
                 "kid where parent=main listed=1", "kid s WM_NCDESTROY", "kid where parent=- listed=0"}));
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
  ASSERT_GE(a.size(), 21u);
  EXPECT_EQ(Seq(a.end() - 21, a.end()),
            (Seq{"A s WM_WINDOWPOSCHANGING 0x8030", "A s WM_GETMINMAXINFO", "A s WM_NCCALCSIZE 1",
                 "A s WM_WINDOWPOSCHANGED 0x8030", "A s WM_MOVE -32000,-32000", "A s WM_SIZE 1 0x0",
                 "A s WM_NCACTIVATE 0", "A s WM_ACTIVATE 0 min -", "A s WM_ACTIVATEAPP 0",
                 "A s WM_KILLFOCUS -", "A s WM_QUERYOPEN", "A s WM_WINDOWPOSCHANGING 0x8020",
                 "A s WM_GETMINMAXINFO", "A s WM_NCCALCSIZE 1", "A s WM_WINDOWPOSCHANGED 0x8020",
                 "A s WM_MOVE 14,43", "A s WM_SIZE 0 292x173", "A s WM_ACTIVATEAPP 1",
                 "A s WM_NCACTIVATE 1", "A s WM_ACTIVATE 1 -", "A s WM_SETFOCUS -"}));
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
                     "main p WM_CLOSE", "main s WM_WINDOWPOSCHANGING 0x97",
                     "main s WM_WINDOWPOSCHANGED 0x1897"},
                    kDeactivate, {"main s WM_DESTROY", "main s WM_NCDESTROY"}}));
  EXPECT_TRUE(windows(m, pid).empty());
}

// A person finds windows by their title and a program's main window by the
// program, as FindWindow and FindProcessMainWindow do.
TEST(DeskWindowVerbs, ByTitleAndTheMainWindowOfAProgram) {
  desktest::Machine m;
  unsigned shown = start(m, {"window", "tool", "window", "Main Shown", "visible", "window", "kid", "child:Main Shown:3"});
  unsigned hidden = start(m, {"window", "behind", "window", "in front"});
  auto hwnd_of = [&](unsigned pid, const std::string& title) {
    for (auto& w : windows(m, pid))
      if (w["title"] == title) return w["hwnd"].get<std::string>();
    return std::string();
  };
  const std::string main = hwnd_of(shown, "Main Shown");
  ASSERT_FALSE(main.empty());

  auto titled = nlohmann::json::parse(m.must({"--json", "windows", "--title", "main shown"}));
  ASSERT_EQ(titled.size(), 1u);
  EXPECT_EQ(titled[0]["hwnd"], main);
  EXPECT_EQ(m.must({"wait", "window", "--title", "MAIN SHOWN", "--timeout", "5"}), main + "\n");
  desktest::Result none = m.desk({"wait", "window", "--title", "nobody", "--timeout", "0.05"});
  EXPECT_EQ(none.status, 124);
  EXPECT_EQ(none.err, "desk: no window titled \"nobody\" appeared within 0.05 s\n");
  EXPECT_EQ(m.desk({"wait", "window"}).status, 2);

  // The visible window without an owner; a program whose windows are all
  // hidden has the first one in Z order.
  EXPECT_EQ(m.must({"main-window", std::to_string(shown)}), main + "\n");
  EXPECT_EQ(m.must({"main-window", std::to_string(hidden)}), hwnd_of(hidden, "in front") + "\n");
  const std::pair<std::string, std::string> refused[] = {
      {"WinProbe.exe", "several programs named WinProbe.exe have a main window (processes "},
      {"nosuch.exe", "no program named nosuch.exe runs in the machine"},
      {"99999", "no program with process id 99999 runs in the machine"},
  };
  for (auto& [who, why] : refused) {
    desktest::Result r = m.desk({"main-window", who});
    EXPECT_EQ(r.status, 1) << who;
    EXPECT_NE(r.err.find(why), std::string::npos) << r.err;
  }
  m.must({"kill", std::to_string(hidden)});
  EXPECT_EQ(m.must({"main-window", "winprobe.exe"}), main + "\n");
}

TEST(Processes, AKilledProcessLeavesNoWindowOrTimerBehind) {
  desktest::Machine m;
  m.must({"install", MODLIB_A, "C:\\Tests\\modtest.dll"});
  unsigned keep = start(m, {"window", "keeper"});
  unsigned victim = start(m, {"window", "victim", "visible", "window", "kid", "child:victim:1",
                              "timer", "victim", "1", "500", "threadtimer", "700", "hook",
                              "C:\\Tests\\modtest.dll"});
  EXPECT_EQ(windows(m, victim).size(), 2u);
  EXPECT_NE(m.must({"hooks"}), "no hooks\n");
  m.must({"kill", std::to_string(victim)});
  EXPECT_TRUE(windows(m, victim).empty());
  EXPECT_EQ(m.must({"hooks"}), "no hooks\n");
  auto all = windows(m);
  ASSERT_EQ(all.size(), 1u);
  EXPECT_EQ(all[0]["pid"], keep);
  // Its timers are gone: an advance fires nothing and does not wait for it.
  const size_t before = m.trace().size();
  m.must({"clock", "advance", "5000"});
  EXPECT_EQ(m.trace().size(), before);
}

// ---- activation and focus ------------------------------------------------------

// A hidden window's first activating show: the position change, then the
// activation (WM_ACTIVATEAPP with the first window of its thread), and the
// focus from DefWindowProc's WM_ACTIVATE.
Seq shown_active(const std::string& w, const std::string& previous, bool app,
                 const std::string& lost_focus = "-") {
  Seq s = {w + " s WM_SHOWWINDOW 1", w + " s WM_WINDOWPOSCHANGING 0x43", w + " s WM_WINDOWPOSCHANGED 0x1843"};
  if (app) s.push_back(w + " s WM_ACTIVATEAPP 1");
  s.insert(s.end(), {w + " s WM_NCACTIVATE 1", w + " s WM_ACTIVATE 1 " + previous,
                     w + " s WM_SETFOCUS " + lost_focus});
  return s;
}

Seq created(const std::string& w) {
  return {w + " s WM_GETMINMAXINFO", w + " s WM_NCCREATE", w + " s WM_NCCALCSIZE 0", w + " s WM_CREATE"};
}

TEST(Activation, MessageSequences) {
  struct Case {
    const char* name;
    std::vector<std::string> args;
    std::vector<std::string> windows;  // whose lines, after the "go" line
    Seq expected;
  };
  const Case cases[] = {
      {"showing a window activates it, with its application",
       {"log", "go", "window", "main", "visible"},
       {"main"},
       concat({kCreateOverlapped, shown_active("main", "-", true)})},
      {"the window losing activation to another of its thread, and back: brought to the top first",
       {"window", "a", "visible", "log", "go", "window", "b", "visible", "activate", "a"},
       {"a", "b"},
       concat({created("b"),
               {"b s WM_SHOWWINDOW 1", "b s WM_WINDOWPOSCHANGING 0x43", "b s WM_WINDOWPOSCHANGED 0x1843",
                "a s WM_NCACTIVATE 0", "a s WM_ACTIVATE 0 b", "b s WM_NCACTIVATE 1", "b s WM_ACTIVATE 1 a",
                "a s WM_KILLFOCUS b", "b s WM_SETFOCUS a",
                // a again
                "b s WM_NCACTIVATE 0", "b s WM_ACTIVATE 0 a", "a s WM_WINDOWPOSCHANGING 0x3",
                "a s WM_WINDOWPOSCHANGED 0x1803", "a s WM_NCACTIVATE 1", "a s WM_ACTIVATE 1 b",
                "b s WM_KILLFOCUS a", "a s WM_SETFOCUS b"}})},
      {"SetFocus on another top-level window activates it; the same one twice does nothing",
       {"window", "a", "visible", "window", "b", "visible", "log", "go", "focus", "a", "focus", "a", "state"},
       {"a", "b", "state"},
       {"b s WM_NCACTIVATE 0", "b s WM_ACTIVATE 0 a", "a s WM_WINDOWPOSCHANGING 0x3",
        "a s WM_WINDOWPOSCHANGED 0x1803", "a s WM_NCACTIVATE 1", "a s WM_ACTIVATE 1 b", "b s WM_KILLFOCUS a",
        "a s WM_SETFOCUS b", "state active=a focus=a foreground=a"}},
      {"SetActiveWindow(popup): brought to the top with SWP_NOSIZE|SWP_NOMOVE",
       {"window", "pop", "popup", "window", "main", "visible", "show", "pop", "4", "log", "go", "setactive",
        "pop"},
       {"pop", "main"},
       {"main s WM_NCACTIVATE 0", "main s WM_ACTIVATE 0 pop", "pop s WM_WINDOWPOSCHANGING 0x3",
        "pop s WM_WINDOWPOSCHANGED 0x1803", "pop s WM_NCACTIVATE 1", "pop s WM_ACTIVATE 1 main",
        "main s WM_KILLFOCUS pop", "pop s WM_SETFOCUS main"}},
      {"SetActiveWindow on a hidden window activates it",
       {"window", "main", "visible", "window", "hid", "log", "go", "setactive", "hid", "state"},
       {"main", "hid", "state"},
       {"main s WM_NCACTIVATE 0", "main s WM_ACTIVATE 0 hid", "hid s WM_NCACTIVATE 1",
        "hid s WM_ACTIVATE 1 main", "main s WM_KILLFOCUS hid", "hid s WM_SETFOCUS main",
        "state active=hid focus=hid foreground=hid"}},
      {"SetFocus on a child of an inactive window: the window is activated, then the child has the focus",
       {"window", "a", "visible", "window", "kid", "visible", "child:a:3", "window", "b", "visible", "log",
        "go", "focus", "kid"},
       {"a", "b", "kid"},
       {"b s WM_NCACTIVATE 0", "b s WM_ACTIVATE 0 a", "a s WM_WINDOWPOSCHANGING 0x3",
        "a s WM_WINDOWPOSCHANGED 0x1803", "a s WM_NCACTIVATE 1", "a s WM_ACTIVATE 1 b", "b s WM_KILLFOCUS a",
        "a s WM_SETFOCUS b", "a s WM_KILLFOCUS kid", "kid s WM_SETFOCUS a"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    desktest::Machine m;
    start(m, c.args);
    EXPECT_EQ(after(m, "go", c.windows), c.expected);
  }
}

// The CBT hook hears of each operation first, at Windows' points, and can refuse it.
TEST(Activation, CbtHookSeesCreationActivationFocusMinMaxAndDestruction) {
  desktest::Machine m;
  start(m, {"cbt", "window", "main", "visible", "show", "main", "6", "show", "main", "9", "destroy", "main"});
  EXPECT_EQ(after(m, "cbt CREATEWND main", {"main", "cbt"}),
            (Seq{"main s WM_GETMINMAXINFO", "main s WM_NCCREATE", "main s WM_NCCALCSIZE 0", "main s WM_CREATE",
                 "main s WM_SHOWWINDOW 1", "main s WM_WINDOWPOSCHANGING 0x43", "main s WM_WINDOWPOSCHANGED 0x1843",
                 "cbt ACTIVATE main -", "main s WM_ACTIVATEAPP 1", "main s WM_NCACTIVATE 1",
                 "main s WM_ACTIVATE 1 -", "cbt SETFOCUS main -", "main s WM_SETFOCUS -",
                 // minimized
                 "cbt MINMAX main 6", "main s WM_WINDOWPOSCHANGING 0x8030", "main s WM_GETMINMAXINFO",
                 "main s WM_NCCALCSIZE 1", "main s WM_WINDOWPOSCHANGED 0x8030", "main s WM_MOVE -32000,-32000",
                 "main s WM_SIZE 1 0x0", "main s WM_NCACTIVATE 0", "main s WM_ACTIVATE 0 min -",
                 "main s WM_ACTIVATEAPP 0", "cbt SETFOCUS - main", "main s WM_KILLFOCUS -",
                 // restored
                 "cbt MINMAX main 9", "main s WM_QUERYOPEN", "main s WM_WINDOWPOSCHANGING 0x8020",
                 "main s WM_GETMINMAXINFO", "main s WM_NCCALCSIZE 1", "main s WM_WINDOWPOSCHANGED 0x8020",
                 "main s WM_MOVE 14,43", "main s WM_SIZE 0 292x173", "cbt ACTIVATE main -",
                 "main s WM_ACTIVATEAPP 1", "main s WM_NCACTIVATE 1", "main s WM_ACTIVATE 1 -",
                 "cbt SETFOCUS main -", "main s WM_SETFOCUS -",
                 // destroyed
                 "cbt DESTROYWND main", "main s WM_WINDOWPOSCHANGING 0x97", "main s WM_WINDOWPOSCHANGED 0x1897",
                 "main s WM_NCACTIVATE 0", "main s WM_ACTIVATE 0 -", "main s WM_ACTIVATEAPP 0",
                 "cbt SETFOCUS - main", "main s WM_KILLFOCUS -", "main s WM_DESTROY", "main s WM_NCDESTROY"}));
  struct Refusal {
    const char* code;
    std::vector<std::string> args;
    std::string line;  // what shows the operation did not happen
  };
  for (const Refusal& r : {Refusal{"3", {"window", "main"}, "main create failed"},
                           Refusal{"1", {"window", "main", "visible", "show", "main", "6", "info", "main"},
                                   "iconic=0"},
                           Refusal{"5", {"window", "main", "visible", "state"}, "state active=- focus=-"},
                           Refusal{"4", {"window", "main", "destroy", "main", "info", "main"}, "ok=1"}}) {
    SCOPED_TRACE(r.code);
    desktest::Machine mr;
    std::vector<std::string> args = {"cbt", std::string("refuse:") + r.code};
    args.insert(args.end(), r.args.begin(), r.args.end());
    start(mr, args);
    Seq all = mr.trace();
    EXPECT_TRUE(std::any_of(all.begin(), all.end(), [&](const std::string& l) { return l.find(r.line) != std::string::npos; }))
        << testing::PrintToString(all);
  }
}

TEST(Activation, AcrossProcessesAndFromDesk) {
  desktest::Machine m;
  start(m, {"window", "one", "visible"});
  start(m, {"window", "two", "visible"});
  std::string one = m.must({"wait", "window", "--class", "WinProbe", "--title", "one"});
  one.pop_back();
  auto fg = nlohmann::json::parse(m.must({"--json", "foreground"}));
  std::string two = m.must({"wait", "window", "--class", "WinProbe", "--title", "two"});
  two.pop_back();
  EXPECT_EQ(fg["hwnd"], two);
  EXPECT_EQ(fg["focus"], two);
  // A click on "one" from the desk: WA_CLICKACTIVE there, "two" deactivated in its process.
  m.must({"activate", one});
  m.must({"wait", "idle", "--timeout", "30"});
  auto tail = [&](const std::string& w, size_t n) {
    Seq all = lines(m, w);
    return Seq(all.end() - static_cast<ptrdiff_t>(std::min(n, all.size())), all.end());
  };
  EXPECT_EQ(tail("two", 4), (Seq{"two s WM_NCACTIVATE 0", "two s WM_ACTIVATE 0 -",
                                 "two s WM_ACTIVATEAPP 0", "two s WM_KILLFOCUS -"}));
  EXPECT_EQ(tail("one", 6),
            (Seq{"one s WM_WINDOWPOSCHANGING 0x3", "one s WM_WINDOWPOSCHANGED 0x1803",
                 "one s WM_ACTIVATEAPP 1", "one s WM_NCACTIVATE 1", "one s WM_ACTIVATE 2 -",
                 "one s WM_SETFOCUS -"}));
  EXPECT_EQ(nlohmann::json::parse(m.must({"--json", "foreground"}))["hwnd"], one);
  // Minimizing the active window hands activation to the next one in Z order.
  m.must({"minimize", one});
  m.must({"wait", "idle", "--timeout", "30"});
  EXPECT_EQ(nlohmann::json::parse(m.must({"--json", "foreground"}))["hwnd"], two);
  EXPECT_EQ(tail("two", 2), (Seq{"two s WM_ACTIVATE 1 -", "two s WM_SETFOCUS -"}));
  // A close request as Alt+F4 gives ends in WM_CLOSE and the window's end.
  m.must({"close", two});
  m.must({"wait", "gone", two, "--timeout", "10"});
  Seq closing = lines(m, "two");
  EXPECT_NE(std::find(closing.begin(), closing.end(), "two p WM_SYSCOMMAND f060"), closing.end());
  EXPECT_NE(std::find(closing.begin(), closing.end(), "two s WM_CLOSE"), closing.end());
}

// The taskbar is the shell's window: a press on it takes the foreground. A
// window's task button brings it up, and minimizes it when it was the active
// window as the button was pressed.
TEST(Activation, ThePressOnTheTaskbarTakesTheForeground) {
  desktest::Machine m;
  start(m, {"window", "main", "visible"});
  std::string main = m.must({"wait", "window", "--class", "WinProbe", "--title", "main"});
  main.pop_back();
  auto foreground = [&] { return nlohmann::json::parse(m.must({"--json", "foreground"}))["hwnd"]; };
  m.must({"mouse", "move", "600", "753"});  // the taskbar, beside the one task button
  m.must({"trace", "--clear"});
  m.must({"mouse", "click", "600", "753"});
  EXPECT_EQ(lines(m, "main"), (Seq{"main s WM_NCACTIVATE 0", "main s WM_ACTIVATE 0 -", "main s WM_ACTIVATEAPP 0",
                                   "main s WM_KILLFOCUS -"}));
  EXPECT_TRUE(foreground().is_null());
  m.must({"clock", "advance", "1000"});  // not a double click
  m.must({"mouse", "click", "150", "753"});
  m.must({"wait", "idle", "--timeout", "30"});
  EXPECT_EQ(foreground(), main);
  m.must({"clock", "advance", "1000"});
  m.must({"mouse", "click", "150", "753"});
  m.must({"wait", "idle", "--timeout", "30"});
  EXPECT_NE(m.must({"window", main}).find("WS_MINIMIZE"), std::string::npos);
}

// RedrawWindow with RDW_ALLCHILDREN repaints the children too; without it,
// or with RDW_NOCHILDREN, only the window itself.
TEST(WindowMessages, RedrawWindowReachesTheChildrenWithAllChildren) {
  struct Case {
    const char* flags;  // RDW_INVALIDATE|RDW_UPDATENOW and ...
    Seq expected;
  };
  const Case cases[] = {
      {"0x181", {"main painted", "kid painted"}},  // RDW_ALLCHILDREN
      {"0x101", {"main painted"}},
      {"0x141", {"main painted"}},  // RDW_NOCHILDREN
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.flags);
    desktest::Machine m;
    start(m, {"window", "main", "visible", "window", "kid", "visible", "child:main:5", "on", "main", "1025",
              std::string("redraw:") + c.flags, "on", "main", "15", "say:main painted", "on", "kid", "15",
              "say:kid painted"});
    std::string main = m.must({"wait", "window", "--class", "WinProbe", "--title", "main"});
    main.pop_back();
    m.must({"wait", "idle", "--timeout", "30"});
    m.must({"trace", "--clear"});
    m.must({"post", main, "1025", "0", "0"});
    m.must({"wait", "idle", "--timeout", "30"});
    Seq painted;
    for (auto& l : m.trace())
      if (l.find(" painted") != std::string::npos) painted.push_back(l);
    EXPECT_EQ(painted, c.expected);
  }
}

// ---- modal loops: dialog boxes and popup menus -------------------------------

// The owner is disabled before the dialog is made; the dialog (its procedure
// sees WM_SETFONT first) is shown, then activated, and its first control
// takes the focus. EndDialog enables the owner before the dialog is hidden,
// so activation goes back to it.
TEST(ModalLoops, DialogBoxDisablesTheOwnerFirstAndActivatesItAgainAtTheEnd) {
  desktest::Machine m;
  start(m, {"window", "owner", "visible", "on", "dlg", "272", "post:dlg:1025:0", "on", "dlg", "1025",
            "enddialog:7", "log", "go", "dialog", "dlg", "owner"});
  EXPECT_EQ(after(m, "go", {"owner", "dlg", "ok", "dialog"}),
            (Seq{"owner s WM_CANCELMODE", "owner s WM_KILLFOCUS -", "owner s WM_ENABLE 0",
                 "dlg s WM_SETFONT", "dlg s WM_INITDIALOG", "dlg s WM_SHOWWINDOW 1",
                 "dlg s WM_WINDOWPOSCHANGING 0x43", "dlg s WM_WINDOWPOSCHANGED 0x1843",
                 "owner s WM_NCACTIVATE 0", "owner s WM_ACTIVATE 0 dlg", "dlg s WM_NCACTIVATE 1",
                 "dlg s WM_ACTIVATE 1 owner", "ok s WM_SETFOCUS -",
                 // EndDialog
                 "dlg s WM_USER+1 0 0", "owner s WM_ENABLE 1", "ok s WM_KILLFOCUS dlg", "dlg s WM_SETFOCUS ok",
                 "dlg s WM_WINDOWPOSCHANGING 0x97", "dlg s WM_WINDOWPOSCHANGED 0x1897", "dlg s WM_NCACTIVATE 0",
                 "dlg s WM_ACTIVATE 0 owner", "owner s WM_WINDOWPOSCHANGING 0x3",
                 "owner s WM_WINDOWPOSCHANGED 0x1803", "owner s WM_NCACTIVATE 1", "owner s WM_ACTIVATE 1 dlg",
                 "dlg s WM_KILLFOCUS owner", "owner s WM_SETFOCUS dlg",
                 // the loop ends; the hidden dialog goes
                 "dlg s WM_DESTROY", "ok s WM_DESTROY", "ok s WM_NCDESTROY", "dlg s WM_NCDESTROY",
                 "dialog dlg result 7"}));
}

// WM_QUIT ends a modal loop and is posted again for the program's own loop;
// no window of the modal loop is handed it.
TEST(ModalLoops, QuitEndsDialogsAndMenusAndReachesTheOuterLoop) {
  struct Case {
    const char* name;
    std::vector<std::string> args;
    std::string result;
  };
  const Case cases[] = {
      {"a dialog box", {"window", "owner", "on", "dlg", "272", "quit:3", "dialog", "dlg", "owner"},
       "dialog dlg result 0"},
      {"a popup menu", {"window", "owner", "on", "owner", "0x211", "quit:3", "popup", "owner"}, "popup result 1"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    desktest::Machine m;
    unsigned pid = start(m, c.args);
    EXPECT_EQ(m.must({"wait", "exit", "--timeout", "20", std::to_string(pid)}),
              "process " + std::to_string(pid) + " ended with exit code 3\n");
    Seq all = m.trace();
    auto result = std::find(all.begin(), all.end(), c.result);
    ASSERT_NE(result, all.end()) << testing::PrintToString(all);
    EXPECT_EQ(all.back(), "quit 3");
    for (auto& l : all) EXPECT_EQ(l.find("WM_QUIT"), std::string::npos) << l;
  }
}

TEST(ModalLoops, PopupMenuMessagesAndTheWaysItEnds) {
  const Seq kOpen = {"owner s WM_ENTERMENULOOP 1", "owner s WM_INITMENU", "owner s WM_INITMENUPOPUP 0"};
  const Seq kClose = {"owner s WM_CAPTURECHANGED -", "owner s WM_UNINITMENUPOPUP",
                      "owner s WM_MENUSELECT ffff0000", "owner s WM_EXITMENULOOP 1", "popup result 1"};
  struct Case {
    const char* name;
    std::vector<std::string> reaction;  // "on owner MSG ACTION"
    Seq expected;
  };
  const Case cases[] = {
      {"EndMenu in WM_ENTERMENULOOP", {"0x211", "endmenu"}, concat({kOpen, kClose})},
      {"EndMenu in WM_INITMENU", {"0x116", "endmenu"}, concat({kOpen, kClose})},
      {"EndMenu in WM_INITMENUPOPUP", {"0x117", "endmenu"}, concat({kOpen, kClose})},
      {"EndMenu when the loop is idle", {"0x121", "endmenu"}, concat({kOpen, {"owner s WM_ENTERIDLE 2"}, kClose})},
      {"WM_CANCELMODE when the loop is idle", {"0x121", "cancelmode:owner"},
       concat({kOpen,
               {"owner s WM_ENTERIDLE 2", "owner s WM_CANCELMODE", "owner s WM_CAPTURECHANGED -",
                "owner s WM_UNINITMENUPOPUP", "owner s WM_MENUSELECT ffff0000", "owner s WM_EXITMENULOOP 1",
                "popup result 1"}})},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    desktest::Machine m;
    start(m, {"window", "owner", "visible", "on", "owner", c.reaction[0], c.reaction[1], "log", "go", "popup",
              "owner"});
    EXPECT_EQ(after(m, "go", {"owner", "popup"}), c.expected);
  }
  // Chosen with the desk's pointer: the selection as it moves, onto the
  // submenu's item (whose press opens it: pointing alone waits for the menu
  // show delay), then onto the item, whose release chooses it; the loop is
  // idle after each step of the pointer.
  desktest::Machine m;
  start(m, {"window", "owner", "visible", "log", "go", "popup", "owner"});
  m.must({"menu", "open", "More"});
  m.must({"wait", "idle", "--timeout", "30"});
  m.must({"menu", "choose", "Two"});
  m.must({"wait", "idle", "--timeout", "30"});
  EXPECT_EQ(after(m, "go", {"owner", "popup"}),
            concat({kOpen,
                    {"owner s WM_ENTERIDLE 2", "owner s WM_MENUSELECT 00900001", "owner s WM_ENTERIDLE 2",
                     "owner s WM_INITMENUPOPUP 1", "owner s WM_ENTERIDLE 2", "owner s WM_ENTERIDLE 2",
                     "owner s WM_MENUSELECT 00800065", "owner s WM_ENTERIDLE 2", "owner s WM_ENTERIDLE 2",
                     "owner s WM_CAPTURECHANGED -",
                     "owner s WM_UNINITMENUPOPUP", "owner s WM_UNINITMENUPOPUP", "owner s WM_MENUSELECT ffff0000",
                     "owner s WM_EXITMENULOOP 1", "popup result 1", "owner p WM_COMMAND 101 0"}}));
}

// A submenu opens when the pointer has rested on its item for the menu show
// delay (SPI_GETMENUSHOWDELAY, on the machine's clock), not when the pointer
// only passes over it; a click on the item opens it at once.
TEST(ModalLoops, ASubmenuOpensAfterTheShowDelayOrAtOnceWhenClicked) {
  desktest::Machine m;
  start(m, {"window", "owner", "visible", "log", "go", "popup", "owner"});
  auto items = [&] { return nlohmann::json::parse(m.must({"--json", "menu"})); };
  auto at = [&](const std::string& text) {
    for (const auto& i : items())
      if (i["text"] == text) {
        const auto& r = i["rect"];
        return std::vector<std::string>{std::to_string((r[0].get<int>() + r[2].get<int>()) / 2),
                                        std::to_string((r[1].get<int>() + r[3].get<int>()) / 2)};
      }
    return std::vector<std::string>{"-1", "-1"};
  };
  auto opened = [&] {
    Seq s = after(m, "go", {"owner"});
    return std::count(s.begin(), s.end(), "owner s WM_INITMENUPOPUP 1");
  };
  const std::vector<std::string> more = at("More"), one = at("One");

  m.must({"mouse", "move", more[0], more[1]});
  m.must({"clock", "advance", "399"});
  EXPECT_EQ(opened(), 0);
  EXPECT_EQ(items().size(), 2u);
  // Passing on before the delay is over: nothing opens.
  m.must({"mouse", "move", one[0], one[1]});
  m.must({"clock", "advance", "1000"});
  EXPECT_EQ(opened(), 0);
  // Resting for the whole delay, moving within the item, opens it.
  m.must({"mouse", "move", more[0], more[1]});
  m.must({"clock", "advance", "200"});
  m.must({"mouse", "move", std::to_string(std::stoi(more[0]) + 3), more[1]});
  m.must({"clock", "advance", "200"});
  EXPECT_EQ(opened(), 1);
  EXPECT_EQ(items().size(), 3u) << "One, More and Two";

  // Away and back, then a click: open at once, without the clock moving.
  m.must({"mouse", "move", one[0], one[1]});
  EXPECT_EQ(items().size(), 2u);
  m.must({"mouse", "click", more[0], more[1]});
  EXPECT_EQ(opened(), 2);
  EXPECT_EQ(items().size(), 3u);
  Seq moves = after(m, "go", {"owner s WM_MENUSELECT"});
  EXPECT_EQ(moves, (Seq{"owner s WM_MENUSELECT 00900001", "owner s WM_MENUSELECT 00800064",
                        "owner s WM_MENUSELECT 00900001", "owner s WM_MENUSELECT 00800064",
                        "owner s WM_MENUSELECT 00900001"}))
      << "each move of the selection once; the click on the selected item adds none";
}

// TrackPopupMenu places the menu by the size it has after WM_INITMENUPOPUP,
// where its owner may have added items: aligned by its bottom-right corner.
TEST(ModalLoops, PopupMenuIsAlignedByItsSizeAfterInitMenuPopup) {
  desktest::Machine m;
  start(m, {"window", "owner", "visible", "on", "owner", "0x117", "grow", "popupat", "owner", "0x28"});
  m.must({"wait", "menu", "--timeout", "30"});
  m.must({"wait", "idle", "--timeout", "30"});
  auto items = nlohmann::json::parse(m.must({"--json", "menu"}));
  ASSERT_EQ(items.size(), 4u) << items.dump();
  std::string menu = items[0]["hwnd"];
  auto rect = nlohmann::json::parse(m.must({"--json", "window", menu}))["rect"];
  EXPECT_EQ(rect[2], 400) << rect.dump();
  EXPECT_EQ(rect[3], 400) << rect.dump();
  m.must({"menu", "cancel"});
}

// The user dragging a sizing border: what a drag sends, ending in the size
// asked for; a window without the border cannot be resized.
TEST(Sizing, ResizeFromDeskDragsTheBorderWithTheMouse) {
  desktest::Machine m;
  start(m, {"window", "main", "visible"});
  start(m, {"window", "pop", "visible", "popup"});
  auto hwnd = [&](const char* name) {
    std::string h = m.must({"wait", "window", "--class", "WinProbe", "--title", name});
    h.pop_back();
    return h;
  };
  std::string main = hwnd("main"), pop = hwnd("pop");
  auto r = m.desk({"resize", pop, "400", "250"});
  EXPECT_NE(r.status, 0);
  EXPECT_NE(r.err.find("no sizing border"), std::string::npos) << r.err;
  m.must({"activate", main});  // above the popup, where the pointer will be
  m.must({"wait", "idle", "--timeout", "30"});
  m.must({"trace", "--clear"});
  m.must({"resize", main, "400", "250"});
  EXPECT_EQ(nlohmann::json::parse(m.must({"--json", "window", main}))["rect"], (nlohmann::json{10, 20, 410, 270}));
  Seq seq = lines(m, "main");
  ASSERT_GE(seq.size(), 12u);
  // Pressed on the corner: the size loop; each move sizes; released: the end.
  EXPECT_EQ(Seq(seq.begin(), seq.begin() + 9),
            (Seq{"main s WM_NCHITTEST 309,219", "main s WM_SETCURSOR 17 WM_MOUSEMOVE",
                 "main p WM_NCMOUSEMOVE 17 309,219", "main s WM_NCHITTEST 309,219",
                 "main s WM_SETCURSOR 17 WM_LBUTTONDOWN",
                 "main p WM_NCLBUTTONDOWN 17 309,219", "main s WM_SYSCOMMAND f000", "main s WM_GETMINMAXINFO",
                 "main s WM_ENTERSIZEMOVE"}));
  EXPECT_EQ(Seq(seq.end() - 6, seq.end()),
            (Seq{"main s WM_GETMINMAXINFO", "main s WM_NCCALCSIZE 1", "main s WM_WINDOWPOSCHANGED 0x1014",
                 "main s WM_SIZE 0 392x223", "main s WM_CAPTURECHANGED -", "main s WM_EXITSIZEMOVE"}));
  EXPECT_NE(std::find(seq.begin(), seq.end(), "main s WM_SIZING 8 400x250"), seq.end());
  EXPECT_NE(m.desk({"resize", "0x7777", "10", "10"}).status, 0);
  EXPECT_NE(m.desk({"resize", "0x7777", "0", "10"}).status, 0);
}

// ---- the mouse ---------------------------------------------------------------------

// A window "main" at (10,20)-(310,220), its client area from (14,43), with a
// Button child at (10,10) 100x30 of its client area: (24,53)-(124,83) on the screen.
TEST(Mouse, ButtonAndCheckBoxClicksInWindowsOrder) {
  struct Case {
    const char* name;
    const char* style;
    std::vector<std::string> moves;  // after the press at 60,68: "x y" moves, then the release there
    Seq expected;                    // from the press on
  };
  const Case cases[] = {
      {"a push button clicked",
       "0",
       {},
       {"btn s WM_NCHITTEST 60,68", "main s WM_PARENTNOTIFY WM_LBUTTONDOWN", "btn s WM_SETCURSOR 1 WM_LBUTTONDOWN",
        "main s WM_SETCURSOR 1 WM_LBUTTONDOWN", "btn p WM_LBUTTONDOWN 1 36,15", "main s WM_KILLFOCUS btn",
        "btn s WM_SETFOCUS main", "btn s BM_SETSTATE 1", "btn p WM_LBUTTONUP 0 36,15", "btn s BM_SETSTATE 0",
        "btn s WM_CAPTURECHANGED -", "main s WM_COMMAND 7 0"}},
      {"a push button released outside it: no click",
       "0",
       {"200 68"},
       {"btn s WM_NCHITTEST 60,68", "main s WM_PARENTNOTIFY WM_LBUTTONDOWN", "btn s WM_SETCURSOR 1 WM_LBUTTONDOWN",
        "main s WM_SETCURSOR 1 WM_LBUTTONDOWN", "btn p WM_LBUTTONDOWN 1 36,15", "main s WM_KILLFOCUS btn",
        "btn s WM_SETFOCUS main", "btn s BM_SETSTATE 1", "btn p WM_MOUSEMOVE 1 176,15", "btn s BM_SETSTATE 0",
        "btn p WM_LBUTTONUP 0 176,15", "btn s WM_CAPTURECHANGED -"}},
      {"a check box clicked",
       "3",
       {},
       {"btn s WM_NCHITTEST 60,68", "main s WM_PARENTNOTIFY WM_LBUTTONDOWN", "btn s WM_SETCURSOR 1 WM_LBUTTONDOWN",
        "main s WM_SETCURSOR 1 WM_LBUTTONDOWN", "btn p WM_LBUTTONDOWN 1 36,15", "main s WM_KILLFOCUS btn",
        "btn s WM_SETFOCUS main", "btn s BM_SETSTATE 1", "btn p WM_LBUTTONUP 0 36,15", "btn s BM_SETSTATE 0",
        "btn s BM_SETCHECK 1", "btn s WM_CAPTURECHANGED -", "main s WM_COMMAND 7 0"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    desktest::Machine m;
    start(m, {"window", "main", "visible", "window", "btn", std::string("button:main:7:") + c.style});
    m.must({"mouse", "move", "60", "68"});
    m.must({"trace", "--clear"});
    m.must({"mouse", "down", "60", "68"});
    for (const auto& mv : c.moves) m.must({"mouse", "move", mv.substr(0, mv.find(' ')), mv.substr(mv.find(' ') + 1)});
    const std::string x = c.moves.empty() ? "60" : c.moves.back().substr(0, c.moves.back().find(' '));
    m.must({"mouse", "up", x, "68"});
    // How often the button is drawn (the parent asked for its colours) is the look's matter.
    Seq seq;
    for (auto& l : m.trace())
      if ((l.rfind("btn ", 0) == 0 || l.rfind("main ", 0) == 0) && l.find("WM_CTLCOLOR") == std::string::npos)
        seq.push_back(l);
    EXPECT_EQ(seq, c.expected);
    std::string main = m.must({"wait", "window", "--class", "WinProbe", "--title", "main"});
    main.pop_back();
    std::string controls = m.must({"controls", main});
    if (std::string(c.style) == "3") {
      EXPECT_NE(controls.find(" checked"), std::string::npos) << controls;
    }
  }
}

// Moving the pointer over a window asks it where the pointer is; a caption
// dragged moves the window in the move loop, and a click on a window behind
// activates it first.
TEST(Mouse, CaptionDragAndClickActivationInWindowsOrder) {
  desktest::Machine m;
  start(m, {"window", "main", "visible"});
  m.must({"mouse", "move", "150", "30"});
  EXPECT_EQ(lines(m, "main").back(), "main p WM_NCMOUSEMOVE 2 150,30");
  m.must({"trace", "--clear"});
  m.must({"mouse", "drag", "150", "30", "166", "46"});
  EXPECT_EQ(lines(m, "main"),
            (Seq{"main s WM_NCHITTEST 150,30", "main s WM_SETCURSOR 2 WM_LBUTTONDOWN",
                 "main p WM_NCLBUTTONDOWN 2 150,30", "main s WM_SYSCOMMAND f010", "main s WM_GETMINMAXINFO",
                 "main s WM_ENTERSIZEMOVE", "main s WM_MOVING", "main s WM_WINDOWPOSCHANGING 0x15",
                 "main s WM_WINDOWPOSCHANGED 0x815", "main s WM_MOVE 19,48", "main s WM_MOVING",
                 "main s WM_WINDOWPOSCHANGING 0x15", "main s WM_WINDOWPOSCHANGED 0x815", "main s WM_MOVE 24,53",
                 "main s WM_MOVING", "main s WM_WINDOWPOSCHANGING 0x15", "main s WM_WINDOWPOSCHANGED 0x815",
                 "main s WM_MOVE 30,59", "main s WM_CAPTURECHANGED -", "main s WM_EXITSIZEMOVE"}));
  std::string main = m.must({"wait", "window", "--class", "WinProbe", "--title", "main"});
  main.pop_back();
  EXPECT_EQ(nlohmann::json::parse(m.must({"--json", "window", main}))["rect"], (nlohmann::json{26, 36, 326, 236}));

  // Another window over it; a click on what still shows of "main" brings it up.
  start(m, {"window", "other", "visible", "move", "other", "200", "100", "300", "200"});
  m.must({"clock", "advance", "1000"});  // not a double click
  m.must({"mouse", "move", "100", "150"});
  m.must({"trace", "--clear"});
  m.must({"mouse", "click", "100", "150"});
  Seq seq = lines(m, "main");
  ASSERT_GE(seq.size(), 4u);
  EXPECT_EQ(Seq(seq.begin(), seq.begin() + 2),
            (Seq{"main s WM_NCHITTEST 100,150", "main s WM_MOUSEACTIVATE 1 WM_LBUTTONDOWN"}));
  // Activated by the click (the other thread's window is not named), then the press itself.
  auto activated = std::find(seq.begin(), seq.end(), "main s WM_ACTIVATE 2 -");
  ASSERT_NE(activated, seq.end());
  EXPECT_EQ(Seq(activated + 1, seq.end()),
            (Seq{"main s WM_SETFOCUS -", "main s WM_SETCURSOR 1 WM_LBUTTONDOWN", "main p WM_LBUTTONDOWN 1 70,91",
                 "main s WM_NCHITTEST 100,150", "main s WM_SETCURSOR 1 WM_LBUTTONUP", "main p WM_LBUTTONUP 0 70,91"}));
  EXPECT_EQ(nlohmann::json::parse(m.must({"--json", "foreground"}))["hwnd"], main);
}

// ---- keyboard input and global hooks --------------------------------------------

TEST(Keyboard, KeysReachTheFocusWindowWithTheirLParam) {
  desktest::Machine m;
  start(m, {"window", "main", "visible"});
  struct Case {
    std::vector<std::string> args;
    Seq expected;
  };
  const Case cases[] = {
      // vk and scan are independent; TranslateMessage adds WM_CHAR for a letter.
      {{"--vk", "0x41", "--scan", "0x1e"},
       {"main p WM_KEYDOWN 65 001e0001", "main p WM_CHAR 97 001e0001", "main p WM_KEYUP 65 c01e0001"}},
      {{"--down", "--vk", "0x41", "--scan", "0x99"}, {"main p WM_KEYDOWN 65 00990001", "main p WM_CHAR 97 00990001"}},
      // held: the previous-state bit
      {{"--down", "--vk", "0x41", "--scan", "0x99"}, {"main p WM_KEYDOWN 65 40990001", "main p WM_CHAR 97 40990001"}},
      {{"--up", "--vk", "0x41", "--scan", "0x99", "--extended"}, {"main p WM_KEYUP 65 c1990001"}},
      // with Alt held: system keys, the context bit set
      {{"--down", "--vk", "0x12", "--scan", "0x38"}, {"main p WM_SYSKEYDOWN 18 20380001"}},
      {{"--vk", "0x42", "--scan", "0x30"}, {"main p WM_SYSKEYDOWN 66 20300001", "main p WM_SYSKEYUP 66 e0300001"}},
      {{"--up", "--vk", "0x12", "--scan", "0x38"}, {"main p WM_SYSKEYUP 18 c0380001"}},
  };
  size_t seen = lines(m, "main").size();
  for (const auto& c : cases) {
    std::vector<std::string> a = {"key"};
    a.insert(a.end(), c.args.begin(), c.args.end());
    m.must(a);
    m.must({"wait", "idle", "--timeout", "30"});
    Seq all = lines(m, "main");
    Seq got;
    for (size_t i = seen; i < all.size(); ++i)
      if (all[i].find("WM_CHAR") != std::string::npos || all[i].find("KEY") != std::string::npos)
        got.push_back(all[i]);
    seen = all.size();
    EXPECT_EQ(got, c.expected) << c.args[c.args.size() > 2 ? 1 : 0];
  }
}

TEST(Keyboard, GlobalHookRunsInTheReceivingProcess) {
  desktest::Machine m;
  m.must({"install", MODLIB_A, "C:\\Tests\\modtest.dll"});
  // The installer: a window the hook reports to.
  unsigned installer = start(m, {"window", "hookmain", "hook", "C:\\Tests\\modtest.dll"});
  // The receiver: a second program, foreground, that never loaded the library.
  unsigned receiver = start(m, {"window", "target", "visible"});
  EXPECT_EQ(lines(m, "hook"), (Seq{"hook set 0"}));
  m.must({"key", "--vk", "0x41", "--scan", "0x1e"});
  m.must({"wait", "idle", "--timeout", "30"});
  // Called in the receiver before its window saw each key...
  auto in_receiver = m.trace(receiver);
  Seq order;
  for (auto& l : in_receiver)
    if (l.rfind("hook ", 0) == 0 || l.rfind("target p WM_KEY", 0) == 0) order.push_back(l);
  EXPECT_EQ(order, (Seq{"hook 0 vk=65 lp=001e0001", "target p WM_KEYDOWN 65 001e0001",
                        "hook 0 vk=65 lp=c01e0001", "target p WM_KEYUP 65 c01e0001"}));
  // ... and it told the installer's window.
  EXPECT_EQ(lines(m, "hookmain"),
            concat({{"hookmain s WM_GETMINMAXINFO", "hookmain s WM_NCCREATE",
                     "hookmain s WM_NCCALCSIZE 0", "hookmain s WM_CREATE"},
                    {"hookmain p WM_USER+7 65 " + std::to_string(receiver),
                     "hookmain p WM_USER+7 65 " + std::to_string(receiver)}}));
  // A hook that returns nonzero keeps the key from the window.
  m.must({"key", "--vk", "0x7B"});
  m.must({"wait", "idle", "--timeout", "30"});
  for (auto& l : m.trace(receiver)) EXPECT_EQ(l.find("WM_KEYDOWN 123"), std::string::npos) << l;
  // The installer ends: its hook goes with it and keys pass untouched.
  m.must({"kill", std::to_string(installer)});
  EXPECT_EQ(m.must({"hooks"}), "no hooks\n");
  const size_t hooks_before = lines(m, "hook").size();
  m.must({"key", "--vk", "0x42"});
  m.must({"wait", "idle", "--timeout", "30"});
  EXPECT_EQ(lines(m, "hook").size(), hooks_before);
}

TEST(Keyboard, AHookWhoseLibraryIsGoneDoesNotStopTheKey) {
  desktest::Machine m;
  m.must({"install", MODLIB_A, "C:\\Tests\\modtest.dll"});
  start(m, {"window", "hookmain", "hook", "C:\\Tests\\modtest.dll"});
  unsigned receiver = start(m, {"window", "target", "visible"});
  std::filesystem::remove(m.host("C:\\Tests\\modtest.dll"));
  m.must({"key", "--vk", "0x41"});
  m.must({"wait", "idle", "--timeout", "30"});
  Seq keys;
  for (auto& l : m.trace(receiver))
    if (l.rfind("target p WM_KEY", 0) == 0 || l.rfind("hook ", 0) == 0) keys.push_back(l);
  EXPECT_EQ(keys, (Seq{"target p WM_KEYDOWN 65 001e0001", "target p WM_KEYUP 65 c01e0001"}));
}

// Keys by name and chords as xdotool takes them, with the scan codes of the
// keyboard, and a text typed key by key with Shift where it needs it.
TEST(Keyboard, NamedKeysChordsAndTypedText) {
  desktest::Machine m;
  start(m, {"window", "main", "visible"});
  struct Case {
    std::vector<std::string> args;
    Seq expected;
  };
  const Case cases[] = {
      {{"key", "F10"}, {"main p WM_SYSKEYDOWN 121 00440001", "main p WM_SYSKEYUP 121 c0440001"}},
      {{"key", "--vk", "A"}, {"main p WM_KEYDOWN 65 001e0001", "main p WM_CHAR 97 001e0001", "main p WM_KEYUP 65 c01e0001"}},
      {{"key", "ctrl+s"},
       {"main p WM_KEYDOWN 17 001d0001", "main p WM_KEYDOWN 83 001f0001", "main p WM_CHAR 19 001f0001",
        "main p WM_KEYUP 83 c01f0001", "main p WM_KEYUP 17 c01d0001"}},
      {{"key", "Delete", "Return"},
       {"main p WM_KEYDOWN 46 01530001", "main p WM_KEYUP 46 c1530001", "main p WM_KEYDOWN 13 001c0001",
        "main p WM_CHAR 13 001c0001", "main p WM_KEYUP 13 c01c0001"}},
      {{"type", "A!"},
       {"main p WM_KEYDOWN 16 002a0001", "main p WM_KEYDOWN 65 001e0001", "main p WM_CHAR 65 001e0001",
        "main p WM_KEYUP 65 c01e0001", "main p WM_KEYUP 16 c02a0001", "main p WM_KEYDOWN 16 002a0001",
        "main p WM_KEYDOWN 49 00020001", "main p WM_CHAR 33 00020001", "main p WM_KEYUP 49 c0020001",
        "main p WM_KEYUP 16 c02a0001"}},
  };
  size_t seen = lines(m, "main").size();
  for (const auto& c : cases) {
    m.must(c.args);
    m.must({"wait", "idle", "--timeout", "30"});
    Seq all = lines(m, "main"), got;
    for (size_t i = seen; i < all.size(); ++i)
      if (all[i].find("CHAR") != std::string::npos || all[i].find("KEY") != std::string::npos) got.push_back(all[i]);
    seen = all.size();
    EXPECT_EQ(got, c.expected) << c.args[1];
  }
  // Nothing is sent when a key or a character is unknown.
  for (std::vector<std::string> bad : {std::vector<std::string>{"key", "hyper"}, {"key", "ctrl+"}, {"type", "ab\u00e9"}}) {
    desktest::Result r = m.desk(bad);
    EXPECT_NE(r.status, 0) << bad[1];
    EXPECT_EQ(r.err.find('\n'), r.err.size() - 1) << r.err;
  }
  m.must({"wait", "idle", "--timeout", "30"});
  EXPECT_EQ(lines(m, "main").size(), seen);
}

TEST(Cursor, TheMachineHasOneCursor) {
  desktest::Machine m;
  EXPECT_EQ(m.must({"cursor", "100", "200"}), "100 200\n");
  EXPECT_EQ(m.must({"cursor"}), "100 200\n");
  EXPECT_EQ(m.must({"cursor", "5000", "-3"}), "1023 0\n");  // kept on the screen
}

}  // namespace
