// GDI: device contexts on window surfaces and on bitmaps in memory, bitmaps
// with their device-independent forms, brushes and block transfers. The
// screen is 32 bits per pixel; pixels are kept as 0x00RRGGBB.
#include "gdi.h"

#include "dc.h"
#include "font.h"

#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <utility>
#include <variant>
#include <vector>

#include "nt.h"

namespace gdi {

// Unmaps the surface memory that map_surface mapped; bytes is the exact length given to mmap,
// which is never below one page.
Mapping::~Mapping() {
  if (px) munmap(px, bytes);
}

// Handles go up in steps of 4 from kFirstHandle. Any handle already in the table, such as a stock
// object's, is skipped, so the returned handle is always unused; next then moves past it for the
// following call.
uint32_t Table::add(Object o) {
  while (objects.count(next) || next < kFirstHandle) next += 4;
  uint32_t h = next;
  next += 4;
  objects.emplace(h, std::move(o));
  return h;
}

// Runs once per table, from the functions that create objects or hand out stock handles. emplace
// never replaces an entry, so a second call could not reset a stock object that a program has
// changed.
void Table::make_stock() {
  if (stock_made) return;
  stock_made = true;
  // Indexed by stock index: WHITE_BRUSH through BLACK_BRUSH are 0 to 4, so white, light gray,
  // gray, dark gray and black land on their own handles.
  const COLORREF brushes[] = {RGB(255, 255, 255), RGB(192, 192, 192), RGB(128, 128, 128), RGB(64, 64, 64),
                              RGB(0, 0, 0)};
  for (int i = 0; i <= BLACK_BRUSH; ++i) objects.emplace(stock(i), Brush{brushes[i], false});
  objects.emplace(stock(NULL_BRUSH), Brush{0, true});
  objects.emplace(stock(DC_BRUSH), Brush{RGB(255, 255, 255), false});
  objects.emplace(stock(WHITE_PEN), Pen{PS_SOLID, 1, RGB(255, 255, 255)});
  objects.emplace(stock(BLACK_PEN), Pen{PS_SOLID, 1, RGB(0, 0, 0)});
  objects.emplace(stock(NULL_PEN), Pen{PS_NULL, 1, 0});
  objects.emplace(stock(DC_PEN), Pen{PS_SOLID, 1, RGB(0, 0, 0)});
  // Indexes in this range that stock_font does not describe, such as DEFAULT_PALETTE's, get no
  // font here and are filled below or stay empty.
  for (int i = OEM_FIXED_FONT; i <= DEFAULT_GUI_FONT; ++i) {
    Font f;
    if (fonts::stock_font(i, f.lf)) objects.emplace(stock(i), f);
  }
  objects.emplace(stock(DEFAULT_PALETTE), Other{OBJ_PAL});
  objects.emplace(kDefaultBitmap, Bitmap{});
}

Table& table() {
  static Table* t = new Table;  // outlives every static destructor that may still draw
  return *t;
}

// Resolves a DC to the pixels it draws on. A memory DC draws on its selected bitmap, and a window
// DC on its window's mapped surface, offset by its origin. A window DC without a surface returns a
// Target with no pixels and an empty clip, so callers draw nothing. Every call on a window DC also
// marks its clip as dirty, even if nothing is drawn afterwards.
std::optional<Target> target_of(Table& t, uint32_t hdc) {
  Dc* dc = t.get<Dc>(hdc);
  if (!dc) return std::nullopt;
  Target r;
  if (dc->memory) {
    Bitmap* b = t.get<Bitmap>(dc->bitmap);
    if (!b) return std::nullopt;
    r.px = b->px.data();
    r.width = b->width;
    r.height = b->height;
    // The DC's clip is narrowed to the bitmap. A compatible DC's clip of ±kNoClip over a 100×50
    // bitmap becomes {0,0,100,50}.
    r.clip = {std::max<LONG>(0, dc->clip.left), std::max<LONG>(0, dc->clip.top),
              std::min<LONG>(b->width, dc->clip.right), std::min<LONG>(b->height, dc->clip.bottom)};
  } else {
    if (!dc->surface) {  // the screen: nothing to draw into
      r.clip = {0, 0, 0, 0};
      return r;
    }
    r.px = dc->surface->px;
    r.width = dc->surface->width;
    r.height = dc->surface->height;
    r.origin = dc->origin;
    r.clip = {std::max<LONG>(0, dc->clip.left), std::max<LONG>(0, dc->clip.top),
              std::min<LONG>(r.width, dc->clip.right), std::min<LONG>(r.height, dc->clip.bottom)};
    // What may be drawn now is what the screen must show again: the clip,
    // a bound that costs nothing to keep.
    RECT& d = dc->surface->dirty;
    // An empty dirty rectangle is replaced; otherwise the two are joined. Dirty {0,0,10,10} and
    // clip {5,5,20,30} give {0,0,20,30}.
    if (r.clip.right > r.clip.left && r.clip.bottom > r.clip.top)
      d = d.right <= d.left || d.bottom <= d.top ? r.clip
                          : RECT{std::min(d.left, r.clip.left), std::min(d.top, r.clip.top),
                                 std::max(d.right, r.clip.right), std::max(d.bottom, r.clip.bottom)};
  }
  return r;
}

// Takes device coordinates and trims them to the clip. A rectangle that ends up empty or inverted
// writes nothing: rows are skipped when top ≥ bottom, and the width is held at 0 or above.
void fill_device(const Target& t, RECT r, uint32_t px) {
  r.left = std::max(r.left, t.clip.left);
  r.top = std::max(r.top, t.clip.top);
  r.right = std::min(r.right, t.clip.right);
  r.bottom = std::min(r.bottom, t.clip.bottom);
  for (LONG y = r.top; y < r.bottom; ++y)
    std::fill_n(t.px + static_cast<size_t>(y) * t.width + r.left, std::max<LONG>(0, r.right - r.left), px);
}

namespace {

using proto::Req;

// No side may be longer than this, in any bitmap or DIB.
constexpr int kMaxSide = 16384;
// 64 Mi pixels (67,108,864). 16384×4096 is just allowed, while 16384×16384 is refused.
constexpr int64_t kMaxPixels = 64ll << 20;

// A rectangle in a DC's logical coordinates, filled.
void fill_rect(const Target& t, const RECT& r, uint32_t px) { fill_device(t, t.device(r), px); }

// A window's mapping is reused while its size is unchanged. Otherwise the server opens a new one,
// and the width and height come from its reply, not from the request. Putting the new mapping in
// the cache drops the cache's hold on the old one; DCs that still hold it keep it mapped until
// they go.
std::shared_ptr<Mapping> map_surface(Table& t, HWND hwnd, int width, int height) {
  if (auto it = t.surfaces.find(hwnd); it != t.surfaces.end())
    if (const auto& m = it->second; m->width == width && m->height == height) return m;
  proto::surface_open_rep p;
  if (!nt::call<Req::surface_open>({hv(hwnd), static_cast<uint32_t>(width), static_cast<uint32_t>(height)}, p))
    return nullptr;
  auto m = std::make_shared<Mapping>();
  m->hwnd = hwnd;
  m->width = static_cast<int>(p.width);
  m->height = static_cast<int>(p.height);
  // A 0×0 surface still maps one page, because mmap refuses a length of zero.
  m->bytes = std::max<size_t>(static_cast<size_t>(p.width) * p.height * 4, 4096);
  void* a = mmap(nullptr, m->bytes, PROT_READ | PROT_WRITE, MAP_SHARED, p.memory, 0);
  // The mapping stays valid once the descriptor is closed, so the descriptor is not kept.
  close(p.memory);
  if (a == MAP_FAILED) {
    nt::set_last_error(ERROR_NOT_ENOUGH_MEMORY);
    return nullptr;
  }
  m->px = static_cast<uint32_t*>(a);
  t.surfaces[hwnd] = m;
  return m;
}

// ---- device-independent bitmaps ------------------------------------------------

struct DibFormat {
  int width = 0, height = 0;  // height: absolute
  bool bottom_up = true;
  int bits = 0;
  size_t stride = 0;
};

// Only uncompressed 24 and 32-bit DIBs are accepted. The width must be positive and the height
// nonzero, both within kMaxSide. A negative height marks a top-down DIB.
std::optional<DibFormat> dib_format(const BITMAPINFOHEADER* h) {
  if (!h || h->biSize < sizeof(BITMAPINFOHEADER) || h->biWidth <= 0 || h->biHeight == 0 ||
      h->biWidth > kMaxSide || h->biHeight > kMaxSide || h->biHeight < -kMaxSide)
    return std::nullopt;
  if (h->biCompression != BI_RGB || (h->biBitCount != 24 && h->biBitCount != 32)) return std::nullopt;
  DibFormat f;
  f.width = h->biWidth;
  f.height = h->biHeight < 0 ? -h->biHeight : h->biHeight;
  f.bottom_up = h->biHeight > 0;
  f.bits = h->biBitCount;
  // Example: width 3 at 24 bits is 72 bits, (72+31)/32 = 3 words, so 12 bytes, of which 3 are
  // padding.
  f.stride = ((static_cast<size_t>(f.width) * f.bits + 31) / 32) * 4;  // rows end on 4 bytes
  return f;
}

int set_dib(Bitmap& b, UINT start, UINT lines, const uint8_t* bits, const DibFormat& f) {
  if (start >= static_cast<UINT>(f.height)) return 0;
  lines = std::min<UINT>(lines, static_cast<UINT>(f.height) - start);
  int n = std::min(f.width, b.width);
  for (UINT i = 0; i < lines; ++i) {
    UINT scan = start + i;
    int y = f.bottom_up ? f.height - 1 - static_cast<int>(scan) : static_cast<int>(scan);
    if (y >= b.height) continue;
    const uint8_t* row = bits + static_cast<size_t>(i) * f.stride;
    uint32_t* out = b.px.data() + static_cast<size_t>(y) * b.width;
    int step = f.bits / 8;
    for (int x = 0; x < n; ++x) {
      const uint8_t* p = row + static_cast<size_t>(x) * step;
      out[x] = (static_cast<uint32_t>(p[2]) << 16) | (static_cast<uint32_t>(p[1]) << 8) | p[0];
    }
  }
  return static_cast<int>(lines);
}

// Works like set_dib in the other direction. Each row is zeroed first, so padding, the fourth byte
// of 32-bit pixels and columns past the bitmap's width read as 0.
int get_dib(const Bitmap& b, UINT start, UINT lines, uint8_t* bits, const DibFormat& f) {
  if (start >= static_cast<UINT>(f.height)) return 0;
  lines = std::min<UINT>(lines, static_cast<UINT>(f.height) - start);
  int step = f.bits / 8;
  for (UINT i = 0; i < lines; ++i) {
    UINT scan = start + i;
    int y = f.bottom_up ? f.height - 1 - static_cast<int>(scan) : static_cast<int>(scan);
    uint8_t* row = bits + static_cast<size_t>(i) * f.stride;
    std::memset(row, 0, f.stride);
    if (y >= b.height) continue;
    const uint32_t* in = b.px.data() + static_cast<size_t>(y) * b.width;
    for (int x = 0; x < std::min(f.width, b.width); ++x) {
      uint8_t* p = row + static_cast<size_t>(x) * step;
      p[0] = static_cast<uint8_t>(in[x]);
      p[1] = static_cast<uint8_t>(in[x] >> 8);
      p[2] = static_cast<uint8_t>(in[x] >> 16);
    }
  }
  return static_cast<int>(lines);
}

bool size_ok(int w, int h) {
  return w > 0 && h > 0 && w <= kMaxSide && h <= kMaxSide && static_cast<int64_t>(w) * h <= kMaxPixels;
}

// Raster operations by what they read: the destination and a solid pattern,
// or the destination and a source.
std::optional<uint32_t> pattern_of(Table& t, uint32_t hdc) {
  Dc* dc = t.get<Dc>(hdc);
  Brush* b = dc ? t.get<Brush>(dc->brush) : nullptr;
  if (!b || b->hollow) return std::nullopt;
  return pixel_of(b->color);
}

bool uses_source(DWORD rop) {
  switch (rop) {
    case SRCCOPY: case SRCPAINT: case SRCAND: case SRCINVERT: case SRCERASE: case NOTSRCCOPY:
    case NOTSRCERASE: case MERGEPAINT:
      return true;
  }
  return false;
}

// Works on whole 32-bit words; the NOT operations set the top byte, so callers mask results with
// 0xFFFFFF. For PATCOPY and PATINVERT, s is the pattern colour. An unlisted operation leaves the
// destination as it was.
uint32_t combine(DWORD rop, uint32_t d, uint32_t s) {
  switch (rop) {
    case SRCCOPY: return s;
    case SRCPAINT: return d | s;
    case SRCAND: return d & s;
    case SRCINVERT: return d ^ s;
    case SRCERASE: return s & ~d;
    case NOTSRCCOPY: return ~s;
    case NOTSRCERASE: return ~(d | s);
    case MERGEPAINT: return ~s | d;
    case PATCOPY: return s;  // s: the pattern
    case PATINVERT: return d ^ s;
    case DSTINVERT: return ~d;
    case BLACKNESS: return 0;
    case WHITENESS: return 0xFFFFFFu;
  }
  return d;
}

bool known_rop(DWORD rop) {
  return uses_source(rop) || rop == PATCOPY || rop == PATINVERT || rop == DSTINVERT || rop == BLACKNESS ||
         rop == WHITENESS;
}

// BitBlt, StretchBlt and PatBlt all come here, under the table lock. A negative width or height
// mirrors the blit: dx=10, dw=-4 becomes dx=6, dw=4 with flip_x set. A negative width on both
// source and destination cancels out. Coordinates are moved to device space by each DC's origin.
BOOL stretch(HDC dst, int dx, int dy, int dw, int dh, HDC src, int sx, int sy, int sw, int sh, DWORD rop) {
  Table& t = table();
  std::lock_guard lock(t.mu);
  auto to = target_of(t, hv(dst));
  if (!to) {
    nt::set_last_error(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  if (!known_rop(rop)) {
    nt::set_last_error(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  // A zero-sized destination succeeds with nothing drawn, before the source is even looked at.
  if (dw == 0 || dh == 0) return TRUE;
  bool flip_x = false, flip_y = false;
  if (dw < 0) { dx += dw; dw = -dw; flip_x = !flip_x; }
  if (dh < 0) { dy += dh; dh = -dh; flip_y = !flip_y; }
  dx += to->origin.x;
  dy += to->origin.y;
  // Operations that do not read a source never resolve the src handle, which is why PatBlt can
  // pass null.
  if (!uses_source(rop)) {
    uint32_t pat = 0;
    if (rop == PATCOPY || rop == PATINVERT) {
      auto p = pattern_of(t, hv(dst));
      if (!p) return TRUE;  // a hollow brush paints nothing
      pat = *p;
    }
    if (rop == PATCOPY || rop == BLACKNESS || rop == WHITENESS) {
      // combine(rop, 0, pat) gives the pattern for PATCOPY, 0 for BLACKNESS and 0xFFFFFF for
      // WHITENESS, so a plain fill is enough.
      fill_device(*to, RECT{dx, dy, dx + dw, dy + dh}, combine(rop, 0, pat));
      return TRUE;
    }
    // PATINVERT and DSTINVERT read the destination, so they work pixel by pixel within the clip.
    RECT r{std::max<LONG>(dx, to->clip.left), std::max<LONG>(dy, to->clip.top),
           std::min<LONG>(dx + dw, to->clip.right), std::min<LONG>(dy + dh, to->clip.bottom)};
    for (LONG y = r.top; y < r.bottom; ++y)
      for (LONG x = r.left; x < r.right; ++x) to->at(x, y) = combine(rop, to->at(x, y), pat) & 0xFFFFFFu;
    return TRUE;
  }
  auto from = target_of(t, hv(src));
  if (!from) {
    nt::set_last_error(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  if (sw == 0 || sh == 0) return TRUE;
  if (sw < 0) { sx += sw; sw = -sw; flip_x = !flip_x; }
  if (sh < 0) { sy += sh; sh = -sh; flip_y = !flip_y; }
  sx += from->origin.x;
  sy += from->origin.y;
  // Caps the sizes of the temporary arrays below, which hold one entry per destination pixel.
  if (static_cast<int64_t>(dw) * dh > kMaxPixels || static_cast<int64_t>(sw) * sh > kMaxPixels) {
    nt::set_last_error(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  // Each destination pixel takes the source pixel under its centre; the
  // source is read whole first, so a DC may copy onto itself.
  std::vector<int> col(static_cast<size_t>(dw)), row(static_cast<size_t>(dh));
  for (int i = 0; i < dw; ++i) {
    // The source index is floor((2i+1)·sw / 2dw). With sw=3 and dw=6, i = 0..5 gives 0,0,1,1,2,2,
    // so each source column is doubled. A flip mirrors it to sw−1−j.
    int j = static_cast<int>((2 * static_cast<int64_t>(i) + 1) * sw / (2 * static_cast<int64_t>(dw)));
    col[static_cast<size_t>(i)] = sx + (flip_x ? sw - 1 - j : j);
  }
  for (int i = 0; i < dh; ++i) {
    int j = static_cast<int>((2 * static_cast<int64_t>(i) + 1) * sh / (2 * static_cast<int64_t>(dh)));
    row[static_cast<size_t>(i)] = sy + (flip_y ? sh - 1 - j : j);
  }
  Target src_area = *from;
  // The source is limited to its whole pixel buffer, not to its DC clip. A source without pixels
  // reads nothing at all.
  src_area.clip = from->px ? RECT{0, 0, from->width, from->height} : RECT{0, 0, 0, 0};
  std::vector<uint32_t> out(static_cast<size_t>(dw) * dh);
  // Destination pixels whose sample fell outside the source are left untouched.
  std::vector<uint8_t> have(out.size(), 0);
  for (int y = 0; y < dh; ++y)
    for (int x = 0; x < dw; ++x) {
      int ssx = col[static_cast<size_t>(x)], ssy = row[static_cast<size_t>(y)];
      if (!src_area.in_clip(ssx, ssy)) continue;
      size_t k = static_cast<size_t>(y) * dw + x;
      out[k] = from->at(ssx, ssy);
      have[k] = 1;
    }
  for (int y = 0; y < dh; ++y)
    for (int x = 0; x < dw; ++x) {
      size_t k = static_cast<size_t>(y) * dw + x;
      if (have[k] && to->in_clip(dx + x, dy + y)) {
        uint32_t& d = to->at(dx + x, dy + y);
        d = combine(rop, d, out[k]) & 0xFFFFFFu;
      }
    }
  return TRUE;
}

}  // namespace

// ---- for user32 -------------------------------------------------------------

HDC window_dc(HWND hwnd, int width, int height, POINT origin, const RECT& clip) {
  // Stock objects go into the table before the DC, so add cannot hand one of their handles to the
  // DC. A null hwnd gives a DC with no surface, the screen. If mapping fails, no DC is made.
  Table& t = table();
  std::lock_guard lock(t.mu);
  t.make_stock();
  Dc dc;
  dc.hwnd = hwnd;
  dc.origin = origin;
  dc.clip = clip;
  if (hwnd) {
    dc.surface = map_surface(t, hwnd, std::max(0, width), std::max(0, height));
    if (!dc.surface) return nullptr;
  }
  return handle_of<HDC>(t.add(std::move(dc)));
}

// Returns null for memory DCs and unknown handles.
HWND dc_window(HDC hdc) {
  Table& t = table();
  std::lock_guard lock(t.mu);
  Dc* dc = t.get<Dc>(hv(hdc));
  return dc && !dc->memory ? dc->hwnd : nullptr;
}

// Only window DCs are released here. The lock is dropped before flush_damage, which takes the same
// non-recursive mutex itself.
bool release_window_dc(HDC hdc) {
  {
    Table& t = table();
    std::lock_guard lock(t.mu);
    Dc* dc = t.get<Dc>(hv(hdc));
    if (!dc || dc->memory) return false;
    t.objects.erase(hv(hdc));
  }
  flush_damage();  // the end of a paint: the screen shows it
  return true;
}

// Each dirty rectangle is taken and reset under the lock; the message is posted after the lock is
// released. Nothing is posted when no surface is dirty.
void flush_damage() {
  proto::surface_damage_req q;
  {
    Table& t = table();
    std::lock_guard lock(t.mu);
    for (auto& [hwnd, m] : t.surfaces) {
      if (!m || m->dirty.right <= m->dirty.left || m->dirty.bottom <= m->dirty.top) continue;
      q.areas.push_back({hv(hwnd), {m->dirty.left, m->dirty.top, m->dirty.right, m->dirty.bottom}});
      m->dirty = RECT{};
    }
  }
  if (!q.areas.empty()) nt::post<Req::surface_damage>(q);
}

// Drops only the cache's hold on the surface; DCs still holding it keep it mapped.
void forget_window(HWND hwnd) {
  Table& t = table();
  std::lock_guard lock(t.mu);
  t.surfaces.erase(hwnd);
}

// Runs f under the table lock, so f must not call anything here that takes that lock. The text
// target is moved to the DC's origin. With origin (4,20), px points at row 20, column 4 of the
// surface, and the clip moves by (−4,−20).
bool with_text_dc(HDC hdc, const std::function<void(TextDc&)>& f) {
  Table& t = table();
  std::lock_guard lock(t.mu);
  Dc* dc = t.get<Dc>(hv(hdc));
  auto to = dc ? target_of(t, hv(hdc)) : std::nullopt;
  if (!to) {
    nt::set_last_error(ERROR_INVALID_HANDLE);
    return false;
  }
  // Text is laid out in logical coordinates: the pixels are seen from the
  // DC's origin, so a client area's text lands inside its window's surface.
  TextDc d;
  d.px = to->px ? to->px + static_cast<ptrdiff_t>(to->origin.y) * to->width + to->origin.x : nullptr;
  d.width = to->width;
  d.height = to->height - to->origin.y;
  d.clip = {to->clip.left - to->origin.x, to->clip.top - to->origin.y, to->clip.right - to->origin.x,
            to->clip.bottom - to->origin.y};
  // Falls back to the stock system font's description when the DC's font handle does not resolve
  // to a font.
  if (Font* font = t.get<Font>(dc->font)) d.font = font->lf;
  else if (Font* sys = t.get<Font>(stock(SYSTEM_FONT))) d.font = sys->lf;
  d.state = &dc->text;
  f(d);
  return true;
}

HFONT add_font(const LOGFONTA& lf) {
  Table& t = table();
  std::lock_guard lock(t.mu);
  t.make_stock();
  return handle_of<HFONT>(t.add(Font{lf}));
}

// r is in logical coordinates; fill_rect moves it by the origin and trims it to the clip.
bool fill(HDC hdc, const RECT& r, COLORREF color) {
  Table& t = table();
  std::lock_guard lock(t.mu);
  auto to = target_of(t, hv(hdc));
  if (!to) return false;
  fill_rect(*to, r, pixel_of(color));
  return true;
}

// The checker follows the parity of device x+y, not the rectangle's, so neighbouring fills line up
// into one pattern.
bool fill_checker(HDC hdc, const RECT& r, COLORREF a, COLORREF b) {
  Table& t = table();
  std::lock_guard lock(t.mu);
  auto to = target_of(t, hv(hdc));
  if (!to) return false;
  uint32_t pa = pixel_of(a), pb = pixel_of(b);
  RECT d = to->device(r);
  for (LONG y = d.top; y < d.bottom; ++y)
    for (LONG x = d.left; x < d.right; ++x) to->at(x, y) = ((x + y) & 1) ? pb : pa;
  return true;
}

// Inverts pixels whose device x+y is even. With left=3 and y=0, the row starts at x=4. Running it
// twice on the same rectangle restores the pixels, which lets a dotted frame be erased by drawing
// it again.
bool invert_dotted(HDC hdc, const RECT& r) {
  Table& t = table();
  std::lock_guard lock(t.mu);
  auto to = target_of(t, hv(hdc));
  if (!to) return false;
  RECT d = to->device(r);
  for (LONG y = d.top; y < d.bottom; ++y)
    for (LONG x = d.left + ((d.left + y) & 1); x < d.right; x += 2) to->at(x, y) ^= 0xFFFFFFu;
  return true;
}

// A permanent brush survives DeleteObject, which reports success and keeps it.
HBRUSH permanent_brush(COLORREF color) {
  Table& t = table();
  std::lock_guard lock(t.mu);
  t.make_stock();
  return handle_of<HBRUSH>(t.add(Brush{color & 0xFFFFFFu, false, true}));
}

bool brush_color(HBRUSH brush, COLORREF& color) {
  Table& t = table();
  std::lock_guard lock(t.mu);
  Brush* b = t.get<Brush>(hv(brush));
  if (!b || b->hollow) return false;
  color = b->color;
  return true;
}

// Pixels are w×h, row by row, as 0xAARRGGBB. Any nonzero top byte makes the pixel drawn as it is,
// with no blending; a zero top byte leaves the destination alone.
bool draw_masked(HDC hdc, int x, int y, int w, int h, const uint32_t* pixels) {
  Table& t = table();
  std::lock_guard lock(t.mu);
  auto to = target_of(t, hv(hdc));
  if (!to) return false;
  x += to->origin.x;
  y += to->origin.y;
  for (int j = 0; j < h; ++j)
    for (int i = 0; i < w; ++i) {
      uint32_t p = pixels[static_cast<size_t>(j) * w + i];
      if ((p >> 24) && to->in_clip(x + i, y + j)) to->at(x + i, y + j) = p & 0xFFFFFFu;
    }
  return true;
}

}  // namespace gdi

using namespace gdi;

extern "C" {

// A null hdc is allowed. Any other handle must name a DC.
HDC WINAPI CreateCompatibleDC(HDC hdc) {
  Table& t = table();
  std::lock_guard lock(t.mu);
  if (hdc && !t.get<Dc>(hv(hdc))) {
    SetLastError(ERROR_INVALID_HANDLE);
    return nullptr;
  }
  Dc dc;
  dc.memory = true;
  dc.clip = {-kNoClip, -kNoClip, kNoClip, kNoClip};  // its bitmap's bounds alone
  return handle_of<HDC>(t.add(std::move(dc)));
}

// A memory DC's own bitmap is released from its selection, so it can be deleted or selected
// elsewhere; the bitmap itself stays.
BOOL WINAPI DeleteDC(HDC hdc) {
  Table& t = table();
  std::lock_guard lock(t.mu);
  Dc* dc = t.get<Dc>(hv(hdc));
  if (!dc) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  if (dc->memory)
    if (Bitmap* b = t.get<Bitmap>(dc->bitmap); b && dc->bitmap != kDefaultBitmap) b->selected_in = 0;
  t.objects.erase(hv(hdc));
  return TRUE;
}

// Returns the handle that was selected before. Palettes and other types are refused.
HGDIOBJ WINAPI SelectObject(HDC hdc, HGDIOBJ h) {
  Table& t = table();
  std::lock_guard lock(t.mu);
  Dc* dc = t.get<Dc>(hv(hdc));
  uint32_t v = hv(h);
  auto it = t.objects.find(v);
  if (!dc || it == t.objects.end()) {
    SetLastError(ERROR_INVALID_HANDLE);
    return nullptr;
  }
  if (auto* b = std::get_if<Bitmap>(&it->second)) {
    // A bitmap goes into one memory DC at a time.
    if (!dc->memory || (b->selected_in && b->selected_in != hv(hdc))) {
      SetLastError(ERROR_INVALID_PARAMETER);
      return nullptr;
    }
    uint32_t old = dc->bitmap;
    // The shared default bitmap is never marked as selected, so any number of memory DCs may hold
    // it.
    if (Bitmap* ob = t.get<Bitmap>(old); ob && old != kDefaultBitmap) ob->selected_in = 0;
    if (v != kDefaultBitmap) b->selected_in = hv(hdc);
    dc->bitmap = v;
    return handle_of<HGDIOBJ>(old);
  }
  if (std::holds_alternative<Brush>(it->second)) return handle_of<HGDIOBJ>(std::exchange(dc->brush, v));
  if (std::holds_alternative<Pen>(it->second)) return handle_of<HGDIOBJ>(std::exchange(dc->pen, v));
  if (std::holds_alternative<Font>(it->second)) return handle_of<HGDIOBJ>(std::exchange(dc->font, v));
  SetLastError(ERROR_INVALID_PARAMETER);
  return nullptr;
}

// DC handles are refused here; DeleteDC is how a DC goes. Every DC that still uses the deleted
// brush, pen or font is switched to the white brush, black pen or system font, so no DC keeps a
// stale handle.
BOOL WINAPI DeleteObject(HGDIOBJ h) {
  Table& t = table();
  std::lock_guard lock(t.mu);
  t.make_stock();
  uint32_t v = hv(h);
  auto it = t.objects.find(v);
  if (it == t.objects.end() || std::holds_alternative<Dc>(it->second)) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  if (is_stock(v)) return TRUE;  // stock objects stay
  if (auto* b = std::get_if<Brush>(&it->second); b && b->permanent) return TRUE;
  if (auto* b = std::get_if<Bitmap>(&it->second); b && b->selected_in) {
    SetLastError(ERROR_BUSY);  // still selected: kept, as deleting it would leave the DC dangling
    return FALSE;
  }
  for (auto& [k, o] : t.objects)
    if (auto* dc = std::get_if<Dc>(&o)) {
      if (dc->brush == v) dc->brush = stock(WHITE_BRUSH);
      if (dc->pen == v) dc->pen = stock(BLACK_PEN);
      if (dc->font == v) dc->font = stock(SYSTEM_FONT);
    }
  t.objects.erase(it);
  return TRUE;
}

// Returns null for indexes out of range and for indexes that have no stock object.
HGDIOBJ WINAPI GetStockObject(int i) {
  Table& t = table();
  std::lock_guard lock(t.mu);
  t.make_stock();
  if (i < 0 || i >= kStockCount || !t.objects.count(stock(i))) return nullptr;
  return handle_of<HGDIOBJ>(stock(i));
}

// Reports a bitmap only for memory DCs.
HGDIOBJ WINAPI GetCurrentObject(HDC hdc, UINT type) {
  Table& t = table();
  std::lock_guard lock(t.mu);
  Dc* dc = t.get<Dc>(hv(hdc));
  if (!dc) return nullptr;
  switch (type) {
    case OBJ_BITMAP: return dc->memory ? handle_of<HGDIOBJ>(dc->bitmap) : nullptr;
    case OBJ_BRUSH: return handle_of<HGDIOBJ>(dc->brush);
    case OBJ_PEN: return handle_of<HGDIOBJ>(dc->pen);
    case OBJ_FONT: return handle_of<HGDIOBJ>(dc->font);
  }
  return nullptr;
}

// Stock objects are made first, so their handles are known before any other object is created.
DWORD WINAPI GetObjectType(HGDIOBJ h) {
  Table& t = table();
  std::lock_guard lock(t.mu);
  t.make_stock();
  auto it = t.objects.find(hv(h));
  if (it == t.objects.end()) {
    SetLastError(ERROR_INVALID_HANDLE);
    return 0;
  }
  if (auto* dc = std::get_if<Dc>(&it->second)) return dc->memory ? OBJ_MEMDC : OBJ_DC;
  if (std::holds_alternative<Bitmap>(it->second)) return OBJ_BITMAP;
  if (std::holds_alternative<Brush>(it->second)) return OBJ_BRUSH;
  if (std::holds_alternative<Pen>(it->second)) return OBJ_PEN;
  if (std::holds_alternative<Font>(it->second)) return OBJ_FONT;
  return std::get<Other>(it->second).type;
}

// A null pv asks for the size needed. A bitmap is always reported as 32 bits, one plane, width×4
// bytes per row, with no bits pointer. Brush style 1 is the hollow style and 0 the solid one.
// Buffers too small for a brush or pen return 0 without setting an error.
int WINAPI GetObjectA(HANDLE h, int c, LPVOID pv) {
  Table& t = table();
  std::lock_guard lock(t.mu);
  if (Bitmap* b = t.get<Bitmap>(hv(h))) {
    if (!pv) return sizeof(BITMAP);
    if (c < static_cast<int>(sizeof(BITMAP))) {
      SetLastError(ERROR_INVALID_PARAMETER);
      return 0;
    }
    BITMAP bm{0, b->width, b->height, b->width * 4, 1, 32, nullptr};
    std::memcpy(pv, &bm, sizeof bm);
    return sizeof(BITMAP);
  }
  if (Brush* br = t.get<Brush>(hv(h))) {
    if (!pv) return sizeof(LOGBRUSH);
    if (c < static_cast<int>(sizeof(LOGBRUSH))) return 0;
    LOGBRUSH lb{br->hollow ? 1u : 0u, br->color, 0};
    std::memcpy(pv, &lb, sizeof lb);
    return sizeof(LOGBRUSH);
  }
  if (Pen* pen = t.get<Pen>(hv(h))) {
    if (!pv) return sizeof(LOGPEN);
    if (c < static_cast<int>(sizeof(LOGPEN))) return 0;
    LOGPEN lp{static_cast<UINT>(pen->style), {pen->width, 0}, pen->color};
    std::memcpy(pv, &lp, sizeof lp);
    return sizeof(LOGPEN);
  }
  if (Font* f = t.get<Font>(hv(h))) {
    // As much of the description as the caller has room for.
    if (!pv) return sizeof(LOGFONTA);
    if (c <= 0) return 0;
    int n = std::min<int>(c, sizeof(LOGFONTA));
    std::memcpy(pv, &f->lf, static_cast<size_t>(n));
    return n;
  }
  SetLastError(ERROR_INVALID_HANDLE);
  return 0;
}

// The bitmap is always 32 bits per pixel and starts black, whatever the DC.
HBITMAP WINAPI CreateCompatibleBitmap(HDC hdc, int cx, int cy) {
  Table& t = table();
  std::lock_guard lock(t.mu);
  if (!t.get<Dc>(hv(hdc))) {
    SetLastError(ERROR_INVALID_HANDLE);
    return nullptr;
  }
  if (cx == 0 || cy == 0) cx = cy = 1;  // an empty size gives the smallest bitmap, as on Windows
  if (!size_ok(cx, cy)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  Bitmap b;
  b.width = cx;
  b.height = cy;
  b.px.assign(static_cast<size_t>(cx) * cy, 0);
  return handle_of<HBITMAP>(t.add(std::move(b)));
}

// Rows are top-down. A 1-bit row of width 10 takes (10+15)/16·2 = 2 bytes; a 24-bit row of width 3
// takes 10 bytes. A 32-bit pixel's fourth byte is ignored.
HBITMAP WINAPI CreateBitmap(int w, int h, UINT planes, UINT bits, const VOID* data) {
  if (!size_ok(w, h) || planes != 1 || (bits != 32 && bits != 24 && bits != 1)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  Table& t = table();
  std::lock_guard lock(t.mu);
  Bitmap b;
  b.width = w;
  b.height = h;
  b.px.assign(static_cast<size_t>(w) * h, 0);
  if (data) {
    // Rows of a device-dependent bitmap end on 2 bytes.
    size_t stride = ((static_cast<size_t>(w) * bits + 15) / 16) * 2;
    auto* p = static_cast<const uint8_t*>(data);
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) {
        if (bits == 1) {  // a set bit is white, a clear one black
          bool set = (p[y * stride + static_cast<size_t>(x) / 8] >> (7 - x % 8)) & 1;
          b.px[static_cast<size_t>(y) * w + x] = set ? 0xFFFFFFu : 0;
          continue;
        }
        const uint8_t* q = p + y * stride + static_cast<size_t>(x) * (bits / 8);
        b.px[static_cast<size_t>(y) * w + x] = (static_cast<uint32_t>(q[2]) << 16) | (q[1] << 8) | q[0];
      }
  }
  return handle_of<HBITMAP>(t.add(std::move(b)));
}

// The table lock is not taken here, because CreateCompatibleBitmap, SetDIBits and DeleteObject
// each take it. The size comes from h, the scan lines from bmi. If the bits cannot be set, the new
// bitmap is deleted.
HBITMAP WINAPI CreateDIBitmap(HDC hdc, const BITMAPINFOHEADER* h, DWORD init, const VOID* bits,
                              const BITMAPINFO* bmi, UINT usage) {
  if (!h || h->biSize < sizeof(BITMAPINFOHEADER) || !size_ok(h->biWidth, h->biHeight < 0 ? -h->biHeight : h->biHeight)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  HBITMAP hbm = CreateCompatibleBitmap(hdc, h->biWidth, h->biHeight < 0 ? -h->biHeight : h->biHeight);
  if (!hbm) return nullptr;
  if ((init & CBM_INIT) && bits && bmi) {
    int height = bmi->bmiHeader.biHeight < 0 ? -bmi->bmiHeader.biHeight : bmi->bmiHeader.biHeight;
    if (SetDIBits(hdc, hbm, 0, static_cast<UINT>(height), bits, bmi, usage) == 0) {
      DeleteObject(hbm);
      return nullptr;
    }
  }
  return hbm;
}

// The DC is not used. The format is checked before the lock, and the shared default bitmap is
// never written.
int WINAPI SetDIBits(HDC, HBITMAP hbm, UINT start, UINT lines, const VOID* bits, const BITMAPINFO* bmi,
                     UINT usage) {
  auto f = bmi ? dib_format(&bmi->bmiHeader) : std::nullopt;
  if (!f || !bits || usage != DIB_RGB_COLORS) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  Table& t = table();
  std::lock_guard lock(t.mu);
  Bitmap* b = t.get<Bitmap>(hv(hbm));
  if (!b || hv(hbm) == kDefaultBitmap) {
    SetLastError(ERROR_INVALID_HANDLE);
    return 0;
  }
  return set_dib(*b, start, lines, static_cast<const uint8_t*>(bits), *f);
}

// Without bits, a biBitCount of 0 asks for the bitmap's own description; otherwise the caller's
// format is measured. Either way biSizeImage is stride×height; 3×2 at 24 bits gives 24 bytes.
int WINAPI GetDIBits(HDC, HBITMAP hbm, UINT start, UINT lines, LPVOID bits, LPBITMAPINFO bmi, UINT usage) {
  if (!bmi || usage != DIB_RGB_COLORS) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  Table& t = table();
  std::lock_guard lock(t.mu);
  Bitmap* b = t.get<Bitmap>(hv(hbm));
  if (!b) {
    SetLastError(ERROR_INVALID_HANDLE);
    return 0;
  }
  BITMAPINFOHEADER& h = bmi->bmiHeader;
  if (!bits) {
    // Only the description is wanted: the bitmap's own, or the size of the
    // format the caller asks for.
    if (h.biBitCount == 0) {
      h.biWidth = b->width;
      h.biHeight = b->height;
      h.biPlanes = 1;
      h.biBitCount = 32;
      h.biCompression = BI_RGB;
    }
    auto f = dib_format(&h);
    if (!f) {
      SetLastError(ERROR_INVALID_PARAMETER);
      return 0;
    }
    h.biSizeImage = static_cast<DWORD>(f->stride * f->height);
    return b->height;
  }
  auto f = dib_format(&h);
  if (!f) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  h.biSizeImage = static_cast<DWORD>(f->stride * f->height);
  return get_dib(*b, start, lines, static_cast<uint8_t*>(bits), *f);
}

// A blit with the same size on both sides, so each pixel maps to one pixel.
BOOL WINAPI BitBlt(HDC hdc, int x, int y, int cx, int cy, HDC src, int x1, int y1, DWORD rop) {
  return stretch(hdc, x, y, cx, cy, src, x1, y1, cx, cy, rop);
}

BOOL WINAPI StretchBlt(HDC dst, int xd, int yd, int wd, int hd, HDC src, int xs, int ys, int ws, int hs,
                       DWORD rop) {
  return stretch(dst, xd, yd, wd, hd, src, xs, ys, ws, hs, rop);
}

// Source operations are refused here: stretch accepts them but would then fail on the null source.
BOOL WINAPI PatBlt(HDC hdc, int x, int y, int w, int h, DWORD rop) {
  if (rop != PATCOPY && rop != PATINVERT && rop != DSTINVERT && rop != BLACKNESS && rop != WHITENESS) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  return stretch(hdc, x, y, w, h, nullptr, 0, 0, 0, 0, rop);
}

// The mode is only stored and reported back; stretch samples the same way whatever it is. Returns
// the previous mode, or 0 on error.
int WINAPI SetStretchBltMode(HDC hdc, int mode) {
  Table& t = table();
  std::lock_guard lock(t.mu);
  Dc* dc = t.get<Dc>(hv(hdc));
  if (!dc || mode < BLACKONWHITE || mode > HALFTONE) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  return std::exchange(dc->stretch_mode, mode);
}

int WINAPI GetStretchBltMode(HDC hdc) {
  Table& t = table();
  std::lock_guard lock(t.mu);
  Dc* dc = t.get<Dc>(hv(hdc));
  return dc ? dc->stretch_mode : 0;
}

HBRUSH WINAPI CreateSolidBrush(COLORREF color) {
  Table& t = table();
  std::lock_guard lock(t.mu);
  t.make_stock();
  return handle_of<HBRUSH>(t.add(Brush{color & 0xFFFFFFu, false}));
}

// Returns the requested colour without its top byte, not the pixel read back; CLR_INVALID outside
// the clip.
COLORREF WINAPI SetPixel(HDC hdc, int x, int y, COLORREF color) {
  Table& t = table();
  std::lock_guard lock(t.mu);
  auto to = target_of(t, hv(hdc));
  if (!to) return CLR_INVALID;
  x += to->origin.x;
  y += to->origin.y;
  if (!to->in_clip(x, y)) return CLR_INVALID;
  to->at(x, y) = pixel_of(color);
  return color & 0xFFFFFFu;
}

COLORREF WINAPI GetPixel(HDC hdc, int x, int y) {
  Table& t = table();
  std::lock_guard lock(t.mu);
  auto to = target_of(t, hv(hdc));
  if (!to) return CLR_INVALID;
  x += to->origin.x;
  y += to->origin.y;
  if (!to->in_clip(x, y)) return CLR_INVALID;
  return color_of(to->at(x, y));
}

// Fixed answers for every DC: a 1024×768 screen at 32 bits, 96 dots per inch. Any other index
// gives 0.
int WINAPI GetDeviceCaps(HDC hdc, int index) {
  (void)hdc;
  switch (index) {
    case HORZRES: return 1024;
    case VERTRES: return 768;
    case BITSPIXEL: return 32;
    case PLANES: return 1;
    case LOGPIXELSX:
    case LOGPIXELSY: return 96;
  }
  return 0;
}

}  // extern "C"
