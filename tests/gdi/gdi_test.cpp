// Painting, drawing and the shell through a real machine: gdiprobe draws and
// logs, desk captures windows, lists and clicks tray icons and restarts the
// shell, as a user would.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "image.h"
#include "machine.h"

namespace {

using json = nlohmann::json;
using Lines = std::vector<std::string>;
constexpr const char* kProbe = "C:\\Tests\\gdiprobe.exe";

unsigned start(const desktest::Machine& m, const std::vector<std::string>& args) {
  std::vector<std::string> a = {kProbe};
  a.insert(a.end(), args.begin(), args.end());
  unsigned pid = m.run(a);
  m.must({"wait", "idle", "--timeout", "30"});
  return pid;
}

Lines lines(const desktest::Machine& m, const std::string& prefix, unsigned pid = 0) {
  Lines out;
  for (auto& l : m.trace(pid))
    if (l.rfind(prefix, 0) == 0) out.push_back(l);
  return out;
}

// The handle gdiprobe logged for its window `name`.
std::string hwnd_of(const desktest::Machine& m, const std::string& name) {
  auto l = lines(m, "hwnd " + name + " ");
  if (l.empty()) return "";
  return l.back().substr(l.back().rfind(' ') + 1);
}

using desktest::Image;
using desktest::read_png;

Image capture(const desktest::Machine& m, const std::string& hwnd, bool whole = false) {
  std::string file = m.dir() + "/capture.png";
  if (whole)
    m.must({"capture", "--window", hwnd, file});
  else
    m.must({"capture", hwnd, file});
  return read_png(file);
}

// gdiprobe's picture pixel (x, y) as 0xRRGGBB.
uint32_t pic_pixel(int x, int y) {
  uint32_t r = 40 * x + 10, g = 100 * y + 5, b = 200 - 20 * x - 30 * y;
  return (r << 16) | (g << 8) | b;
}

TEST(Gdi, StretchedPictureReadBackPixelForPixel) {
  // Both enlarging and shrinking, with widths that pad DIB rows differently.
  struct Case {
    int w, h;
  };
  for (Case c : {Case{23, 11}, Case{5, 3}, Case{3, 2}}) {
    SCOPED_TRACE(std::to_string(c.w) + "x" + std::to_string(c.h));
    desktest::Machine m;
    start(m, {"picture", std::to_string(c.w), std::to_string(c.h)});
    EXPECT_EQ(lines(m, "setdibits"), Lines{"setdibits 3"});
    Image img = capture(m, hwnd_of(m, "pic"));
    ASSERT_EQ(img.width, static_cast<uint32_t>(c.w));
    ASSERT_EQ(img.height, static_cast<uint32_t>(c.h));
    for (int y = 0; y < c.h; ++y)
      for (int x = 0; x < c.w; ++x) {
        // Each pixel shows the source pixel under its centre.
        int sx = (2 * x + 1) * 5 / (2 * c.w), sy = (2 * y + 1) * 3 / (2 * c.h);
        ASSERT_EQ(img.at(x, y), pic_pixel(sx, sy)) << "at " << x << "," << y;
      }
  }
}

TEST(Gdi, CaptureFailsCleanly) {
  desktest::Machine m;
  std::string file = m.dir() + "/none.png";
  auto r = m.desk({"capture", "0x7777", file});
  EXPECT_NE(r.status, 0);
  EXPECT_NE(r.err.find("no such window"), std::string::npos) << r.err;
  EXPECT_FALSE(std::ifstream(file).good());
}

TEST(Gdi, DibRowsAlignedToFourBytes) {
  desktest::Machine m;
  start(m, {"dib"});
  EXPECT_EQ(lines(m, "dib "), (Lines{"dib 1 ok", "dib 2 ok", "dib 3 ok", "dib 4 ok"}));
}

TEST(Gdi, IconDrawnOverClassBackground) {
  desktest::Machine m;
  start(m, {"icon"});
  EXPECT_EQ(lines(m, "drawicon"), Lines{"drawicon 1"});
  Image img = capture(m, hwnd_of(m, "ico"));
  ASSERT_EQ(img.width, 40u);
  const uint32_t white = 0xFFFFFF, red = 0xFF0000, blue = 0x0000FF;
  struct Probe {
    int x, y;
    uint32_t want;
  };
  // The icon has only a 16-pixel image; DrawIcon draws it at the standard
  // 32 pixels, each of its pixels two by two.
  auto at = [](int v) { return 4 + 2 * v; };
  for (Probe p : {Probe{0, 0, white}, Probe{at(2), at(2), white} /* masked corner */,
                  Probe{at(5), at(1) + 1, red}, Probe{at(1), at(10), red}, Probe{at(12) + 1, at(3), blue},
                  Probe{at(15) + 1, at(15) + 1, blue}, Probe{at(16), at(8), white}, Probe{39, 39, white}})
    EXPECT_EQ(img.at(p.x, p.y), p.want) << "at " << p.x << "," << p.y;
}

TEST(Gdi, LinesAndRectanglesFollowWindowsPixelRules) {
  desktest::Machine m;
  start(m, {"lines"});
  EXPECT_EQ(lines(m, "lines ncpaint"), Lines{"lines ncpaint"});
  const uint32_t white = 0xFFFFFF, red = 0xFF0000, blue = 0x0000FF, black = 0, green = 0x00FF00;
  struct Probe {
    int x, y;
    uint32_t want;
  };
  Image img = capture(m, hwnd_of(m, "lin"));
  ASSERT_EQ(img.width, 38u);  // inside the one-pixel border
  ASSERT_EQ(img.height, 28u);
  for (Probe p : {// the rectangle's outline lies inside it, the brush fills the rest
                  Probe{2, 2, red}, Probe{11, 7, red}, Probe{11, 2, red}, Probe{2, 7, red}, Probe{3, 3, blue},
                  Probe{10, 6, blue}, Probe{12, 8, white}, Probe{1, 1, white},
                  // a line leaves out its last point
                  Probe{20, 2, red}, Probe{25, 7, red}, Probe{29, 11, red}, Probe{30, 12, white},
                  // a dotted pen: three on, three off
                  Probe{0, 20, red}, Probe{2, 20, red}, Probe{3, 20, white}, Probe{5, 20, white},
                  Probe{6, 20, red}, Probe{12, 20, white},
                  // the destination inverted
                  Probe{30, 20, black}, Probe{33, 23, black}, Probe{34, 24, white}})
    EXPECT_EQ(img.at(p.x, p.y), p.want) << "at " << p.x << "," << p.y;

  // The whole window holds the frame its WM_NCPAINT drew around the client area.
  Image whole = capture(m, hwnd_of(m, "lin"), true);
  ASSERT_EQ(whole.width, 40u);
  ASSERT_EQ(whole.height, 30u);
  for (Probe p : {Probe{0, 0, green}, Probe{39, 29, green}, Probe{39, 0, green}, Probe{1, 1, white},
                  Probe{3, 3, red}, Probe{38, 28, white}})
    EXPECT_EQ(whole.at(p.x, p.y), p.want) << "at " << p.x << "," << p.y;
}

// Does the rectangle hold a pixel of this colour?
bool has_color(const Image& img, int l, int t, int r, int b, uint32_t color) {
  for (int y = t; y < b; ++y)
    for (int x = l; x < r; ++x)
      if (img.at(x, y) == color) return true;
  return false;
}

TEST(Gdi, ClassicLookPiecesAsWindowsClassicDrawsThem) {
  desktest::Machine m;
  start(m, {"gallery"});
  Image img = capture(m, hwnd_of(m, "gal"));
  ASSERT_EQ(img.width, 320u);
  const uint32_t face = 0xD4D0C8, white = 0xFFFFFF, shadow = 0x808080, dark = 0x404040, black = 0, blue = 0x0A246A;
  struct Probe {
    const char* what;
    int x, y;
    uint32_t want;
  };
  for (Probe p : {
           // Edges: light from the upper left; the bottom and right sides own the corners they share.
           Probe{"raised outer top-left", 4, 4, face}, Probe{"raised inner top-left", 5, 5, white},
           Probe{"raised outer bottom-right", 33, 23, dark}, Probe{"raised inner bottom-right", 32, 22, shadow},
           Probe{"raised top-right corner", 33, 4, dark}, Probe{"raised bottom-left corner", 4, 23, dark},
           Probe{"sunken outer", 40, 4, shadow}, Probe{"sunken inner", 41, 5, dark},
           Probe{"sunken outer bottom", 69, 23, white}, Probe{"sunken inner bottom", 68, 22, face},
           Probe{"etched outer", 76, 4, shadow}, Probe{"etched inner", 77, 5, white},
           Probe{"etched bottom", 105, 23, white}, Probe{"etched inner bottom", 104, 22, shadow},
           Probe{"soft raised outer", 148, 4, white}, Probe{"soft raised inner", 149, 5, face},
           Probe{"soft middle", 160, 14, face},
           // Buttons: raised, then pushed in; a check box's white square; radio buttons' insides.
           Probe{"push button", 4, 30, white}, Probe{"push button bottom", 43, 49, dark},
           Probe{"pushed button", 50, 30, dark}, Probe{"pushed button inner", 51, 31, shadow},
           Probe{"check box rim", 96, 30, shadow}, Probe{"check box inside", 102, 36, white},
           Probe{"radio inside", 158, 36, white}, Probe{"radio dot", 177, 35, black},
           Probe{"disabled radio dot", 196, 35, shadow},
           // A focus rectangle inverts every other pixel; drawn twice it is gone.
           Probe{"focus dot", 4, 76, 0x2B2F37}, Probe{"focus gap", 5, 76, face}, Probe{"focus twice", 30, 76, face},
           Probe{"frame rectangle", 56, 76, blue}, Probe{"inside the frame", 57, 77, face},
           // A menu glyph: black on white.
           Probe{"menu glyph ground", 4, 134, white}})
    EXPECT_EQ(img.at(p.x, p.y), p.want) << p.what << " at " << p.x << "," << p.y;
  // The marks: black in a check box and on caption buttons, grey where inactive.
  EXPECT_TRUE(has_color(img, 117, 32, 126, 41, black)) << "check mark";
  EXPECT_FALSE(has_color(img, 136, 32, 145, 41, black)) << "inactive check mark";
  EXPECT_TRUE(has_color(img, 136, 32, 145, 41, shadow)) << "inactive check mark";
  EXPECT_FALSE(has_color(img, 97, 31, 108, 42, black)) << "unchecked box";
  for (int i : {0, 1, 2, 3, 4, 6}) EXPECT_TRUE(has_color(img, 6 + 22 * i, 58, 18 + 22 * i, 68, black)) << "caption button " << i;
  EXPECT_FALSE(has_color(img, 116, 58, 128, 68, black)) << "inactive close";
  for (int i : {0, 1, 2}) EXPECT_TRUE(has_color(img, 4 + 20 * i, 134, 17 + 20 * i, 147, black)) << "menu glyph " << i;
  // The system icons: error red, question blue, warning yellow, information blue.
  EXPECT_TRUE(has_color(img, 40, 96, 72, 128, 0xFF0000));
  EXPECT_TRUE(has_color(img, 76, 96, 108, 128, 0x0000FF));
  EXPECT_TRUE(has_color(img, 112, 96, 144, 128, 0xFFFF00));
  EXPECT_TRUE(has_color(img, 148, 96, 180, 128, 0x0000FF));
}

TEST(Paint, PaintAfterPostedMessagesBeforeTimers) {
  desktest::Machine m;
  start(m, {"order"});
  // The timer falls due while the window waits unpainted; then it goes on.
  m.must({"clock", "advance", "100"});
  m.must({"post", hwnd_of(m, "ord"), "WM_USER+10"});
  m.must({"wait", "idle"});
  EXPECT_EQ(lines(m, "ord "), (Lines{"ord go", "ord p WM_USER+1", "ord p WM_USER+2", "ord p WM_PAINT",
                                     "ord s WM_ERASEBKGND", "ord paint 0,0,8,6 erase 0", "ord p WM_TIMER 1"}));
}

TEST(Paint, InvalidateUpdateAndValidate) {
  desktest::Machine m;
  start(m, {"order"});
  std::string hwnd = hwnd_of(m, "ord");
  m.must({"post", hwnd, "WM_USER+10"});
  m.must({"wait", "idle"});
  m.must({"trace", "--clear"});
  m.must({"post", hwnd, "WM_USER+11"});
  m.must({"wait", "idle"});
  // UpdateWindow paints at once (sent, not posted) and leaves nothing to
  // paint; a validated window gets no WM_PAINT later.
  EXPECT_EQ(lines(m, "ord "),
            (Lines{"ord p WM_USER+11", "ord update 1 1,1,3,3", "ord s WM_PAINT", "ord s WM_ERASEBKGND",
                   "ord paint 1,1,3,3 erase 0", "ord after 0 0,0,0,0", "ord validated 0 0,0,0,0"}));
}

json tray(const desktest::Machine& m) { return json::parse(m.must({"--json", "tray"})); }

TEST(Tray, AddModifyDeleteAndTheirErrors) {
  desktest::Machine m;
  start(m, {"tray"});
  EXPECT_EQ(lines(m, "tray "), (Lines{"tray add 1", "tray add again 0", "tray modify unknown 0",
                                      "tray delete unknown 0"}));
  json t = tray(m);
  ASSERT_EQ(t.size(), 1u);
  EXPECT_EQ(t[0]["uid"], 7);
  EXPECT_EQ(t[0]["callback"], "0x80e6");
  EXPECT_EQ(t[0]["hwnd"], hwnd_of(m, "tray"));
  EXPECT_EQ(t[0]["icon_name"], "#128");
  EXPECT_NE(t[0]["icon_module"].get<std::string>().find("gdiprobe.exe"), std::string::npos);
  std::string tip = t[0]["tip"];
  ASSERT_EQ(tip.size(), 127u);  // the 128-byte field keeps 127 characters
  EXPECT_EQ(tip.substr(0, 3), "abc");

  std::string hwnd = hwnd_of(m, "tray");
  m.must({"post", hwnd, "WM_USER+20"});
  m.must({"wait", "idle"});
  EXPECT_EQ(tray(m)[0]["tip"], "Modified");
  m.must({"post", hwnd, "WM_USER+21"});
  m.must({"wait", "idle"});
  EXPECT_EQ(lines(m, "tray delete"), (Lines{"tray delete unknown 0", "tray delete 1", "tray delete again 0"}));
  EXPECT_TRUE(tray(m).empty());
}

TEST(Tray, ClicksArriveInWindowsOrder) {
  struct Case {
    const char* flag;
    Lines expected;
  };
  const Case cases[] = {
      {"--left", {"tray callback 7 WM_LBUTTONDOWN", "tray callback 7 WM_LBUTTONUP"}},
      {"--right", {"tray callback 7 WM_RBUTTONDOWN", "tray callback 7 WM_RBUTTONUP"}},
      {"--double",
       {"tray callback 7 WM_LBUTTONDOWN", "tray callback 7 WM_LBUTTONUP", "tray callback 7 WM_LBUTTONDBLCLK",
        "tray callback 7 WM_LBUTTONUP"}},
  };
  desktest::Machine m;
  start(m, {"tray"});
  // The pointer arriving at the icon is a move over it; then only clicks.
  json at = tray(m)[0]["rect"];
  std::string x = std::to_string((at[0].get<int>() + at[2].get<int>()) / 2);
  std::string y = std::to_string((at[1].get<int>() + at[3].get<int>()) / 2);
  m.must({"mouse", "move", x, y});
  m.must({"wait", "idle"});
  EXPECT_EQ(lines(m, "tray callback"), (Lines{"tray callback 7 WM_MOUSEMOVE"}));
  for (const auto& c : cases) {
    SCOPED_TRACE(c.flag);
    m.must({"trace", "--clear"});
    m.must({"tray", "click", c.flag, "--icon", "0"});
    m.must({"wait", "idle"});
    EXPECT_EQ(lines(m, "tray callback"), c.expected);
  }
  auto r = m.desk({"tray", "click", "--icon", "3"});
  EXPECT_NE(r.status, 0);
  EXPECT_NE(r.err.find("no such icon"), std::string::npos) << r.err;
}

// The screen as a person sees it: the desktop, the taskbar with the icon at
// the place desk tray gives, and a window over them; a screenshot of what did
// not change is the same frame, and "since" names what changed.
TEST(Screen, DesktopTaskbarTrayIconAndWindowsInOrder) {
  desktest::Machine m;
  start(m, {"tray"});
  const std::string file = m.dir() + "/screen.png";
  auto shot = [&](const std::string& since) {
    std::vector<std::string> a = {"--json", "screenshot", file};
    if (!since.empty()) a.insert(a.end(), {"--since", since});
    return json::parse(m.must(a));
  };
  json first = shot("");
  Image img = read_png(file);
  ASSERT_EQ(img.width, 1024u);
  ASSERT_EQ(img.height, 768u);
  EXPECT_EQ(img.at(500, 300), 0x3A6EA5u);  // COLOR_BACKGROUND
  EXPECT_EQ(img.at(500, 760), 0xD4D0C8u);  // the taskbar's face
  EXPECT_EQ(img.at(500, 739), 0xFFFFFFu);  // its raised top edge
  json r = tray(m)[0]["rect"];
  desktest::Box icon{r[0], r[1], r[2], r[3]};
  EXPECT_EQ(icon.right - icon.left, 16);
  EXPECT_EQ(icon.bottom - icon.top, 16);
  EXPECT_GE(icon.top, 738);
  EXPECT_GT(icon.left, 900);  // at the right, beside the clock
  EXPECT_FALSE(img.ink(icon, 0xD4D0C8).empty()) << "the icon's image is drawn at its place";
  // The work area leaves the taskbar out.
  EXPECT_EQ(json::parse(m.must({"--json", "screen"}))["work"], (json{0, 0, 1024, 738}));

  // Nothing changed: the same frame, nothing listed.
  json again = shot(std::to_string(first["frame"].get<uint64_t>()));
  EXPECT_EQ(again["frame"], first["frame"]);
  EXPECT_TRUE(again["changed"].empty());

  // A window shown: a new frame whose change covers it, the picture on top.
  start(m, {"picture", "50", "30"});
  json shown = shot(std::to_string(first["frame"].get<uint64_t>()));
  EXPECT_GT(shown["frame"].get<uint64_t>(), first["frame"].get<uint64_t>());
  img = read_png(file);
  EXPECT_EQ(img.at(0, 0), pic_pixel(0, 0));
  EXPECT_EQ(img.at(49, 29), pic_pixel(4, 2));
  EXPECT_EQ(img.at(50, 30), 0x3A6EA5u);
  bool covered = false;
  for (const auto& c : shown["changed"])
    covered |= c[0] <= 0 && c[1] <= 0 && c[2] >= 50 && c[3] >= 30;
  EXPECT_TRUE(covered) << shown["changed"].dump();
  // Asking from a frame older than any kept is asking for all of it.
  EXPECT_EQ(shot("0")["changed"], (json{{0, 0, 1024, 768}}));
}

// The taskbar's clock shows the machine's time: on the manual clock it stands
// still while the host's time goes on, and moves as the clock is advanced.
TEST(Screen, TheTaskbarClockShowsTheMachinesTime) {
  desktest::Machine m;
  const std::string file = m.dir() + "/screen.png";
  auto clock_pixels = [&] {
    m.must({"screenshot", file});
    Image img = read_png(file);
    std::vector<uint32_t> px;
    for (uint32_t y = 740; y < 766 && y < img.height; ++y)
      for (uint32_t x = 1024 - 72; x < 1022 && x < img.width; ++x) px.push_back(img.at(x, y));
    return px;
  };
  auto first = clock_pixels();
  ASSERT_FALSE(first.empty());
  EXPECT_NE(std::count(first.begin(), first.end(), 0x000000u), 0) << "the time is written";
  m.must({"clock", "advance", "3600000"});
  EXPECT_NE(clock_pixels(), first) << "an hour later";
  m.must({"clock", "advance", std::to_string(23 * 3600000)});
  EXPECT_EQ(clock_pixels(), first) << "a day later, the same minute";
}

// The Start button opens the Start menu above it; resting on "Programs" or
// clicking it opens the list of what the machine has installed, a click
// starts one. Escape
// closes the menu in front, a click outside or desk menu cancel all of it.
TEST(Screen, TheStartMenuStartsAProgramAndClosesAsAMenuDoes) {
  desktest::Machine m;
  const std::string file = m.dir() + "/screen.png";
  auto menu = [&] { return json::parse(m.must({"--json", "menu"})); };
  auto centre = [](const json& item) {
    const json& r = item["rect"];
    return std::vector<std::string>{std::to_string((r[0].get<int>() + r[2].get<int>()) / 2),
                                    std::to_string((r[1].get<int>() + r[3].get<int>()) / 2)};
  };
  auto click = [&](const std::vector<std::string>& at) { m.must({"mouse", "click", at[0], at[1]}); };
  auto point = [&](const std::vector<std::string>& at) { m.must({"mouse", "move", at[0], at[1]}); };
  const std::vector<std::string> start_button{"20", "753"};

  click(start_button);
  json items = menu();
  ASSERT_EQ(items.size(), 4u) << items.dump();
  std::vector<std::string> texts;
  for (const auto& i : items) texts.push_back(i["text"]);
  EXPECT_EQ(texts, (std::vector<std::string>{"Programs", "Documents", "Help and Support", "Run..."}));
  EXPECT_TRUE(items[0]["submenu"].get<bool>());
  EXPECT_TRUE(items[3]["grayed"].get<bool>());
  // Above the Start button, on the taskbar's top edge.
  EXPECT_EQ(items[0]["rect"][0], 3);
  EXPECT_EQ(items[3]["rect"][3], 738 - 3);

  // Its submenu opens once the pointer has rested on it for the menu show delay.
  point(centre(items[0]));
  EXPECT_EQ(menu().size(), 4u);
  m.must({"clock", "advance", "399"});
  EXPECT_EQ(menu().size(), 4u);
  m.must({"clock", "advance", "1"});
  items = menu();
  std::vector<std::string> programs;
  for (const auto& i : items)
    if (i["level"] == 1) programs.push_back(i["text"]);
  EXPECT_EQ(programs, (std::vector<std::string>{"KarstHK", "KrMnt"}));
  // The pointed item is highlighted, the submenu drawn beside the menu.
  m.must({"screenshot", file});
  Image img = read_png(file);
  const json& pr = items[0]["rect"];
  EXPECT_EQ(img.at(pr[0].get<uint32_t>() + 2, pr[1].get<uint32_t>() + 2), 0x0A246Au);  // COLOR_HIGHLIGHT
  const json& sub = items[4]["rect"];
  EXPECT_GE(sub[0].get<int>(), pr[2].get<int>());
  EXPECT_EQ(img.at(sub[0].get<uint32_t>() + 2, sub[1].get<uint32_t>() + 2), 0xD4D0C8u);  // COLOR_MENU
  EXPECT_FALSE(img.ink(desktest::Box{sub[0], sub[1], sub[2], sub[3]}, 0xD4D0C8).empty()) << "its text";

  // Escape closes the submenu, then the menu; a click outside closes it too.
  m.must({"key", "Escape"});
  EXPECT_EQ(menu().size(), 4u);
  m.must({"key", "Escape"});
  EXPECT_TRUE(menu().empty());
  click(start_button);
  EXPECT_EQ(menu().size(), 4u);
  click({"500", "300"});
  EXPECT_TRUE(menu().empty());
  click(start_button);
  click(centre(menu()[1]));
  EXPECT_EQ(menu().size(), 5u) << "clicked, Documents opens at once: (Empty)";
  // A window shown beside the open menu, in the rows it covers, is composed
  // with the menu left as it is.
  start(m, {"picture", "40", "20", "600", "690"});
  m.must({"screenshot", file});
  EXPECT_EQ(menu().size(), 5u);
  EXPECT_EQ(read_png(file).at(600, 690), pic_pixel(0, 0));
  m.must({"menu", "cancel"});
  EXPECT_TRUE(menu().empty());
  m.must({"screenshot", file});
  EXPECT_EQ(read_png(file).at(pr[0].get<uint32_t>() + 2, pr[1].get<uint32_t>() + 2), 0x3A6EA5u) << "gone from the screen";

  // Chosen by the mouse: the program starts and shows its icon.
  click(start_button);
  click(centre(menu()[0]));
  json krmnt;
  for (const auto& i : menu())
    if (i["text"] == "KrMnt") krmnt = i;
  ASSERT_FALSE(krmnt.is_null());
  click(centre(krmnt));
  EXPECT_TRUE(menu().empty());
  m.must({"wait", "tray", "--icon", "0", "--timeout", "5"});
  EXPECT_NE(m.must({"ps"}).find("KrMnt.exe"), std::string::npos);
}

TEST(Tray, IconsOfAnEndedProcessAreRemoved) {
  desktest::Machine m;
  unsigned first = start(m, {"tray"});
  start(m, {"tray"});
  ASSERT_EQ(tray(m).size(), 2u);
  m.must({"kill", std::to_string(first)});
  m.must({"wait", "idle"});
  json t = tray(m);
  ASSERT_EQ(t.size(), 1u);
  EXPECT_NE(t[0]["pid"], first);
}

TEST(Tray, ShellRestartEmptiesTheAreaAndAnnouncesItself) {
  desktest::Machine m;
  start(m, {"tray"});
  m.must({"wait", "tray", "--icon", "0", "--timeout", "5"});
  m.must({"shell", "restart"});
  m.must({"wait", "idle"});
  EXPECT_TRUE(tray(m).empty());
  EXPECT_EQ(lines(m, "tray TaskbarCreated"), Lines{"tray TaskbarCreated"});
  auto r = m.desk({"wait", "tray", "--timeout", "0.2"});
  EXPECT_EQ(r.status, 124);
}

TEST(Shell, ExecuteStartsAProgramOrNothing) {
  desktest::Machine m;
  start(m, {"shellexec", kProbe, "say started-by-the-shell"});
  m.must({"wait", "idle"});
  EXPECT_EQ(lines(m, "shellexec"), Lines{"shellexec started"});
  EXPECT_EQ(lines(m, "started-by"), Lines{"started-by-the-shell"});

  m.must({"trace", "--clear"});
  start(m, {"shellexec", "C:\\Tests\\missing.exe"});
  EXPECT_EQ(lines(m, "shellexec"), Lines{"shellexec failed 2"});
  EXPECT_TRUE(json::parse(m.must({"--json", "ps"})).empty());  // nothing was started
}

TEST(Shell, WindowsFolderThroughAnItemIdList) {
  desktest::Machine m;
  start(m, {"folder"});
  EXPECT_EQ(lines(m, "folder"), Lines{"folder 1 C:\\WINDOWS"});
}

}  // namespace
