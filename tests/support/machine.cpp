/*
 * Runs host programs with captured output and drives one emulated machine through the desk command
 * line. run_host spawns a process with its stdout and stderr on pipes and collects both until each
 * closes. Machine prefixes every call with desk --machine DIR and sets DESK_MACHINE; must turns a
 * failed command into a test failure plus an exception, and the file, run and trace helpers are
 * built on must. The constructor creates the directory and starts the machine. The destructor
 * stops it, prints deskd.log if the test failed, and deletes the directory.
 */
#include "machine.h"

#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

extern char** environ;

namespace desktest {

std::string build_bin(std::string_view name) { return std::string(DESK_BUILD_BIN) + "/" + std::string(name); }

Result run_host(const std::vector<std::string>& argv, const std::vector<std::string>& env_add) {
  Result r;
  int out[2], err[2];
  // O_CLOEXEC keeps the pipe ends out of the child. The dup2 actions give the child its own copies
  // on fds 1 and 2, which dup2 leaves inheritable. If this fails, the result keeps status -1 and
  // empty output.
  if (pipe2(out, O_CLOEXEC) != 0 || pipe2(err, O_CLOEXEC) != 0) return r;
  posix_spawn_file_actions_t fa;
  posix_spawn_file_actions_init(&fa);
  posix_spawn_file_actions_adddup2(&fa, out[1], 1);
  posix_spawn_file_actions_adddup2(&fa, err[1], 2);
  // The child reads stdin from /dev/null, so it can never wait on terminal input.
  posix_spawn_file_actions_addopen(&fa, 0, "/dev/null", O_RDONLY, 0);
  std::vector<std::string> env_store;
  // The child gets the whole current environment with env_add appended after it.
  for (char** e = environ; *e; ++e) env_store.push_back(*e);
  for (auto& e : env_add) env_store.push_back(e);
  std::vector<char*> envp, args;
  for (auto& e : env_store) envp.push_back(e.data());
  envp.push_back(nullptr);
  // posix_spawn wants non-const char*, so argv is copied. These strings must stay alive until the
  // spawn returns.
  std::vector<std::string> argv_store = argv;
  for (auto& a : argv_store) args.push_back(a.data());
  args.push_back(nullptr);
  pid_t pid;
  // This is posix_spawn, not posix_spawnp, so argv[0] must be a path, as build_bin gives.
  int rc = posix_spawn(&pid, args[0], &fa, nullptr, args.data(), envp.data());
  posix_spawn_file_actions_destroy(&fa);
  // The parent must drop its write ends; otherwise read never sees end-of-file and the loop below
  // never ends.
  close(out[1]);
  close(err[1]);
  if (rc == 0) {
    // Polling both pipes avoids a deadlock when the child fills one pipe while the parent is
    // blocked reading the other.
    pollfd fds[2] = {{out[0], POLLIN, 0}, {err[0], POLLIN, 0}};
    int open_fds = 2;
    char buf[65536];
    while (open_fds > 0) {
      if (poll(fds, 2, -1) < 0) break;
      for (int i = 0; i < 2; ++i) {
        // POLLHUP is handled too, so a closed pipe gets read, returns 0 and is retired.
        if (fds[i].fd < 0 || !(fds[i].revents & (POLLIN | POLLHUP))) continue;
        ssize_t n = read(fds[i].fd, buf, sizeof buf);
        if (n <= 0) {
          fds[i].fd = -1;
          --open_fds;
        } else {
          (i == 0 ? r.out : r.err).append(buf, static_cast<size_t>(n));
        }
      }
    }
    int st;
    waitpid(pid, &st, 0);
    // A child killed by a signal reports 128 plus the signal number, as a shell does; SIGKILL (9)
    // gives 137. Only a clean exit 0 makes ok() true.
    r.status = WIFEXITED(st) ? WEXITSTATUS(st) : 128 + WTERMSIG(st);
  } else {
    // posix_spawn returns the error number itself rather than setting errno.
    r.err = std::string("cannot start ") + argv[0] + ": " + std::strerror(rc);
  }
  close(out[0]);
  close(err[0]);
  return r;
}

Machine::Machine(bool manual_clock) {
  char tmpl[] = "/tmp/desk-test-XXXXXX";
  // mkdtemp replaces the XXXXXX in tmpl in place, and dir_ takes the created name.
  if (!mkdtemp(tmpl)) throw std::runtime_error("mkdtemp failed");
  dir_ = tmpl;
  must({"start", "--clock", manual_clock ? "manual" : "real"});
}

Machine::~Machine() {
  // Uses desk, not must, so a failed stop is ignored and the destructor never throws.
  desk({"stop"});
  // What the server and the programs said (sanitizer reports included) is
  // the first thing wanted when a test fails.
  if (::testing::Test::HasFailure()) {
    std::ifstream log(dir_ + "/deskd.log");
    std::stringstream text;
    text << log.rdbuf();
    if (!text.str().empty()) std::fprintf(stderr, "---- %s/deskd.log ----\n%s\n", dir_.c_str(), text.str().c_str());
  }
  std::error_code ec;
  // The error_code overload makes a failed removal quiet instead of throwing.
  std::filesystem::remove_all(dir_, ec);
}

Result Machine::desk(const std::vector<std::string>& args) const {
  std::vector<std::string> argv = {build_bin("desk"), "--machine", dir_};
  argv.insert(argv.end(), args.begin(), args.end());
  return run_host(argv, {"DESK_MACHINE=" + dir_});
}

std::string Machine::must(const std::vector<std::string>& args) const {
  Result r = desk(args);
  if (!r.ok()) {
    std::string cmd = "desk";
    for (auto& a : args) cmd += " " + a;
    // Records the failure with the status and both outputs. The exception then unwinds out of the
    // test body.
    ADD_FAILURE() << cmd << " failed (" << r.status << "): " << r.err << r.out;
    throw std::runtime_error(cmd + " failed");
  }
  return r.out;
}

std::string Machine::host(std::string_view winpath) const {
  std::string out = must({"path", std::string(winpath)});
  while (!out.empty() && (out.back() == '\n' || out.back() == '\r')) out.pop_back();
  return out;
}

void Machine::write_file(std::string_view winpath, std::string_view text) const {
  std::filesystem::path p = host(winpath);
  // Creates missing folders so a file can be written into a fresh path of the machine.
  std::filesystem::create_directories(p.parent_path());
  std::ofstream f(p, std::ios::binary);
  f << text;
}

std::string Machine::read_file(std::string_view winpath) const {
  std::ifstream f(host(winpath), std::ios::binary);
  std::stringstream s;
  s << f.rdbuf();
  return s.str();
}

unsigned Machine::run(const std::vector<std::string>& args) const {
  std::vector<std::string> a = {"run"};
  a.insert(a.end(), args.begin(), args.end());
  // desk run prints the process id. stoul throws if the output does not start with a number.
  return static_cast<unsigned>(std::stoul(must(a)));
}

std::vector<std::string> Machine::trace(unsigned pid) const {
  std::vector<std::string> a = {"--json", "trace"};
  // A pid of 0 means every process, so no --pid is passed.
  if (pid) {
    a.push_back("--pid");
    a.push_back(std::to_string(pid));
  }
  auto j = nlohmann::json::parse(must(a));
  std::vector<std::string> lines;
  // Expects a JSON array of objects. at() throws if an entry has no "text".
  for (auto& e : j) lines.push_back(e.at("text").get<std::string>());
  return lines;
}

Printed read_printed(const std::string& path) {
  Printed p;
  std::ifstream f(path);
  std::string line;
  while (std::getline(f, line)) {
    p.text += line + "\n";
    auto eq = line.find('=');
    // Splits at the first '=', so a value may contain '='. A repeated name keeps its last value,
    // and a line without '=' appears only in text.
    if (eq != std::string::npos) p.values[line.substr(0, eq)] = line.substr(eq + 1);
  }
  return p;
}

std::map<std::string, double> read_figures(const std::string& path) {
  std::map<std::string, double> v;
  // A value that is not a number becomes 0.
  for (const auto& [name, value] : read_printed(path).values) v[name] = std::strtod(value.c_str(), nullptr);
  return v;
}

}  // namespace desktest
