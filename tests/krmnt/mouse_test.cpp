// KrMnt used as a person uses it: everything found on the screen and done
// with the mouse at screen coordinates, the camera's registers and records
// read back from the driver stand-in.
#include <gtest/gtest.h>

#include <filesystem>

#include "krmnt.h"

namespace {

using desktest::Machine;
using namespace krmnt;

const char kCamera[] = "camera";

std::string str(int v) { return std::to_string(v); }

// The centre of a [left, top, right, bottom] rectangle.
std::pair<int, int> centre(const json& r) {
  return {(r[0].get<int>() + r[2].get<int>()) / 2, (r[1].get<int>() + r[3].get<int>()) / 2};
}

void click(const Machine& m, std::pair<int, int> at, bool right = false) {
  std::vector<std::string> a = {"mouse", "click"};
  if (right) a.push_back("--right");
  a.insert(a.end(), {str(at.first), str(at.second)});
  m.must(a);
  advance(m, 1000);  // the next click is no double click
}

json menu_item(const Machine& m, const std::string& text) {
  for (const auto& i : desk_json(m, {"menu"}))
    if (i["text"] == text) return i;
  return json();
}

// A control's rectangle on the screen, by its id.
json control_rect(const Machine& m, const std::string& dialog, int id) {
  std::string hwnd;
  for (const auto& c : desk_json(m, {"controls", dialog}))
    if (c["id"] == id) hwnd = c["hwnd"];
  return desk_json(m, {"window", hwnd})["rect"];
}

int reg(const Machine& m, const char* addr) {
  return desk_json(m, {"camera", "regs", kCamera, addr, "1"})["values"][0];
}

// The zoom record's words as the camera holds them.
json zoom(const Machine& m) { return desk_json(m, {"camera", "props", kCamera})["records"]["12"]; }

std::vector<std::string> requests(const Machine& m) {
  std::vector<std::string> out;
  const json log = desk_json(m, {"camera", "log", "--clear", kCamera});  // kept: the loop reads into it
  for (const auto& e : log["entries"])
    if (e["kind"] == "control") out.push_back(e["request"]);
  return out;
}

TEST(Mouse, TheTrayMenuByPointingAndClicking) {
  Machine m;
  m.must({"reg", "set", "HKLM\\SYSTEM\\CurrentControlSet\\Services\\Cam8421", "APCustomer", "dword", "40"});
  m.must({"device", "set", kCamera, "powerline", "1"});
  unsigned pid = start(m);
  m.must({"screenshot", m.dir() + "/screen.png"});
  json icon;
  for (const auto& i : tray(m))
    if (i["pid"] == pid) icon = i;
  ASSERT_FALSE(icon.is_null());
  click(m, centre(icon["rect"]), true);
  m.must({"wait", "menu", "--timeout", "30"});

  // Resting on "Camera Frequency" for the menu show delay opens its submenu;
  // a click on "60Hz" chooses it.
  json freq = menu_item(m, "Camera Frequency");
  ASSERT_FALSE(freq.is_null());
  auto at = centre(freq["rect"]);
  m.must({"mouse", "move", str(at.first), str(at.second)});
  EXPECT_TRUE(menu_item(m, "60Hz").is_null()) << "not before the delay";
  m.must({"clock", "advance", "400"});
  json sixty = menu_item(m, "60Hz");
  ASSERT_FALSE(sixty.is_null()) << desk_json(m, {"menu"}).dump();
  EXPECT_EQ(sixty["level"], 1);
  click(m, centre(sixty["rect"]));
  EXPECT_TRUE(desk_json(m, {"menu"}).empty());
  EXPECT_EQ(reg(m, "0x9068"), 2);
  EXPECT_EQ(desk_json(m, {"camera", "props", kCamera})["powerline"], 2);

  // A click beside an open menu closes it, choosing nothing.
  click(m, centre(icon["rect"]), true);
  m.must({"wait", "menu", "--timeout", "30"});
  requests(m);
  click(m, {300, 300});
  EXPECT_TRUE(desk_json(m, {"menu"}).empty());
  EXPECT_TRUE(requests(m).empty());
  EXPECT_TRUE(running(m, pid));
}

TEST(Mouse, TheZoomPanelsButtonsThumbAndCheckBox) {
  Machine m;
  m.must({"reg", "set", "HKLM\\SOFTWARE\\KarstCam", "StartPreview", "dword", "1"});
  m.must({"reg", "set", "HKLM\\SYSTEM\\CurrentControlSet\\Services\\Cam8421", "APCustomer", "dword", "0"});
  unsigned pid = start(m);
  std::string panel = main_window(m, pid);
  command(m, panel, kCommandZoom);
  requests(m);

  // The up arrow: the records read, then the zoom written.
  click(m, centre(control_rect(m, panel, 1001)));
  auto sent = requests(m);
  ASSERT_FALSE(sent.empty());
  EXPECT_EQ(sent.back(), "property set camera:13");

  // "Enable Zoom" ticked by a click: zoom goes on at the trackbar's level.
  auto checked = [&] {
    for (const auto& c : desk_json(m, {"controls", panel}))
      if (c["id"] == 1013) return c["checked"].get<bool>();
    return false;
  };
  ASSERT_FALSE(checked());
  click(m, centre(control_rect(m, panel, 1013)));
  EXPECT_TRUE(checked());
  EXPECT_EQ(zoom(m)[1], 2);
  requests(m);

  // The thumb dragged down the vertical trackbar: the level follows it.
  json bar = control_rect(m, panel, 1010);
  int x = (bar[0].get<int>() + bar[2].get<int>()) / 2, y = bar[1].get<int>() + 8;
  m.must({"mouse", "drag", str(x), str(y), str(x), str(y + 30)});
  int pos = 0;
  for (const auto& c : desk_json(m, {"controls", panel}))
    if (c["id"] == 1010) pos = c["position"];
  EXPECT_GT(pos, 30);
  EXPECT_LT(pos, 60);
  sent = requests(m);
  ASSERT_FALSE(sent.empty());
  EXPECT_EQ(sent.back(), "property set camera:12");
  EXPECT_EQ(zoom(m)[7], pos);
  advance(m, 1000);

  // "Enable Zoom" clicked off: zoom goes off and back to level 0.
  click(m, centre(control_rect(m, panel, 1013)));
  EXPECT_FALSE(checked());
  EXPECT_EQ(zoom(m)[1], 1);
  EXPECT_EQ(zoom(m)[7], 0);
}

// A picture taken (the command the camera's software sends) opens the
// viewer, which the close box at its caption's right end closes.
TEST(Mouse, TheViewerClosedByItsCloseBox) {
  Machine m;
  m.must({"reg", "set", "HKLM\\SYSTEM\\CurrentControlSet\\Services\\Cam8421", "APCustomer", "dword", "0"});
  unsigned pid = start(m);
  command(m, main_window(m, pid), 32773);  // take a picture
  std::string viewer = desk_json(m, {"wait", "window", "--title", "Image Viewer", "--visible", "--timeout", "30"})["hwnd"];
  EXPECT_TRUE(std::filesystem::exists(m.host("C:\\WINDOWS\\Snapshot\\KR0000.jpg")));

  json r = desk_json(m, {"window", viewer})["rect"];
  click(m, {r[2].get<int>() - 14, r[1].get<int>() + 12});  // the close box
  m.must({"wait", "gone", viewer, "--timeout", "30"});
  EXPECT_TRUE(running(m, pid));
}

}  // namespace
