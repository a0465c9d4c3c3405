// capture [--window] HWND FILE.png: what a window's client area (or the whole
// window, frame included) shows, as a PNG file; screenshot FILE.png: the
// whole screen.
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
  // The file is opened before any libpng state exists, so a failure here has nothing else to
  // release.
  FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) {
    error = "cannot create " + path;
    return false;
  }
  // With no custom error functions, libpng reports write errors by jumping to the setjmp below; a
  // failed create of either struct takes the same early return, because info is only created when
  // png was.
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png ? png_create_info_struct(png) : nullptr;
  if (!info) {
    png_destroy_write_struct(&png, nullptr);
    std::fclose(f);
    error = "out of memory";
    return false;
  }
  // One RGB row of w*3 bytes is reused for every row; the product is taken in size_t so a wide
  // image cannot wrap 32-bit arithmetic.
  std::vector<png_byte> row(static_cast<size_t>(w) * 3);
  // libpng jumps back here on any error after this point; png and info are not changed after
  // setjmp, so they still name the structs to free.
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    std::fclose(f);
    error = "cannot write " + path;
    return false;
  }
  png_init_io(png, f);
  // Eight bits per channel, three channels and no alpha, so the unused top byte of each source
  // pixel is dropped.
  png_set_IHDR(png, info, w, h, 8, PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
               PNG_FILTER_TYPE_DEFAULT);
  png_write_info(png, info);
  for (uint32_t y = 0; y < h; ++y) {
    for (uint32_t x = 0; x < w; ++x) {
      // For example p = 0x00336699 yields the bytes 0x33, 0x66 and 0x99; each cast keeps only the
      // low byte of the shifted value.
      uint32_t p = px[static_cast<size_t>(y) * w + x];
      row[x * 3] = static_cast<png_byte>(p >> 16);
      row[x * 3 + 1] = static_cast<png_byte>(p >> 8);
      row[x * 3 + 2] = static_cast<png_byte>(p);
    }
    png_write_row(png, row.data());
  }
  png_write_end(png, nullptr);
  png_destroy_write_struct(&png, &info);
  // fclose flushes buffered data, so a full disk can first show up here rather than in
  // png_write_end.
  if (std::fclose(f) != 0) {
    error = "cannot write " + path;
    return false;
  }
  return true;
}

// Writes the pixels a reply's descriptor holds as a PNG file, whole or not at all.
std::string write_shared_png(int memory, uint32_t width, uint32_t height, const std::string& file) {
  // The pixels come in shared memory; the descriptor is ours to close.
  std::unique_ptr<int, void (*)(int*)> fd(&memory, [](int* p) { close(*p); });
  // The buffer holds width*height 32-bit pixels, computed in size_t; for example 800x600 maps
  // 1,920,000 bytes. The descriptor is already owned by fd, so it is closed even when mmap fails
  // and throws.
  size_t bytes = static_cast<size_t>(width) * height * 4;
  void* m = mmap(nullptr, bytes, PROT_READ, MAP_SHARED, memory, 0);
  if (m == MAP_FAILED) throw Failure("cannot read the captured pixels");
  std::string path = absolute_host_path(file);
  // Written beside the target and renamed, so a failure leaves no half file.
  std::string tmp = path + ".part";
  std::string error;
  // write_png only ever writes the .part file; path is touched only by the rename below.
  bool ok = write_png(tmp, static_cast<const uint32_t*>(m), width, height, error);
  // The mapping is released before the rename, so neither outcome keeps it, and closing the
  // descriptor later does not depend on it.
  munmap(m, bytes);
  // The rename runs only after a whole write; when it fails the .part file is removed too, and
  // since ok is true the message names path instead of write_png's error.
  if (!ok || std::rename(tmp.c_str(), path.c_str()) != 0) {
    std::remove(tmp.c_str());
    throw Failure(ok ? "cannot write " + path : error);
  }
  return path;
}

}  // namespace

// Registers screenshot, screen and capture. Their options live in shared_ptr-held structs captured
// by value, because CLI11 fills them while parsing and the callbacks run after this function has
// returned; ctx is captured by reference and must outlive the app.
void add_capture_verbs(CLI::App& app, Context& ctx) {
  struct ScreenOpts {
    std::string file, since;
  };
  auto so = std::make_shared<ScreenOpts>();
  CLI::App* shot = app.add_subcommand("screenshot", "Write the whole screen, as a person sees it, as a PNG file");
  shot->add_option("FILE", so->file, "The PNG file to write (a host path)")->required();
  shot->add_option("--since", so->since, "Also list what changed since that frame")->option_text("FRAME");
  shot->footer(
      "The desktop, the windows in their order, the taskbar and open menus. Each screenshot that\n"
      "shows a change is a new frame; --since lists the rectangles that changed after FRAME.");
  shot->callback([&ctx, so] {
    // Without --since the request carries 0; with it the text must parse as a number.
    uint64_t since = so->since.empty() ? 0 : parse_number(so->since, "FRAME");
    auto rep = ctx.call<proto::Req::screen_capture>({since}, "cannot capture the screen");
    // rep.memory is handed on to write_shared_png, which closes it whether or not the write
    // succeeds.
    std::string path = write_shared_png(rep.memory, rep.width, rep.height, so->file);
    json changed = json::array();
    std::string text = std::to_string(rep.width) + "x" + std::to_string(rep.height) + " written to " + path +
                       " (frame " + std::to_string(rep.frame) + ")";
    // Changed rectangles always go into the JSON result, but the text lists them only when --since
    // was given.
    for (const auto& r : rep.changed) {
      changed.push_back({r.left, r.top, r.right, r.bottom});
      if (!so->since.empty())
        text += "\nchanged " + std::to_string(r.left) + "," + std::to_string(r.top) + "," + std::to_string(r.right) +
                "," + std::to_string(r.bottom);
    }
    ctx.print(json{{"width", rep.width}, {"height", rep.height}, {"frame", rep.frame}, {"file", path},
                   {"changed", changed}},
              text);
  });

  auto size = std::make_shared<std::string>();
  CLI::App* scr = app.add_subcommand("screen", "Show the screen's size and work area, or set its size");
  scr->add_option("SIZE", *size, "The new size, WIDTHxHEIGHT such as 800x600 (320 to 4096 a side)");
  scr->footer(
      "The work area is what the taskbar leaves, where windows are placed and maximized.\n"
      "Programs read the size when they start: set it before starting them.");
  scr->callback([&ctx, size] {
    // Setting the size comes first, so the screen_info read afterwards reports the new size and
    // work area.
    if (!size->empty()) {
      unsigned w = 0, h = 0;
      char rest = 0;
      // %c only matches when something follows the height, so a count of exactly two means the
      // whole text was WIDTHxHEIGHT: "800x600" gives 2, "800x600p" gives 3 and "800" gives 1.
      if (std::sscanf(size->c_str(), "%ux%u%c", &w, &h, &rest) != 2)
        throw Failure("a screen size is WIDTHxHEIGHT such as 800x600, not \"" + *size + "\"", kExitUsage);
      // The 320 to 4096 range is enforced by the server, which answers kErrInvalidParameter; any
      // other status gets the generic reason.
      ctx.call<proto::Req::set_screen>({w, h}, "cannot set the screen to " + *size, [](uint32_t st) -> std::string {
        if (st == kErrInvalidParameter) return "each side must be 320 to 4096 pixels";
        return {};
      });
    }
    auto rep = ctx.call<proto::Req::screen_info>({}, "cannot read the screen");
    const auto& w = rep.work;
    ctx.print(json{{"width", rep.width}, {"height", rep.height}, {"work", {w.left, w.top, w.right, w.bottom}}},
              std::to_string(rep.width) + "x" + std::to_string(rep.height) + ", work area " +
                  std::to_string(w.left) + "," + std::to_string(w.top) + "," + std::to_string(w.right) + "," +
                  std::to_string(w.bottom));
  });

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
    // HWND must lie in 1..0xFFFFFFFF, so 0 is rejected and the cast cannot truncate.
    uint32_t hwnd = static_cast<uint32_t>(parse_number(o->hwnd, "HWND", 1, 0xFFFFFFFFu));
    // --window sends 1 (frame, caption and menu bar included) and its absence sends 0 (client area
    // only).
    auto rep = ctx.call<proto::Req::surface_capture>({hwnd, o->window ? 1u : 0u}, "cannot capture window " + hex32(hwnd),
                                                     [](uint32_t st) -> std::string {
                                                       // Status 1400 is reported as "no such window"; other
                                                       // statuses keep error_text's reason.
                                                       if (st == 1400) return "no such window";
                                                       return {};
                                                     });
    // An empty capture never reaches write_shared_png, so its descriptor must be closed here
    // before throwing.
    if (rep.width == 0 || rep.height == 0) {
      close(rep.memory);
      throw Failure("window " + hex32(hwnd) + (o->window ? " is empty (" : " has an empty client area (") + std::to_string(rep.width) + "x" +
                    std::to_string(rep.height) + ")");
    }
    std::string path = write_shared_png(rep.memory, rep.width, rep.height, o->file);
    ctx.print(json{{"hwnd", hex32(hwnd)}, {"width", rep.width}, {"height", rep.height}, {"file", path}},
              std::to_string(rep.width) + "x" + std::to_string(rep.height) + " written to " + path);
  });
}

}  // namespace desk
