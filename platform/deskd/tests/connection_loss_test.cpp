// Clients that vanish at the worst moment: the server hands a mutex to a
// waiter whose connection is already dead. Handing it on must not trip over
// the connections that go away while it does so.
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "client.h"

namespace {

using proto::Req;

class TempDir {
 public:
  TempDir() {
    char tmpl[] = "/tmp/desk-loss-XXXXXX";
    if (mkdtemp(tmpl)) dir_ = tmpl;
  }
  ~TempDir() {
    if (::testing::Test::HasFailure()) {
      std::ifstream log(dir_ + "/deskd.log");
      std::string line;
      while (std::getline(log, line)) std::printf("deskd.log: %s\n", line.c_str());
    }
    std::error_code ec;
    if (!dir_.empty()) std::filesystem::remove_all(dir_, ec);
  }
  const std::string& dir() const { return dir_; }

 private:
  std::string dir_;
};

bool hello(proto::Channel& ch, uint32_t kind) {
  proto::hello_req q;
  q.version = proto::kVersion;
  q.kind = kind;
  q.image = "connection_loss_test";
  return ch.call<Req::hello>(q) == 0;
}

// Sends a request without waiting for its reply.
template <Req R>
bool send_only(proto::Channel& ch, uint32_t seq, const typename proto::Traits<R>::request& q) {
  proto::Writer w;
  auto frame = proto::make_request(static_cast<uint16_t>(R), 0, seq, q, w);
  return proto::send_frame(ch.socket(), frame);
}

// A .reg text big enough to keep the server busy for a moment.
std::string big_import() {
  std::string text = "Windows Registry Editor Version 5.00\n\n";
  for (int i = 0; i < 20000; ++i)
    text += "[HKEY_CURRENT_USER\\Software\\Busy\\Key" + std::to_string(i) + "]\n\"V\"=dword:00000001\n\n";
  return text;
}

TEST(ConnectionLoss, MutexHandedToWaitersThatJustDiedLeavesTheServerWhole) {
  TempDir dir;
  ASSERT_FALSE(dir.dir().empty());
  std::string error;
  proto::Channel control, owner, busy;
  for (auto* ch : {&control, &owner, &busy}) {
    ASSERT_TRUE(ch->open(dir.dir(), true, error)) << error;
    ASSERT_TRUE(hello(*ch, 1));
  }
  proto::status_rep before;
  ASSERT_EQ(control.call<Req::status>({}, before), 0u);

  proto::create_mutex_rep m;
  ASSERT_EQ(owner.call<Req::create_mutex>({"M", 1}, m), 0u);

  // Waiters, each on a connection of its own, all waiting for M.
  constexpr int kWaiters = 8;
  std::vector<std::unique_ptr<proto::Channel>> waiters;
  for (int i = 0; i < kWaiters; ++i) {
    auto ch = std::make_unique<proto::Channel>();
    ASSERT_TRUE(ch->open(dir.dir(), true, error)) << error;
    ASSERT_TRUE(hello(*ch, 0));
    proto::open_mutex_rep h;
    ASSERT_EQ(ch->call<Req::open_mutex>({"M"}, h), 0u);
    ASSERT_TRUE(send_only<Req::wait>(*ch, 1000, {{h.handle}, 0, 0xFFFFFFFFu}));
    waiters.push_back(std::move(ch));
  }
  // Every wait is in: a later call on each connection has its answer.
  for (auto& ch : waiters) {
    proto::status_rep s;
    std::vector<int> fds;
    proto::ReplyHeader h;
    ASSERT_TRUE(send_only<Req::status>(*ch, 2000, {}));
    ASSERT_TRUE(proto::recv_exact(ch->socket(), &h, sizeof h, &fds));
    ASSERT_EQ(h.seq, 2000u);
    std::vector<uint8_t> body(h.length - sizeof h);
    ASSERT_TRUE(proto::recv_exact(ch->socket(), body.data(), body.size(), &fds));
  }

  // While the server is busy, the owner releases M and every waiter dies:
  // the server sees the release first and hands M to dead connections.
  ASSERT_TRUE(send_only<Req::reg_import>(busy, 1, {big_import()}));
  ASSERT_TRUE(send_only<Req::release_mutex>(owner, 1, {m.handle}));
  for (auto& ch : waiters) ch->close();

  proto::status_rep after;
  ASSERT_EQ(control.call<Req::status>({}, after), 0u) << "the server is gone";
  EXPECT_EQ(after.server_pid, before.server_pid);
  // M went to a dead waiter, so it comes back abandoned.
  proto::create_mutex_rep again;
  ASSERT_EQ(control.call<Req::create_mutex>({"M", 0}, again), 0u);
  EXPECT_EQ(again.existed, 1u);
  proto::wait_rep w;
  ASSERT_EQ(control.call<Req::wait>({{again.handle}, 0, 0}, w), 0u);
  EXPECT_EQ(w.result, 0x80u);
  control.call<Req::shutdown>({0});
}

}  // namespace
