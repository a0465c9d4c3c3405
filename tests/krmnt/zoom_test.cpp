// The zoom and pan panel of KrMnt: the records it reads and writes through
// the camera driver stand-in, and its controls, through a real machine.
#include <gtest/gtest.h>

#include "krmnt.h"

namespace {

using desktest::Machine;
using namespace krmnt;

const char kCamera[] = "camera";

// The panel shown, with "StartPreview" 1 so that it stays.
struct Panel {
  Machine m;
  unsigned pid = 0;
  std::string hwnd;
  Panel() {
    m.must({"reg", "set", "HKLM\\SOFTWARE\\KarstCam", "StartPreview", "dword", "1"});
    m.must({"reg", "set", "HKLM\\SYSTEM\\CurrentControlSet\\Services\\Cam8421", "APCustomer", "dword", "0"});
    pid = start(m);
    hwnd = main_window(m, pid);
    command(m, hwnd, kCommandZoom);
    m.must({"camera", "log", "--clear", kCamera});
  }
  void click(int id) const {
    m.must({"click", hwnd, "--control", std::to_string(id)});
    m.must({"wait", "idle", "--timeout", "30"});
  }
  void check(bool on) const {
    m.must({"check", hwnd, "--control", "1013", on ? "on" : "off"});
    m.must({"wait", "idle", "--timeout", "30"});
  }
  void drag(int pos) const {
    m.must({"trackbar", hwnd, "--control", "1010", std::to_string(pos)});
    m.must({"wait", "idle", "--timeout", "30"});
  }
  // Words of a record as the camera holds it.
  json record(int id) const {
    const json props = desk_json(m, {"camera", "props", kCamera});
    return props["records"][std::to_string(id)];
  }
  // The camera property requests since the last call.
  std::vector<std::string> requests() const {
    std::vector<std::string> out;
    const json log = desk_json(m, {"camera", "log", "--clear", kCamera});
    for (const auto& e : log["entries"])
      if (e["kind"] == "control" && e["request"].get<std::string>().find("camera:") != std::string::npos)
        out.push_back(e["request"]);
    return out;
  }
  json control(int id) const {
    const json controls = desk_json(m, {"controls", hwnd});
    for (const auto& c : controls)
      if (c["id"] == id) return c;
    return json();
  }
};

TEST(Zoom, TheFirstActionReadsTheRecordsAndSendsTheCamerasOwnValues) {
  Panel p;
  p.click(1001);  // up: 20, but the record is read after it was packed
  EXPECT_EQ(p.requests(), (std::vector<std::string>{"property get camera:7", "property get camera:11",
                                                    "property get camera:12", "property get camera:13",
                                                    "property set camera:13"}));
  EXPECT_EQ(p.record(13)[7], 0);

  p.click(1001);  // up again: 40, now exactly as packed
  EXPECT_EQ(p.requests(), (std::vector<std::string>{"property set camera:13"}));
  EXPECT_EQ(p.record(13)[7], 40 << 16);
}

TEST(Zoom, PanClampsAndPacksTwelveBitsPerCoordinate) {
  Panel p;
  p.click(1006);  // the first action only reads
  p.requests();
  // Left is +20 up to 320; one more click keeps 320 and writes again.
  for (int i = 0; i < 17; ++i) p.click(1007);
  EXPECT_EQ(p.requests().size(), 17u);
  EXPECT_EQ(p.record(13)[7], 320);
  for (int i = 0; i < 13; ++i) p.click(1001);  // up to 240
  EXPECT_EQ(p.record(13)[7], (240 << 16) | 320);
  for (int i = 0; i < 13; ++i) p.click(1006);  // down to 0
  for (int i = 0; i < 17; ++i) p.click(1005);  // right to 0
  EXPECT_EQ(p.record(13)[7], 0);
}

TEST(Zoom, EnableZoomSwitchesTheLevelAndTheControls) {
  Panel p;
  const int kSwitched[] = {1011, 1012, 1014, 1001, 1006, 1007, 1005, 1010};
  // Before the box was ever ticked the trackbar is enabled but zoom is off:
  // a move sends nothing.
  p.drag(30);
  EXPECT_TRUE(p.requests().empty());

  p.check(true);
  p.drag(60);
  EXPECT_EQ(p.record(12)[1], 2);
  EXPECT_EQ(p.record(12)[7], 60);

  p.check(false);
  EXPECT_EQ(p.record(12)[1], 1);
  EXPECT_EQ(p.record(12)[7], 0);
  for (int id : kSwitched) EXPECT_EQ(p.control(id)["enabled"], false) << id;
  EXPECT_EQ(p.control(1013)["enabled"], true);

  p.check(true);
  for (int id : kSwitched) EXPECT_EQ(p.control(id)["enabled"], true) << id;
  EXPECT_EQ(p.record(12)[1], 2);
  EXPECT_EQ(p.record(12)[7], 60);
}

TEST(Zoom, TheLevelIsClampedTo511WhateverTheRange) {
  Panel p;
  p.check(true);
  json slider = p.control(1010);
  ASSERT_FALSE(slider.is_null());
  // A range wider than the camera's levels: the level still stops at 511.
  p.m.must({"send", slider["hwnd"], "0x0408", "1", "1000"});  // TBM_SETRANGEMAX
  p.drag(1000);
  EXPECT_EQ(p.record(12)[7], 511);
}

TEST(Zoom, TheSecondActivationRefreshesThePanelFromTheRecords) {
  Panel p;
  // The first activation (the Zoom command) only armed the refresh.
  EXPECT_EQ(p.control(1010)["range"], json({0, 100}));
  p.check(true);
  p.drag(80);

  p.m.must({"minimize", p.hwnd});
  p.m.must({"wait", "idle", "--timeout", "30"});
  command(p.m, p.hwnd, kCommandZoom);
  json slider = p.control(1010);
  EXPECT_EQ(slider["range"], json({0, 511}));
  EXPECT_EQ(slider["position"], 80);
  EXPECT_EQ(p.control(1013)["checked"], true);
}

TEST(Zoom, APanPositionAbove255SurvivesTheActivationRefresh) {
  Panel p;
  p.click(1006);  // the first action only reads
  for (int i = 0; i < 13; ++i) p.click(1007);  // left to 260
  EXPECT_EQ(p.record(13)[7], 260);
  p.check(true);  // zoom on, so the refresh leaves the arrows enabled
  p.m.must({"minimize", p.hwnd});
  p.m.must({"wait", "idle", "--timeout", "30"});
  command(p.m, p.hwnd, kCommandZoom);  // the second activation unpacks the record
  p.click(1001);
  EXPECT_EQ(p.record(13)[7], (20 << 16) | 260);
}

TEST(Zoom, WithoutACameraNothingIsShownAndTheNextActionTriesAgain) {
  Panel p;
  p.m.must({"device", "unplug", kCamera});
  p.click(1001);
  p.click(1001);
  EXPECT_TRUE(p.m.desk({"msgbox", "log"}).out.find("camera") == std::string::npos);
  EXPECT_EQ(p.record(13)[7], 0);
  p.m.must({"device", "plug", kCamera});
  p.click(1001);  // opens now: reads, then sends the camera's own record
  EXPECT_EQ(p.requests().front(), "property get camera:7");
  p.click(1001);  // 80 after four clicks up
  EXPECT_EQ(p.record(13)[7], 80 << 16);
}

}  // namespace
