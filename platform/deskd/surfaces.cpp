// Window surfaces: the pixels of each whole window, frame included, in shared
// memory that the owning process draws into and that tools read back; and icons,
// known by the module that holds them and their group's id.
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>

#include "ascii.h"
#include "screen.h"
#include "server.h"
#include "windows.h"

namespace deskd {

namespace {
constexpr uint32_t ERROR_ACCESS_DENIED = 5;
constexpr uint32_t ERROR_INVALID_HANDLE = 6;
constexpr uint32_t ERROR_NOT_ENOUGH_MEMORY = 8;
constexpr uint32_t ERROR_INVALID_PARAMETER = 87;
constexpr uint32_t ERROR_INVALID_WINDOW_HANDLE = 1400;
constexpr uint32_t WS_VISIBLE = 0x10000000u;
constexpr uint32_t kMaxSide = 8192;
constexpr uint64_t kMaxPixels = 16u << 20;  // 64 MiB of pixels per surface
constexpr size_t kMaxIcons = 4096;
constexpr size_t kMaxIconName = 520;
constexpr uint32_t kFirstIcon = 0x00100000u;
constexpr uint32_t kMaxIconSide = 64;
}  // namespace

Surface::~Surface() {
  if (px) munmap(const_cast<uint32_t*>(px), mapped);
  if (fd >= 0) close(fd);
}

GraphicsState& Server::gfx() {
  if (!gfx_) {
    gfx_ = std::make_shared<GraphicsState>();
    gfx_->next_icon = kFirstIcon;
  }
  return *gfx_;
}

Rect screen_rect(WindowState& ws, const Window& w) {
  Rect r = w.window;
  for (const Window* p = w.parent ? ws.find(w.parent) : nullptr; p; p = p->parent ? ws.find(p->parent) : nullptr) {
    r.left += p->client.left;
    r.right += p->client.left;
    r.top += p->client.top;
    r.bottom += p->client.top;
  }
  return r;
}

void compose_window(const GraphicsState& g, WindowState& ws, uint32_t hwnd, int32_t ox, int32_t oy,
                    const Canvas& cv, int depth) {
  Window* w = ws.find(hwnd);
  if (!w || depth > 64) return;
  int32_t ww = w->window.right - w->window.left, wh = w->window.bottom - w->window.top;
  Rect c = intersect(cv.clip, Rect{ox, oy, ox + ww, oy + wh});
  if (empty(c)) return;
  auto it = g.surfaces.find(hwnd);
  if (it != g.surfaces.end() && it->second->px) {
    const Surface& s = *it->second;
    int32_t right = std::min(c.right, ox + static_cast<int32_t>(s.width));
    int32_t bottom = std::min(c.bottom, oy + static_cast<int32_t>(s.height));
    // What the window never painted shows what lies below it.
    for (int32_t y = c.top; y < bottom; ++y) {
      const uint32_t* from = s.px + static_cast<size_t>(y - oy) * s.width + static_cast<size_t>(c.left - ox);
      uint32_t* to = cv.px + static_cast<size_t>(y) * cv.stride + static_cast<size_t>(c.left);
      for (int32_t x = c.left; x < right; ++x, ++from, ++to)
        if (!(*from & kUnpainted)) *to = *from;
    }
  }
  // Children sit in the client area, at their rectangles in its coordinates.
  int32_t cx = ox + w->client.left - w->window.left, cy = oy + w->client.top - w->window.top;
  Canvas inner = cv;
  inner.clip = intersect(c, Rect{cx, cy, cx + w->client.right - w->client.left, cy + w->client.bottom - w->client.top});
  if (empty(inner.clip)) return;
  std::vector<uint32_t> kids = w->children;  // top first
  for (auto k = kids.rbegin(); k != kids.rend(); ++k) {
    Window* kid = ws.find(*k);
    if (!kid || !(kid->style & WS_VISIBLE)) continue;
    compose_window(g, ws, *k, cx + kid->window.left, cy + kid->window.top, inner, depth + 1);
  }
}

namespace {

// Surfaces of windows that are gone are dropped whenever surfaces change.
void purge(GraphicsState& g, WindowState& ws) {
  std::erase_if(g.surfaces, [&](const auto& kv) { return !ws.find(kv.first); });
}

int new_memory(uint64_t bytes) {
  int fd = memfd_create("surface", MFD_CLOEXEC);
  if (fd < 0) return -1;
  if (ftruncate(fd, static_cast<off_t>(bytes)) != 0) {
    close(fd);
    return -1;
  }
  return fd;
}

// Memory for a surface, every pixel not yet painted.
int new_surface(uint64_t pixels) {
  uint64_t bytes = std::max<uint64_t>(pixels * 4, 4096);
  int fd = new_memory(bytes);
  if (fd < 0 || pixels == 0) return fd;
  void* m = mmap(nullptr, static_cast<size_t>(bytes), PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
  if (m == MAP_FAILED) {
    close(fd);
    return -1;
  }
  std::fill_n(static_cast<uint32_t*>(m), static_cast<size_t>(pixels), kUnpainted);
  munmap(m, static_cast<size_t>(bytes));
  return fd;
}

}  // namespace

uint32_t Server::handle(Ctx& ctx, const proto::surface_open_req& q, proto::surface_open_rep& p) {
  WindowState& ws = win();
  Window* w = ws.find(q.hwnd);
  if (!w || q.hwnd == ws.desktop) return ERROR_INVALID_WINDOW_HANDLE;
  if (w->pid != ctx.conn.pid) return ERROR_ACCESS_DENIED;
  if (q.width > kMaxSide || q.height > kMaxSide ||
      static_cast<uint64_t>(q.width) * q.height > kMaxPixels)
    return ERROR_NOT_ENOUGH_MEMORY;
  GraphicsState& g = gfx();
  purge(g, ws);
  uint16_t generation = static_cast<uint16_t>(q.hwnd >> 16);
  auto& slot = g.surfaces[q.hwnd];
  if (!slot || slot->width != q.width || slot->height != q.height || slot->generation != generation) {
    auto s = std::make_unique<Surface>();
    s->width = q.width;
    s->height = q.height;
    s->generation = generation;
    // An empty window still gets a page, so every surface can be mapped.
    s->fd = new_surface(static_cast<uint64_t>(q.width) * q.height);
    if (s->fd < 0) {
      g.surfaces.erase(q.hwnd);
      return ERROR_NOT_ENOUGH_MEMORY;
    }
    // Mapped once for composing, for as long as the surface lives.
    s->mapped = std::max<size_t>(static_cast<size_t>(q.width) * q.height * 4, 4096);
    void* m = mmap(nullptr, s->mapped, PROT_READ, MAP_SHARED, s->fd, 0);
    if (m == MAP_FAILED) {
      g.surfaces.erase(q.hwnd);
      return ERROR_NOT_ENOUGH_MEMORY;
    }
    s->px = static_cast<const uint32_t*>(m);
    slot = std::move(s);
    damage_window(q.hwnd);  // a new surface starts cleared
  }
  int fd = dup(slot->fd);
  if (fd < 0) return ERROR_NOT_ENOUGH_MEMORY;
  p.width = slot->width;
  p.height = slot->height;
  p.memory = fd;  // sent with the reply, then closed
  return 0;
}

uint32_t Server::handle(Ctx&, const proto::surface_capture_req& q, proto::surface_capture_rep& p) {
  WindowState& ws = win();
  Window* w = ws.find(q.hwnd);
  if (!w || q.hwnd == ws.desktop) return ERROR_INVALID_WINDOW_HANDLE;
  GraphicsState& g = gfx();
  purge(g, ws);
  // The whole window, or its client area: the part of the window's picture shown.
  Rect area = q.whole ? w->window : w->client;
  int32_t cw = std::max(0, area.right - area.left);
  int32_t ch = std::max(0, area.bottom - area.top);
  if (static_cast<uint64_t>(cw) * static_cast<uint64_t>(ch) > kMaxPixels) return ERROR_NOT_ENOUGH_MEMORY;
  size_t count = static_cast<size_t>(cw) * static_cast<size_t>(ch);
  int fd = new_memory(std::max<uint64_t>(count * 4, 4096));
  if (fd < 0) return ERROR_NOT_ENOUGH_MEMORY;
  if (count) {
    void* m = mmap(nullptr, count * 4, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
    if (m == MAP_FAILED) {
      close(fd);
      return ERROR_NOT_ENOUGH_MEMORY;
    }
    Canvas cv{static_cast<uint32_t*>(m), cw, Rect{0, 0, cw, ch}};
    compose_window(g, ws, q.hwnd, w->window.left - area.left, w->window.top - area.top, cv);
    munmap(m, count * 4);
  }
  p.width = static_cast<uint32_t>(cw);
  p.height = static_cast<uint32_t>(ch);
  p.memory = fd;
  return 0;
}

// ---- icons --------------------------------------------------------------------

uint32_t Server::handle(Ctx&, const proto::icon_register_req& q, proto::icon_register_rep& p) {
  if (q.module.empty() || q.name.empty() || q.module.size() > kMaxIconName ||
      q.name.size() > kMaxIconName)
    return ERROR_INVALID_PARAMETER;
  GraphicsState& g = gfx();
  std::string module = rtl::ascii_lower(q.module), name = rtl::ascii_lower(q.name);
  // The same icon of the same module is one handle for every process, as
  // shared icons are on Windows.
  for (auto& [h, icon] : g.icons)
    if (icon.module == module && icon.name == name) {
      p.icon = h;
      p.need_image = icon.image ? 0 : 1;
      return 0;
    }
  if (g.icons.size() >= kMaxIcons) return ERROR_NOT_ENOUGH_MEMORY;
  uint32_t h = g.next_icon;
  g.next_icon += 4;
  g.icons[h] = {module, name, q.module, std::nullopt};
  p.icon = h;
  p.need_image = 1;
  return 0;
}

uint32_t Server::handle(Ctx&, const proto::icon_image_req& q, proto::icon_image_rep&) {
  GraphicsState& g = gfx();
  auto it = g.icons.find(q.icon);
  if (it == g.icons.end() || it->second.image) return 0;  // the first picture stays, as the icon is shared
  if (q.width == 0 || q.height == 0 || q.width > kMaxIconSide || q.height > kMaxIconSide ||
      q.pixels.size() != static_cast<size_t>(q.width) * q.height * 4)
    return ERROR_INVALID_PARAMETER;
  IconImage img;
  img.width = q.width;
  img.height = q.height;
  img.px.resize(static_cast<size_t>(q.width) * q.height);
  std::memcpy(img.px.data(), q.pixels.data(), q.pixels.size());
  it->second.image = std::move(img);
  taskbar_changed();  // an icon it shows may have its picture now
  return 0;
}

uint32_t Server::handle(Ctx&, const proto::icon_describe_req& q, proto::icon_describe_rep& p) {
  GraphicsState& g = gfx();
  auto it = g.icons.find(q.icon);
  if (it == g.icons.end()) return ERROR_INVALID_HANDLE;
  p.module = it->second.shown_module;
  p.name = it->second.name;
  return 0;
}

}  // namespace deskd
