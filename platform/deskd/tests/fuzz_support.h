// Random protocol messages for the fuzz tests: values that are mostly
// plausible (small numbers, short names, predefined keys) and sometimes
// extreme, and an encoder that remembers where every length prefix lies.
#pragma once
#include <cstdint>
#include <limits>
#include <random>
#include <string>
#include <type_traits>
#include <vector>

#include "protocol.h"

namespace fuzz {

// Seeded generator for fuzz values: the same seed always gives the same draws, so a run named by
// its seed can be repeated.
class Rand {
 public:
  explicit Rand(uint64_t seed) : g_(seed) {}
  // below(0) returns 0 rather than dividing by zero; otherwise the result lies in [0, n).
  uint32_t below(uint32_t n) { return n ? static_cast<uint32_t>(g_() % n) : 0; }
  bool chance(uint32_t percent) { return below(100) < percent; }
  uint32_t u32() { return static_cast<uint32_t>(g_()); }

  template <class T>
  T number() {
    // Eight equally likely cases; cases 5 to 7 fall to the default, so three draws in eight are
    // raw 64-bit values cut down to T.
    switch (below(8)) {
      case 0: return 0;
      case 1: return static_cast<T>(std::numeric_limits<T>::max());
      case 2: return static_cast<T>(below(8));
      case 3: return static_cast<T>(0x80000000u + below(4));  // predefined keys
      // Multiples of four from 0 to 60.
      case 4: return static_cast<T>(4 * below(16));           // plausible handles
      default: return static_cast<T>(g_());
    }
  }

  std::string text() {
    static const char* const kWords[] = {
        "SOFTWARE", "KarstCam", "HKEY_LOCAL_MACHINE\\SOFTWARE", "C:\\WINDOWS", "\\", "..", "\\\\",
        "Value", "OEM.ini", "[Section]", "\"x\"=dword:1", "Windows Registry Editor Version 5.00\n"};
    std::string s;
    // Zero to three parts, so a quarter of all strings are empty.
    uint32_t parts = below(4);
    for (uint32_t i = 0; i < parts; ++i) {
      if (chance(50)) {
        s += kWords[below(sizeof kWords / sizeof *kWords)];
      } else {
        // One part in twenty is a run of up to 599 characters; the rest have at most 11.
        uint32_t n = chance(5) ? below(600) : below(12);
        for (uint32_t j = 0; j < n; ++j)
          s += static_cast<char>(chance(90) ? 'a' + below(26) : static_cast<char>(u32()));
      }
    }
    return s;
  }
  // Usually 0 to 3 elements; one call in ten gives up to 69.
  uint32_t count() { return chance(10) ? below(70) : below(4); }

 private:
  std::mt19937_64 g_;
};

// An encoding with the offsets of its length and count prefixes.
struct Marked {
  proto::Writer w;
  std::vector<size_t> prefixes;
};

template <class T>
  requires std::is_arithmetic_v<T>
void fill(Rand& r, T& v) {
  v = r.number<T>();
}
inline void fill(Rand& r, std::string& s) { s = r.text(); }
inline void fill(Rand& r, std::vector<uint8_t>& b) {
  std::string s = r.text();
  b.assign(s.begin(), s.end());
}
// The element count comes from count(), and each element is filled by the matching overload, so
// nested vectors recurse.
template <class T>
void fill(Rand& r, std::vector<T>& v) {
  v.resize(r.count());
  for (auto& e : v) fill(r, e);
}

template <class T>
  requires std::is_arithmetic_v<T>
void put(Marked& m, T v) {
  m.w.put(v);
}
inline void put(Marked& m, const std::string& s) {
  // The offset is taken before writing, so it marks where this field's encoding starts, which the
  // mutations read as a 4-byte prefix.
  m.prefixes.push_back(m.w.bytes().size());
  m.w.put(s);
}
inline void put(Marked& m, const std::vector<uint8_t>& b) {
  m.prefixes.push_back(m.w.bytes().size());
  m.w.put(b);
}
template <class T>
void put(Marked& m, const std::vector<T>& v) {
  m.prefixes.push_back(m.w.bytes().size());
  // The count goes out as a 32-bit value ahead of the elements, each of which may add offsets of
  // its own.
  m.w.put(static_cast<uint32_t>(v.size()));
  for (const auto& e : v) put(m, e);
}

}  // namespace fuzz
