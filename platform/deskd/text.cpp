/*
 * Loads Tahoma regular and bold, plus the first CJK font file that opens, each sized to kEm
 * pixels, and turns characters into monochrome glyph bitmaps cached per character and weight.
 * width sums cached advances, draw stamps each glyph's ink into the canvas inside its clip, and
 * fit cuts text to a pixel width with "..." added. A face that fails to load stays null; glyph
 * then falls back to the regular face or the CJK face, and a character no face can render becomes
 * an empty glyph with zero advance.
 */
#include "text.h"

#include <ft2build.h>
#include FT_FREETYPE_H

#include <string>

#include "classic.h"

namespace deskd {

namespace {
constexpr int kEm = 11;  // 8 point at 96 dots per inch
// Cap on cached glyphs; on reaching it the whole cache is emptied instead of evicting single
// entries.
constexpr size_t kMaxGlyphs = 4096;

FT_Face face_of(void* f) { return static_cast<FT_Face>(f); }
}  // namespace

TaskbarFont::TaskbarFont() {
  FT_Library lib = nullptr;
  // Without a library no face is loaded, so every face stays null.
  if (FT_Init_FreeType(&lib) != 0) return;
  library_ = lib;
  const std::string dir = rtl::kWineFontDir;
  const std::string files[2] = {dir + "tahoma.ttf", dir + "tahomabd.ttf"};
  for (int i = 0; i < 2; ++i) {
    FT_Face f = nullptr;
    if (FT_New_Face(lib, files[i].c_str(), 0, &f) == 0 && FT_Set_Pixel_Sizes(f, 0, kEm) == 0)
      faces_[i] = f;
  }
  for (const char* file : rtl::cjk_font_files()) {
    FT_Face f = nullptr;
    if (FT_New_Face(lib, file, 0, &f) == 0 && FT_Set_Pixel_Sizes(f, 0, kEm) == 0) {
      faces_[2] = f;
      break;
    }
  }
  if (FT_Face f = face_of(faces_[0])) {
    // The line as Windows measures it: the font's ascent and descent.
    ascent_ = static_cast<int>((f->size->metrics.ascender + 63) >> 6);
    height_ = ascent_ + static_cast<int>((-f->size->metrics.descender + 63) >> 6);
  }
}

TaskbarFont::~TaskbarFont() {
  for (void* f : faces_)
    if (f) FT_Done_Face(face_of(f));
  if (library_) FT_Done_FreeType(static_cast<FT_Library>(library_));
}

const TaskbarFont::Glyph& TaskbarFont::glyph(char32_t ch, bool bold) {
  auto key = std::make_pair(ch, bold);
  if (auto it = cache_.find(key); it != cache_.end()) return it->second;
  if (cache_.size() >= kMaxGlyphs) cache_.clear();
  // The entry exists before rendering, so a character that fails to load stays cached as an empty
  // glyph and is not retried.
  Glyph& g = cache_[key];
  FT_Face f = face_of(faces_[bold ? 1 : 0]);
  if (!f) f = face_of(faces_[0]);
  FT_UInt index = f ? FT_Get_Char_Index(f, ch) : 0;
  // Index 0 means the face lacks the character; the CJK face is tried then, and the first result
  // is kept if it lacks it too.
  if (!index && faces_[2]) {
    FT_Face cjk = face_of(faces_[2]);
    if (FT_UInt i = FT_Get_Char_Index(cjk, ch)) {
      f = cjk;
      index = i;
    }
  }
  if (!f || FT_Load_Glyph(f, index, FT_LOAD_RENDER | FT_LOAD_TARGET_MONO | FT_LOAD_MONOCHROME) != 0) return g;
  FT_GlyphSlot s = f->glyph;
  g.left = s->bitmap_left;
  g.top = s->bitmap_top;
  g.width = static_cast<int>(s->bitmap.width);
  g.rows = static_cast<int>(s->bitmap.rows);
  // Adding 32 rounds the advance to the nearest pixel: 700 gives 732>>6 = 11.
  g.advance = static_cast<int>((s->advance.x + 32) >> 6);
  g.bits.resize(static_cast<size_t>(g.width) * g.rows);
  for (int y = 0; y < g.rows; ++y) {
    const unsigned char* row = s->bitmap.buffer + static_cast<ptrdiff_t>(y) * s->bitmap.pitch;
    // Mono bitmaps pack eight pixels a byte, most significant bit first, with rows pitch bytes
    // apart: pixel x = 10 is bit 5 of byte 1.
    for (int x = 0; x < g.width; ++x) g.bits[static_cast<size_t>(y) * g.width + x] = (row[x / 8] >> (7 - x % 8)) & 1;
  }
  return g;
}

int TaskbarFont::width(std::u32string_view text, bool bold) {
  int w = 0;
  for (char32_t ch : text) w += glyph(ch, bold).advance;
  return w;
}

void TaskbarFont::draw(const Canvas& c, int x, int y, std::u32string_view text, uint32_t pixel, bool bold) {
  int baseline = y + ascent_;
  for (char32_t ch : text) {
    const Glyph& g = glyph(ch, bold);
    for (int gy = 0; gy < g.rows; ++gy) {
      int py = baseline - g.top + gy;
      if (py < c.clip.top || py >= c.clip.bottom) continue;
      for (int gx = 0; gx < g.width; ++gx) {
        int px = x + g.left + gx;
        if (px < c.clip.left || px >= c.clip.right || !g.bits[static_cast<size_t>(gy) * g.width + gx]) continue;
        c.px[static_cast<size_t>(py) * c.stride + px] = pixel;
      }
    }
    x += g.advance;
  }
}

std::u32string TaskbarFont::fit(std::u32string_view text, int width, bool bold) {
  if (this->width(text, bold) <= width) return std::u32string(text);
  const std::u32string dots = U"...";
  // With width 50 and a 9-pixel "...", room is 41, and characters are kept while their advances
  // total at most 41.
  int room = width - this->width(dots, bold);
  std::u32string out;
  int w = 0;
  for (char32_t ch : text) {
    int a = glyph(ch, bold).advance;
    if (w + a > room) break;
    out += ch;
    w += a;
  }
  // When "..." alone fills the width or more, the result is empty.
  return room > 0 ? out + dots : std::u32string();
}

}  // namespace deskd
