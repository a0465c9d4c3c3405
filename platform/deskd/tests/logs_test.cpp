// The server's logs stay bounded: a log file turns over at its limit and
// keeps the file before it, a line repeated in a loop is written a few times
// and then counted, and the debug output kept in memory is capped while
// debug.log has every line.
#include <sys/socket.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "client.h"
#include "logfile.h"

namespace {

namespace fs = std::filesystem;
using proto::Req;

class TempDir {
 public:
  TempDir() {
    char tmpl[] = "/tmp/desk-logs-XXXXXX";
    if (mkdtemp(tmpl)) dir_ = tmpl;
  }
  ~TempDir() {
    std::error_code ec;
    if (!dir_.empty()) fs::remove_all(dir_, ec);
  }
  const std::string& dir() const { return dir_; }

 private:
  std::string dir_;
};

std::string slurp(const fs::path& p) {
  std::ifstream f(p, std::ios::binary);
  std::stringstream s;
  s << f.rdbuf();
  return s.str();
}

size_t count(const std::string& text, const std::string& what) {
  size_t n = 0;
  for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
  return n;
}

TEST(BoundedLog, TurnsOverAtItsLimitKeepingThePreviousFile) {
  TempDir dir;
  const std::string path = dir.dir() + "/x.log";
  deskd::BoundedLog log;
  ASSERT_TRUE(log.open(path, 100));
  for (int i = 0; i < 10; ++i) log.write("line " + std::to_string(i) + " of thirty bytes....\n");
  EXPECT_LE(fs::file_size(path), 100u);
  EXPECT_LE(fs::file_size(path + ".1"), 100u);
  EXPECT_EQ(slurp(path), "line 9 of thirty bytes....\n");
  EXPECT_EQ(slurp(path + ".1").rfind("line 6 ", 0), 0u) << slurp(path + ".1");
  EXPECT_FALSE(fs::exists(path + ".2"));
  // A line longer than the limit still gets written, in a file of its own.
  log.write(std::string(150, 'x') + "\n");
  EXPECT_EQ(fs::file_size(path), 151u);
  log.clear();
  EXPECT_EQ(fs::file_size(path), 0u);
  EXPECT_FALSE(fs::exists(path + ".1"));
}

TEST(RepeatFilter, WritesABurstThenCountsUntilTheWindowEnds) {
  deskd::RepeatFilter f;
  const uint64_t t0 = 1000, window = deskd::RepeatFilter::kWindowMs;
  int written = 0;
  for (int i = 0; i < 100; ++i) written += f.admit("dropping client pid 7: bad", t0 + i);
  EXPECT_EQ(written, static_cast<int>(deskd::RepeatFilter::kBurst));
  EXPECT_TRUE(f.admit("another line", t0 + 5));
  EXPECT_EQ(f.next_expiry(), t0 + window);
  EXPECT_TRUE(f.expired(t0 + window - 1).empty());
  EXPECT_EQ(f.expired(t0 + window),
            std::vector<std::string>{"dropping client pid 7: bad \xE2\x80\xA6 repeated 97 times"});
  EXPECT_EQ(f.next_expiry(), 0u);
  // The next window starts with the next copy.
  EXPECT_TRUE(f.admit("dropping client pid 7: bad", t0 + window + 1));
  EXPECT_TRUE(f.admit("dropping client pid 7: bad", t0 + window + 2));
  EXPECT_TRUE(f.expired(0, true).empty()) << "nothing held back";
  // At the end every count comes out, in the order the windows began.
  for (int i = 0; i < 5; ++i) f.admit("b", 50000), f.admit("a", 50001);
  EXPECT_EQ(f.expired(50002, true),
            (std::vector<std::string>{"b \xE2\x80\xA6 repeated 2 times", "a \xE2\x80\xA6 repeated 2 times"}));
}

bool hello(proto::Channel& ch) {
  proto::hello_req q;
  q.version = proto::kVersion;
  q.kind = 1;
  q.image = "logs_test";
  return ch.call<Req::hello>(q) == 0;
}

void shutdown_and_wait(proto::Channel& ch) {
  ch.call<Req::shutdown>({0});
  char c;
  while (read(ch.socket(), &c, 1) > 0) {
  }
}

TEST(ServerLogs, AClientFailingInALoopIsLoggedAFewTimesAndCounted) {
  TempDir dir;
  std::string error;
  proto::Channel control;
  ASSERT_TRUE(control.open(dir.dir(), true, error)) << error;
  ASSERT_TRUE(hello(control));
  constexpr int kTries = 500;
  for (int i = 0; i < kTries; ++i) {
    proto::Channel bad;
    ASSERT_TRUE(bad.open(dir.dir(), false, error)) << error;
    const uint32_t frame[4] = {2, 0, 0, 0};  // shorter than its own header
    ASSERT_EQ(send(bad.socket(), frame, sizeof frame, MSG_NOSIGNAL), static_cast<ssize_t>(sizeof frame));
    char c;
    while (read(bad.socket(), &c, 1) > 0) {
    }
  }
  shutdown_and_wait(control);
  const std::string log = slurp(dir.dir() + "/deskd.log");
  EXPECT_EQ(count(log, "malformed frame length\n"), deskd::RepeatFilter::kBurst) << log;
  EXPECT_EQ(count(log, "malformed frame length \xE2\x80\xA6 repeated " +
                           std::to_string(kTries - deskd::RepeatFilter::kBurst) + " times\n"),
            1u)
      << log;
}

TEST(ServerLogs, DebugOutputKeptInMemoryIsCappedAndTheFileHasEveryLine) {
  TempDir dir;
  std::string error;
  proto::Channel ch;
  ASSERT_TRUE(ch.open(dir.dir(), true, error)) << error;
  ASSERT_TRUE(hello(ch));
  constexpr int kLines = 3000;
  for (int i = 0; i < kLines; ++i) ch.post<Req::debug_output>({"line " + std::to_string(i)});
  proto::trace_read_rep rep;
  ASSERT_EQ(ch.call<Req::trace_read>({0, 0, 0}, rep), 0u);
  ASSERT_FALSE(rep.entries.empty());
  EXPECT_LT(rep.entries.size(), static_cast<size_t>(kLines));
  EXPECT_GE(rep.entries.size(), 500u);
  EXPECT_EQ(rep.entries.back().text, "line " + std::to_string(kLines - 1)) << "the newest lines stay";

  // Long lines count by their size: a few of the longest fill it.
  for (int i = 0; i < 40; ++i) ch.post<Req::debug_output>({std::string(65536, 'a' + i % 26)});
  rep = {};
  ASSERT_EQ(ch.call<Req::trace_read>({0, 0, 0}, rep), 0u);
  size_t bytes = 0;
  for (const auto& e : rep.entries) bytes += e.text.size();
  EXPECT_LE(bytes, 256u << 10);
  EXPECT_EQ(rep.entries.back().text.size(), 65536u);

  shutdown_and_wait(ch);
  const std::string log = slurp(dir.dir() + "/debug.log");
  EXPECT_EQ(count(log, "] line "), static_cast<size_t>(kLines));
}

}  // namespace
