// KrMnt's own resources as the resource compiler lays them out: the zoom
// panel's English template has the panel's specified geometry, and every
// language has the same controls, ids and styles.
#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "rc.h"

namespace {

// One control of a DIALOGEX template.
struct Item {
  // Only the fields the tests compare are kept; parse reads each control's help id and extended
  // style and drops them.
  uint32_t style = 0;
  int16_t x = 0, y = 0, cx = 0, cy = 0;
  uint32_t id = 0;
  std::string cls, text;  // a predefined class as "#0x80"
};

struct Dialog {
  uint32_t style = 0, ex_style = 0;
  int16_t cx = 0, cy = 0;
  uint16_t point_size = 0;
  std::string font;
  std::vector<Item> items;
};

// Reads the template's little-endian fields from a cursor at_ that starts at 0. It holds a
// reference to the bytes, so the vector must outlive the reader.
class Reader {
 public:
  explicit Reader(const std::vector<uint8_t>& b) : b_(b) {}
  uint16_t w() {
    // Every read checks bounds, so a truncated template throws std::out_of_range. skip and align4
    // do not check, and the next read catches any overrun.
    if (at_ + 2 > b_.size()) throw std::out_of_range("template cut short");
    // Low byte first: the bytes 0x34, 0x12 give 0x1234.
    uint16_t v = static_cast<uint16_t>(b_[at_] | b_[at_ + 1] << 8);
    at_ += 2;
    return v;
  }
  uint32_t d() {
    // The low word goes into its own statement first because the order in which operands of one
    // expression are evaluated is unspecified. For example, 80 08 00 90 gives 0x90000880.
    uint32_t lo = w();
    return lo | static_cast<uint32_t>(w()) << 16;
  }
  // A NUL-terminated UTF-16 string, ASCII expected here (others as '?').
  std::string sz() {
    std::string s;
    for (uint16_t c = w(); c; c = w()) s += c < 0x80 ? static_cast<char>(c) : '?';
    return s;
  }
  // A first word of 0 means absent and gives "". A first word of 0xFFFF is followed by an ordinal,
  // so 0xFFFF 0x0080 gives "#0x80". Any other first word starts a string.
  std::string sz_or_ord() {
    uint16_t first = w();
    if (first == 0) return "";
    if (first == 0xFFFF) {
      char buf[16];
      std::snprintf(buf, sizeof buf, "#0x%x", w());
      return buf;
    }
    // Steps back over the first character so sz() reads it again as part of the string.
    at_ -= 2;
    return sz();
  }
  // Rounds up to a multiple of 4 counted from the start of the data, so 0x2E becomes 0x30 and 0x30
  // stays 0x30.
  void align4() { at_ = (at_ + 3) & ~size_t{3}; }
  void skip(size_t n) { at_ += n; }

 private:
  const std::vector<uint8_t>& b_;
  size_t at_ = 0;
};

// Walks the DIALOGEX layout in order: fixed header, menu, class and title strings, the font block,
// then count controls. Any misread field shifts every field after it.
Dialog parse(const std::vector<uint8_t>& data) {
  Reader r(data);
  Dialog d;
  EXPECT_EQ(r.w(), 1);       // dlgVer
  EXPECT_EQ(r.w(), 0xFFFF);  // signature: DIALOGEX
  r.d();                     // help id
  d.ex_style = r.d();
  d.style = r.d();
  uint16_t count = r.w();
  // The dialog's x and y, which no test checks.
  r.w(), r.w();
  d.cx = static_cast<int16_t>(r.w());
  d.cy = static_cast<int16_t>(r.w());
  r.sz_or_ord();  // menu
  r.sz_or_ord();  // class
  r.sz();         // title
  // The font block is present only with this style bit. Reading it when the bit is clear would
  // swallow the first control.
  if (d.style & 0x40) {  // DS_SETFONT
    d.point_size = r.w();
    r.w();      // weight
    // Italic and charset are one byte each.
    r.skip(2);  // italic, charset
    d.font = r.sz();
  }
  for (uint16_t i = 0; i < count; ++i) {
    // Each control starts on a DWORD boundary.
    r.align4();
    Item it;
    r.d();  // help id
    r.d();  // extended style
    it.style = r.d();
    it.x = static_cast<int16_t>(r.w());
    it.y = static_cast<int16_t>(r.w());
    it.cx = static_cast<int16_t>(r.w());
    it.cy = static_cast<int16_t>(r.w());
    it.id = r.d();
    it.cls = r.sz_or_ord();
    it.text = r.sz_or_ord();
    // The word counts the bytes of creation data that follow it, and 0 means none.
    r.skip(r.w());  // creation data
    d.items.push_back(it);
  }
  return d;
}

// Compiles KrMnt.rc and keeps every RT_DIALOG (type 5) resource named 102, keyed by language.
// std::map keeps the languages in ascending order, and the second test relies on that. A second
// resource with the same language would replace the first.
std::map<uint16_t, Dialog> panel_templates() {
  rc::Options opt;
  opt.include_dirs = {DESK_SOURCE_DIR "/framework/include"};
  rc::Compiled c = rc::compile(DESK_SOURCE_DIR "/resources/KrMnt.rc", opt);
  std::map<uint16_t, Dialog> out;
  for (const rc::Resource& res : c.resources)
    if (res.type == rc::Id::num(5) && res.name == rc::Id::num(102)) out[res.language] = parse(res.data);
  return out;
}

TEST(KrMntResources, TheEnglishZoomPanelHasItsGeometry) {
  auto templates = panel_templates();
  ASSERT_EQ(templates.count(1033), 1u);
  const Dialog& d = templates[1033];
  EXPECT_EQ(d.cx, 142);
  EXPECT_EQ(d.cy, 134);
  EXPECT_EQ(d.point_size, 8);
  EXPECT_EQ(d.font, "MS Sans Serif");
  // WS_POPUP | WS_VISIBLE | DS_MODALFRAME | DS_CENTER, no caption.
  EXPECT_EQ(d.style & 0x90000880u, 0x90000880u);
  // WS_CAPTION must be clear.
  EXPECT_EQ(d.style & 0x00C00000u, 0u);
  EXPECT_EQ(d.ex_style, 0x00040080u);  // WS_EX_APPWINDOW | WS_EX_TOOLWINDOW

  struct Want {
    uint32_t id;
    const char* cls;
    const char* text;
    int x, y, cx, cy;
  } const want[] = {
      {1014, "#0x80", "", 0, 19, 140, 90},
      {1001, "#0x80", "", 40, 35, 18, 18},
      {1007, "#0x80", "", 22, 53, 18, 18},
      {1005, "#0x80", "", 58, 53, 18, 18},
      {1006, "#0x80", "", 40, 72, 18, 18},
      {1010, "msctls_trackbar32", "Slider1", 96, 43, 21, 47},
      {1012, "#0x82", "Zoom Out", 91, 27, 32, 12},
      {1011, "#0x82", "Zoom In", 94, 91, 29, 13},
      {1013, "#0x80", "Enable Zoom", 15, 114, 53, 19},
      {1018, "#0x80", "", 128, 1, 13, 15},
  };
  // Stops before the loop so that indexing want can never go past its end.
  ASSERT_EQ(d.items.size(), std::size(want));
  for (size_t i = 0; i < d.items.size(); ++i) {
    const Item& it = d.items[i];
    const Want& w = want[i];
    SCOPED_TRACE("control " + std::to_string(w.id));
    EXPECT_EQ(it.id, w.id);
    EXPECT_EQ(it.cls, w.cls);
    EXPECT_EQ(it.text, w.text);
    EXPECT_EQ(it.x, w.x);
    EXPECT_EQ(it.y, w.y);
    EXPECT_EQ(it.cx, w.cx);
    EXPECT_EQ(it.cy, w.cy);
  }
}

TEST(KrMntResources, EveryLanguageHasTheSameControlsIdsAndStyles) {
  auto templates = panel_templates();
  const std::vector<uint16_t> languages = {1026, 1028, 1029, 1030, 1031, 1032, 1033, 1035,
                                           1036, 1038, 1040, 1041, 1042, 1043, 1044, 1045,
                                           1049, 1053, 1055, 2052, 2058, 2070};
  std::vector<uint16_t> found;
  for (const auto& [lang, d] : templates) found.push_back(lang);
  // Map order is ascending, so this equality fails on any missing, extra or out-of-order language.
  EXPECT_EQ(found, languages);
  const Dialog& english = templates[1033];
  for (const auto& [lang, d] : templates) {
    SCOPED_TRACE("language " + std::to_string(lang));
    // Only the Traditional Chinese panel has a title bar.
    EXPECT_EQ((d.style & 0x00C00000u) != 0, lang == 1028);
    // Apart from the caption bits, every style bit must equal English.
    EXPECT_EQ(d.style & ~0x00C00000u, english.style & ~0x00C00000u);
    EXPECT_EQ(d.ex_style, english.ex_style);
    // Ends the whole test on a count mismatch, so the loop below never indexes past English's
    // controls.
    ASSERT_EQ(d.items.size(), english.items.size());
    for (size_t i = 0; i < d.items.size(); ++i) {
      EXPECT_EQ(d.items[i].id, english.items[i].id);
      EXPECT_EQ(d.items[i].cls, english.items[i].cls);
      // Geometry and text are not compared, so translations may move, resize and relabel controls.
      EXPECT_EQ(d.items[i].style, english.items[i].style) << "control " << english.items[i].id;
    }
  }
}

}  // namespace
