// The power-line frequency policy, the tray menu and the timers of KrMnt,
// through a real machine and the camera driver stand-in.
#include <gtest/gtest.h>

#include <fstream>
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

TEST(Frequency, TheMenuSwitchesWithItsRegisterSequence) {
  Machine m;
  set_customer(m, "40");
  const std::string out = m.dir() + "/krmnt.out";
  unsigned pid = start(m, out);
  const int ff98 = reg(m, "0xFF98");

  json items = open_tray_menu(m);
  EXPECT_FALSE(item(items, "Camera Frequency").is_null()) << items.dump();
  m.must({"menu", "open", "Camera Frequency"});
  m.must({"menu", "choose", "50Hz"});
  m.must({"wait", "idle", "--timeout", "30"});

  EXPECT_EQ(reg(m, "0xFF98"), ff98);
  EXPECT_EQ(reg(m, "0xFF96") & 0x04, 0);
  EXPECT_EQ(reg(m, "0x9068"), 1);
  EXPECT_EQ(reg(m, "0x006B"), 1);
  EXPECT_EQ(reg(m, "0x006C"), 1);
  EXPECT_EQ(powerline(m), 1);
  EXPECT_TRUE(running(m, pid));

  const std::string printed = desktest::read_printed(out).text;
  EXPECT_NE(printed.find(" wRegAddr(ff98) - bRegData:("), std::string::npos) << printed;
  EXPECT_NE(printed.find(" wRegAddr(ff96) - bRegData:("), std::string::npos) << printed;

  // The next menu carries the check mark at 50Hz.
  open_tray_menu(m);
  json sub = desk_json(m, {"menu", "open", "Camera Frequency"});
  items = desk_json(m, {"menu"});
  EXPECT_EQ(item(items, "50Hz")["checked"], true) << items.dump();
  EXPECT_EQ(item(items, "60Hz")["checked"], false) << items.dump();
  m.must({"menu", "cancel"});
}

TEST(Frequency, DisabledAndUnknownPutsTheCheckMarkAtSixtyHertz) {
  Machine m;
  set_customer(m, "0");
  m.must({"device", "set", kCamera, "powerline", "0"});
  start(m);
  open_tray_menu(m);
  m.must({"menu", "open", "Camera Frequency"});
  json items = desk_json(m, {"menu"});
  EXPECT_EQ(item(items, "60Hz")["checked"], true) << items.dump();
  EXPECT_EQ(item(items, "50Hz")["checked"], false) << items.dump();
  m.must({"menu", "cancel"});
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
