// The system's own icons (IDI_*), drawn here: message boxes show them and
// programs load them with LoadIconA(NULL, ...). Each is made of simple
// shapes on a 32-unit grid, sampled at the size asked for.
#include <cmath>
#include <functional>

#include "user32.h"

namespace user32 {
namespace {

using Shape = std::function<bool(double x, double y)>;  // a point of the 32-unit grid inside?

struct Canvas {
  int size;
  IconImage img;
  explicit Canvas(int s) : size(s) {
    img.width = img.height = s;
    img.px.assign(static_cast<size_t>(s) * s, 0);
  }
  // Paints the pixels that the shape covers at least half of.
  void paint(const Shape& inside, COLORREF color) {
    const int n = 4;
    double unit = 32.0 / size;
    for (int y = 0; y < size; ++y)
      for (int x = 0; x < size; ++x) {
        int hits = 0;
        for (int j = 0; j < n; ++j)
          for (int i = 0; i < n; ++i)
            if (inside((x + (i + 0.5) / n) * unit, (y + (j + 0.5) / n) * unit)) ++hits;
        if (hits * 2 >= n * n)
          img.px[static_cast<size_t>(y) * size + x] =
              0xFF000000u | (GetRValue(color) << 16) | (GetGValue(color) << 8) | GetBValue(color);
      }
  }
};

Shape disc(double cx, double cy, double r) {
  return [=](double x, double y) { return (x - cx) * (x - cx) + (y - cy) * (y - cy) <= r * r; };
}
Shape box(double l, double t, double r, double b) {
  return [=](double x, double y) { return x >= l && x < r && y >= t && y < b; };
}
// A bar of width w along the segment from (x0, y0) to (x1, y1).
Shape bar(double x0, double y0, double x1, double y1, double w) {
  return [=](double x, double y) {
    double dx = x1 - x0, dy = y1 - y0, len2 = dx * dx + dy * dy;
    double t = std::clamp(((x - x0) * dx + (y - y0) * dy) / len2, 0.0, 1.0);
    double px = x0 + t * dx - x, py = y0 + t * dy - y;
    return px * px + py * py <= w * w / 4;
  };
}
Shape triangle(double ax, double ay, double bx, double by, double cx, double cy) {
  return [=](double x, double y) {
    auto side = [&](double x0, double y0, double x1, double y1) { return (x1 - x0) * (y - y0) - (y1 - y0) * (x - x0); };
    double d1 = side(ax, ay, bx, by), d2 = side(bx, by, cx, cy), d3 = side(cx, cy, ax, ay);
    return (d1 >= 0 && d2 >= 0 && d3 >= 0) || (d1 <= 0 && d2 <= 0 && d3 <= 0);
  };
}
Shape either(Shape a, Shape b) {
  return [=](double x, double y) { return a(x, y) || b(x, y); };
}

// A white speech balloon with a dark rim, the ground of the information and
// question icons.
void balloon(Canvas& c) {
  Shape tail = triangle(9, 22, 17, 26, 6, 31);
  c.paint(either(disc(16, 14, 14), triangle(8, 21, 17, 27, 5, 31.5)), RGB(0, 0, 0));
  c.paint(either(disc(16, 14, 13), tail), RGB(255, 255, 255));
}

}  // namespace

std::optional<IconImage> system_icon(int id, int size) {
  if (size <= 0) return std::nullopt;
  Canvas c(size);
  const COLORREF blue = RGB(0, 0, 255);
  switch (id) {
    case 32513:  // IDI_HAND: a red disc with a white cross
      c.paint(disc(17.5, 17.5, 14), RGB(128, 128, 128));
      c.paint(disc(15.5, 15.5, 14), RGB(128, 0, 0));
      c.paint(disc(15.5, 15.5, 13), RGB(255, 0, 0));
      c.paint(either(bar(10, 10, 21, 21, 3.5), bar(21, 10, 10, 21, 3.5)), RGB(255, 255, 255));
      break;
    case 32514:  // IDI_QUESTION: a balloon with a question mark
      balloon(c);
      c.paint([](double x, double y) {
        double dx = x - 16, dy = y - 10.5, r2 = dx * dx + dy * dy;
        bool hook = r2 <= 6 * 6 && r2 >= 3 * 3 && !(dx < 0 && dy > 0);  // the bow, open at its lower left
        return hook || bar(16, 16, 16, 19, 3)(x, y) || disc(16, 23, 1.8)(x, y);
      }, blue);
      break;
    case 32515:  // IDI_EXCLAMATION: a yellow triangle with an exclamation mark
      c.paint(triangle(16, 1, 0.5, 30, 31.5, 30), RGB(0, 0, 0));
      c.paint(triangle(16, 3.5, 2.5, 28.8, 29.5, 28.8), RGB(255, 255, 0));
      c.paint(either(bar(16, 11, 16, 20, 3.5), disc(16, 24.5, 1.9)), RGB(0, 0, 0));
      break;
    case 32516:  // IDI_ASTERISK: a balloon with an "i"
      balloon(c);
      c.paint(either(disc(16, 7.5, 2), either(box(14.5, 11.5, 18, 21), box(12.5, 20, 19.5, 22.5))), blue);
      break;
    default:  // IDI_APPLICATION, IDI_WINLOGO: a window
      c.paint(box(2, 4, 30, 28), RGB(0, 0, 0));
      c.paint(box(3, 5, 29, 27), RGB(255, 255, 255));
      c.paint(box(3, 5, 29, 9), RGB(10, 36, 106));
      break;
  }
  return c.img;
}

}  // namespace user32
