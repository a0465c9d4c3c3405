// The resource compiler against layouts computed by hand from the Windows
// template formats, and its error messages.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "rc.h"

namespace fs = std::filesystem;

namespace {

using Bytes = std::vector<uint8_t>;

// Builds expected bytes the way one reads a layout: words, dwords, strings.
struct B {
  // The expected bytes so far; every helper appends little-endian and returns *this so calls
  // chain.
  Bytes b;
  // Appends the low 16 bits, low byte first, so w(0x1234) pushes 0x34 then 0x12; higher bits are
  // dropped.
  B& w(uint32_t v) {
    b.push_back(v & 0xFF);
    b.push_back((v >> 8) & 0xFF);
    return *this;
  }
  // Low word then high word, so d(0x80C800C0) appends C0 00 C8 80.
  B& d(uint32_t v) { return w(v & 0xFFFF).w(v >> 16); }
  B& y(uint32_t v) {
    b.push_back(static_cast<uint8_t>(v));
    return *this;
  }
  // Writes each UTF-16 unit as a word and then a zero word, so s(u"") is just two zero bytes.
  B& s(const std::u16string& t) {  // NUL-terminated UTF-16
    for (char16_t c : t) w(c);
    return w(0);
  }
  // Pads with zeros to a multiple of 4 of the whole buffer, which starts at the template's first
  // byte, so items land on DWORD boundaries.
  B& pad4() {
    while (b.size() % 4) b.push_back(0);
    return *this;
  }
};

class RcTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The process id and the test name keep runs and tests from sharing a directory.
    dir_ = fs::temp_directory_path() / ("rc_test_" + std::to_string(getpid()) + "_" +
                                        ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::create_directories(dir_);
  }
  void TearDown() override { fs::remove_all(dir_); }

  void write(const std::string& name, const std::string& text) {
    // The temporary stream is flushed and closed at the end of the statement, before compile reads
    // the file; binary mode keeps newlines as written.
    std::ofstream(dir_ / name, std::ios::binary) << text;
  }
  void write(const std::string& name, const Bytes& bytes) {
    std::ofstream(dir_ / name, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), bytes.size());
  }
  // Empty Options: no include directories, no -D defines, and language 0x0409 (1033) until a
  // LANGUAGE statement.
  rc::Compiled compile(const std::string& name = "test.rc") { return rc::compile(dir_ / name, {}); }
  // Returns the message of the rc::Error thrown while compiling bad.rc; other exceptions
  // propagate, and "(no error)" never matches an expected prefix.
  std::string error_of(const std::string& script) {
    write("bad.rc", script);
    try {
      compile("bad.rc");
    } catch (const rc::Error& e) {
      return e.what();
    }
    return "(no error)";
  }

  fs::path dir_;
};

// Linear search on numeric type, name and language; string ids never match, and nullptr means no
// such resource.
const rc::Resource* find(const rc::Compiled& c, uint16_t type, uint16_t name, uint16_t lang) {
  for (const auto& r : c.resources)
    if (r.type.is_number && r.type.number == type && r.name.is_number && r.name.number == name && r.language == lang)
      return &r;
  return nullptr;
}

// A 2x2 32-bit icon image: BITMAPINFOHEADER (height doubled), colour and mask rows.
Bytes icon_image() {
  B i;
  // BITMAPINFOHEADER: size 40, width 2, height 4 (twice 2, colour plus mask), 1 plane, 32 bits,
  // six zero dwords; 40 + 16 + 8 = 64 bytes in all.
  i.d(40).d(2).d(4).w(1).w(32).d(0).d(0).d(0).d(0).d(0).d(0);
  for (int p = 0; p < 4; ++p) i.d(0xFF00FF00u + p);  // colour pixels
  // A 2-pixel 1-bit row rounds up to 4 bytes, and there are 2 rows.
  i.d(0).d(0);                                        // AND mask rows (4-byte aligned)
  return i.b;
}

// An .ico file whose directory leaves planes and depth 0, as many tools write them.
Bytes ico_file() {
  Bytes img = icon_image();
  B f;
  // ICONDIR: reserved 0, type 1 (icon), one image.
  f.w(0).w(1).w(1);
  // Entry: 2x2, no palette, planes and bit count left 0, then the image size and its offset 22,
  // just past this 6-byte header and 16-byte entry.
  f.y(2).y(2).y(0).y(0).w(0).w(0).d(static_cast<uint32_t>(img.size())).d(6 + 16);
  f.b.insert(f.b.end(), img.begin(), img.end());
  return f.b;
}

// The block comment and the skipped #ifdef would redefine ids if honoured, and the C declaration
// must give no tokens because only a header's directives count.
const char kHeader[] = R"(// ids of the test script
#define IDR_MENU 129
#define ID_OPEN 32771
#define ID_EXIT 32772
#define IDD_MAIN 102
#define IDC_CHECK 1000
#define IDI_APP 128
#define IDS_TITLE 1
/* a block comment
#define ID_OPEN 5
*/
#ifdef NOT_DEFINED
#define ID_EXIT 1
#endif
int not_for_rc(void);
)";

// The #if 0 branch holds an unterminated quote that must not be lexed as an error; the #else
// switches later resources to German.
const char kScript[] = R"(#pragma code_page(65001)
#include "resource.h"
#include <windows.h>

LANGUAGE LANG_ENGLISH, SUBLANG_ENGLISH_US
IDR_MENU MENU
BEGIN
    POPUP "&File"
    BEGIN
        MENUITEM "&Open\tCtrl+O", ID_OPEN, CHECKED
        MENUITEM SEPARATOR
        MENUITEM "E&xit", ID_EXIT, GRAYED INACTIVE
    END
END

IDD_MAIN DIALOG 0, 0, 186, 95
STYLE DS_MODALFRAME | WS_POPUP | WS_CAPTION | WS_SYSMENU
CAPTION "Main"
FONT 8, "MS Sans Serif"
BEGIN
    DEFPUSHBUTTON "OK", IDOK, 129, 7, 50, 14
    AUTOCHECKBOX "Check", IDC_CHECK, 7, 7, 60, 10, NOT WS_TABSTOP
    LTEXT "Text", IDC_STATIC, 7, 20, 60, 8
    CONTROL "", 1001, "msctls_trackbar32", TBS_VERT | WS_TABSTOP, 7, 30, 15, 50
    EDITTEXT 1002, 30, 30, 40, 12, ES_AUTOHSCROLL
END

STRINGTABLE
BEGIN
    IDS_TITLE "KrMnt"
    17, "Line\nTwo ""quoted"""
END

IDI_APP ICON "app.ico"

#if 0
this is not a resource "
#else
LANGUAGE LANG_GERMAN, SUBLANG_GERMAN
#endif
IDD_MAIN DIALOGEX 0, 0, 186, 95
STYLE DS_SETFONT | DS_MODALFRAME | WS_POPUP | WS_CAPTION | WS_SYSMENU
EXSTYLE WS_EX_TOOLWINDOW
CAPTION "Überblick"
FONT 8, "MS Shell Dlg", 400, 0, 0x1
BEGIN
    PUSHBUTTON "Beenden", IDCANCEL, 129, 24, 50, 14
END

STRINGTABLE { IDS_TITLE "Größe" }
)";

class ScriptTest : public RcTest {
 protected:
  void SetUp() override {
    RcTest::SetUp();
    write("resource.h", kHeader);
    write("app.ico", ico_file());
    write("test.rc", kScript);
    // Each test of this fixture gets a freshly compiled copy of the same script.
    c_ = compile();
  }
  rc::Compiled c_;
};

TEST_F(ScriptTest, DirectoryOrderAndLanguages) {
  std::vector<std::tuple<int, int, int>> got;
  // Only numbers are collected; every resource of this script has numeric type and name.
  for (const auto& r : c_.resources) got.emplace_back(r.type.number, r.name.number, r.language);
  // Sorted by type, then name, then language, so 1031 precedes 1033. String id 1 falls in block 1
  // (ids 0 to 15) and id 17 in block 2.
  std::vector<std::tuple<int, int, int>> want = {
      {3, 1, 1033},     // RT_ICON image 1
      {4, 129, 1033},   // menu
      {5, 102, 1031},   // dialogs, languages in order
      {5, 102, 1033},
      {6, 1, 1031},     // string blocks
      {6, 1, 1033},
      {6, 2, 1033},
      {14, 128, 1033},  // icon group
  };
  EXPECT_EQ(got, want);
  // The script, the header and the icon are the build's inputs.
  EXPECT_EQ(c_.inputs.size(), 3u);
}

TEST_F(ScriptTest, MenuTemplate) {
  const rc::Resource* r = find(c_, 4, 129, 1033);
  ASSERT_TRUE(r);
  B e;
  // Version 0 and header offset 0.
  e.w(0).w(0);                                  // MENUITEMTEMPLATEHEADER
  // A popup has no id word; MF_END marks it as the last top-level item.
  e.w(0x10 | 0x80).s(u"&File");                 // MF_POPUP | MF_END
  e.w(0x08).w(32771).s(u"&Open\tCtrl+O");       // MF_CHECKED
  // A separator is flags 0, id 0 and empty text.
  e.w(0).w(0).s(u"");                           // separator
  e.w(0x01 | 0x02 | 0x80).w(32772).s(u"E&xit");  // MF_GRAYED | MF_DISABLED | MF_END
  EXPECT_EQ(r->data, e.b);
}

TEST_F(ScriptTest, DialogTemplate) {
  const rc::Resource* r = find(c_, 5, 102, 1033);
  ASSERT_TRUE(r);
  B e;
  // DS_MODALFRAME | WS_POPUP | WS_CAPTION | WS_SYSMENU, plus DS_SETFONT for FONT.
  e.d(0x80C800C0).d(0).w(5).w(0).w(0).w(186).w(95).w(0).w(0).s(u"Main").w(8).s(u"MS Sans Serif").pad4();
  // 18 bytes of style, exstyle, count and rectangle, 4 for empty menu and class, 10 for "Main", 2
  // for the point size and 28 for the face make 62, padded to 64.
  ASSERT_EQ(e.b.size(), 64u);
  // DEFPUSHBUTTON: WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_DEFPUSHBUTTON, class Button (0x80).
  e.d(0x50010001).d(0).w(129).w(7).w(50).w(14).w(1).w(0xFFFF).w(0x80).s(u"OK").w(0).pad4();
  // AUTOCHECKBOX with NOT WS_TABSTOP taken off its default style.
  e.d(0x50000003).d(0).w(7).w(7).w(60).w(10).w(1000).w(0xFFFF).w(0x80).s(u"Check").w(0).pad4();
  // LTEXT: SS_LEFT | WS_GROUP, id IDC_STATIC (-1), class Static (0x82).
  e.d(0x50020000).d(0).w(7).w(20).w(60).w(8).w(0xFFFF).w(0xFFFF).w(0x82).s(u"Text").w(0).pad4();
  // Items are 22 bytes before the text plus a zero creation-data word, padded: 32 + 36 + 36 on top
  // of 64 gives 168.
  ASSERT_EQ(e.b.size(), 168u);
  // CONTROL with a class by name.
  e.d(0x50010002).d(0).w(7).w(30).w(15).w(50).w(1001).s(u"msctls_trackbar32").s(u"").w(0).pad4();
  // EDITTEXT: ES_LEFT | WS_BORDER | WS_TABSTOP by default, class Edit (0x81), no text.
  e.d(0x50810080).d(0).w(30).w(30).w(40).w(12).w(1002).w(0xFFFF).w(0x81).w(0).w(0);
  EXPECT_EQ(r->data.size(), 254u);
  EXPECT_EQ(r->data, e.b);
}

TEST_F(ScriptTest, DialogExTemplate) {
  const rc::Resource* r = find(c_, 5, 102, 1031);
  ASSERT_TRUE(r);
  B e;
  // DIALOGEX header: version 1, signature 0xFFFF, help id 0, exstyle 0x80 from WS_EX_TOOLWINDOW,
  // style, one item, rectangle, no menu or class.
  e.w(1).w(0xFFFF).d(0).d(0x80).d(0x80C800C0).w(1).w(0).w(0).w(186).w(95).w(0).w(0);
  // Weight 400, italic and charset as single bytes; 82 bytes padded to 84, with Ü as the single
  // unit 0x00DC decoded from the UTF-8 script.
  e.s(u"\u00DCberblick").w(8).w(400).y(0).y(1).s(u"MS Shell Dlg").pad4();
  ASSERT_EQ(e.b.size(), 84u);
  // DLGITEMTEMPLATEEX: help id, exstyle, style, rectangle, DWORD id.
  e.d(0).d(0).d(0x50010000).w(129).w(24).w(50).w(14).d(2).w(0xFFFF).w(0x80).s(u"Beenden").w(0);
  EXPECT_EQ(r->data, e.b);
}

TEST_F(ScriptTest, StringBlocks) {
  B block1;
  // A block holds 16 length-prefixed strings without NULs; id 1 is slot 1, so slot 0 is an empty
  // length word and slots 2 to 15 are zero.
  block1.w(0).w(5);
  for (char16_t ch : std::u16string(u"KrMnt")) block1.w(ch);
  for (int i = 2; i < 16; ++i) block1.w(0);
  EXPECT_EQ(find(c_, 6, 1, 1033)->data, block1.b);

  B block2;
  // The doubled quotes in the script become single quotes and \n a newline.
  std::u16string two = u"Line\nTwo \"quoted\"";
  block2.w(0).w(static_cast<uint32_t>(two.size()));
  for (char16_t ch : two) block2.w(ch);
  for (int i = 2; i < 16; ++i) block2.w(0);
  EXPECT_EQ(find(c_, 6, 2, 1033)->data, block2.b);

  B german;
  // ö and ß each become one UTF-16 unit.
  german.w(0).w(5).w('G').w('r').w(0xF6).w(0xDF).w('e');
  for (int i = 2; i < 16; ++i) german.w(0);
  EXPECT_EQ(find(c_, 6, 1, 1031)->data, german.b);
}

TEST_F(ScriptTest, IconGroupAndImage) {
  // The RT_ICON resource is the image bytes copied from the .ico.
  EXPECT_EQ(find(c_, 3, 1, 1033)->data, icon_image());
  B g;
  g.w(0).w(1).w(1);  // GRPICONDIR
  // GRPICONDIRENTRY: planes and depth from the image's header, last field the RT_ICON id.
  g.y(2).y(2).y(0).y(0).w(1).w(32).d(static_cast<uint32_t>(icon_image().size())).w(1);
  EXPECT_EQ(find(c_, 14, 128, 1033)->data, g.b);
}

TEST_F(ScriptTest, EmittedSourceCarriesTheDirectory) {
  std::string src = rc::emit_cpp(c_, "test.rc");
  // The 8u equals the number of resources compiled from the script.
  EXPECT_NE(src.find("desk_resource_directory_v1 desk_resource_directory = {0x43525352u, 1u, 8u, kEntries}"),
            std::string::npos);
  // Default visibility keeps the directory symbol exported from a shared object.
  EXPECT_NE(src.find("visibility(\"default\")"), std::string::npos);
}

TEST_F(RcTest, NamesStylesAndOptions) {
  // NEXT expands to BASE + 1, evaluated as 101; menu2 names no macro and becomes a string name;
  // LANGUAGE 0x0c, 1 gives (1 << 10) | 0x0c = 0x040c.
  write("n.rc", R"(
#define BASE 100
#define NEXT BASE + 1
"Named" MENU DISCARDABLE { MENUITEM "A", NEXT, MENUBREAK, HELP }
menu2 MENU LANGUAGE 0x0c, 1 BEGIN POPUP "P", MENUBARBREAK BEGIN MENUITEM "B", -1 END END
7 DIALOG 1, 2, 3, 4
BEGIN
  ICON "APPICON", 5, 10, 20
  CONTROL "x", 6, BUTTON, BS_AUTORADIOBUTTON | WS_GROUP | NOT WS_VISIBLE, 1, 2, 3, 4, WS_EX_CLIENTEDGE
  COMBOBOX 8, 1, 1, 1, 1, CBS_DROPDOWNLIST | NOT WS_TABSTOP
END
)");
  rc::Compiled c = compile("n.rc");
  ASSERT_EQ(c.resources.size(), 3u);
  // String names (upper-cased) come before ordinals.
  EXPECT_EQ(c.resources[0].name.text, u"MENU2");
  EXPECT_EQ(c.resources[0].language, 0x040c);
  EXPECT_EQ(c.resources[1].name.text, u"NAMED");
  // MENUBREAK 0x40 and HELP 0x4000 with MF_END; DISCARDABLE leaves the bytes unchanged.
  EXPECT_EQ(c.resources[1].data, B().w(0).w(0).w(0x40 | 0x4000 | 0x80).w(101).s(u"A").b);
  // MENUBARBREAK is 0x20 on the popup; id -1 is written as 0xFFFF.
  EXPECT_EQ(c.resources[0].data, B().w(0).w(0).w(0x10 | 0x20 | 0x80).s(u"P").w(0x80).w(0xFFFF).s(u"B").b);
  B e;
  // Without STYLE or FONT the style is 0x80880000 (WS_POPUP | WS_BORDER | WS_SYSMENU) and no font
  // fields follow the empty title.
  e.d(0x80880000).d(0).w(3).w(1).w(2).w(3).w(4).w(0).w(0).s(u"").pad4();
  // ICON takes no size, so width and height are 0; style 3 with class Static.
  e.d(0x50000003).d(0).w(10).w(20).w(0).w(0).w(5).w(0xFFFF).w(0x82).s(u"APPICON").w(0).pad4();
  // NOT removes WS_VISIBLE, BUTTON maps to ordinal 0x80, and the trailing WS_EX_CLIENTEDGE fills
  // exstyle with 0x200.
  e.d(0x40020009).d(0x200).w(1).w(2).w(3).w(4).w(6).w(0xFFFF).w(0x80).s(u"x").w(0).pad4();
  // CBS_DROPDOWNLIST is 3 with WS_TABSTOP removed; class 0x85 and no padding after the last item.
  e.d(0x50000003).d(0).w(1).w(1).w(1).w(1).w(8).w(0xFFFF).w(0x85).w(0).w(0);
  EXPECT_EQ(c.resources[2].data, e.b);
}

TEST_F(RcTest, ConditionalsChooseOneBranch) {
  write("c.rc", R"(
#define LEVEL 2
#if LEVEL == 1
1 MENU { MENUITEM "one", 1 }
#elif LEVEL == 2 && defined(LEVEL)
  #if 0
  #error nested in a skipped branch
  #endif
1 MENU { MENUITEM "two", 2 }
#else
1 MENU { MENUITEM "three", 3 }
#endif
#undef LEVEL
#ifdef LEVEL
#error LEVEL is gone
#endif
)");
  rc::Compiled c = compile("c.rc");
  // One resource proves the #if and #else branches, the nested #error and the #ifdef after #undef
  // were all skipped.
  ASSERT_EQ(c.resources.size(), 1u);
  EXPECT_EQ(c.resources[0].data, B().w(0).w(0).w(0x80).w(2).s(u"two").b);
}

TEST_F(RcTest, ErrorsNameFileAndLine) {
  struct Case {
    std::string script, message;
  } cases[] = {
      {"1 DIALOG 0,0,10,10\nBEGIN\n  PUSHBUTTON \"a\", 1, 0,0,1,1\n  FOO 1, 2\nEND\n",
       "bad.rc:4: unknown control statement \"FOO\""},
      {"\n1 FOO \"x\"\n", "bad.rc:2: unsupported resource type \"FOO\""},
      {"1 DIALOG 0,0,1,1\nSTYLE WS_POPUP | WS_BOGUS\nBEGIN\nEND\n", "bad.rc:2: unknown name \"WS_BOGUS\""},
      {"STRINGTABLE\nBEGIN\n 1 \"a\"\n 1 \"b\"\nEND\n", "bad.rc:4: duplicate string id 1 in language 1033 (first at"},
      {"1 MENU\nBEGIN\n POPUP \"x\"\n BEGIN\n END\nEND\n", "bad.rc:3: POPUP \"x\" has no items"},
      {"1 MENU { MENUITEM \"a\", 1 }\n1 MENU { MENUITEM \"b\", 2 }\n", "bad.rc:2: duplicate resource 1"},
      {"STRINGTABLE { 1 \"open\n }\n", "bad.rc:1: unterminated string"},
      {"#pragma code_page(1252)\n", "bad.rc:1: only #pragma code_page(65001) is supported"},
      {"#define F(x) x\n", "bad.rc:1: function-like macro \"F\" is not supported"},
      {"\n#if 1\n", "bad.rc:2: #if without #endif"},
      {"#endif\n", "bad.rc:1: #endif without #if"},
      {"#error stop here\n", "bad.rc:1: #error stop here"},
      {"#include \"missing.h\"\n", "bad.rc:1: cannot find include file \"missing.h\""},
      {"\n\n5 ICON \"none.ico\"\n", "bad.rc:3: cannot find file \"none.ico\""},
      {"5 ICON \"bad.ico\"\n", "bad.rc:1: \"bad.ico\" is not a valid .ico file: image 1 lies outside the file"},
      {"1 DIALOG 0,0,1,1 STYLE DS_SETFONT BEGIN END\n", "bad.rc:1: DS_SETFONT (or DS_SHELLFONT) without a FONT"},
      {"1 DIALOG 0,0,1,1 BEGIN LTEXT \"a\" 1, 0,0,1,1 END\n", "bad.rc:1: expected \",\", found \"1\""},
      {"1 DIALOG 0,0,1,1 BEGIN\n", "bad.rc:2: dialog without END"},
      {"1 DIALOG 0, 0, 40000, 1 BEGIN END\n", "bad.rc:1: width 40000 is out of range"},
      {"STRINGTABLE { 1 \"\xC3\x28\" }\n", "bad.rc:1: malformed UTF-8 text"},
  };
  // An icon whose one image claims more bytes than the file has.
  write("bad.ico", B().w(0).w(1).w(1).y(1).y(1).y(0).y(0).w(1).w(32).d(1000).d(22).b);
  for (const auto& c : cases) {
    std::string got = error_of(c.script);
    // Joining the directory with the message yields the script's full path followed by ":line:
    // text"; only that prefix is compared.
    std::string want = (dir_ / c.message).string();
    EXPECT_EQ(got.substr(0, want.size()), want) << c.script;
  }
}

TEST_F(RcTest, ErrorInAnIncludedHeaderNamesTheHeader) {
  write("ids.h", "#define A 1\n#if A\n");
  // The unclosed #if is reported at the header's own file and line, not at the #include.
  EXPECT_EQ(error_of("#include \"ids.h\"\n"), (dir_ / "ids.h").string() + ":2: #if without #endif");
}

TEST_F(RcTest, ToolExitsNonZeroAndLeavesNoOutput) {
  write("bad.rc", "1 DIALOG 0,0,1,1\nBEGIN\n  NOPE\nEND\n");
  fs::path out = dir_ / "out.cpp";
  // Compiler output goes to err.txt, so its first line can be checked.
  std::string cmd = std::string(RC_TOOL) + " -o " + out.string() + " " + (dir_ / "bad.rc").string() + " 2>" +
                    (dir_ / "err.txt").string();
  int status = std::system(cmd.c_str());
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 1);
  // A failed run must leave no output file behind.
  EXPECT_FALSE(fs::exists(out));
  std::ifstream f(dir_ / "err.txt");
  std::string line;
  std::getline(f, line);
  EXPECT_EQ(line, (dir_ / "bad.rc").string() + ":3: unknown control statement \"NOPE\"");

  write("good.rc", "1 MENU { MENUITEM \"a\", 1 }\n");
  cmd = std::string(RC_TOOL) + " -o " + out.string() + " --depfile " + (dir_ / "out.d").string() + " " +
        (dir_ / "good.rc").string();
  // A good script exits 0 and writes both the source and the --depfile file.
  EXPECT_EQ(std::system(cmd.c_str()), 0);
  EXPECT_TRUE(fs::exists(out));
  EXPECT_TRUE(fs::exists(dir_ / "out.d"));
}

}  // namespace
