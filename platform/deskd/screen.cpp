// The screen: the desktop, the visible top-level windows from the bottom of
// the Z order up, the taskbar above the windows that are not topmost, then
// the topmost ones (open menus among them). What changed is kept as damage
// and composed again when someone looks; each composition that changed
// something is a frame, and a client can ask what changed since its frame.
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>

#include "classic.h"
#include "screen.h"
#include "server.h"

namespace deskd {

namespace {
constexpr uint32_t ERROR_NOT_ENOUGH_MEMORY = 8;
constexpr uint32_t ERROR_INVALID_PARAMETER = 87;
constexpr uint32_t WS_VISIBLE = 0x10000000u;
constexpr uint32_t WS_EX_TOPMOST = 0x00000008u;
constexpr int kColorBackground = 1;
constexpr size_t kMaxRegionRects = 16;
constexpr size_t kFramesKept = 64;
constexpr size_t kMaxDamagePerRequest = 4096;
}  // namespace

// ---- damage ---------------------------------------------------------------------

void Region::add(const Rect& r) {
  if (deskd::empty(r)) return;
  Rect m = r;
  // Rectangles that overlap or touch the new one join it, as long as that
  // does not cover much that changed in neither.
  for (bool merged = true; merged;) {
    merged = false;
    for (auto it = rects_.begin(); it != rects_.end(); ++it) {
      Rect u = unite(*it, m);
      int64_t area_u = int64_t{u.right - u.left} * (u.bottom - u.top);
      int64_t area_sum = int64_t{it->right - it->left} * (it->bottom - it->top) +
                         int64_t{m.right - m.left} * (m.bottom - m.top);
      Rect touch{it->left - 1, it->top - 1, it->right + 1, it->bottom + 1};
      if (!deskd::empty(intersect(touch, m)) && area_u <= area_sum * 2) {
        m = u;
        rects_.erase(it);
        merged = true;
        break;
      }
    }
  }
  rects_.push_back(m);
  if (rects_.size() > kMaxRegionRects) {
    Rect all{};
    for (const Rect& x : rects_) all = unite(all, x);
    rects_.assign(1, all);
  }
}

ScreenState::~ScreenState() {
  if (px) munmap(px, bytes);
  if (fd >= 0) close(fd);
}

ScreenState& Server::screen() {
  if (!screen_) {
    screen_ = std::make_shared<ScreenState>();
    resize_screen(static_cast<int32_t>(machine_.settings.screen_width),
                  static_cast<int32_t>(machine_.settings.screen_height));
  }
  return *screen_;
}

// A new screen buffer of that size; all of it to compose.
bool Server::resize_screen(int32_t width, int32_t height) {
  ScreenState& s = *screen_;
  size_t bytes = static_cast<size_t>(width) * static_cast<size_t>(height) * 4;
  int fd = memfd_create("screen", MFD_CLOEXEC);
  if (fd < 0) return false;
  void* m = MAP_FAILED;
  if (ftruncate(fd, static_cast<off_t>(bytes)) == 0)
    m = mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
  if (m == MAP_FAILED) {
    close(fd);
    return false;
  }
  if (s.px) munmap(s.px, s.bytes);
  if (s.fd >= 0) close(s.fd);
  s.fd = fd;
  s.px = static_cast<uint32_t*>(m);
  s.bytes = bytes;
  s.width = width;
  s.height = height;
  s.history.clear();
  s.damage.clear();
  s.damage.add(Rect{0, 0, width, height});
  taskbar_resize(s.taskbar, width, height);
  s.start_menu = StartMenu{};  // laid out for the old size
  return true;
}

void Server::damage_screen(const Rect& r) {
  if (!screen_) return;  // nothing composed yet: all of it will be
  ScreenState& s = *screen_;
  s.damage.add(intersect(r, Rect{0, 0, s.width, s.height}));
}

void Server::damage_window(uint32_t hwnd) {
  if (!screen_) return;
  WindowState& ws = win();
  if (Window* w = ws.find(hwnd)) damage_screen(screen_rect(ws, *w));
}

Rect Server::work_area() {
  ScreenState& s = screen();
  return Rect{0, 0, s.width, s.height - TaskbarState::kHeight};
}

// ---- composing --------------------------------------------------------------------

void Server::compose(const Rect& area) {
  ScreenState& s = *screen_;
  WindowState& ws = win();
  GraphicsState& g = gfx();
  Canvas cv{s.px, s.width, area};
  uint32_t desktop = rgb_pixel(rtl::classic_color(kColorBackground));
  for (int32_t y = area.top; y < area.bottom; ++y)
    std::fill_n(s.px + static_cast<size_t>(y) * s.width + area.left, area.right - area.left, desktop);
  // From the bottom up; the taskbar goes in where the topmost windows begin.
  bool taskbar_done = false;
  for (auto it = ws.top_level.rbegin(); it != ws.top_level.rend(); ++it) {
    Window* w = ws.find(*it);
    if (!w || !(w->style & WS_VISIBLE)) continue;
    if (!taskbar_done && (w->exstyle & WS_EX_TOPMOST)) {
      taskbar_compose(s.taskbar, cv);
      taskbar_done = true;
    }
    compose_window(g, ws, w->hwnd, w->window.left, w->window.top, cv);
  }
  if (!taskbar_done) taskbar_compose(s.taskbar, cv);
  start_menu_compose(cv);
}

uint32_t Server::handle(Ctx& ctx, const proto::surface_damage_req& q, proto::surface_damage_rep&) {
  if (!screen_ || q.areas.size() > kMaxDamagePerRequest) return 0;
  WindowState& ws = win();
  for (const auto& d : q.areas) {
    Window* w = ws.find(d.hwnd);
    if (!w || w->pid != ctx.conn.pid) continue;
    Rect r = screen_rect(ws, *w);
    Rect a{d.area.left + r.left, d.area.top + r.top, d.area.right + r.left, d.area.bottom + r.top};
    damage_screen(intersect(a, r));
  }
  return 0;
}

uint32_t Server::handle(Ctx&, const proto::screen_capture_req& q, proto::screen_capture_rep& p) {
  ScreenState& s = screen();
  taskbar_refresh();
  if (!s.damage.empty()) {
    for (const Rect& r : s.damage.rects()) compose(r);
    s.history.push_back({++s.frame, s.damage.rects()});
    while (s.history.size() > kFramesKept) s.history.pop_front();
    s.damage.clear();
  }
  p.frame = s.frame;
  p.width = static_cast<uint32_t>(s.width);
  p.height = static_cast<uint32_t>(s.height);
  Region changed;
  if (q.since == 0 || q.since > s.frame || s.history.empty() || q.since + 1 < s.history.front().number) {
    changed.add(Rect{0, 0, s.width, s.height});
  } else {
    for (const auto& f : s.history)
      if (f.number > q.since)
        for (const Rect& r : f.rects) changed.add(r);
  }
  for (const Rect& r : changed.rects()) p.changed.push_back({r.left, r.top, r.right, r.bottom});
  p.memory = dup(s.fd);
  if (p.memory < 0) return ERROR_NOT_ENOUGH_MEMORY;
  return 0;
}

uint32_t Server::handle(Ctx&, const proto::screen_info_req&, proto::screen_info_rep& p) {
  ScreenState& s = screen();
  Rect w = work_area();
  p.width = static_cast<uint32_t>(s.width);
  p.height = static_cast<uint32_t>(s.height);
  p.work = {w.left, w.top, w.right, w.bottom};
  return 0;
}

uint32_t Server::handle(Ctx&, const proto::set_screen_req& q, proto::set_screen_rep&) {
  if (q.width < kMinScreenSide || q.height < kMinScreenSide || q.width > kMaxScreenSide ||
      q.height > kMaxScreenSide)
    return ERROR_INVALID_PARAMETER;
  auto w = static_cast<int32_t>(q.width), h = static_cast<int32_t>(q.height);
  ScreenState& s = screen();
  if (w != s.width || h != s.height) {
    if (!resize_screen(w, h)) return ERROR_NOT_ENOUGH_MEMORY;
    win().cursor_x = std::min(win().cursor_x, w - 1);
    win().cursor_y = std::min(win().cursor_y, h - 1);
  }
  machine_.settings.screen_width = q.width;
  machine_.settings.screen_height = q.height;
  std::string err;
  if (!machine_.save_settings(err)) log("%s", err.c_str());
  return 0;
}

}  // namespace deskd
