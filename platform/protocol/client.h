// The client end of the session protocol: finds the machine, starts its
// session server when none runs, and makes calls. Used by the win32 layer
// (one channel per thread) and by the desk tool.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "environment.h"
#include "protocol.h"

namespace proto {

inline constexpr uint32_t kErrorDisconnected = 233;  // ERROR_PIPE_NOT_CONNECTED

// Path of the deskd binary: $DESK_SERVER, else the one this build made.
std::string server_binary();

class Channel {
 public:
  Channel() = default;
  Channel(const Channel&) = delete;
  Channel& operator=(const Channel&) = delete;
  ~Channel();

  // Connects to the machine's server, starting it when `autostart` and none
  // runs. On failure returns false with a readable reason.
  bool open(const std::string& machine_dir, bool autostart, std::string& error);
  // After a failed open: true when it failed only because no server runs
  // (as opposed to a machine directory that cannot be used at all).
  bool no_server() const { return no_server_; }
  void close();
  bool is_open() const { return sock_ >= 0; }
  int socket() const { return sock_; }

  // A synchronous call; returns the reply status (a Win32 error code).
  template <Req R>
  uint32_t call(const typename Traits<R>::request& q, typename Traits<R>::reply& p) {
    static_assert(!Traits<R>::oneway);
    if (!send(static_cast<uint16_t>(R), 0, q)) return kErrorDisconnected;
    if (trace_) trace_out(Traits<R>::name, describe_message(q));
    std::vector<int> fds;
    uint32_t status = receive(fds);
    if (status == 0) {
      Reader r(body_, fds);
      if (!decode(r, p) || !r.at_end()) status = kErrorBadReply;
    }
    for (int fd : fds)
      if (fd >= 0) close_fd(fd);
    if (trace_) trace_in(Traits<R>::name, status, status == 0 ? describe_message(p) : std::string());
    return status;
  }
  template <Req R>
  uint32_t call(const typename Traits<R>::request& q) {
    typename Traits<R>::reply p;
    return call<R>(q, p);
  }
  // A one-way request: nothing comes back.
  template <Req R>
  void post(const typename Traits<R>::request& q) {
    static_assert(Traits<R>::oneway);
    if (trace_) trace_out(Traits<R>::name, describe_message(q));
    send(static_cast<uint16_t>(R), kFlagOneway, q);
  }

  static constexpr uint32_t kErrorBadReply = 1726;  // RPC_S_CALL_FAILED

 private:
  template <class Msg>
  bool send(uint16_t id, uint16_t flags, const Msg& m) {
    if (sock_ < 0) return false;
    auto frame = make_request(id, flags, ++seq_, m, writer_);
    bool ok = send_frame(sock_, frame);
    writer_.bytes() = std::move(frame);  // keep the capacity
    if (!ok) close();
    return ok;
  }
  uint32_t receive(std::vector<int>& fds);
  static void close_fd(int fd);
  static void trace_out(const char* name, const std::string& text);
  static void trace_in(const char* name, uint32_t status, const std::string& text);

  int sock_ = -1;
  bool no_server_ = false;
  uint32_t seq_ = 0;
  bool trace_ = false;
  Writer writer_;
  std::vector<uint8_t> body_;
  std::vector<uint8_t> in_;  // bytes read from the socket, in_len_ of them not yet taken
  size_t in_len_ = 0;
};

}  // namespace proto
