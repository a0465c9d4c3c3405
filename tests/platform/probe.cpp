/*
 * Runs w32probe through the machine with its standard output sent to a numbered file in the
 * machine directory, then waits for exit and reads that file back. output() can read the file
 * while the probe still runs, and lines() splits the result for line-by-line comparison.
 */
#include "probe.h"

#include <atomic>
#include <fstream>
#include <sstream>

namespace platformtest {

namespace {
// Numbers each started probe so concurrent starts never share an output file.
std::atomic<unsigned> g_outputs{0};
}

Started start(const desktest::Machine& m, const std::vector<std::string>& args,
              const std::vector<std::string>& run_options) {
  Started s;
  s.out = m.dir() + "/probe-out-" + std::to_string(++g_outputs) + ".txt";
  std::vector<std::string> a = {"--stdout", s.out};
  a.insert(a.end(), run_options.begin(), run_options.end());
  a.push_back(kProbe);
  a.insert(a.end(), args.begin(), args.end());
  s.pid = m.run(a);
  return s;
}

std::string probe(const desktest::Machine& m, const std::vector<std::string>& args,
                  const std::vector<std::string>& run_options) {
  return finish(m, start(m, args, run_options));
}

std::string finish(const desktest::Machine& m, const Started& p) {
  m.must({"wait", "exit", "--timeout", "20", std::to_string(p.pid)});
  return output(p);
}

std::string output(const Started& p) {
  std::ifstream f(p.out, std::ios::binary);
  std::stringstream s;
  s << f.rdbuf();
  return s.str();
}

std::vector<std::string> lines(const std::string& text) {
  std::vector<std::string> out;
  std::istringstream s(text);
  std::string line;
  while (std::getline(s, line)) {
    // Drops a CR so CRLF output compares equal to plain lines.
    if (!line.empty() && line.back() == '\r') line.pop_back();
    out.push_back(line);
  }
  return out;
}

}  // namespace platformtest
