// System tests of the desk tool: each test gets a fresh machine on the manual
// clock and drives it through desk, the way a user or a script does.
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "client.h"
#include "machine.h"

namespace {

namespace fs = std::filesystem;
using json = nlohmann::json;
using desktest::Result;

// Reads the whole file as bytes. On a FIFO the read blocks until the writer closes, which is why
// the pipe test reads it on a separate thread.
std::string slurp(const fs::path& p) {
  std::ifstream f(p, std::ios::binary);
  std::stringstream s;
  s << f.rdbuf();
  return s.str();
}

// Each test gets its own Machine m, so registry, clock and drive changes never carry over between
// tests.
class Desk : public ::testing::Test {
 protected:
  desktest::Machine m;

  // `desk --json ARGS` must succeed and print one JSON document.
  json js(std::vector<std::string> args) {
    // --json goes first because it is a global option placed before the verb.
    args.insert(args.begin(), "--json");
    std::string out = m.must(args);
    return json::parse(out);
  }
  // The command must fail with `code` and one line on stderr containing `text`.
  void fails(const std::vector<std::string>& args, const std::string& text, int code = 1) {
    Result r = m.desk(args);
    // Rebuilds the command line only for the failure messages.
    std::string cmd;
    for (auto& a : args) cmd += " " + a;
    EXPECT_EQ(r.status, code) << "desk" << cmd << "\n" << r.out << r.err;
    EXPECT_NE(r.err.find(text), std::string::npos) << "desk" << cmd << " said: " << r.err;
    // rfind with position 0 is a starts-with test: every error line carries the "desk: " prefix.
    EXPECT_EQ(r.err.rfind("desk: ", 0), 0u) << r.err;
    // Exactly one newline means the whole error is a single line.
    EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
  }
  // Puts links to host programs at C:\t so that tests can start real programs inside the machine.
  void install_host_tools() {
    m.must({"install", "/bin/sh", "C:\\t\\sh.exe"});
    m.must({"install", "/bin/sleep", "C:\\t\\sleep.exe"});
  }
  std::string host(const std::string& win) { return m.host(win); }
};

// ---- registry ---------------------------------------------------------------

TEST_F(Desk, RegistryEveryTypeRoundTrips) {
  // text is searched for as a substring of the key listing. Its trailing "\n" in the empty cases
  // makes the match require the line to end right after the type.
  struct Case {
    std::vector<std::string> set;  // TYPE DATA...
    const char* type;
    json data;
    const char* text;  // as `reg get` prints the data
  };
  const Case cases[] = {
      {{"sz", "hello world"}, "REG_SZ", "hello world", "REG_SZ    hello world"},
      {{"sz", ""}, "REG_SZ", "", "REG_SZ    \n"},
      {{"expand_sz", "%SystemRoot%\\x"}, "REG_EXPAND_SZ", "%SystemRoot%\\x", "%SystemRoot%\\x"},
      {{"dword", "31"}, "REG_DWORD", 31, "REG_DWORD    0x1f (31)"},
      {{"dword", "0xFFFFFFFF"}, "REG_DWORD", 4294967295u, "0xffffffff (4294967295)"},
      {{"DWORD", "0"}, "REG_DWORD", 0, "0x0 (0)"},
      {{"binary", "de ad be ef"}, "REG_BINARY", "de ad be ef", "REG_BINARY    de ad be ef"},
      {{"binary", "DEADbeef", "01"}, "REG_BINARY", "de ad be ef 01", "de ad be ef 01"},
      {{"binary"}, "REG_BINARY", "", "REG_BINARY    \n"},
      {{"multi_sz", "one", "two 2", "C:\\0dir"}, "REG_MULTI_SZ", json({"one", "two 2", "C:\\0dir"}),
       "one\\0two 2\\0C:\\0dir"},
      {{"multi_sz"}, "REG_MULTI_SZ", json::array(), "REG_MULTI_SZ    \n"},
  };
  // Every case writes the same value V, so each listing checks only the latest type. SCOPED_TRACE
  // tags failures with the type and the first data item.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.set[0] + " " + (c.set.size() > 1 ? c.set[1] : ""));
    std::vector<std::string> set = {"reg", "set", "HKCU\\Software\\Desk\\Types", "V"};
    set.insert(set.end(), c.set.begin(), c.set.end());
    m.must(set);
    // Root, key and value are queried in other spellings: lookups ignore case, and the reported
    // key expands the root to its long form.
    json v = js({"reg", "get", "hkey_current_user\\software\\desk\\types", "v"});
    EXPECT_EQ(v["type"], c.type);
    EXPECT_EQ(v["data"], c.data);
    EXPECT_EQ(v["key"], "HKEY_CURRENT_USER\\software\\desk\\types");
    std::string text = m.must({"reg", "get", "HKCU\\Software\\Desk\\Types"});
    EXPECT_NE(text.find(c.text), std::string::npos) << text;
  }
  // The default value, by @ and by "".
  m.must({"reg", "set", "HKLM\\SOFTWARE\\Desk", "@", "sz", "dflt"});
  // "@" on set and "" on get both name the default value.
  EXPECT_EQ(js({"reg", "get", "HKLM\\SOFTWARE\\Desk", ""})["data"], "dflt");
  EXPECT_NE(m.must({"reg", "get", "HKLM\\SOFTWARE\\Desk"}).find("(Default)    REG_SZ    dflt"),
            std::string::npos);
  m.must({"reg", "delete", "HKLM\\SOFTWARE\\Desk", "@"});
  fails({"reg", "get", "HKLM\\SOFTWARE\\Desk", "@"}, "has no value (Default)");

  m.must({"reg", "delete", "HKCU\\Software\\Desk\\Types", "V"});
  fails({"reg", "get", "HKCU\\Software\\Desk\\Types", "V"}, "has no value V");
  // A listing shows the values in order and the subkeys.
  m.must({"reg", "set", "HKU\\S-1\\A", "x", "dword", "1"});
  m.must({"reg", "set", "HKU\\S-1", "y", "sz", "why"});
  json k = js({"reg", "get", "HKU\\S-1\\"});
  EXPECT_EQ(k["values"].size(), 1u);
  EXPECT_EQ(k["values"][0]["name"], "y");
  EXPECT_EQ(k["subkeys"], json({"A"}));
}

TEST_F(Desk, RegistryBadInputIsRefusedAndChangesNothing) {
  struct Case {
    std::vector<std::string> args;
    const char* message;
    int code;
  };
  // Status 2 marks usage errors (missing VALUE, unknown verb) and 1 marks refused data. 4294967296
  // is 2^32, one past the dword range. After "--" the "-1" is data and still not accepted. A
  // doubled backslash leaves an empty key name.
  const Case cases[] = {
      {{"reg", "get", "HKXX\\Software"}, "unknown registry root \"HKXX\"", 1},
      {{"reg", "set", "HKEY_LOCAL\\Software\\Bad", "v", "sz", "x"}, "unknown registry root", 1},
      {{"reg", "set", "HKCU\\Software\\Bad", "v", "qword", "1"}, "unknown value type \"qword\"", 1},
      {{"reg", "set", "HKCU\\Software\\Bad", "v", "dword", "12abc"}, "dword data must be a number", 1},
      {{"reg", "set", "HKCU\\Software\\Bad", "v", "dword", "4294967296"}, "between 0 and 4294967295", 1},
      {{"reg", "set", "HKCU\\Software\\Bad", "v", "dword", "--", "-1"}, "dword data must be a number", 1},
      {{"reg", "set", "HKCU\\Software\\Bad", "v", "dword"}, "exactly one DATA argument, 0 given", 1},
      {{"reg", "set", "HKCU\\Software\\Bad", "v", "sz", "a", "b"}, "exactly one DATA argument, 2 given", 1},
      {{"reg", "set", "HKCU\\Software\\Bad", "v", "binary", "xyz"}, "hex bytes", 1},
      {{"reg", "set", "HKCU\\Software\\Bad", "v", "binary", "abc"}, "odd number of hex digits", 1},
      {{"reg", "set", "HKCU\\Software\\Bad", "v", "multi_sz", "a", ""}, "items cannot be empty", 1},
      {{"reg", "set", "HKCU\\Software\\\\Bad", "v", "sz", "x"}, "bad key path", 1},
      {{"reg", "set", "HKCU\\Software\\Bad"}, "VALUE is required", 2},
      {{"reg", "get", "HKCU\\Software\\Bad"}, "HKEY_CURRENT_USER\\Software\\Bad: the key does not exist", 1},
      {{"reg", "delete", "HKCU\\Software\\Bad"}, "the key does not exist", 1},
      {{"reg", "delete", "HKLM\\SOFTWARE\\KarstCam", "Nope"}, "has no value Nope", 1},
      {{"reg", "delete", "HKLM"}, "cannot be deleted", 1},
      {{"reg", "delete", "hklm\\software\\"}, "cannot be deleted", 1},
      {{"reg", "delete", "HKCR"}, "cannot be deleted", 1},
      {{"reg", "frob"}, "unknown verb \"frob\"", 2},
  };
  for (const Case& c : cases) fails(c.args, c.message, c.code);
  // None of the refused set cases created the key.
  fails({"reg", "get", "HKCU\\Software\\Bad"}, "does not exist");
  // The protected keys are still whole.
  EXPECT_EQ(js({"reg", "get", "HKLM\\SOFTWARE\\KarstCam", "StartPreview"})["data"], 0);
}

TEST_F(Desk, RegistryDeleteKeyTakesItsWholeTree) {
  m.must({"reg", "set", "HKCU\\Software\\Tree\\A\\B\\C", "v", "dword", "1"});
  m.must({"reg", "set", "HKCU\\Software\\Tree\\A\\B2", "v", "dword", "2"});
  m.must({"reg", "set", "HKCU\\Software\\Tree\\Keep", "v", "dword", "3"});
  // Deleting A by a lower-case path takes B, C and B2 with it, while the sibling Keep stays.
  m.must({"reg", "delete", "HKCU\\software\\tree\\a"});
  fails({"reg", "get", "HKCU\\Software\\Tree\\A\\B\\C"}, "does not exist");
  fails({"reg", "get", "HKCU\\Software\\Tree\\A"}, "does not exist");
  EXPECT_EQ(js({"reg", "get", "HKCU\\Software\\Tree"})["subkeys"], json({"Keep"}));
}

TEST_F(Desk, RegistryExportImportRoundTrip) {
  const std::string key = "HKCU\\Software\\Trip";
  // Quotes and backslashes make the export escape its strings; the values cover every type plus a
  // subkey's default value.
  m.must({"reg", "set", key, "s", "sz", "text with \"quotes\" and \\ backslash"});
  m.must({"reg", "set", key, "e", "expand_sz", "%TEMP%\\x"});
  m.must({"reg", "set", key, "d", "dword", "0x12345678"});
  m.must({"reg", "set", key, "b", "binary", "00 01 fe ff"});
  m.must({"reg", "set", key, "m", "multi_sz", "a", "b c"});
  m.must({"reg", "set", key + "\\Sub", "@", "sz", "inner"});
  json before = js({"reg", "get", key});
  json sub_before = js({"reg", "get", key + "\\Sub"});

  fs::path file = fs::path(m.dir()) / "trip.reg";
  m.must({"reg", "export", key, file.string()});
  std::string text = slurp(file);
  EXPECT_EQ(text.rfind("Windows Registry Editor Version 5.00", 0), 0u) << text;
  // Exporting to stdout gives byte-for-byte the same text as the file.
  EXPECT_EQ(m.must({"reg", "export", key}), text);  // to stdout: the same file

  m.must({"reg", "delete", key});
  fails({"reg", "get", key}, "does not exist");
  m.must({"reg", "import", file.string()});
  // Whole JSON listings are compared, so import restores types, data and subkeys, not just names.
  EXPECT_EQ(js({"reg", "get", key}), before);
  EXPECT_EQ(js({"reg", "get", key + "\\Sub"}), sub_before);

  // A file with a bad line or without its header changes nothing; every
  // bad line is named.
  fs::path bad = fs::path(m.dir()) / "bad.reg";
  std::ofstream(bad) << "Windows Registry Editor Version 5.00\n\n[HKEY_CURRENT_USER\\Software\\Bad]\n"
                        "\"a\"=dword:zz\n\"b\"=\"ok\"\n\"c\"=hex:1\n";
  Result r = m.desk({"reg", "import", bad.string()});
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.err.find("line 4"), std::string::npos) << r.err;
  EXPECT_NE(r.err.find("line 6"), std::string::npos) << r.err;
  EXPECT_NE(r.err.find("nothing was imported (2 problems)"), std::string::npos) << r.err;
  fails({"reg", "get", "HKCU\\Software\\Bad"}, "does not exist");
  fs::path headless = fs::path(m.dir()) / "headless.reg";
  // Without the header the first line is already the fault.
  std::ofstream(headless) << "[HKEY_CURRENT_USER\\Software\\Headless]\n\"b\"=\"ok\"\n";
  r = m.desk({"reg", "import", headless.string()});
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.err.find("line 1: missing header"), std::string::npos) << r.err;
  fails({"reg", "get", "HKCU\\Software\\Headless"}, "does not exist");
  fails({"reg", "import", m.dir()}, "cannot read " + m.dir() + ": it is a directory");

  fails({"reg", "import", (fs::path(m.dir()) / "missing.reg").string()}, "cannot read");
  // A failed export leaves no file behind, and keeps an existing one whole.
  fs::path none = fs::path(m.dir()) / "none.reg";
  fails({"reg", "export", "HKCU\\Nope", none.string()}, "does not exist");
  fails({"reg", "export", key, (fs::path(m.dir()) / "no" / "dir.reg").string()}, "cannot write");
  // Any name containing ".reg" is collected, so a leftover whose name extends one of these would
  // also show up. Only the three files written earlier may remain.
  std::vector<std::string> left;
  for (auto& e : fs::directory_iterator(m.dir()))
    if (e.path().filename().string().find(".reg") != std::string::npos)
      left.push_back(e.path().filename().string());
  std::sort(left.begin(), left.end());
  EXPECT_EQ(left, (std::vector<std::string>{"bad.reg", "headless.reg", "trip.reg"}));
}

// An export follows a symbolic link to its file, writes through a device or
// a pipe, and never puts a regular file where something else was.
TEST_F(Desk, RegistryExportTargets) {
  const std::string key = "HKLM\\SOFTWARE\\KarstCam";
  const std::string text = m.must({"reg", "export", key});
  const fs::path dir = m.dir();

  // The link is relative, so it resolves inside dir.
  fs::path file = dir / "real.reg", link = dir / "link.reg";
  std::ofstream(file) << "old";
  fs::permissions(file, fs::perms(0600));
  fs::create_symlink("real.reg", link);
  m.must({"reg", "export", key, link.string()});
  EXPECT_TRUE(fs::is_symlink(link));
  EXPECT_EQ(slurp(file), text);
  // The 0600 mode surviving shows that the export writes into the existing file rather than
  // creating a new one in its place.
  EXPECT_EQ(fs::status(file).permissions() & fs::perms::all, fs::perms(0600)) << "the file keeps its mode";
  fs::path dangling = dir / "dangling.reg";
  // A link to a file that does not exist yet makes the export create the target.
  fs::create_symlink("made.reg", dangling);
  m.must({"reg", "export", key, dangling.string()});
  EXPECT_EQ(slurp(dir / "made.reg"), text);

  fs::path null_link = dir / "null.reg";
  fs::create_symlink("/dev/null", null_link);
  m.must({"reg", "export", key, "/dev/null"});
  m.must({"reg", "export", key, null_link.string()});
  EXPECT_TRUE(fs::is_character_file("/dev/null"));
  EXPECT_TRUE(fs::is_symlink(null_link));
  // Writing into /dev/full fails with ENOSPC's text, and the device is left as a device.
  fails({"reg", "export", key, "/dev/full"}, "cannot write /dev/full: No space left on device");
  EXPECT_TRUE(fs::is_character_file("/dev/full"));

  fs::path fifo = dir / "pipe.reg";
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  // With no reader the export fails instead of blocking.
  fails({"reg", "export", key, fifo.string()}, "no program reads the pipe");
  std::string piped;
  // The thread opens the FIFO for reading so the next export has a reader; join waits until slurp
  // has seen the writer close.
  std::thread reader([&] { piped = slurp(fifo); });
  m.must({"reg", "export", key, fifo.string()});
  reader.join();
  EXPECT_EQ(piped, text);
  EXPECT_TRUE(fs::is_fifo(fifo));

  fs::create_directory(dir / "folder.reg");
  fails({"reg", "export", key, (dir / "folder.reg").string()}, "it is a directory");
  EXPECT_TRUE(fs::is_directory(dir / "folder.reg"));
}

// Key names keep the spelling they were made with, whatever spelling finds
// them; a new machine's HKEY_CURRENT_USER\Software is spelled as Windows spells it.
TEST_F(Desk, RegistryExportKeepsStoredSpelling) {
  m.must({"reg", "set", "HKCU\\Software\\MixedCase\\Inner", "v", "dword", "1"});
  // The key is found by other spellings, but the export headers carry the stored spelling,
  // MixedCase.
  std::string text = m.must({"reg", "export", "hkcu\\SOFTWARE\\mixedcase"});
  EXPECT_NE(text.find("[HKEY_CURRENT_USER\\Software\\MixedCase]\n"), std::string::npos) << text;
  EXPECT_NE(text.find("[HKEY_CURRENT_USER\\Software\\MixedCase\\Inner]\n"), std::string::npos) << text;
  // A key the fresh machine already has: its Software parent is stored as "Software", whatever
  // spelling finds it.
  text = m.must({"reg", "export", "HKCU\\SOFTWARE\\KarstCam"});
  EXPECT_NE(text.find("[HKEY_CURRENT_USER\\Software\\KarstCam]\n"), std::string::npos) << text;
  EXPECT_EQ(js({"reg", "get", "HKCU"})["subkeys"], json({"Software"}));
}

// What Windows' registry editor saves by default: UTF-16 with a byte-order mark.
TEST_F(Desk, RegistryImportsUtf16Files) {
  const std::string utf8 =
      "Windows Registry Editor Version 5.00\r\n\r\n"
      "[HKEY_CURRENT_USER\\Software\\Wide]\r\n"
      "\"Text\"=\"Fr\u00e9quence\"\r\n"
      "\"Number\"=dword:0000003c\r\n";
  // FF FE is the byte-order mark of little-endian UTF-16.
  std::string utf16 = "\xFF\xFE";
  for (size_t i = 0; i < utf8.size(); ++i) {
    auto c = static_cast<unsigned char>(utf8[i]);
    unsigned cp = c;
    // Decodes a two-byte UTF-8 sequence: é is C3 A9, and (0x03 << 6) | 0x29 = 0xE9. The code unit
    // is then written low byte first.
    if (c >= 0x80) cp = (c & 0x1F) << 6 | (utf8[++i] & 0x3F);  // two-byte sequences only here
    utf16 += static_cast<char>(cp & 0xFF);
    utf16 += static_cast<char>(cp >> 8);
  }
  fs::path file = fs::path(m.dir()) / "wide.reg";
  std::ofstream(file, std::ios::binary) << utf16;
  m.must({"reg", "import", file.string()});
  // dword:0000003c is 60.
  EXPECT_EQ(js({"reg", "get", "HKCU\\Software\\Wide", "Number"})["data"], 60);
  // Its text becomes the machine's code page (1252): one byte for the é.
  json text = js({"reg", "get", "HKCU\\Software\\Wide", "Text"});
  // "Fréquence" is nine one-byte characters in 1252, plus the NUL: 10.
  EXPECT_EQ(text["size"], 10);
  EXPECT_EQ(text["data"], "Fr\u00e9quence");
}

// ---- processes --------------------------------------------------------------

TEST_F(Desk, RunWaitPsKill) {
  install_host_tools();
  // The exit code comes back through --wait and through wait exit.
  EXPECT_EQ(m.desk({"run", "--wait", "C:\\t\\sh.exe", "-c", "exit 3"}).status, 3);
  // m.run returns the new program's pid without waiting for it.
  unsigned quick = m.run({"C:\\t\\sh.exe", "-c", "exit 5"});
  json w = js({"wait", "exit", std::to_string(quick)});
  EXPECT_EQ(w["exit_code"], 5);
  EXPECT_EQ(m.must({"wait", "exit", std::to_string(quick)}),
            "process " + std::to_string(quick) + " ended with exit code 5\n");

  // Everything after WINPATH is the program's, even what looks like desk's.
  fs::path out = fs::path(m.dir()) / "out.txt";
  // A relative --stdout path is taken from desk's working directory, which is the test's.
  fs::path rel = fs::relative(out, fs::current_path());
  // "sh" becomes $0, so $@ is "--wait", "--json", "a b". Each is printed followed by "|", and pwd
  // shows that the default start directory is the program's own, C:\t.
  m.must({"run", "--wait", "--stdout", rel.string(), "C:\\t\\sh.exe", "-c",
          "printf '%s|' \"$@\"; pwd", "sh", "--wait", "--json", "a b"});
  EXPECT_EQ(slurp(out), "--wait|--json|a b|" + host("C:\\t") + "\n");
  m.must({"run", "--wait", "--cwd", "C:\\WINDOWS", "--stdout", out.string(), "C:\\t\\sh.exe", "-c", "pwd"});
  EXPECT_EQ(slurp(out), host("C:\\WINDOWS") + "\n");

  // A running program is listed, can be killed, and is gone afterwards.
  unsigned pid = m.run({"C:\\t\\sleep.exe", "1000"});
  json ps = js({"ps"});
  // Returns the ps entry with pid, or a null json when the pid is absent.
  auto find = [&](const json& list) {
    for (auto& p : list)
      if (p["pid"] == pid) return p;
    return json();
  };
  json p = find(ps);
  ASSERT_FALSE(p.is_null()) << ps.dump();
  EXPECT_EQ(p["image"], "C:\\t\\sleep.exe");
  EXPECT_EQ(p["cmdline"], "C:\\t\\sleep.exe 1000");
  EXPECT_EQ(p["kind"], "program");
  for (auto& q : ps) EXPECT_EQ(q["kind"], "program");  // desk itself is a tool
  bool tool = false;
  // Only ps --all lists tools such as desk itself.
  for (auto& q : js({"ps", "--all"})) tool |= q["kind"] == "tool";
  EXPECT_TRUE(tool);
  EXPECT_NE(m.must({"ps"}).find("C:\\t\\sleep.exe 1000"), std::string::npos);

  // 124 is the exit status for a wait that timed out; the program keeps running.
  fails({"wait", "exit", std::to_string(pid), "--timeout", "0.1"}, "did not end within 0.1 s",
        124);
  m.must({"kill", std::to_string(pid)});
  EXPECT_TRUE(find(js({"ps"})).is_null());
  // A killed program's exit code is 128 + SIGKILL, i.e. 137.
  EXPECT_EQ(js({"wait", "exit", std::to_string(pid)})["exit_code"], 128 + SIGKILL);
  fails({"kill", std::to_string(pid)}, "no program with this process id");
  fails({"kill", "abc"}, "PID must be a number");
  // desk itself and other tools are not the machine's programs to kill.
  fails({"kill", "1"}, "no program with this process id");
}

TEST_F(Desk, RunRefusesWhatCannotRun) {
  install_host_tools();
  m.write_file("C:\\t\\data.txt", "not a program");
  const std::pair<std::vector<std::string>, const char*> cases[] = {
      {{"run", "C:\\t\\missing.exe"}, "no such file in the machine"},
      {{"run", "C:\\t\\data.txt"}, "not a program"},
      {{"run", "C:\\t"}, "not a program"},
      {{"run", "Q:\\x.exe"}, "not a path of the machine"},
      {{"run", "--cwd", "C:\\nowhere", "C:\\t\\sh.exe"}, "start directory C:\\nowhere does not exist"},
      {{"run", "--stdout", "/nonexistent-dir/out", "C:\\t\\sh.exe"}, "cannot write the output file"},
      {{"run", "--wait", "--timeout", "soon", "C:\\t\\sh.exe"}, "--timeout takes seconds"},
  };
  for (auto& [args, msg] : cases) fails(args, msg);
  // A missing WINPATH is a usage error, status 2.
  fails({"run"}, "WINPATH is required", 2);
  // A bare name is looked for where Windows looks, and where else it is is said.
  fails({"run", "sleep.exe"}, "cannot run sleep.exe: looked for sleep.exe in C:\\, C:\\WINDOWS\\system32 and "
                              "C:\\WINDOWS; the machine has C:\\t\\sleep.exe (give the whole path)");
  // ".exe" is added to a bare name that has no extension.
  fails({"run", "nothing"}, "looked for nothing.exe in C:\\, C:\\WINDOWS\\system32 and C:\\WINDOWS; the machine "
                            "has no file of that name");
  // None of the refused runs left a process behind.
  EXPECT_TRUE(js({"ps"}).empty());
  m.must({"install", "/bin/sh", "C:\\WINDOWS\\system32\\sh.exe"});
  // Once sh.exe is in system32, the bare name resolves and the exit code 4 comes back.
  EXPECT_EQ(m.desk({"run", "--wait", "sh", "-c", "exit 4"}).status, 4);
}

TEST_F(Desk, InstallLinksAndReplacesOnlyLinks) {
  // Missing directories on the way, such as New Folder, are made. The file is a host symlink to
  // the given program.
  m.must({"install", "/bin/true", "C:\\Program Files\\New Folder\\t.exe"});
  fs::path link = host("C:\\Program Files\\New Folder\\t.exe");
  EXPECT_TRUE(fs::is_symlink(link));
  EXPECT_EQ(fs::read_symlink(link), "/bin/true");
  EXPECT_EQ(m.desk({"run", "--wait", "C:\\program files\\new folder\\T.EXE"}).status, 0);
  // A different spelling of the same path finds the existing link and repoints it, so the run now
  // exits with /bin/false's 1.
  m.must({"install", "/bin/false", "c:\\PROGRAM FILES\\new folder\\t.exe"});  // the same file
  EXPECT_EQ(fs::read_symlink(link), "/bin/false");
  EXPECT_EQ(m.desk({"run", "--wait", "C:\\Program Files\\New Folder\\t.exe"}).status, 1);
  // A relative host file is linked by its absolute path.
  fs::path rel = fs::relative("/bin/true", fs::current_path());
  m.must({"install", rel.string(), "C:\\rel.exe"});
  // A relative host file is stored as an absolute, lexically normalized link target.
  EXPECT_EQ(fs::read_symlink(host("C:\\rel.exe")), (fs::current_path() / rel).lexically_normal());

  m.write_file("C:\\data\\file.txt", "keep me");
  fails({"install", "/bin/true", "C:\\data\\file.txt"}, "exists and is not a link");
  EXPECT_EQ(m.read_file("C:\\data\\file.txt"), "keep me");
  fails({"install", "/no/such/file", "C:\\x.exe"}, "cannot install /no/such/file");
  fails({"install", "/bin/true", "\\\\server\\share\\x.exe"}, "bad Windows path");
  // Only t.exe may be in the folder after the replacement.
  for (auto& e : fs::directory_iterator(host("C:\\Program Files\\New Folder")))
    EXPECT_EQ(e.path().filename(), "t.exe");  // no temporary link left
}

// ---- clock, settings, paths -----------------------------------------------------

TEST_F(Desk, ManualClockMovesOnlyByAdvance) {
  json c = js({"clock"});
  EXPECT_EQ(c["clock"], "manual");
  uint64_t t0 = c["now_ms"];
  // Two reads in a row give the same time.
  EXPECT_EQ(js({"clock"})["now_ms"], t0);  // it stands still
  EXPECT_EQ(m.must({"clock", "advance", "1500"}), "clock manual, " + std::to_string(t0 + 1500) + " ms\n");
  EXPECT_EQ(js({"clock", "advance", "250"})["now_ms"], t0 + 1750);
  EXPECT_EQ(m.must({"clock"}), "clock manual, " + std::to_string(t0 + 1750) + " ms\n");
  EXPECT_EQ(m.must({"wait", "idle"}), "idle\n");
  // Durations in the units people use; a bare number is milliseconds.
  EXPECT_EQ(js({"clock", "advance", "6s"})["now_ms"], t0 + 7750);
  EXPECT_EQ(js({"clock", "advance", "100ms"})["now_ms"], t0 + 7850);
  EXPECT_EQ(js({"clock", "advance", "0.15s"})["now_ms"], t0 + 8000);
  // Refused in turn: a negative number, an unknown unit, a unit without a number, and a value too
  // large for a double.
  for (const char* bad : {"-5", "6x", "s", "1e400s"}) fails({"clock", "advance", bad}, "TIME is a duration");
  fails({"clock", "advance"}, "TIME is required", 2);
  fails({"clock", "sideways"}, "unknown verb \"sideways\"", 2);

  EXPECT_EQ(js({"clock", "real"})["clock"], "real");
  fails({"clock", "advance", "10"}, "runs on the real clock");
  json back = js({"clock", "manual"});
  EXPECT_EQ(back["clock"], "manual");
  // Back on the manual clock, time has not gone back below the manual time reached before.
  EXPECT_GE(back["now_ms"].get<uint64_t>(), t0 + 8000);
}

TEST_F(Desk, LocaleLanguageAndTheirPersistence) {
  json l = js({"locale"});
  // A fresh machine uses 1033, country "1".
  EXPECT_EQ(l["locale"], 1033);
  EXPECT_EQ(l["country"], "1");
  // 0x0407 is 1031, and setting it brings the country code "49".
  json de = js({"locale", "0x0407"});
  EXPECT_EQ(de["locale"], 1031);
  EXPECT_EQ(de["country"], "49");
  EXPECT_EQ(de["name"], "German (Germany)");
  // Free text, and even an empty one, is stored as the country as given.
  EXPECT_EQ(js({"locale", "--country", "not a number"})["country"], "not a number");
  EXPECT_EQ(js({"locale", "--country", ""})["country"], "");
  // 1036 is 0x40c in hex; "0033" stays as typed rather than being read as 33.
  EXPECT_EQ(m.must({"locale", "1036", "--country", "0033"}),
            "locale 1036 (0x40c) French (France), country \"0033\"\n");
  // Choosing a locale again brings its own country code back.
  EXPECT_EQ(js({"locale", "1036"})["country"], "33");
  fails({"locale", "0x9999"}, "unknown locale 0x9999");
  fails({"locale", "German"}, "LCID is a number (1031, 0x0407) or a name such as de-DE, not \"German\"");
  // Names as people write them.
  EXPECT_EQ(js({"locale", "de-DE"})["locale"], 1031);
  EXPECT_EQ(js({"language", "fr-fr"})["language"], 1036);
  EXPECT_EQ(js({"locale", "fr-FR"})["country"], "33");
  EXPECT_EQ(js({"language", "en-us"})["language"], 1033);
  EXPECT_NE(m.must({"locale", "--list"}).find("0x0411  ja-JP"), std::string::npos);
  // 81 characters is one more than the limit of 80.
  fails({"locale", "--country", std::string(81, '7')}, "too long");
  EXPECT_NE(m.must({"locale", "--list"}).find("German (Germany)"), std::string::npos);

  EXPECT_EQ(js({"language"})["language"], 1033);
  EXPECT_EQ(m.must({"language", "0x0407"}), "language 1031 (0x407) German (Germany)\n");
  // An id missing from the locale table is still set; only its name is "unknown".
  EXPECT_EQ(js({"language", "0x7777"})["name"], "unknown");  // fallback can be tried
  fails({"language", "0"}, "LANGID must be between 1 and 65535");
  fails({"language", "65536"}, "LANGID must be between 1 and 65535");

  // The settings belong to the machine, not to its server.
  m.must({"stop"});
  m.must({"start"});
  EXPECT_EQ(js({"locale"})["country"], "33");
  EXPECT_EQ(js({"language"})["language"], 0x7777);
  EXPECT_EQ(js({"clock"})["clock"], "manual");
}

TEST_F(Desk, DrivesAndPaths) {
  fs::path d = fs::path(m.dir()) / "host-d";
  fs::create_directories(d / "Data Files");
  // Existing names are found case-insensitively and take their stored spelling (WINDOWS,
  // system32); the missing x.dll keeps its spelling.
  EXPECT_EQ(m.must({"path", "C:\\Windows\\SYSTEM32\\x.dll"}),
            m.dir() + "/drive_c/WINDOWS/system32/x.dll\n");
  EXPECT_EQ(m.must({"path", "relative/dir"}), m.dir() + "/drive_c/relative/dir\n");
  // ".." is resolved, "/" becomes "\" and the drive letter is upper-cased.
  EXPECT_EQ(js({"path", "c:/windows/../Windows"})["winpath"], "C:\\Windows");
  fails({"path", "D:\\x"}, "not mapped");

  m.must({"drive", "d:", d.string()});
  // "data files" finds the existing "Data Files" on the mapped drive too.
  EXPECT_EQ(m.must({"path", "D:\\data files\\x.txt"}), (d / "Data Files" / "x.txt").string() + "\n");
  EXPECT_EQ(m.must({"drive", "D:"}), "D:  " + d.string() + "\n");
  json drives = js({"drive"});
  // Only C: and D: are mapped, listed in letter order.
  ASSERT_EQ(drives.size(), 2u);
  EXPECT_EQ(drives[0]["drive"], "C:");
  EXPECT_EQ(drives[1]["path"], d.string());
  // Programs see it too.
  m.must({"install", "/bin/sh", "D:\\sh.exe"});
  fs::path out = fs::path(m.dir()) / "pwd.txt";
  m.must({"run", "--wait", "--stdout", out.string(), "D:\\sh.exe", "-c", "pwd"});
  // A program started from D: runs with the host directory of D: as its working directory.
  EXPECT_EQ(slurp(out), d.string() + "\n");

  fails({"drive", "D:", (d / "missing").string()}, "No such file or directory");
  fails({"drive", "D:", out.string()}, "not a directory");
  fails({"drive", "1:", d.string()}, "a drive is a letter with a colon");
  fails({"drive", "C:", "--remove"}, "drive C: cannot be removed");
  m.must({"drive", "D:", "--remove"});
  fails({"drive", "D:"}, "drive D: is not mapped");
  fails({"path", "\\\\server\\share\\x"}, "bad Windows path");
}

// ---- debug output -----------------------------------------------------------------

// Stands in for a program that writes debug output, until the machine has one.
class DebugWriter {
 public:
  // Opens a channel to the machine directory and says hello as C:\writer.exe. The pid the machine
  // assigns in its reply is what trace reports.
  explicit DebugWriter(const std::string& machine) {
    std::string err;
    if (!ch_.open(machine, false, err)) throw std::runtime_error(err);
    proto::hello_req q{proto::kVersion, 1, static_cast<uint32_t>(gettid()), "C:\\writer.exe", ""};
    proto::hello_rep p;
    // A nonzero return from call means the hello failed.
    if (ch_.call<proto::Req::hello>(q, p)) throw std::runtime_error("hello refused");
    pid_ = p.pid;
  }
  void write(const std::string& text) {
    ch_.post<proto::Req::debug_output>({text});
    proto::status_rep s;  // a call behind it: the line is in when this returns
    ch_.call<proto::Req::status>({}, s);
  }
  unsigned pid() const { return pid_; }

 private:
  proto::Channel ch_;
  unsigned pid_ = 0;
};

TEST_F(Desk, TraceShowsFiltersAndWaits) {
  DebugWriter w(m.dir());
  w.write("first line\n");
  // Moving the clock 1500 ms between the writes makes the two lines' times differ by exactly that.
  m.must({"clock", "advance", "1500"});
  w.write("second line");
  json t = js({"trace"});
  ASSERT_EQ(t.size(), 2u);
  EXPECT_EQ(t[0]["text"], "first line\n");  // exactly as written
  uint64_t t0 = t[0]["time_ms"];
  EXPECT_EQ(t[1]["time_ms"], t0 + 1500);
  EXPECT_EQ(t[1]["pid"], w.pid());
  EXPECT_EQ(m.trace(w.pid()), (std::vector<std::string>{"first line\n", "second line"}));
  // A pid filter that matches no writer gives an empty list.
  EXPECT_TRUE(js({"trace", "--pid", std::to_string(w.pid() + 1)}).empty());
  char expect[160];
  // The header is followed by the time in 10 columns, the pid in 7 and two spaces. The first
  // line's own "\n" ends its row, and the second line gets one added.
  std::snprintf(expect, sizeof expect, "   TIME_MS     PID  TEXT\n%10llu %7u  first line\n%10llu %7u  second line\n",
                static_cast<unsigned long long>(t0), w.pid(), static_cast<unsigned long long>(t0 + 1500),
                w.pid());
  EXPECT_EQ(m.must({"trace"}), expect);

  // A line that is already there satisfies the wait: no race with the program.
  json found = js({"wait", "trace", "second"});
  EXPECT_EQ(found["text"], "second line");
  // One that comes later wakes the waiter, whenever it arrives.
  Result later;
  // The waiter starts before the line exists; the 20 s timeout only bounds a failure.
  std::thread waiter([&] { later = m.desk({"wait", "trace", "third", "--timeout", "20"}); });
  w.write("the third line");
  waiter.join();
  EXPECT_EQ(later.status, 0) << later.err;
  EXPECT_NE(later.out.find("the third line"), std::string::npos);
  // --new passes over the lines already there and leaves them for everyone.
  fails({"wait", "trace", "--new", "third", "--timeout", "0.05"},
        "no new debug output line containing \"third\" within 0.05 s", 124);
  EXPECT_EQ(js({"trace"}).size(), 3u);

  fails({"wait", "trace", "never written", "--timeout", "0.1"},
        "no debug output line containing \"never written\" within 0.1 s", 124);
  // A word that is also a verb's name is just the text to find.
  fails({"wait", "trace", "start", "--timeout", "0.05"}, "containing \"start\"", 124);

  // --clear prints nothing as text and {"cleared": true} as JSON.
  EXPECT_EQ(m.must({"trace", "--clear"}), "");
  EXPECT_TRUE(js({"trace"}).empty());
  EXPECT_EQ(js({"trace", "--clear"})["cleared"], true);
  // After the clear, text that was there before no longer satisfies a wait.
  fails({"wait", "trace", "second", "--timeout", "0.05"}, "within 0.05 s", 124);
  fails({"trace", "--pid", "x"}, "PID must be a number");
}

TEST_F(Desk, TraceFollowPrintsNewLines) {
  DebugWriter w(m.dir());
  w.write("before");
  // --follow runs until interrupted: read its first lines through a pipe.
  std::string cmd = desktest::build_bin("desk") + " --machine '" + m.dir() + "' --json trace --follow";
  FILE* f = popen(cmd.c_str(), "r");
  ASSERT_NE(f, nullptr);
  char line[1024];
  ASSERT_NE(fgets(line, sizeof line, f), nullptr);
  // In --json mode each line read is one JSON object.
  EXPECT_EQ(json::parse(line)["text"], "before");
  w.write("after");
  ASSERT_NE(fgets(line, sizeof line, f), nullptr);
  EXPECT_EQ(json::parse(line)["text"], "after");
  // Ending the machine ends the follower too.
  m.must({"stop"});
  // EOF on the pipe shows that the follower ended with the machine.
  EXPECT_EQ(fgets(line, sizeof line, f), nullptr);
  pclose(f);
}

// A real program of the machine: its debug output, its sleep on the manual
// clock, and its end.
TEST_F(Desk, RealProgramOnTheManualClock) {
  const std::string probe = "C:\\Tests\\w32probe.exe";
  // The program traces, sleeps 500 ms of machine time, then traces "done".
  unsigned pid = m.run({probe, "trace", "hello from probe", "sleep", "500", "trace", "done"});
  json hello = js({"wait", "trace", "hello from probe"});
  EXPECT_EQ(hello["pid"], pid);
  uint64_t t0 = hello["time_ms"];
  // While the program sleeps on the manual clock the machine counts as idle, yet the program is
  // still listed as running.
  EXPECT_EQ(m.must({"wait", "idle"}), "idle\n");  // asleep until the clock moves
  bool listed = false;
  for (auto& p : js({"ps"}))
    if (p["pid"] == pid) listed = p["state"] == "running";
  EXPECT_TRUE(listed);

  // 499 ms are not enough; the 500th wakes it, so "done" is stamped t0 + 500.
  m.must({"clock", "advance", "499"});
  EXPECT_EQ(m.trace(pid), std::vector<std::string>{"hello from probe"});
  m.must({"clock", "advance", "1"});
  EXPECT_EQ(m.trace(pid), (std::vector<std::string>{"hello from probe", "done"}));
  EXPECT_EQ(js({"wait", "trace", "done", "--pid", std::to_string(pid)})["time_ms"], t0 + 500);
  EXPECT_EQ(js({"wait", "exit", std::to_string(pid)})["exit_code"], 0);

  // One that waits forever ends by kill, and the machine is idle again.
  unsigned held = m.run({probe, "hold"});
  m.must({"wait", "idle"});
  m.must({"kill", std::to_string(held)});
  EXPECT_TRUE(js({"ps"}).empty());
  // The held program did not move the clock: t0 + 500 + 10 = t0 + 510.
  EXPECT_EQ(m.must({"clock", "advance", "10"}), "clock manual, " + std::to_string(t0 + 510) + " ms\n");
}

// The machine's texts are bytes of its code page; desk speaks UTF-8 both ways.
TEST_F(Desk, TextsAreUtf8HereAndTheCodePageInTheMachine) {
  const std::string probe = "C:\\Tests\\w32probe.exe";
  const std::string out = m.dir() + "/probe.txt";
  // Locale 1036 gives the machine code page 1252.
  m.must({"locale", "1036"});
  m.must({"reg", "set", "HKCU\\Software\\Café", "Größe", "sz", "Ça va"});
  json v = js({"reg", "get", "HKCU\\Software\\Café", "Größe"});
  EXPECT_EQ(v["data"], "Ça va");
  // "Ça va" is five bytes in 1252, plus the NUL: 6.
  EXPECT_EQ(v["size"], 6);  // stored as code page 1252: one byte a character and the NUL
  EXPECT_EQ(v["key"], "HKEY_CURRENT_USER\\Software\\Café");
  // A program of the machine finds the key and the value by their 1252 names.
  m.must({"run", "--wait", "--stdout", out, probe, "reg-get", "HKCU\\Software\\Café", "Größe", "64",
          "trace", "Fréquence"});
  // The probe prints bytes it cannot show as \x escapes: Ç is the single 1252 byte 0xc7, followed
  // by the NUL.
  EXPECT_EQ(slurp(out), "status=0 type=1 size=6 data=\\xc7a va\\x00\n");
  EXPECT_EQ(m.trace().back(), "Fréquence");
  EXPECT_NE(m.must({"trace"}).find("  Fréquence\n"), std::string::npos);
  // Japanese text has no 1252 form, so the run is refused before it starts.
  fails({"run", probe, "trace", "周波数"}, "an argument \"周波数\" has characters that the machine's code page 1252 "
                                         "cannot hold");
  // \xe9 alone is not valid UTF-8, so desk refuses the key name itself.
  fails({"reg", "get", "HKCU\\Software\\Caf\xe9"}, "the key is not UTF-8 text");

  // After switching to locale 1041 the same Japanese text passes, and a wait for part of it
  // returns the whole line.
  m.must({"locale", "1041"});
  m.must({"run", "--wait", probe, "trace", "周波数"});
  EXPECT_EQ(js({"wait", "trace", "波数"})["text"], "周波数");
}

// ---- the machine itself ---------------------------------------------------------

TEST_F(Desk, StatusStopAndHelp) {
  json s = js({"status"});
  EXPECT_EQ(s["running"], true);
  EXPECT_EQ(s["persistent"], true);
  EXPECT_EQ(s["machine"], m.dir());
  EXPECT_EQ(s["clock"], "manual");
  EXPECT_TRUE(s["problems"].empty());
  // The server's pid is needed for the stop message checked below.
  unsigned server = s["server_pid"];
  EXPECT_NE(m.must({"status"}).find("problems   none"), std::string::npos);
  EXPECT_EQ(js({"init"})["machine"], m.dir());

  install_host_tools();
  unsigned pid = m.run({"C:\\t\\sleep.exe", "1000"});
  // stop ends the machine's programs first, then the session server, and reports both in that
  // order.
  EXPECT_EQ(m.must({"stop"}), "ended process " + std::to_string(pid) + " C:\\t\\sleep.exe\nmachine " + m.dir() +
                                  ": stopped session server " + std::to_string(server) + "\n");
  // Its processes and its server are gone, and status does not start a new one.
  EXPECT_EQ(kill(static_cast<pid_t>(pid), 0), -1);
  EXPECT_EQ(m.must({"status"}), "machine " + m.dir() + ": not running\n");
  EXPECT_EQ(js({"stop"})["running"], false);
  EXPECT_FALSE(fs::exists(fs::path(m.dir()) / "socket"));

  // A damaged hive is kept aside and reported.
  std::ofstream(fs::path(m.dir()) / "registry" / "HKEY_CURRENT_USER.reg")
      << "Windows Registry Editor Version 5.00\n\n[HKEY_CURRENT_USER\\Software\\Ok]\n\"v\"=dword:1\n"
         "garbage\n";
  // The hive ends with a garbage line. The start succeeds, reports exactly one problem, and still
  // loads the good value v=1.
  m.must({"start"});
  json st = js({"status"});
  ASSERT_EQ(st["problems"].size(), 1u) << st.dump();
  EXPECT_NE(st["problems"][0].get<std::string>().find("HKEY_CURRENT_USER"), std::string::npos);
  EXPECT_NE(m.must({"status"}).find("problem    registry hive HKEY_CURRENT_USER"), std::string::npos);
  EXPECT_EQ(js({"reg", "get", "HKCU\\Software\\Ok", "v"})["data"], 1);

  std::string help = m.must({"help"});
  for (const char* verb :
       {"desk init", "desk start [--clock manual|real]", "desk stop", "desk status",
        "desk run [--cwd WINPATH] [--stdout FILE] [--wait] [--timeout S] WINPATH [ARGS...]",
        "desk ps [--all]", "desk kill PID", "desk install HOSTFILE WINPATH",
        "desk reg get KEY [VALUE]", "desk reg set KEY VALUE TYPE [DATA...]",
        "desk reg delete KEY [VALUE]", "desk reg import FILE", "desk reg export KEY [FILE]",
        "desk trace [--follow] [--pid PID] [--clear]", "desk wait exit [--timeout S] PID",
        "desk wait trace [--pid PID] [--new] [--timeout S] TEXT", "desk wait idle [--timeout S]",
        "desk clock [manual|real|advance]", "desk clock advance [--timeout S] TIME",
        "desk locale [--country TEXT] [--list] [LCID]", "desk language [LANGID]",
        "desk drive [--remove] [LETTER] [HOSTDIR]", "desk path WINPATH", "desk help"})
    EXPECT_NE(help.find(verb), std::string::npos) << verb;
  std::string set_help = m.must({"help", "reg", "set"});
  EXPECT_NE(set_help.find("multi_sz       each item is one argument"), std::string::npos) << set_help;
  // "help reg set" and "reg set --help" print the same text.
  EXPECT_EQ(m.must({"reg", "set", "--help"}), set_help);
  EXPECT_NE(m.must({"wait", "trace", "--help"}).find("Lines already in the debug output count too"),
            std::string::npos);
  fails({"help", "frobnicate"}, "no verb \"frobnicate\"", 2);
  fails({"frobnicate"}, "unknown verb \"frobnicate\"", 2);
  fails({"wait"}, "a verb is needed: exit, trace, idle", 2);
  // Neither an empty command line nor one with only --json names a verb; both get the usage line
  // and status 2.
  for (std::vector<std::string> nothing : {std::vector<std::string>{}, {"--json"}})
    fails(nothing, "a verb is needed; usage: desk [--machine DIR] [--json] VERB [ARGS...]", 2);
}

TEST(DeskAlone, StatusAndStopNeverStartAServer) {
  char tmpl[] = "/tmp/desk-alone-XXXXXX";
  ASSERT_NE(mkdtemp(tmpl), nullptr);
  std::string dir = tmpl;
  auto desk = [&](std::vector<std::string> args) {
    args.insert(args.begin(), {desktest::build_bin("desk"), "--machine", dir});
    return desktest::run_host(args);
  };
  // On a directory never started, status and stop succeed and only say "not running".
  for (const char* verb : {"status", "stop"}) {
    Result r = desk({verb});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "machine " + dir + ": not running\n");
  }
  // Verbs that only look say so instead of starting the machine.
  for (std::vector<std::string> look : {std::vector<std::string>{"ps"}, {"windows"}, {"tray"}, {"trace"},
                                        {"menu"}, {"clock"}, {"reg", "get", "HKCU\\Software"}}) {
    Result r = desk(look);
    EXPECT_EQ(r.status, 1) << look[0];
    EXPECT_EQ(r.err, "desk: machine " + dir + " is not running ('desk start' starts it)\n") << look[0];
  }
  // None of these commands created anything in the directory.
  EXPECT_TRUE(fs::is_empty(dir));
  // A directory that cannot be a machine is a failure, not "not running".
  for (const char* bad : {"/dev/null", "/dev/null/m"}) {
    Result r = desktest::run_host({desktest::build_bin("desk"), "--machine", bad, "status"});
    EXPECT_EQ(r.status, 1) << bad;
    EXPECT_NE(r.err.find("Not a directory"), std::string::npos) << r.err;
  }
  // A 125-character path is too long for a Unix socket path, which on Linux holds at most 108
  // bytes including the NUL.
  Result r = desktest::run_host({desktest::build_bin("desk"), "--machine", "/tmp/" + std::string(120, 'x'), "status"});
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.err.find("too long for its socket"), std::string::npos) << r.err;
  fs::remove_all(dir);
}

// A new home has no ~/.desk: the first command makes the whole path, privately.
TEST(DeskAlone, TheFirstCommandMakesTheMachineDirectoryAndItsParents) {
  char tmpl[] = "/tmp/desk-alone-XXXXXX";
  ASSERT_NE(mkdtemp(tmpl), nullptr);
  fs::path home = tmpl;
  std::string dir = (home / ".desk" / "deeper" / "machine").string();
  // Each missing level of the path is created with mode 0700 (owner_all).
  Result r = desktest::run_host({desktest::build_bin("desk"), "--machine", dir, "start"});
  EXPECT_EQ(r.status, 0) << r.err;
  for (fs::path p : {home / ".desk", home / ".desk" / "deeper", fs::path(dir)})
    EXPECT_EQ(fs::status(p).permissions() & fs::perms::all, fs::perms::owner_all) << p;
  r = desktest::run_host({desktest::build_bin("desk"), "--machine", dir, "stop"});
  EXPECT_EQ(r.status, 0) << r.err;
  fs::remove_all(home);
}

}  // namespace
