// The monitor's configuration sources, read by a real program in a fresh
// machine: registry values, the OEM.ini search and the debug trace.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>

#include "machine.h"

namespace {

using desktest::Machine;

const char kProbe[] = "C:\\Tests\\configprobe.exe";
const char kProgramFolder[] = "C:\\Program Files\\KarstCam";

struct ProbeRun {
  std::map<std::string, std::string> values;
  std::string out;
};

// Runs the probe to its end and reads the "key=value" lines it printed.
ProbeRun probe(const Machine& m, const std::vector<std::string>& args, const std::string& cwd = "",
          const std::string& image = kProbe) {
  // Every run reuses the same output file in the machine directory.
  std::string out_file = m.dir() + "/probe.out";
  std::vector<std::string> cmd = {"run", "--wait", "--stdout", out_file};
  // --cwd is passed only when a working directory is given.
  if (!cwd.empty()) {
    cmd.push_back("--cwd");
    cmd.push_back(cwd);
  }
  cmd.push_back(image);
  cmd.insert(cmd.end(), args.begin(), args.end());
  m.must(cmd);
  auto printed = desktest::read_printed(out_file);
  return ProbeRun{std::move(printed.values), std::move(printed.text)};
}

bool has_line(const std::vector<std::string>& lines, const std::string& text) {
  for (auto& l : lines)
    if (l == text) return true;
  return false;
}

TEST(Config, NewMachineReadsCustomerAndTheOemIniBesideTheProgram) {
  Machine m;
  // Started where the tray program starts: its own folder, which ends in "Cam".
  ProbeRun r = probe(m, {}, kProgramFolder);
  EXPECT_EQ(r.values["customer"], "31");
  EXPECT_EQ(r.values["oemini"], "C:\\Program Files\\KarstCam\\OEM.ini");
  EXPECT_EQ(r.values["powerfrequency"], "0");
  auto lines = m.trace();
  EXPECT_TRUE(has_line(lines, "******************************  get file path ***************************************"));
  EXPECT_TRUE(has_line(lines, "31init ..31,szError...C:\\Program Files\\KarstCam\\OEM.ini,szBuf....0"));
}

TEST(Config, CurrentDirectoryRule) {
  Machine m;
  std::string d = m.dir() + "/drive_d";
  std::filesystem::create_directories(d);
  m.must({"drive", "D:", d});
  // The 99-character path passes through the folder rule, and the 100-character path falls back to
  // C:\KarstCam.
  std::string long99 = "D:\\" + std::string(92, 'p') + "\\Cam";  // 99 characters
  std::string long100 = "D:\\" + std::string(93, 'p') + "\\Cam";
  // Only the 99 is asserted; long100 has one more 'p', so it is 100.
  ASSERT_EQ(long99.size(), 99u);
  struct Case {
    std::string cwd, expected;
  } cases[] = {
      {"D:\\KarstCam", "D:\\KarstCam\\OEM.ini"},
      {"D:\\Tools\\Cam", "D:\\Tools\\Cam\\OEM.ini"},
      {"D:\\Tools\\cam", "C:\\KarstCam\\OEM.ini"},  // case-sensitive: the program's drive decides
      {long99, long99 + "\\OEM.ini"},
      {long100, "C:\\KarstCam\\OEM.ini"},
  };
  for (auto& c : cases) {
    // The working directory has to exist on the host before the program can start in it.
    std::filesystem::create_directories(m.host(c.cwd));
    // Clearing the trace makes the line checked below come from this run alone.
    m.must({"trace", "--clear"});
    ProbeRun r = probe(m, {}, c.cwd);
    EXPECT_EQ(r.values["oemini"], c.expected) << c.cwd;
    // rfind(prefix, 0) == 0 is a starts-with test. An expected path under C:\KarstCam means the
    // fallback, whose trace line is "get file path2".
    bool by_dir = c.expected.rfind("C:\\KarstCam", 0) != 0;
    EXPECT_TRUE(has_line(m.trace(), by_dir ? "******************************  get file path ***************************************"
                                            : "******************************  get file path2 ***************************************"))
        << c.cwd;
  }
}

TEST(Config, ProgramDriveRuleReadsTheIniOfThatDrive) {
  Machine m;
  std::string e = m.dir() + "/drive_e";
  std::filesystem::create_directories(e);
  m.must({"drive", "E:", e});
  // With the probe on E:, the program's drive rule looks on E: instead of C:.
  m.must({"install", desktest::build_bin("configprobe"), "E:\\Apps\\configprobe.exe"});
  // The spaces around 7 are part of the check: the trace below expects szBuf 7.
  m.write_file("E:\\KarstCam\\OEM.ini", "[Frequency]\r\nPowerFrequency_init = 7 \r\n");
  ProbeRun r = probe(m, {}, "E:\\Apps", "E:\\Apps\\configprobe.exe");
  EXPECT_EQ(r.values["oemini"], "E:\\KarstCam\\OEM.ini");
  EXPECT_TRUE(has_line(m.trace(), "31init ..31,szError...E:\\KarstCam\\OEM.ini,szBuf....7"));
}

TEST(Config, MissingOemIniGivesTheDefault) {
  Machine m;
  std::filesystem::remove(m.host("C:\\Program Files\\KarstCam\\OEM.ini"));
  probe(m, {}, kProgramFolder);
  EXPECT_TRUE(has_line(m.trace(), "31init ..31,szError...C:\\Program Files\\KarstCam\\OEM.ini,szBuf....0"));
}

TEST(Config, CustomerNumberFromTheRegistry) {
  const char* key = "HKLM\\SYSTEM\\CurrentControlSet\\Services\\Cam8421";
  struct Case {
    std::vector<std::string> set;  // desk reg set arguments, empty: delete the value
    const char* customer;
  } cases[] = {
      {{"APCustomer", "dword", "12"}, "12"},
      {{"APCustomer", "sz", "12"}, "0"},  // a string is not a customer number
      {{"APCustomer", "binary", "0c000000"}, "0"},
      {{}, "0"},
  };
  Machine m;
  // All cases share one machine and run in order. Each sets or deletes APCustomer, so no case
  // depends on the one before.
  for (auto& c : cases) {
    if (c.set.empty()) {
      m.must({"reg", "delete", key, "APCustomer"});
    } else {
      std::vector<std::string> a = {"reg", "set", key};
      a.insert(a.end(), c.set.begin(), c.set.end());
      m.must(a);
    }
    EXPECT_EQ(probe(m, {}).values["customer"], c.customer);
  }
  // Without the service key the read fails with its trace line and the customer stays 0.
  m.must({"trace", "--clear"});
  // Deletes the whole key, not only the value, so the open itself fails.
  m.must({"reg", "delete", key});
  EXPECT_EQ(probe(m, {}).values["customer"], "0");
  EXPECT_TRUE(has_line(m.trace(), "OPen reg failed!"));
}

TEST(Config, ReadRegistryValueDeliversOnlyDwordsAndStringsThatFit) {
  Machine m;
  const char* key = "HKCU\\SOFTWARE\\KarstCam";
  m.must({"reg", "set", key, "D", "dword", "0x2a"});
  m.must({"reg", "set", key, "S", "sz", "hello"});
  // 259 and 260 characters straddle the limit: Fits reads with result 1, TooLong gives 0.
  m.must({"reg", "set", key, "Fits", "sz", std::string(259, 'a')});
  m.must({"reg", "set", key, "TooLong", "sz", std::string(260, 'a')});
  m.must({"reg", "set", key, "B", "binary", "01020304"});
  struct Case {
    const char* value;
    const char* result;
    const char* kind;
    const char* dword;
  } cases[] = {
      {"D", "1", "0", "42"},        {"S", "1", "1", "0"},      {"Fits", "1", "1", "0"},
      {"TooLong", "0", "99", "0"},  {"B", "0", "99", "0"},     {"Missing", "0", "99", "0"},
  };
  for (auto& c : cases) {
    ProbeRun r = probe(m, {"read", "HKCU", "SOFTWARE\\KarstCam", c.value});
    EXPECT_EQ(r.values["result"], c.result) << c.value;
    EXPECT_EQ(r.values["kind"], c.kind) << c.value;
    EXPECT_EQ(r.values["dword"], c.dword) << c.value;
  }
  EXPECT_EQ(probe(m, {"read", "HKCU", "SOFTWARE\\KarstCam", "S"}).values["text"], "hello");
  // "(untouched)" shows the text buffer is not written when the read fails.
  EXPECT_EQ(probe(m, {"read", "HKCU", "SOFTWARE\\KarstCam", "TooLong"}).values["text"], "(untouched)");
  // The start-up spelling with a closing backslash reads the same key.
  m.must({"reg", "set", key, "PowerFrequency", "dword", "2"});
  EXPECT_EQ(probe(m, {}).values["powerfrequency"], "2");
}

TEST(Config, WriteRegistryValueCreatesTheKey) {
  Machine m;
  m.must({"reg", "delete", "HKCU\\SOFTWARE\\KarstCam"});
  // Prints WriteRegistryValue's LONG return, so "0" means it succeeded even though the key had
  // just been deleted.
  EXPECT_EQ(probe(m, {"write", "PowerFrequency", "1"}).values["result"], "0");
  std::string out = m.must({"--json", "reg", "get", "HKCU\\SOFTWARE\\KarstCam", "PowerFrequency"});
  EXPECT_NE(out.find("REG_DWORD"), std::string::npos) << out;
  EXPECT_EQ(probe(m, {"read", "HKCU", "SOFTWARE\\KarstCam", "PowerFrequency"}).values["dword"], "1");
}

TEST(Config, DebugTraceCutsLongTextsToItsBuffer) {
  Machine m;
  // 300 'x' plus '!' is cut to 259 characters, dropping the '!'. Ten 'x' fit whole, '!' included.
  probe(m, {"trace", "300"});
  auto lines = m.trace();
  ASSERT_FALSE(lines.empty());
  EXPECT_EQ(lines.back(), std::string(259, 'x'));
  m.must({"trace", "--clear"});
  probe(m, {"trace", "10"});
  EXPECT_EQ(m.trace().back(), std::string(10, 'x') + "!");
}

}  // namespace
