// Drawing what the server itself shows (the taskbar, the Start menu) into
// pixels it keeps, in the classic scheme's colours.
#pragma once
#include <algorithm>
#include <cstdint>

#include "classic.h"
#include "screen.h"

namespace deskd {

// The scheme's COLOR_* indexes the server draws with.
enum Color {
  kMenu = 4, kMenuText = 7, kSelected = 13, kSelectedText = 14, kFace = 15, kShadow = 16, kGrayText = 17,
  kText = 18, kHighlight = 20, kDarkShadow = 21, kLight = 22,
};

constexpr int32_t kIconSide = 16;  // a small icon

inline uint32_t color(int index) { return rgb_pixel(rtl::classic_color(index)); }

// Pixels that cover `origin` on the screen, drawn into in screen coordinates.
struct Painter {
  Canvas c;
  Rect origin;  // screen to pixel offset
  void fill(Rect r, uint32_t px) const {
    r = intersect(r, origin);
    for (int32_t y = r.top; y < r.bottom; ++y)
      std::fill_n(c.px + static_cast<size_t>(y - origin.top) * c.stride + (r.left - origin.left), r.right - r.left, px);
  }
  void hline(int32_t l, int32_t r, int32_t y, int color_index) const { fill(Rect{l, y, r, y + 1}, color(color_index)); }
  void vline(int32_t x, int32_t t, int32_t b, int color_index) const { fill(Rect{x, t, x + 1, b}, color(color_index)); }
  // One ring of an edge: top and left in one colour, bottom and right in another.
  void ring(const Rect& r, int top_left, int bottom_right) const {
    hline(r.left, r.right - 1, r.top, top_left);
    vline(r.left, r.top, r.bottom - 1, top_left);
    hline(r.left, r.right, r.bottom - 1, bottom_right);
    vline(r.right - 1, r.top, r.bottom, bottom_right);
  }
  // A push button, raised or pushed in, with its face.
  void button(const Rect& r, bool pushed, bool checked) const {
    fill(r, color(kFace));
    if (!pushed) {
      ring(r, kHighlight, kDarkShadow);
      ring(Rect{r.left + 1, r.top + 1, r.right - 1, r.bottom - 1}, kLight, kShadow);
      return;
    }
    ring(r, kDarkShadow, kHighlight);
    ring(Rect{r.left + 1, r.top + 1, r.right - 1, r.bottom - 1}, kShadow, kLight);
    if (checked) {  // the active window's button: a light dither
      Rect in = intersect(Rect{r.left + 2, r.top + 2, r.right - 2, r.bottom - 2}, origin);
      for (int32_t y = in.top; y < in.bottom; ++y)
        for (int32_t x = in.left; x < in.right; ++x)
          if ((x + y) & 1) c.px[static_cast<size_t>(y - origin.top) * c.stride + (x - origin.left)] = color(kHighlight);
    }
  }
  void icon(const IconImage& img, int32_t x, int32_t y) const {
    for (uint32_t iy = 0; iy < img.height && iy < kIconSide; ++iy)
      for (uint32_t ix = 0; ix < img.width && ix < kIconSide; ++ix) {
        uint32_t p = img.px[iy * img.width + ix];
        int32_t sx = x + static_cast<int32_t>(ix), sy = y + static_cast<int32_t>(iy);
        if ((p >> 24) == 0 || !contains(origin, sx, sy)) continue;
        c.px[static_cast<size_t>(sy - origin.top) * c.stride + (sx - origin.left)] = p & 0xFFFFFFu;
      }
  }
  Canvas text_canvas(const Rect& clip) const {
    Canvas t = c;
    t.px = c.px - (static_cast<ptrdiff_t>(origin.top) * c.stride + origin.left);  // screen coordinates
    t.clip = intersect(clip, origin);
    return t;
  }
};

}  // namespace deskd
