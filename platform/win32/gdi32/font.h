// Fonts inside gdi32: the machine's font files, the mapping of a logical
// font (LOGFONTA) to a face and a size as Windows' font mapper does it, the
// realized font's metrics and its glyphs, rendered once by FreeType and kept.
// Everything here runs under the lock that lock() returns.
#pragma once
#include <array>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#ifndef NOMINMAX
#define NOMINMAX
#endif
#include "windows.h"

namespace gdi::fonts {

// One glyph as it lands on the device: ink is 1, the rest 0.
struct Glyph {
  int left = 0;  // from the pen position to the first column
  int top = 0;   // from the cell's top to the first row
  int width = 0, height = 0;
  int advance = 0;
  std::vector<uint8_t> ink;  // width * height
};

struct Face;  // an open face of a font file (font.cpp)

// A logical font realized on the screen: a face at one size, with what
// Windows synthesizes (bold) and what it reports.
class Realized {
 public:
  TEXTMETRICA tm{};
  std::string face_name;   // what GetTextFaceA reports
  unsigned code_page = 0;  // of ANSI text drawn with it; 0: bytes are the font's codes
  bool underline = false, strikeout = false;
  int underline_top = 0, underline_size = 1;  // rows, from the cell's top
  int strikeout_top = 0, strikeout_size = 1;

  // The glyph of a character; the fallback face's or the default glyph
  // when the face has none.
  const Glyph& glyph(char32_t c);

  Face* face = nullptr;      // null: no font files (nothing is drawn)
  Face* fallback = nullptr;  // for characters the face lacks (CJK)
  int ppem = 0;              // the size of scalable faces, in pixels per em
  bool synth_bold = false;
  bool synth_italic = false;

 private:
  Glyph render(char32_t c);
  std::array<std::unique_ptr<Glyph>, 256> low_;
  std::unordered_map<char32_t, std::unique_ptr<Glyph>> high_;
};

// The lock every call below needs.
std::unique_lock<std::mutex> lock();

// The realized font of a description; valid while the lock is held.
Realized& realize(const LOGFONTA& lf);

// The descriptions of the stock fonts (GetStockObject); false for other indexes.
bool stock_font(int index, LOGFONTA& lf);

// ANSI text in a code page as UTF-16, with the number of bytes each
// character took (1 or 2). Code page 0 takes each byte as it is.
void decode(unsigned code_page, std::string_view text, std::u16string& out, std::vector<uint8_t>* bytes);

}  // namespace gdi::fonts
