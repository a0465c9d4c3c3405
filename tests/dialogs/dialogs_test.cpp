// Menus, dialogs and their controls, message boxes and the save dialog of a
// real program (dlgprobe), driven with desk as a person would, in a fresh
// machine on the manual clock. The probe reports what reaches it on the
// debug output.
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <string>
#include <vector>

#include "machine.h"

namespace {

using json = nlohmann::json;
using Lines = std::vector<std::string>;
constexpr const char* kProbe = "C:\\Tests\\dlgprobe.exe";

// Only trailing newlines and spaces are stripped, so a handle printed by desk as "0x1a2b\n"
// compares as "0x1a2b"; leading spaces are kept.
std::string trim(std::string s) {
  while (!s.empty() && (s.back() == '\n' || s.back() == ' ')) s.pop_back();
  return s;
}

// The probe path goes first and the caller's words follow as its command line. Waiting for idle
// lets the probe's startup lines reach the trace before the caller reads it.
unsigned start(const desktest::Machine& m, const std::vector<std::string>& args) {
  std::vector<std::string> a = {kProbe};
  a.insert(a.end(), args.begin(), args.end());
  unsigned pid = m.run(a);
  m.must({"wait", "idle"});
  return pid;
}

// The probe's lines that are not in `before`, in order.
Lines since(const desktest::Machine& m, size_t& seen) {
  auto all = m.trace();
  Lines out(all.begin() + static_cast<ptrdiff_t>(std::min(seen, all.size())), all.end());
  seen = all.size();
  return out;
}

// The match is on a whole line, not on part of one.
bool has(const Lines& l, const std::string& line) { return std::find(l.begin(), l.end(), line) != l.end(); }

// Level 0 holds the items of the menu opened first; level 1 holds those of a submenu opened from
// it with "menu open".
json menu_level(const desktest::Machine& m, int level) {
  json out = json::array();
  for (auto& e : json::parse(m.must({"--json", "menu"})))
    if (e["level"] == level) out.push_back(e);
  return out;
}

TEST(PopupMenu, ByLanguageWithCheckMarkSubmenuAndChoice) {
  struct Case {
    const char* language;
    const char* frequency;
    const char* grayed;
    const char* exit;
  };
  // Each language gets its own fresh machine, so the language set for one case never reaches the
  // other.
  for (const Case& c : {Case{"1033", "Camera Frequency", "Disabled item", "Exit"},
                        Case{"1031", "Frequenz", "Gesperrt", "Beenden"}}) {
    SCOPED_TRACE(c.language);
    desktest::Machine m;
    m.must({"language", c.language});
    start(m, {"menu"});
    std::string hwnd = trim(m.must({"wait", "window", "--class", "DlgProbeMain"}));
    size_t seen = 0;
    // The lines are dropped on purpose. This moves seen past everything logged so far, so the
    // final comparison covers only what follows the right-click.
    since(m, seen);
    m.must({"post", hwnd, "WM_RBUTTONUP"});
    m.must({"wait", "menu"});

    json top = menu_level(m, 0);
    ASSERT_EQ(top.size(), 4u);
    EXPECT_EQ(top[0]["text"], c.frequency);
    EXPECT_TRUE(top[0]["submenu"]);
    EXPECT_TRUE(top[1]["grayed"]);
    EXPECT_TRUE(top[2]["separator"]);
    EXPECT_EQ(top[3]["text"], c.exit);
    EXPECT_EQ(top[3]["id"], 32772);

    // The grayed item is refused by name with an error that says so. The menu stays open, which
    // the submenu step below needs.
    auto refused = m.desk({"menu", "choose", c.grayed});
    EXPECT_FALSE(refused.ok());
    EXPECT_NE(refused.err.find("grayed"), std::string::npos) << refused.err;

    m.must({"menu", "open", c.frequency});
    json sub = menu_level(m, 1);
    ASSERT_EQ(sub.size(), 3u);
    EXPECT_EQ(sub[0]["text"], "50Hz");
    EXPECT_TRUE(sub[0]["checked"]);  // CheckMenuItem by command reached the submenu
    EXPECT_TRUE(sub[1]["separator"]);
    EXPECT_FALSE(sub[2]["checked"]);

    // The rect is read before the choice because the menu is gone afterwards. Elements 0 and 2
    // bound x and 1 and 3 bound y: for [10,20,110,40] the pointer must end at (60,30).
    json sixty = sub[2]["rect"];
    m.must({"menu", "choose", "60Hz"});
    EXPECT_EQ(json::parse(m.must({"--json", "menu"})).size(), 0u);
    // Chosen as a person chooses it: the pointer went to the item and clicked there.
    EXPECT_EQ(json::parse(m.must({"--json", "cursor"})),
              (json{{"x", (sixty[0].get<int>() + sixty[2].get<int>()) / 2},
                    {"y", (sixty[1].get<int>() + sixty[3].get<int>()) / 2}}));
    Lines expected = {"loaded 1",
                      "entermenuloop 1",
                      std::string("initmenupopup 0 \"") + c.frequency + "\"",
                      "initmenupopup 0 \"50Hz\"",  // the position of the item that opens it
                      "exitmenuloop 1",
                      "tracked 1",
                      "command 32801"};
    EXPECT_EQ(since(m, seen), expected);
  }
}

TEST(PopupMenu, CancelChoosesNothingAndMenuBarChooses) {
  desktest::Machine m;
  start(m, {"menu"});
  std::string hwnd = trim(m.must({"wait", "window", "--class", "DlgProbeMain"}));
  m.must({"post", hwnd, "WM_RBUTTONUP"});
  m.must({"wait", "menu"});
  size_t seen = 0;
  since(m, seen);
  m.must({"menu", "cancel"});
  Lines after = since(m, seen);
  EXPECT_TRUE(has(after, "tracked 1"));
  // The test fails if any line after the cancel starts with "command".
  EXPECT_TRUE(std::none_of(after.begin(), after.end(), [](auto& l) { return l.rfind("command", 0) == 0; }));
  EXPECT_FALSE(m.desk({"menu", "choose", "Exit"}).ok());  // nothing is open any more

  // The menu-bar part needs a probe started in frame mode, so it runs on a second machine with its
  // own trace.
  desktest::Machine f;
  start(f, {"frame"});
  std::string frame = trim(f.must({"wait", "window", "--class", "DlgProbeMain"}));
  // seen goes back to 0 because f's trace is separate from m's.
  seen = 0;
  Lines shown = since(f, seen);
  EXPECT_TRUE(has(shown, "frame client 292x154 menu 1")) << testing::PrintToString(shown);
  f.must({"menubar", "choose", frame, "Option", "Save..."});
  Lines chosen = since(f, seen);
  EXPECT_TRUE(has(chosen, "initmenupopup 0 \"&Save...\""));
  EXPECT_TRUE(has(chosen, "command 32778"));
  EXPECT_FALSE(f.desk({"menubar", "choose", frame, "Option", "Nothing"}).ok());
  EXPECT_EQ(json::parse(f.must({"--json", "menu"})).size(), 0u);
}

// An unmatched id gives null, and indexing a null json yields null. An expectation on a missing
// control then fails instead of crashing.
json control(const desktest::Machine& m, const std::string& dlg, int id) {
  for (auto& c : json::parse(m.must({"--json", "controls", dlg})))
    if (c["id"] == id) return c;
  return {};
}

TEST(Dialog, ControlsSendTheirNotifications) {
  desktest::Machine m;
  start(m, {"panel"});
  std::string dlg = trim(m.must({"wait", "window", "--class", "#32770", "--visible"}));
  size_t seen = 0;
  EXPECT_TRUE(has(since(m, seen), "initdialog \"Panel\" slider 0..100"));
  EXPECT_EQ(control(m, dlg, 1013)["checked"], false);
  EXPECT_EQ(control(m, dlg, 1010)["range"], json({0, 100}));
  // rfind with position 0 is a starts-with test: the text listing must open with its header row.
  EXPECT_EQ(m.must({"controls", dlg}).rfind("ID\tCLASS\tTEXT\tSTYLE AND STATE\n", 0), 0u);

  m.must({"check", dlg, "--control", "Enable Zoom", "on"});
  EXPECT_EQ(since(m, seen), (Lines{"command 1013 0", "check 1"}));
  EXPECT_EQ(control(m, dlg, 1013)["checked"], true);

  // A control can be named by its text or by its id, and a state by "on" or "0".
  m.must({"check", dlg, "--control", "1013", "0"});
  EXPECT_EQ(since(m, seen), (Lines{"command 1013 0", "check 0"}));
  EXPECT_EQ(control(m, dlg, 1001)["enabled"], false);
  m.must({"click", dlg, "--control", "1001"});  // a disabled button ignores the click
  EXPECT_TRUE(since(m, seen).empty());

  m.must({"trackbar", dlg, "--control", "1010", "40"});
  EXPECT_EQ(since(m, seen), (Lines{"vscroll 5 40", "vscroll 4 40", "vscroll 8 40", "notify 1010 -16"}));
  EXPECT_EQ(control(m, dlg, 1010)["position"], 40);
  // 500 lies outside the 0..100 range, so the slider stops at 100. The lines that move logs are
  // then dropped so the next step starts clean.
  m.must({"trackbar", dlg, "--control", "1010", "500"});  // held to the range
  EXPECT_EQ(control(m, dlg, 1010)["position"], 100);
  since(m, seen);

  m.must({"settext", dlg, "--control", "1021", "abc"});
  EXPECT_EQ(since(m, seen), (Lines{"command 1021 1024", "command 1021 768"}));
  EXPECT_EQ(control(m, dlg, 1021)["text"], "abc");

  m.must({"click", dlg, "--control", "Show"});
  EXPECT_EQ(since(m, seen), (Lines{"command 1020 0"}));
}

TEST(Dialog, EnterAndEscAsTheDialogManager) {
  struct Case {
    std::vector<std::string> keys;  // virtual keys posted in order
    Lines expected;
  };
  const Case cases[] = {
      // The focus starts on the first tab stop, a push button: Enter presses it.
      {{"13"}, {"command 1001 0"}},
      // Tab moves on to the trackbar; Enter then gives IDOK, which ends the dialog.
      {{"9", "13"}, {"command 1 0", "result 1"}},
      {{"27"}, {"command 2 0", "result 2"}},
  };
  // Enter on the default button and Esc both end the dialog, so each case needs a new machine.
  for (const Case& c : cases) {
    desktest::Machine m;
    start(m, {"panel"});
    std::string dlg = trim(m.must({"wait", "window", "--class", "#32770"}));
    size_t seen = 0;
    since(m, seen);
    // All keys are posted first. The one wait for idle lets every key be handled before the trace
    // is read.
    for (auto& k : c.keys) m.must({"post", dlg, "WM_KEYDOWN", k});
    m.must({"wait", "idle"});
    EXPECT_EQ(since(m, seen), c.expected) << c.keys.size();
  }
}

TEST(Dialog, VisibleTemplateKeptHiddenByItsPositionHandler) {
  desktest::Machine m;
  start(m, {"panel", "hidden"});
  std::string dlg = trim(m.must({"wait", "window", "--class", "#32770"}));
  EXPECT_EQ(json::parse(m.must({"--json", "window", dlg}))["visible"], false);
  size_t seen = 0;
  EXPECT_TRUE(has(since(m, seen), "kept hidden"));
  // Nobody can click a hidden dialog's button; its command is what the button would send.
  auto r = m.desk({"click", dlg, "--control", "Show"});
  EXPECT_NE(r.status, 0);
  EXPECT_NE(r.err.find("not on the screen"), std::string::npos) << r.err;
  // The desk click is refused because the dialog is not on the screen. Sending the Show button's
  // command 1020 directly has the same effect, and the window then becomes visible.
  m.must({"send", dlg, "WM_COMMAND", "1020"});
  EXPECT_EQ(json::parse(m.must({"--json", "window", dlg}))["visible"], true);
}

TEST(MessageBox, AnsweredListedAutoAnsweredAndLogged) {
  desktest::Machine m;
  start(m, {"msgbox", "0x24"});  // MB_YESNO | MB_ICONQUESTION
  m.must({"wait", "msgbox", "--text", "Replace"});
  json open = json::parse(m.must({"--json", "msgbox"}));
  ASSERT_EQ(open.size(), 1u);
  EXPECT_EQ(open[0]["caption"], "Probe");
  EXPECT_EQ(open[0]["text"], "Replace the file?\nIt exists.");
  // Asking for a button the box lacks fails, and the error lists the buttons it does have.
  auto wrong = m.desk({"msgbox", "answer", "--button", "Cancel"});
  EXPECT_FALSE(wrong.ok());
  EXPECT_NE(wrong.err.find("Yes, No"), std::string::npos) << wrong.err;
  size_t seen = 0;
  since(m, seen);
  m.must({"msgbox", "answer", "--button", "No"});
  EXPECT_EQ(since(m, seen), (Lines{"msgbox 7"}));

  // Esc closes a box that has only OK, as OK.
  start(m, {"msgbox", "0"});
  std::string box = trim(m.must({"wait", "msgbox"}));
  m.must({"post", box, "WM_KEYDOWN", "27"});
  m.must({"wait", "idle"});
  EXPECT_EQ(since(m, seen), (Lines{"msgbox 1"}));

  // Auto-answering is set before the box opens. start's wait for idle then lets the answer land
  // without any msgbox step.
  m.must({"msgbox", "auto", "--button", "OK"});
  start(m, {"msgbox", "0x24"});
  EXPECT_EQ(since(m, seen), (Lines{"msgbox 6"}));  // OK means Yes for a Yes/No box
  m.must({"msgbox", "auto", "off"});

  // The log keeps every box in order, including the one answered automatically, with its type.
  json log = json::parse(m.must({"--json", "msgbox", "log"}));
  ASSERT_EQ(log.size(), 3u);
  EXPECT_EQ(log[0]["result"], "No");
  EXPECT_EQ(log[1]["result"], "OK");
  EXPECT_EQ(log[2]["result"], "Yes");
  EXPECT_EQ(log[2]["type"], "0x24");
}

TEST(SaveDialog, DefaultExtensionOverwritePromptAndCancel) {
  desktest::Machine m;
  size_t seen = 0;
  start(m, {"save"});
  m.must({"filedialog", "answer", "C:\\copy"});
  // "C:\copy" gains the default .jpg. The offset is 3 because the name starts after the three
  // characters "C:\", and the ext is 8 because "jpg" begins at index 8 of "C:\copy.jpg".
  EXPECT_EQ(since(m, seen), (Lines{"save 1 \"C:\\copy.jpg\" offset 3 ext 8 title \"copy.jpg\" error 0"}));

  // A file already at that path makes the save raise its overwrite prompt.
  m.write_file("C:\\old.jpg", "x");
  start(m, {"save"});
  m.must({"filedialog", "answer", "C:\\old.jpg"});
  m.must({"wait", "msgbox", "--text", "old.jpg already exists"});
  // Answering No keeps the file dialog open, as the count of one shows. Cancel then reports 0 with
  // every field empty.
  m.must({"msgbox", "answer", "--button", "No"});  // back to the dialog
  EXPECT_EQ(json::parse(m.must({"--json", "filedialog"})).size(), 1u);
  m.must({"filedialog", "cancel"});
  EXPECT_EQ(since(m, seen), (Lines{"save 0 \"\" offset 0 ext 0 title \"\" error 0"}));

  start(m, {"save"});
  // "C:\old" gains .jpg and hits the existing file, so the prompt appears again. Yes accepts it,
  // and ext is 7 for "C:\old.jpg".
  m.must({"filedialog", "answer", "C:\\old"});
  m.must({"msgbox", "answer", "--button", "Yes"});
  EXPECT_EQ(since(m, seen), (Lines{"save 1 \"C:\\old.jpg\" offset 3 ext 7 title \"old.jpg\" error 0"}));
}

}  // namespace
