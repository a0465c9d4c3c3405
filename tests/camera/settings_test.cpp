// The camera settings command: the property frame shown over the simulated
// camera, driven and closed with desk as a user would; and the paths where no
// frame appears.
#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <nlohmann/json.hpp>

#include "machine.h"

using desktest::Machine;
using json = nlohmann::json;

namespace {

const char* kProbe = "C:\\Tests\\settingsprobe.exe";

std::map<std::string, std::string> read_values(const std::string& file, std::string& all) {
  auto printed = desktest::read_printed(file);
  all += printed.text;
  return std::move(printed.values);
}

std::string trim(std::string s) {
  while (!s.empty() && (s.back() == '\n' || s.back() == ' ')) s.pop_back();
  return s;
}

// A probe that shows a frame: started, then driven from outside.
struct Shown {
  const Machine& m;
  std::string out;
  unsigned pid = 0;
  Shown(const Machine& machine, const std::string& verb) : m(machine), out(machine.dir() + "/settings.out") {
    pid = m.run({"--stdout", out, kProbe, verb});
  }
  std::string wait_frame(const std::string& title) {
    return trim(m.must({"wait", "window", "--class", "#32770", "--title", title, "--visible", "--timeout", "30"}));
  }
  std::map<std::string, std::string> finish(std::string& all) {
    m.must({"wait", "exit", "--timeout", "30", std::to_string(pid)});
    return read_values(out, all);
  }
};

// A run that must end by itself: a frame left open fails the bounded wait.
std::map<std::string, std::string> run_probe(const Machine& m, const std::string& verb, std::string& all) {
  Shown s(m, verb);
  return s.finish(all);
}

json controls(const Machine& m, const std::string& hwnd) { return json::parse(m.must({"--json", "controls", hwnd})); }

const json* find(const json& list, const std::string& text) {
  for (const auto& c : list)
    if (c["text"] == text) return &c;
  return nullptr;
}

std::string page_of(const json& frame_controls) {
  for (const auto& c : frame_controls)
    if (c["class"] == "#32770") return c["hwnd"];
  return "";
}

int powerline(const Machine& m) {
  return json::parse(m.must({"--json", "camera", "props", "camera"}))["powerline"].get<int>();
}

// Proc-amp requests in the driver's log since the last look.
std::vector<std::string> procamp_log(const Machine& m) {
  json j = json::parse(m.must({"--json", "camera", "log", "camera", "--clear"}));
  std::vector<std::string> out;
  for (const auto& e : j["entries"])
    if (e["kind"] == "control" && e["request"].get<std::string>().find("procamp") != std::string::npos)
      out.push_back(e["request"].get<std::string>());
  return out;
}

bool any_frame(const Machine& m) {
  for (const auto& w : json::parse(m.must({"--json", "windows"})))
    if (w["class"] == "#32770") return true;
  return false;
}

}  // namespace

// The frame over the camera: one tab per page, the page inside, OK, Cancel
// and Apply; the page shows the camera's power-line code and a new choice
// reaches the driver only when applied.
TEST(CameraSettings, FrameShowsThePageAndOkAppliesTheChoice) {
  Machine m;
  m.must({"device", "set", "camera", "powerline", "1"});
  procamp_log(m);
  Shown s(m, "settings");
  std::string frame = s.wait_frame("Properties");

  json fc = controls(m, frame);
  const json* tab = find(fc, "Video Proc Amp");
  ASSERT_TRUE(tab) << fc.dump(1);
  EXPECT_EQ((*tab)["checked"], true);
  ASSERT_TRUE(find(fc, "OK"));
  ASSERT_TRUE(find(fc, "Cancel"));
  ASSERT_TRUE(find(fc, "&Apply"));
  EXPECT_EQ((*find(fc, "&Apply"))["enabled"], false);
  std::string page = page_of(fc);
  ASSERT_FALSE(page.empty()) << fc.dump(1);

  json pc = controls(m, page);
  ASSERT_TRUE(find(pc, "Power line frequency:")) << pc.dump(1);
  for (auto [text, on] : {std::pair{"Disabled", false}, {"50 Hz", true}, {"60 Hz", false}}) {
    ASSERT_TRUE(find(pc, text)) << text;
    EXPECT_EQ((*find(pc, text))["checked"], on) << text;
  }
  // Reading the value is the only request while the frame waits.
  EXPECT_EQ(procamp_log(m), std::vector<std::string>{"property get procamp:13"});

  m.must({"click", page, "--control", "60 Hz"});
  EXPECT_EQ((*find(controls(m, frame), "&Apply"))["enabled"], true);
  EXPECT_EQ(powerline(m), 1) << "nothing is written before OK or Apply";

  m.must({"click", frame, "--control", "OK"});
  std::string all;
  auto v = s.finish(all);
  EXPECT_EQ(v["settings"], "done") << all;
  EXPECT_EQ(v["live"], "0") << all;
  EXPECT_EQ(powerline(m), 2);
  EXPECT_EQ(procamp_log(m), std::vector<std::string>{"property set procamp:13"});
}

// Cancel and the window's close box leave the camera as it was, even after a
// choice was made; Apply writes at once and the frame stays.
TEST(CameraSettings, CancelAndCloseDiscardApplyWritesAtOnce) {
  Machine m;
  m.must({"device", "set", "camera", "powerline", "1"});
  for (const char* how : {"cancel", "close"}) {
    Shown s(m, "settings");
    std::string frame = s.wait_frame("Properties");
    std::string page = page_of(controls(m, frame));
    m.must({"click", page, "--control", "Disabled"});
    if (std::string(how) == "cancel") m.must({"click", frame, "--control", "Cancel"});
    else m.must({"close", frame});
    std::string all;
    auto v = s.finish(all);
    EXPECT_EQ(v["settings"], "done") << how << "\n" << all;
    EXPECT_EQ(v["live"], "0") << how << "\n" << all;
    EXPECT_EQ(powerline(m), 1) << how;
  }

  Shown s(m, "settings");
  std::string frame = s.wait_frame("Properties");
  std::string page = page_of(controls(m, frame));
  m.must({"click", page, "--control", "Disabled"});
  m.must({"click", frame, "--control", "&Apply"});
  EXPECT_EQ(powerline(m), 0);
  EXPECT_EQ((*find(controls(m, frame), "&Apply"))["enabled"], false);
  m.must({"click", frame, "--control", "Cancel"});
  std::string all;
  auto v = s.finish(all);
  EXPECT_EQ(v["live"], "0") << all;
  EXPECT_EQ(powerline(m), 0) << "Cancel does not undo what was applied";
}

// The command twice in a row: each time a new search and a new frame, and
// everything released after each.
TEST(CameraSettings, TwiceInARowShowsTwoFrames) {
  Machine m;
  std::string out = m.dir() + "/settings.out";
  unsigned pid = m.run({"--stdout", out, kProbe, "settings", "settings"});
  std::string first = trim(m.must({"wait", "window", "--class", "#32770", "--visible", "--timeout", "30"}));
  m.must({"click", first, "--control", "OK"});
  m.must({"wait", "gone", first, "--timeout", "10"});
  std::string second = trim(m.must({"wait", "window", "--class", "#32770", "--visible", "--timeout", "30"}));
  EXPECT_NE(first, second);
  m.must({"close", second});
  m.must({"wait", "exit", "--timeout", "30", std::to_string(pid)});
  std::string all;
  auto v = read_values(out, all);
  EXPECT_EQ(v["live"], "0") << all;
  EXPECT_NE(all.find("settings=done\nsettings=done\n"), std::string::npos) << all;
}

// No frame and no message where there is no camera the command accepts, or
// the camera offers no page it can show.
TEST(CameraSettings, NoFrameWithoutCameraOrPages) {
  struct Case {
    const char* what;
    std::vector<std::vector<std::string>> setup;
  } cases[] = {
      {"name the property channel accepts", {{"device", "set", "camera", "friendly_name", "Zovorudid Camera"}}},
      {"other name", {{"device", "set", "camera", "friendly_name", "Pell Lumina"}}},
      {"unplugged", {{"device", "unplug", "camera"}}},
      {"no pages interface", {{"device", "set", "camera", "missing", "ISpecifyPropertyPages"}}},
      {"unknown page class", {{"device", "set", "camera", "pages", "{0BADF00D-1234-5678-0102-030405060708}"}}},
  };
  for (const auto& c : cases) {
    Machine m;
    for (const auto& cmd : c.setup) m.must(cmd);
    std::string all;
    auto v = run_probe(m, "settings", all);
    EXPECT_EQ(v["settings"], "done") << c.what << "\n" << all;
    EXPECT_EQ(v["live"], "0") << c.what << "\n" << all;
    EXPECT_FALSE(any_frame(m)) << c.what;
    EXPECT_TRUE(json::parse(m.must({"--json", "msgbox"})).empty()) << c.what;
    EXPECT_TRUE(m.trace().empty()) << c.what;
  }
}

// Bad arguments are refused without a frame and without keeping references;
// a page class that cannot be created is left out of a frame that has others.
TEST(CameraSettings, FrameArgumentsAndPagesLeftOut) {
  Machine m;
  std::string all;
  auto v = run_probe(m, "args", all);
  const std::pair<const char*, const char*> expected[] = {
      {"no_objects", "0x80004003"},   {"null_object", "0x80004003"},  {"no_page_ids", "0x80004003"},
      {"zero_objects", "0x80070057"}, {"zero_pages", "0x80070057"},   {"bad_owner", "0x80070057"},
      {"unknown_page", "0x80040154"}, {"not_a_camera", "0x80004002"}, {"plain_refs", "1"},
      {"live", "0"},
  };
  for (auto [k, want] : expected) EXPECT_EQ(v[k], want) << k << "\n" << all;
  EXPECT_FALSE(any_frame(m));

  Shown s(m, "mixed");
  std::string frame = s.wait_frame("Cam Properties");
  json fc = controls(m, frame);
  int tabs = 0;
  for (const auto& c : fc)
    if (c["class"] == "Button" && c["text"] != "OK" && c["text"] != "Cancel" && c["text"] != "&Apply") ++tabs;
  EXPECT_EQ(tabs, 1) << fc.dump(1);
  m.must({"click", frame, "--control", "Cancel"});
  v = s.finish(all);
  EXPECT_EQ(v["mixed"], "0x00000000") << all;
  EXPECT_EQ(v["live"], "0") << all;
}

// A camera that does not answer: the page says so and offers no choice.
TEST(CameraSettings, CameraNotAnswering) {
  Machine m;
  m.must({"device", "set", "camera", "reject", "procamp:13"});
  Shown s(m, "settings");
  std::string frame = s.wait_frame("Properties");
  json pc = controls(m, page_of(controls(m, frame)));
  ASSERT_TRUE(find(pc, "Power line frequency: not available")) << pc.dump(1);
  for (const char* text : {"Disabled", "50 Hz", "60 Hz"}) EXPECT_EQ((*find(pc, text))["enabled"], false) << text;
  m.must({"click", frame, "--control", "OK"});
  std::string all;
  EXPECT_EQ(s.finish(all)["live"], "0") << all;
}

// A camera that refuses the new value keeps the frame open on OK with the
// choice still pending; Cancel then leaves the camera as it was.
TEST(CameraSettings, CameraRefusingTheNewValue) {
  Machine m;
  m.must({"device", "set", "camera", "powerline", "1"});
  Shown s(m, "settings");
  std::string frame = s.wait_frame("Properties");
  std::string page = page_of(controls(m, frame));
  m.must({"device", "set", "camera", "reject", "procamp:13"});
  m.must({"click", page, "--control", "60 Hz"});
  m.must({"click", frame, "--control", "OK"});
  EXPECT_TRUE(any_frame(m));
  EXPECT_EQ((*find(controls(m, frame), "&Apply"))["enabled"], true);
  m.must({"click", frame, "--control", "Cancel"});
  std::string all;
  EXPECT_EQ(s.finish(all)["live"], "0") << all;
  EXPECT_EQ(powerline(m), 1);
}
