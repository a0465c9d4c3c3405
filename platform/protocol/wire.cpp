/*
 * Moves protocol frames over a Unix stream socket, passing descriptors beside the bytes as
 * SCM_RIGHTS control data. send_frame loops until every byte is out, recv_some makes one read and
 * collects any descriptors that came with it, and recv_exact repeats recv_some until a set count
 * has arrived. Interrupted calls are retried in all three.
 */
#include "wire.h"

#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>

namespace proto {

bool send_frame(int sock, std::span<const uint8_t> frame, std::span<const int> fds) {
  size_t off = 0;
  bool first = true;
  while (off < frame.size()) {
    iovec iov{const_cast<uint8_t*>(frame.data() + off), frame.size() - off};
    msghdr msg{};
    msg.msg_iov = &iov;
    msg.msg_iovlen = 1;
    alignas(cmsghdr) char control[CMSG_SPACE(sizeof(int) * kMaxFds)];
    // Descriptors go only with the first sendmsg, so the receiver gets them once, attached to the
    // frame's first bytes.
    if (first && !fds.empty() && fds.size() <= kMaxFds) {
      msg.msg_control = control;
      msg.msg_controllen = CMSG_SPACE(sizeof(int) * fds.size());
      cmsghdr* c = CMSG_FIRSTHDR(&msg);
      c->cmsg_level = SOL_SOCKET;
      c->cmsg_type = SCM_RIGHTS;
      c->cmsg_len = CMSG_LEN(sizeof(int) * fds.size());
      std::memcpy(CMSG_DATA(c), fds.data(), sizeof(int) * fds.size());
    }
    // MSG_NOSIGNAL makes a closed peer an EPIPE failure rather than a SIGPIPE.
    ssize_t n = sendmsg(sock, &msg, MSG_NOSIGNAL);
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    first = false;
    off += static_cast<size_t>(n);
  }
  return true;
}

ssize_t recv_some(int sock, void* buf, size_t n, std::vector<int>* fds) {
  for (;;) {
    iovec iov{buf, n};
    msghdr msg{};
    msg.msg_iov = &iov;
    msg.msg_iovlen = 1;
    alignas(cmsghdr) char control[CMSG_SPACE(sizeof(int) * kMaxFds)];
    msg.msg_control = control;
    msg.msg_controllen = sizeof control;
    // MSG_CMSG_CLOEXEC marks received descriptors close-on-exec.
    ssize_t got = recvmsg(sock, &msg, MSG_CMSG_CLOEXEC);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) return got;
    for (cmsghdr* c = CMSG_FIRSTHDR(&msg); c; c = CMSG_NXTHDR(&msg, c)) {
      if (c->cmsg_level == SOL_SOCKET && c->cmsg_type == SCM_RIGHTS) {
        // For two descriptors, cmsg_len is CMSG_LEN(8); less CMSG_LEN(0), that is 8 bytes, or 2
        // ints.
        size_t count = (c->cmsg_len - CMSG_LEN(0)) / sizeof(int);
        for (size_t i = 0; i < count; ++i) {
          int fd;
          std::memcpy(&fd, CMSG_DATA(c) + i * sizeof(int), sizeof fd);
          // With no list to take them, received descriptors are closed.
          if (fds)
            fds->push_back(fd);
          else
            ::close(fd);
        }
      }
    }
    return got;
  }
}

bool recv_exact(int sock, void* buf, size_t n, std::vector<int>* fds) {
  auto* p = static_cast<uint8_t*>(buf);
  size_t off = 0;
  while (off < n) {
    ssize_t got = recv_some(sock, p + off, n - off, fds);
    // End of stream before n bytes arrive is a failure.
    if (got <= 0) return false;
    off += static_cast<size_t>(got);
  }
  return true;
}

}  // namespace proto
