// The taskbar's text: Tahoma 8 point (11 pixels to the em), regular or bold,
// rendered monochrome as the classic look draws, with the CJK face for what
// Tahoma lacks. Windows draw their own text in their processes; only what
// the server itself shows is drawn here.
#pragma once
#include <cstdint>
#include <map>
#include <string_view>
#include <utility>
#include <vector>

#include "screen.h"

namespace deskd {

class TaskbarFont {
 public:
  TaskbarFont();
  ~TaskbarFont();
  TaskbarFont(const TaskbarFont&) = delete;
  TaskbarFont& operator=(const TaskbarFont&) = delete;

  int height() const { return height_; }  // of a line
  int width(std::u32string_view text, bool bold);
  // Draws with the line's top at y; nothing outside the canvas's clip.
  void draw(const Canvas& c, int x, int y, std::u32string_view text, uint32_t pixel, bool bold);
  // As much of `text` as fits `width` pixels, ending in "..." when cut.
  std::u32string fit(std::u32string_view text, int width, bool bold);

 private:
  struct Glyph {
    int left = 0, top = 0, width = 0, rows = 0, advance = 0;
    std::vector<uint8_t> bits;  // one byte a pixel, 1 where ink
  };
  const Glyph& glyph(char32_t ch, bool bold);

  void* library_ = nullptr;  // FT_Library
  void* faces_[3] = {};      // FT_Face: regular, bold, CJK
  int ascent_ = 11, height_ = 13;
  std::map<std::pair<char32_t, bool>, Glyph> cache_;
};

}  // namespace deskd
