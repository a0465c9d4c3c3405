// Exported Win32 calls that no program of the system makes, called in this
// process against a fresh machine: their Windows behaviour, one table-driven
// test per group of calls, grouped by the DLL that exports them.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "machine.h"
#define NOMINMAX
#include "windows.h"
#include "commctrl.h"
#include "objbase.h"
#include "oleauto.h"

namespace {

// One Machine serves every test of the suite: it is made before the first test and deleted after
// the last. State such as registry keys, files, window classes and menus therefore carries from
// one test to the next, so each test uses names of its own.
class Dll : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    machine_ = new desktest::Machine();
    // The machine's directory is exported as DESK_MACHINE before any test runs. The final argument
    // 1 replaces any value the variable already had in the environment.
    setenv("DESK_MACHINE", machine_->dir().c_str(), 1);
  }
  static void TearDownTestSuite() {
    delete machine_;
    machine_ = nullptr;
  }
  static desktest::Machine* machine_;
};
// Static member definition; it is null outside the suite's lifetime.
desktest::Machine* Dll::machine_ = nullptr;

// Used only in failure messages. Streaming a null char* into an ostream is undefined, so null
// table entries print as "(null)" instead.
std::string str(const char* s) { return s ? s : "(null)"; }

// ---- advapi32 ---------------------------------------------------------------------

TEST_F(Dll, Advapi32KeyInformationAndTheOlderCalls) {
  HKEY key = nullptr;
  // RegCreateKeyA opens the key if it is already there. The counts checked below assume it holds
  // only the three subkeys and two values added here.
  ASSERT_EQ(RegCreateKeyA(HKEY_CURRENT_USER, "Software\\DllCalls", &key), ERROR_SUCCESS);
  HKEY sub = nullptr;
  // The names differ in length so the longest-subkey count has one clear answer: "LongestName" has
  // 11 characters.
  for (const char* name : {"Alpha", "LongestName", "B"}) {
    ASSERT_EQ(RegCreateKeyA(key, name, &sub), ERROR_SUCCESS);
    RegCloseKey(sub);
  }
  // "v" stores all ten bytes and "value-name" only the first four. So the longest value name is
  // "value-name" (10 characters) and the largest data is the 10-byte binary value.
  const BYTE data[10] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10};
  ASSERT_EQ(RegSetValueExA(key, "v", 0, REG_BINARY, data, 10), ERROR_SUCCESS);
  ASSERT_EQ(RegSetValueExA(key, "value-name", 0, REG_DWORD, data, 4), ERROR_SUCCESS);

  // cch_class starts at 9 and cls at "x", not zero and empty. That way the checks prove the call
  // wrote an empty class and a length of 0.
  DWORD subkeys = 0, max_subkey = 0, values = 0, max_name = 0, max_value = 0, cch_class = 9;
  char cls[10] = "x";
  ASSERT_EQ(RegQueryInfoKeyA(key, cls, &cch_class, nullptr, &subkeys, &max_subkey, nullptr, &values, &max_name,
                             &max_value, nullptr, nullptr),
            ERROR_SUCCESS);
  EXPECT_EQ(std::string(cls), "");
  EXPECT_EQ(cch_class, 0u);
  EXPECT_EQ(subkeys, 3u);
  EXPECT_EQ(max_subkey, 11u);  // "LongestName", without its terminator
  EXPECT_EQ(values, 2u);
  EXPECT_EQ(max_name, 10u);
  EXPECT_EQ(max_value, 10u);
  DWORD reserved = 0;
  // The fourth parameter must be null; passing any pointer there is refused.
  EXPECT_EQ(RegQueryInfoKeyA(key, nullptr, nullptr, &reserved, &subkeys, nullptr, nullptr, nullptr, nullptr,
                             nullptr, nullptr, nullptr),
            ERROR_INVALID_PARAMETER);
  // A class buffer without a pointer to its length is also refused.
  EXPECT_EQ(RegQueryInfoKeyA(key, cls, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                             nullptr, nullptr),
            ERROR_INVALID_PARAMETER);

  // RegEnumKeyA: the buffer rules of RegEnumKeyExA, by index, then the end.
  std::set<std::string> seen;
  char name[32];
  // Enumerate by index until ERROR_NO_MORE_ITEMS. The names are gathered in a set because the
  // order is not checked.
  for (DWORD i = 0;; ++i) {
    LONG st = RegEnumKeyA(key, i, name, sizeof name);
    if (st == ERROR_NO_MORE_ITEMS) break;
    ASSERT_EQ(st, ERROR_SUCCESS);
    seen.insert(name);
  }
  EXPECT_EQ(seen, (std::set<std::string>{"Alpha", "LongestName", "B"}));
  // A one-byte buffer holds nothing but the terminator, so even the shortest name ("B") needs more
  // room.
  EXPECT_EQ(RegEnumKeyA(key, 0, name, 1), ERROR_MORE_DATA);

  EXPECT_EQ(RegFlushKey(key), ERROR_SUCCESS);
  EXPECT_EQ(RegFlushKey(HKEY_CURRENT_USER), ERROR_SUCCESS);
  // 0x7654 was never returned by an open call, so it is no key handle, while the predefined root
  // is accepted like an opened key.
  EXPECT_EQ(RegFlushKey(reinterpret_cast<HKEY>(0x7654)), ERROR_INVALID_HANDLE);

  // RegSetValueA makes the subkey and sets its default value to the string,
  // whatever size is given; RegQueryValueA reads it back.
  EXPECT_EQ(RegSetValueA(key, "Made\\Deeper", REG_SZ, "text", 1), ERROR_SUCCESS);
  // RegSetValueA takes only REG_SZ. The size argument in the call above (1, shorter than "text")
  // was ignored, as the table below shows by reading back all five bytes.
  EXPECT_EQ(RegSetValueA(key, "Made", REG_DWORD, "text", 5), ERROR_INVALID_PARAMETER);
  // A null subkey sets the default value of key itself; the size of 0 is ignored here too.
  EXPECT_EQ(RegSetValueA(key, nullptr, REG_SZ, "own", 0), ERROR_SUCCESS);
  // One RegQueryValueA call: the subkey path, the buffer size passed in, the expected status, the
  // size written back, and the expected text, or null when the buffer is not checked.
  struct Case {
    const char* sub;
    LONG size;
    LONG status;
    LONG size_after;
    const char* text;
  };
  // "text" needs 5 bytes with its NUL, so 16 and 5 both succeed, while 4 gets ERROR_MORE_DATA and
  // the needed 5. "Made" was created only as a parent and reads as a 1-byte empty string. Both ""
  // and null name key itself, giving "own" in 4 bytes. A missing subkey leaves the size at 16.
  const Case cases[] = {
      {"Made\\Deeper", 16, ERROR_SUCCESS, 5, "text"},
      {"Made\\Deeper", 5, ERROR_SUCCESS, 5, "text"},
      {"Made\\Deeper", 4, ERROR_MORE_DATA, 5, nullptr},
      {"Made", 16, ERROR_SUCCESS, 1, ""},  // no default value: an empty string
      {"", 16, ERROR_SUCCESS, 4, "own"},
      {nullptr, 16, ERROR_SUCCESS, 4, "own"},
      {"Missing", 16, ERROR_FILE_NOT_FOUND, 16, nullptr},
  };
  for (const Case& c : cases) {
    char buf[16];
    // The 'X' fill means a string written without its terminator would fail EXPECT_STREQ.
    std::memset(buf, 'X', sizeof buf);
    LONG size = c.size;
    EXPECT_EQ(RegQueryValueA(key, c.sub, buf, &size), c.status) << str(c.sub) << " " << c.size;
    EXPECT_EQ(size, c.size_after) << str(c.sub) << " " << c.size;
    if (c.text) {
      EXPECT_STREQ(buf, c.text) << str(c.sub);
    }
  }
  LONG size = 0;
  // With no buffer the call only reports the size needed, the same 5 as above.
  EXPECT_EQ(RegQueryValueA(key, "Made\\Deeper", nullptr, &size), ERROR_SUCCESS);
  EXPECT_EQ(size, 5);
  // The unnamed value becomes a REG_DWORD. RegQueryValueA reads only string defaults, so the next
  // query on key itself fails with ERROR_INVALID_DATA.
  ASSERT_EQ(RegSetValueExA(key, "", 0, REG_DWORD, data, 4), ERROR_SUCCESS);
  size = 16;
  char buf[16];
  EXPECT_EQ(RegQueryValueA(key, nullptr, buf, &size), ERROR_INVALID_DATA);

  HKEY opened = nullptr;
  // The parent key that RegSetValueA created along the way can be opened by its full path from the
  // root.
  EXPECT_EQ(RegOpenKeyA(HKEY_CURRENT_USER, "Software\\DllCalls\\Made", &opened), ERROR_SUCCESS);
  RegCloseKey(opened);
  RegCloseKey(key);
}

// ---- kernel32 ---------------------------------------------------------------------

TEST_F(Dll, Kernel32ReportsWindowsXPServicePack3) {
  // GetVersion packs the major version in the low byte (5), the minor in the next byte (1), and
  // the build in the high word (0x0A28 = 2600), with the top bit clear for NT.
  EXPECT_EQ(GetVersion(), 0x0A280105u);  // 5.1, build 2600, NT
  OSVERSIONINFOEXA ex;
  // The 0xCC fill means every checked field must really have been written.
  std::memset(&ex, 0xCC, sizeof ex);
  // Giving the size of the EX structure asks for the service-pack and product-type fields as well.
  ex.dwOSVersionInfoSize = sizeof ex;
  ASSERT_TRUE(GetVersionExA(reinterpret_cast<LPOSVERSIONINFOA>(&ex)));
  EXPECT_EQ(ex.dwMajorVersion, 5u);
  EXPECT_EQ(ex.dwMinorVersion, 1u);
  EXPECT_EQ(ex.dwBuildNumber, 2600u);
  EXPECT_EQ(ex.dwPlatformId, static_cast<DWORD>(VER_PLATFORM_WIN32_NT));
  EXPECT_STREQ(ex.szCSDVersion, "Service Pack 3");
  EXPECT_EQ(ex.wServicePackMajor, 3);
  EXPECT_EQ(ex.wServicePackMinor, 0);
  EXPECT_EQ(ex.wProductType, VER_NT_WORKSTATION);
  OSVERSIONINFOA plain;
  plain.dwOSVersionInfoSize = sizeof plain;
  ASSERT_TRUE(GetVersionExA(&plain));
  EXPECT_STREQ(plain.szCSDVersion, "Service Pack 3");
  // A size one byte short of the plain structure matches no known layout, so the call fails.
  plain.dwOSVersionInfoSize = sizeof plain - 1;
  EXPECT_FALSE(GetVersionExA(&plain));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INSUFFICIENT_BUFFER));
}

TEST_F(Dll, Kernel32TemporaryFiles) {
  char path[MAX_PATH];
  std::memset(path, 'X', sizeof path);
  const std::string want = "C:\\WINDOWS\\Temp\\";
  // "C:\WINDOWS\Temp\" is 16 characters, and when it fits, the returned length leaves out the NUL.
  EXPECT_EQ(GetTempPathA(sizeof path, path), want.size());
  EXPECT_EQ(std::string(path), want);
  // A buffer of exactly 16 characters has no room for the NUL, so the call returns 17, the size it
  // needs.
  EXPECT_EQ(GetTempPathA(static_cast<DWORD>(want.size()), path), want.size() + 1);  // no room for the NUL
  EXPECT_EQ(GetTempPathA(0, nullptr), want.size() + 1);

  char name[MAX_PATH];
  // A number given is only formatted: no file, no check of the folder.
  struct Case {
    const char* dir;
    const char* prefix;
    UINT unique;
    UINT result;
    const char* name;
  };
  // Tracing the rows: "abcdef" keeps "abc" and 0x1A2B prints as 1A2B. For 0x10007 only the low 16
  // bits count, giving 7, and no second backslash is added. An empty prefix with 255 gives
  // "FF.tmp" in a folder that does not exist.
  const Case cases[] = {
      {"C:\\WINDOWS\\Temp", "abcdef", 0x1A2B, 0x1A2B, "C:\\WINDOWS\\Temp\\abc1A2B.tmp"},
      {"C:\\WINDOWS\\Temp\\", "x", 0x10007, 7, "C:\\WINDOWS\\Temp\\x7.tmp"},
      {"C:\\Nowhere", "", 255, 255, "C:\\Nowhere\\FF.tmp"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(GetTempFileNameA(c.dir, c.prefix, c.unique, name), c.result) << c.name;
    EXPECT_EQ(std::string(name), c.name);
    // No file is created for a given number.
    EXPECT_EQ(GetFileAttributesA(name), INVALID_FILE_ATTRIBUTES) << c.name;
  }
  // Zero: a new empty file of a name not taken, each time another.
  char first[MAX_PATH], second[MAX_PATH];
  // path still holds the temp folder from the first GetTempPathA call. With zero, each call
  // creates its file, so the second call must pick another name.
  UINT a = GetTempFileNameA(path, "dlc", 0, first);
  UINT b = GetTempFileNameA(path, "dlc", 0, second);
  ASSERT_NE(a, 0u);
  ASSERT_NE(b, 0u);
  EXPECT_NE(std::string(first), std::string(second));
  EXPECT_EQ(std::string(first).rfind("C:\\WINDOWS\\Temp\\dlc", 0), 0u);
  EXPECT_NE(GetFileAttributesA(first), INVALID_FILE_ATTRIBUTES);
  // The created file exists on the machine and is empty.
  EXPECT_EQ(machine_->read_file(first), "");
  EXPECT_TRUE(DeleteFileA(first));
  EXPECT_TRUE(DeleteFileA(second));
  // With zero a file must really be created, so a missing folder fails with ERROR_DIRECTORY.
  EXPECT_EQ(GetTempFileNameA("C:\\Nowhere", "dlc", 0, name), 0u);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_DIRECTORY));
}

TEST_F(Dll, Kernel32WritesProfileStrings) {
  // The file has a comment line, a key written with spaces around '=', and a blank line between
  // sections, so the test can show what the rewrite keeps.
  machine_->write_file("C:\\WINDOWS\\dllcalls.ini", "; kept\r\n[Main]\r\nOld = 1\r\n\r\n[Other]\r\nK=v\r\n");
  // A null key deletes the whole section, and a null value deletes one key.
  struct Step {
    const char* section;
    const char* key;
    const char* value;
    BOOL result;
  };
  // "main"/"old" matches [Main]/Old without regard to case and is rewritten as "old=2", without
  // the spaces. [Other] goes away with its header and K=v. [Fresh] is appended at the end.
  // Deleting a missing key still reports success. Only a null section fails.
  const Step steps[] = {
      {"main", "old", "2", TRUE},      // replaced in place, in the case given
      {"Main", "New", "three", TRUE},  // added after the section's last line
      {"Other", nullptr, nullptr, TRUE},
      {"Fresh", "a", "b", TRUE},
      {"Main", "Missing", nullptr, TRUE},
      {nullptr, "a", "b", FALSE},
  };
  for (const Step& s : steps)
    EXPECT_EQ(WritePrivateProfileStringA(s.section, s.key, s.value, "dllcalls.ini"), s.result) << str(s.key);
  EXPECT_EQ(machine_->read_file("C:\\WINDOWS\\dllcalls.ini"),
            "; kept\r\n[Main]\r\nold=2\r\nNew=three\r\n\r\n[Fresh]\r\na=b\r\n");
  char buf[64];
  // Section and key are matched without regard to case, and the result counts "three" without its
  // NUL.
  EXPECT_EQ(GetPrivateProfileStringA("MAIN", "NEW", "", buf, sizeof buf, "dllcalls.ini"), 5u);
  EXPECT_STREQ(buf, "three");
  // The list is "Main", NUL, "Fresh", NUL, then one more NUL. The 11 returned leaves out that
  // final NUL, which the 12-byte comparison includes.
  EXPECT_EQ(GetPrivateProfileSectionNamesA(buf, sizeof buf, "dllcalls.ini"), 11u);
  EXPECT_EQ(std::string(buf, 12), std::string("Main\0Fresh\0", 12));
  // When the list does not fit, the call returns the buffer size minus two: 8 - 2 = 6.
  EXPECT_EQ(GetPrivateProfileSectionNamesA(buf, 8, "dllcalls.ini"), 6u);  // cut, two NULs at the end

  // A new file in a folder that exists; none where the folder is missing.
  EXPECT_TRUE(WritePrivateProfileStringA("S", "k", "v", "C:\\WINDOWS\\made.ini"));
  // A new file gets the section header and the key, each line ended by CRLF.
  EXPECT_EQ(machine_->read_file("C:\\WINDOWS\\made.ini"), "[S]\r\nk=v\r\n");
  EXPECT_FALSE(WritePrivateProfileStringA("S", "k", "v", "C:\\No\\Such\\made.ini"));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_PATH_NOT_FOUND));
  // Deleting from a file that does not exist makes none.
  EXPECT_TRUE(WritePrivateProfileStringA("S", nullptr, nullptr, "C:\\WINDOWS\\never.ini"));
  // Deleting a section reports success even though the file does not exist, and the file is not
  // created.
  EXPECT_EQ(GetFileAttributesA("C:\\WINDOWS\\never.ini"), INVALID_FILE_ATTRIBUTES);
}

TEST_F(Dll, Kernel32ProcessFilesAndMemory) {
  // The current-process pseudo handle is the constant -1, not a real handle.
  EXPECT_EQ(GetCurrentProcess(), reinterpret_cast<HANDLE>(-1));  // the pseudo handle
  EXPECT_NE(GetCommandLineA(), nullptr);
  STARTUPINFOA si;
  // The 0xCC fill means the cb check proves GetStartupInfoA filled the structure in.
  std::memset(&si, 0xCC, sizeof si);
  GetStartupInfoA(&si);
  EXPECT_EQ(si.cb, sizeof si);
  // Only the order is checked: two successive reads never go backwards.
  DWORD t1 = GetTickCount(), t2 = GetTickCount();
  EXPECT_LE(t1, t2);
  SYSTEMTIME local, utc;
  GetLocalTime(&local);
  GetSystemTime(&utc);
  // Only the field ranges are checked, for both local and UTC time, because the actual date is not
  // fixed.
  for (const SYSTEMTIME& st : {local, utc}) {
    EXPECT_GE(st.wYear, 2000);
    EXPECT_TRUE(st.wMonth >= 1 && st.wMonth <= 12 && st.wDay >= 1 && st.wDay <= 31 && st.wDayOfWeek <= 6);
    EXPECT_TRUE(st.wHour < 24 && st.wMinute < 60 && st.wSecond < 60 && st.wMilliseconds < 1000);
  }

  char buf[MAX_PATH];
  // "C:\WINDOWS\system32" is 19 characters; the returned length leaves out the NUL.
  EXPECT_EQ(GetSystemDirectoryA(buf, sizeof buf), 19u);
  EXPECT_STREQ(buf, "C:\\WINDOWS\\system32");
  LPSTR part = nullptr;
  // ".." cancels "x", leaving 18 characters. part points into buf at the last path element.
  EXPECT_EQ(GetFullPathNameA("C:\\WINDOWS\\x\\..\\win.ini", sizeof buf, buf, &part), 18u);
  EXPECT_STREQ(buf, "C:\\WINDOWS\\win.ini");
  EXPECT_STREQ(part, "win.ini");

  // Files: copying refuses to replace when asked; a file is cut at its pointer.
  machine_->write_file("C:\\WINDOWS\\from.txt", "0123456789");
  // The TRUE argument forbids replacing an existing file. The first copy succeeds only while
  // to.txt does not exist yet on the shared machine.
  EXPECT_TRUE(CopyFileA("C:\\WINDOWS\\from.txt", "C:\\WINDOWS\\to.txt", TRUE));
  EXPECT_FALSE(CopyFileA("C:\\WINDOWS\\from.txt", "C:\\WINDOWS\\to.txt", TRUE));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_FILE_EXISTS));
  // Share mode 0 opens the file exclusively, and OPEN_EXISTING fails if the copy is missing.
  HANDLE f = CreateFileA("C:\\WINDOWS\\to.txt", GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr);
  ASSERT_NE(f, INVALID_HANDLE_VALUE);
  // With the pointer moved to offset 4, SetEndOfFile cuts the 10 bytes down to "0123".
  EXPECT_EQ(SetFilePointer(f, 4, nullptr, FILE_BEGIN), 4u);
  EXPECT_TRUE(SetEndOfFile(f));
  EXPECT_EQ(GetFileSize(f, nullptr), 4u);
  CloseHandle(f);
  EXPECT_EQ(machine_->read_file("C:\\WINDOWS\\to.txt"), "0123");
  EXPECT_TRUE(CreateDirectoryA("C:\\WINDOWS\\gone", nullptr));
  EXPECT_TRUE(RemoveDirectoryA("C:\\WINDOWS\\gone"));
  // The folder is already gone, so the second removal fails.
  EXPECT_FALSE(RemoveDirectoryA("C:\\WINDOWS\\gone"));

  // Global memory: fixed blocks, zeroed when asked.
  HGLOBAL g = GlobalAlloc(GPTR, 64);
  ASSERT_NE(g, nullptr);
  auto* p = static_cast<unsigned char*>(GlobalLock(g));
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(std::count(p, p + 64, 0), 64);
  EXPECT_TRUE(GlobalUnlock(g));
  // GlobalFree returns null on success.
  EXPECT_EQ(GlobalFree(g), nullptr);

  // The locale calls agree with each other.
  EXPECT_EQ(GetUserDefaultLCID(), GetSystemDefaultLCID());
  EXPECT_EQ(GetSystemDefaultLangID(), static_cast<LANGID>(GetSystemDefaultLCID()));
  EXPECT_EQ(GetUserDefaultLangID(), GetSystemDefaultLangID());
  EXPECT_EQ(GetSystemDefaultUILanguage(), GetUserDefaultUILanguage());

  WCHAR wide[8];
  // A length of -1 includes the terminator, so "abc" becomes 4 wide characters.
  EXPECT_EQ(MultiByteToWideChar(CP_ACP, 0, "abc", -1, wide, 8), 4);
  EXPECT_EQ(wide[0], u'a');
  EXPECT_EQ(wide[3], 0);
  // With no output buffer the call returns the size needed, the same 4.
  EXPECT_EQ(MultiByteToWideChar(CP_ACP, 0, "abc", -1, nullptr, 0), 4);
}

TEST_F(Dll, Kernel32NamedMutexesAndWaits) {
  // With no initial owner, the wait below has to acquire the mutex. again names the same object
  // through a second handle.
  HANDLE m = CreateMutexA(nullptr, FALSE, "DllCallsMutex");
  ASSERT_NE(m, nullptr);
  HANDLE again = OpenMutexA(SYNCHRONIZE, FALSE, "DllCallsMutex");
  ASSERT_NE(again, nullptr);
  EXPECT_EQ(OpenMutexA(SYNCHRONIZE, FALSE, "NoSuchMutex"), nullptr);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_FILE_NOT_FOUND));
  HANDLE both[2] = {m, again};
  // A timeout of 0 means the wait must succeed at once, with both handles satisfied together.
  EXPECT_EQ(WaitForMultipleObjects(2, both, TRUE, 0), WAIT_OBJECT_0);
  EXPECT_TRUE(ReleaseMutex(m));
  // The second release succeeds because the test expects the wait to count one acquisition per
  // handle.
  EXPECT_TRUE(ReleaseMutex(m));
  CloseHandle(again);
  CloseHandle(m);
}

// ---- user32 -----------------------------------------------------------------------

TEST_F(Dll, User32ChangesTheCaseOfAnsiText) {
  // Every expected byte below assumes code page 1252, so the test stops if another page is active.
  ASSERT_EQ(GetACP(), 1252u);
  struct Case {
    const char* in;
    const char* upper;
    const char* lower;
  };
  // The plain ASCII row changes only letters. The second row covers high-half bytes of the code
  // page in both directions. The third row's bytes stay unchanged either way, and an empty string
  // stays empty.
  const Case cases[] = {
      {"Hello, World 42!", "HELLO, WORLD 42!", "hello, world 42!"},
      {"\xE9t\xE9 \xC0 \xFF\x9A\x9C\x9E", "\xC9T\xC9 \xC0 \x9F\x8A\x8C\x8E", "\xE9t\xE9 \xE0 \xFF\x9A\x9C\x9E"},
      {"\xF7\xD7\xDF", "\xF7\xD7\xDF", "\xF7\xD7\xDF"},  // division and multiplication signs, sharp s
      {"", "", ""},
  };
  for (const Case& c : cases) {
    char up[32], low[32];
    std::strcpy(up, c.in);
    std::strcpy(low, c.in);
    // Given a real string, each call converts it in place and returns the same pointer.
    EXPECT_EQ(CharUpperA(up), up);
    EXPECT_EQ(CharLowerA(low), low);
    EXPECT_STREQ(up, c.upper) << c.in;
    EXPECT_STREQ(low, c.lower) << c.in;
  }
  // One character in the low word of the pointer.
  EXPECT_EQ(reinterpret_cast<uintptr_t>(CharUpperA(reinterpret_cast<LPSTR>(static_cast<uintptr_t>('q')))),
            static_cast<uintptr_t>('Q'));
  // The same single-character form also applies to a byte from the high half.
  EXPECT_EQ(reinterpret_cast<uintptr_t>(CharLowerA(reinterpret_cast<LPSTR>(static_cast<uintptr_t>(0xC9)))), 0xE9u);
}

TEST_F(Dll, User32SystemCursors) {
  std::set<HCURSOR> handles;
  for (LPCSTR id : {IDC_ARROW, IDC_IBEAM, IDC_WAIT, IDC_CROSS, IDC_UPARROW, IDC_SIZENWSE, IDC_SIZENESW, IDC_SIZEWE,
                    IDC_SIZENS, IDC_SIZEALL, IDC_NO, IDC_HAND, IDC_APPSTARTING, IDC_HELP}) {
    // Each of the fourteen system cursors loads with a null instance.
    HCURSOR c = LoadCursorA(nullptr, id);
    ASSERT_NE(c, nullptr) << reinterpret_cast<uintptr_t>(id);
    EXPECT_EQ(LoadCursorA(nullptr, id), c);  // shared: the same handle each time
    handles.insert(c);
  }
  // Fourteen distinct handles: no two ids share a cursor.
  EXPECT_EQ(handles.size(), 14u);
  // 32000 is not one of the fourteen ids above, so loading fails with
  // ERROR_RESOURCE_NAME_NOT_FOUND.
  EXPECT_EQ(LoadCursorA(nullptr, MAKEINTRESOURCEA(32000)), nullptr);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_RESOURCE_NAME_NOT_FOUND));
  // A string name with a null instance finds nothing either.
  EXPECT_EQ(LoadCursorA(nullptr, "ARROW"), nullptr);
}

TEST_F(Dll, User32Rectangles) {
  // Two input rectangles, whether they overlap, their intersection (all zeros when they don't),
  // and their union.
  struct Case {
    RECT a, b;
    BOOL intersects;
    RECT intersection;
    RECT united;
  };
  // Row one overlaps on 5..10 and unites to 0..15. In row two, b's left equals a's right, so they
  // only touch. In row three b has zero width, so the union is just a. In row four both are empty,
  // so the union is all zeros too.
  const Case cases[] = {
      {{0, 0, 10, 10}, {5, 5, 15, 15}, TRUE, {5, 5, 10, 10}, {0, 0, 15, 15}},
      {{0, 0, 10, 10}, {10, 0, 20, 10}, FALSE, {0, 0, 0, 0}, {0, 0, 20, 10}},  // touching is not overlapping
      {{0, 0, 10, 10}, {3, 3, 3, 8}, FALSE, {0, 0, 0, 0}, {0, 0, 10, 10}},     // an empty one adds nothing
      {{2, 2, 2, 2}, {4, 4, 4, 4}, FALSE, {0, 0, 0, 0}, {0, 0, 0, 0}},
  };
  for (const Case& c : cases) {
    RECT r;
    // The 0x55 fill means the zeroing of a failed intersection is really checked.
    std::memset(&r, 0x55, sizeof r);
    EXPECT_EQ(IntersectRect(&r, &c.a, &c.b), c.intersects);
    EXPECT_TRUE(EqualRect(&r, &c.intersection)) << r.left << "," << r.top << "," << r.right << "," << r.bottom;
    // r is reused for the union, which overwrites the intersection just checked.
    UnionRect(&r, &c.a, &c.b);
    EXPECT_TRUE(EqualRect(&r, &c.united)) << r.left << "," << r.top << "," << r.right << "," << r.bottom;
  }
  RECT a = {1, 2, 3, 4}, b;
  EXPECT_TRUE(CopyRect(&b, &a));
  EXPECT_TRUE(EqualRect(&a, &b));
  b.right = 9;
  EXPECT_FALSE(EqualRect(&a, &b));

  // The window rectangle around a client rectangle: the frame of the style
  // (and a menu bar) added outside it.
  RECT plain = {100, 100, 300, 200}, framed = plain, with_menu = plain, ex = plain;
  // A child style has no frame, so the rectangle stays the same.
  EXPECT_TRUE(AdjustWindowRect(&plain, WS_CHILD, FALSE));
  EXPECT_TRUE(EqualRect(&plain, &framed));
  // The frame width is added on every side, and the caption height is also added above. The checks
  // below state this in system metrics, not fixed pixels.
  EXPECT_TRUE(AdjustWindowRect(&framed, WS_OVERLAPPEDWINDOW, FALSE));
  // A menu bar adds SM_CYMENU more above the caption.
  EXPECT_TRUE(AdjustWindowRect(&with_menu, WS_OVERLAPPEDWINDOW, TRUE));
  // An extended style of 0 gives the same result as AdjustWindowRect.
  EXPECT_TRUE(AdjustWindowRectEx(&ex, WS_OVERLAPPEDWINDOW, FALSE, 0));
  int frame = GetSystemMetrics(SM_CXFRAME);
  EXPECT_EQ(framed.left, 100 - frame);
  EXPECT_EQ(framed.right, 300 + frame);
  EXPECT_EQ(framed.bottom, 200 + GetSystemMetrics(SM_CYFRAME));
  EXPECT_EQ(framed.top, 100 - GetSystemMetrics(SM_CYFRAME) - GetSystemMetrics(SM_CYCAPTION));
  EXPECT_EQ(with_menu.top, framed.top - GetSystemMetrics(SM_CYMENU));
  EXPECT_TRUE(EqualRect(&ex, &framed));
}

// A window procedure that hands every message to DefWindowProcA.
LRESULT CALLBACK PlainProc(HWND h, UINT m, WPARAM w, LPARAM l) { return DefWindowProcA(h, m, w, l); }

// Enumeration callback: l carries a pointer to a vector of HWND, and returning TRUE keeps the
// enumeration going.
BOOL CALLBACK Collect(HWND h, LPARAM l) {
  reinterpret_cast<std::vector<HWND>*>(l)->push_back(h);
  return TRUE;
}

TEST_F(Dll, User32WindowsOfAThreadAndTheirRelations) {
  WNDCLASSEXA wc;
  std::memset(&wc, 0, sizeof wc);
  wc.cbSize = sizeof wc;
  wc.lpfnWndProc = PlainProc;
  wc.hInstance = GetModuleHandleA(nullptr);
  wc.lpszClassName = "DllCallsClass";
  // The 8 bytes of class extra space are read back later through both GetClassInfoExA and
  // GetClassLongA.
  wc.cbClsExtra = 8;
  ASSERT_NE(RegisterClassExA(&wc), 0);
  WNDCLASSEXA got;
  std::memset(&got, 0, sizeof got);
  got.cbSize = sizeof got;
  EXPECT_TRUE(GetClassInfoExA(wc.hInstance, "DllCallsClass", &got));
  // An ANSI class queried by the ANSI call gives back the same procedure pointer it was registered
  // with.
  EXPECT_EQ(got.lpfnWndProc, &PlainProc);
  EXPECT_EQ(got.cbClsExtra, 8);

  HWND top = CreateWindowExA(0, "DllCallsClass", "top", WS_OVERLAPPEDWINDOW, 0, 0, 200, 100, nullptr, nullptr,
                             wc.hInstance, nullptr);
  ASSERT_NE(top, nullptr);
  // For a child window, the HMENU argument is its control id: 1, 2 and 3 here.
  HWND first = CreateWindowExA(0, "DllCallsClass", "first", WS_CHILD, 0, 0, 10, 10, top, reinterpret_cast<HMENU>(1),
                               wc.hInstance, nullptr);
  HWND second = CreateWindowExA(0, "DllCallsClass", "second", WS_CHILD, 0, 0, 10, 10, top,
                                reinterpret_cast<HMENU>(2), wc.hInstance, nullptr);
  HWND grandchild = CreateWindowExA(0, "DllCallsClass", "grand", WS_CHILD, 0, 0, 5, 5, first,
                                    reinterpret_cast<HMENU>(3), wc.hInstance, nullptr);
  ASSERT_TRUE(first && second && grandchild);
  EXPECT_EQ(GetClassLongA(top, GCL_CBCLSEXTRA), 8u);
  EXPECT_FALSE(IsWindowUnicode(top));

  std::vector<HWND> thread_windows, children;
  EXPECT_TRUE(EnumThreadWindows(GetCurrentThreadId(), Collect, reinterpret_cast<LPARAM>(&thread_windows)));
  // Only top-level windows are listed, and no other top-level window of this thread exists at this
  // point.
  EXPECT_EQ(thread_windows, std::vector<HWND>{top});  // top-level windows only
  EnumChildWindows(top, Collect, reinterpret_cast<LPARAM>(&children));
  // EnumChildWindows also reaches grandchildren; the result is compared as a set because the order
  // is not checked.
  EXPECT_EQ(std::set<HWND>(children.begin(), children.end()), (std::set<HWND>{first, second, grandchild}));

  EXPECT_EQ(FindWindowExA(top, nullptr, "DllCallsClass", "second"), second);
  // FindWindowExA searches only the direct children of top, so "grand", a child of first, is not
  // found.
  EXPECT_EQ(FindWindowExA(top, nullptr, nullptr, "grand"), nullptr);  // children only, not their children
  EXPECT_EQ(GetAncestor(grandchild, GA_PARENT), first);
  EXPECT_EQ(GetAncestor(grandchild, GA_ROOT), top);
  // Only non-null is checked, because which child comes first in z-order is not pinned here.
  EXPECT_NE(GetTopWindow(top), nullptr);
  EXPECT_EQ(GetParent(second), top);

  WINDOWPLACEMENT wp;
  wp.length = sizeof wp;
  EXPECT_TRUE(GetWindowPlacement(top, &wp));
  // The normal position keeps the 200-pixel width passed to CreateWindowExA.
  EXPECT_EQ(wp.rcNormalPosition.right - wp.rcNormalPosition.left, 200);

  // Outside any sent message; a posted one ends WaitMessage at once.
  EXPECT_FALSE(InSendMessage());
  EXPECT_EQ(InSendMessageEx(nullptr), static_cast<DWORD>(ISMEX_NOSEND));
  // The posted message is already waiting, so WaitMessage returns at once instead of blocking.
  // PeekMessageA then removes it, leaving the queue empty.
  PostMessageA(top, WM_USER, 0, 0);
  EXPECT_TRUE(WaitMessage());
  MSG msg;
  EXPECT_TRUE(PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE));
  // With no key held on the machine, the high "down" bit is clear in both the async state and the
  // thread state.
  EXPECT_EQ(GetAsyncKeyState(VK_SHIFT) & 0x8000, 0);
  EXPECT_EQ(GetKeyState(VK_SHIFT) & 0x8000, 0);

  // Destroying the parent also destroys every descendant.
  EXPECT_TRUE(DestroyWindow(top));
  EXPECT_FALSE(IsWindow(grandchild));
  EXPECT_FALSE(UnregisterClassA("NoSuchClass", wc.hInstance));
  // The class can be unregistered once its windows are gone, after which no class info is found.
  EXPECT_TRUE(UnregisterClassA("DllCallsClass", wc.hInstance));
  EXPECT_FALSE(GetClassInfoExA(wc.hInstance, "DllCallsClass", &got));
}

TEST_F(Dll, User32MenuItemsByPositionAndCommand) {
  HMENU menu = CreatePopupMenu();
  ASSERT_TRUE(IsMenu(menu));
  EXPECT_FALSE(IsMenu(reinterpret_cast<HMENU>(0x1234)));
  // Ids 10 to 13 sit at positions 0 to 3, and the popup is appended at position 4.
  for (UINT id : {10, 11, 12, 13}) AppendMenuA(menu, MF_STRING, id, "item");
  HMENU popup = CreatePopupMenu();
  AppendMenuA(popup, MF_STRING, 20, "inner");
  AppendMenuA(menu, MF_POPUP, reinterpret_cast<UINT_PTR>(popup), "sub");

  // Within the id range 10..12, only id 11 is checked and the others are cleared.
  EXPECT_TRUE(CheckMenuRadioItem(menu, 10, 12, 11, MF_BYCOMMAND));
  for (UINT id : {10u, 11u, 12u}) {
    UINT state = GetMenuState(menu, id, MF_BYCOMMAND);
    EXPECT_EQ((state & MF_CHECKED) != 0, id == 11) << id;
  }
  // -1 means no default item has been set yet.
  EXPECT_EQ(GetMenuDefaultItem(menu, FALSE, 0), static_cast<UINT>(-1));
  EXPECT_TRUE(SetMenuDefaultItem(menu, 12, FALSE));
  EXPECT_EQ(GetMenuDefaultItem(menu, FALSE, 0), 12u);
  // Asked by position, the default id 12 is at position 2.
  EXPECT_EQ(GetMenuDefaultItem(menu, TRUE, 0), 2u);

  // RemoveMenu keeps a submenu alive; DeleteMenu destroys it.
  EXPECT_TRUE(RemoveMenu(menu, 4, MF_BYPOSITION));
  EXPECT_TRUE(IsMenu(popup));
  // The popup is appended again so it is back at position 4 before DeleteMenu destroys it.
  AppendMenuA(menu, MF_POPUP, reinterpret_cast<UINT_PTR>(popup), "sub");
  EXPECT_TRUE(DeleteMenu(menu, 4, MF_BYPOSITION));
  EXPECT_FALSE(IsMenu(popup));
  // After removing id 13, ids 10, 11 and 12 remain, giving the count of 3.
  EXPECT_TRUE(DeleteMenu(menu, 13, MF_BYCOMMAND));
  EXPECT_EQ(GetMenuItemCount(menu), 3);
  EXPECT_FALSE(DeleteMenu(menu, 99, MF_BYCOMMAND));
  EXPECT_TRUE(DestroyMenu(menu));
  EXPECT_FALSE(IsMenu(menu));
}

// ---- comctl32 ---------------------------------------------------------------------

std::vector<UINT> g_tab_notes;  // the WM_NOTIFY codes the tab control's parent heard
// While true, the parent answers TCN_SELCHANGING with a nonzero result, which the tab control
// takes as a refusal to change.
bool g_refuse_tab_change = false;

// Records every WM_NOTIFY code in g_tab_notes. It returns nonzero only for TCN_SELCHANGING while
// g_refuse_tab_change is set.
LRESULT CALLBACK TabParentProc(HWND h, UINT m, WPARAM w, LPARAM l) {
  if (m == WM_NOTIFY) {
    UINT code = reinterpret_cast<const NMHDR*>(l)->code;
    g_tab_notes.push_back(code);
    return code == TCN_SELCHANGING && g_refuse_tab_change;
  }
  return DefWindowProcA(h, m, w, l);
}

TEST_F(Dll, Comctl32TabControlSelectionAndNotifications) {
  // Registers the common control classes before a WC_TABCONTROLA window is created.
  InitCommonControls();
  WNDCLASSA wc{};
  wc.lpfnWndProc = TabParentProc;
  wc.lpszClassName = "TabParent";
  ASSERT_NE(RegisterClassA(&wc), 0);
  HWND parent = CreateWindowExA(0, "TabParent", "", WS_OVERLAPPEDWINDOW, 0, 0, 400, 300, nullptr, nullptr, nullptr,
                                nullptr);
  HWND tab = CreateWindowExA(0, WC_TABCONTROLA, "", WS_CHILD | WS_VISIBLE, 10, 10, 300, 200, parent,
                             reinterpret_cast<HMENU>(7), nullptr, nullptr);
  ASSERT_NE(tab, nullptr);
  auto send = [&](UINT msg, WPARAM w = 0, LPARAM l = 0) { return SendMessageA(tab, msg, w, l); };
  // Each tab's lParam is its insertion index, and the helper returns the index the control
  // actually used.
  auto insert = [&](int at, const char* text) {
    TCITEMA item{};
    item.mask = TCIF_TEXT | TCIF_PARAM;
    item.pszText = const_cast<char*>(text);
    item.lParam = at;
    return static_cast<int>(send(TCM_INSERTITEMA, at, reinterpret_cast<LPARAM>(&item)));
  };

  EXPECT_EQ(send(TCM_GETCURSEL), -1);
  EXPECT_EQ(insert(0, "One"), 0);
  EXPECT_EQ(send(TCM_GETCURSEL), 0) << "the first tab is selected";
  // An index past the end is clamped to the end, giving 1.
  EXPECT_EQ(insert(9, "Two"), 1) << "past the end appends";
  EXPECT_EQ(insert(0, "Zero"), 0);
  // Inserting "Zero" at 0 shifts "One" to index 1, and the selection follows it.
  EXPECT_EQ(send(TCM_GETCURSEL), 1) << "the selected tab moved along";
  // A 3-byte buffer holds two characters and the NUL, so "Zero" comes back as "Ze".
  char buf[3];
  TCITEMA got{};
  got.mask = TCIF_TEXT;
  got.pszText = buf;
  got.cchTextMax = sizeof buf;
  EXPECT_TRUE(send(TCM_GETITEMA, 0, reinterpret_cast<LPARAM>(&got)));
  EXPECT_STREQ(buf, "Ze") << "cut to the buffer";
  // Index 3 is past the three tabs, so the call fails.
  EXPECT_FALSE(send(TCM_GETITEMA, 3, reinterpret_cast<LPARAM>(&got)));

  // TCM_SETCURSEL tells nobody; a click and the arrow keys ask, then tell.
  EXPECT_EQ(send(TCM_SETCURSEL, 2), 1);
  EXPECT_EQ(send(TCM_SETCURSEL, 7), -1);
  EXPECT_TRUE(g_tab_notes.empty());
  RECT r0{}, r2{};
  ASSERT_TRUE(send(TCM_GETITEMRECT, 0, reinterpret_cast<LPARAM>(&r0)));
  ASSERT_TRUE(send(TCM_GETITEMRECT, 2, reinterpret_cast<LPARAM>(&r2)));
  // Tab 0 ends at or before the point where tab 2 begins, so they lie in one row, left to right.
  EXPECT_LT(r0.right, r2.left + 1) << "one row, left to right";
  send(WM_LBUTTONDOWN, 1 /* the left button down */, MAKELPARAM((r0.left + r0.right) / 2, (r0.top + r0.bottom) / 2));
  EXPECT_EQ(send(TCM_GETCURSEL), 0);
  // A click first asks the parent with TCN_SELCHANGING, then reports the change with
  // TCN_SELCHANGE.
  EXPECT_EQ(g_tab_notes, (std::vector<UINT>{TCN_SELCHANGING, TCN_SELCHANGE}));
  g_tab_notes.clear();
  g_refuse_tab_change = true;
  // The parent refuses, so only the asking notification is sent and the selection stays at 0.
  send(WM_KEYDOWN, VK_RIGHT);
  EXPECT_EQ(send(TCM_GETCURSEL), 0) << "the parent refused";
  EXPECT_EQ(g_tab_notes, std::vector<UINT>{TCN_SELCHANGING});
  g_refuse_tab_change = false;
  send(WM_KEYDOWN, VK_RIGHT);
  EXPECT_EQ(send(TCM_GETCURSEL), 1);
  // The first left arrow moves from 1 to 0.
  send(WM_KEYDOWN, VK_LEFT);
  send(WM_KEYDOWN, VK_LEFT);  // already the first: nothing
  EXPECT_EQ(send(TCM_GETCURSEL), 0);

  TCHITTESTINFO hit{{250, 100}, 0};
  // The point hits no tab, so the result is -1 with TCHT_NOWHERE.
  EXPECT_EQ(send(TCM_HITTEST, 0, reinterpret_cast<LPARAM>(&hit)), -1);
  EXPECT_EQ(hit.flags, static_cast<UINT>(TCHT_NOWHERE));
  // A point just inside tab 2's rectangle hits index 2.
  hit.pt = {r2.left + 1, r2.top + 3};
  EXPECT_EQ(send(TCM_HITTEST, 0, reinterpret_cast<LPARAM>(&hit)), 2);

  // The display area lies below the tabs and inside the control; the larger form gives the control back.
  RECT area{0, 0, 300, 200};
  // FALSE turns the control's rectangle into its display area. TRUE turns the display area back,
  // restoring 0,0,300,200.
  send(TCM_ADJUSTRECT, FALSE, reinterpret_cast<LPARAM>(&area));
  EXPECT_GT(area.top, r0.bottom);
  EXPECT_GT(area.left, 0);
  EXPECT_LT(area.right, 300);
  send(TCM_ADJUSTRECT, TRUE, reinterpret_cast<LPARAM>(&area));
  RECT whole{0, 0, 300, 200};
  EXPECT_TRUE(EqualRect(&area, &whole));

  // Deleting the selected first tab leaves two tabs, and the selection reads 0.
  EXPECT_TRUE(send(TCM_DELETEITEM, 0));
  EXPECT_EQ(send(TCM_GETITEMCOUNT), 2);
  EXPECT_EQ(send(TCM_GETCURSEL), 0);
  // Index 5 does not exist, so the delete fails.
  EXPECT_FALSE(send(TCM_DELETEITEM, 5));
  EXPECT_TRUE(send(TCM_DELETEALLITEMS));
  EXPECT_EQ(send(TCM_GETITEMCOUNT), 0);
  EXPECT_EQ(send(TCM_GETCURSEL), -1);
  // Destroying the parent also destroys the tab control. The TabParent class stays registered on
  // the shared machine.
  EXPECT_TRUE(DestroyWindow(parent));
}

// ---- gdi32 ------------------------------------------------------------------------

TEST_F(Dll, Gdi32ObjectsOfAMemoryDcAndItsPixels) {
  HDC dc = CreateCompatibleDC(nullptr);
  ASSERT_NE(dc, nullptr);
  EXPECT_EQ(GetObjectType(dc), static_cast<DWORD>(OBJ_MEMDC));
  // An 8x4 bitmap at 32 bits per pixel, created with no initial bits.
  HBITMAP bmp = CreateBitmap(8, 4, 1, 32, nullptr);
  ASSERT_NE(bmp, nullptr);
  HBRUSH brush = CreateSolidBrush(RGB(10, 20, 30));
  struct Case {
    HGDIOBJ object;
    DWORD type;
  };
  // A null object has type 0. The stock pen and font report their own types.
  for (const Case& c : {Case{bmp, OBJ_BITMAP}, Case{brush, OBJ_BRUSH}, Case{GetStockObject(BLACK_PEN), OBJ_PEN},
                        Case{GetStockObject(DEFAULT_GUI_FONT), OBJ_FONT}, Case{nullptr, 0}})
    EXPECT_EQ(GetObjectType(c.object), c.type);
  // A new memory DC holds the stock objects; selecting changes what it reports.
  HGDIOBJ old_bitmap = SelectObject(dc, bmp);
  EXPECT_NE(old_bitmap, nullptr);
  EXPECT_EQ(GetCurrentObject(dc, OBJ_BITMAP), bmp);
  HGDIOBJ old_brush = SelectObject(dc, brush);
  EXPECT_EQ(GetCurrentObject(dc, OBJ_BRUSH), brush);
  EXPECT_EQ(GetObjectType(GetCurrentObject(dc, OBJ_PEN)), static_cast<DWORD>(OBJ_PEN));

  EXPECT_GT(GetDeviceCaps(dc, BITSPIXEL), 0);
  // The logical resolution is 96 dots per inch.
  EXPECT_EQ(GetDeviceCaps(dc, LOGPIXELSX), 96);

  // PatBlt paints with the selected brush or a fixed colour; SetPixel gives
  // the colour it set.
  EXPECT_TRUE(PatBlt(dc, 0, 0, 8, 4, WHITENESS));
  EXPECT_EQ(GetPixel(dc, 7, 3), RGB(255, 255, 255));
  EXPECT_TRUE(PatBlt(dc, 0, 0, 4, 4, PATCOPY));
  EXPECT_EQ(GetPixel(dc, 3, 3), RGB(10, 20, 30));
  EXPECT_EQ(GetPixel(dc, 4, 3), RGB(255, 255, 255));
  EXPECT_TRUE(PatBlt(dc, 0, 0, 1, 1, BLACKNESS));
  EXPECT_EQ(GetPixel(dc, 0, 0), RGB(0, 0, 0));
  // The test expects the exact colour back from both SetPixel and GetPixel.
  EXPECT_EQ(SetPixel(dc, 5, 1, RGB(200, 100, 50)), RGB(200, 100, 50));
  EXPECT_EQ(GetPixel(dc, 5, 1), RGB(200, 100, 50));
  // A point outside the 8x4 bitmap gives CLR_INVALID, which is -1.
  EXPECT_EQ(SetPixel(dc, 50, 50, RGB(1, 2, 3)), static_cast<COLORREF>(-1));  // outside the bitmap
  EXPECT_EQ(WindowFromDC(dc), nullptr);  // a memory DC belongs to no window

  // The stock objects go back into the DC before the brush and bitmap are deleted, so neither is
  // still selected when it is deleted.
  SelectObject(dc, old_brush);
  SelectObject(dc, old_bitmap);
  EXPECT_TRUE(DeleteObject(brush));
  EXPECT_TRUE(DeleteObject(bmp));
  EXPECT_TRUE(DeleteDC(dc));
}

// ---- ole32 and oleaut32 -------------------------------------------------------------

TEST_F(Dll, Ole32GuidTextAndTaskMemory) {
  const GUID g = {0x12345678, 0x9ABC, 0xDEF0, {0x01, 0x23, 0x45, 0x67, 0x89, 0xAB, 0xCD, 0xEF}};
  const std::u16string text = u"{12345678-9ABC-DEF0-0123-456789ABCDEF}";
  WCHAR buf[40];
  // The braced text is 38 characters; 39 counts the NUL as well.
  EXPECT_EQ(StringFromGUID2(g, buf, 40), 39);
  EXPECT_EQ(std::u16string(reinterpret_cast<const char16_t*>(buf)), text);
  // Only 38 characters fit, with no room for the terminator, so the call fails and returns 0.
  EXPECT_EQ(StringFromGUID2(g, buf, 38), 0);  // no room for the terminator
  LPOLESTR made = nullptr;
  // The string comes from the task allocator, so CoTaskMemFree releases it.
  ASSERT_EQ(StringFromCLSID(g, &made), S_OK);
  EXPECT_EQ(std::u16string(reinterpret_cast<const char16_t*>(made)), text);
  CoTaskMemFree(made);
  GUID back = {};
  // Lower-case hex digits parse to the same GUID.
  EXPECT_EQ(CLSIDFromString(reinterpret_cast<LPCOLESTR>(u"{12345678-9abc-def0-0123-456789abcdef}"), &back), S_OK);
  EXPECT_TRUE(IsEqualGUID(back, g));
  EXPECT_EQ(IIDFromString(reinterpret_cast<LPCOLESTR>(text.c_str()), &back), S_OK);
  EXPECT_TRUE(IsEqualGUID(back, g));
  // Text without braces that stops after two groups is rejected; only "not S_OK" is checked.
  EXPECT_NE(CLSIDFromString(reinterpret_cast<LPCOLESTR>(u"12345678-9ABC"), &back), S_OK);

  auto* p = static_cast<char*>(CoTaskMemAlloc(16));
  ASSERT_NE(p, nullptr);
  std::memcpy(p, "0123456789abcdef", 16);
  // The grown block keeps its first 16 bytes. p is replaced by the result, so the old pointer is
  // not used again.
  p = static_cast<char*>(CoTaskMemRealloc(p, 4096));
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(std::string(p, 16), "0123456789abcdef");
  CoTaskMemFree(p);
  // Freeing null does nothing.
  CoTaskMemFree(nullptr);

  EXPECT_EQ(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED), S_OK);
  // A second initialization of the same apartment returns S_FALSE. Each success, S_FALSE included,
  // needs its own CoUninitialize, hence the two calls below.
  EXPECT_EQ(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED), S_FALSE);
  void* factory = nullptr;
  // The GUID is not registered as a class, so the call fails and the out pointer is left null.
  EXPECT_EQ(CoGetClassObject(g, CLSCTX_INPROC_SERVER, nullptr, IID_IUnknown, &factory), REGDB_E_CLASSNOTREG);
  EXPECT_EQ(factory, nullptr);
  CoUninitialize();
  CoUninitialize();

  BSTR s = SysAllocString(reinterpret_cast<const OLECHAR*>(u"text"));
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(SysStringLen(s), 4u);
  SysFreeString(s);
  // The length of 3 keeps the embedded NUL inside the string.
  s = SysAllocStringLen(reinterpret_cast<const OLECHAR*>(u"a\0b"), 3);
  EXPECT_EQ(SysStringLen(s), 3u);  // a length, not a terminator, ends it
  // A terminator is still placed after the counted characters.
  EXPECT_EQ(s[3], 0);
  SysFreeString(s);
  // A null source gives room for 5 characters whose contents are not checked; only the length is.
  s = SysAllocStringLen(nullptr, 5);
  EXPECT_EQ(SysStringLen(s), 5u);
  SysFreeString(s);
  // A null BSTR counts as an empty string, and freeing null does nothing.
  EXPECT_EQ(SysStringLen(nullptr), 0u);
  SysFreeString(nullptr);
}

}  // namespace
