// The event loop: the listening socket, client connections, framing, child
// processes and the two timer queues (machine clock and real time).
#include "server.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/epoll.h>
#include <sys/file.h>
#include <sys/signalfd.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cstdarg>
#include <cstring>

namespace deskd {

namespace {
constexpr uint32_t ERROR_INVALID_FUNCTION = 1;
constexpr uint32_t ERROR_INVALID_PARAMETER = 87;
constexpr uint32_t ERROR_ACCESS_DENIED = 5;
constexpr size_t kMaxQueuedReplyBytes = 64u << 20;  // a client that never reads is dropped
// Each log is kept to this size, with the file before it as "<name>.1".
constexpr size_t kServerLogLimit = 1u << 20;
constexpr size_t kDebugLogLimit = 4u << 20;
}  // namespace

Section::~Section() {
  if (fd >= 0) ::close(fd);
}

Server::Server(Options opt) : opt_(std::move(opt)), machine_(opt_.machine) {
  // Standard error becomes the log, so the programs started here write to it too.
  server_log_.open(machine_.path("deskd.log"), kServerLogLimit, STDERR_FILENO);
}

Server::~Server() {
  for (auto& [id, c] : conns_) {
    ::close(c->fd);
    for (auto& o : c->out)
      for (int fd : o.fds) ::close(fd);
  }
  if (listen_fd_ >= 0) ::close(listen_fd_);
  if (epoll_fd_ >= 0) ::close(epoll_fd_);
  if (signal_fd_ >= 0) ::close(signal_fd_);
}

void Server::log(const char* fmt, ...) {
  char buf[2048];
  va_list ap;
  va_start(ap, fmt);
  std::vsnprintf(buf, sizeof buf, fmt, ap);
  va_end(ap);
  // A client that misbehaves in a loop must not fill the disk with one line.
  flush_repeated_lines(false);
  if (repeats_.admit(buf, real_ms())) return write_log_line(buf);
  arm_repeat_timer();
}

// The count of held-back lines is written when their window ends, even if
// nothing else is logged by then.
void Server::arm_repeat_timer() {
  if (repeat_timer_ || !repeats_.next_expiry()) return;
  repeat_timer_ = schedule_real(repeats_.next_expiry(), [this] {
    repeat_timer_ = 0;
    flush_repeated_lines(false);
    arm_repeat_timer();
  });
}

void Server::flush_repeated_lines(bool all) {
  for (const auto& line : repeats_.expired(real_ms(), all)) write_log_line(line);
}

void Server::write_log_line(std::string_view text) {
  timespec ts;
  clock_gettime(CLOCK_REALTIME, &ts);
  tm t;
  localtime_r(&ts.tv_sec, &t);
  char prefix[64];
  std::snprintf(prefix, sizeof prefix, "%02d:%02d:%02d.%03ld deskd[%d]: ", t.tm_hour, t.tm_min,
                t.tm_sec, ts.tv_nsec / 1000000, static_cast<int>(getpid()));
  std::string line = prefix;
  line += text;
  line += '\n';
  server_log_.write(line);
}

uint64_t Server::real_ms() {
  timespec ts;
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return static_cast<uint64_t>(ts.tv_sec) * 1000 + static_cast<uint64_t>(ts.tv_nsec) / 1000000;
}

bool Server::listen_socket(std::string& error) {
  std::string path = machine_.path("socket");
  sockaddr_un addr{};
  addr.sun_family = AF_UNIX;
  if (path.size() >= sizeof addr.sun_path) {
    error = "socket path too long: " + path;
    return false;
  }
  std::memcpy(addr.sun_path, path.c_str(), path.size() + 1);
  unlink(path.c_str());  // we hold the server lock, so a socket left here is stale
  listen_fd_ = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
  if (listen_fd_ < 0 || bind(listen_fd_, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 ||
      chmod(path.c_str(), 0600) != 0 || listen(listen_fd_, 64) != 0) {
    error = "cannot listen on " + path + ": " + std::strerror(errno);
    return false;
  }
  return true;
}

int Server::run() {
  std::string error;
  if (!machine_.ensure(error) || !machine_.load_settings(error)) {
    log("%s", error.c_str());
    return 1;
  }
  // One server per machine: the lock lives as long as this process.
  int lock = ::open(machine_.path("deskd.lock").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
  // A server that is shutting down may still hold it for a moment.
  bool locked = false;
  for (int i = 0; lock >= 0 && i < 500 && !locked; ++i) {
    locked = flock(lock, LOCK_EX | LOCK_NB) == 0;
    if (!locked) usleep(10000);
  }
  if (!locked) {
    log("another session server runs for %s", machine_.dir().c_str());
    return 2;
  }
  manual_ = machine_.settings.manual_clock;
  manual_now_ = 0;
  real_offset_ = -static_cast<int64_t>(real_ms());
  timespec wall;
  clock_gettime(CLOCK_REALTIME, &wall);
  wall_start_ms_ = static_cast<int64_t>(wall.tv_sec) * 1000 + wall.tv_nsec / 1000000;
  open_registry();
  if (!opt_.manifest.empty()) machine_.install_manifest(opt_.manifest, problems_);
  debug_log_.open(machine_.path("debug.log"), kDebugLogLimit);

  sigset_t mask;
  sigemptyset(&mask);
  sigaddset(&mask, SIGCHLD);
  sigaddset(&mask, SIGTERM);
  sigaddset(&mask, SIGINT);
  sigprocmask(SIG_BLOCK, &mask, nullptr);
  signal(SIGPIPE, SIG_IGN);
  signal_fd_ = signalfd(-1, &mask, SFD_CLOEXEC | SFD_NONBLOCK);
  epoll_fd_ = epoll_create1(EPOLL_CLOEXEC);
  if (signal_fd_ < 0 || epoll_fd_ < 0 || !listen_socket(error)) {
    log("%s", error.empty() ? std::strerror(errno) : error.c_str());
    return 1;
  }
  epoll_event ev{};
  ev.events = EPOLLIN;
  ev.data.u64 = 0;
  epoll_ctl(epoll_fd_, EPOLL_CTL_ADD, listen_fd_, &ev);
  ev.data.u64 = 1;
  epoll_ctl(epoll_fd_, EPOLL_CTL_ADD, signal_fd_, &ev);
  log("serving machine %s (clock %s)", machine_.dir().c_str(), manual_ ? "manual" : "real");
  for (auto& p : problems_) log("problem: %s", p.c_str());
  if (opt_.ready_fd >= 0) {
    (void)!write(opt_.ready_fd, "R", 1);
    ::close(opt_.ready_fd);
  }
  last_client_gone_ = real_ms();

  while (!quit_) {
    epoll_event events[64];
    int n = epoll_wait(epoll_fd_, events, 64, next_timeout_ms());
    if (n < 0 && errno != EINTR) {
      log("epoll: %s", std::strerror(errno));
      break;
    }
    for (int i = 0; i < n; ++i) {
      uint64_t tag = events[i].data.u64;
      if (tag == 0) {
        accept_clients();
      } else if (tag == 1) {
        signalfd_siginfo si;
        while (read(signal_fd_, &si, sizeof si) == sizeof si) {
          if (si.ssi_signo == SIGCHLD)
            reap_children();
          else
            quit_ = true;
        }
      } else if (Connection* c = find_conn(tag)) {
        if (events[i].events & EPOLLOUT) flush(*c);
        if ((c = find_conn(tag)) && (events[i].events & (EPOLLIN | EPOLLHUP | EPOLLERR)))
          read_client(*c);
      }
    }
    run_due();
    drop_dead();
    pump();
    drop_dead();
    if (!opt_.persistent && conns_.empty()) {
      bool children = false;
      for (auto& [pid, p] : processes_) children |= p->spawned && !p->exited;
      if (!children && real_ms() - last_client_gone_ >= static_cast<uint64_t>(opt_.linger_ms))
        quit_ = true;
    }
  }
  log("session server ends");
  close_registry();
  flush_repeated_lines(true);
  ::close(lock);
  unlink(machine_.path("socket").c_str());
  return 0;
}

int Server::next_timeout_ms() const {
  uint64_t now = real_ms();
  uint64_t wait = 1000;
  if (!real_timers_.empty()) {
    uint64_t due = real_timers_.begin()->due;
    wait = std::min<uint64_t>(wait, due > now ? due - now : 0);
  }
  if (!manual_ && !timers_.empty()) {
    Clock due = timers_.begin()->due, t = this->now();
    wait = std::min<uint64_t>(wait, due > t ? due - t : 0);
  }
  if (!opt_.persistent && conns_.empty()) wait = std::min<uint64_t>(wait, 100);
  return static_cast<int>(wait);
}

Connection* Server::find_conn(uint64_t id) {
  auto it = conns_.find(id);
  return it == conns_.end() ? nullptr : it->second.get();
}

void Server::accept_clients() {
  for (;;) {
    int fd = accept4(listen_fd_, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
    if (fd < 0) return;
    ucred cred{};
    socklen_t len = sizeof cred;
    if (getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &cred, &len) != 0 || cred.uid != getuid()) {
      log("refused a peer of another user (uid %u)", static_cast<unsigned>(cred.uid));
      ::close(fd);
      continue;
    }
    auto c = std::make_unique<Connection>();
    c->fd = fd;
    c->id = next_conn_id_++ + 1;  // 0 and 1 tag the listener and the signals
    c->pid = static_cast<uint32_t>(cred.pid);
    epoll_event ev{};
    ev.events = EPOLLIN;
    ev.data.u64 = c->id;
    epoll_ctl(epoll_fd_, EPOLL_CTL_ADD, fd, &ev);
    by_fd_[fd] = c.get();
    conns_[c->id] = std::move(c);
  }
}

void Server::read_client(Connection& c, bool to_end) {
  if (c.dead) return;
  uint8_t buf[65536];
  for (;;) {
    ssize_t n = recv(c.fd, buf, sizeof buf, 0);
    if (n == 0) return drop(c, nullptr);
    if (n < 0) {
      if (errno == EAGAIN || errno == EWOULDBLOCK) break;
      if (errno == EINTR) continue;
      return drop(c, nullptr);
    }
    c.in.insert(c.in.end(), buf, buf + n);
    // Frames are handled as they complete.
    size_t off = 0;
    while (c.in.size() - off >= sizeof(proto::RequestHeader)) {
      proto::RequestHeader h;
      std::memcpy(&h, c.in.data() + off, sizeof h);
      if (h.length < sizeof h || h.length > proto::kMaxFrame) {
        c.in.clear();
        return drop(c, "malformed frame length");
      }
      if (c.in.size() - off < h.length) break;
      uint64_t id = c.id;
      handle_frame(c, h, std::span<const uint8_t>(c.in.data() + off + sizeof h, h.length - sizeof h));
      if (!find_conn(id) || c.closing) return;
      if (c.hangup) return drop(c, "protocol version mismatch");
      if (c.dead) return;  // the loop closes it
      // Connections that failed while this request was answered go now, so
      // that the next request already sees what they held released.
      drop_dead();
      off += h.length;
    }
    c.in.erase(c.in.begin(), c.in.begin() + static_cast<ptrdiff_t>(off));
    // A short read took all there was; the level-triggered loop comes back
    // for what arrives later, so asking again would only meet EAGAIN.
    if (!to_end && static_cast<size_t>(n) < sizeof buf) break;
  }
}

void Server::handle_frame(Connection& c, const proto::RequestHeader& h,
                          std::span<const uint8_t> body) {
  const char* name = proto::request_name(h.id);
  bool oneway = proto::request_is_oneway(h.id);
  if (!c.hello && h.id != static_cast<uint16_t>(proto::Req::hello)) {
    return drop(c, "request before hello");
  }
  if (name && oneway != ((h.flags & proto::kFlagOneway) != 0)) {
    return drop(c, "request sent with the wrong reply mode");
  }
  proto::Writer w;
  proto::Reader r(body);
  Ctx ctx{c, h.seq};
  proto::DispatchResult res = proto::dispatch(*this, ctx, h.id, r, w);
  if (protocol_trace_)
    log("pid %u %s -> %s %u", c.pid, name ? name : "?",
        res.kind == proto::DispatchResult::kPendingReply ? "pending" : "status", res.status);
  switch (res.kind) {
    case proto::DispatchResult::kUnknown:
      // An unknown request cannot be skipped safely if it was one-way; answer
      // it as a call and let the client decide.
      if (h.flags & proto::kFlagOneway) return drop(c, "unknown one-way request");
      w.clear();
      queue_reply(c, h.seq, ERROR_INVALID_FUNCTION, w);
      return;
    case proto::DispatchResult::kMalformed:
      if (h.flags & proto::kFlagOneway) return drop(c, "malformed one-way request");
      w.clear();
      queue_reply(c, h.seq, ERROR_INVALID_PARAMETER, w);
      return;
    case proto::DispatchResult::kPendingReply:
      return;
    case proto::DispatchResult::kDone:
      if (!oneway) queue_reply(c, h.seq, res.status, w);
      return;
  }
}

void Server::queue_reply(Connection& c, uint32_t seq, uint32_t status, proto::Writer& w) {
  if (c.dead) {
    for (int fd : w.fds()) ::close(fd);
    return;
  }
  Connection::Out o;
  o.bytes.resize(sizeof(proto::ReplyHeader));
  o.bytes.insert(o.bytes.end(), w.bytes().begin(), w.bytes().end());
  proto::ReplyHeader h{static_cast<uint32_t>(o.bytes.size()), status, seq};
  std::memcpy(o.bytes.data(), &h, sizeof h);
  o.fds = w.fds();  // handed over: the handler gave us duplicates to send
  size_t queued = 0;
  for (auto& q : c.out) queued += q.bytes.size();
  if (queued > kMaxQueuedReplyBytes) {
    for (int fd : o.fds) ::close(fd);
    return fail_later(c, "client does not read its replies");
  }
  c.out.push_back(std::move(o));
  flush(c);
}

void Server::flush(Connection& c) {
  if (c.dead) return;
  while (!c.out.empty()) {
    auto& o = c.out.front();
    iovec iov{o.bytes.data() + o.sent, o.bytes.size() - o.sent};
    msghdr msg{};
    msg.msg_iov = &iov;
    msg.msg_iovlen = 1;
    alignas(cmsghdr) char control[CMSG_SPACE(sizeof(int) * proto::kMaxFds)];
    if (o.sent == 0 && !o.fds.empty()) {
      msg.msg_control = control;
      msg.msg_controllen = CMSG_SPACE(sizeof(int) * o.fds.size());
      cmsghdr* cm = CMSG_FIRSTHDR(&msg);
      cm->cmsg_level = SOL_SOCKET;
      cm->cmsg_type = SCM_RIGHTS;
      cm->cmsg_len = CMSG_LEN(sizeof(int) * o.fds.size());
      std::memcpy(CMSG_DATA(cm), o.fds.data(), sizeof(int) * o.fds.size());
    }
    ssize_t n = sendmsg(c.fd, &msg, MSG_NOSIGNAL | MSG_DONTWAIT);
    if (n < 0) {
      if (errno == EINTR) continue;
      if (errno == EAGAIN || errno == EWOULDBLOCK) break;
      return fail_later(c, nullptr);
    }
    if (o.sent == 0) {
      for (int fd : o.fds) ::close(fd);
      o.fds.clear();
    }
    o.sent += static_cast<size_t>(n);
    if (o.sent == o.bytes.size()) c.out.pop_front();
  }
  // Asked to report writability only while replies wait, and told only
  // when that changes: most replies go out at once.
  bool want_out = !c.out.empty();
  if (want_out == c.want_out) return;
  c.want_out = want_out;
  epoll_event ev{};
  ev.events = want_out ? (EPOLLIN | EPOLLOUT) : EPOLLIN;
  ev.data.u64 = c.id;
  epoll_ctl(epoll_fd_, EPOLL_CTL_MOD, c.fd, &ev);
}

void Server::drop(Connection& c, const char* why) {
  if (why) log("dropping client pid %u: %s", c.pid, why);
  c.closing = true;
  release_thread(c);
  epoll_ctl(epoll_fd_, EPOLL_CTL_DEL, c.fd, nullptr);
  ::close(c.fd);
  for (auto& o : c.out)
    for (int fd : o.fds) ::close(fd);
  by_fd_.erase(c.fd);
  uint64_t id = c.id;
  conns_.erase(id);  // c is gone from here on
  if (conns_.empty()) last_client_gone_ = real_ms();
}

// Replies are queued from deep inside handlers (a mutex handed over, a wait
// answered); dropping a connection there would re-enter the code that is
// walking the server's tables. So a failure only marks the connection, and
// the loop closes it once nothing is on the stack.
void Server::fail_later(Connection& c, const char* why) {
  if (why) log("dropping client pid %u: %s", c.pid, why);
  c.dead = true;
}

void Server::drop_dead() {
  for (;;) {
    Connection* victim = nullptr;
    for (auto& [id, c] : conns_)
      if (c->dead) {
        victim = c.get();
        break;
      }
    if (!victim) return;
    victim->dead = false;  // drop() itself must be allowed to run its course
    drop(*victim, nullptr);
  }
}

// ---- timers -----------------------------------------------------------------

Clock Server::now() const {
  if (manual_) return manual_now_;
  return static_cast<Clock>(static_cast<int64_t>(real_ms()) + real_offset_);
}

void Server::set_manual(bool manual) {
  if (manual == manual_) return;
  Clock t = now();
  manual_ = manual;
  if (manual)
    manual_now_ = t;
  else
    real_offset_ = static_cast<int64_t>(t) - static_cast<int64_t>(real_ms());
}

uint64_t Server::schedule(Clock due, std::function<void()> fn) {
  uint64_t id = next_timer_id_++;
  timers_.insert({due, id});
  timer_fns_[id] = {due, std::move(fn)};
  return id;
}

uint64_t Server::schedule_real(uint64_t due, std::function<void()> fn) {
  uint64_t id = next_timer_id_++;
  real_timers_.insert({due, id});
  real_fns_[id] = {due, std::move(fn)};
  return id;
}

void Server::cancel(uint64_t id) {
  if (auto it = timer_fns_.find(id); it != timer_fns_.end()) {
    timers_.erase({it->second.first, id});
    timer_fns_.erase(it);
  }
  if (auto it = real_fns_.find(id); it != real_fns_.end()) {
    real_timers_.erase({it->second.first, id});
    real_fns_.erase(it);
  }
}

void Server::run_due() {
  uint64_t rnow = real_ms();
  while (!real_timers_.empty() && real_timers_.begin()->due <= rnow) {
    uint64_t id = real_timers_.begin()->id;
    real_timers_.erase(real_timers_.begin());
    auto fn = std::move(real_fns_[id].second);
    real_fns_.erase(id);
    fn();
  }
  // On the manual clock, machine timers fire only through an advance (pump).
  if (manual_) return;
  Clock t = now();
  while (!timers_.empty() && timers_.begin()->due <= t) {
    uint64_t id = timers_.begin()->id;
    timers_.erase(timers_.begin());
    auto fn = std::move(timer_fns_[id].second);
    timer_fns_.erase(id);
    fn();
  }
}

}  // namespace deskd
