// capture [--window] HWND FILE.png: what a window's client area (or the whole
// window, frame included) shows, as a PNG file.
#include <png.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cstdio>
#include <memory>

#include "context.h"

namespace desk {

namespace {

// Writes rows of 0x00RRGGBB pixels as 8-bit RGB; false with `error` set.
bool write_png(const std::string& path, const uint32_t* px, uint32_t w, uint32_t h, std::string& error) {
  FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) {
    error = "cannot create " + path;
    return false;
  }
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png ? png_create_info_struct(png) : nullptr;
  if (!info) {
    png_destroy_write_struct(&png, nullptr);
    std::fclose(f);
    error = "out of memory";
    return false;
  }
  std::vector<png_byte> row(static_cast<size_t>(w) * 3);
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    std::fclose(f);
    error = "cannot write " + path;
    return false;
  }
  png_init_io(png, f);
  png_set_IHDR(png, info, w, h, 8, PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
               PNG_FILTER_TYPE_DEFAULT);
  png_write_info(png, info);
  for (uint32_t y = 0; y < h; ++y) {
    for (uint32_t x = 0; x < w; ++x) {
      uint32_t p = px[static_cast<size_t>(y) * w + x];
      row[x * 3] = static_cast<png_byte>(p >> 16);
      row[x * 3 + 1] = static_cast<png_byte>(p >> 8);
      row[x * 3 + 2] = static_cast<png_byte>(p);
    }
    png_write_row(png, row.data());
  }
  png_write_end(png, nullptr);
  png_destroy_write_struct(&png, &info);
  if (std::fclose(f) != 0) {
    error = "cannot write " + path;
    return false;
  }
  return true;
}

}  // namespace

void add_capture_verbs(CLI::App& app, Context& ctx) {
  struct Opts {
    std::string hwnd, file;
    bool window = false;
  };
  auto o = std::make_shared<Opts>();
  CLI::App* cap = app.add_subcommand("capture", "Write what a window's client area shows as a PNG file");
  cap->add_flag("--window", o->window, "The whole window with its frame, caption and menu bar");
  cap->add_option("HWND", o->hwnd, "The window handle")->required();
  cap->add_option("FILE", o->file, "The PNG file to write (a host path)")->required();
  cap->footer("Child windows are drawn over their parent as they are shown.");
  cap->callback([&ctx, o] {
    uint32_t hwnd = static_cast<uint32_t>(parse_number(o->hwnd, "HWND", 1, 0xFFFFFFFFu));
    auto rep = ctx.call<proto::Req::surface_capture>({hwnd, o->window ? 1u : 0u}, "cannot capture window " + hex32(hwnd),
                                                     [](uint32_t st) -> std::string {
                                                       if (st == 1400) return "no such window";
                                                       return {};
                                                     });
    // The pixels come in shared memory; the descriptor is ours to close.
    std::unique_ptr<int, void (*)(int*)> fd(&rep.memory, [](int* p) { close(*p); });
    if (rep.width == 0 || rep.height == 0)
      throw Failure("window " + hex32(hwnd) + (o->window ? " is empty (" : " has an empty client area (") + std::to_string(rep.width) + "x" +
                    std::to_string(rep.height) + ")");
    size_t bytes = static_cast<size_t>(rep.width) * rep.height * 4;
    void* m = mmap(nullptr, bytes, PROT_READ, MAP_SHARED, rep.memory, 0);
    if (m == MAP_FAILED) throw Failure("cannot read the captured pixels");
    std::string path = absolute_host_path(o->file);
    // Written beside the target and renamed, so a failure leaves no half file.
    std::string tmp = path + ".part";
    std::string error;
    bool ok = write_png(tmp, static_cast<const uint32_t*>(m), rep.width, rep.height, error);
    munmap(m, bytes);
    if (!ok || std::rename(tmp.c_str(), path.c_str()) != 0) {
      std::remove(tmp.c_str());
      throw Failure(ok ? "cannot write " + path : error);
    }
    ctx.print(json{{"hwnd", hex32(hwnd)}, {"width", rep.width}, {"height", rep.height}, {"file", path}},
              std::to_string(rep.width) + "x" + std::to_string(rep.height) + " written to " + path);
  });
}

}  // namespace desk
