// A fresh emulated machine for a system test: its own directory, the manual
// clock, and `desk` to drive it the way a user would.
#pragma once
#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace desktest {

struct Result {
  int status = -1;  // exit code of the command
  std::string out, err;
  bool ok() const { return status == 0; }
};

class Machine {
 public:
  // Creates the machine directory, starts its server and sets the clock.
  explicit Machine(bool manual_clock = true);
  ~Machine();  // ends every process of the machine and removes it
  Machine(const Machine&) = delete;
  Machine& operator=(const Machine&) = delete;

  const std::string& dir() const { return dir_; }
  // Runs `desk --machine DIR args...` and captures what it prints.
  Result desk(const std::vector<std::string>& args) const;
  // Like desk(), but a failure ends the test with the command's message.
  std::string must(const std::vector<std::string>& args) const;
  // Host path of a Windows path of this machine.
  std::string host(std::string_view winpath) const;
  void write_file(std::string_view winpath, std::string_view text) const;
  std::string read_file(std::string_view winpath) const;
  // Starts a program; returns its process id.
  unsigned run(const std::vector<std::string>& args) const;
  // The debug output's texts, in order (all processes, or one).
  std::vector<std::string> trace(unsigned pid = 0) const;

 private:
  std::string dir_;
};

// Runs a host program with captured output and environment additions.
Result run_host(const std::vector<std::string>& argv, const std::vector<std::string>& env = {});
// What a program of the machine printed: its whole text, and the last value
// of each name given in a "name=value" line.
struct Printed {
  std::map<std::string, std::string> values;
  std::string text;
};
Printed read_printed(const std::string& path);
// The "name=number" lines a benchmark program of the machine printed.
std::map<std::string, double> read_figures(const std::string& path);
// Path of a program in the build's bin directory.
std::string build_bin(std::string_view name);

}  // namespace desktest
