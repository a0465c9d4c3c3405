// Builds a dialog template in memory, for the dialogs the system itself shows
// (message boxes, the file dialogs). Internal to the win32 libraries.
#pragma once
#include <cstdint>
#include <string_view>
#include <vector>

#ifndef NOMINMAX
#define NOMINMAX
#endif
#include "windows.h"

namespace dlgbuild {

class Template {
 public:
  Template(DWORD style, DWORD exstyle, short x, short y, short cx, short cy, std::string_view title,
           WORD point_size, std::string_view font) {
    dword(style | DS_SETFONT);
    dword(exstyle);
    count_at_ = bytes_.size();
    word(0);
    word(static_cast<WORD>(x));
    word(static_cast<WORD>(y));
    word(static_cast<WORD>(cx));
    word(static_cast<WORD>(cy));
    word(0);  // no menu
    word(0);  // the dialog class
    text(title);
    word(point_size);
    text(font);
  }
  // cls: 0x80 Button, 0x81 Edit, 0x82 Static.
  void add(WORD cls, DWORD style, short x, short y, short cx, short cy, WORD id, std::string_view title) {
    while (bytes_.size() % 4) bytes_.push_back(0);
    dword(style | WS_CHILD | WS_VISIBLE);
    dword(0);
    word(static_cast<WORD>(x));
    word(static_cast<WORD>(y));
    word(static_cast<WORD>(cx));
    word(static_cast<WORD>(cy));
    word(id);
    word(0xFFFF);
    word(cls);
    text(title);
    word(0);
    ++count_;
    bytes_[count_at_] = static_cast<uint8_t>(count_);
    bytes_[count_at_ + 1] = static_cast<uint8_t>(count_ >> 8);
  }
  LPCDLGTEMPLATEA get() const { return reinterpret_cast<LPCDLGTEMPLATEA>(bytes_.data()); }

 private:
  void word(WORD w) {
    bytes_.push_back(static_cast<uint8_t>(w));
    bytes_.push_back(static_cast<uint8_t>(w >> 8));
  }
  void dword(DWORD d) {
    word(static_cast<WORD>(d));
    word(static_cast<WORD>(d >> 16));
  }
  // ANSI text (the system's own texts are ASCII or already in the code page)
  // widened byte by byte; the loader turns it back the same way for ASCII.
  void text(std::string_view s) {
    for (unsigned char c : s) word(c);
    word(0);
  }
  std::vector<uint8_t> bytes_;
  size_t count_at_ = 0;
  WORD count_ = 0;
};

}  // namespace dlgbuild
