// Framing and encoding of the session protocol. Both ends are the same 32-bit
// little-endian build, so scalars travel in their native layout; every length
// is checked before it is trusted.
#pragma once
#include <sys/types.h>

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <span>
#include <string>
#include <type_traits>
#include <vector>

namespace proto {

inline constexpr uint32_t kMaxFrame = 8u << 20;  // larger frames end the connection
inline constexpr uint32_t kMaxFds = 8;
inline constexpr uint32_t kPending = 0xFFFFFFFFu;  // handler will answer later
inline constexpr uint16_t kFlagOneway = 1;
// The registry keys every process holds without opening them
// (HKEY_CLASSES_ROOT to HKEY_DYN_DATA): closing one does nothing.
inline constexpr uint32_t kFirstPredefinedKey = 0x80000000u;
inline constexpr uint32_t kLastPredefinedKey = 0x80000006u;

struct RequestHeader {
  uint32_t length;  // whole frame, header included
  uint16_t id;
  uint16_t flags;
  uint32_t seq;
};
struct ReplyHeader {
  uint32_t length;
  uint32_t status;  // a Win32 error code; 0 is success
  uint32_t seq;
};
static_assert(sizeof(RequestHeader) == 12 && offsetof(RequestHeader, seq) == 8);
static_assert(sizeof(ReplyHeader) == 12 && offsetof(ReplyHeader, seq) == 8);
static_assert(sizeof(void*) == 4, "the protocol is defined for the 32-bit build");

class Writer {
 public:
  template <class T>
    requires std::is_arithmetic_v<T>
  void put(T v) {
    // Grown and copied into, not inserted: GCC 12 misreads the inlined range
    // insert into a fresh buffer as an overflow.
    size_t at = buf_.size();
    buf_.resize(at + sizeof v);
    std::memcpy(buf_.data() + at, &v, sizeof v);
  }
  void put(const std::string& s) { put_blob(s.data(), s.size()); }
  void put(const std::vector<uint8_t>& b) { put_blob(b.data(), b.size()); }
  template <class T>
  void put(const std::vector<T>& v) {
    put(static_cast<uint32_t>(v.size()));
    for (const auto& e : v) put(e);
  }
  template <class T>
    requires std::is_class_v<T>
  void put(const T& record) {
    encode(*this, record);
  }
  void put_fd(int fd) {
    if (fd < 0) {
      put(uint32_t{0xFFFFFFFFu});
      return;
    }
    put(static_cast<uint32_t>(fds_.size()));
    fds_.push_back(fd);
  }
  void put_blob(const void* p, size_t n) {
    put(static_cast<uint32_t>(n));
    const auto* b = static_cast<const uint8_t*>(p);
    buf_.insert(buf_.end(), b, b + n);
  }

  std::vector<uint8_t>& bytes() { return buf_; }
  const std::vector<int>& fds() const { return fds_; }
  void clear() {
    buf_.clear();
    fds_.clear();
  }

 private:
  std::vector<uint8_t> buf_;
  std::vector<int> fds_;  // not owned
};

class Reader {
 public:
  Reader(std::span<const uint8_t> body, std::span<int> fds = {}) : p_(body), fds_(fds) {}

  template <class T>
    requires std::is_arithmetic_v<T>
  bool get(T& v) {
    if (p_.size() < sizeof v) return false;
    std::memcpy(&v, p_.data(), sizeof v);
    p_ = p_.subspan(sizeof v);
    return true;
  }
  bool get(std::string& s) {
    uint32_t n;
    if (!get(n) || n > p_.size()) return false;
    s.assign(reinterpret_cast<const char*>(p_.data()), n);
    p_ = p_.subspan(n);
    return true;
  }
  bool get(std::vector<uint8_t>& b) {
    uint32_t n;
    if (!get(n) || n > p_.size()) return false;
    b.assign(p_.begin(), p_.begin() + n);
    p_ = p_.subspan(n);
    return true;
  }
  template <class T>
  bool get(std::vector<T>& v) {
    uint32_t n;
    // Every element takes at least one byte, so a count beyond the rest is a lie.
    if (!get(n) || n > p_.size()) return false;
    v.clear();
    for (uint32_t i = 0; i < n; ++i) {
      T e{};
      if (!get(e)) return false;
      v.push_back(std::move(e));
    }
    return true;
  }
  template <class T>
    requires std::is_class_v<T>
  bool get(T& record) {
    return decode(*this, record);
  }
  // Takes ownership of a descriptor that came with the frame.
  bool get_fd(int& fd) {
    uint32_t i;
    if (!get(i)) return false;
    if (i == 0xFFFFFFFFu) {
      fd = -1;
      return true;
    }
    if (i >= fds_.size() || fds_[i] < 0) return false;
    fd = fds_[i];
    fds_[i] = -1;
    return true;
  }
  bool at_end() const { return p_.empty(); }

 private:
  std::span<const uint8_t> p_;
  std::span<int> fds_;
};

inline void describe_value(std::string& s, const std::string& v) {
  s += '"';
  for (char c : v) {
    if (c == '"' || c == '\\') {
      s += '\\';
      s += c;
    } else if (static_cast<unsigned char>(c) < 32) {
      static const char hex[] = "0123456789abcdef";
      s += "\\x";
      s += hex[(c >> 4) & 15];
      s += hex[c & 15];
    } else {
      s += c;
    }
  }
  s += '"';
}
inline void describe_value(std::string& s, const std::vector<uint8_t>& v) {
  s += "<" + std::to_string(v.size()) + " bytes>";
}
template <class T>
  requires std::is_arithmetic_v<T>
void describe_value(std::string& s, T v) {
  s += std::to_string(v);
}
template <class T>
void describe_value(std::string& s, const std::vector<T>& v) {
  s += '[';
  for (size_t i = 0; i < v.size(); ++i) {
    if (i) s += ',';
    describe_value(s, v[i]);
  }
  s += ']';
}

struct DispatchResult {
  enum Kind { kDone, kPendingReply, kMalformed, kUnknown } kind;
  uint32_t status;
  static DispatchResult done(uint32_t st) { return {kDone, st}; }
  static DispatchResult pending() { return {kPendingReply, 0}; }
  static DispatchResult malformed() { return {kMalformed, 0}; }
  static DispatchResult unknown() { return {kUnknown, 0}; }
};

// Blocking socket helpers shared by both ends.
// Sends one whole frame (header already in `frame`) with optional descriptors.
bool send_frame(int sock, std::span<const uint8_t> frame, std::span<const int> fds = {});
// Receives exactly n bytes; descriptors that arrive on the way are appended to fds.
bool recv_exact(int sock, void* buf, size_t n, std::vector<int>* fds);
// One read of at most n bytes (what has arrived, waiting for the first
// byte), descriptors as above; 0 at the end of the stream, -1 on failure.
ssize_t recv_some(int sock, void* buf, size_t n, std::vector<int>* fds);

// Builds a request frame: header followed by the encoded body.
template <class Msg>
std::vector<uint8_t> make_request(uint16_t id, uint16_t flags, uint32_t seq, const Msg& m,
                                  Writer& w) {
  w.clear();
  RequestHeader h{0, id, flags, seq};
  w.bytes().resize(sizeof h);
  encode(w, m);
  h.length = static_cast<uint32_t>(w.bytes().size());
  std::memcpy(w.bytes().data(), &h, sizeof h);
  return std::move(w.bytes());
}

}  // namespace proto
