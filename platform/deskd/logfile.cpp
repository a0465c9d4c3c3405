#include "logfile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

namespace deskd {

BoundedLog::~BoundedLog() {
  if (fd_ >= 0 && fd_ != as_fd_) ::close(fd_);
}

bool BoundedLog::open(std::string path, size_t limit, int as_fd) {
  path_ = std::move(path);
  limit_ = limit;
  if (fd_ >= 0 && fd_ != as_fd_) ::close(fd_);
  fd_ = -1;
  as_fd_ = as_fd;
  return reopen();
}

bool BoundedLog::reopen() {
  int fd = ::open(path_.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0644);
  if (fd < 0) return false;
  if (fd_ >= 0 && fd_ != as_fd_) ::close(fd_);
  if (as_fd_ >= 0) {
    // dup2 leaves the descriptor inheritable, as standard error must be.
    ::dup2(fd, as_fd_);
    ::close(fd);
    fd = as_fd_;
  }
  fd_ = fd;
  struct stat st;
  size_ = ::fstat(fd_, &st) == 0 ? static_cast<size_t>(st.st_size) : 0;
  return true;
}

void BoundedLog::rotate() {
  ::rename(path_.c_str(), (path_ + ".1").c_str());
  if (!reopen()) {
    // Without a new file nothing more is written: better than growing the old one.
    if (fd_ >= 0 && fd_ != as_fd_) ::close(fd_);
    fd_ = -1;
  }
}

void BoundedLog::write(std::string_view text) {
  if (fd_ < 0) return;
  if (as_fd_ >= 0) {
    struct stat st;
    if (::fstat(fd_, &st) == 0) size_ = static_cast<size_t>(st.st_size);
  }
  if (size_ > 0 && size_ + text.size() > limit_) rotate();
  if (fd_ < 0) return;
  while (!text.empty()) {
    ssize_t n = ::write(fd_, text.data(), text.size());
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return;
    size_ += static_cast<size_t>(n);
    text.remove_prefix(static_cast<size_t>(n));
  }
}

void BoundedLog::clear() {
  if (fd_ >= 0 && ::ftruncate(fd_, 0) == 0) size_ = 0;
  ::unlink((path_ + ".1").c_str());
}

bool RepeatFilter::admit(std::string_view text, uint64_t now_ms) {
  auto it = windows_.find(text);
  if (it != windows_.end() && now_ms - it->second.start >= kWindowMs && it->second.held == 0)
    windows_.erase(it), it = windows_.end();
  if (it == windows_.end()) {
    if (windows_.size() >= kMaxTexts) {
      // Forget the quiet texts; if every one is busy, write without limit.
      std::erase_if(windows_, [&](const auto& w) {
        return w.second.held == 0 && now_ms - w.second.start >= kWindowMs;
      });
      if (windows_.size() >= kMaxTexts) return true;
    }
    windows_.emplace(std::string(text), Window{now_ms, 1, 0});
    return true;
  }
  Window& w = it->second;
  if (now_ms - w.start >= kWindowMs) {
    // A window with held-back lines ends when expired() reports it; until
    // then the text stays held, so the count comes out in order.
    ++w.held;
    return false;
  }
  if (w.written < kBurst) {
    ++w.written;
    return true;
  }
  ++w.held;
  return false;
}

std::vector<std::string> RepeatFilter::expired(uint64_t now_ms, bool all) {
  std::vector<std::pair<uint64_t, std::string>> ended;
  for (auto it = windows_.begin(); it != windows_.end();) {
    const Window& w = it->second;
    if (all || now_ms - w.start >= kWindowMs) {
      if (w.held) ended.emplace_back(w.start, it->first + " \xE2\x80\xA6 repeated " + std::to_string(w.held) +
                                                   (w.held == 1 ? " time" : " times"));
      it = windows_.erase(it);
    } else {
      ++it;
    }
  }
  std::sort(ended.begin(), ended.end());
  std::vector<std::string> out;
  for (auto& e : ended) out.push_back(std::move(e.second));
  return out;
}

uint64_t RepeatFilter::next_expiry() const {
  uint64_t next = 0;
  for (const auto& [text, w] : windows_)
    if (w.held && (next == 0 || w.start + kWindowMs < next)) next = w.start + kWindowMs;
  return next;
}

}  // namespace deskd
