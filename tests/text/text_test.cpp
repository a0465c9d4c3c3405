// Fonts and text through a real machine: textprobe draws with the text calls
// in a window of its own and logs what they returned; desk captures the
// window and the test checks where the glyphs landed.
#include <gtest/gtest.h>

#include <cstdio>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "image.h"
#include "machine.h"

namespace {

using desktest::Box;
using desktest::Image;
using Lines = std::vector<std::string>;
constexpr const char* kProbe = "C:\\Tests\\textprobe.exe";
constexpr uint32_t kWhite = 0xFFFFFF, kBlue = 0x0000FF, kYellow = 0xFFFF00;

Lines lines(const desktest::Machine& m, const std::string& prefix) {
  Lines out;
  for (auto& l : m.trace())
    if (l.rfind(prefix, 0) == 0) out.push_back(l);
  return out;
}

// The numbers of a logged line after its first `skip` words.
std::vector<int> numbers(const std::string& line, int skip = 1) {
  std::istringstream in(line);
  std::string word;
  for (int i = 0; i < skip; ++i) in >> word;
  std::vector<int> v;
  int n;
  while (in >> n) v.push_back(n);
  return v;
}

// Runs textprobe's OPs in a W x H window and captures it; the trace then
// holds what that run logged, and the probe is ended.
Image draw(const desktest::Machine& m, int w, int h, const Lines& ops) {
  std::vector<std::string> args = {kProbe, "window", std::to_string(w), std::to_string(h)};
  args.insert(args.end(), ops.begin(), ops.end());
  m.must({"trace", "--clear"});
  unsigned pid = m.run(args);
  m.must({"wait", "idle", "--timeout", "30"});  // painted: paint comes before idle
  auto hw = lines(m, "hwnd ");
  EXPECT_FALSE(hw.empty());
  std::string file = m.dir() + "/text.png";
  m.must({"capture", hw.empty() ? "0" : hw.back().substr(5), file});
  m.must({"kill", std::to_string(pid)});
  return desktest::read_png(file);
}

// The metrics of each font, logged by the probe with no window.
Lines metrics(const desktest::Machine& m, const Lines& ops) {
  std::vector<std::string> args = {"run", "--wait", kProbe, "metrics"};
  args.insert(args.end(), ops.begin(), ops.end());
  m.must(args);
  return lines(m, "tm ");
}

const std::string kLetters = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ";

TEST(Fonts, MetricsAreWindowsXpValues) {
  desktest::Machine m;
  // face|height ascent descent internal-leading external-leading average max weight ...
  struct Case {
    std::string op, want;
  };
  const Case cases[] = {
      {"font:MS Sans Serif:-11:400", "tm MS Sans Serif|13 11 2 2 0 5 11 400"},
      {"font:MS Shell Dlg:-11:400", "tm MS Sans Serif|13 11 2 2 0 5 11 400"},
      {"stock:17", "tm MS Sans Serif|13 11 2 2 0 5 11 400"},  // DEFAULT_GUI_FONT
      {"stock:12", "tm MS Sans Serif|13 11 2 2 0 5 11 400"},  // ANSI_VAR_FONT
      {"stock:13", "tm System|16 13 3 3 0 7"},                 // SYSTEM_FONT
      {"font:MS Sans Serif:-13:400", "tm MS Sans Serif|16 13 3 3 0 7"},
      {"font:Tahoma:-11:400", "tm Tahoma|13 11 2 2 0"},
      {"font:Tahoma:-11:700", "tm Tahoma|13 11 2 2 0"},
      {"font:MS Sans Serif:-11:700", "tm MS Sans Serif|13 11 2 2 0 6 12 700"},  // emboldened
  };
  Lines ops;
  for (const Case& c : cases) ops.insert(ops.end(), {c.op, "tm"});
  Lines got = metrics(m, ops);
  ASSERT_EQ(got.size(), std::size(cases));
  for (size_t i = 0; i < got.size(); ++i)
    EXPECT_EQ(got[i].substr(0, cases[i].want.size()), cases[i].want) << cases[i].op << ": " << got[i];
  EXPECT_NE(got[7].find("|13 11 2 2 0 8 18 700"), std::string::npos) << "Tahoma Bold is the bold face";
}

TEST(Fonts, DialogBaseUnitsOfTheDialogFonts) {
  // Windows' dialog units: the average width of the 52 letters rounded,
  // and the font's height: 6 x 13 for MS Sans Serif 8, 8 x 16 for System.
  desktest::Machine m;
  std::vector<std::string> args = {"run",      "--wait", kProbe, "metrics", "font:MS Sans Serif:-11:400",
                                   "extent:" + kLetters, "font:Tahoma:-11:400", "extent:" + kLetters,
                                   "stock:13", "extent:" + kLetters};
  m.must(args);
  Lines got = lines(m, "extent ");
  ASSERT_EQ(got.size(), 3u);
  struct Want {
    int cx, cy;
  } want[] = {{6, 13}, {6, 13}, {8, 16}};
  for (size_t i = 0; i < 3; ++i) {
    auto v = numbers(got[i]);
    ASSERT_EQ(v.size(), 3u);
    EXPECT_EQ((v[1] / 26 + 1) / 2, want[i].cx) << got[i];
    EXPECT_EQ(v[2], want[i].cy) << got[i];
  }
}

TEST(Dialogs, UnitsAndFontComeFromTheTemplate) {
  // The probe's dialog has a static at 10,10 40x8 dialog units; it maps
  // 10,10,50,18 with MapDialogRect. The template's font is made for the
  // dialog, given to its controls, and deleted with it.
  struct Case {
    std::string style, points, face;
    Lines want;
  } cases[] = {
      {"80C80000", "8", "MS Sans Serif",  // 6 x 13
       {"dlg base 8 16", "dlg map 15 16 75 29", "dlg ctl 15 16 75 29", "dlg font MS Sans Serif -11 MS Sans Serif",
        "dlg same 1", "dlg deleted 1"}},
      {"80C80008", "8", "MS Shell Dlg",  // DS_SHELLFONT: the shell's dialog font, Tahoma
       {"dlg base 8 16", "dlg map 15 16 75 29", "dlg ctl 15 16 75 29", "dlg font MS Shell Dlg 2 -11 Tahoma",
        "dlg same 1", "dlg deleted 1"}},
      {"80C80000", "0", "-",  // no font: the system font's 8 x 16
       {"dlg base 8 16", "dlg map 20 20 100 36", "dlg ctl 20 20 100 36", "dlg font none", "dlg same 1",
        "dlg deleted 1"}},
  };
  desktest::Machine m;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.face);
    m.must({"trace", "--clear"});
    m.must({"run", "--wait", kProbe, "dialog", c.style, c.points, c.face});
    EXPECT_EQ(lines(m, "dlg "), c.want);
  }
}

TEST(Text, TextOutFillsTheCellOrLeavesTheBackground) {
  desktest::Machine m;
  Image img = draw(m, 240, 120,
                   {"font:MS Sans Serif:-11:400", "bk:FFFF00", "color:0000FF", "extent:Hello", "text:10:10:Hello",
                    "mode:transparent", "text:10:40:Hello", "align:2", "text:200:70:Hello", "align:6",
                    "text:120:90:Hello", "align:24", "text:10:110:Hello"});
  ASSERT_EQ(img.width, 240u);
  int cx = numbers(lines(m, "extent ").at(0)).at(1);
  // Opaque: the whole cell in the background colour, glyphs in the text colour.
  EXPECT_EQ(img.ink({0, 0, 240, 30}, kWhite), (Box{10, 10, 10 + cx, 23}));
  EXPECT_EQ(img.count({10, 10, 10 + cx, 23}, kYellow) + img.count({10, 10, 10 + cx, 23}, kBlue), cx * 13);
  EXPECT_GT(img.count({10, 10, 10 + cx, 23}, kBlue), 20);
  // Transparent: only glyph pixels, inside the cell.
  Box t = img.ink({0, 30, 240, 60}, kWhite);
  EXPECT_EQ(img.count(t, kYellow), 0);
  EXPECT_GE(t.left, 10);
  EXPECT_LE(t.right, 10 + cx);
  EXPECT_GE(t.top, 40);
  EXPECT_LE(t.bottom, 53);
  // TA_RIGHT ends the text at x, TA_CENTER centres it, TA_BASELINE puts
  // the baseline (11 rows below the top) at y.
  Box r = img.ink({0, 65, 240, 85}, kWhite);
  EXPECT_LE(r.right, 200);
  EXPECT_GE(r.right, 198);
  Box c = img.ink({0, 86, 240, 100}, kWhite);
  EXPECT_NEAR((c.left + c.right) / 2.0, 120, 2);
  Box b = img.ink({0, 100, 240, 120}, kWhite);
  EXPECT_EQ(b.bottom, 110) << "H sits on the baseline";
}

TEST(Text, ExtTextOutOpaqueAndClipped) {
  desktest::Machine m;
  // ETO_OPAQUE | ETO_CLIPPED (6): the rectangle filled, the text cut at its edges.
  Image img = draw(m, 200, 60,
                   {"font:MS Sans Serif:-11:400", "mode:transparent", "bk:FFFF00", "color:0000FF",
                    "ext:5:10:6:20:8:60:30:Clipped text that runs on", "ext:5:40:0:20:38:60:50:Unclipped"});
  Box clipped{20, 8, 60, 30};
  EXPECT_EQ(img.ink({0, 0, 200, 35}, kWhite), clipped);
  EXPECT_EQ(img.count(clipped, kYellow) + img.count(clipped, kBlue), 40 * 22);
  EXPECT_GT(img.count(clipped, kBlue), 10);
  // Without options the rectangle neither fills nor clips.
  Box free = img.ink({0, 35, 200, 60}, kWhite);
  EXPECT_LT(free.left, 20);
  EXPECT_GT(free.right, 40);
  EXPECT_EQ(img.count(free, kYellow), 0);
}

TEST(DrawText, AlignmentInTheRectangle) {
  desktest::Machine m;
  // DT_CENTER|DT_VCENTER|DT_SINGLELINE, DT_RIGHT|DT_BOTTOM|DT_SINGLELINE, DT_LEFT.
  Image img = draw(m, 220, 150,
                   {"font:MS Sans Serif:-11:400", "mode:transparent", "extent:Zoom In", "dt:25:10:10:210:50:Zoom In",
                    "dt:2A:10:60:210:100:Zoom In", "dt:0:10:110:210:150:Zoom In"});
  int cx = numbers(lines(m, "extent ").at(0)).at(1);
  Lines dt = lines(m, "dt ");
  ASSERT_EQ(dt.size(), 3u);
  // Centred: the cell's middle at the rectangle's, the result is where the text ends.
  EXPECT_EQ(dt[0], "dt " + std::to_string(13 + 13) + " " + std::to_string(13 + 13) + " calc 10 10 " +
                       std::to_string(10 + cx) + " 23");
  Box c = img.ink({10, 10, 210, 50}, kWhite);
  EXPECT_NEAR((c.left + c.right) / 2.0, 110, 1.5);
  EXPECT_GE(c.top, 10 + 13);
  EXPECT_LE(c.bottom, 10 + 13 + 13);
  Box r = img.ink({10, 60, 210, 100}, kWhite);
  EXPECT_LE(r.right, 210);
  EXPECT_GE(r.right, 208);
  EXPECT_LE(r.bottom, 100);
  EXPECT_GE(r.top, 100 - 13);
  Box l = img.ink({10, 110, 210, 150}, kWhite);
  EXPECT_LE(l.left, 11);
  EXPECT_GE(l.top, 110);
  EXPECT_LE(l.bottom, 123);
}

TEST(DrawText, WordBreakCalcRectAndClipping) {
  desktest::Machine m;
  const std::string text = "Take a picture with the camera";
  Image img = draw(m, 200, 140,
                   {"font:MS Sans Serif:-11:400", "mode:transparent", "dt:10:10:10:80:100:" + text,
                    "dt:20:10:110:40:130:" + text, "dt:2010:110:10:180:30:" + text});
  Lines dt = lines(m, "dt ");
  ASSERT_EQ(dt.size(), 3u);
  auto v = numbers(dt[0]);  // height, height, then after "calc" the rectangle
  int h = v.at(0);
  EXPECT_EQ(h % 13, 0);
  EXPECT_GE(h / 13, 3) << dt[0];
  auto calc = numbers(dt[0], 4);
  ASSERT_EQ(calc.size(), 4u);
  EXPECT_EQ(calc[0], 10);
  EXPECT_LE(calc[2], 80) << "no line is wider than the rectangle";
  EXPECT_EQ(calc[3], 10 + h);
  Box wrapped = img.ink({0, 0, 100, 105}, kWhite);
  EXPECT_GE(wrapped.left, 10);
  EXPECT_LE(wrapped.right, calc[2]);
  EXPECT_GT(wrapped.bottom, 10 + 2 * 13);
  EXPECT_LE(wrapped.bottom, 10 + h);
  // A single line wider than its rectangle is cut at the rectangle.
  Box cut = img.ink({0, 105, 200, 140}, kWhite);
  EXPECT_LE(cut.right, 40);
  EXPECT_GT(cut.right, 35);
  auto calc2 = numbers(dt[1], 4);
  EXPECT_GT(calc2.at(2), 40) << "DT_CALCRECT widens the rectangle to the line";
  // DT_EDITCONTROL (0x2000) with DT_WORDBREAK: a second line that would show
  // only in part is left out, as an edit control leaves it.
  Box edit = img.ink({110, 0, 200, 40}, kWhite);
  EXPECT_FALSE(edit.empty());
  EXPECT_LE(edit.bottom, 10 + 13);
}

TEST(DrawText, MnemonicUnderlinedUnlessNoPrefix) {
  desktest::Machine m;
  // "&Save": S underlined on the second row below the baseline; "&&" is one '&';
  // DT_NOPREFIX (0x800) shows the '&'; DT_HIDEPREFIX (0x100000) hides the line.
  Image img = draw(m, 200, 120,
                   {"font:MS Sans Serif:-11:400", "mode:transparent", "extent:S", "extent:Save", "extent:&Save",
                    "dt:20:10:10:190:30:&Save", "dt:820:10:35:190:55:&Save", "dt:100020:10:60:190:80:&Save",
                    "dt:20:10:80:190:100:A&&B", "dt:20:10:100:190:120:&Save &As"});
  Lines ex = lines(m, "extent ");
  int s = numbers(ex.at(0)).at(1), save = numbers(ex.at(1)).at(1), amp = numbers(ex.at(2)).at(1);
  // The underline: every pixel of row 10 + 12 under the S, none beyond it.
  int row = 10 + 12;
  EXPECT_EQ(img.count({10, row, 10 + s, row + 1}, 0x000000), s);
  EXPECT_EQ(img.count({10 + s, row, 10 + save, row + 1}, 0x000000), 0);
  EXPECT_EQ(img.ink({0, 10, 200, 30}, kWhite).right, img.ink({0, 60, 200, 80}, kWhite).right);
  EXPECT_EQ(img.count({10, 60 + 12, 10 + s, 60 + 13}, 0x000000), 0) << "DT_HIDEPREFIX";
  Box noprefix = img.ink({0, 35, 200, 55}, kWhite);
  EXPECT_GT(noprefix.right, 10 + save) << "the '&' is drawn";
  EXPECT_LE(noprefix.right, 10 + amp);
  // Of two mnemonics in a line the last is underlined.
  EXPECT_EQ(img.count({10, 100 + 12, 10 + s, 100 + 13}, 0x000000), 0);
  EXPECT_GT(img.count({10 + save, 100 + 12, 190, 100 + 13}, 0x000000), 3);
  Lines dt = lines(m, "dt ");
  ASSERT_EQ(dt.size(), 5u);
  EXPECT_EQ(numbers(dt[1], 4).at(2) - 10, amp);
  EXPECT_EQ(numbers(dt[0], 4).at(2) - 10, save);
}

TEST(DrawText, TabsExpandAndEllipsesShorten) {
  desktest::Machine m;
  // DT_EXPANDTABS|DT_SINGLELINE: tab stops every 8 average widths (5 px);
  // DT_END_ELLIPSIS|DT_SINGLELINE: the line cut to fit with "...".
  Image img = draw(m, 200, 60,
                   {"font:MS Sans Serif:-11:400", "mode:transparent", "extent:A", "dt:60:10:10:190:30:A\\tB",
                    "dt:8020:10:35:70:55:Camera Frequency"});
  int a = numbers(lines(m, "extent ").at(0)).at(1);
  Box tab = img.ink({10 + a + 1, 10, 200, 30}, kWhite);
  EXPECT_GE(tab.left, 10 + 40);
  EXPECT_LE(tab.left, 10 + 41);
  Box cut = img.ink({0, 35, 200, 55}, kWhite);
  EXPECT_LE(cut.right, 70);
  EXPECT_GT(cut.right, 55);
  // The last column drawn is a dot's: ink only on the baseline's rows.
  Box last = img.ink({cut.right - 1, 35, cut.right, 55}, kWhite);
  EXPECT_GE(last.top, 35 + 9);
  EXPECT_LE(last.bottom, 35 + 11);
}

// Bytes as the probe's command line takes them.
std::string escape(const std::string& bytes) {
  std::string out;
  char hex[8];
  for (unsigned char c : bytes) {
    if (c >= 0x20 && c < 0x7F && c != '\\') {
      out += static_cast<char>(c);
    } else {
      std::snprintf(hex, sizeof hex, "\\x%02x", c);
      out += hex;
    }
  }
  return out;
}

// Each character of `text` (bytes in the machine's code page) drawn at
// (10, 10) has ink in its cell, two different characters never look alike,
// and none looks like the glyph the font shows for a character it lacks
// (`missing`, drawn at (10, 40), when given).
void expect_glyphs(const desktest::Machine& m, const std::string& font, const std::string& text,
                   const std::string& missing) {
  Lines ops = {font, "widths:" + escape(text), "text:10:10:" + escape(text)};
  if (!missing.empty()) ops.insert(ops.end(), {"widths:" + escape(missing), "text:10:40:" + escape(missing)});
  Image img = draw(m, 300, 60, ops);
  Lines w = lines(m, "widths ");
  ASSERT_EQ(w.size(), missing.empty() ? 1u : 2u);
  auto pattern = [&](int x0, int y0, int width) {
    std::string p = std::to_string(width) + ":";
    for (int y = 0; y < 13; ++y)
      for (int x = 0; x < width; ++x) p += img.at(x0 + x, y0 + y) == kWhite ? '.' : '#';
    return p;
  };
  std::string box = missing.empty() ? "" : pattern(10, 40, numbers(w[1]).back());
  auto ends = numbers(w[0]);
  ASSERT_EQ(ends.size(), text.size());
  std::map<std::string, std::string> seen;  // character to its pattern
  int start = 0;
  size_t first = 0;
  for (size_t i = 0; i < ends.size(); ++i) {
    if (i + 1 < ends.size() && ends[i + 1] == ends[i]) continue;  // the lead byte of a pair
    std::string ch = text.substr(first, i + 1 - first);
    SCOPED_TRACE("character " + escape(ch));
    std::string p = pattern(10 + start, 10, ends[i] - start);
    if (ch != " ") {
      EXPECT_NE(p.find('#'), std::string::npos) << "no ink";
    }
    EXPECT_NE(p, box) << "the missing-glyph box";
    for (const auto& [other, q] : seen) {
      if (other != ch) {
        EXPECT_NE(p, q) << "looks like " << escape(other);
      }
    }
    seen[ch] = p;
    start = ends[i];
    first = i + 1;
  }
  EXPECT_GE(seen.size(), 2u);
}

TEST(Text, CodePagesShowTheirCharacters) {
  // KrMnt's own texts, in the dialog font and in the menu font.
  struct Case {
    const char* locale;
    std::string font, text, missing;
  } cases[] = {
      // German (1252): "Vergroessern" of the panel, umlauts.
      {"1031", "font:MS Sans Serif:-11:400", "Vergr\xf6\xdf" "ern \xe4\xfc\xc4", "\x81"},
      // Bulgarian (1251): "Vklyuchi mashtab" of the panel, the Cyrillic face.
      {"1026", "font:MS Sans Serif:-11:400", "\xc2\xea\xeb\xfe\xf7\xe8 \xec\xe0\xf9\xe0\xe1", "\x98"},
      // Japanese (932): the tray menu's "Frequency" and "Exit".
      {"1041", "font:MS Sans Serif:-11:400", "\x8e\xfc\x94g\x90\x94 \x91\xde\x8fo", "\xf0\x40"},
      {"1041", "font:Tahoma:-11:400", "\x8e\xfc\x94g\x90\x94 \x91\xde\x8fo", "\xf0\x40"},
      // Simplified Chinese (936), Korean (949), Traditional Chinese (950).
      {"2052", "font:Tahoma:-11:400", "\xcf\xe0\xbb\xfa\xc6\xb5\xc2\xca", ""},
      {"1042", "font:MS Sans Serif:-11:400", "\xc4\xab\xb8\xde\xb6\xf3", ""},
      {"1028", "font:MS Sans Serif:-11:400", "\xac\xdb\xbe\xf7\xc0\x57\xb2\x76", ""},
  };
  desktest::Machine m;
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.locale) + " " + c.font);
    m.must({"locale", c.locale});  // the code page of the programs started next
    expect_glyphs(m, c.font, c.text, c.missing);
  }
}

TEST(Text, BadArgumentsFailCleanly) {
  desktest::Machine m;
  m.must({"run", "--wait", kProbe, "metrics", "font:MS Sans Serif:-11:400", "errors"});
  Lines got = lines(m, "err ");
  Lines want = {"err textout-bad-dc 0",      "err textout-null-text 0", "err textout-negative 0",
                "err metrics-null 0",        "err extent-null-size 0",  "err drawtext-null-rect 0",
                "err drawtext-count 0",      "err drawtext-bad-dc 0",   "err createfont-null 0",
                "err bkmode 0",              "err textcolor-bad-dc 1",  "err huge-font 1 1",
                "err delete-selected 1",     "err after-delete 1 16",   "err getobject 60 -11 700 Tahoma",
                "err getobject-size 60"};
  EXPECT_EQ(got, want);
}

}  // namespace
