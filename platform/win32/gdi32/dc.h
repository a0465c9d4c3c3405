// The inside of gdi32, shared by its files: the process's table of GDI
// objects, device contexts with their text state, and where their drawing
// lands. Internal to gdi32.
#pragma once
#include <algorithm>
#include <cstdint>
#include <functional>
#include <memory>
#include <map>
#include <mutex>
#include <optional>
#include <variant>
#include <vector>

#ifndef NOMINMAX
#define NOMINMAX
#endif
#include "windows.h"

namespace gdi {

inline constexpr uint32_t kFirstHandle = 0x00A00010u;
inline constexpr uint32_t kStockBase = 0x00B00000u;  // stock object i is kStockBase + 4 * i
inline constexpr int kStockCount = 20;
inline constexpr uint32_t kDefaultBitmap = kStockBase + 4 * 31;  // a memory DC's 1x1 bitmap
inline constexpr LONG kNoClip = 1 << 28;  // a clip larger than any surface

inline uint32_t pixel_of(COLORREF c) { return ((c & 0xFFu) << 16) | (c & 0xFF00u) | ((c >> 16) & 0xFFu); }
inline COLORREF color_of(uint32_t px) { return ((px & 0xFFu) << 16) | (px & 0xFF00u) | ((px >> 16) & 0xFFu); }

inline uint32_t hv(const void* h) { return static_cast<uint32_t>(reinterpret_cast<uintptr_t>(h)); }
template <class T>
T handle_of(uint32_t v) {
  return reinterpret_cast<T>(static_cast<uintptr_t>(v));
}
inline uint32_t stock(int i) { return kStockBase + 4 * static_cast<uint32_t>(i); }
inline bool is_stock(uint32_t h) { return h >= kStockBase && h <= kDefaultBitmap; }

// A process's mapping of a window's surface, shared by the DCs drawing into it.
struct Mapping {
  HWND hwnd = nullptr;
  int width = 0, height = 0;
  uint32_t* px = nullptr;
  size_t bytes = 0;
  RECT dirty{};  // drawn since the server was last told (surface coordinates)
  ~Mapping();
};

struct Bitmap {
  int width = 1, height = 1;
  std::vector<uint32_t> px = std::vector<uint32_t>(1, 0);
  uint32_t selected_in = 0;  // the memory DC holding it
};

struct Brush {
  COLORREF color = 0;
  bool hollow = false;
  bool permanent = false;  // a system colour brush: DeleteObject keeps it
};

struct Pen {
  int style = PS_SOLID;
  int width = 1;
  COLORREF color = 0;
};

struct Font {
  LOGFONTA lf{};
};

struct Other {  // palettes: kept, not drawn with yet
  DWORD type = 0;
};

// The text attributes of a DC, as SetTextColor and its kin set them.
struct TextState {
  COLORREF text_color = RGB(0, 0, 0);
  COLORREF bk_color = RGB(255, 255, 255);
  int bk_mode = OPAQUE;
  UINT align = TA_LEFT | TA_TOP | TA_NOUPDATECP;
};

struct Dc {
  bool memory = false;
  HWND hwnd = nullptr;
  std::shared_ptr<Mapping> surface;  // window DCs
  POINT origin{};                    // device position of logical (0, 0): a client area's offset in its window
  RECT clip{};                       // device coordinates
  uint32_t bitmap = kDefaultBitmap;  // memory DCs
  uint32_t brush = stock(WHITE_BRUSH);
  uint32_t pen = stock(BLACK_PEN);
  uint32_t font = stock(SYSTEM_FONT);
  int stretch_mode = BLACKONWHITE;
  int rop2 = R2_COPYPEN;
  POINT pos{};  // the current position (MoveToEx), logical
  TextState text;
  // SaveDC's copies of what RestoreDC brings back, latest last.
  struct Saved {
    RECT clip;
    uint32_t brush, pen, font;
    int stretch_mode, rop2;
    POINT pos;
    TextState text;
  };
  std::vector<Saved> saved;
};

using Object = std::variant<Dc, Bitmap, Brush, Pen, Font, Other>;

struct Table {
  std::mutex mu;
  std::map<uint32_t, Object> objects;
  // Each window's surface stays mapped until the window is gone: painting
  // does not map it again every time.
  std::map<HWND, std::shared_ptr<Mapping>> surfaces;
  uint32_t next = kFirstHandle;
  bool stock_made = false;

  uint32_t add(Object o);
  template <class T>
  T* get(uint32_t h) {
    make_stock();
    auto it = objects.find(h);
    return it == objects.end() ? nullptr : std::get_if<T>(&it->second);
  }
  void make_stock();
};

Table& table();

// Where a DC's drawing lands: pixels, their size, the clip (device
// coordinates) and the device position of logical (0, 0).
struct Target {
  uint32_t* px = nullptr;
  int width = 0, height = 0;
  RECT clip{};
  POINT origin{};
  bool in_clip(int x, int y) const { return x >= clip.left && x < clip.right && y >= clip.top && y < clip.bottom; }
  uint32_t& at(int x, int y) const { return px[static_cast<size_t>(y) * width + x]; }
  // A rectangle in logical coordinates, in device coordinates within the clip.
  RECT device(const RECT& r) const {
    return {std::max<LONG>(r.left + origin.x, clip.left), std::max<LONG>(r.top + origin.y, clip.top),
            std::min<LONG>(r.right + origin.x, clip.right), std::min<LONG>(r.bottom + origin.y, clip.bottom)};
  }
};

std::optional<Target> target_of(Table& t, uint32_t hdc);
// Fills a rectangle given in device coordinates, clipped.
void fill_device(const Target& t, RECT r, uint32_t px);

// A DC as text drawing sees it: its pixels (0x00RRGGBB, null for the screen
// DC, which has none) from its logical origin on, `width` pixels to a row,
// the clip in logical coordinates, the selected font's description and the
// text state, which the callee may change.
struct TextDc {
  uint32_t* px = nullptr;
  int width = 0, height = 0;
  RECT clip{};
  LOGFONTA font{};
  TextState* state = nullptr;
};

// Runs `f` with the DC under gdi32's lock; false (last error set) for a
// handle that is no DC.
bool with_text_dc(HDC hdc, const std::function<void(TextDc&)>& f);

// A new font object of that description.
HFONT add_font(const LOGFONTA& lf);

}  // namespace gdi
