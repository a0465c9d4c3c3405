// The screen: the windows' surfaces as the server holds them, the icons it
// knows, the taskbar, and the picture composed from them with the desktop,
// again only where something changed.
#pragma once
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <deque>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "windows.h"

namespace deskd {

// A new surface holds this in every pixel until its window paints there;
// what a process draws has the top byte clear.
inline constexpr uint32_t kUnpainted = 0xFF000000u;

// A window's pixels (0x00RRGGBB, the whole window), in memory its process
// draws into; mapped here for reading while the surface lives.
struct Surface {
  int fd = -1;
  uint32_t width = 0, height = 0;
  uint16_t generation = 0;  // of the window, so a reused slot never sees old pixels
  const uint32_t* px = nullptr;
  size_t mapped = 0;
  Surface() = default;
  Surface(const Surface&) = delete;
  Surface& operator=(const Surface&) = delete;
  ~Surface();
};

// An icon's small image: 0xAARRGGBB, alpha 0 transparent.
struct IconImage {
  uint32_t width = 0, height = 0;
  std::vector<uint32_t> px;
};

struct GraphicsState {
  std::map<uint32_t, std::unique_ptr<Surface>> surfaces;  // by window handle
  struct Icon {
    std::string module, name;  // module in lower case for matching
    std::string shown_module;  // as given
    std::optional<IconImage> image;
  };
  std::map<uint32_t, Icon> icons;
  uint32_t next_icon = 0;
};

// Pixels to compose into: `px` rows of `stride` pixels, nothing drawn
// outside `clip` (which lies within them).
struct Canvas {
  uint32_t* px = nullptr;
  int32_t stride = 0;
  Rect clip;
};

// Draws a window with its top-left corner at (ox, oy) of the canvas: its
// surface, then its visible children over its client area.
void compose_window(const GraphicsState& g, WindowState& ws, uint32_t hwnd, int32_t ox, int32_t oy,
                    const Canvas& c, int depth = 0);

// The window's rectangle on the screen; its visible part is within its
// ancestors' client areas.
Rect screen_rect(WindowState& ws, const Window& w);

// A COLORREF (0x00BBGGRR) as a pixel (0x00RRGGBB).
inline uint32_t rgb_pixel(uint32_t colorref) {
  return ((colorref & 0xFFu) << 16) | (colorref & 0xFF00u) | ((colorref >> 16) & 0xFFu);
}

inline bool empty(const Rect& r) { return r.right <= r.left || r.bottom <= r.top; }
inline Rect intersect(const Rect& a, const Rect& b) {
  return {std::max(a.left, b.left), std::max(a.top, b.top), std::min(a.right, b.right),
          std::min(a.bottom, b.bottom)};
}
// Copies what lies within the canvas's clip of an image held at `bounds`
// (its pixels, bounds' size, row after row).
inline void copy_into(const Canvas& c, const Rect& bounds, const std::vector<uint32_t>& px) {
  Rect r = intersect(c.clip, bounds);
  if (empty(r)) return;  // beside it, the rows may still meet: nothing to copy
  auto w = static_cast<size_t>(bounds.right - bounds.left);
  for (int32_t y = r.top; y < r.bottom; ++y)
    std::memcpy(c.px + static_cast<size_t>(y) * c.stride + r.left,
                px.data() + static_cast<size_t>(y - bounds.top) * w + (r.left - bounds.left),
                static_cast<size_t>(r.right - r.left) * 4);
}

inline Rect unite(const Rect& a, const Rect& b) {
  if (empty(a)) return b;
  if (empty(b)) return a;
  return {std::min(a.left, b.left), std::min(a.top, b.top), std::max(a.right, b.right),
          std::max(a.bottom, b.bottom)};
}
inline bool contains(const Rect& r, int32_t x, int32_t y) {
  return x >= r.left && x < r.right && y >= r.top && y < r.bottom;
}

// A set of rectangles that stays small: close rectangles merge, and past a
// bound the whole set becomes its bounding box.
class Region {
 public:
  void add(const Rect& r);
  void clear() { rects_.clear(); }
  bool empty() const { return rects_.empty(); }
  const std::vector<Rect>& rects() const { return rects_; }

 private:
  std::vector<Rect> rects_;
};

class TaskbarFont;  // text.h

// The taskbar along the bottom of the screen, as the classic look shows it:
// the Start button, a button for each window that has one, and the
// notification area with the programs' icons in the order they came and the
// clock. The server draws it and answers the mouse on it, as the shell would.
struct TaskbarState {
  static constexpr int32_t kHeight = 30;
  Rect bounds;                // on the screen
  std::vector<uint32_t> px;   // its pixels, bounds' size
  bool dirty = true;          // what it shows has to be worked out again
  std::string clock;          // the time it shows
  Rect start, tray, clock_cell;  // on the screen
  std::vector<Rect> icons;    // each notification icon's image, in the area's order
  struct Task {
    uint32_t hwnd = 0;
    Rect rect;
  };
  std::vector<Task> tasks;    // in the order their windows came
  // A button pressed on the taskbar keeps the mouse until it is released.
  enum class Part { none, start, icon, task };
  Part pressed = Part::none;
  size_t pressed_index = 0;   // the icon or task
  uint32_t pressed_hwnd = 0;  // the task's window
  bool holding = false;
  bool inside = false;        // the pointer is over the pressed part
  size_t last_down_icon = SIZE_MAX;  // for double clicks on an icon
  uint32_t foreground_at_press = 0;  // the active window when the taskbar was pressed
  std::unique_ptr<TaskbarFont> font;
  TaskbarState();
  ~TaskbarState();
};

// The Start menu and the submenu open from it, drawn by the server over
// everything while open.
struct StartMenu {
  struct Item {
    std::string text;   // in the machine's code page
    std::string image;  // the program a choice starts, none for the shell's own items
    uint32_t flags = 0;  // MF_POPUP, MF_GRAYED
    Rect rect;          // on the screen
  };
  struct Level {
    std::vector<Item> items;
    Rect bounds;
    int hot = -1;  // the highlighted item
    size_t parent = 0;  // the main menu's item it opened from
    std::vector<uint32_t> px;  // bounds' size
  };
  bool open = false;
  std::vector<Level> levels;  // the main menu, then its open submenu
  uint64_t opening = 0;       // the scheduled opening of the pointed submenu, 0 none
};

// The screen's picture, what is left to compose, and the frames composed.
struct ScreenState {
  int32_t width = 0, height = 0;
  int fd = -1;
  uint32_t* px = nullptr;
  size_t bytes = 0;
  Region damage;
  uint64_t frame = 0;
  struct Frame {
    uint64_t number;
    std::vector<Rect> rects;
  };
  std::deque<Frame> history;  // the last frames composed, oldest first
  TaskbarState taskbar;
  StartMenu start_menu;
  ScreenState() = default;
  ScreenState(const ScreenState&) = delete;
  ScreenState& operator=(const ScreenState&) = delete;
  ~ScreenState();
};

}  // namespace deskd
