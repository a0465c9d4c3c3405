// Win32 calls made in this process against a fresh machine: the semantics a
// caller sees (buffer rules, flags, return values) where they follow
// Windows' own rules rather than the obvious ones.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "machine.h"
#define NOMINMAX
#include "windows.h"

namespace {

class Api : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    machine_ = new desktest::Machine();
    setenv("DESK_MACHINE", machine_->dir().c_str(), 1);
  }
  static void TearDownTestSuite() {
    delete machine_;
    machine_ = nullptr;
  }
  static desktest::Machine* machine_;
};
desktest::Machine* Api::machine_ = nullptr;

// ---- the registry -----------------------------------------------------------------

TEST_F(Api, RegistryQueriesFollowWindowsBufferRules) {
  HKEY key = nullptr;
  ASSERT_EQ(RegCreateKeyExA(HKEY_CURRENT_USER, "Software\\ApiTest", 0, nullptr, 0, KEY_ALL_ACCESS,
                            nullptr, &key, nullptr),
            ERROR_SUCCESS);
  // A missing value's size query gives 0.
  DWORD cb = 77;
  EXPECT_EQ(RegQueryValueExA(key, "missing", nullptr, nullptr, nullptr, &cb), ERROR_FILE_NOT_FOUND);
  EXPECT_EQ(cb, 0u);

  // One DWORD for the type and the size: the size is read first, written last.
  ASSERT_EQ(RegSetValueExA(key, "text", 0, REG_SZ, reinterpret_cast<const BYTE*>("abcdef"), 7), ERROR_SUCCESS);
  DWORD both = 16;
  char buf[16] = {};
  EXPECT_EQ(RegQueryValueExA(key, "text", nullptr, &both, reinterpret_cast<BYTE*>(buf), &both), ERROR_SUCCESS);
  EXPECT_EQ(both, 7u);
  EXPECT_STREQ(buf, "abcdef");

  // A string stored without its terminator reads with one where it fits.
  ASSERT_EQ(RegSetValueExA(key, "bare", 0, REG_SZ, reinterpret_cast<const BYTE*>("abc"), 3), ERROR_SUCCESS);
  struct Case {
    DWORD size;
    LONG status;
    DWORD cb;
    const char* data;
  };
  for (const Case& c : {Case{8, ERROR_SUCCESS, 4, "abc"}, Case{4, ERROR_SUCCESS, 4, "abc"},
                        Case{3, ERROR_MORE_DATA, 4, "XXX"}}) {
    char b[8];
    std::memset(b, 'X', sizeof b);
    DWORD n = c.size, type = 0;
    EXPECT_EQ(RegQueryValueExA(key, "bare", nullptr, &type, reinterpret_cast<BYTE*>(b), &n), c.status) << c.size;
    EXPECT_EQ(n, c.cb) << c.size;
    EXPECT_EQ(type, static_cast<DWORD>(REG_SZ));
    EXPECT_EQ(std::string(b, std::strlen(c.data) + (c.status == ERROR_SUCCESS)),
              std::string(c.data, std::strlen(c.data) + (c.status == ERROR_SUCCESS)))
        << c.size;
  }
  cb = 0;
  EXPECT_EQ(RegQueryValueExA(key, "bare", nullptr, nullptr, nullptr, &cb), ERROR_SUCCESS);
  EXPECT_EQ(cb, 4u);  // enough for what a read then gives

  // An empty subkey deletes the key the handle names.
  HKEY sub = nullptr;
  ASSERT_EQ(RegCreateKeyA(key, "Doomed", &sub), ERROR_SUCCESS);
  EXPECT_EQ(RegDeleteKeyA(key, ""), ERROR_ACCESS_DENIED);  // it still has a subkey
  EXPECT_EQ(RegDeleteKeyA(sub, ""), ERROR_SUCCESS);
  HKEY again = nullptr;
  EXPECT_EQ(RegOpenKeyExA(key, "Doomed", 0, KEY_READ, &again), ERROR_FILE_NOT_FOUND);
  EXPECT_EQ(RegDeleteKeyA(HKEY_CURRENT_USER, ""), ERROR_ACCESS_DENIED);
  RegCloseKey(sub);
  EXPECT_EQ(RegDeleteKeyA(key, ""), ERROR_SUCCESS);
  RegCloseKey(key);
}

// ---- profile files, formatting, bitmaps -----------------------------------------------

TEST_F(Api, ProfileKeyListsNameOnlyKeysAndIntNeedsAFile) {
  machine_->write_file("C:\\keys.ini", "[S]\r\nname1=val1\r\nname2=\r\nname3\r\nname4=val4\r\n");
  char buf[64];
  std::memset(buf, 'X', sizeof buf);
  DWORD n = GetPrivateProfileStringA("S", nullptr, "", buf, sizeof buf, "C:\\keys.ini");
  EXPECT_EQ(std::string(buf, n + 1), std::string("name1\0name2\0name4\0\0", 19));
  EXPECT_EQ(GetPrivateProfileIntA("S", "name1", 5, nullptr), 0u);
  machine_->write_file("C:\\ints.ini", "[S]\r\nn=12\r\n");
  EXPECT_EQ(GetPrivateProfileIntA("S", "n", 5, "C:\\ints.ini"), 12u);
  EXPECT_EQ(GetPrivateProfileIntA("S", "none", 5, "C:\\ints.ini"), 5u);
}

TEST_F(Api, WsprintfTakes64BitArguments) {
  char out[1025];
  EXPECT_EQ(wsprintfA(out, "%I64d %I64u %I64x %d", -3ll, 10000000000ull, 0xABCDEF012ull, 9), 26);
  EXPECT_STREQ(out, "-3 10000000000 abcdef012 9");
}

TEST_F(Api, MonochromeBitmapsAreMade) {
  std::vector<BYTE> bits(32 * 4, 0);  // 32 pixels a row: 4 bytes, already on a word
  bits[0] = 0x80;                     // the top-left pixel set
  HBITMAP bm = CreateBitmap(32, 32, 1, 1, bits.data());
  ASSERT_NE(bm, nullptr);
  HDC dc = CreateCompatibleDC(nullptr);
  HGDIOBJ old = SelectObject(dc, bm);
  EXPECT_EQ(GetPixel(dc, 0, 0), RGB(255, 255, 255));
  EXPECT_EQ(GetPixel(dc, 1, 0), RGB(0, 0, 0));
  SelectObject(dc, old);
  DeleteDC(dc);
  DeleteObject(bm);
}

// ---- menus ----------------------------------------------------------------------------

UINT item_state(HMENU m, UINT pos, UINT* type = nullptr) {
  MENUITEMINFOA mii{};
  mii.cbSize = sizeof mii;
  mii.fMask = MIIM_STATE | MIIM_FTYPE;
  EXPECT_TRUE(GetMenuItemInfoA(m, pos, TRUE, &mii));
  if (type) *type = mii.fType;
  return mii.fState;
}

TEST_F(Api, MenuItemsKeepEveryFlagTheyAreGiven) {
  HMENU m = CreatePopupMenu();
  ASSERT_TRUE(AppendMenuA(m, MF_STRING | MF_HILITE, 1, "one"));
  ASSERT_TRUE(InsertMenuA(m, 1, MF_BYPOSITION | MF_STRING | MF_DEFAULT | MFT_RADIOCHECK, 2, "two"));
  ASSERT_TRUE(AppendMenuA(m, MF_STRING | MF_GRAYED, 3, "three"));
  UINT type = 0;
  EXPECT_EQ(item_state(m, 0), static_cast<UINT>(MFS_HILITE));
  EXPECT_EQ(item_state(m, 1, &type), static_cast<UINT>(MFS_DEFAULT));
  EXPECT_EQ(type, static_cast<UINT>(MFT_RADIOCHECK));
  EXPECT_EQ(item_state(m, 2), static_cast<UINT>(MFS_GRAYED));
  ASSERT_TRUE(ModifyMenuA(m, 0, MF_BYPOSITION | MF_STRING | MF_HILITE | MF_CHECKED, 1, "uno"));
  EXPECT_EQ(item_state(m, 0), static_cast<UINT>(MFS_HILITE | MFS_CHECKED));
  EXPECT_TRUE(GetMenuState(m, 0, MF_BYPOSITION) & MF_HILITE);
  DestroyMenu(m);
}

// A template in memory, as a program builds one for LoadMenuIndirectA.
struct Template {
  std::vector<BYTE> bytes;
  void word(WORD w) {
    bytes.push_back(static_cast<BYTE>(w));
    bytes.push_back(static_cast<BYTE>(w >> 8));
  }
  void dword(DWORD d) {
    word(static_cast<WORD>(d));
    word(static_cast<WORD>(d >> 16));
  }
  void text(const char* s) {
    do word(static_cast<BYTE>(*s)); while (*s++);
  }
  void align() {
    while (bytes.size() % 4) bytes.push_back(0);
  }
};

TEST_F(Api, MenuTemplatesOfBothKindsGiveTypesAndStates) {
  Template std_menu;
  std_menu.word(0);  // version
  std_menu.word(0);  // header size
  std_menu.word(MF_STRING);
  std_menu.word(10);
  std_menu.text("Open");
  std_menu.word(0);  // a separator: no flags, id 0, no text
  std_menu.word(0);
  std_menu.text("");
  std_menu.word(MF_GRAYED | MF_END);
  std_menu.word(12);
  std_menu.text("Gray");

  Template ex_menu;
  ex_menu.word(1);  // version
  ex_menu.word(4);  // the header's help id follows
  ex_menu.dword(0);
  auto item = [&](DWORD type, DWORD state, DWORD id, WORD info, const char* text) {
    ex_menu.align();
    ex_menu.dword(type);
    ex_menu.dword(state);
    ex_menu.dword(id);
    ex_menu.word(info);
    ex_menu.text(text);
  };
  item(MFT_STRING, 0, 10, 0, "Open");
  item(MFT_SEPARATOR, 0, 0, 0, "");
  item(MFT_STRING, MFS_GRAYED, 12, 0x80, "Gray");

  for (Template* t : {&std_menu, &ex_menu}) {
    SCOPED_TRACE(t == &std_menu ? "standard" : "extended");
    HMENU m = LoadMenuIndirectA(t->bytes.data());
    ASSERT_NE(m, nullptr);
    ASSERT_EQ(GetMenuItemCount(m), 3);
    UINT type = 0;
    EXPECT_EQ(item_state(m, 0, &type), 0u);
    EXPECT_EQ(type, static_cast<UINT>(MFT_STRING));
    EXPECT_EQ(item_state(m, 1, &type), 0u);
    EXPECT_EQ(type, static_cast<UINT>(MFT_SEPARATOR));
    EXPECT_EQ(item_state(m, 2, &type), static_cast<UINT>(MFS_GRAYED));
    EXPECT_EQ(GetMenuItemID(m, 2), 12u);
    DestroyMenu(m);
  }
  Template bad;
  bad.word(2);
  bad.word(0);
  EXPECT_EQ(LoadMenuIndirectA(bad.bytes.data()), nullptr);
}

}  // namespace
