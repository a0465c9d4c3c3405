/*
 * Implements Image's pixel queries and PNG loading. Both queries first clip the requested box to
 * the picture, then scan it row by row. read_png decodes through libpng's simplified API into
 * packed 8-bit RGB, which matches what at() expects.
 */
#include "image.h"

#include <png.h>

#include <algorithm>
#include <cstring>

namespace desktest {

namespace {
// Clipping keeps at() inside the picture. A box wholly outside it comes out empty, and the loops
// then run zero times.
Box clamp(const Image& img, const Box& a) {
  return Box{std::max(0, a.left), std::max(0, a.top), std::min<int>(img.width, a.right),
             std::min<int>(img.height, a.bottom)};
}
}  // namespace

Box Image::ink(const Box& area, uint32_t background) const {
  Box a = clamp(*this, area);
  // Starts inverted, with left at the right edge, so the first ink pixel sets all four sides. If
  // there is no ink it stays empty and the call returns Box{}.
  Box b{a.right, a.bottom, a.left, a.top};
  for (int y = a.top; y < a.bottom; ++y)
    for (int x = a.left; x < a.right; ++x)
      if (at(x, y) != background) {
        b.left = std::min(b.left, x);
        b.top = std::min(b.top, y);
        b.right = std::max(b.right, x + 1);
        b.bottom = std::max(b.bottom, y + 1);
      }
  return b.empty() ? Box{} : b;
}

int Image::count(const Box& area, uint32_t color) const {
  Box a = clamp(*this, area);
  int n = 0;
  for (int y = a.top; y < a.bottom; ++y)
    for (int x = a.left; x < a.right; ++x) n += at(x, y) == color;
  return n;
}

Image read_png(const std::string& path) {
  png_image img;
  std::memset(&img, 0, sizeof img);
  img.version = PNG_IMAGE_VERSION;
  Image out;
  if (!png_image_begin_read_from_file(&img, path.c_str())) return out;
  // Asks libpng to convert whatever format is stored to 3 bytes a pixel, so PNG_IMAGE_SIZE is
  // width*height*3.
  img.format = PNG_FORMAT_RGB;
  out.rgb.resize(PNG_IMAGE_SIZE(img));
  // A row stride of 0 means packed rows. A failure here gives an empty image rather than a partly
  // filled one.
  if (!png_image_finish_read(&img, nullptr, out.rgb.data(), 0, nullptr)) return Image{};
  out.width = img.width;
  out.height = img.height;
  return out;
}

}  // namespace desktest
