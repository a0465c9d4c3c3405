// Reads the resource templates of dialogs and menus: little-endian words,
// UTF-16 strings, ordinals. Internal to user32; dlgbuild.h writes them.
#pragma once
#include <algorithm>
#include <cstdint>
#include <string>

#include "user32.h"

namespace user32 {

// The length assumed for a template passed by pointer, which has no size
// of its own (the indirect calls).
inline constexpr size_t kTemplateSizeUnknown = 0x100000;

struct TemplateReader {
  const uint8_t* base;
  const uint8_t* p;
  const uint8_t* end;
  bool ok = true;

  // A template passed by pointer has no known size: its assumed end is kept
  // inside the address space.
  TemplateReader(const void* data, size_t size)
      : base(static_cast<const uint8_t*>(data)),
        p(base),
        end(base + std::min<size_t>(size, UINTPTR_MAX - reinterpret_cast<uintptr_t>(base))) {}

  size_t size() const { return static_cast<size_t>(end - base); }
  bool need(size_t n) {
    if (!ok || p > end || static_cast<size_t>(end - p) < n) ok = false;
    return ok;
  }
  WORD word() {
    if (!need(2)) return 0;
    WORD v = static_cast<WORD>(p[0] | (p[1] << 8));
    p += 2;
    return v;
  }
  DWORD dword() {
    DWORD lo = word();
    return lo | (static_cast<DWORD>(word()) << 16);
  }
  void align4() {
    size_t off = static_cast<size_t>(p - base);
    p += (4 - off % 4) % 4;
    if (p > end) ok = false;
  }
  // A zero-terminated UTF-16 string, in the machine's ANSI code page.
  std::string sz() {
    std::u16string s;
    for (;;) {
      WORD c = word();
      if (!ok || !c) break;
      s += static_cast<char16_t>(c);
    }
    return ansi_of(s.data(), s.size());
  }
  // A string or 0xFFFF and an ordinal ("#n").
  std::string sz_or_ord() {
    if (!need(2)) return {};
    if (p[0] == 0xFF && p[1] == 0xFF) {
      p += 2;
      return "#" + std::to_string(word());
    }
    return sz();
  }
};

}  // namespace user32
