// The window components through real processes: copies of compprobe in a
// fresh machine share one instance list and put icons into the tray; desk
// starts, kills and clicks them and reads the tray, the windows and the
// debug output back.
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <cctype>
#include <cstddef>
#include <string>
#include <vector>

#include "machine.h"

namespace {

using json = nlohmann::json;
using Lines = std::vector<std::string>;
constexpr const char* kProbe = "C:\\Tests\\compprobe.exe";

struct Probe {
  unsigned pid = 0;
  std::string control;  // its hidden window, which takes commands
  std::string id() const { return std::to_string(pid); }
};

void idle(const desktest::Machine& m) { m.must({"wait", "idle", "--timeout", "30"}); }

// Starts compprobe with `commands` (words; "," between commands) and waits
// until every program is idle again.
Probe start(const desktest::Machine& m, const std::vector<std::string>& commands = {}) {
  std::vector<std::string> a = {kProbe};
  a.insert(a.end(), commands.begin(), commands.end());
  Probe p;
  p.pid = m.run(a);
  idle(m);
  for (auto& l : m.trace(p.pid))
    if (l.rfind("ready ", 0) == 0) p.control = l.substr(6);
  EXPECT_FALSE(p.control.empty()) << "compprobe " << p.pid << " did not start";
  return p;
}

// Runs one command in a running probe; returns the lines it logged meanwhile.
Lines run(const desktest::Machine& m, const Probe& p, const std::string& command) {
  size_t before = m.trace(p.pid).size();
  m.must({"send", p.control, "WM_COPYDATA", "0", "0", "--data", command});
  idle(m);
  Lines all = m.trace(p.pid);
  return Lines(all.begin() + static_cast<std::ptrdiff_t>(std::min(before, all.size())), all.end());
}

// The one line a query logs.
std::string ask(const desktest::Machine& m, const Probe& p, const std::string& command) {
  Lines l = run(m, p, command);
  EXPECT_EQ(l.size(), 1u) << command;
  return l.empty() ? "" : l.back();
}

// The lines of a process that start with `prefix`.
Lines lines(const desktest::Machine& m, const Probe& p, const std::string& prefix) {
  Lines out;
  for (auto& l : m.trace(p.pid))
    if (l.rfind(prefix, 0) == 0) out.push_back(l);
  return out;
}

// The handle a probe logged for its window `name`.
std::string hwnd_of(const desktest::Machine& m, const Probe& p, const std::string& name) {
  Lines l = lines(m, p, "hwnd " + name + " ");
  return l.empty() ? "" : l.back().substr(l.back().rfind(' ') + 1);
}

std::string ids(std::initializer_list<unsigned> pids) {
  std::string s = "ids 1:";
  for (unsigned pid : pids) s += " " + std::to_string(pid);
  return s;
}

// Ends a probe the way a program ends: its objects are destroyed on the way out.
void end(const desktest::Machine& m, const Probe& p) {
  m.must({"send", p.control, "WM_COPYDATA", "0", "0", "--data", "quit"});
  m.must({"wait", "exit", "--timeout", "10", p.id()});
}

json window(const desktest::Machine& m, const std::string& hwnd) {
  return json::parse(m.must({"--json", "window", hwnd}));
}

std::string foreground(const desktest::Machine& m) {
  json j = json::parse(m.must({"--json", "foreground"}));
  return j["hwnd"].is_null() ? "" : j["hwnd"].get<std::string>();
}

json tray(const desktest::Machine& m) { return json::parse(m.must({"--json", "tray"})); }

// What compprobe tells of its calls to the shell: the 488-byte notification
// data, with message, icon and tooltip given except for a deletion.
const std::string kAdd = "shell add size 488 flags 7", kModify = "shell modify size 488 flags 7",
                  kDelete = "shell delete size 488 flags 0";

// ---- the instance list --------------------------------------------------------------

TEST(InstanceManager, CountsAndOrderFollowTheCopiesThatRun) {
  desktest::Machine m;
  Probe a = start(m, {"im", "T", ",", "count", ",", "other", ",", "max"});
  // The first copy makes the list: alone in it, at most one copy wanted.
  EXPECT_EQ(lines(m, a, "count"), Lines{"count 1"});
  EXPECT_EQ(lines(m, a, "other"), Lines{"other 0"});
  EXPECT_EQ(lines(m, a, "max"), Lines{"max 1"});

  Probe b = start(m, {"im", "T"});
  Probe c = start(m, {"im", "T"});
  // Every copy sees the same list, the longest-running first.
  for (const Probe* p : {&a, &b, &c}) {
    SCOPED_TRACE(p->pid);
    EXPECT_EQ(ask(m, *p, "count"), "count 3");
    EXPECT_EQ(ask(m, *p, "other"), "other 1");
    EXPECT_EQ(ask(m, *p, "ids"), ids({a.pid, b.pid, c.pid}));
  }
  // Another name is another list.
  Probe other = start(m, {"im", "U", ",", "ids"});
  EXPECT_EQ(lines(m, other, "ids"), Lines{ids({other.pid})});

  // The middle copy ends: the others keep their order.
  end(m, b);
  EXPECT_EQ(ask(m, a, "ids"), ids({a.pid, c.pid}));
  end(m, c);
  EXPECT_EQ(ask(m, a, "count"), "count 1");
  EXPECT_EQ(ask(m, a, "other"), "other 0");
}

TEST(InstanceManager, AFullListTakesNoMoreCopies) {
  desktest::Machine m;
  // One copy stands in for many: it registers made-up ids until the list refuses.
  Probe a = start(m, {"im", "T", ",", "fill", "500000", ",", "count", ",", "add", "7"});
  EXPECT_EQ(lines(m, a, "fill"), Lines{"fill 999"});
  EXPECT_EQ(lines(m, a, "count"), Lines{"count 1000"});
  EXPECT_EQ(lines(m, a, "add"), Lines{"add 0"});

  auto ends_with = [](const std::string& s, const std::string& tail) {
    return s.size() >= tail.size() && s.compare(s.size() - tail.size(), tail.size(), tail) == 0;
  };
  // A copy started now runs unlisted, and leaving takes nobody else's entry.
  Probe b = start(m, {"im", "T", ",", "count", ",", "ids"});
  EXPECT_EQ(lines(m, b, "count"), Lines{"count 1000"});
  std::string listed = lines(m, b, "ids").at(0);
  EXPECT_TRUE(ends_with(listed, " 500997 500998")) << listed;
  EXPECT_EQ(listed.find(" " + b.id()), std::string::npos);
  end(m, b);
  EXPECT_EQ(ask(m, a, "ids"), listed);

  // Removing from the middle closes the gap; an unlisted id removes nothing.
  EXPECT_EQ(ask(m, a, "remove 500500"), "remove 1");
  EXPECT_EQ(ask(m, a, "remove 500500"), "remove 0");
  EXPECT_EQ(ask(m, a, "count"), "count 999");
  Probe c = start(m, {"im", "T", ",", "ids"});
  std::string now = lines(m, c, "ids").at(0);
  EXPECT_NE(now.find(" 500499 500501 "), std::string::npos);
  EXPECT_TRUE(ends_with(now, " 500998 " + c.id())) << now;
}

TEST(InstanceManager, AKilledCopyStaysListedUntilTheLastCopyEnds) {
  desktest::Machine m;
  Probe a = start(m, {"im", "T", ",", "setmax", "3"});
  Probe b = start(m, {"im", "T"});
  m.must({"kill", b.id()});
  // Nobody compares the list with the processes that run.
  EXPECT_EQ(ask(m, a, "ids"), ids({a.pid, b.pid}));
  EXPECT_EQ(ask(m, a, "max"), "max 3");

  // With the last copy the list goes; the next first copy starts a new one.
  end(m, a);
  Probe c = start(m, {"im", "T", ",", "ids", ",", "max"});
  EXPECT_EQ(lines(m, c, "ids"), Lines{ids({c.pid})});
  EXPECT_EQ(lines(m, c, "max"), Lines{"max 1"});
}

TEST(InstanceManager, TheAdditionalAreaIsSharedAndWholeGranules) {
  desktest::Machine m;
  Probe a = start(m, {"im", "T", "100", ",", "adata", "write", "hello"});
  Probe b = start(m, {"im", "T", "100", ",", "adata"});
  EXPECT_EQ(lines(m, a, "adata"), Lines{"adata 65536 \"hello\""});
  EXPECT_EQ(lines(m, b, "adata"), Lines{"adata 65536 \"hello\""});
  // The list itself is untouched by the area's users.
  EXPECT_EQ(ask(m, b, "ids"), ids({a.pid, b.pid}));
}

TEST(InstanceManager, FindsOnlyAVisibleUnownedNonToolWindow) {
  desktest::Machine m;
  Probe a = start(m);
  Probe asker = start(m);
  const std::string find = "find " + a.id();
  // The probe's own control window is hidden: it does not count either.
  EXPECT_EQ(ask(m, asker, find), "find 0x0");
  struct Case {
    const char* what;
    std::string window;
  };
  const Case skipped[] = {
      {"hidden", "win hidden"},
      {"owned", "win owned visible owned:hidden"},
      {"tool window", "win tool visible tool"},
  };
  for (const auto& c : skipped) {
    SCOPED_TRACE(c.what);
    run(m, a, c.window);
    EXPECT_EQ(ask(m, asker, find), "find 0x0");
    EXPECT_EQ(ask(m, asker, "close " + a.id()), "closewin 0");
  }
  EXPECT_TRUE(lines(m, a, "hidden WM_CLOSE").empty());

  // A disabled main window is found but not asked to close.
  run(m, a, "win main visible disabled");
  std::string main = hwnd_of(m, a, "main");
  EXPECT_EQ(ask(m, asker, find), "find " + main);
  EXPECT_EQ(ask(m, asker, "close " + a.id()), "closewin 0");
  run(m, a, "enable main");
  EXPECT_EQ(ask(m, asker, "close " + a.id()), "closewin 1");
  EXPECT_EQ(lines(m, a, "main WM_CLOSE"), Lines{"main WM_CLOSE"});
}

TEST(InstanceManager, CheckingTheLimitActivatesTheOtherCopy) {
  desktest::Machine m;
  Probe a = start(m, {"im", "T", ",", "win", "main", "visible", "minimized"});
  Probe b = start(m, {"im", "T", ",", "win", "main", "visible", "minimized"});
  std::string main_a = hwnd_of(m, a, "main"), main_b = hwnd_of(m, b, "main");
  ASSERT_TRUE(window(m, main_a)["minimized"]);
  ASSERT_TRUE(window(m, main_b)["minimized"]);

  // Too many, but asked not to activate: nothing moves.
  std::string before = foreground(m);
  EXPECT_EQ(ask(m, a, "check 0"), "check 1");
  EXPECT_TRUE(window(m, main_b)["minimized"]);
  EXPECT_EQ(foreground(m), before);

  // The first-listed copy brings up the second, the second the first.
  EXPECT_EQ(ask(m, a, "check 1"), "check 1");
  EXPECT_FALSE(window(m, main_b)["minimized"]);
  EXPECT_EQ(foreground(m), main_b);
  EXPECT_TRUE(window(m, main_a)["minimized"]);
  EXPECT_EQ(ask(m, b, "check 1"), "check 1");
  EXPECT_FALSE(window(m, main_a)["minimized"]);
  EXPECT_EQ(foreground(m), main_a);

  // Within the limit nothing is activated.
  run(m, b, "win extra visible");
  std::string extra = hwnd_of(m, b, "extra");
  EXPECT_EQ(ask(m, a, "setmax 2"), "setmax 1");
  EXPECT_EQ(ask(m, b, "max"), "max 2");
  EXPECT_EQ(foreground(m), extra);
  EXPECT_EQ(ask(m, a, "check 1"), "check 0");
  EXPECT_EQ(foreground(m), extra);
}

TEST(InstanceManager, LoweringTheLimitClosesTheNewestCopiesFirst) {
  desktest::Machine m;
  // Each copy's main window ends its program when closed.
  std::vector<Probe> p;
  for (int i = 0; i < 4; ++i) p.push_back(start(m, {"im", "T", ",", "win", "main", "visible"}));
  auto closed = [&](const Probe& q) { return !lines(m, q, "main WM_CLOSE").empty(); };

  // Without closeExtra only the figure changes.
  EXPECT_EQ(ask(m, p[1], "setmax 2 0"), "setmax 1");
  EXPECT_EQ(ask(m, p[0], "max"), "max 2");
  for (const auto& q : p) EXPECT_FALSE(closed(q)) << q.pid;

  // Asked from the second copy: the two newest go, the caller stays.
  EXPECT_EQ(ask(m, p[1], "setmax 2 1"), "setmax 1");
  m.must({"wait", "exit", "--timeout", "10", p[3].id()});
  m.must({"wait", "exit", "--timeout", "10", p[2].id()});
  EXPECT_FALSE(closed(p[0]));
  EXPECT_FALSE(closed(p[1]));
  EXPECT_EQ(ask(m, p[1], "ids"), ids({p[0].pid, p[1].pid}));

  // When the others cannot be closed, the caller closes itself.
  run(m, p[0], "disable main");
  EXPECT_EQ(run(m, p[1], "setmax 1 1").at(0), "setmax 1");
  m.must({"wait", "exit", "--timeout", "10", p[1].id()});
  EXPECT_FALSE(closed(p[0]));
  EXPECT_EQ(ask(m, p[0], "ids"), ids({p[0].pid}));
  EXPECT_EQ(ask(m, p[0], "max"), "max 1");
}

// ---- the tray icon --------------------------------------------------------------------

TEST(TaskbarIcon, ATooLongTooltipIsCutInTheTrayOnly) {
  desktest::Machine m;
  Probe p = start(m, {"tb", "5", ",", "icon", "0", "128", ",", "tiplong", "0", "200", ",", "show"});
  EXPECT_EQ(lines(m, p, "show"), Lines{"show 1"});
  EXPECT_EQ(lines(m, p, "shell"), Lines{kAdd});
  std::string digits;
  for (int i = 0; i < 200; ++i) digits += char('0' + i % 10);
  json t = tray(m);
  ASSERT_EQ(t.size(), 1u);
  EXPECT_EQ(t[0]["tip"], digits.substr(0, 127));
  EXPECT_EQ(t[0]["uid"], 5);
  EXPECT_EQ(t[0]["callback"], "0x80e6");
  EXPECT_EQ(t[0]["icon_name"], "#128");
  // The window keeps all of it.
  EXPECT_EQ(ask(m, p, "gettip"), "gettip 200 " + digits);
  std::string icon_window = lines(m, p, "tb ").at(0).substr(5);
  EXPECT_EQ(t[0]["hwnd"], icon_window);
  json text = json::parse(m.must({"--json", "send", icon_window, "WM_GETTEXT"}));
  EXPECT_EQ(text["text"], digits);
  // The buffer form stops one short of its size, for the terminator.
  EXPECT_EQ(ask(m, p, "gettipbuf 10"), "gettipbuf 9 012345678");
  // A tooltip from the string table, refreshed at once.
  run(m, p, "tipid 1 200");
  EXPECT_EQ(tray(m)[0]["tip"], "Tooltip from the string table");
}

TEST(TaskbarIcon, ChangesReachTheTrayOnlyWhenRefreshed) {
  desktest::Machine m;
  Probe p = start(m, {"tb", "1", ",", "icon", "0", "128", ",", "tip", "0", "First", ",", "show"});
  EXPECT_EQ(lines(m, p, "icon prev"), Lines{"icon prev 0x0"});
  // "TIP ICON" of the one icon in the tray; names of resources match in any case.
  auto shown = [&] {
    json t = tray(m);
    if (t.empty()) return std::string("none");
    std::string icon = t[0]["icon_name"].is_null() ? "-" : t[0]["icon_name"].get<std::string>();
    for (char& ch : icon) ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
    return t[0]["tip"].get<std::string>() + " " + icon;
  };
  struct Step {
    const char* command;
    Lines logged;      // the shell calls made and the result, in order
    std::string tray;  // what the tray shows after it
  };
  const Step steps[] = {
      {"tip 0 Second", {}, "First #128"},
      {"iconname 0 BLUEDOT", {}, "First #128"},
      {"refresh", {kModify, "refresh 1"}, "Second BLUEDOT"},
      {"show", {"show 0"}, "Second BLUEDOT"},  // already showing: the shell is not asked
      {"tip 1 Third", {kModify}, "Third BLUEDOT"},
      {"icon 1 128", {kModify}, "Third #128"},
      {"hide", {kDelete, "hide 1"}, "none"},
      {"hide", {"hide 0"}, "none"},
      {"refresh", {"refresh 0"}, "none"},
      // While hidden a refreshing change only stores; showing uses it.
      {"iconname 1 BLUEDOT", {}, "none"},
      {"tip 1 Fourth", {}, "none"},
      {"showing", {"showing 0"}, "none"},
      {"show", {kAdd, "show 1"}, "Fourth BLUEDOT"},
      // A missing picture is passed on as it is: no icon.
      {"icon 1 999", {kModify}, "Fourth -"},
  };
  for (const auto& s : steps) {
    SCOPED_TRACE(s.command);
    Lines out;
    for (auto& l : run(m, p, s.command))
      if (l.rfind("icon prev", 0) != 0) out.push_back(l);
    EXPECT_EQ(out, s.logged);
    EXPECT_EQ(shown(), s.tray);
  }
}

TEST(TaskbarIcon, ClicksArriveAsMouseMessagesOrAtTheOwner) {
  struct Case {
    const char* flag;
    Lines plain;  // at the icon's window, without an owner
    Lines owner;  // at the owner
  };
  const Case cases[] = {
      {"--left",
       {"icon WM_LBUTTONDOWN 0 0", "icon WM_LBUTTONUP 0 0"},
       {"own notify 9 WM_LBUTTONDOWN", "own notify 9 WM_LBUTTONUP"}},
      {"--right",
       {"icon WM_RBUTTONDOWN 0 0", "icon WM_RBUTTONUP 0 0"},
       {"own notify 9 WM_RBUTTONDOWN", "own notify 9 WM_RBUTTONUP"}},
      {"--double",
       {"icon WM_LBUTTONDOWN 0 0", "icon WM_LBUTTONUP 0 0", "icon WM_LBUTTONDBLCLK 0 0", "icon WM_LBUTTONUP 0 0"},
       {"own notify 9 WM_LBUTTONDOWN", "own notify 9 WM_LBUTTONUP", "own notify 9 WM_LBUTTONDBLCLK",
        "own notify 9 WM_LBUTTONUP"}},
  };
  desktest::Machine m;
  Probe p = start(m, {"win", "own", ",", "tb", "9", ",", "icon", "1", "128", ",", "tip", "1", "T", ",", "show"});
  // The pointer comes to rest on the icon first: the clicks then move it no more.
  json r = tray(m)[0]["rect"];
  m.must({"mouse", "move", std::to_string((r[0].get<int>() + r[2].get<int>()) / 2),
          std::to_string((r[1].get<int>() + r[3].get<int>()) / 2)});
  auto click = [&](const char* flag) {
    m.must({"trace", "--clear"});
    m.must({"tray", "click", flag});
    idle(m);
    Lines out = lines(m, p, "icon W");
    for (auto& l : lines(m, p, "own ")) out.push_back(l);
    return out;
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.flag);
    EXPECT_EQ(click(c.flag), c.plain);
  }
  run(m, p, "owner own");
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string("owner ") + c.flag);
    EXPECT_EQ(click(c.flag), c.owner);  // and nothing at the icon's window
  }
  run(m, p, "owner none");
  EXPECT_EQ(click("--right"), cases[1].plain);
}

TEST(TaskbarIcon, DestroyingTheObjectTakesTheIconAway) {
  desktest::Machine m;
  Probe p = start(m, {"tb", "1", ",", "icon", "1", "128", ",", "tip", "1", "T", ",", "show"});
  std::string icon_window = lines(m, p, "tb ").at(0).substr(5);
  ASSERT_EQ(tray(m).size(), 1u);
  EXPECT_EQ(run(m, p, "tbdelete"), (Lines{kDelete, "tbdelete"}));
  EXPECT_TRUE(tray(m).empty());
  EXPECT_NE(m.desk({"window", icon_window}).status, 0);  // its window is gone too
  EXPECT_EQ(ask(m, p, "ping"), "pong");                 // and the program runs on
}

TEST(TaskbarIcon, AShellRestartIsNotNoticed) {
  desktest::Machine m;
  Probe p = start(m, {"tb", "1", ",", "icon", "1", "128", ",", "tip", "1", "T", ",", "show"});
  m.must({"shell", "restart"});
  idle(m);
  EXPECT_TRUE(tray(m).empty());
  // The object still believes its icon shows, and the shell refuses it.
  EXPECT_EQ(ask(m, p, "showing"), "showing 1");
  EXPECT_EQ(run(m, p, "refresh"), (Lines{kModify, "refresh 0"}));
  EXPECT_EQ(run(m, p, "hide"), (Lines{kDelete, "hide 0"}));
  EXPECT_EQ(ask(m, p, "showing"), "showing 1");
  EXPECT_EQ(ask(m, p, "show"), "show 0");
  EXPECT_TRUE(tray(m).empty());
}

}  // namespace
