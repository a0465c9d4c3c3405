// The registry as a program sees it through advapi32, and as the machine
// keeps it: hive files that survive a restart, and a damaged hive that is
// kept aside and reported.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "machine.h"
#include "probe.h"

namespace {

namespace fs = std::filesystem;
using platformtest::lines;
using platformtest::probe;

// One call per row: the probe's arguments and the one line it must print.
struct Step {
  std::vector<std::string> args;
  std::string expect;
};

void run_steps(const desktest::Machine& m, const std::vector<Step>& steps) {
  std::vector<std::string> args;
  for (const auto& s : steps) args.insert(args.end(), s.args.begin(), s.args.end());
  const std::string out = probe(m, args);
  auto got = lines(out);
  ASSERT_EQ(got.size(), steps.size()) << "probe printed:\n" << out;
  for (size_t i = 0; i < steps.size(); ++i) {
    std::string call;
    for (const auto& a : steps[i].args) call += a + " ";
    EXPECT_EQ(got[i], steps[i].expect) << call;
  }
}

std::string read(const fs::path& p) {
  std::ifstream f(p, std::ios::binary);
  std::stringstream s;
  s << f.rdbuf();
  return s.str();
}

class RegistryApi : public ::testing::Test {
 protected:
  desktest::Machine m;
};

TEST_F(RegistryApi, QueryValueFollowsTheWin32BufferRules) {
  m.must({"reg", "set", "HKLM\\SOFTWARE\\Probe", "Text", "sz", "hello"});
  m.must({"reg", "set", "HKLM\\SOFTWARE\\Probe", "Number", "dword", "31"});
  m.must({"reg", "set", "HKLM\\SOFTWARE\\Probe", "Digits", "sz", "12"});
  m.must({"reg", "set", "HKLM\\SOFTWARE\\Probe", "Blob", "binary", "de ad 00 01"});
  m.must({"reg", "set", "HKLM\\SOFTWARE\\Probe", "List", "multi_sz", "a", "bc"});
  const std::string key = "HKLM\\SOFTWARE\\Probe";
  run_steps(m, {
      // Enough room: the data with its terminator.
      {{"reg-get", key, "Text", "64"}, "status=0 type=1 size=6 data=hello\\x00"},
      // Too little room: ERROR_MORE_DATA and the size needed.
      {{"reg-get", key, "Text", "5"}, "status=234 type=1 size=6"},
      {{"reg-get", key, "Number", "3"}, "status=234 type=4 size=4"},
      // No buffer: the size needed, with success.
      {{"reg-get", key, "Text", "null"}, "status=0 type=1 size=6"},
      // Neither buffer nor size: only the type.
      {{"reg-get", key, "Blob", "nosize"}, "status=0 type=3"},
      {{"reg-get", key, "Blob", "4"}, "status=0 type=3 size=4 data=\\xde\\xad\\x00\\x01"},
      {{"reg-get", key, "List", "16"}, "status=0 type=7 size=6 data=a\\x00bc\\x00\\x00"},
      // A program that expects a DWORD gets the text and its type, and must check it.
      {{"reg-get", key, "Digits", "4"}, "status=0 type=1 size=3 data=12\\x00"},
      // Names are case-insensitive; a trailing backslash is accepted.
      {{"reg-get", "hklm\\software\\PROBE", "NUMBER", "4"},
       "status=0 type=4 size=4 data=\\x1f\\x00\\x00\\x00"},
      {{"reg-get", key + "\\", "Number", "4"}, "status=0 type=4 size=4 data=\\x1f\\x00\\x00\\x00"},
      // Missing key and missing value: ERROR_FILE_NOT_FOUND, outputs untouched.
      {{"reg-get", "HKLM\\SOFTWARE\\NoSuchKey", "Text", "4"}, "open=2"},
      {{"reg-get", key, "NoSuchValue", "4"}, "status=2 type=57005 size=4"},
      // Access masks are accepted, the 64-bit view included.
      {{"reg-open", key, "20119"}, "status=0"},  // KEY_READ | KEY_WOW64_64KEY
      {{"reg-open", key, "f013f"}, "status=0"},  // KEY_ALL_ACCESS | KEY_WOW64_64KEY
      {{"reg-open", key, "20219"}, "status=0"},  // KEY_READ | KEY_WOW64_32KEY
      {{"reg-open", "HKLM\\SOFTWARE\\NoSuchKey", "20119"}, "status=2"},
      // A key closes once (ERROR_INVALID_HANDLE after that, in the server
      // too); predefined keys close without effect.
      {{"reg-close", key}, "status=0 again=6 query=6 predefined=0 closehandle=1 then=6"},
  });
}

TEST_F(RegistryApi, EnumerationAndDeletion) {
  const std::string key = "HKCU\\Software\\Enum";
  run_steps(m, {
      {{"reg-set", key + "\\beta", "x", "dword", "1"}, "status=0"},
      {{"reg-set", key + "\\Alpha", "x", "dword", "1"}, "status=0"},
      {{"reg-set", key + "\\gamma\\deeper", "x", "dword", "1"}, "status=0"},
      {{"reg-set", key, "Zeta", "sz", "z"}, "status=0"},
      {{"reg-set", key, "Alpha", "dword", "2"}, "status=0"},
      {{"reg-set", key, "zeta", "sz", "again"}, "status=0"},  // same value, new data
  });
  // Subkeys come sorted without regard to case; values in the order made,
  // with the spelling they were made with.
  EXPECT_EQ(lines(probe(m, {"reg-enum", key})),
            (std::vector<std::string>{"key Alpha", "key beta", "key gamma", "keys-end=259",
                                      "value Zeta type=1 data=again\\x00",
                                      "value Alpha type=4 data=\\x02\\x00\\x00\\x00",
                                      "values-end=259"}));
  run_steps(m, {
      // A name buffer too small for the name and its terminator.
      {{"reg-enum-key", key, "0", "5"}, "status=234"},
      {{"reg-enum-key", key, "0", "6"}, "status=0 cch=5 name=Alpha"},
      {{"reg-enum-key", key, "3", "64"}, "status=259"},
      // A key with subkeys is not deleted, nor is anything below it.
      {{"reg-delete-key", key}, "status=5"},
      {{"reg-delete-key", key + "\\gamma"}, "status=5"},
      {{"reg-get", key + "\\gamma\\deeper", "x", "4"}, "status=0 type=4 size=4 data=\\x01\\x00\\x00\\x00"},
      {{"reg-delete-key", key + "\\gamma\\deeper"}, "status=0"},
      {{"reg-delete-key", key + "\\GAMMA"}, "status=0"},
      {{"reg-delete-key", key + "\\gamma"}, "status=2"},
      {{"reg-delete-value", key, "ZETA"}, "status=0"},
      {{"reg-delete-value", key, "Zeta"}, "status=2"},
      {{"reg-get", key, "Zeta", "16"}, "status=2 type=57005 size=16"},
      {{"reg-delete-key", key + "\\Alpha"}, "status=0"},
      {{"reg-delete-key", key + "\\beta"}, "status=0"},
      {{"reg-delete-key", key}, "status=0"},
      {{"reg-open", key, "20019"}, "status=2"},
  });
}

TEST_F(RegistryApi, ValuesSurviveAServerRestart) {
  const std::string key = "HKLM\\SOFTWARE\\Kept";
  run_steps(m, {
      {{"reg-set", key, "Text", "sz", "text with \"quotes\" and \\ backslash"}, "status=0"},
      {{"reg-set", key, "Path", "expand_sz", "%SystemRoot%\\x"}, "status=0"},
      {{"reg-set", key, "Number", "dword", "4294967295"}, "status=0"},
      {{"reg-set", key, "Blob", "binary", "00ff10"}, "status=0"},
      {{"reg-set", key, "List", "multi_sz", "one|two"}, "status=0"},
      {{"reg-set", "HKCU\\Software\\Kept\\Sub", "", "sz", "default"}, "status=0"},
  });
  const std::string before = probe(m, {"reg-enum", key, "reg-enum", "HKCU\\Software\\Kept\\Sub"});
  const auto server = nlohmann::json::parse(m.must({"--json", "status"}))["server_pid"];

  m.must({"stop"});
  // The hives were written whole: no temporary file is left beside them.
  for (const auto& e : fs::directory_iterator(m.dir() + "/registry"))
    EXPECT_EQ(e.path().extension(), ".reg") << e.path();
  EXPECT_NE(read(m.dir() + "/registry/HKEY_LOCAL_MACHINE.reg").find("[HKEY_LOCAL_MACHINE\\SOFTWARE\\Kept]"),
            std::string::npos);

  // The next program starts a new server, which reads the hives back.
  EXPECT_EQ(probe(m, {"reg-enum", key, "reg-enum", "HKCU\\Software\\Kept\\Sub"}), before);
  EXPECT_NE(nlohmann::json::parse(m.must({"--json", "status"}))["server_pid"], server);
  EXPECT_NE(before.find("value Number type=4 data=\\xff\\xff\\xff\\xff"), std::string::npos) << before;
}

TEST(RegistryHive, DamagedHiveIsKeptAsideReportedAndReadAsFarAsPossible) {
  desktest::Machine m;
  m.must({"stop"});
  const fs::path hive = m.dir() + "/registry/HKEY_LOCAL_MACHINE.reg";
  const std::string damaged =
      "Windows Registry Editor Version 5.00\n"
      "\n"
      "[HKEY_LOCAL_MACHINE\\SOFTWARE\\Before]\n"
      "\"Kept\"=\"yes\"\n"
      "\n"
      "\x01\x02 this line is not a registry line \xff\n"
      "\"Broken\"=dword:xyz\n"
      "\n"
      "[HKEY_LOCAL_MACHINE\\SOFTWARE\\After]\n"
      "\"Number\"=dword:00000005\n";
  {
    std::ofstream f(hive, std::ios::binary | std::ios::trunc);
    f << damaged;
  }
  m.must({"start", "--clock", "manual"});

  // desk status names the hive and where the damaged file went; so does the
  // server's log.
  std::vector<fs::path> aside;
  for (const auto& e : fs::directory_iterator(m.dir() + "/registry"))
    if (e.path().filename().string().starts_with("HKEY_LOCAL_MACHINE.reg.damaged")) aside.push_back(e.path());
  ASSERT_EQ(aside.size(), 1u);
  EXPECT_EQ(read(aside[0]), damaged);  // kept byte for byte
  const std::string report = "registry hive HKEY_LOCAL_MACHINE was damaged; kept aside as " +
                             aside[0].string();
  auto status = nlohmann::json::parse(m.must({"--json", "status"}));
  ASSERT_EQ(status["problems"].size(), 1u) << status.dump();
  EXPECT_TRUE(status["problems"][0].get<std::string>().starts_with(report)) << status.dump();
  EXPECT_NE(m.must({"status"}).find("problem    " + report), std::string::npos);
  EXPECT_NE(read(m.dir() + "/deskd.log").find(report), std::string::npos);

  // What could be read is there, on both sides of the bad lines.
  run_steps(m, {
      {{"reg-get", "HKLM\\SOFTWARE\\Before", "Kept", "8"}, "status=0 type=1 size=4 data=yes\\x00"},
      {{"reg-get", "HKLM\\SOFTWARE\\After", "Number", "4"}, "status=0 type=4 size=4 data=\\x05\\x00\\x00\\x00"},
      {{"reg-get", "HKLM\\SOFTWARE\\Before", "Broken", "4"}, "status=2 type=57005 size=4"},
  });

  // The hive was written back sound: the next start has nothing to report.
  m.must({"stop"});
  m.must({"start", "--clock", "manual"});
  status = nlohmann::json::parse(m.must({"--json", "status"}));
  EXPECT_TRUE(status["problems"].empty()) << status.dump();
  EXPECT_EQ(probe(m, {"reg-get", "HKLM\\SOFTWARE\\After", "Number", "4"}),
            "status=0 type=4 size=4 data=\\x05\\x00\\x00\\x00\n");
}

// A w32probe run as a plain host program whose output is read as it comes.
class Writer {
 public:
  Writer(const desktest::Machine& m, const std::vector<std::string>& args) {
    int out[2];
    if (pipe2(out, O_CLOEXEC) != 0) return;
    posix_spawn_file_actions_t fa;
    posix_spawn_file_actions_init(&fa);
    posix_spawn_file_actions_adddup2(&fa, out[1], 1);
    posix_spawn_file_actions_addopen(&fa, 0, "/dev/null", O_RDONLY, 0);
    std::vector<std::string> argv = {desktest::build_bin("w32probe")};
    argv.insert(argv.end(), args.begin(), args.end());
    std::vector<char*> av;
    for (auto& a : argv) av.push_back(a.data());
    av.push_back(nullptr);
    std::string env_machine = "DESK_MACHINE=" + m.dir();
    std::vector<std::string> env;
    for (char** e = environ; *e; ++e)
      if (std::strncmp(*e, "DESK_MACHINE=", 13) != 0) env.push_back(*e);
    env.push_back(env_machine);
    std::vector<char*> ev;
    for (auto& e : env) ev.push_back(e.data());
    ev.push_back(nullptr);
    if (posix_spawn(&pid_, av[0], &fa, nullptr, av.data(), ev.data()) != 0) pid_ = -1;
    posix_spawn_file_actions_destroy(&fa);
    close(out[1]);
    fd_ = out[0];
  }
  ~Writer() {
    if (fd_ >= 0) close(fd_);
    if (pid_ > 0) {
      kill(pid_, SIGKILL);
      waitpid(pid_, nullptr, 0);
    }
  }
  int fd() const { return fd_; }
  // Takes what is there to read; false at the end of the output.
  bool read_some() {
    char buf[4096];
    ssize_t n = ::read(fd_, buf, sizeof buf);
    if (n <= 0) return false;
    text_.append(buf, static_cast<size_t>(n));
    size_t nl;
    while ((nl = text_.find('\n')) != std::string::npos) {
      std::string line = text_.substr(0, nl);
      text_.erase(0, nl + 1);
      if (line.rfind("ack ", 0) == 0) acked.push_back(std::stoul(line.substr(4)));
      else last = line;
    }
    return true;
  }
  std::vector<unsigned long> acked;
  std::string last;

 private:
  pid_t pid_ = -1;
  int fd_ = -1;
  std::string text_;
};

// Reads the writers until `done` holds or all of them ended; false when that
// took longer than the bound.
template <class Done>
bool read_writers(std::vector<Writer*> writers, Done done) {
  auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  std::set<Writer*> open(writers.begin(), writers.end());
  while (!open.empty() && !done()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::vector<pollfd> fds;
    std::vector<Writer*> who;
    for (Writer* w : open) {
      fds.push_back({w->fd(), POLLIN, 0});
      who.push_back(w);
    }
    if (poll(fds.data(), fds.size(), 1000) < 0) return false;
    for (size_t i = 0; i < fds.size(); ++i)
      if (fds[i].revents && !who[i]->read_some()) open.erase(who[i]);
  }
  return true;
}

// Two programs write as fast as the server answers while the server is
// killed at a different moment each round. Every write a program saw
// succeed must be there when the next server has started.
TEST(RegistryDurability, NoAcknowledgedWriteIsLostWhenTheServerIsKilled) {
  desktest::Machine m;
#if defined(__SANITIZE_ADDRESS__)
  constexpr int kRounds = 5;  // each round costs many times more there
#else
  constexpr int kRounds = 15;
#endif
  int server = nlohmann::json::parse(m.must({"--json", "status"}))["server_pid"];
  for (int round = 0; round < kRounds; ++round) {
    SCOPED_TRACE("round " + std::to_string(round));
    const std::string user_key = "HKCU\\Software\\Burst\\" + std::to_string(round);
    const std::string machine_key = "HKLM\\SOFTWARE\\Burst\\" + std::to_string(round);
    Writer a(m, {"reg-burst", user_key, "1000000"});
    Writer b(m, {"reg-burst", machine_key, "1000000"});
    const size_t kill_after = 1 + static_cast<size_t>(round) * 37 % 300;
    // Both connected (a writer that starts later would start a new server).
    ASSERT_TRUE(read_writers({&a, &b}, [&] { return a.acked.size() >= kill_after && !b.acked.empty(); }));
    ASSERT_EQ(kill(server, SIGKILL), 0);
    ASSERT_TRUE(read_writers({&a, &b}, [] { return false; })) << "the writers did not end";
    EXPECT_EQ(a.last, "status=233") << "the writer saw the server go";

    server = nlohmann::json::parse(m.must({"--json", "start", "--clock", "manual"}))["server_pid"];
    auto status = nlohmann::json::parse(m.must({"--json", "status"}));
    EXPECT_TRUE(status["problems"].empty()) << status.dump();
    for (auto [w, key] : {std::pair{&a, user_key}, std::pair{&b, machine_key}}) {
      if (w->acked.empty()) continue;
      auto values = nlohmann::json::parse(m.must({"--json", "reg", "get", key}))["values"];
      std::map<std::string, unsigned long> kept;
      for (const auto& v : values) kept[v["name"]] = v["data"];
      for (unsigned long i : w->acked) {
        auto it = kept.find("v" + std::to_string(i));
        ASSERT_TRUE(it != kept.end()) << key << ": acknowledged write v" << i << " of "
                                      << w->acked.size() << " is lost";
        EXPECT_EQ(it->second, i);
      }
    }
  }
}

}  // namespace
