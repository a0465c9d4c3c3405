// What KrMnt's windows show, as pixels of `desk capture`: the zoom panel's
// controls, their states and their disabled look.
#include <gtest/gtest.h>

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

// The English panel, shown, with each control's rectangle in its client area.
struct Panel {
  Machine m;
  std::string hwnd;
  std::map<int, Box> boxes;
  Panel() {
    m.must({"reg", "set", "HKLM\\SOFTWARE\\KarstCam", "StartPreview", "dword", "1"});
    m.must({"reg", "set", "HKLM\\SYSTEM\\CurrentControlSet\\Services\\Cam8421", "APCustomer", "dword", "0"});
    hwnd = main_window(m, start(m));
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

}  // namespace
