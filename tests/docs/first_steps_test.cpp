// The pages a newcomer follows stay true: the commands of "First steps" and
// the hints scripts/run.sh prints run, in the order written, on a fresh
// machine, as a person types them into a shell.
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include <gtest/gtest.h>

#include "machine.h"

namespace {

namespace fs = std::filesystem;

std::string slurp(const fs::path& p) {
  std::ifstream f(p);
  std::stringstream s;
  s << f.rdbuf();
  return s.str();
}

// The lines of the page's ```sh blocks, in order.
std::string page_commands(const std::string& page) {
  std::istringstream in(page);
  std::string line, out;
  bool inside = false;
  while (std::getline(in, line)) {
    if (line.rfind("```", 0) == 0) {
      inside = !inside && line == "```sh";
      continue;
    }
    if (inside) out += line + "\n";
  }
  return out;
}

// The commands run.sh suggests once KrMnt runs: the lines of its closing
// text that start with a command, without their comments.
std::string hint_commands(const std::string& script) {
  std::istringstream in(script.substr(script.find("try:")));
  std::string line, out;
  while (std::getline(in, line)) {
    if (line.rfind("  desk ", 0) != 0 && line.rfind("  main=", 0) != 0 && line.rfind("  viewer=", 0) != 0) continue;
    if (size_t hash = line.find("  #", 2); hash != std::string::npos) line.resize(hash);
    for (size_t at = line.find("\\$"); at != std::string::npos; at = line.find("\\$", at)) line.erase(at, 1);
    line.erase(0, line.find_first_not_of(' '));
    line.erase(line.find_last_not_of(' ') + 1);
    out += line + "\n";
  }
  return out;
}

// A new home with no machine in it: the commands run there with the build's
// tools first on PATH, as the page tells a person to set up.
class NewHome : public ::testing::Test {
 protected:
  void SetUp() override {
    char tmpl[] = "/tmp/desk-steps-XXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    home_ = tmpl;
  }
  void TearDown() override {
    desktest::run_host({desktest::build_bin("desk"), "--machine", machine(), "stop"});
    std::error_code ec;
    fs::remove_all(home_, ec);
  }
  std::string machine() const { return home_ + "/.desk/machine"; }
  desktest::Result shell(const std::string& commands) const {
    const char* path = getenv("PATH");
    std::string script = "set -euo pipefail -x\ncd '" + home_ + "'\n" + commands;
    return desktest::run_host({"/usr/bin/env", "-u", "DESK_MACHINE", "HOME=" + home_,
                               "PATH=" + desktest::build_bin("") + ":" + (path ? path : "/usr/bin:/bin"),
                               "/bin/bash", "-c", script});
  }
  std::string home_;
};

TEST_F(NewHome, EveryCommandOfFirstStepsRuns) {
  std::string commands = page_commands(slurp(DESK_SOURCE_DIR "/docs/getting-started.md"));
  ASSERT_NE(commands.find("desk menu choose \"Camera Frequency\" 60Hz"), std::string::npos) << commands;
  desktest::Result r = shell(commands);
  EXPECT_EQ(r.status, 0) << r.out << r.err;
  // What the page says the commands leave behind.
  EXPECT_GT(fs::file_size(home_ + "/zoom-panel.png"), 0u);
  EXPECT_GT(fs::file_size(home_ + "/picture.png"), 0u);
  EXPECT_NE(r.out.find("chose \"Exit\" (32772)"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find(": stopped session server "), std::string::npos) << r.out;
}

TEST_F(NewHome, TheHintsOfTheRunScriptWorkAsTyped) {
  std::string hints = hint_commands(slurp(DESK_SOURCE_DIR "/scripts/run.sh"));
  ASSERT_NE(hints.find("desk tray click --right && desk menu\n"), std::string::npos) << hints;
  // The state run.sh leaves: the default machine with KrMnt and its icon.
  desktest::Result r = shell("desk start\ndesk run 'C:\\Program Files\\KarstCam\\KrMnt.exe'\ndesk wait tray\n" + hints);
  EXPECT_EQ(r.status, 0) << r.out << r.err;
  EXPECT_GT(fs::file_size(home_ + "/picture.png"), 0u);
}

}  // namespace
