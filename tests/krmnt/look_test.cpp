// What KrMnt's windows show, as pixels of `desk capture`: the zoom panel's
// controls, their states and their disabled look.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <map>

#include "image.h"
#include "krmnt.h"

namespace {

using desktest::Box;
using desktest::Image;
using desktest::Machine;
using namespace krmnt;

constexpr uint32_t kFace = 0xD4D0C8, kBlack = 0, kGray = 0x808080, kDark = 0x404040, kWhite = 0xFFFFFF;
constexpr int kPanFrame = 1014, kZoomOut = 1012, kZoomIn = 1011, kEnable = 1013, kSlider = 1010;
constexpr int kArrows[] = {1001, 1007, 1005, 1006};

// KrMnt started with "StartPreview" 1, so that its panel stays, and the camera's frequency read.
unsigned start_krmnt(const Machine& m) {
  m.must({"reg", "set", "HKLM\\SOFTWARE\\KarstCam", "StartPreview", "dword", "1"});
  m.must({"reg", "set", "HKLM\\SYSTEM\\CurrentControlSet\\Services\\Cam8421", "APCustomer", "dword", "0"});
  return start(m);
}

// The panel (English unless a language is given), shown, with each
// control's rectangle in its client area.
struct Panel {
  Machine m;
  std::string hwnd;
  std::map<int, Box> boxes;
  explicit Panel(const char* language = nullptr) {
    if (language) {
      m.must({"locale", language});
      m.must({"language", language});
    }
    hwnd = main_window(m, start_krmnt(m));
    command(m, hwnd, kCommandZoom);
    json client = desk_json(m, {"window", hwnd})["client"];
    for (const auto& c : desk_json(m, {"controls", hwnd})) {
      json r = desk_json(m, {"window", c["hwnd"]})["rect"];
      boxes[c["id"]] = Box{r[0].get<int>() - client[0].get<int>(), r[1].get<int>() - client[1].get<int>(),
                           r[2].get<int>() - client[0].get<int>(), r[3].get<int>() - client[1].get<int>()};
    }
  }
  Image capture(bool whole = false) const {
    std::string file = m.dir() + "/panel.png";
    if (whole)
      m.must({"capture", "--window", hwnd, file});
    else
      m.must({"capture", hwnd, file});
    return desktest::read_png(file);
  }
  void check(bool on) const {
    m.must({"check", hwnd, "--control", std::to_string(kEnable), on ? "on" : "off"});
    m.must({"wait", "idle", "--timeout", "30"});
  }
  void drag(int pos) const {
    m.must({"trackbar", hwnd, "--control", std::to_string(kSlider), std::to_string(pos)});
    m.must({"wait", "idle", "--timeout", "30"});
  }
  // The check box's square: 13 pixels at its left, centred vertically.
  Box check_square() const {
    Box b = boxes.at(kEnable);
    int top = b.top + (b.bottom - b.top - 13) / 2;
    return Box{b.left + 3, top + 3, b.left + 10, top + 10};
  }
};

// The topmost row of the trackbar's box holding the thumb's dark bottom edge.
int thumb_row(const Image& img, const Box& b) {
  for (int y = b.top; y < b.bottom; ++y)
    if (img.count(Box{b.left, y, b.right, y + 1}, kDark) > 4) return y;
  return -1;
}

TEST(Look, ThePanelsControlsPaintThemselves) {
  Panel p;
  Image img = p.capture();
  ASSERT_EQ(img.width, 213u);
  EXPECT_EQ(img.at(2, 2), kFace) << "the dialog's background";
  // Every control shows something besides the face colour.
  for (auto [id, box] : p.boxes) {
    if (id == 1018) continue;  // the corner button is the program's own drawing
    EXPECT_FALSE(img.ink(box, kFace).empty()) << "control " << id;
  }
  // The arrow buttons: raised, their icon in the middle.
  for (int id : kArrows) {
    Box b = p.boxes.at(id);
    // The focused one has the default button's black frame around the edge.
    int in = img.at(b.left, b.top) == kBlack ? 1 : 0;
    EXPECT_EQ(img.at(b.left + in, b.top + in), kWhite) << id;
    EXPECT_EQ(img.at(b.right - 1 - in, b.bottom - 1 - in), kDark) << id;
    Box middle{b.left + 4, b.top + 4, b.right - 4, b.bottom - 4};
    EXPECT_GT(middle.right - middle.left, 0);
    EXPECT_FALSE(img.ink(middle, kFace).empty()) << id;
  }
  // The labels: black glyphs from their left edge, as DrawTextA places left-aligned text.
  for (int id : {kZoomOut, kZoomIn, kEnable}) {
    Box b = p.boxes.at(id);
    if (id == kEnable) b.left += 13 + 4;
    Box ink = img.ink(b, kFace);
    EXPECT_GT(img.count(b, kBlack), 20) << id;
    EXPECT_LE(ink.left - b.left, 2) << id;
  }
  // The group box: an etched frame, shadow over highlight.
  Box g = p.boxes.at(kPanFrame);
  int x = g.left + 4;
  EXPECT_EQ(img.count(Box{x, g.top, x + 1, g.bottom}, kGray), 2);
  EXPECT_EQ(img.count(Box{x, g.top, x + 1, g.bottom}, kWhite), 2);
  // The whole window adds the dialog frame around it.
  Image whole = p.capture(true);
  EXPECT_EQ(whole.width, img.width + 6);
  EXPECT_EQ(whole.at(3 + 40, 3 + 40), img.at(40, 40));
  EXPECT_EQ(whole.at(1, 1), kWhite) << "raised frame";
  EXPECT_EQ(whole.at(whole.width - 1, whole.height - 1), kDark);
}

TEST(Look, StatesShowAsWindowsShowsThem) {
  Panel p;
  Box square = p.check_square();
  Box slider = p.boxes.at(kSlider);
  Image off = p.capture();
  EXPECT_EQ(off.count(square, kBlack), 0) << "no mark before the box is ticked";

  p.check(true);
  p.drag(0);
  Image on = p.capture();
  EXPECT_GT(on.count(square, kBlack), 10) << "the mark";
  int top = thumb_row(on, slider);
  ASSERT_GE(top, 0);

  p.drag(100);
  Image moved = p.capture();
  EXPECT_GT(thumb_row(moved, slider), top + 15) << "the thumb follows the position";

  // Zoom off: the mark goes; the other controls show the disabled look.
  p.check(false);
  Image disabled = p.capture();
  EXPECT_EQ(disabled.count(square, kBlack), 0);
  for (int id : {kZoomOut, kZoomIn}) {
    Box b = p.boxes.at(id);
    EXPECT_EQ(disabled.count(b, kBlack), 0) << id;
    EXPECT_GT(disabled.count(b, kGray), 10) << id;
    EXPECT_GT(disabled.count(b, kWhite), 10) << id << ": embossed";
  }
  EXPECT_GT(disabled.count(p.boxes.at(kEnable), kBlack), 20) << "the box itself stays enabled";
}

// The open popup menus' windows, the first level first.
std::vector<std::string> popups(const Machine& m) {
  std::vector<std::string> out;
  for (const auto& w : desk_json(m, {"windows", "--all", "--class", "#32768"}))
    if (w["visible"]) out.push_back(w["hwnd"]);
  return out;
}

Image capture_window(const Machine& m, const std::string& hwnd) {
  std::string file = m.dir() + "/menu.png";
  m.must({"capture", "--window", hwnd, file});
  return desktest::read_png(file);
}

// The rows of a popup's items inside its 3-pixel frame: 17 for an item, 9 for a separator.
std::vector<Box> item_rows(const Image& img, const std::vector<bool>& separators) {
  std::vector<Box> rows;
  int y = 3;
  for (bool sep : separators) {
    int h = sep ? 9 : 17;
    rows.push_back(Box{3, y, static_cast<int>(img.width) - 3, y + h});
    y += h;
  }
  EXPECT_EQ(static_cast<uint32_t>(y + 3), img.height) << "the items fill the popup";
  return rows;
}

TEST(Look, TheTrayMenuAndItsSubmenuDrawTheirItems) {
  Machine m;
  start_krmnt(m);
  open_tray_menu(m);
  m.must({"menu", "open", "Camera Frequency"});
  m.must({"wait", "idle", "--timeout", "30"});
  std::vector<std::string> windows(2);
  for (const auto& item : desk_json(m, {"menu"})) windows.at(item["level"].get<size_t>()) = item["hwnd"];
  constexpr uint32_t kHighlight = 0x0A246A;

  // "Camera Frequency" (highlighted: its submenu is open), a separator, "Exit".
  Image top = capture_window(m, windows[0]);
  EXPECT_EQ(top.at(1, 1), kWhite) << "a raised frame";
  std::vector<Box> rows = item_rows(top, {false, true, false});
  Box open = rows[0];
  EXPECT_EQ(top.at(open.left, open.top), kHighlight);
  EXPECT_GT(top.count(open, kWhite), 30) << "its text in the highlight text colour";
  Box arrow{open.right - 17, open.top, open.right, open.bottom};
  EXPECT_GT(top.count(arrow, kWhite), 5) << "the submenu arrow";
  EXPECT_EQ(top.count(rows[1], kGray), rows[1].right - rows[1].left - 2) << "the separator's shadow line";
  Box exit = rows[2];
  EXPECT_GT(top.count(exit, kBlack), 15);
  EXPECT_GE(top.ink(exit, kFace).left, exit.left + 17) << "text right of the check column";

  // "50Hz" checked, a separator, "60Hz".
  Image sub = capture_window(m, windows[1]);
  rows = item_rows(sub, {false, true, false});
  Box check50{rows[0].left, rows[0].top, rows[0].left + 17, rows[0].bottom};
  Box check60{rows[2].left, rows[2].top, rows[2].left + 17, rows[2].bottom};
  EXPECT_GT(sub.count(check50, kBlack), 5) << "the check mark";
  EXPECT_EQ(sub.count(check60, kBlack), 0);
  EXPECT_GT(sub.count(rows[2], kBlack), 15);
}

TEST(Look, TrayMenusShowEveryLanguagesCharacters) {
  for (const char* language : {"1041", "1031"}) {
    SCOPED_TRACE(language);
    Machine m;
    m.must({"locale", language});
    m.must({"language", language});
    start_krmnt(m);
    open_tray_menu(m);
    std::vector<std::string> windows = popups(m);
    ASSERT_EQ(windows.size(), 1u);
    Image img = capture_window(m, windows[0]);
    std::vector<Box> rows = item_rows(img, {false, true, false});
    for (int i : {0, 2}) {
      Box ink = img.ink(Box{rows[i].left + 17, rows[i].top, rows[i].right - 17, rows[i].bottom}, kFace);
      EXPECT_GT(img.count(rows[i], kBlack), 20) << "item " << i;
      EXPECT_GE(ink.bottom - ink.top, 8) << "item " << i << ": whole glyphs";
    }
  }
}

TEST(Look, TheViewerShowsItsFrameCaptionAndMenuBar) {
  Machine m;
  m.must({"device", "set", "camera", "width", "64"});
  m.must({"device", "set", "camera", "height", "48"});
  unsigned pid = start_krmnt(m);
  command(m, main_window(m, pid), 32773);  // take a picture
  std::string viewer;
  for (const auto& w : desk_json(m, {"windows", "--pid", std::to_string(pid)}))
    if (w["title"] == "Image Viewer") viewer = w["hwnd"];
  ASSERT_FALSE(viewer.empty());
  Image img = capture_window(m, viewer);
  // A thick frame of 4, the caption bar (18 rows and a line), the menu bar.
  constexpr int kFrame = 4, kCaption = 19;
  EXPECT_EQ(img.at(1, 1), kWhite);
  uint32_t left = img.at(kFrame, kFrame + 1);
  bool active = left == 0x0A246A;
  EXPECT_TRUE(active || left == kGray) << std::hex << left;
  Box title{kFrame + 2 + 16 + 2, kFrame, kFrame + 120, kFrame + kCaption - 1};
  EXPECT_GT(img.count(title, active ? kWhite : kFace), 30) << "the title's glyphs";
  Box close{static_cast<int>(img.width) - kFrame - 18, kFrame + 2, static_cast<int>(img.width) - kFrame - 2,
            kFrame + 16};
  EXPECT_GT(img.count(close, kBlack), 10) << "the close button's cross";
  Box bar{kFrame, kFrame + kCaption, 60, kFrame + kCaption + 18};
  EXPECT_EQ(img.at(bar.left, bar.top), kFace);
  EXPECT_GT(img.count(bar, kBlack), 20) << "\"Option\"";

  // Its item opened from the keyboard: pressed in, the popup under it.
  m.must({"post", viewer, "WM_SYSCOMMAND", "0xF100", "0"});  // SC_KEYMENU
  m.must({"wait", "idle", "--timeout", "30"});
  m.must({"menu", "open", "Option"});
  m.must({"wait", "idle", "--timeout", "30"});
  Image open = capture_window(m, viewer);
  EXPECT_EQ(open.at(bar.left, bar.top), kGray) << "pressed in";
  EXPECT_GE(open.count(bar, kBlack), img.count(bar, kBlack) + 4) << "the mnemonic underlined once the keyboard is used";
  std::vector<std::string> shown = popups(m);
  ASSERT_EQ(shown.size(), 1u);
  json at = desk_json(m, {"window", shown[0]})["rect"], frame = desk_json(m, {"window", viewer})["rect"];
  EXPECT_EQ(at[0].get<int>(), frame[0].get<int>() + kFrame);
  EXPECT_EQ(at[1].get<int>(), frame[1].get<int>() + kFrame + kCaption + 19);
  m.must({"menu", "cancel"});
  m.must({"wait", "idle", "--timeout", "30"});
  EXPECT_EQ(capture_window(m, viewer).at(bar.left, bar.top), kFace) << "out again when it closes";
}

TEST(Look, EveryScriptsPanelShowsItsLabelsAndCaption) {
  // Traditional Chinese (with a caption), Japanese, Cyrillic, Greek.
  for (const char* language : {"1028", "1041", "1026", "1032"}) {
    SCOPED_TRACE(language);
    Panel p(language);
    Image img = p.capture();
    for (int id : {kZoomOut, kZoomIn, kEnable}) {
      Box b = p.boxes.at(id);
      EXPECT_GT(img.count(b, kBlack), 20) << id;
      EXPECT_GE(img.ink(b, kFace).bottom - img.ink(b, kFace).top, 8) << id << ": whole glyphs";
    }
    if (std::string(language) == "1028") {
      // A dialog frame of 3, then a tool window's small caption (14 rows and a
      // line) with the title "縮放".
      Image whole = p.capture(true);
      uint32_t left = whole.at(3, 4);
      bool active = left == 0x0A246A;
      EXPECT_TRUE(active || left == kGray) << std::hex << left;
      EXPECT_GT(whole.count(Box{3, 3, 60, 3 + 14}, active ? kWhite : kFace), 20) << "the title's glyphs";
    }
  }
}

// ---- reference pictures ----------------------------------------------------
// A few windows compared whole with pictures kept beside the tests, which a
// person has looked at. With DESK_REGENERATE_REFERENCES=1 the captures
// replace them (tests/krmnt/reference/regenerate.sh).

// Compares a capture with its reference: the same size, and at most one
// pixel in a hundred off by more than a little in a channel; what lies in
// `skip` (a clock, say) is not compared.
void expect_like_reference(const std::string& file, const std::string& name, Box skip = {}) {
  const std::string reference = std::string(KRMNT_REFERENCES) + "/" + name + ".png";
  if (const char* regen = std::getenv("DESK_REGENERATE_REFERENCES"); regen && std::string(regen) == "1") {
    std::filesystem::copy_file(file, reference, std::filesystem::copy_options::overwrite_existing);
    return;
  }
  Image want = desktest::read_png(reference), got = desktest::read_png(file);
  ASSERT_GT(want.width, 0u) << "no reference " << reference;
  ASSERT_EQ(got.width, want.width) << name;
  ASSERT_EQ(got.height, want.height) << name;
  int off = 0;
  for (uint32_t y = 0; y < got.height; ++y)
    for (uint32_t x = 0; x < got.width; ++x) {
      int xi = static_cast<int>(x), yi = static_cast<int>(y);
      if (xi >= skip.left && xi < skip.right && yi >= skip.top && yi < skip.bottom) continue;
      uint32_t a = got.at(x, y), b = want.at(x, y);
      for (int shift : {0, 8, 16})
        if (std::abs(static_cast<int>((a >> shift) & 0xFF) - static_cast<int>((b >> shift) & 0xFF)) > 24) {
          ++off;
          break;
        }
    }
  EXPECT_LE(off * 100, static_cast<int>(got.width * got.height)) << name << ": " << off << " pixels differ";
}

std::string capture_file(const Machine& m, const std::string& hwnd, const std::string& name) {
  std::string file = m.dir() + "/" + name + ".png";
  m.must({"capture", "--window", hwnd, file});
  return file;
}

TEST(Reference, TheEnglishZoomPanel) {
  Panel p;
  expect_like_reference(capture_file(p.m, p.hwnd, "panel"), "zoom-panel-1033");
}

TEST(Reference, TheTrayMenuWithItsSubmenu) {
  Machine m;
  start_krmnt(m);
  open_tray_menu(m);
  m.must({"menu", "open", "Camera Frequency"});
  m.must({"wait", "idle", "--timeout", "30"});
  std::vector<std::string> windows(2);
  for (const auto& item : desk_json(m, {"menu"})) windows.at(item["level"].get<size_t>()) = item["hwnd"];
  expect_like_reference(capture_file(m, windows[0], "menu"), "tray-menu");
  expect_like_reference(capture_file(m, windows[1], "submenu"), "tray-submenu");
}

// The whole screen with the zoom panel shown: the desktop, the panel's frame,
// and the taskbar with Start, the panel's button, the camera's icon and the
// clock (whose time is left out).
TEST(Reference, TheScreenWithTheZoomPanelAndTheTaskbar) {
  Panel p;
  const std::string file = p.m.dir() + "/screen.png";
  p.m.must({"screenshot", file});
  expect_like_reference(file, "screen-zoom-panel", Box{1024 - 72, 740, 1022, 766});
}

TEST(Reference, AJpegErrorBox) {
  Machine m;
  m.write_file("C:\\Tests\\bad.jpg", "hello, world");
  m.must({"run", "C:\\Tests\\jpegprobe.exe", "read", "C:\\Tests\\bad.jpg"});
  m.must({"wait", "msgbox", "--timeout", "30"});
  m.must({"wait", "idle", "--timeout", "30"});  // shown, activated and drawn
  json boxes = desk_json(m, {"msgbox"});
  ASSERT_EQ(boxes.size(), 1u);
  expect_like_reference(capture_file(m, boxes[0]["hwnd"], "box"), "jpeg-error-box");
  m.must({"msgbox", "answer"});
}

}  // namespace
