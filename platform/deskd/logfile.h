// The server's own log and the machine's debug log: files of bounded size,
// and a filter that keeps one misbehaving client from filling them with the
// same line.
#pragma once
#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace deskd {

// An append-only text file that never grows past its limit: the write that
// would take it past turns the file into "<path>.1" (replacing the one kept
// before) and starts a new, empty file.
class BoundedLog {
 public:
  BoundedLog() = default;
  ~BoundedLog();
  BoundedLog(const BoundedLog&) = delete;
  BoundedLog& operator=(const BoundedLog&) = delete;

  // Opens the file for appending. With `as_fd` (2 for the server's standard
  // error) the file is put on that descriptor, which child processes
  // inherit; then the size is read from the file before each write, since
  // they write to it too.
  bool open(std::string path, size_t limit, int as_fd = -1);
  void write(std::string_view text);  // one or more whole lines
  void clear();                       // empties the file and drops the kept one
  size_t size() const { return size_; }
  const std::string& path() const { return path_; }

 private:
  bool reopen();
  void rotate();
  std::string path_;
  size_t limit_ = 0;
  int fd_ = -1;
  int as_fd_ = -1;
  size_t size_ = 0;
};

// Lets the first few copies of a line through in a window of time, counts
// the rest, and says how many were held back once the window ends.
class RepeatFilter {
 public:
  static constexpr uint64_t kWindowMs = 10000;
  static constexpr uint32_t kBurst = 3;  // copies written per window
  static constexpr size_t kMaxTexts = 64;

  // Whether `text` is written now.
  bool admit(std::string_view text, uint64_t now_ms);
  // "TEXT … repeated N times" for each window that has ended by `now_ms`
  // (every window with `all`), in the order the windows ended.
  std::vector<std::string> expired(uint64_t now_ms, bool all = false);
  // When the next window with held-back lines ends; 0 when none.
  uint64_t next_expiry() const;

 private:
  struct Window {
    uint64_t start = 0;
    uint32_t written = 0;
    uint32_t held = 0;
  };
  std::map<std::string, Window, std::less<>> windows_;
};

}  // namespace deskd
