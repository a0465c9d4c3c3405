// DrawTextA of a menu item with its glyphs cached, inside a fresh machine,
// against FreeType rendering the same string directly (load, render and
// copy each glyph of the same face at the same size), side by side in one run.
//   build/bin/text_bench [ROUNDS]
// Goal: DrawTextA at most 2 times the direct rendering.
#include <ft2build.h>
#include FT_FREETYPE_H

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "machine.h"

namespace {

constexpr const char* kText = "Camera Frequency";
constexpr const char* kFace = "/usr/share/wine/fonts/tahoma.ttf";  // the menu font, Tahoma 8
constexpr int kPixels = 11;
constexpr int kCalls = 2000;

// Renders the string into a 200 x 20 one-byte-per-pixel buffer as a
// program would with FreeType alone; returns the ink pixels.
int render_direct(FT_Face face, std::vector<uint8_t>& canvas) {
  std::fill(canvas.begin(), canvas.end(), 0);
  int pen = 0, ink = 0;
  for (const char* p = kText; *p; ++p) {
    if (FT_Load_Char(face, static_cast<unsigned char>(*p), FT_LOAD_RENDER | FT_LOAD_TARGET_MONO) != 0) continue;
    const FT_GlyphSlot g = face->glyph;
    const FT_Bitmap& bm = g->bitmap;
    for (unsigned y = 0; y < bm.rows; ++y)
      for (unsigned x = 0; x < bm.width; ++x) {
        int cx = pen + g->bitmap_left + static_cast<int>(x), cy = 15 - g->bitmap_top + static_cast<int>(y);
        bool on = bm.pixel_mode == FT_PIXEL_MODE_MONO ? (bm.buffer[y * bm.pitch + x / 8] >> (7 - x % 8)) & 1
                                                       : bm.buffer[y * bm.pitch + x] >= 128;
        if (on && cx >= 0 && cx < 200 && cy >= 0 && cy < 20) {
          canvas[static_cast<size_t>(cy) * 200 + cx] = 1;
          ++ink;
        }
      }
    pen += static_cast<int>(g->advance.x >> 6);
  }
  return ink;
}

}  // namespace

int main(int argc, char** argv) {
  const int rounds = std::max(1, argc > 1 ? std::atoi(argv[1]) : 15);
  FT_Library lib;
  FT_Face face;
  if (FT_Init_FreeType(&lib) != 0 || FT_New_Face(lib, kFace, 0, &face) != 0) {
    std::fprintf(stderr, "text_bench: cannot open %s\n", kFace);
    return 1;
  }
  FT_Set_Pixel_Sizes(face, 0, kPixels);
  std::vector<uint8_t> canvas(200 * 20);
  int direct_ink = render_direct(face, canvas);
  std::vector<double> direct;
  for (int r = 0; r < rounds; ++r) {
    auto t0 = std::chrono::steady_clock::now();
    for (int i = 0; i < kCalls; ++i) render_direct(face, canvas);
    direct.push_back(std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - t0).count() /
                     kCalls);
  }
  std::sort(direct.begin(), direct.end());
  FT_Done_Face(face);
  FT_Done_FreeType(lib);

  desktest::Machine m(false);
  const std::string out = m.dir() + "/textbench.out";
  m.must({"run", "--wait", "--timeout", "600", "--stdout", out, "C:\\Tests\\textbench.exe", kText,
          std::to_string(kCalls), std::to_string(rounds)});
  auto v = desktest::read_figures(out);
  if (v["ink_pixels"] <= 0) {
    std::fprintf(stderr, "text_bench: DrawTextA drew nothing\n");
    return 1;
  }
  const double d = direct[direct.size() / 2], t = v["drawtext_us"];
  std::printf("\"%s\" in Tahoma 8, %d rounds of %d calls, medians in microseconds per call\n", kText, rounds, kCalls);
  std::printf("%12s %12s %10s %12s %12s\n", "DrawTextA", "FreeType", "ratio", "ink GDI", "ink direct");
  std::printf("%12.2f %12.2f %10.2f %12.0f %12d\n", t, d, t / d, v["ink_pixels"], direct_ink);
  std::printf("goal: DrawTextA at most 2 times FreeType's direct rendering\n");
  return 0;
}
