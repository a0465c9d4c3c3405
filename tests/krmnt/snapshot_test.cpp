// "Take Picture": the still-capture request, the shutter sound, the JPEG
// file and the image viewer, through a real machine and the driver stand-in.
#include <gtest/gtest.h>

#include <png.h>

#include <unistd.h>

#include <algorithm>
#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>

extern "C" {
#include <jpeglib.h>
}

#include "krmnt.h"

namespace {

using desktest::Machine;
using namespace krmnt;

const char kCamera[] = "camera";
const char kSnapshot[] = "C:\\WINDOWS\\Snapshot\\KR0000.jpg";
const char kRawFrame[] = "C:\\WINDOWS\\KrSnap.pre";
constexpr unsigned kTakePicture = 32773;

// A picture, top row first, 3 bytes per pixel: red, green, blue.
struct Picture {
  unsigned width = 0, height = 0;
  std::vector<uint8_t> rgb;
  const uint8_t* at(unsigned x, unsigned y) const { return &rgb[(size_t(y) * width + x) * 3]; }
};

struct JpegError {
  jpeg_error_mgr mgr;
  std::jmp_buf jump;
};

Picture decode_jpeg(const std::string& bytes) {
  Picture p;
  if (bytes.empty()) return p;
  jpeg_decompress_struct cinfo;
  JpegError err;
  cinfo.err = jpeg_std_error(&err.mgr);
  err.mgr.error_exit = [](j_common_ptr c) { std::longjmp(reinterpret_cast<JpegError*>(c->err)->jump, 1); };
  jpeg_create_decompress(&cinfo);
  if (setjmp(err.jump)) {
    jpeg_destroy_decompress(&cinfo);
    return Picture{};
  }
  jpeg_mem_src(&cinfo, reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size());
  jpeg_read_header(&cinfo, TRUE);
  cinfo.out_color_space = JCS_RGB;
  jpeg_start_decompress(&cinfo);
  p.width = cinfo.output_width;
  p.height = cinfo.output_height;
  p.rgb.resize(size_t(p.width) * p.height * 3);
  while (cinfo.output_scanline < cinfo.output_height) {
    JSAMPROW row = p.rgb.data() + size_t(cinfo.output_scanline) * p.width * 3;
    jpeg_read_scanlines(&cinfo, &row, 1);
  }
  jpeg_finish_decompress(&cinfo);
  jpeg_destroy_decompress(&cinfo);
  return p;
}

Picture read_png(const std::string& path) {
  png_image img;
  std::memset(&img, 0, sizeof img);
  img.version = PNG_IMAGE_VERSION;
  Picture p;
  if (!png_image_begin_read_from_file(&img, path.c_str())) return p;
  img.format = PNG_FORMAT_RGB;
  p.rgb.resize(PNG_IMAGE_SIZE(img));
  if (!png_image_finish_read(&img, nullptr, p.rgb.data(), 0, nullptr)) return Picture{};
  p.width = img.width;
  p.height = img.height;
  return p;
}

// What the driver's raw frame shows, worked out here from its bytes.
uint8_t clamp_truncate(double v) { return static_cast<uint8_t>(std::max(0.0, std::min(255.0, v))); }

void yuv_to_rgb(int y, int u, int v, uint8_t* out) {
  double cu = u - 128, cv = v - 128;
  out[0] = clamp_truncate(y + 1.4075 * cv);
  out[1] = clamp_truncate(y - 0.3455 * cu - 0.7169 * cv);
  out[2] = clamp_truncate(y + 1.779 * cu);
}

Picture expected_picture(const std::string& raw) {
  Picture p;
  if (raw.size() < 3) return p;
  auto* b = reinterpret_cast<const uint8_t*>(raw.data());
  const unsigned w = b[1] * 8u, h = b[2] * 8u;
  if (h == 768 || h == 800 || h == 960 || h == 1024) return p;  // the sizes below do not use these
  p.width = w;
  p.height = h;
  p.rgb.resize(size_t(w) * h * 3);
  const uint8_t* d = b + 3;
  for (unsigned y = 0; y < h; ++y)
    for (unsigned x = 0; x < w; ++x) {
      uint8_t* out = &p.rgb[(size_t(y) * w + x) * 3];
      if (b[0] == 0) {
        const uint8_t* px = d + (size_t(h - 1 - y) * w + x) * 3;
        out[0] = px[2], out[1] = px[1], out[2] = px[0];
      } else if (b[0] == 1) {
        size_t c = size_t(y / 2) * (w / 2) + x / 2;
        yuv_to_rgb(d[size_t(y) * w + x], d[size_t(w) * h + c], d[size_t(w) * h * 5 / 4 + c], out);
      } else {
        const uint8_t* pair = d + (size_t(y) * w + (x & ~1u)) * 2;
        yuv_to_rgb(pair[(x & 1) ? 2 : 0], pair[1], pair[3], out);
      }
    }
  return p;
}

// The largest and the mean difference of two pictures' components.
struct Difference {
  int largest = 0;
  double mean = 0;
};

Difference difference(const Picture& a, const Picture& b) {
  Difference d;
  double sum = 0;
  for (size_t i = 0; i < a.rgb.size() && i < b.rgb.size(); ++i) {
    int e = std::abs(int(a.rgb[i]) - int(b.rgb[i]));
    d.largest = std::max(d.largest, e);
    sum += e;
  }
  d.mean = a.rgb.empty() ? 0 : sum / a.rgb.size();
  return d;
}

struct Running {
  Machine m;
  unsigned pid = 0;
  std::string hwnd;
  explicit Running(std::vector<std::vector<std::string>> setup = {}) {
    m.must({"reg", "set", "HKLM\\SYSTEM\\CurrentControlSet\\Services\\Cam8421", "APCustomer", "dword", "0"});
    for (const auto& cmd : setup) m.must(cmd);
    pid = start(m);
    hwnd = main_window(m, pid);
  }
  void take_picture() const { command(m, hwnd, kTakePicture); }
  bool exists(const char* winpath) const {
    std::ifstream f(m.host(winpath));
    return f.good();
  }
  std::string bytes(const char* winpath) const { return m.read_file(winpath); }
};

// The frame windows of the viewer, whatever the framework calls their class.
json image_viewers(const Running& r) {
  json out = json::array();
  const json all = desk_json(r.m, {"windows", "--pid", std::to_string(r.pid)});
  for (const auto& w : all)
    if (w["title"].get<std::string>().rfind("Image Viewer", 0) == 0) out.push_back(w);
  return out;
}

// The message boxes of the program itself (caption "KrMnt"), not those of
// the save dialog.
json program_boxes(const Running& r) {
  json out = json::array();
  const json all = desk_json(r.m, {"msgbox", "log"});
  for (const auto& b : all)
    if (b["caption"] == "KrMnt") out.push_back(b);
  return out;
}

TEST(Snapshot, APictureBecomesAJpegShownAtItsNaturalSize) {
  Running r;
  r.take_picture();
  EXPECT_TRUE(r.exists(kSnapshot));
  json sounds = desk_json(r.m, {"sounds"});
  ASSERT_EQ(sounds.size(), 1u);
  EXPECT_EQ(sounds[0]["name"], "kaka.Wav");

  json viewers = image_viewers(r);
  ASSERT_EQ(viewers.size(), 1u) << viewers.dump();
  EXPECT_EQ(viewers[0]["title"], "Image Viewer");
  const json& c = viewers[0]["client"];
  EXPECT_EQ(c[2].get<int>() - c[0].get<int>(), 640);
  EXPECT_EQ(c[3].get<int>() - c[1].get<int>(), 480);

  // A second picture replaces the file and the viewer.
  r.m.must({"device", "set", kCamera, "width", "64"});
  r.m.must({"device", "set", kCamera, "height", "48"});
  r.take_picture();
  viewers = image_viewers(r);
  ASSERT_EQ(viewers.size(), 1u);
  EXPECT_EQ(desk_json(r.m, {"sounds"}).size(), 2u);
  EXPECT_EQ(decode_jpeg(r.bytes(kSnapshot)).width, 64u);
  std::vector<std::string> files;
  for (const auto& e : std::filesystem::directory_iterator(r.m.host("C:\\WINDOWS\\Snapshot")))
    files.push_back(e.path().filename().string());
  EXPECT_EQ(files, std::vector<std::string>{"KR0000.jpg"});
}

TEST(Snapshot, EveryConvertedFormatWritesAJpeg) {
  for (const char* format : {"0", "1", "3"}) {
    SCOPED_TRACE(format);
    Running r({{"device", "set", kCamera, "format", format}, {"device", "set", kCamera, "width", "64"},
               {"device", "set", kCamera, "height", "48"}});
    r.take_picture();
    std::string jpeg = r.bytes(kSnapshot);
    ASSERT_GE(jpeg.size(), 4u);
    EXPECT_EQ(static_cast<unsigned char>(jpeg[0]), 0xFF);
    EXPECT_EQ(static_cast<unsigned char>(jpeg[1]), 0xD8);
  }
}

// An unknown format code, or a raw file shorter than its header says: the
// request itself succeeded (the sound plays), no JPEG is written, and the
// viewer opens on the picture an earlier snapshot left under that name.
TEST(Snapshot, NothingIsWrittenForAnUnknownFormatOrAShortFile) {
  for (const char* setting : {"format", "raw_short"}) {
    SCOPED_TRACE(setting);
    Running r({{"msgbox", "auto", "--button", "OK"}});
    r.take_picture();
    const std::string earlier = r.bytes(kSnapshot);
    ASSERT_FALSE(earlier.empty());
    r.m.must({"device", "set", kCamera, "width", "64"});
    r.m.must({"device", "set", kCamera, "height", "48"});
    r.m.must({"device", "set", kCamera, setting, std::string(setting) == "format" ? "2" : "100"});
    r.take_picture();
    EXPECT_EQ(r.bytes(kSnapshot), earlier);
    EXPECT_EQ(desk_json(r.m, {"sounds"}).size(), 2u);
    EXPECT_TRUE(desk_json(r.m, {"msgbox", "log"}).empty());
    json viewers = image_viewers(r);
    ASSERT_EQ(viewers.size(), 1u);
    const json& c = viewers[0]["client"];
    EXPECT_EQ(c[2].get<int>() - c[0].get<int>(), 640);
    EXPECT_EQ(c[3].get<int>() - c[1].get<int>(), 480);
  }
}

TEST(Snapshot, AFlagThatNeverClearsEndsTheWaitWithoutAPicture) {
  Running r({{"device", "set", kCamera, "still_stuck", "1"}, {"msgbox", "auto", "--button", "OK"}});
  r.take_picture();
  EXPECT_FALSE(r.exists(kSnapshot));
  EXPECT_TRUE(desk_json(r.m, {"sounds"}).empty());
  EXPECT_TRUE(has_line(r.m.trace(r.pid), "still capture: the driver did not clear the flag"));
  // The viewer opens all the same and reports the missing file.
  EXPECT_EQ(image_viewers(r).size(), 1u);
}

TEST(Snapshot, SaveCopiesTheFileAndNamesItInTheTitle) {
  Running r;
  r.take_picture();
  json viewers = image_viewers(r);
  ASSERT_EQ(viewers.size(), 1u);
  std::string viewer = viewers[0]["hwnd"];
  r.m.must({"menubar", "choose", viewer, "&Option", "&Save..."});
  r.m.must({"filedialog", "answer", "C:\\copy"});
  r.m.must({"wait", "idle", "--timeout", "30"});
  EXPECT_EQ(r.bytes("C:\\copy.jpg"), r.bytes(kSnapshot));
  EXPECT_EQ(desk_json(r.m, {"window", viewer})["title"], "Image Viewer - copy.jpg");
}

// The JPEG holds the driver's frame: rows in order, red and blue in place,
// the YUV formats through the formula, within what JPEG loses. Colour edges
// blur (the chroma is halved and smoothed back), so single pixels there may
// be far off; the mean, and the middle of each colour bar, may not.
TEST(Snapshot, TheJpegHoldsTheFrameTheDriverWrote) {
  for (const char* format : {"0", "1", "3"}) {
    SCOPED_TRACE(format);
    Running r({{"device", "set", kCamera, "format", format}});
    r.take_picture();
    Picture want = expected_picture(r.bytes(kRawFrame));
    Picture got = decode_jpeg(r.bytes(kSnapshot));
    ASSERT_EQ(want.width, 640u);
    ASSERT_EQ(want.height, 480u);
    ASSERT_EQ(got.width, want.width);
    ASSERT_EQ(got.height, want.height);
    EXPECT_LT(difference(got, want).mean, 2.0);
    for (unsigned y : {0u, 200u, 479u})
      for (unsigned x = 40; x < 640; x += 80)
        for (int c = 0; c < 3; ++c)
          EXPECT_LE(std::abs(int(got.at(x, y)[c]) - int(want.at(x, y)[c])), 6)
              << "at " << x << "," << y << " component " << c;
  }
}

// Byte 2 decides the width of the large sizes, whatever byte 1 says.
TEST(Snapshot, LargeHeightsSetTheirOwnWidth) {
  Running r({{"device", "set", kCamera, "format", "1"}, {"device", "set", kCamera, "width", "64"}});
  struct Case {
    const char* height;
    unsigned width;
  } cases[] = {{"768", 1024}, {"800", 1280}, {"960", 1280}, {"1024", 1280}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.height);
    r.m.must({"device", "set", kCamera, "height", c.height});
    r.take_picture();
    Picture got = decode_jpeg(r.bytes(kSnapshot));
    EXPECT_EQ(got.width, c.width);
    EXPECT_EQ(got.height, unsigned(std::stoul(c.height)));
  }
}

// A failed request: no sound, no new file; the viewer shows the previous
// picture, or says it cannot open one when there is none.
TEST(Snapshot, AFailedRequestShowsThePreviousPictureOrSaysThereIsNone) {
  Running r({{"msgbox", "auto", "--button", "OK"}});
  r.m.must({"device", "set", kCamera, "fail", "camera:8"});
  r.take_picture();
  EXPECT_TRUE(desk_json(r.m, {"sounds"}).empty());
  EXPECT_FALSE(r.exists(kSnapshot));
  json boxes = desk_json(r.m, {"msgbox", "log"});
  ASSERT_EQ(boxes.size(), 1u) << boxes.dump();
  EXPECT_EQ(boxes[0]["text"], "JPEG :\nCan't open \n");
  json viewers = image_viewers(r);
  ASSERT_EQ(viewers.size(), 1u);
  // A 0 x 0 picture: frame, caption and menu bar, no taller than that;
  // the width stops at the smallest a window may have.
  const json& empty = viewers[0]["client"];
  EXPECT_LT(empty[2].get<int>() - empty[0].get<int>(), 640);
  EXPECT_EQ(empty[3].get<int>() - empty[1].get<int>(), 0);

  r.m.must({"device", "set", kCamera, "fail"});
  r.take_picture();
  const std::string first = r.bytes(kSnapshot);
  ASSERT_FALSE(first.empty());
  r.m.must({"device", "set", kCamera, "format", "1"});
  r.m.must({"device", "set", kCamera, "fail", "camera:8"});
  r.take_picture();
  EXPECT_EQ(desk_json(r.m, {"sounds"}).size(), 1u);
  EXPECT_EQ(r.bytes(kSnapshot), first);
  EXPECT_EQ(desk_json(r.m, {"msgbox", "log"}).size(), 1u);
  viewers = image_viewers(r);
  ASSERT_EQ(viewers.size(), 1u);
  const json& shown = viewers[0]["client"];
  EXPECT_EQ(shown[2].get<int>() - shown[0].get<int>(), 640);
  EXPECT_EQ(shown[3].get<int>() - shown[1].get<int>(), 480);
}

// The viewer paints the picture at its natural size, and stretched to the
// client area when the user enlarges the window.
TEST(Snapshot, TheViewerStretchesThePictureToItsClientArea) {
  Running r;
  r.take_picture();
  Picture jpeg = decode_jpeg(r.bytes(kSnapshot));
  ASSERT_EQ(jpeg.width, 640u);
  json viewers = image_viewers(r);
  ASSERT_EQ(viewers.size(), 1u);
  const std::string viewer = viewers[0]["hwnd"];
  const std::string png = r.m.dir() + "/viewer.png";

  r.m.must({"capture", viewer, png});
  Picture natural = read_png(png);
  ASSERT_EQ(natural.width, 640u);
  ASSERT_EQ(natural.height, 480u);
  EXPECT_EQ(natural.rgb, jpeg.rgb);

  const json& rect = viewers[0]["rect"];
  const int outer_w = rect[2].get<int>() - rect[0].get<int>(), outer_h = rect[3].get<int>() - rect[1].get<int>();
  // One and a half times as large (the screen is 1024 x 768): every pixel
  // shows one of the picture's pixels around its place.
  r.m.must({"resize", viewer, std::to_string(outer_w + 320), std::to_string(outer_h + 240)});
  r.m.must({"wait", "idle", "--timeout", "30"});
  r.m.must({"capture", viewer, png});
  Picture large = read_png(png);
  ASSERT_EQ(large.width, 960u);
  ASSERT_EQ(large.height, 720u);
  size_t wrong = 0;
  for (unsigned y = 0; y < large.height; ++y)
    for (unsigned x = 0; x < large.width; ++x) {
      const unsigned sx = x * 2 / 3, sy = y * 2 / 3;
      bool found = false;
      for (unsigned dy = 0; dy < 2 && !found; ++dy)
        for (unsigned dx = 0; dx < 2 && !found; ++dx)
          found = std::memcmp(large.at(x, y), jpeg.at(std::min(sx + dx, 639u), std::min(sy + dy, 479u)), 3) == 0;
      wrong += !found;
    }
  EXPECT_EQ(wrong, 0u);
}

// Cancel, and saves the framework reports: a disk that fills up (the
// half-written copy is removed) and a snapshot file that is not there.
// None of them changes the title.
TEST(Snapshot, CancelledAndFailedSavesLeaveTheTitleAndNoCopy) {
  struct Case {
    const char* what;
    const char* answer;  // "" cancels the dialog
    const char* target;  // must not exist afterwards
    const char* message;
  } cases[] = {
      {"cancel", "", "C:\\copy.jpg", nullptr},
      {"disk full", "C:\\full", "C:\\full.jpg", "Disk full while accessing C:\\full.jpg."},
      {"no snapshot", "C:\\copy", "C:\\copy.jpg", "C:\\WINDOWS\\Snapshot\\KR0000.jpg was not found."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const bool no_snapshot = std::string(c.what) == "no snapshot";
    Running r({{"msgbox", "auto", "--button", "OK"}});
    if (no_snapshot) r.m.must({"device", "set", kCamera, "format", "2"});
    r.take_picture();
    ASSERT_EQ(r.exists(kSnapshot), !no_snapshot);
    if (std::string(c.what) == "disk full") {
      ASSERT_EQ(::symlink("/dev/full", r.m.host(c.target).c_str()), 0);
    }
    const size_t boxes_before = program_boxes(r).size();
    json viewers = image_viewers(r);
    ASSERT_EQ(viewers.size(), 1u);
    const std::string viewer = viewers[0]["hwnd"];
    r.m.must({"menubar", "choose", viewer, "&Option", "&Save..."});
    if (*c.answer)
      r.m.must({"filedialog", "answer", c.answer});
    else
      r.m.must({"filedialog", "cancel"});
    r.m.must({"wait", "idle", "--timeout", "30"});
    EXPECT_FALSE(r.exists(c.target));
    std::error_code ec;
    EXPECT_FALSE(std::filesystem::is_symlink(r.m.host(c.target), ec));
    EXPECT_EQ(desk_json(r.m, {"window", viewer})["title"], "Image Viewer");
    json boxes = program_boxes(r);
    ASSERT_EQ(boxes.size(), boxes_before + (c.message ? 1 : 0)) << boxes.dump();
    if (c.message) {
      EXPECT_EQ(boxes.back()["text"], c.message);
      EXPECT_EQ(boxes.back()["type"], "0x10");  // MB_ICONSTOP
    }
    EXPECT_TRUE(running(r.m, r.pid));
  }
}

// Closing the viewer tells the main window first: the next picture opens a
// new viewer without touching the old one, and the program ends cleanly.
TEST(Snapshot, AClosedViewerIsForgottenByTheMainWindow) {
  Running r;
  r.take_picture();
  json viewers = image_viewers(r);
  ASSERT_EQ(viewers.size(), 1u);
  const std::string first = viewers[0]["hwnd"];
  r.m.must({"close", first});
  r.m.must({"wait", "gone", first, "--timeout", "30"});
  EXPECT_TRUE(image_viewers(r).empty());
  r.take_picture();
  viewers = image_viewers(r);
  ASSERT_EQ(viewers.size(), 1u);
  EXPECT_TRUE(running(r.m, r.pid));
  command(r.m, r.hwnd, kCommandExit);
  r.m.must({"wait", "exit", std::to_string(r.pid), "--timeout", "30"});
}

}  // namespace
