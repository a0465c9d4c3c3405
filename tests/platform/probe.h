// Running w32probe (tests/programs/w32probe) inside a test machine.
#pragma once
#include <string>
#include <vector>

#include "machine.h"

namespace platformtest {

inline constexpr const char* kProbe = "C:\\Tests\\w32probe.exe";

// A probe started in the background; its output goes to a file in the
// machine directory.
struct Started {
  unsigned pid = 0;
  std::string out;  // host path of its standard output
};

// Starts w32probe with `args`; `run_options` go to desk run before the program.
Started start(const desktest::Machine& m, const std::vector<std::string>& args,
              const std::vector<std::string>& run_options = {});
// Runs w32probe to its end and returns what it printed.
std::string probe(const desktest::Machine& m, const std::vector<std::string>& args,
                  const std::vector<std::string>& run_options = {});
// Waits (bounded) for a started probe to end and returns what it printed.
std::string finish(const desktest::Machine& m, const Started& p);
// What a started probe printed so far.
std::string output(const Started& p);

// The lines of a text, without their line ends.
std::vector<std::string> lines(const std::string& text);

}  // namespace platformtest
