// Pens and lines: the current position, LineTo with Windows' pixel rules
// (the last point is not drawn), styled cosmetic pens, Rectangle with pen and
// brush, and the binary raster operations that mix a pen with the screen.
#include <algorithm>
#include <cstdlib>
#include <utility>

#include "dc.h"
#include "nt.h"

namespace gdi {
namespace {

// Pixels on and off along a styled cosmetic line, starting with "on".
struct Dashes {
  const int* runs = nullptr;
  int count = 0;
};

Dashes dashes_of(int style) {
  static const int dash[] = {18, 6};
  static const int dot[] = {3, 3};
  static const int dashdot[] = {9, 6, 3, 6};
  static const int dashdotdot[] = {9, 3, 3, 3, 3, 3};
  switch (style) {
    case PS_DASH: return {dash, 2};
    case PS_DOT: return {dot, 2};
    case PS_DASHDOT: return {dashdot, 4};
    case PS_DASHDOTDOT: return {dashdotdot, 6};
  }
  return {};
}

// The pen's colour mixed with what is there, by the DC's binary raster
// operation (R2_*): bit i of (rop2 - 1) gives the result for pen bit P and
// screen bit D with i = 2P + D.
uint32_t mix(int rop2, uint32_t pen, uint32_t dst) {
  unsigned t = static_cast<unsigned>(rop2 - 1) & 15u;
  uint32_t r = 0;
  if (t & 1) r |= ~pen & ~dst;
  if (t & 2) r |= ~pen & dst;
  if (t & 4) r |= pen & ~dst;
  if (t & 8) r |= pen & dst;
  return r & 0xFFFFFFu;
}

struct Stroke {
  const Target& to;
  uint32_t color;
  int rop2;
  int width;
  Dashes dashes;
  int step = 0;  // position along the dash pattern, carried from segment to segment

  void plot(int x, int y) {
    if (dashes.count) {
      int period = 0;
      for (int i = 0; i < dashes.count; ++i) period += dashes.runs[i];
      int at = step++ % period, i = 0;
      while (at >= dashes.runs[i]) at -= dashes.runs[i++];
      if (i % 2) return;  // a gap
    }
    int half = (width - 1) / 2;
    for (int yy = y - half; yy < y - half + width; ++yy)
      for (int xx = x - half; xx < x - half + width; ++xx)
        if (to.in_clip(xx, yy)) {
          uint32_t& d = to.at(xx, yy);
          d = mix(rop2, color, d);
        }
  }

  // From (x0, y0) up to, not including, (x1, y1), in device coordinates.
  void line(int x0, int y0, int x1, int y1) {
    int dx = std::abs(x1 - x0), dy = std::abs(y1 - y0);
    int sx = x0 < x1 ? 1 : -1, sy = y0 < y1 ? 1 : -1;
    int err = dx - dy;
    while (x0 != x1 || y0 != y1) {
      plot(x0, y0);
      int e2 = 2 * err;
      if (e2 > -dy) {
        err -= dy;
        x0 += sx;
      }
      if (e2 < dx) {
        err += dx;
        y0 += sy;
      }
    }
  }
};

// The stroke a DC's pen makes, or none for the null pen.
std::optional<Stroke> stroke_of(Table& t, Dc& dc, const Target& to) {
  Pen* p = t.get<Pen>(dc.pen);
  if (!p || p->style == PS_NULL) return std::nullopt;
  int width = std::max(1, p->width);
  Dashes d = width == 1 ? dashes_of(p->style) : Dashes{};
  return Stroke{to, pixel_of(p->color), dc.rop2, width, d};
}

HPEN make_pen(int style, int width, COLORREF color) {
  if (style < PS_SOLID || style > PS_INSIDEFRAME) {
    nt::set_last_error(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  Table& t = table();
  std::lock_guard lock(t.mu);
  t.make_stock();
  return handle_of<HPEN>(t.add(Pen{style, std::max(0, width), color & 0xFFFFFFu}));
}

}  // namespace
}  // namespace gdi

using namespace gdi;

extern "C" {

HPEN WINAPI CreatePen(int style, int width, COLORREF color) { return make_pen(style, width, color); }

HPEN WINAPI CreatePenIndirect(const LOGPEN* lp) {
  if (!lp) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  return make_pen(static_cast<int>(lp->lopnStyle & PS_STYLE_MASK), lp->lopnWidth.x, lp->lopnColor);
}

BOOL WINAPI MoveToEx(HDC hdc, int x, int y, LPPOINT old) {
  Table& t = table();
  std::lock_guard lock(t.mu);
  Dc* dc = t.get<Dc>(hv(hdc));
  if (!dc) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  if (old) *old = dc->pos;
  dc->pos = {x, y};
  return TRUE;
}

BOOL WINAPI GetCurrentPositionEx(HDC hdc, LPPOINT pt) {
  Table& t = table();
  std::lock_guard lock(t.mu);
  Dc* dc = t.get<Dc>(hv(hdc));
  if (!dc || !pt) {
    SetLastError(dc ? ERROR_INVALID_PARAMETER : ERROR_INVALID_HANDLE);
    return FALSE;
  }
  *pt = dc->pos;
  return TRUE;
}

BOOL WINAPI LineTo(HDC hdc, int x, int y) {
  Table& t = table();
  std::lock_guard lock(t.mu);
  Dc* dc = t.get<Dc>(hv(hdc));
  auto to = target_of(t, hv(hdc));
  if (!dc || !to) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  if (auto s = stroke_of(t, *dc, *to))
    s->line(dc->pos.x + to->origin.x, dc->pos.y + to->origin.y, x + to->origin.x, y + to->origin.y);
  dc->pos = {x, y};
  return TRUE;
}

BOOL WINAPI Polyline(HDC hdc, const POINT* pts, int count) {
  if (!pts || count < 2) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  Table& t = table();
  std::lock_guard lock(t.mu);
  Dc* dc = t.get<Dc>(hv(hdc));
  auto to = target_of(t, hv(hdc));
  if (!dc || !to) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  if (auto s = stroke_of(t, *dc, *to))
    for (int i = 1; i < count; ++i)
      s->line(pts[i - 1].x + to->origin.x, pts[i - 1].y + to->origin.y, pts[i].x + to->origin.x,
              pts[i].y + to->origin.y);
  return TRUE;
}

BOOL WINAPI Rectangle(HDC hdc, int left, int top, int right, int bottom) {
  Table& t = table();
  std::lock_guard lock(t.mu);
  Dc* dc = t.get<Dc>(hv(hdc));
  auto to = target_of(t, hv(hdc));
  if (!dc || !to) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  if (left > right) std::swap(left, right);
  if (top > bottom) std::swap(top, bottom);
  left += to->origin.x;
  right += to->origin.x;
  top += to->origin.y;
  bottom += to->origin.y;
  auto s = stroke_of(t, *dc, *to);
  // The outline lies inside the rectangle; the brush fills what it leaves.
  // Without a pen the brush fills one pixel less to the right and bottom.
  RECT inner = s ? RECT{left + s->width, top + s->width, right - s->width, bottom - s->width}
                 : RECT{left, top, right - 1, bottom - 1};
  if (Brush* b = t.get<Brush>(dc->brush); b && !b->hollow) fill_device(*to, inner, pixel_of(b->color));
  if (s && right - left >= 1 && bottom - top >= 1) {
    int off = s->width / 2;  // a wide pen's centre line runs inside by half its width
    int l = left + off, tp = top + off, r = right - 1 - (s->width - 1 - off), b = bottom - 1 - (s->width - 1 - off);
    s->line(l, tp, r, tp);
    s->line(r, tp, r, b);
    s->line(r, b, l, b);
    s->line(l, b, l, tp);
  }
  return TRUE;
}

int WINAPI SetROP2(HDC hdc, int rop2) {
  Table& t = table();
  std::lock_guard lock(t.mu);
  Dc* dc = t.get<Dc>(hv(hdc));
  if (!dc || rop2 < R2_BLACK || rop2 > R2_WHITE) {
    SetLastError(dc ? ERROR_INVALID_PARAMETER : ERROR_INVALID_HANDLE);
    return 0;
  }
  return std::exchange(dc->rop2, rop2);
}

int WINAPI GetROP2(HDC hdc) {
  Table& t = table();
  std::lock_guard lock(t.mu);
  Dc* dc = t.get<Dc>(hv(hdc));
  return dc ? dc->rop2 : 0;
}

}  // extern "C"
