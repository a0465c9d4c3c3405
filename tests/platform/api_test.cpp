// Win32 calls made in this process against a fresh machine: the semantics a
// caller sees (buffer rules, flags, return values) where they follow
// Windows' own rules rather than the obvious ones.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "machine.h"
#define NOMINMAX
#include "windows.h"

namespace {

// Every test in this suite shares the one Machine, which is made before the first test and deleted
// after the last. Registry keys, window classes and queued messages a test leaves behind are still
// there for the tests that follow, so several tests empty their queue before they rely on it being
// empty.
class Api : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    machine_ = new desktest::Machine();
    // The DESK_MACHINE variable is set to the machine's directory before any test runs, and the
    // third argument 1 overwrites any value the environment already held.
    setenv("DESK_MACHINE", machine_->dir().c_str(), 1);
  }
  static void TearDownTestSuite() {
    // Nulling the pointer after the delete leaves no dangling address if the suite is set up again
    // in the same process.
    delete machine_;
    machine_ = nullptr;
  }
  static desktest::Machine* machine_;
};
desktest::Machine* Api::machine_ = nullptr;

// ---- the registry -----------------------------------------------------------------

TEST_F(Api, RegistryQueriesFollowWindowsBufferRules) {
  HKEY key = nullptr;
  // Creates Software\ApiTest under HKCU, or opens it if it exists. The test deletes it again at
  // the end, so a later run starts with neither the key nor its Doomed subkey.
  ASSERT_EQ(RegCreateKeyExA(HKEY_CURRENT_USER, "Software\\ApiTest", 0, nullptr, 0, KEY_ALL_ACCESS,
                            nullptr, &key, nullptr),
            ERROR_SUCCESS);
  // A missing value's size query gives 0.
  DWORD cb = 77;
  // cb starts at 77 rather than 0, so the check below shows that the failing query wrote the 0 and
  // did not just leave the value alone.
  EXPECT_EQ(RegQueryValueExA(key, "missing", nullptr, nullptr, nullptr, &cb), ERROR_FILE_NOT_FOUND);
  EXPECT_EQ(cb, 0u);

  // One DWORD for the type and the size: the size is read first, written last.
  ASSERT_EQ(RegSetValueExA(key, "text", 0, REG_SZ, reinterpret_cast<const BYTE*>("abcdef"), 7), ERROR_SUCCESS);
  // The same DWORD serves as both the type and the size argument. The call reads 16 from it as the
  // buffer size, writes REG_SZ into it as the type, then writes 7 as the size. Seeing 7 afterwards
  // proves that the size was written last.
  DWORD both = 16;
  char buf[16] = {};
  EXPECT_EQ(RegQueryValueExA(key, "text", nullptr, &both, reinterpret_cast<BYTE*>(buf), &both), ERROR_SUCCESS);
  EXPECT_EQ(both, 7u);
  EXPECT_STREQ(buf, "abcdef");

  // A string stored without its terminator reads with one where it fits.
  ASSERT_EQ(RegSetValueExA(key, "bare", 0, REG_SZ, reinterpret_cast<const BYTE*>("abc"), 3), ERROR_SUCCESS);
  // One query of the three-byte value "abc": the buffer size offered, the status expected, the
  // size the call reports, and the bytes the buffer must then hold.
  struct Case {
    DWORD size;
    LONG status;
    DWORD cb;
    const char* data;
  };
  // Traced: with 8 bytes the value fits with a terminator added and reports 4. With 4 bytes the
  // terminator fits exactly, which is still success with 4. With 3 bytes the four needed do not
  // fit, so the call gives ERROR_MORE_DATA, reports 4 and leaves the buffer as it was.
  for (const Case& c : {Case{8, ERROR_SUCCESS, 4, "abc"}, Case{4, ERROR_SUCCESS, 4, "abc"},
                        Case{3, ERROR_MORE_DATA, 4, "XXX"}}) {
    char b[8];
    // Filling with 'X' makes any byte the call did not write visible in the comparison.
    std::memset(b, 'X', sizeof b);
    DWORD n = c.size, type = 0;
    EXPECT_EQ(RegQueryValueExA(key, "bare", nullptr, &type, reinterpret_cast<BYTE*>(b), &n), c.status) << c.size;
    EXPECT_EQ(n, c.cb) << c.size;
    EXPECT_EQ(type, static_cast<DWORD>(REG_SZ));
    // On success the comparison takes strlen+1 bytes, so the added terminator is checked too. On
    // failure it takes only strlen bytes, so the size-3 case requires the first three bytes to be
    // still 'X'.
    EXPECT_EQ(std::string(b, std::strlen(c.data) + (c.status == ERROR_SUCCESS)),
              std::string(c.data, std::strlen(c.data) + (c.status == ERROR_SUCCESS)))
        << c.size;
  }
  cb = 0;
  EXPECT_EQ(RegQueryValueExA(key, "bare", nullptr, nullptr, nullptr, &cb), ERROR_SUCCESS);
  // A size-only query reports 4, not the 3 bytes stored, so a caller that sizes its buffer from
  // this query always has room for the terminator that a read adds.
  EXPECT_EQ(cb, 4u);  // enough for what a read then gives

  // An empty subkey deletes the key the handle names.
  HKEY sub = nullptr;
  ASSERT_EQ(RegCreateKeyA(key, "Doomed", &sub), ERROR_SUCCESS);
  // An empty subkey name names the key itself. It cannot be deleted while Doomed is still under
  // it.
  EXPECT_EQ(RegDeleteKeyA(key, ""), ERROR_ACCESS_DENIED);  // it still has a subkey
  // Through Doomed's own handle, the empty name deletes Doomed.
  EXPECT_EQ(RegDeleteKeyA(sub, ""), ERROR_SUCCESS);
  HKEY again = nullptr;
  EXPECT_EQ(RegOpenKeyExA(key, "Doomed", 0, KEY_READ, &again), ERROR_FILE_NOT_FOUND);
  // A predefined root key refuses to be deleted the same way.
  EXPECT_EQ(RegDeleteKeyA(HKEY_CURRENT_USER, ""), ERROR_ACCESS_DENIED);
  // The handle is still closed after its key is gone.
  RegCloseKey(sub);
  // With Doomed gone, ApiTest has no subkeys left and deletes itself through its own handle.
  EXPECT_EQ(RegDeleteKeyA(key, ""), ERROR_SUCCESS);
  RegCloseKey(key);
}

// ---- profile files, formatting, bitmaps -----------------------------------------------

TEST_F(Api, ProfileKeyListsNameOnlyKeysAndIntNeedsAFile) {
  // name2 has an empty value and name3 has no '=' at all. The expected list below keeps name2 and
  // drops name3.
  machine_->write_file("C:\\keys.ini", "[S]\r\nname1=val1\r\nname2=\r\nname3\r\nname4=val4\r\n");
  char buf[64];
  std::memset(buf, 'X', sizeof buf);
  // A null key name asks for the list of key names, each ending in NUL, with one more NUL after
  // the last. The buffer is prefilled with 'X' so that stray bytes would show.
  DWORD n = GetPrivateProfileStringA("S", nullptr, "", buf, sizeof buf, "C:\\keys.ini");
  // The returned count leaves out the final NUL: three names of five characters plus their NULs
  // make 18. Reading n+1 bytes, 19, takes in the closing NUL.
  EXPECT_EQ(std::string(buf, n + 1), std::string("name1\0name2\0name4\0\0", 19));
  // With no file named, the call gives 0 and ignores the default of 5.
  EXPECT_EQ(GetPrivateProfileIntA("S", "name1", 5, nullptr), 0u);
  machine_->write_file("C:\\ints.ini", "[S]\r\nn=12\r\n");
  EXPECT_EQ(GetPrivateProfileIntA("S", "n", 5, "C:\\ints.ini"), 12u);
  // A key missing from an existing file gives the default.
  EXPECT_EQ(GetPrivateProfileIntA("S", "none", 5, "C:\\ints.ini"), 5u);
}

TEST_F(Api, WsprintfTakes64BitArguments) {
  char out[1025];
  // The return value counts the characters written without the terminator: 2+1+11+1+9+1+1 = 26.
  // 10000000000 does not fit in 32 bits, so reading the argument as 32-bit would break both the
  // text and every argument after it.
  EXPECT_EQ(wsprintfA(out, "%I64d %I64u %I64x %d", -3ll, 10000000000ull, 0xABCDEF012ull, 9), 26);
  EXPECT_STREQ(out, "-3 10000000000 abcdef012 9");
}

TEST_F(Api, MonochromeBitmapsAreMade) {
  // At one bit per pixel, a 32-pixel row takes 4 bytes, already a multiple of the 2-byte row
  // alignment, so 32 rows need 128 bytes with no padding.
  std::vector<BYTE> bits(32 * 4, 0);  // 32 pixels a row: 4 bytes, already on a word
  // The high bit of the first byte is the leftmost pixel of the top row.
  bits[0] = 0x80;                     // the top-left pixel set
  HBITMAP bm = CreateBitmap(32, 32, 1, 1, bits.data());
  ASSERT_NE(bm, nullptr);
  HDC dc = CreateCompatibleDC(nullptr);
  HGDIOBJ old = SelectObject(dc, bm);
  // In a monochrome bitmap selected into a memory DC, a set bit reads as white and a clear bit as
  // black.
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
  // The query goes by position (TRUE), not by command id. The EXPECT reports a failed query, but
  // the function still returns whatever mii then holds.
  EXPECT_TRUE(GetMenuItemInfoA(m, pos, TRUE, &mii));
  if (type) *type = mii.fType;
  return mii.fState;
}

TEST_F(Api, MenuItemsKeepEveryFlagTheyAreGiven) {
  HMENU m = CreatePopupMenu();
  ASSERT_TRUE(AppendMenuA(m, MF_STRING | MF_HILITE, 1, "one"));
  // Only one item exists yet, so position 1 appends "two" after "one".
  ASSERT_TRUE(InsertMenuA(m, 1, MF_BYPOSITION | MF_STRING | MF_DEFAULT | MFT_RADIOCHECK, 2, "two"));
  ASSERT_TRUE(AppendMenuA(m, MF_STRING | MF_GRAYED, 3, "three"));
  UINT type = 0;
  EXPECT_EQ(item_state(m, 0), static_cast<UINT>(MFS_HILITE));
  EXPECT_EQ(item_state(m, 1, &type), static_cast<UINT>(MFS_DEFAULT));
  EXPECT_EQ(type, static_cast<UINT>(MFT_RADIOCHECK));
  EXPECT_EQ(item_state(m, 2), static_cast<UINT>(MFS_GRAYED));
  // ModifyMenuA replaces the item's flags entirely, so the state becomes exactly HILITE and
  // CHECKED.
  ASSERT_TRUE(ModifyMenuA(m, 0, MF_BYPOSITION | MF_STRING | MF_HILITE | MF_CHECKED, 1, "uno"));
  EXPECT_EQ(item_state(m, 0), static_cast<UINT>(MFS_HILITE | MFS_CHECKED));
  // GetMenuState reports the same state in the older MF_ flags.
  EXPECT_TRUE(GetMenuState(m, 0, MF_BYPOSITION) & MF_HILITE);
  DestroyMenu(m);
}

// A template in memory, as a program builds one for LoadMenuIndirectA.
struct Template {
  // Bytes are laid out little-endian: word puts the low byte first and dword puts the low word
  // first.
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
    // Each character is widened to a 16-bit unit through its unsigned byte value. The do-while
    // writes the terminating zero before stopping, so "" gives a single zero word.
    do word(static_cast<BYTE>(*s)); while (*s++);
  }
  void align() {
    while (bytes.size() % 4) bytes.push_back(0);
  }
};

TEST_F(Api, MenuTemplatesOfBothKindsGiveTypesAndStates) {
  Template std_menu;
  // The standard layout has a header of version 0 and offset 0, then per item a flags word, an id
  // word and the text.
  std_menu.word(0);  // version
  std_menu.word(0);  // header size
  std_menu.word(MF_STRING);
  std_menu.word(10);
  std_menu.text("Open");
  // A separator is encoded as flags 0, id 0 and an empty string.
  std_menu.word(0);  // a separator: no flags, id 0, no text
  std_menu.word(0);
  std_menu.text("");
  // MF_END on the last item's flags marks where the menu stops.
  std_menu.word(MF_GRAYED | MF_END);
  std_menu.word(12);
  std_menu.text("Gray");

  Template ex_menu;
  ex_menu.word(1);  // version
  // In the extended header, the offset 4 says that the items begin 4 bytes after this field, past
  // the help-id DWORD written next.
  ex_menu.word(4);  // the header's help id follows
  ex_menu.dword(0);
  // Each extended item has, in order: DWORD alignment, type, state, id, one info word, then the
  // text.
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
    // Both layouts must yield the same three items: a plain string, a separator with no state, and
    // a grayed item with id 12.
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
  // Version 2 is neither layout, so loading fails with a null menu.
  bad.word(2);
  bad.word(0);
  EXPECT_EQ(LoadMenuIndirectA(bad.bytes.data()), nullptr);
}

// ---- threads and waits -------------------------------------------------------------

DWORD WINAPI returns_its_argument(LPVOID arg) { return static_cast<DWORD>(reinterpret_cast<uintptr_t>(arg)); }
DWORD WINAPI exits_early(LPVOID) {
  // ExitThread does not return, so the function needs no return statement, and its exit code
  // becomes 7.
  ExitThread(7);
}
DWORD WINAPI reports_itself(LPVOID arg) {
  // A thread has its own id and its own channel: it makes a window of its own.
  auto* out = static_cast<DWORD*>(arg);
  // The window is created on this new thread, so its owning thread id must equal this thread's own
  // id.
  HWND w = CreateWindowExA(0, "Static", "mine", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
  out[0] = GetCurrentThreadId();
  out[1] = GetWindowThreadProcessId(w, nullptr);
  DestroyWindow(w);
  return 0;
}

TEST_F(Api, ThreadsEndWithTheirCodeAndTheirHandlesAreWaitedOn) {
  struct Case {
    LPTHREAD_START_ROUTINE fn;
    LPVOID arg;
    DWORD code;
  };
  for (const Case& c : {Case{returns_its_argument, reinterpret_cast<LPVOID>(42), 42},
                        Case{exits_early, nullptr, 7}}) {
    DWORD tid = 0;
    HANDLE h = CreateThread(nullptr, 0, c.fn, c.arg, 0, &tid);
    ASSERT_NE(h, nullptr);
    // The new thread's id differs from that of the thread that created it.
    EXPECT_NE(tid, GetCurrentThreadId());
    EXPECT_EQ(WaitForSingleObject(h, INFINITE), WAIT_OBJECT_0);
    DWORD code = 0;
    EXPECT_TRUE(GetExitCodeThread(h, &code));
    EXPECT_EQ(code, c.code);
    EXPECT_TRUE(CloseHandle(h));
  }
  DWORD seen[2] = {};
  DWORD tid = 0;
  // Created suspended, the thread has not run, so its exit code reads STILL_ACTIVE and a
  // zero-timeout wait on it times out.
  HANDLE h = CreateThread(nullptr, 0, reports_itself, seen, CREATE_SUSPENDED, &tid);
  ASSERT_NE(h, nullptr);
  DWORD code = 0;
  EXPECT_TRUE(GetExitCodeThread(h, &code));
  EXPECT_EQ(code, static_cast<DWORD>(STILL_ACTIVE));
  EXPECT_EQ(WaitForSingleObject(h, 0), static_cast<DWORD>(WAIT_TIMEOUT));
  // ResumeThread returns the previous suspend count. It is 1 here, and the thread now runs.
  EXPECT_EQ(ResumeThread(h), 1u);
  EXPECT_EQ(WaitForSingleObject(h, INFINITE), WAIT_OBJECT_0);
  EXPECT_EQ(seen[0], tid);
  EXPECT_EQ(seen[1], tid);
  // The thread has ended and its count is 0, so resuming it again returns 0.
  EXPECT_EQ(ResumeThread(h), 0u);
  CloseHandle(h);
  // Once the handle is closed, a wait on it fails rather than timing out.
  EXPECT_EQ(WaitForSingleObject(h, 0), WAIT_FAILED);
  // A null start routine gives no thread and a null handle.
  EXPECT_EQ(CreateThread(nullptr, 0, nullptr, nullptr, 0, nullptr), nullptr);
}

DWORD WINAPI posts_to_thread(LPVOID arg) {
  // The argument carries the target thread's id.
  PostThreadMessageA(static_cast<DWORD>(reinterpret_cast<uintptr_t>(arg)), WM_APP, 1, 2);
  return 0;
}

TEST_F(Api, MessageWaitsEndForObjectsOrNewInput) {
  MSG m;
  // Any messages left from earlier tests are discarded, so the zero-timeout wait finds nothing.
  while (PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE)) {}
  EXPECT_EQ(MsgWaitForMultipleObjects(0, nullptr, FALSE, 0, QS_ALLINPUT), static_cast<DWORD>(WAIT_TIMEOUT));
  // Another thread posts: the wait for posted input ends, handle count + 0.
  HANDLE h = CreateThread(nullptr, 0, posts_to_thread,
                          reinterpret_cast<LPVOID>(static_cast<uintptr_t>(GetCurrentThreadId())), 0, nullptr);
  ASSERT_NE(h, nullptr);
  // The wait blocks until the other thread's post arrives. With no handles, index 0 stands for
  // input.
  EXPECT_EQ(MsgWaitForMultipleObjects(0, nullptr, FALSE, INFINITE, QS_POSTMESSAGE), WAIT_OBJECT_0);
  EXPECT_EQ(WaitForSingleObject(h, INFINITE), WAIT_OBJECT_0);
  // Once the queue was looked at, the message is no longer new: only
  // MWMO_INPUTAVAILABLE counts it.
  ASSERT_TRUE(PeekMessageA(&m, nullptr, 0, 0, PM_NOREMOVE));
  EXPECT_EQ(MsgWaitForMultipleObjects(0, nullptr, FALSE, 0, QS_POSTMESSAGE), static_cast<DWORD>(WAIT_TIMEOUT));
  EXPECT_EQ(MsgWaitForMultipleObjectsEx(0, nullptr, 0, QS_POSTMESSAGE, MWMO_INPUTAVAILABLE), WAIT_OBJECT_0);
  // Even with MWMO_INPUTAVAILABLE, a timer mask does not count a posted message.
  EXPECT_EQ(MsgWaitForMultipleObjectsEx(0, nullptr, 0, QS_TIMER, MWMO_INPUTAVAILABLE), static_cast<DWORD>(WAIT_TIMEOUT));
  ASSERT_TRUE(PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE));
  EXPECT_EQ(m.message, static_cast<UINT>(WM_APP));
  // An ended thread's handle comes before the queue.
  EXPECT_EQ(MsgWaitForMultipleObjects(1, &h, FALSE, INFINITE, QS_ALLINPUT), WAIT_OBJECT_0);
  CloseHandle(h);
  // The closed handle makes the whole wait fail, even with a queue mask given.
  EXPECT_EQ(MsgWaitForMultipleObjects(1, &h, FALSE, 0, QS_ALLINPUT), WAIT_FAILED);
}

// Mouse input is its own kind: a move wakes a wait for QS_MOUSEMOVE, not
// for keys or posted messages, and only PM_QS_INPUT takes it.
TEST_F(Api, MouseInputIsQueuedAsMouseInput) {
  WNDCLASSA wc = {};
  wc.lpfnWndProc = DefWindowProcA;
  wc.hInstance = GetModuleHandleA(nullptr);
  wc.lpszClassName = "MouseKinds";
  RegisterClassA(&wc);
  // A topmost, visible popup at (100,100) lies under the cursor set below at (120,130), so the
  // move goes to this window at client point (20,30).
  HWND w = CreateWindowExA(WS_EX_TOPMOST, "MouseKinds", "", WS_POPUP | WS_VISIBLE, 100, 100, 50, 50, nullptr, nullptr,
                           wc.hInstance, nullptr);
  ASSERT_NE(w, nullptr);
  MSG m;
  while (PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE)) DispatchMessageA(&m);  // painted: no WM_PAINT is left
  // The cursor move queues a WM_MOUSEMOVE for the window under it.
  ASSERT_TRUE(SetCursorPos(120, 130));
  EXPECT_EQ(MsgWaitForMultipleObjects(0, nullptr, FALSE, 0, QS_KEY | QS_POSTMESSAGE), static_cast<DWORD>(WAIT_TIMEOUT));
  EXPECT_EQ(MsgWaitForMultipleObjects(0, nullptr, FALSE, 0, QS_MOUSEMOVE), WAIT_OBJECT_0);
  // A filter for posted messages does not take the mouse move, which stays queued for the next
  // Peek.
  EXPECT_FALSE(PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE | PM_QS_POSTMESSAGE));
  ASSERT_TRUE(PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE | PM_QS_INPUT));
  EXPECT_EQ(m.message, static_cast<UINT>(WM_MOUSEMOVE));
  EXPECT_EQ(m.hwnd, w);
  EXPECT_EQ(m.lParam, MAKELPARAM(20, 30));  // client coordinates
  DestroyWindow(w);
}

TEST_F(Api, QuitMessagesFollowWindowsRules) {
  MSG m{};
  while (PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE)) {}
  // PostQuitMessage's quit is posted input, not a sent message.
  PostQuitMessage(3);
  // A filter for sent messages finds nothing, because the quit is posted.
  EXPECT_FALSE(PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE | PM_QS_SENDMESSAGE));
  ASSERT_TRUE(PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE | PM_QS_POSTMESSAGE));
  EXPECT_EQ(m.message, static_cast<UINT>(WM_QUIT));
  EXPECT_EQ(m.wParam, 3u);
  // A WM_QUIT posted as a thread message keeps its place, and GetMessage ends on it.
  DWORD me = GetCurrentThreadId();
  PostThreadMessageA(me, WM_APP, 1, 0);
  PostThreadMessageA(me, WM_QUIT, 5, 0);
  PostThreadMessageA(me, WM_APP, 2, 0);
  // Messages come out in the order they were posted: WM_APP 1, then the quit with 5, then WM_APP
  // 2. GetMessageA returns 0 only for the quit.
  EXPECT_EQ(GetMessageA(&m, nullptr, 0, 0), 1);
  EXPECT_EQ(m.wParam, 1u);
  EXPECT_EQ(GetMessageA(&m, nullptr, 0, 0), 0);
  EXPECT_EQ(m.message, static_cast<UINT>(WM_QUIT));
  EXPECT_EQ(m.wParam, 5u);
  EXPECT_EQ(GetMessageA(&m, nullptr, 0, 0), 1);
  EXPECT_EQ(m.wParam, 2u);
  // A window's messages go with it, but not a WM_QUIT posted to it.
  HWND w = CreateWindowExA(0, "Static", "q", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
  PostMessageA(w, WM_APP, 3, 0);
  PostMessageA(w, WM_QUIT, 9, 0);
  // Destroying the window removes its queued WM_APP but leaves the WM_QUIT, which is then the only
  // message left.
  DestroyWindow(w);
  ASSERT_TRUE(PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE));
  EXPECT_EQ(m.message, static_cast<UINT>(WM_QUIT));
  EXPECT_EQ(m.wParam, 9u);
  EXPECT_FALSE(PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE));
}

// ---- the mouse capture -------------------------------------------------------------

std::vector<std::string> g_seen;

// Logs each WM_CAPTURECHANGED as "<loser> capturechanged <gainer>", with "-" when lParam names no
// window, and logs each WM_DESTROY. Every message still goes to DefWindowProcA.
LRESULT CALLBACK logging_proc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
  char title[16] = "";
  if (msg == WM_CAPTURECHANGED || msg == WM_DESTROY) GetWindowTextA(hwnd, title, sizeof title);
  if (msg == WM_CAPTURECHANGED) {
    char to[16] = "-";
    if (lp) GetWindowTextA(reinterpret_cast<HWND>(lp), to, sizeof to);
    g_seen.push_back(std::string(title) + " capturechanged " + to);
  } else if (msg == WM_DESTROY) {
    g_seen.push_back(std::string(title) + " destroy");
  }
  return DefWindowProcA(hwnd, msg, wp, lp);
}

DWORD WINAPI captures(LPVOID arg) {
  // Called on another thread with the test thread's window. Exit code 1 means it got no previous
  // capture back and holds no capture itself.
  HWND got = SetCapture(static_cast<HWND>(arg));
  return got == nullptr && GetCapture() == nullptr ? 1 : 0;
}

TEST_F(Api, TheCaptureIsTheThreadsAndItsLoserHearsOfIt) {
  WNDCLASSA wc{};
  wc.lpfnWndProc = logging_proc;
  wc.lpszClassName = "ApiCapture";
  ASSERT_TRUE(RegisterClassA(&wc));
  auto make = [](const char* name) {
    return CreateWindowExA(0, "ApiCapture", name, WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
  };
  HWND a = make("a"), b = make("b");
  g_seen.clear();
  EXPECT_EQ(SetCapture(a), nullptr);
  // Capturing the same window again returns that window and sends no WM_CAPTURECHANGED.
  EXPECT_EQ(SetCapture(a), a);  // again: no message
  // a loses the capture to b, which logs "a capturechanged b".
  EXPECT_EQ(SetCapture(b), a);
  EXPECT_EQ(GetCapture(), b);
  EXPECT_TRUE(ReleaseCapture());
  EXPECT_EQ(GetCapture(), nullptr);
  // Releasing when nothing is captured still returns TRUE and logs nothing.
  EXPECT_TRUE(ReleaseCapture());
  EXPECT_EQ(g_seen, (std::vector<std::string>{"a capturechanged b", "b capturechanged -"}));
  // Another thread cannot take this thread's window.
  HANDLE t = CreateThread(nullptr, 0, captures, a, 0, nullptr);
  ASSERT_EQ(WaitForSingleObject(t, INFINITE), WAIT_OBJECT_0);
  DWORD code = 0;
  GetExitCodeThread(t, &code);
  EXPECT_EQ(code, 1u);
  CloseHandle(t);
  // WM_CANCELMODE ends it; so does the window's end, before WM_DESTROY.
  g_seen.clear();
  SetCapture(b);
  SendMessageA(b, WM_CANCELMODE, 0, 0);
  EXPECT_EQ(GetCapture(), nullptr);
  SetCapture(a);
  // Destroying the capture window ends its capture before WM_DESTROY reaches it, which is the
  // order of the log below.
  DestroyWindow(a);
  EXPECT_EQ(GetCapture(), nullptr);
  EXPECT_EQ(g_seen, (std::vector<std::string>{"b capturechanged -", "a capturechanged -", "a destroy"}));
  DestroyWindow(b);
}

// ---- buttons -----------------------------------------------------------------------

std::vector<std::string> g_buttons;
// One variable serves all five buttons. Each subclassing overwrites it, and logged_button forwards
// every button's messages to the value stored last.
WNDPROC g_button_proc = nullptr;

// Reads at most 15 characters of the title, enough for the short names used here.
std::string name_of(HWND h) {
  char t[16] = "";
  GetWindowTextA(h, t, sizeof t);
  return t;
}

LRESULT CALLBACK button_parent_proc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
  // lParam of WM_CTLCOLORSTATIC is the control being drawn, so the log names the button asking for
  // its colours.
  if (msg == WM_CTLCOLORSTATIC) g_buttons.push_back("parent ctlcolorstatic " + name_of(reinterpret_cast<HWND>(lp)));
  if (msg == WM_COMMAND) g_buttons.push_back("parent command " + std::to_string(LOWORD(wp)) + " " +
                                             std::to_string(HIWORD(wp)));
  return DefWindowProcA(hwnd, msg, wp, lp);
}

// Logs a chosen set of messages with the button's name, appending wParam for all but WM_GETDLGCODE
// and WM_CAPTURECHANGED, then passes every message on.
LRESULT CALLBACK logged_button(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
  const char* what = msg == WM_LBUTTONDOWN    ? "lbuttondown"
                     : msg == WM_LBUTTONUP    ? "lbuttonup"
                     : msg == BM_SETSTATE     ? "setstate"
                     : msg == BM_SETCHECK     ? "setcheck"
                     : msg == WM_GETDLGCODE   ? "getdlgcode"
                     : msg == WM_CAPTURECHANGED ? "capturechanged"
                                              : nullptr;
  if (what) {
    std::string line = name_of(hwnd) + " " + what;
    if (msg != WM_GETDLGCODE && msg != WM_CAPTURECHANGED) line += " " + std::to_string(static_cast<int>(wp));
    g_buttons.push_back(line);
  }
  return CallWindowProcA(g_button_proc, hwnd, msg, wp, lp);
}

// BM_CLICK on an automatic radio button as Windows sends it: pressed and
// released, checked, the rest of its group unchecked, the capture of the press
// ended, then the parent told. A change of state is drawn at once, asking the
// parent for its colours. BM_SETCHECK holds the state to the kind of button.
TEST_F(Api, ButtonClicksAndChecksFollowWindows) {
  WNDCLASSA wc{};
  wc.lpfnWndProc = button_parent_proc;
  wc.lpszClassName = "ApiButtons";
  ASSERT_TRUE(RegisterClassA(&wc));
  HWND parent = CreateWindowExA(0, "ApiButtons", "p", WS_POPUP | WS_VISIBLE, 0, 0, 200, 200, nullptr, nullptr,
                                nullptr, nullptr);
  ASSERT_NE(parent, nullptr);
  struct Made {
    const char* name;
    DWORD style;
    int id;
  };
  // WS_GROUP on r1 starts the radio group and WS_GROUP on cb starts the next one, so r2's group is
  // r1 to r3. Each y position is 30 times the id.
  const Made buttons[] = {{"r1", BS_AUTORADIOBUTTON | WS_GROUP, 11}, {"r2", BS_AUTORADIOBUTTON, 12},
                          {"r3", BS_AUTORADIOBUTTON, 13},           {"cb", BS_AUTOCHECKBOX | WS_GROUP, 20},
                          {"c3", BS_AUTO3STATE, 21}};
  std::map<std::string, HWND> b;
  for (const Made& s : buttons) {
    HWND h = CreateWindowExA(0, "Button", s.name, WS_CHILD | WS_VISIBLE | s.style, 0, 30 * s.id, 80, 20, parent,
                             reinterpret_cast<HMENU>(static_cast<uintptr_t>(s.id)), nullptr, nullptr);
    ASSERT_NE(h, nullptr);
    // Casting the procedure to LONG compiles only where pointers are 32 bits, so this test needs a
    // 32-bit build.
    g_button_proc = reinterpret_cast<WNDPROC>(SetWindowLongA(h, GWL_WNDPROC, reinterpret_cast<LONG>(logged_button)));
    b[s.name] = h;
  }
  SendMessageA(b["r1"], BM_SETCHECK, BST_CHECKED, 0);
  // r1 and r3 are both checked, which lets the click below show that it unchecks every other
  // member of the group.
  SendMessageA(b["r3"], BM_SETCHECK, BST_CHECKED, 0);  // two checked, as a program may leave them
  SetFocus(b["r2"]);
  g_buttons.clear();
  // In order: press, release and check on r2; each other group member asked for its dialog code
  // and unchecked; the capture of the press ended; then WM_COMMAND with id 12 and notification 0.
  // Each state change is followed by a WM_CTLCOLORSTATIC to the parent.
  SendMessageA(b["r2"], BM_CLICK, 0, 0);
  EXPECT_EQ(g_buttons, (std::vector<std::string>{
                           "r2 lbuttondown 0", "r2 setstate 1", "parent ctlcolorstatic r2", "r2 lbuttonup 0",
                           "r2 setstate 0", "parent ctlcolorstatic r2", "r2 setcheck 1",
                           "parent ctlcolorstatic r2", "r1 getdlgcode", "r1 setcheck 0",
                           "parent ctlcolorstatic r1", "r3 getdlgcode", "r3 setcheck 0",
                           "parent ctlcolorstatic r3", "r2 capturechanged", "parent command 12 0"}));
  for (const char* n : {"r1", "r2", "r3"})
    EXPECT_EQ(SendMessageA(b[n], BM_GETCHECK, 0, 0), std::strcmp(n, "r2") ? BST_UNCHECKED : BST_CHECKED) << n;
  EXPECT_EQ(GetCapture(), nullptr);
  // SetCheck(-1) checks a two-state box, and the next click unchecks it; a
  // three-state box takes the indeterminate state.
  SendMessageA(b["cb"], BM_SETCHECK, static_cast<WPARAM>(-1), 0);
  EXPECT_EQ(SendMessageA(b["cb"], BM_GETCHECK, 0, 0), BST_CHECKED);
  SendMessageA(b["cb"], BM_CLICK, 0, 0);
  EXPECT_EQ(SendMessageA(b["cb"], BM_GETCHECK, 0, 0), BST_UNCHECKED);
  SendMessageA(b["c3"], BM_SETCHECK, static_cast<WPARAM>(-1), 0);
  EXPECT_EQ(SendMessageA(b["c3"], BM_GETCHECK, 0, 0), BST_INDETERMINATE);
  // Setting the state it has already draws nothing.
  g_buttons.clear();
  SendMessageA(b["c3"], BM_SETCHECK, BST_INDETERMINATE, 0);
  // Setting the state the box already holds logs only the message itself, with no repaint asking
  // the parent for colours.
  EXPECT_EQ(g_buttons, (std::vector<std::string>{"c3 setcheck 2"}));
  DestroyWindow(parent);
}

}  // namespace
