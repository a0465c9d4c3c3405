// Randomized tests of the session protocol's decoder: valid encodings of
// random requests, mutated (bits flipped, cut short, lengths and counts
// lying, ids swapped), thrown at the decoder in-process and at a live deskd
// over its socket. Run under the sanitizers, they show that no frame makes
// the server crash, read out of bounds or lose what it keeps.
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <array>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "client.h"
#include "fuzz_protocol.h"

namespace {

using proto::Req;

constexpr size_t kRequestCount = static_cast<size_t>(Req::count_) - 1;  // ids 1..count_-1

uint64_t seed_from_env(uint64_t fallback) {
  const char* s = std::getenv("DESK_FUZZ_SEED");
  return s && *s ? std::strtoull(s, nullptr, 0) : fallback;
}

// ---- building and checking messages by request id ---------------------------------

using Builder = void (*)(fuzz::Rand&, fuzz::Marked&);
using Checker = bool (*)(std::span<const uint8_t>);

template <size_t I>
void build(fuzz::Rand& r, fuzz::Marked& m) {
  typename proto::Traits<static_cast<Req>(I)>::request q;
  fuzz::fill(r, q);
  fuzz::put(m, q);
}

// The reply the dispatcher encoded must decode completely and encode back to
// the same bytes.
template <size_t I>
bool check_reply(std::span<const uint8_t> bytes) {
  typename proto::Traits<static_cast<Req>(I)>::reply p;
  proto::Reader r(bytes);
  if (!decode(r, p) || !r.at_end()) return false;
  proto::Writer w;
  encode(w, p);
  return std::equal(bytes.begin(), bytes.end(), w.bytes().begin(), w.bytes().end());
}

// The fuzzer's marked encoder writes what the protocol's encoder writes.
template <size_t I>
bool marked_is_encode(fuzz::Rand& r) {
  typename proto::Traits<static_cast<Req>(I)>::request q;
  fuzz::fill(r, q);
  fuzz::Marked m;
  fuzz::put(m, q);
  proto::Writer w;
  encode(w, q);
  return m.w.bytes() == w.bytes();
}

template <size_t... I>
constexpr std::array<bool (*)(fuzz::Rand&), sizeof...(I)> marked_checks(std::index_sequence<I...>) {
  return {&marked_is_encode<I + 1>...};
}
template <size_t... I>
constexpr std::array<Builder, sizeof...(I)> builders(std::index_sequence<I...>) {
  return {&build<I + 1>...};
}
template <size_t... I>
constexpr std::array<Checker, sizeof...(I)> checkers(std::index_sequence<I...>) {
  return {&check_reply<I + 1>...};
}
constexpr auto kBuild = builders(std::make_index_sequence<kRequestCount>{});
constexpr auto kCheckReply = checkers(std::make_index_sequence<kRequestCount>{});
constexpr auto kMarkedIsEncode = marked_checks(std::make_index_sequence<kRequestCount>{});

// A frame on its way to being mutated: the body's length prefixes are known.
struct Frame {
  uint16_t id = 0;
  uint16_t flags = 0;
  std::vector<uint8_t> body;
  std::vector<size_t> prefixes;
  bool length_lies = false;  // the header's length is not the frame's size
  uint32_t header_length = 0;

  std::vector<uint8_t> bytes() const {
    proto::RequestHeader h{length_lies ? header_length : static_cast<uint32_t>(12 + body.size()),
                           id, flags, 0};
    std::vector<uint8_t> out(sizeof h);
    std::memcpy(out.data(), &h, sizeof h);
    out.insert(out.end(), body.begin(), body.end());
    return out;
  }
};

Frame random_frame(fuzz::Rand& r, uint16_t id) {
  fuzz::Marked m;
  kBuild[id - 1](r, m);
  Frame f;
  f.id = id;
  f.flags = proto::request_is_oneway(id) ? proto::kFlagOneway : 0;
  f.body = std::move(m.w.bytes());
  f.prefixes = std::move(m.prefixes);
  return f;
}

uint32_t lie(fuzz::Rand& r, uint32_t truth, size_t rest) {
  switch (r.below(8)) {
    case 0: return 0;
    case 1: return truth + 1;
    case 2: return truth - 1;
    case 3: return 0xFFFFFFFFu;
    case 4: return 0x80000000u;
    case 5: return static_cast<uint32_t>(rest + 1 + r.below(8));
    case 6: return truth + 0x10000u;
    default: return r.u32();
  }
}

// Applies one to three mutations. `allowed(id)` limits the ids a mutation may
// switch to.
template <class Allowed>
void mutate(fuzz::Rand& r, Frame& f, Allowed allowed) {
  uint32_t n = 1 + r.below(3);
  for (uint32_t k = 0; k < n; ++k) {
    auto& b = f.body;
    switch (r.below(10)) {
      case 0:  // flip bits
        if (!b.empty())
          for (uint32_t i = 0, bits = 1 + r.below(4); i < bits; ++i)
            b[r.below(static_cast<uint32_t>(b.size()))] ^= static_cast<uint8_t>(1u << r.below(8));
        break;
      case 1:  // overwrite a byte
        if (!b.empty()) b[r.below(static_cast<uint32_t>(b.size()))] = static_cast<uint8_t>(r.u32());
        break;
      case 2:  // cut short
        b.resize(r.below(static_cast<uint32_t>(b.size()) + 1));
        break;
      case 3:  // trailing garbage
        for (uint32_t i = 0, extra = 1 + r.below(16); i < extra; ++i)
          b.push_back(static_cast<uint8_t>(r.u32()));
        break;
      case 4:
      case 5: {  // a length or count prefix lies
        if (f.prefixes.empty()) break;
        size_t at = f.prefixes[r.below(static_cast<uint32_t>(f.prefixes.size()))];
        if (at + 4 > b.size()) break;
        uint32_t truth;
        std::memcpy(&truth, b.data() + at, 4);
        uint32_t v = lie(r, truth, b.size() - at - 4);
        std::memcpy(b.data() + at, &v, 4);
        break;
      }
      case 6: {  // bytes inserted or removed in the middle
        size_t at = r.below(static_cast<uint32_t>(b.size()) + 1);
        if (r.chance(50)) {
          b.insert(b.begin() + static_cast<ptrdiff_t>(at), 1 + r.below(6),
                   static_cast<uint8_t>(r.u32()));
        } else if (at < b.size()) {
          size_t len = std::min<size_t>(1 + r.below(6), b.size() - at);
          b.erase(b.begin() + static_cast<ptrdiff_t>(at), b.begin() + static_cast<ptrdiff_t>(at + len));
        }
        break;
      }
      case 7: {  // the body of one request under the id of another
        uint16_t id = static_cast<uint16_t>(1 + r.below(kRequestCount));
        if (allowed(id)) {
          f.id = id;
          f.flags = proto::request_is_oneway(id) ? proto::kFlagOneway : 0;
        }
        break;
      }
      case 8: {  // an id nobody knows, or the wrong reply mode
        static const uint16_t kUnknown[] = {0, static_cast<uint16_t>(Req::count_),
                                            static_cast<uint16_t>(kRequestCount + 7), 0x7FFF,
                                            0xFFFF};
        if (r.chance(50))
          f.id = kUnknown[r.below(5)];
        else
          f.flags ^= r.chance(80) ? proto::kFlagOneway : static_cast<uint16_t>(r.u32());
        break;
      }
      default: {  // the header's length lies
        uint32_t size = static_cast<uint32_t>(12 + b.size());
        static const uint32_t kOdd[] = {0, 1, 11, 12, proto::kMaxFrame, proto::kMaxFrame + 1,
                                        0xFFFFFFFFu};
        f.length_lies = true;
        f.header_length = r.chance(50) ? kOdd[r.below(7)] : size + r.below(9) - 4;
        break;
      }
    }
  }
}

// ---- the decoder, in-process --------------------------------------------------------

struct Ctx {};

// Accepts every request: it re-encodes what the decoder produced, reads it the
// way the request trace does, and answers with a random reply.
struct AcceptAll {
  explicit AcceptAll(fuzz::Rand& r) : rand(&r) {}
  fuzz::Rand* rand;
  bool called = false;
  std::vector<uint8_t> reencoded;

  template <class Q, class P>
  uint32_t handle(Ctx&, const Q& q, P& p) {
    called = true;
    proto::Writer w;
    encode(w, q);
    reencoded = std::move(w.bytes());
    std::string text = proto::describe_message(q);
    fuzz::fill(*rand, p);
    switch (rand->below(10)) {
      case 0: return proto::kPending;
      case 1: return 87;
      default: return 0;
    }
  }
};

struct Outcomes {
  size_t frames = 0, decoded = 0, malformed = 0, unknown = 0, dropped = 0, incomplete = 0;
};

// Cuts a byte stream into frames exactly as the server's read loop does and
// dispatches each one.
void feed(std::span<const uint8_t> stream, AcceptAll& h, Outcomes& out) {
  size_t off = 0;
  Ctx ctx;
  while (stream.size() - off >= sizeof(proto::RequestHeader)) {
    proto::RequestHeader hd;
    std::memcpy(&hd, stream.data() + off, sizeof hd);
    if (hd.length < sizeof hd || hd.length > proto::kMaxFrame) {
      ++out.dropped;
      return;
    }
    if (stream.size() - off < hd.length) {
      ++out.incomplete;
      return;
    }
    auto body = stream.subspan(off + sizeof hd, hd.length - sizeof hd);
    ++out.frames;
    proto::Reader r(body);
    proto::Writer w;
    h.called = false;
    proto::DispatchResult res = proto::dispatch(h, ctx, hd.id, r, w);
    switch (res.kind) {
      case proto::DispatchResult::kMalformed:
        ++out.malformed;
        ASSERT_FALSE(h.called) << "a malformed body reached a handler";
        break;
      case proto::DispatchResult::kUnknown:
        ++out.unknown;
        ASSERT_FALSE(h.called);
        ASSERT_EQ(proto::request_name(hd.id), nullptr) << "a known request reported unknown";
        break;
      case proto::DispatchResult::kPendingReply:
      case proto::DispatchResult::kDone:
        ++out.decoded;
        ASSERT_TRUE(h.called);
        // The encoding is canonical: whatever decodes encodes back to the same bytes.
        ASSERT_TRUE(std::equal(body.begin(), body.end(), h.reencoded.begin(), h.reencoded.end()))
            << "request " << hd.id << " decoded from bytes that do not encode it";
        if (res.kind == proto::DispatchResult::kDone && res.status == 0)
          ASSERT_TRUE(kCheckReply[hd.id - 1](w.bytes())) << "reply of request " << hd.id;
        else
          ASSERT_TRUE(w.bytes().empty()) << "an error reply carries a body";
        break;
    }
    off += hd.length;
  }
}

TEST(DecoderFuzz, EveryRequestRoundTrips) {
  fuzz::Rand r(seed_from_env(1));
  for (uint16_t id = 1; id <= kRequestCount; ++id) {
    for (int i = 0; i < 50; ++i) {
      ASSERT_TRUE(kMarkedIsEncode[id - 1](r)) << "the fuzzer encodes " << proto::request_name(id)
                                              << " unlike the protocol";
      Frame f = random_frame(r, id);
      AcceptAll h(r);
      Outcomes out;
      feed(f.bytes(), h, out);
      ASSERT_EQ(out.decoded, 1u) << proto::request_name(id);
    }
  }
}

TEST(DecoderFuzz, MutatedFramesAreRefusedOrDecodedExactly) {
  const uint64_t seed = seed_from_env(20240601);
  SCOPED_TRACE("DESK_FUZZ_SEED=" + std::to_string(seed));
  fuzz::Rand r(seed);
  AcceptAll h(r);
  Outcomes out;
  constexpr size_t kMutatedFrames = 150000;
  for (size_t i = 0; i < kMutatedFrames; ++i) {
    Frame f = random_frame(r, static_cast<uint16_t>(1 + r.below(kRequestCount)));
    mutate(r, f, [](uint16_t) { return true; });
    std::vector<uint8_t> stream = f.bytes();
    // Sometimes a second frame follows in the same stream, so that a lying
    // length eats into it.
    if (r.chance(20)) {
      Frame g = random_frame(r, static_cast<uint16_t>(1 + r.below(kRequestCount)));
      if (r.chance(50)) mutate(r, g, [](uint16_t) { return true; });
      auto more = g.bytes();
      stream.insert(stream.end(), more.begin(), more.end());
    }
    feed(stream, h, out);
    if (HasFatalFailure()) {
      ADD_FAILURE() << "at mutated frame " << i;
      return;
    }
  }
  // Every kind of outcome was reached, so the mutations were not all caught
  // by one cheap check.
  EXPECT_GT(out.malformed, kMutatedFrames / 10);
  EXPECT_GT(out.decoded, kMutatedFrames / 20);
  EXPECT_GT(out.unknown, 100u);
  EXPECT_GT(out.dropped, 100u);
  EXPECT_GT(out.incomplete, 100u);
  std::printf("%zu mutated frames: %zu dispatched, %zu decoded, %zu malformed, %zu unknown, "
              "%zu cut off by a bad length, %zu incomplete\n",
              kMutatedFrames, out.frames, out.decoded, out.malformed, out.unknown, out.dropped,
              out.incomplete);
}

// ---- a live server --------------------------------------------------------------------

class TempMachine {
 public:
  TempMachine() {
    char tmpl[] = "/tmp/desk-fuzz-XXXXXX";
    if (mkdtemp(tmpl)) dir_ = tmpl;
  }
  ~TempMachine() {
    if (::testing::Test::HasFailure()) {
      // What the server said is the best clue to a failure.
      std::ifstream log(dir_ + "/deskd.log");
      std::string line, text;
      while (std::getline(log, line)) text += line + "\n";
      std::printf("deskd.log:\n%s\n", text.substr(text.size() > 4000 ? text.size() - 4000 : 0).c_str());
    }
    std::error_code ec;
    if (!dir_.empty()) std::filesystem::remove_all(dir_, ec);
  }
  const std::string& dir() const { return dir_; }

 private:
  std::string dir_;
};

// A raw connection that speaks frames without the client library's checks.
class RawConnection {
 public:
  ~RawConnection() { close(); }
  bool open(const std::string& machine) {
    close();
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    std::string path = machine + "/socket";
    std::memcpy(addr.sun_path, path.c_str(), path.size() + 1);
    fd_ = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd_ < 0 || ::connect(fd_, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) {
      close();
      return false;
    }
    proto::hello_req q;
    q.version = proto::kVersion;
    q.kind = 1;
    q.image = "fuzz";
    proto::Writer w;
    auto frame = proto::make_request(static_cast<uint16_t>(Req::hello), 0, 1, q, w);
    return send(frame) && await(1) == kReplied;
  }
  void close() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
  }
  bool is_open() const { return fd_ >= 0; }
  bool send(std::span<const uint8_t> frame) {
    if (fd_ >= 0 && proto::send_frame(fd_, frame)) return true;
    close();
    return false;
  }
  enum Await { kReplied, kHungUp, kSilent };
  // Reads replies until the one with `seq` arrives; replies to earlier
  // requests that answered late are skipped.
  Await await(uint32_t seq) {
    for (;;) {
      pollfd p{fd_, POLLIN, 0};
      int n = poll(&p, 1, 10000);
      if (n == 0) return kSilent;
      std::vector<int> fds;
      proto::ReplyHeader h;
      bool ok = n > 0 && proto::recv_exact(fd_, &h, sizeof h, &fds) && h.length >= sizeof h &&
                h.length <= proto::kMaxFrame;
      std::vector<uint8_t> body(ok ? h.length - sizeof h : 0);
      ok = ok && proto::recv_exact(fd_, body.data(), body.size(), &fds);
      for (int fd : fds) ::close(fd);
      if (!ok) {
        close();
        return kHungUp;
      }
      if (h.seq == seq) return kReplied;
    }
  }

 private:
  int fd_ = -1;
};

proto::hello_req tool_hello() {
  proto::hello_req q;
  q.version = proto::kVersion;
  q.kind = 1;
  q.image = "protocol_fuzz_test";
  return q;
}

// The sentinel key the fuzzing must leave alone, as the server exports it.
std::string sentinel(proto::Channel& ch) {
  proto::reg_export_rep p;
  if (ch.call<Req::reg_export>({"HKEY_LOCAL_MACHINE\\SOFTWARE\\FuzzSentinel"}, p) != 0) return "";
  return p.text;
}

bool live_allowed(uint16_t id) {
  // Requests that would end the server, start or kill programs or remap the
  // machine's drives do what they are meant to do; they are no test of the
  // decoder.
  switch (static_cast<Req>(id)) {
    case Req::shutdown:
    case Req::set_persistent:
    case Req::run:
    case Req::kill:
    case Req::set_drive: return false;
    default: return true;
  }
}

TEST(LiveServerFuzz, ServerSurvivesMutatedFramesWithItsRegistryIntact) {
  TempMachine machine;
  ASSERT_FALSE(machine.dir().empty());
  proto::Channel control;
  std::string error;
  ASSERT_TRUE(control.open(machine.dir(), true, error)) << error;
  proto::hello_rep hello;
  ASSERT_EQ(control.call<Req::hello>(tool_hello(), hello), 0u);
  proto::status_rep before;
  ASSERT_EQ(control.call<Req::status>({}, before), 0u);

  proto::reg_create_rep key;
  ASSERT_EQ(control.call<Req::reg_create>({0x80000002u, "SOFTWARE\\FuzzSentinel", 0, 0}, key), 0u);
  std::vector<uint8_t> data = {'i', 'n', 't', 'a', 'c', 't', 0};
  ASSERT_EQ(control.call<Req::reg_set_value>({key.hkey, "Value", 1, data}), 0u);
  ASSERT_EQ(control.call<Req::reg_set_value>({key.hkey, "Number", 4, {7, 0, 0, 0}}), 0u);
  control.post<Req::reg_close>({key.hkey});
  const std::string exported = sentinel(control);
  ASSERT_NE(exported.find("\"Value\"=\"intact\""), std::string::npos) << exported;

  const uint64_t seed = seed_from_env(77);
  SCOPED_TRACE("DESK_FUZZ_SEED=" + std::to_string(seed));
  fuzz::Rand r(seed);
  RawConnection conn;
  size_t hangups = 0, answered = 0;
  constexpr size_t kFrames = 10000;
  for (size_t i = 0; i < kFrames; ++i) {
    if (!conn.is_open()) {
      ASSERT_TRUE(conn.open(machine.dir())) << "cannot reconnect after frame " << i;
    }
    uint16_t id;
    do id = static_cast<uint16_t>(1 + r.below(kRequestCount));
    while (!live_allowed(id));
    Frame f = random_frame(r, id);
    mutate(r, f, live_allowed);
    auto bytes = f.bytes();
    uint32_t seq = static_cast<uint32_t>(i) + 2;
    std::memcpy(bytes.data() + 8, &seq, 4);
    // A header that claims less than the frame holds gets only what it
    // claims: the rest could read as a frame of its own, a shutdown even.
    bool consistent = !f.length_lies;
    if (f.length_lies && f.header_length >= sizeof(proto::RequestHeader) &&
        f.header_length <= bytes.size()) {
      bytes.resize(f.header_length);
      consistent = true;
    }
    if (!conn.send(bytes)) {
      ++hangups;
      continue;
    }
    if (!consistent) {
      // The server drops the connection, or reads what follows as part of
      // this frame.
      conn.close();
      continue;
    }
    // Each frame is followed by a status call that must be answered.
    proto::Writer w;
    uint32_t ping_seq = 0x80000000u | static_cast<uint32_t>(i);
    auto ping = proto::make_request(static_cast<uint16_t>(Req::status), 0, ping_seq,
                                    proto::status_req{}, w);
    if (!conn.send(ping)) {
      ++hangups;
      continue;
    }
    switch (conn.await(ping_seq)) {
      case RawConnection::kReplied: ++answered; break;
      case RawConnection::kHungUp: ++hangups; break;
      case RawConnection::kSilent: FAIL() << "the server stopped answering after frame " << i;
    }
  }
  std::printf("%zu mutated frames over the socket: answered after %zu, hung up %zu times\n",
              kFrames, answered, hangups);
  EXPECT_GT(answered, kFrames / 4);
  EXPECT_GT(hangups, 0u);

  // Still the same server, answering correctly, with the sentinel untouched.
  proto::status_rep after;
  ASSERT_EQ(control.call<Req::status>({}, after), 0u);
  EXPECT_EQ(after.server_pid, before.server_pid);
  EXPECT_EQ(after.machine_dir, before.machine_dir);
  EXPECT_TRUE(after.problems.empty());
  EXPECT_EQ(sentinel(control), exported);
  conn.close();

  // The hive it wrote reads back whole in a new server.
  ASSERT_EQ(control.call<Req::shutdown>({0}), 0u);
  control.close();
  ASSERT_TRUE(control.open(machine.dir(), true, error)) << error;
  ASSERT_EQ(control.call<Req::hello>(tool_hello(), hello), 0u);
  proto::status_rep restarted;
  ASSERT_EQ(control.call<Req::status>({}, restarted), 0u);
  EXPECT_NE(restarted.server_pid, before.server_pid);
  EXPECT_TRUE(restarted.problems.empty()) << restarted.problems.front();
  EXPECT_EQ(sentinel(control), exported);
  control.call<Req::shutdown>({0});
}

}  // namespace
