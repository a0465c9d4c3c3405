// The machine's files as a program sees them: Windows paths mapped onto the
// drives, profile strings, and a program's own module path and start folder.
#include <filesystem>
#include <fstream>

#include <gtest/gtest.h>

#include "machine.h"
#include "probe.h"

namespace {

namespace fs = std::filesystem;
using platformtest::kProbe;
using platformtest::lines;
using platformtest::probe;

struct Case {
  std::vector<std::string> args;
  std::string expect;
};

// Runs all cases in one probe (with `run_options`) and compares line by line.
void expect_cases(const desktest::Machine& m, const std::vector<Case>& cases,
                  const std::vector<std::string>& run_options = {}) {
  std::vector<std::string> args;
  for (const auto& c : cases) args.insert(args.end(), c.args.begin(), c.args.end());
  const std::string out = probe(m, args, run_options);
  auto got = lines(out);
  ASSERT_EQ(got.size(), cases.size()) << out;
  for (size_t i = 0; i < cases.size(); ++i) {
    std::string call;
    for (const auto& a : cases[i].args) call += a + " ";
    EXPECT_EQ(got[i], cases[i].expect) << call;
  }
}

class Files : public ::testing::Test {
 protected:
  desktest::Machine m;
};

TEST_F(Files, WindowsPathsMapOntoTheDrives) {
  m.write_file("C:\\Data\\MixedCase.TXT", "x");
  const std::string d = m.dir() + "/second-drive";
  fs::create_directories(d);
  std::ofstream(d + "/Readme.txt") << "d";
  m.must({"drive", "D:", d});

  const std::string file = "exists=1 dir=0";
  expect_cases(m, {
      // An existing name is found whatever its case, by every kind of path.
      {{"exists", "C:\\DATA\\mixedcase.txt"}, file},
      {{"exists", "c:/data/MIXEDCASE.TXT"}, file},
      {{"exists", "mixedcase.txt"}, file},                       // relative
      {{"exists", "C:mixedcase.txt"}, file},                     // drive-relative
      {{"exists", "\\Data\\MixedCase.TXT"}, file},               // root-relative
      {{"exists", "..\\data\\.\\MIXEDCASE.txt"}, file},
      {{"exists", "C:\\..\\..\\Data\\mixedcase.txt"}, file},     // ".." stops at the root
      {{"exists", "d:\\README.TXT"}, file},
      {{"exists", "C:\\data"}, "exists=1 dir=1"},
      {{"exists", "C:\\Data\\missing.txt"}, "exists=0 error=2"},
      // Outside every drive: refused, nothing made.
      {{"exists", "Q:\\Data"}, "exists=0 error=3"},
      {{"exists", "\\\\server\\share\\file"}, "exists=0 error=3"},
      {{"mkdir", "Q:\\New"}, "mkdir error=3"},
      // A new folder goes into the existing folder whatever case names it.
      {{"mkdir", "c:\\DATA\\New"}, "mkdir ok"},
      {{"cd", "C:\\data\\new"}, "cd ok"},
      {{"cwd"}, "cwd=C:\\data\\new n=11"},
      {{"exists", "..\\MixedCase.txt"}, file},
      {{"cd", "C:\\Data\\Missing"}, "cd error=2"},
  }, {"--cwd", "C:\\Data"});
  EXPECT_TRUE(fs::is_directory(m.host("C:\\Data") + "/New"));
  EXPECT_FALSE(fs::exists(m.dir() + "/drive_c/DATA"));
  EXPECT_FALSE(fs::exists(m.dir() + "/drive_c/data"));
}

TEST_F(Files, PrivateProfileStrings) {
  m.write_file("C:\\WINDOWS\\probe.ini",
               "[Main]\r\n  Key1 =  value one  \r\nkey2=second\r\n\r\n[Other]\r\nKey1=other\r\n");
  // The same bare name in the current folder is not the one meant.
  m.write_file("C:\\Tests\\local.ini", "[Main]\r\nKey1=local\r\n");
  expect_cases(m, {
      // A bare file name lives in the Windows folder; names are case-insensitive
      // and the value is trimmed.
      {{"profile", "probe.ini", "main", "KEY1", "def", "64"}, "n=9 text=value one"},
      {{"profile", "PROBE.INI", "other", "key1", "def", "64"}, "n=5 text=other"},
      {{"profile", "C:\\WINDOWS\\probe.ini", "Main", "key2", "def", "64"}, "n=6 text=second"},
      // Missing key, section or file: the default.
      {{"profile", "probe.ini", "Main", "Missing", "def", "64"}, "n=3 text=def"},
      {{"profile", "probe.ini", "Nowhere", "Key1", "def", "64"}, "n=3 text=def"},
      {{"profile", "missing.ini", "Main", "Key1", "def", "64"}, "n=3 text=def"},
      {{"profile", "probe.ini", "Main", "Missing", "", "64"}, "n=0 text="},
      // Cut to the buffer, terminator included.
      {{"profile", "probe.ini", "Main", "Key1", "def", "6"}, "n=5 text=value"},
      {{"profile", "missing.ini", "Main", "Key1", "default", "4"}, "n=3 text=def"},
      {{"profile", "probe.ini", "Main", "Key1", "def", "1"}, "n=0 text="},
      // Not the current folder's file for a bare name, but with a folder it is.
      {{"profile", "local.ini", "Main", "Key1", "def", "64"}, "n=3 text=def"},
      {{"profile", ".\\local.ini", "Main", "Key1", "def", "64"}, "n=5 text=local"},
  });
}

TEST_F(Files, ProgramSeesItsWindowsPathAndStartFolder) {
  m.write_file("C:\\Data\\keep.txt", "");
  const std::string module = "module=C:\\Tests\\w32probe.exe n=21";
  expect_cases(m, {{{"module"}, module}, {{"cwd"}, "cwd=C:\\Data n=7"}}, {"--cwd", "C:\\Data"});
  expect_cases(m, {{{"module"}, module}, {{"cwd"}, "cwd=C:\\Tests n=8"}});  // its own folder
  expect_cases(m, {{{"cwd"}, "cwd=C:\\ n=3"}}, {"--cwd", "C:\\"});
  // A start folder that does not exist is refused with a reason.
  auto r = m.desk({"run", "--cwd", "C:\\NoSuchFolder", kProbe, "cwd"});
  EXPECT_FALSE(r.ok());
  EXPECT_NE(r.err.find("NoSuchFolder"), std::string::npos) << r.err;
}

}  // namespace
