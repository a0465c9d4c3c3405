// The session server's life: programs that start together on a machine with
// no server end up sharing one.
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "machine.h"

// The host environment, copied into each probe's environment by spawn_probe.
extern char** environ;

namespace {

namespace fs = std::filesystem;

// A file that cannot be opened yields an empty string, the same as an empty file.
std::string read(const fs::path& p) {
  std::ifstream f(p, std::ios::binary);
  std::stringstream s;
  s << f.rdbuf();
  return s.str();
}

size_t count(const std::string& text, const std::string& what) {
  size_t n = 0;
  // The search restarts one past each match, so overlapping matches count: "aa" in "aaa" gives 2.
  for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
  return n;
}

// A machine directory with no server yet, removed with what is left in it.
class BareMachine {
 public:
  BareMachine() {
    char tmpl[] = "/tmp/desk-test-XXXXXX";
    // If mkdtemp fails, dir_ stays empty; the test asserts it is not.
    if (mkdtemp(tmpl)) dir_ = tmpl;
  }
  ~BareMachine() {
    // The server is stopped before the directory is removed.
    desk({"stop"});
    std::error_code ec;
    fs::remove_all(dir_, ec);
  }
  const std::string& dir() const { return dir_; }
  desktest::Result desk(std::vector<std::string> args) const {
    // Prepends the desk binary and "--machine DIR" so every command addresses this machine.
    args.insert(args.begin(), {desktest::build_bin("desk"), "--machine", dir_});
    return desktest::run_host(args);
  }
  std::string must(const std::vector<std::string>& args) const {
    auto r = desk(args);
    // EXPECT rather than ASSERT: the caller keeps going and gets the output even on failure.
    EXPECT_TRUE(r.ok()) << r.err;
    return r.out;
  }

 private:
  std::string dir_;
};

// Starts the probe straight from the host, as a program the server did not
// start, with its standard error in `err_path`.
pid_t spawn_probe(const std::string& machine, const std::string& err_path,
                  const std::vector<std::string>& args) {
  // DESK_MACHINE goes first, and any inherited one is dropped, so the probe joins this machine and
  // not one named by the host environment.
  std::vector<std::string> env_store = {"DESK_MACHINE=" + machine};
  for (char** e = environ; *e; ++e)
    if (std::string_view(*e).substr(0, 13) != "DESK_MACHINE=") env_store.push_back(*e);
  std::vector<char*> envp;
  for (auto& e : env_store) envp.push_back(e.data());
  envp.push_back(nullptr);
  std::vector<std::string> argv_store = {desktest::build_bin("w32probe")};
  argv_store.insert(argv_store.end(), args.begin(), args.end());
  std::vector<char*> argv;
  for (auto& a : argv_store) argv.push_back(a.data());
  argv.push_back(nullptr);
  posix_spawn_file_actions_t fa;
  posix_spawn_file_actions_init(&fa);
  posix_spawn_file_actions_addopen(&fa, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&fa, 1, "/dev/null", O_WRONLY, 0);
  // Standard error is truncated so the test can require it to be empty afterwards.
  posix_spawn_file_actions_addopen(&fa, 2, err_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  pid_t pid = -1;
  // A failed spawn returns -1, which the caller rejects.
  if (posix_spawn(&pid, argv[0], &fa, nullptr, argv.data(), envp.data()) != 0) pid = -1;
  posix_spawn_file_actions_destroy(&fa);
  return pid;
}

TEST(SessionServer, ProgramsStartingTogetherShareOneServer) {
  BareMachine m;
  ASSERT_FALSE(m.dir().empty());
  constexpr int kPrograms = 6;
  std::vector<pid_t> pids;
  // All probes start before any wait, so they race to start the server.
  for (int i = 0; i < kPrograms; ++i) {
    pid_t pid = spawn_probe(m.dir(), m.dir() + "/err-" + std::to_string(i) + ".txt",
                            {"trace", "up-" + std::to_string(i), "hold"});
    ASSERT_GT(pid, 0);
    pids.push_back(pid);
  }
  // Each probe has reached the server once its trace shows up, so ps sees them all.
  for (int i = 0; i < kPrograms; ++i)
    m.must({"wait", "trace", "--timeout", "20", "up-" + std::to_string(i)});

  // All of them are clients of the one server that runs.
  auto ps = nlohmann::json::parse(m.must({"--json", "ps"}));
  std::set<unsigned> listed;
  for (const auto& p : ps) listed.insert(p["pid"].get<unsigned>());
  for (pid_t pid : pids) EXPECT_TRUE(listed.count(static_cast<unsigned>(pid))) << ps.dump();
  const std::string log = read(m.dir() + "/deskd.log");
  // A single "serving machine" line means exactly one server started.
  EXPECT_EQ(count(log, "serving machine"), 1u) << log;
  EXPECT_EQ(count(log, "another session server"), 0u) << log;
  for (int i = 0; i < kPrograms; ++i)
    EXPECT_EQ(read(m.dir() + "/err-" + std::to_string(i) + ".txt"), "") << "program " << i;

  // The probes end in "hold" and sleep forever, so they are killed and reaped.
  for (pid_t pid : pids) kill(pid, SIGKILL);
  for (pid_t pid : pids) waitpid(pid, nullptr, 0);
}

}  // namespace
