// The power-line frequency policy, the tray menu and the timers of KrMnt,
// through a real machine and the camera driver stand-in.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>

#include "krmnt.h"

namespace {

using desktest::Machine;
using namespace krmnt;

const char kCamera[] = "camera";

int powerline(const Machine& m) { return desk_json(m, {"camera", "props", kCamera})["powerline"]; }

int reg(const Machine& m, const char* addr) {
  return desk_json(m, {"camera", "regs", kCamera, addr, "1"})["values"][0];
}

std::string power_frequency_value(const Machine& m) {
  auto r = m.desk({"reg", "get", "HKCU\\SOFTWARE\\KarstCam", "PowerFrequency"});
  return r.ok() ? r.out : "missing";
}

void set_customer(const Machine& m, const char* number) {
  m.must({"reg", "set", "HKLM\\SYSTEM\\CurrentControlSet\\Services\\Cam8421", "APCustomer", "dword", number});
}

// The item of the open menu with this text, or null.
json item(const json& items, const std::string& text) {
  for (const auto& i : items)
    if (i["text"] == text) return i;
  return json();
}

struct CountryCase {
  const char* country;
  int code;
  const char* line;
};

TEST(Frequency, CustomersOneToNineteenSetTheLocalesFrequencyAndEndAfterSixSeconds) {
  const CountryCase cases[] = {
      {"49", 1, "31init PowerLineFrequency : 50Hz"},
      {"1", 2, "31init PowerLineFrequency : 60Hz"},
      {"81", 2, "31init PowerLineFrequency : 60Hz"},
      {"not a number", 2, "31init PowerLineFrequency : 60Hz"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.country);
    Machine m;
    set_customer(m, "12");
    m.must({"device", "set", kCamera, "powerline", "0"});
    m.must({"locale", "1033", "--country", c.country});
    unsigned pid = start(m);
    EXPECT_EQ(powerline(m), c.code);
    auto lines = m.trace(pid);
    EXPECT_TRUE(has_line(lines, "31init PowerLineFrequency ....................091118"));
    EXPECT_TRUE(has_line(lines, c.line));
    EXPECT_EQ(power_frequency_value(m), "missing");  // the registry is left alone
    if (c.code == 1) {
      advance(m, 5999);
      EXPECT_TRUE(running(m, pid));
      advance(m, 1);
      m.must({"wait", "exit", std::to_string(pid)});
      EXPECT_TRUE(tray(m).empty());
    }
  }
}

// Customer 31's first start applies OEM.ini's frequency once ("50" when the
// file or the entry is missing); any other text is ignored.
TEST(Frequency, CustomerThirtyOneFirstStartAppliesTheOemIniFrequency) {
  struct Case {
    const char* oem_ini;  // null: no OEM.ini at all
    const char* text;     // what the trace shows was read
    int code;             // the camera's code afterwards
    const char* stored;   // "PowerFrequency" afterwards: 1 after a successful apply
    const char* line;
  } const cases[] = {
      {"[Frequency]\r\nPowerFrequency=50\r\n", "50", 1, "1", "31init PowerLineFrequency : 50Hz"},
      {"[Frequency]\r\nPowerFrequency=60\r\n", "60", 2, "1", "31init PowerLineFrequency : 60Hz"},
      {"[Frequency]\r\nPowerFrequency=55\r\n", "55", 0, nullptr, nullptr},
      {nullptr, "50", 1, "1", "31init PowerLineFrequency : 50Hz"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.oem_ini ? c.oem_ini : "no OEM.ini");
    Machine m;
    const char* ini = "C:\\Program Files\\KarstCam\\OEM.ini";
    if (c.oem_ini)
      m.write_file(ini, c.oem_ini);
    else
      std::filesystem::remove(m.host(ini));
    m.must({"device", "set", kCamera, "powerline", "0"});
    unsigned pid = start(m);
    auto lines = m.trace(pid);
    EXPECT_TRUE(has_line(lines, std::string("31init2 ..31,szError...C:\\Program Files\\KarstCam\\OEM.ini,szBuf....") +
                                    c.text));
    EXPECT_EQ(powerline(m), c.code);
    if (c.stored) {
      EXPECT_TRUE(has_line(lines, c.line));
      EXPECT_NE(power_frequency_value(m).find(std::string("0x") + c.stored), std::string::npos)
          << power_frequency_value(m);
    } else {
      // Nothing applied, written or started: no retry comes.
      EXPECT_EQ(power_frequency_value(m), "missing");
      advance(m, 6000);
      for (const auto& l : m.trace(pid)) {
        EXPECT_EQ(l.find("PowerLineFrequency :"), std::string::npos) << l;
        EXPECT_EQ(l.rfind("TIMER 2", 0), std::string::npos) << l;
      }
    }
  }
}

TEST(Frequency, CustomerThirtyOneRetriesUntilTheCameraIsBack) {
  Machine m;
  m.must({"device", "unplug", kCamera});
  unsigned pid = start(m);
  auto lines = m.trace(pid);
  EXPECT_TRUE(has_line(lines, "31init PowerLineFrequency : 50Hz Fail"));
  EXPECT_NE(power_frequency_value(m).find("2"), std::string::npos) << power_frequency_value(m);

  // Unplugged: the tick does nothing more and the timer goes on.
  advance(m, 3000);
  EXPECT_TRUE(has_line(m.trace(pid), "TIMER 2.......2"));

  m.must({"device", "plug", kCamera});
  m.must({"device", "set", kCamera, "powerline", "2"});
  advance(m, 3000);
  lines = m.trace(pid);
  EXPECT_TRUE(has_line(lines, "tm2 PowerLineFrequency : 50Hz"));
  EXPECT_EQ(powerline(m), 1);
  EXPECT_NE(power_frequency_value(m).find("1"), std::string::npos) << power_frequency_value(m);

  // The retry timer stopped with its success.
  m.must({"trace", "--clear"});
  advance(m, 6000);
  for (const auto& l : m.trace(pid)) EXPECT_EQ(l.rfind("TIMER 2", 0), std::string::npos) << l;
}

TEST(Frequency, CustomerThirtyOneAfterASuccessOnlyReads) {
  Machine m;
  m.must({"reg", "set", "HKCU\\SOFTWARE\\KarstCam", "PowerFrequency", "dword", "1"});
  m.write_file("C:\\Program Files\\KarstCam\\OEM.ini", "[Frequency]\r\nPowerFrequency=60\r\n");
  m.must({"device", "set", kCamera, "powerline", "1"});
  unsigned pid = start(m);
  auto lines = m.trace(pid);
  EXPECT_TRUE(has_line(lines, "init ..31"));
  EXPECT_TRUE(has_line(lines, "init PowerLineFrequency : 50Hz"));
  EXPECT_EQ(powerline(m), 1);
}

// The values written to each register, in order, from the driver's log.
std::map<int, std::vector<int>> register_writes(const Machine& m) {
  std::map<int, std::vector<int>> writes;
  int address = -1;
  const json log = desk_json(m, {"camera", "log", kCamera, "--clear"});
  for (const auto& e : log["entries"]) {
    if (e["kind"] != "control") continue;
    const std::string req = e["request"], data = e["data"];
    if (req.rfind("property set unit:8", 0) == 0)
      address = std::stoi(data.substr(3, 2) + data.substr(0, 2), nullptr, 16);
    else if (req.rfind("property set unit:10", 0) == 0)
      writes[address].push_back(std::stoi(data.substr(0, 2), nullptr, 16));
  }
  return writes;
}

// "50Hz" and "60Hz" from registers that are not zero: 0xFF98 gets bit 2
// for the sequence and its old value back at the end, 0xFF96 loses bit 2,
// and the frequency read before the change is printed.
TEST(Frequency, TheMenuSwitchesWithItsRegisterSequence) {
  struct Case {
    const char* item;
    int code;
    const char* before;  // the camera's code when the menu opens
    const char* btn;
  } const cases[] = {
      {"50Hz", 1, "2", "btn PowerLineFrequency : 60Hz"},
      {"60Hz", 2, "1", "btn PowerLineFrequency : 50Hz"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.item);
    Machine m;
    set_customer(m, "40");
    m.must({"device", "set", kCamera, "powerline", c.before});
    m.must({"run", "--wait", "C:\\Tests\\camprobe.exe", "write", "0xFF98", "0xA1", "write", "0xFF96", "0x5E"});
    const std::string out = m.dir() + "/krmnt.out";
    unsigned pid = start(m, out);

    json items = open_tray_menu(m);
    EXPECT_FALSE(item(items, "Camera Frequency").is_null()) << items.dump();
    m.must({"menu", "open", "Camera Frequency"});
    register_writes(m);  // from here on: the command's own traffic
    m.must({"menu", "choose", c.item});
    m.must({"wait", "idle", "--timeout", "30"});

    auto writes = register_writes(m);
    ASSERT_FALSE(writes[0xFF98].empty());
    EXPECT_EQ(writes[0xFF98].front(), 0xA5) << "bit 2 set for the sequence";
    EXPECT_EQ(writes[0xFF98].back(), 0xA1) << "and the old value back";
    EXPECT_EQ(reg(m, "0xFF98"), 0xA1);
    EXPECT_EQ(reg(m, "0xFF96"), 0x5A);
    EXPECT_EQ(reg(m, "0x9068"), c.code);
    EXPECT_EQ(reg(m, "0x006B"), c.code);
    EXPECT_EQ(reg(m, "0x006C"), c.code);
    EXPECT_EQ(powerline(m), c.code);
    EXPECT_TRUE(running(m, pid));

    const std::string printed = desktest::read_printed(out).text;
    EXPECT_NE(printed.find(" wRegAddr(ff98) - bRegData:(a1)"), std::string::npos) << printed;
    EXPECT_NE(printed.find(" wRegAddr(ff96) - bRegData:(5e)"), std::string::npos) << printed;
    EXPECT_NE(printed.find(c.btn), std::string::npos) << printed;

    // The next menu carries the check mark at the chosen item.
    open_tray_menu(m);
    desk_json(m, {"menu", "open", "Camera Frequency"});
    items = desk_json(m, {"menu"});
    EXPECT_EQ(item(items, "50Hz")["checked"], c.code == 1) << items.dump();
    EXPECT_EQ(item(items, "60Hz")["checked"], c.code == 2) << items.dump();
    m.must({"menu", "cancel"});
  }
}

// The check mark follows the last frequency read: 50 Hz marks "50Hz",
// anything else "60Hz", and a read that fails keeps the last mark. A second
// proxy device that cannot be bound, after the camera, changes nothing.
TEST(Frequency, TheCheckMarkFollowsTheLastFrequencyRead) {
  struct Case {
    const char* powerline;
    bool read_fails;  // from the first menu on
    bool unbindable_after;
    const char* checked;
  } const cases[] = {
      {"0", false, false, "60Hz"},
      {"1", false, false, "50Hz"},
      {"1", true, false, "50Hz"},
      {"2", true, false, "60Hz"},
      {"1", false, true, "50Hz"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.powerline) + (c.read_fails ? ", read fails" : "") +
                 (c.unbindable_after ? ", unbindable device after the camera" : ""));
    Machine m;
    set_customer(m, "0");
    m.must({"device", "set", kCamera, "powerline", c.powerline});
    if (c.unbindable_after) {
      m.must({"device", "add", "unbound", "--kind", "camera"});
      m.must({"device", "set", "unbound", "bind_fails", "1"});
    }
    unsigned pid = start(m);
    EXPECT_TRUE(running(m, pid));
    if (c.read_fails) {
      m.must({"device", "set", kCamera, "powerline", c.powerline[0] == '1' ? "2" : "1"});
      m.must({"device", "set", kCamera, "fail", "procamp"});
    }
    open_tray_menu(m);
    m.must({"menu", "open", "Camera Frequency"});
    json items = desk_json(m, {"menu"});
    EXPECT_EQ(item(items, c.checked)["checked"], true) << items.dump();
    EXPECT_EQ(item(items, c.checked == std::string("50Hz") ? "60Hz" : "50Hz")["checked"], false)
        << items.dump();
    m.must({"menu", "cancel"});
  }
}

// What a person reads and types is UTF-8, whatever the machine's code page;
// an item of the submenu is chosen by its path.
TEST(Frequency, TheMenuIsReadAndChosenInTheMachinesLanguage) {
  struct Case {
    const char* lcid;
    const char* submenu;
    const char* exit;
    const char* choice;
    int code;
  };
  const Case cases[] = {{"1036", "Fréquence", "Quitter", "60Hz", 2}, {"1041", "周波数", "退出", "50Hz", 1}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.lcid);
    Machine m;
    set_customer(m, "40");
    m.must({"device", "set", kCamera, "powerline", "0"});
    m.must({"locale", c.lcid});
    m.must({"language", c.lcid});
    start(m);
    m.must({"tray", "click", "--right"});
    // On the manual clock nothing opens until the clock moves: no wait.
    EXPECT_EQ(m.must({"menu"}), "no menu is open\n");
    advance(m, 100);
    json items = desk_json(m, {"menu"});
    EXPECT_FALSE(item(items, c.submenu).is_null()) << items.dump();
    EXPECT_FALSE(item(items, c.exit).is_null()) << items.dump();
    EXPECT_NE(m.must({"menu"}).find("\"" + std::string(c.submenu) + "\"  [submenu]"), std::string::npos);
    m.must({"menu", "choose", c.submenu, c.choice});
    EXPECT_EQ(powerline(m), c.code);
  }
}

// As a person types it on the real clock: the menu opens a moment after the
// click, and the menu verbs wait for it.
TEST(Frequency, TheMenuIsChosenRightAfterTheClickOnTheRealClock) {
  Machine m(false);
  set_customer(m, "40");
  m.must({"device", "set", kCamera, "powerline", "1"});
  start(m);
  m.must({"tray", "click", "--right"});
  m.must({"menu", "choose", "Camera Frequency", "60Hz"});
  m.must({"wait", "idle", "--timeout", "30"});
  EXPECT_EQ(powerline(m), 2);
  EXPECT_EQ(m.must({"menu", "--timeout", "0.1"}), "no menu is open\n");

  m.must({"tray", "click", "--right"});
  EXPECT_FALSE(item(desk_json(m, {"menu"}), "Exit").is_null());
  for (auto [path, says] : {std::pair<std::vector<std::string>, std::string>{
                                {"60Hz"}, "no item \"60Hz\" in the open menu; it has \"Camera Frequency\" (submenu), "
                                          "\"Exit\" (an item of a submenu is chosen by its path: desk menu choose "
                                          "\"Camera Frequency\" ITEM)"},
                            {{"Camera Frequency", "70Hz"},
                             "no item \"70Hz\" in the submenu \"Camera Frequency\"; it has \"50Hz\", \"60Hz\""},
                            {{"Exit", "60Hz"}, "menu item \"Exit\" has no submenu"}}) {
    path.insert(path.begin(), {"menu", "choose"});
    desktest::Result r = m.desk(path);
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "desk: " + says + "\n");
  }
  m.must({"menu", "cancel"});
  EXPECT_EQ(powerline(m), 2);
}

TEST(Frequency, WithoutTheCameraOnlyExitIsUsable) {
  Machine m;
  set_customer(m, "0");
  start(m);
  m.must({"device", "unplug", kCamera});
  json items = open_tray_menu(m);
  json grayed = item(items, "Camera Frequency");
  ASSERT_FALSE(grayed.is_null()) << items.dump();
  EXPECT_EQ(grayed["grayed"], true);
  EXPECT_EQ(grayed["submenu"], false);
  EXPECT_FALSE(m.desk({"menu", "choose", "Camera Frequency"}).ok());
  m.must({"menu", "cancel"});
}

TEST(Frequency, LeftAndDoubleClicksDoNothing) {
  Machine m;
  set_customer(m, "0");
  start(m);
  m.must({"tray", "click", "--left"});
  m.must({"tray", "click", "--double"});
  m.must({"wait", "idle", "--timeout", "30"});
  advance(m, 200);
  EXPECT_TRUE(desk_json(m, {"menu"}).empty());
}

// A second right click within the 100 ms starts the delay again: one menu
// opens, 100 ms after the last click and not a moment before.
TEST(Frequency, TwoRightClicksWithinTheDelayGiveOneMenu) {
  Machine m;
  set_customer(m, "0");
  start(m);
  m.must({"tray", "click", "--right"});
  m.must({"wait", "idle", "--timeout", "30"});
  advance(m, 60);
  m.must({"tray", "click", "--right"});
  m.must({"wait", "idle", "--timeout", "30"});
  advance(m, 99);
  EXPECT_TRUE(desk_json(m, {"menu"}).empty()) << "no menu 99 ms after the last click";
  advance(m, 1);
  m.must({"wait", "menu", "--timeout", "30"});
  EXPECT_FALSE(desk_json(m, {"menu"}).empty());
  m.must({"menu", "cancel"});
  m.must({"wait", "idle", "--timeout", "30"});
  advance(m, 300);
  EXPECT_TRUE(desk_json(m, {"menu"}).empty()) << "only one menu";
}

// Each tick of timer 1 hides a panel that is shown, unless "StartPreview" is 1.
TEST(Frequency, TimerOneHidesAShownPanelUnlessStartPreviewIsOne) {
  struct Case {
    const char* start_preview;  // null: no value
    bool stays;
  } const cases[] = {{"0", false}, {nullptr, false}, {"1", true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.start_preview ? c.start_preview : "missing");
    Machine m;
    set_customer(m, "0");
    if (c.start_preview)
      m.must({"reg", "set", "HKLM\\SOFTWARE\\KarstCam", "StartPreview", "dword", c.start_preview});
    else
      m.must({"reg", "delete", "HKLM\\SOFTWARE\\KarstCam", "StartPreview"});
    unsigned pid = start(m);
    std::string hwnd = main_window(m, pid);
    command(m, hwnd, kCommandZoom);
    EXPECT_TRUE(visible(m, hwnd));
    advance(m, 2999);
    EXPECT_TRUE(visible(m, hwnd)) << "before the tick";
    advance(m, 1);
    EXPECT_EQ(visible(m, hwnd), c.stays);
    EXPECT_TRUE(has_line(m.trace(pid), " ------by case 1"));
  }
}

TEST(Frequency, TheTrayIconFollowsTheCamerasPresence) {
  Machine m;
  set_customer(m, "0");
  start(m);
  m.must({"device", "unplug", kCamera});
  advance(m, 3000);
  EXPECT_EQ(tray(m)[0]["icon_name"], "#135");
  m.must({"device", "plug", kCamera});
  advance(m, 3000);
  EXPECT_EQ(tray(m)[0]["icon_name"], "#134");
  // A script waits for a picture by its name, or for another picture.
  EXPECT_EQ(m.desk({"wait", "tray", "--image", "#135", "--timeout", "0.05"}).err,
            "desk: icon 0 did not show #135 within 0.05 s\n");
  EXPECT_EQ(m.desk({"wait", "tray", "--changed", "--timeout", "0.05"}).status, 124);
  m.must({"device", "unplug", kCamera});
  advance(m, 3000);
  EXPECT_NE(m.must({"wait", "tray", "--image", "#135", "--timeout", "5"}).find("#135"), std::string::npos);
}

TEST(Frequency, CopyDataSentByAnotherProgramChangesNothing) {
  Machine m;
  set_customer(m, "0");
  unsigned pid = start(m);
  std::string hwnd = main_window(m, pid);
  m.must({"send", hwnd, "WM_COPYDATA", "0", "--data", "hello"});
  EXPECT_TRUE(running(m, pid));
  EXPECT_FALSE(visible(m, hwnd));
}

}  // namespace

namespace {

// The driver's settings page, opened from KrMnt's own "Camera Settings"
// command: a frame over the camera whose OK writes the chosen frequency;
// the program goes on running afterwards.
TEST(Frequency, TheSettingsCommandShowsTheDriversPage) {
  Machine m;
  set_customer(m, "0");
  m.must({"device", "set", kCamera, "powerline", "1"});
  unsigned pid = start(m);
  std::string hwnd = main_window(m, pid);
  m.must({"post", hwnd, "WM_COMMAND", "32774", "0"});
  std::string frame = m.must({"wait", "window", "--class", "#32770", "--title", "Properties", "--visible",
                              "--timeout", "30"});
  frame.erase(frame.find_last_not_of(" \n") + 1);
  std::string page;
  json frame_controls = desk_json(m, {"controls", frame});
  for (const auto& c : frame_controls)
    if (c["class"] == "#32770") page = c["hwnd"];
  ASSERT_FALSE(page.empty()) << frame_controls.dump(1);
  m.must({"click", page, "--control", "60 Hz"});
  EXPECT_EQ(powerline(m), 1);  // nothing written before OK
  m.must({"click", frame, "--control", "OK"});
  m.must({"wait", "gone", frame, "--timeout", "30"});
  m.must({"wait", "idle", "--timeout", "30"});
  EXPECT_EQ(powerline(m), 2);
  EXPECT_TRUE(running(m, pid));
}

}  // namespace
