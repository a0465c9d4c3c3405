#include "client.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#ifndef DESKD_BUILD_PATH
#define DESKD_BUILD_PATH ""
#endif

namespace proto {

std::string server_binary() {
  if (const char* s = std::getenv("DESK_SERVER"); s && *s) return s;
  if (*DESKD_BUILD_PATH && access(DESKD_BUILD_PATH, X_OK) == 0) return DESKD_BUILD_PATH;
  char self[4096];
  ssize_t n = readlink("/proc/self/exe", self, sizeof self - 1);
  if (n > 0) {
    std::string p(self, static_cast<size_t>(n));
    return p.substr(0, p.rfind('/') + 1) + "deskd";
  }
  return "deskd";
}

namespace {

class Fd {
 public:
  explicit Fd(int fd = -1) : fd_(fd) {}
  ~Fd() {
    if (fd_ >= 0) ::close(fd_);
  }
  Fd(const Fd&) = delete;
  Fd& operator=(const Fd&) = delete;
  int get() const { return fd_; }
  int release() {
    int f = fd_;
    fd_ = -1;
    return f;
  }

 private:
  int fd_;
};

// Returns a connected socket, or -1 with errno set.
int connect_socket(const std::string& path) {
  sockaddr_un addr{};
  addr.sun_family = AF_UNIX;
  if (path.size() >= sizeof addr.sun_path) {
    errno = ENAMETOOLONG;
    return -1;
  }
  std::memcpy(addr.sun_path, path.c_str(), path.size() + 1);
  Fd s(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0));
  if (s.get() < 0) return -1;
  if (::connect(s.get(), reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) return -1;
  return s.release();
}

// Creates the machine directory and whatever of its path is missing (the
// default one, ~/.desk/machine, has a parent that a new home lacks). Every
// folder made here is private, like the machine itself.
bool make_machine_dir(const std::string& machine, std::string& error) {
  for (size_t at = 1; at <= machine.size(); ++at) {
    if (at < machine.size() && machine[at] != '/') continue;
    std::string part = machine.substr(0, at);
    if (mkdir(part.c_str(), 0700) == 0 || errno == EEXIST) continue;
    error = "cannot create machine directory " + machine + ": " + part + ": " + std::strerror(errno);
    return false;
  }
  struct stat st;
  int err = stat(machine.c_str(), &st) != 0 ? errno : S_ISDIR(st.st_mode) ? 0 : ENOTDIR;
  if (err) error = "cannot create machine directory " + machine + ": " + std::strerror(err);
  return err == 0;
}

// Starts deskd for the machine, detached from this process, and waits until
// it listens (it closes the pipe then) or fails (the pipe closes too).
bool start_server(const std::string& machine, std::string& error) {
  std::string bin = server_binary();
  if (access(bin.c_str(), X_OK) != 0) {
    error = "cannot start the session server: " + bin + ": " + std::strerror(errno);
    return false;
  }
  int pipefd[2];
  if (pipe2(pipefd, O_CLOEXEC) != 0) {
    error = std::string("pipe: ") + std::strerror(errno);
    return false;
  }
  pid_t child = fork();
  if (child < 0) {
    error = std::string("fork: ") + std::strerror(errno);
    ::close(pipefd[0]);
    ::close(pipefd[1]);
    return false;
  }
  if (child == 0) {
    setsid();
    if (fork() != 0) _exit(0);
    ::close(pipefd[0]);
    int devnull = open("/dev/null", O_RDWR);
    if (devnull >= 0) {
      dup2(devnull, 0);
      dup2(devnull, 1);
      dup2(devnull, 2);
    }
    fcntl(pipefd[1], F_SETFD, 0);
    std::string ready = std::to_string(pipefd[1]);
    execl(bin.c_str(), "deskd", "--machine", machine.c_str(), "--ready-fd", ready.c_str(),
          static_cast<char*>(nullptr));
    _exit(127);
  }
  ::close(pipefd[1]);
  int st;
  waitpid(child, &st, 0);
  char c;
  ssize_t n;
  do n = read(pipefd[0], &c, 1);
  while (n < 0 && errno == EINTR);
  ::close(pipefd[0]);
  if (n != 1) {
    error = "the session server did not start; see " + machine + "/deskd.log";
    return false;
  }
  return true;
}

}  // namespace

Channel::~Channel() { close(); }

void Channel::close() {
  if (sock_ >= 0) ::close(sock_);
  sock_ = -1;
  in_len_ = 0;
}

void Channel::close_fd(int fd) { ::close(fd); }

bool Channel::open(const std::string& machine, bool autostart, std::string& error) {
  close();
  no_server_ = false;
  trace_ = trace_enabled();
  std::string sock_path = machine + "/socket";
  if (sock_path.size() >= sizeof(sockaddr_un{}.sun_path)) {
    error = "machine directory path is too long for its socket: " + machine;
    return false;
  }
  int s = connect_socket(sock_path);
  if (s < 0 && autostart) {
    // Serialise starters: two clients starting at once end up with one server.
    if (!make_machine_dir(machine, error)) return false;
    Fd lock(::open((machine + "/.start.lock").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600));
    if (lock.get() < 0 || flock(lock.get(), LOCK_EX) != 0) {
      error = "cannot lock machine directory " + machine + ": " + std::strerror(errno);
      return false;
    }
    s = connect_socket(sock_path);
    if (s < 0) {
      if (!start_server(machine, error)) return false;
      s = connect_socket(sock_path);
    }
  }
  if (s < 0) {
    // No socket, or one that nobody listens on: the machine is simply not
    // running. Anything else (not a directory, no permission) is a fault.
    no_server_ = errno == ENOENT || errno == ECONNREFUSED;
    error = (no_server_ ? "no session server for machine " : "cannot use machine directory ") + machine +
            ": " + std::strerror(errno);
    return false;
  }
  sock_ = s;
  seq_ = 0;
  return true;
}

// A reply is usually read with one call: as much as has arrived goes into
// the buffer, and only a reply longer than that needs more reads.
uint32_t Channel::receive(std::vector<int>& fds) {
  constexpr size_t kChunk = 4096;
  size_t have = in_len_;
  size_t want = sizeof(ReplyHeader);
  ReplyHeader h{};
  for (;;) {
    if (have >= sizeof h) {
      std::memcpy(&h, in_.data(), sizeof h);
      if (h.length < sizeof h || h.length > kMaxFrame) break;
      want = h.length;
      if (have >= want) break;
    }
    if (in_.size() < std::max(want, kChunk)) in_.resize(std::max(want, kChunk));
    ssize_t got = sock_ < 0 ? -1 : recv_some(sock_, in_.data() + have, in_.size() - have, &fds);
    if (got <= 0) break;
    have += static_cast<size_t>(got);
  }
  if (have < sizeof h || h.length < sizeof h || h.length > kMaxFrame || have < h.length ||
      h.seq != seq_) {
    close();
    return kErrorDisconnected;
  }
  body_.assign(in_.begin() + sizeof h, in_.begin() + h.length);
  // Only one call is answered at a time, so nothing should follow; what
  // does is kept for the next reply rather than lost.
  in_len_ = have - h.length;
  if (in_len_) std::memmove(in_.data(), in_.data() + h.length, in_len_);
  return h.status;
}

void Channel::trace_out(const char* name, const std::string& text) {
  std::fprintf(stderr, "[%d] -> %s %s\n", static_cast<int>(getpid()), name, text.c_str());
}

void Channel::trace_in(const char* name, uint32_t status, const std::string& text) {
  std::fprintf(stderr, "[%d] <- %s status=%u %s\n", static_cast<int>(getpid()), name, status,
               text.c_str());
}

}  // namespace proto
