// "Take Picture": the still-capture request, the shutter sound, the JPEG
// file and the image viewer, through a real machine and the driver stand-in.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "krmnt.h"

namespace {

using desktest::Machine;
using namespace krmnt;

const char kCamera[] = "camera";
const char kSnapshot[] = "C:\\WINDOWS\\Snapshot\\KR0000.jpg";
constexpr unsigned kTakePicture = 32773;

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
  r.take_picture();
  EXPECT_EQ(image_viewers(r).size(), 1u);
  EXPECT_EQ(desk_json(r.m, {"sounds"}).size(), 2u);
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

TEST(Snapshot, NothingIsWrittenForAnUnknownFormatOrAShortFile) {
  for (const char* setting : {"format", "raw_short"}) {
    SCOPED_TRACE(setting);
    Running r({{"device", "set", kCamera, setting, std::string(setting) == "format" ? "2" : "100"},
               {"msgbox", "auto", "--button", "OK"}});
    r.take_picture();
    EXPECT_FALSE(r.exists(kSnapshot));
    EXPECT_EQ(desk_json(r.m, {"sounds"}).size(), 1u);  // the request itself succeeded
    EXPECT_EQ(image_viewers(r).size(), 1u);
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

}  // namespace
