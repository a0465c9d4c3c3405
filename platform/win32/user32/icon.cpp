// Icons: shared handles that the session server knows by module and icon
// group, and their pixels, read from the module's icon images for drawing.
#include <algorithm>
#include <cstring>
#include <map>
#include <mutex>
#include <vector>

#include "../gdi32/gdi.h"
#include "../kernel32/rsrc.h"
#include "user32.h"

namespace user32 {
namespace {

using proto::Req;

struct IconSource {
  HMODULE module = nullptr;
  const desk_resource_entry* group = nullptr;
  int system = 0;                     // IDI_* of the system's own icons
  std::map<int, IconImage> images;    // by the size asked for, decoded on first drawing
};

struct Icons {
  std::mutex mu;
  std::map<uint32_t, IconSource> known;  // handles loaded by this process
};

Icons& icons() {
  static Icons* i = new Icons;
  return *i;
}

uint16_t u16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }
uint32_t u32(const uint8_t* p) { return p[0] | (p[1] << 8) | (p[2] << 16) | (static_cast<uint32_t>(p[3]) << 24); }

// One image of an icon: a DIB of twice the height (colours, then the 1-bit
// AND mask), with a palette below 16 bits per pixel.
std::optional<IconImage> decode_dib(const uint8_t* d, size_t n) {
  if (n < 40 || u32(d) < 40) return std::nullopt;
  int32_t w = static_cast<int32_t>(u32(d + 4)), h2 = static_cast<int32_t>(u32(d + 8));
  int bits = u16(d + 14);
  uint32_t compression = u32(d + 16), used = u32(d + 32);
  if (w <= 0 || w > 256 || h2 <= 0 || h2 > 512 || compression != 0) return std::nullopt;
  if (bits != 1 && bits != 4 && bits != 8 && bits != 24 && bits != 32) return std::nullopt;
  int h = h2 / 2;
  size_t colors = bits <= 8 ? (used ? used : (1u << bits)) : 0;
  size_t off = u32(d);
  if (colors > 256 || off + colors * 4 > n) return std::nullopt;
  const uint8_t* pal = d + off;
  off += colors * 4;
  size_t stride = ((static_cast<size_t>(w) * bits + 31) / 32) * 4;
  size_t mask_stride = ((static_cast<size_t>(w) + 31) / 32) * 4;
  if (off + stride * h > n) return std::nullopt;
  const uint8_t* xor_bits = d + off;
  const uint8_t* and_bits = off + stride * h + mask_stride * h <= n ? d + off + stride * h : nullptr;
  IconImage img;
  img.width = w;
  img.height = h;
  img.px.resize(static_cast<size_t>(w) * h);
  bool any_alpha = false;
  for (int y = 0; y < h; ++y) {
    const uint8_t* row = xor_bits + static_cast<size_t>(h - 1 - y) * stride;  // bottom-up
    for (int x = 0; x < w; ++x) {
      uint32_t px = 0;
      if (bits >= 24) {
        const uint8_t* p = row + static_cast<size_t>(x) * (bits / 8);
        px = (static_cast<uint32_t>(p[2]) << 16) | (p[1] << 8) | p[0];
        if (bits == 32) {
          px |= static_cast<uint32_t>(p[3]) << 24;
          any_alpha = any_alpha || p[3];
        }
      } else {
        size_t bit = static_cast<size_t>(x) * bits;
        unsigned idx = (row[bit / 8] >> (8 - bits - bit % 8)) & ((1u << bits) - 1);
        if (idx < colors) px = (static_cast<uint32_t>(pal[idx * 4 + 2]) << 16) | (pal[idx * 4 + 1] << 8) | pal[idx * 4];
      }
      img.px[static_cast<size_t>(y) * w + x] = px;
    }
  }
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      uint32_t& px = img.px[static_cast<size_t>(y) * w + x];
      if (bits == 32 && any_alpha) {
        px = (px >> 24) >= 128 ? (px | 0xFF000000u) : 0;  // drawn without blending
        continue;
      }
      bool transparent = false;
      if (and_bits) {
        const uint8_t* mrow = and_bits + static_cast<size_t>(h - 1 - y) * mask_stride;
        transparent = (mrow[x / 8] >> (7 - x % 8)) & 1;
      }
      px = transparent ? 0 : ((px & 0xFFFFFFu) | 0xFF000000u);
    }
  return img;
}

// The image of the group closest to the size wanted.
std::optional<IconImage> decode(const IconSource& s, int want) {
  if (s.system) return system_icon(s.system, want);
  const desk_resource_entry* g = s.group;
  if (!g || g->size < 6) return std::nullopt;
  const uint8_t* d = g->data;
  size_t count = u16(d + 4);
  if (6 + count * 14 > g->size || count == 0) return std::nullopt;
  size_t best = 0;
  int best_score = 1 << 30;
  for (size_t i = 0; i < count; ++i) {
    const uint8_t* e = d + 6 + i * 14;
    int w = e[0] ? e[0] : 256;
    int bits = u16(e + 6);
    // The nearest size, larger before smaller, then the most colours.
    int score = std::abs(w - want) * 128 + (w < want ? 64 : 0) - bits;
    if (score < best_score) {
      best_score = score;
      best = i;
    }
  }
  uint16_t id = u16(d + 6 + best * 14 + 12);
  const desk_resource_entry* img = rsrc::find(s.module, RT_ICON, MAKEINTRESOURCEA(id), g->language);
  if (!img) return std::nullopt;
  return decode_dib(img->data, img->size);
}

// The small image the server shows the icon with (in the taskbar), scaled
// to the small icon size when the group has none of that size.
void send_small_image(uint32_t icon, const IconSource& src) {
  auto img = decode(src, GetSystemMetrics(SM_CXSMICON));
  if (!img || img->width <= 0 || img->height <= 0) return;
  int side = GetSystemMetrics(SM_CXSMICON);
  proto::icon_image_req q;
  q.icon = icon;
  q.width = q.height = static_cast<uint32_t>(side);
  q.pixels.resize(static_cast<size_t>(side) * side * 4);
  for (int y = 0; y < side; ++y)
    for (int x = 0; x < side; ++x) {
      uint32_t px = img->px[static_cast<size_t>(y * img->height / side) * img->width + x * img->width / side];
      std::memcpy(q.pixels.data() + (static_cast<size_t>(y) * side + x) * 4, &px, 4);
    }
  nt::post<Req::icon_image>(q);
}

std::string name_text(LPCSTR name) {
  if (IS_INTRESOURCE(name)) return "#" + std::to_string(reinterpret_cast<uintptr_t>(name));
  return name;
}

// An image of the icon at exactly `size` pixels square: the group's nearest
// image, scaled by the nearest pixel when its size differs.
std::optional<IconImage> image_at(HICON icon, int size) {
  Icons& ic = icons();
  std::lock_guard lock(ic.mu);
  auto it = ic.known.find(static_cast<uint32_t>(reinterpret_cast<uintptr_t>(icon)));
  if (it == ic.known.end()) return std::nullopt;
  auto cached = it->second.images.find(size);
  if (cached != it->second.images.end()) return cached->second;
  IconImage out;
  if (auto img = decode(it->second, size); img && img->width > 0 && img->height > 0) {
    out.width = out.height = size;
    out.px.resize(static_cast<size_t>(size) * size);
    for (int y = 0; y < size; ++y)
      for (int x = 0; x < size; ++x)
        out.px[static_cast<size_t>(y) * size + x] =
            img->px[static_cast<size_t>(y * img->height / size) * img->width + x * img->width / size];
  }
  it->second.images[size] = out;
  return out;
}

}  // namespace

std::optional<IconImage> icon_image(HICON icon, int size) {
  if (size <= 0) size = GetSystemMetrics(SM_CXICON);
  return image_at(icon, size);
}

}  // namespace user32

using namespace user32;

extern "C" {

HICON WINAPI LoadIconA(HINSTANCE instance, LPCSTR name) {
  if (!name) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  const desk_resource_entry* group = nullptr;
  std::string module;
  int system = 0;
  if (!instance) {
    // The system's icons (IDI_*): known by name, drawn by user32.
    system = static_cast<int>(reinterpret_cast<uintptr_t>(name));
    if (!IS_INTRESOURCE(name) || system < 32512 || system > 32517) {
      SetLastError(ERROR_RESOURCE_NAME_NOT_FOUND);
      return nullptr;
    }
    module = "C:\\WINDOWS\\system32\\user32.dll";
  } else {
    group = rsrc::find(instance, RT_GROUP_ICON, name, 0);
    if (!group) return nullptr;  // the last error says why
    char path[MAX_PATH];
    DWORD n = GetModuleFileNameA(instance, path, sizeof path);
    if (n == 0 || n >= sizeof path) return nullptr;
    module.assign(path, n);
  }
  proto::icon_register_rep p;
  if (!nt::call<Req::icon_register>({module, name_text(name)}, p)) return nullptr;
  Icons& ic = icons();
  IconSource src;
  {
    std::lock_guard lock(ic.mu);
    auto& known = ic.known[p.icon];
    if (!known.group && !known.system) {
      known.module = instance;
      known.group = group;
      known.system = system;
    }
    src.module = known.module;
    src.group = known.group;
    src.system = known.system;
  }
  if (p.need_image && (src.group || src.system)) send_small_image(p.icon, src);
  return reinterpret_cast<HICON>(static_cast<uintptr_t>(p.icon));
}

BOOL WINAPI DrawIcon(HDC hdc, int x, int y, HICON icon) {
  return DrawIconEx(hdc, x, y, icon, 0, 0, 0, nullptr, DI_NORMAL | DI_DEFAULTSIZE);
}

BOOL WINAPI DrawIconEx(HDC hdc, int x, int y, HICON icon, int cx, int cy, UINT, HBRUSH brush, UINT flags) {
  // Without a size: the standard size (DI_DEFAULTSIZE) or the icon's own,
  // which for these icons is the standard one.
  if (cx <= 0) cx = GetSystemMetrics(SM_CXICON);
  if (cy <= 0) cy = GetSystemMetrics(SM_CYICON);
  auto img = icon_image(icon, std::max(cx, cy));
  if (!img) {
    SetLastError(ERROR_INVALID_HANDLE);  // not an icon this process loaded
    return FALSE;
  }
  if (brush) {
    RECT r{x, y, x + cx, y + cy};
    FillRect(hdc, &r, brush);
  }
  if (img->px.empty()) return TRUE;  // an icon without a picture draws nothing
  std::vector<uint32_t> px(static_cast<size_t>(cx) * cy);
  for (int j = 0; j < cy; ++j)
    for (int i = 0; i < cx; ++i) {
      uint32_t p = img->px[static_cast<size_t>(j * img->height / cy) * img->width + i * img->width / cx];
      if ((flags & DI_NORMAL) == DI_MASK) p = (p >> 24) ? 0xFF000000u : 0;  // the mask alone: black where drawn
      if ((flags & DI_NORMAL) == DI_IMAGE) p |= 0xFF000000u;                 // the image alone: no transparency
      px[static_cast<size_t>(j) * cx + i] = p;
    }
  return gdi::draw_masked(hdc, x, y, cx, cy, px.data());
}

BOOL WINAPI DestroyIcon(HICON) {
  // Icons from LoadIconA are shared and stay for the life of the process.
  return TRUE;
}

}  // extern "C"
