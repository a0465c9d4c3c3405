// The camera settings command: the property frame shown over the simulated
// camera, driven and closed with desk as a user would; and the paths where no
// frame appears.
#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <nlohmann/json.hpp>

#include "image.h"
#include "machine.h"

using desktest::Box;
using desktest::Image;
using desktest::Machine;
using json = nlohmann::json;

namespace {

const char* kProbe = "C:\\Tests\\settingsprobe.exe";
constexpr uint32_t kFace = 0xD4D0C8, kWhite = 0xFFFFFF, kGray = 0x808080, kDark = 0x404040, kBlack = 0;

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

const json* find_class(const json& list, const std::string& cls) {
  for (const auto& c : list)
    if (c["class"] == cls) return &c;
  return nullptr;
}

// A message's answer, sent from outside.
long answer(const Machine& m, const std::string& hwnd, const std::string& msg) {
  return json::parse(m.must({"--json", "send", hwnd, msg}))["result"].get<long>();
}

constexpr const char* kTabCount = "0x1304", *kTabSelected = "0x130B";  // TCM_GETITEMCOUNT, TCM_GETCURSEL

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
  const json* tab = find_class(fc, "SysTabControl32");
  ASSERT_TRUE(tab) << fc.dump(1);
  EXPECT_EQ(answer(m, (*tab)["hwnd"], kTabCount), 1);
  EXPECT_EQ(answer(m, (*tab)["hwnd"], kTabSelected), 0);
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
// The frame as the classic look draws a property sheet: the page's tab
// stands out of the row and opens the raised panel's top edge below it; the
// panel's bottom and right edges are in shadow.
TEST(CameraSettings, FrameDrawsItsTabAndPanel) {
  Machine m;
  Shown s(m, "settings");
  std::string frame = s.wait_frame("Properties");
  m.must({"wait", "idle", "--timeout", "30"});
  json fc = controls(m, frame);
  const json* tab = find_class(fc, "SysTabControl32");
  ASSERT_TRUE(tab) << fc.dump(1);
  json client = json::parse(m.must({"--json", "window", frame}))["client"];
  json r = json::parse(m.must({"--json", "window", (*tab)["hwnd"]}))["rect"];
  // The tab control in the frame's client area.
  int left = r[0].get<int>() - client[0].get<int>(), top = r[1].get<int>() - client[1].get<int>();
  int right = r[2].get<int>() - client[0].get<int>(), bottom = r[3].get<int>() - client[1].get<int>();
  std::string file = m.dir() + "/frame.png";
  m.must({"capture", frame, file});
  Image img = desktest::read_png(file);
  ASSERT_GT(img.width, static_cast<uint32_t>(right));

  // The selected tab, from the control's corner: its edge up the left, the cut corner, its top.
  EXPECT_EQ(img.at(left, top + 5), kWhite);
  EXPECT_EQ(img.at(left + 1, top + 1), kWhite);
  EXPECT_EQ(img.at(left, top), kFace) << "the corner is cut";
  EXPECT_EQ(img.at(left + 10, top), kWhite);
  // Its title inside it, and the panel's top edge open below it but drawn beside it.
  int row = 0;  // the panel's top edge: the first white pixel down the control's right part
  for (int y = top; y < bottom && !row; ++y)
    if (img.at(right - 10, y) == kWhite) row = y;
  ASSERT_GT(row, top + 10);
  Box title = img.ink(Box{left + 2, top + 2, right - 20, row}, kFace);
  EXPECT_FALSE(title.empty());
  EXPECT_EQ(img.count(title, kBlack) > 20, true) << "the title is written in black";
  EXPECT_EQ(img.at(left + 10, row), kFace) << "the panel is open below the selected tab";
  // The panel: dark shadow outside and shadow inside along the bottom and the right.
  EXPECT_EQ(img.at(right - 1, row + 10), kDark);
  EXPECT_EQ(img.at(right - 2, row + 10), kGray);
  EXPECT_EQ(img.at(left + 10, bottom - 1), kDark);
  EXPECT_EQ(img.at(left + 10, bottom - 2), kGray);
  EXPECT_EQ(img.at(left, row + 10), kWhite);

  m.must({"click", frame, "--control", "Cancel"});
  std::string all;
  s.finish(all);
}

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
  const json* tab = find_class(fc, "SysTabControl32");
  ASSERT_TRUE(tab) << fc.dump(1);
  EXPECT_EQ(answer(m, (*tab)["hwnd"], kTabCount), 1);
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
