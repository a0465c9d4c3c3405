// JPEG files written and read by a real program in a fresh machine: round
// trips, the buffer rearrangements, every failure with the message box the
// user sees, and a stream of mutated files.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <nlohmann/json.hpp>
#include <sstream>

#include "machine.h"

namespace {

using desktest::Machine;
namespace fs = std::filesystem;

const char kProbe[] = "C:\\Tests\\jpegprobe.exe";
const unsigned kMbOk = 0x0, kMbIconError = 0x10;

struct Box {
  std::string caption, text;
  unsigned type = 0, owner = 0;
};

struct ProbeRun {
  std::map<std::string, std::string> values;
  std::string out;
  std::vector<Box> boxes;  // shown during this run
};

std::vector<Box> box_log(const Machine& m) {
  auto j = nlohmann::json::parse(m.must({"--json", "msgbox", "log"}));
  std::vector<Box> boxes;
  for (auto& b : j)
    boxes.push_back({b["caption"], b["text"],
                     unsigned(std::stoul(b["type"].get<std::string>(), nullptr, 16)),
                     unsigned(std::stoul(b["owner"].get<std::string>(), nullptr, 16))});
  return boxes;
}

// Runs the probe to its end; every box it shows is answered at once.
ProbeRun probe(const Machine& m, const std::vector<std::string>& args, int timeout_s = 60) {
  size_t seen = box_log(m).size();
  std::string out_file = m.dir() + "/probe.out";
  std::vector<std::string> cmd = {"run", "--wait", "--timeout", std::to_string(timeout_s),
                                  "--stdout", out_file, kProbe};
  cmd.insert(cmd.end(), args.begin(), args.end());
  desktest::Result r = m.desk(cmd);
  auto printed = desktest::read_printed(out_file);
  ProbeRun p;
  p.values = std::move(printed.values);
  p.out = std::move(printed.text);
  EXPECT_TRUE(r.ok()) << "probe " << args[0] << " failed: " << r.err << "\n" << p.out;
  auto all = box_log(m);
  p.boxes.assign(all.begin() + std::min(seen, all.size()), all.end());
  return p;
}

class JpegTest : public ::testing::Test {
 protected:
  void SetUp() override {
    m.must({"msgbox", "auto", "--button", "OK"});
    fs::create_directories(m.host("C:\\Tests"));
  }
  void put(const std::string& winpath, const std::string& bytes) {
    std::ofstream(m.host(winpath), std::ios::binary) << bytes;
  }
  std::string get(const std::string& winpath) {
    std::ifstream f(m.host(winpath), std::ios::binary);
    std::stringstream s;
    s << f.rdbuf();
    return s.str();
  }
  Machine m;
};

// The number of components in a baseline file's frame header, -1 if none.
int components(const std::string& jpeg) {
  size_t at = jpeg.find("\xFF\xC0");
  return at == std::string::npos || at + 9 >= jpeg.size() ? -1 : (unsigned char)jpeg[at + 9];
}

// A copy of a baseline file whose frame header announces another size.
std::string with_size(std::string jpeg, unsigned width, unsigned height) {
  size_t at = jpeg.find("\xFF\xC0");
  jpeg[at + 5] = char(height >> 8);
  jpeg[at + 6] = char(height);
  jpeg[at + 7] = char(width >> 8);
  jpeg[at + 8] = char(width);
  return jpeg;
}

TEST_F(JpegTest, RoundTripsInColourAndGrey) {
  struct Case {
    const char* name;
    const char* colour;
    const char* quality;
    const char* pattern;
    int max_diff;
    int file_components;
  } cases[] = {
      {"colour gradient q100", "1", "100", "gradient", 6, 3},
      {"colour gradient q75", "1", "75", "gradient", 16, 3},
      {"grey gradient q100", "0", "100", "gradient", 1, 1},
      {"grey of pure red", "0", "100", "flat:255,0,0", 0, 1},
      {"colour flat", "1", "100", "flat:10,200,30", 2, 3},
  };
  for (auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto r = probe(m, {"roundtrip", "C:\\Tests\\rt.jpg", "61", "37", c.colour, c.quality, c.pattern});
    EXPECT_EQ(r.values["write"], "1");
    EXPECT_EQ(r.values["result"], "1");
    EXPECT_EQ(r.values["width"], "61");
    EXPECT_EQ(r.values["height"], "37");
    ASSERT_TRUE(r.values.count("maxdiff")) << r.out;
    EXPECT_LE(std::stoi(r.values["maxdiff"]), c.max_diff);
    EXPECT_EQ(components(get("C:\\Tests\\rt.jpg")), c.file_components);
    if (c.file_components == 1) {
      EXPECT_EQ(r.values["greyequal"], "1");
    }
    if (std::string(c.pattern) == "flat:255,0,0") {
      EXPECT_EQ(r.values["first"], "76,76,76");
    }
    EXPECT_TRUE(r.boxes.empty()) << "a successful read or write shows no box";
  }
}

// The snapshot is written a band of rows at a time; its file is the one
// the whole converted frame gives, for every format, with a last band
// shorter than the others and rows that are no multiple of 16 pixels.
TEST_F(JpegTest, ASnapshotWrittenInBandsIsTheWholeFramesFile) {
  fs::create_directories(m.host("C:\\Tests\\Snap"));
  m.must({"device", "set", "camera", "width", "40"});
  m.must({"device", "set", "camera", "height", "24"});
  m.must({"device", "set", "camera", "scene", "1"});
  for (const char* format : {"0", "1", "3"}) {
    SCOPED_TRACE(format);
    m.must({"device", "set", "camera", "format", format});
    auto r = probe(m, {"capture", "C:\\Tests\\Snap\\"});
    EXPECT_EQ(r.values["width"], "40");
    EXPECT_EQ(r.values["height"], "24");
    EXPECT_EQ(r.values["whole"], "1");
    EXPECT_NE(r.values["size"], "0");
    EXPECT_EQ(r.values["same"], "1") << r.out;
  }
}

TEST_F(JpegTest, BufferRearrangementsAndRefusedSizes) {
  auto r = probe(m, {"buffers"});
  EXPECT_EQ(r.values["flip0"], "1:");
  EXPECT_EQ(r.values["flip1"], "1:aa");
  EXPECT_EQ(r.values["flip2"], "1:bbaa");
  EXPECT_EQ(r.values["flip3"], "1:ccbbaa");
  EXPECT_EQ(r.values["flip4"], "1:ddccbbaa");
  EXPECT_EQ(r.values["swap"], "1:321654");
  EXPECT_EQ(r.values["swaptwice"], "1:123456");
  EXPECT_EQ(r.values["swapnull"], "0");
  EXPECT_EQ(r.values["flipnull"], "0");
  // A null buffer or an empty picture is refused silently and writes nothing.
  EXPECT_EQ(r.values["writenull"], "0");
  EXPECT_EQ(r.values["writew0"], "0");
  EXPECT_EQ(r.values["writeh0"], "0");
  EXPECT_TRUE(r.boxes.empty());
  for (const char* f : {"C:\\Tests\\null.jpg", "C:\\Tests\\w0.jpg", "C:\\Tests\\h0.jpg"})
    EXPECT_FALSE(fs::exists(m.host(f))) << f;
}

TEST_F(JpegTest, BadFilesAreReportedAndGiveNoPicture) {
  probe(m, {"write", "C:\\Tests\\good.jpg", "40", "30", "1", "75", "noise"});
  std::string good = get("C:\\Tests\\good.jpg");
  ASSERT_GT(good.size(), 1000u);
  probe(m, {"direct", "C:\\Tests\\cmyk.jpg", "cmyk", "20", "10"});
  const std::string app = "jpegprobe";  // a program's boxes carry its title

  struct Case {
    const char* name;
    std::string bytes;  // written to C:\Tests\bad.jpg unless empty-named
    const char* path;
    const char* result;
    const char* width;
    const char* height;
    std::string caption, text;
    unsigned type;
  } cases[] = {
      {"missing file", "", "C:\\Tests\\none.jpg", "0", "0", "0", app,
       "JPEG :\nCan't open C:\\Tests\\none.jpg\n", kMbOk},
      {"a folder", "", "C:\\Tests", "0", "0", "0", app, "JPEG :\nCan't open C:\\Tests\n", kMbOk},
      {"empty file", std::string(), "C:\\Tests\\bad.jpg", "0", "0", "0", "JPEG Fatal Error",
       "Empty input file", kMbIconError},
      {"not a JPEG", "hello, world", "C:\\Tests\\bad.jpg", "0", "0", "0", "JPEG Fatal Error",
       "Not a JPEG file: starts with 0x68 0x65", kMbIconError},
      {"truncated", good.substr(0, good.size() / 2), "C:\\Tests\\bad.jpg", "1", "40", "30",
       "JPEG Error", "Premature end of JPEG file", kMbOk},
      {"beyond the library's limit", with_size(good, 65535, 30), "C:\\Tests\\bad.jpg", "0", "0",
       "0", "JPEG Fatal Error", "Maximum supported image dimension is 65500 pixels",
       kMbIconError},
      {"more than memory holds", with_size(good, 65500, 65500), "C:\\Tests\\bad.jpg", "0", "0",
       "0", app, "JpegFile :\nOut of memory", kMbIconError},
  };
  for (auto& c : cases) {
    SCOPED_TRACE(c.name);
    if (std::string(c.path) == "C:\\Tests\\bad.jpg") put(c.path, c.bytes);
    auto r = probe(m, {"read", c.path});
    EXPECT_EQ(r.values["result"], c.result);
    EXPECT_EQ(r.values["width"], c.width);
    EXPECT_EQ(r.values["height"], c.height);
    ASSERT_EQ(r.boxes.size(), 1u) << r.out;
    EXPECT_EQ(r.boxes[0].caption, c.caption);
    EXPECT_EQ(r.boxes[0].text, c.text);
    EXPECT_EQ(r.boxes[0].type, c.type);
    EXPECT_EQ(r.boxes[0].owner, 0u);  // the probe has no active window
  }

  // Four components: the size comes back, the pixels stay black, no box.
  auto r = probe(m, {"read", "C:\\Tests\\cmyk.jpg"});
  EXPECT_EQ(r.values["result"], "1");
  EXPECT_EQ(r.values["width"], "20");
  EXPECT_EQ(r.values["height"], "10");
  EXPECT_EQ(r.values["nonzero"], "0");
  EXPECT_TRUE(r.boxes.empty());
}

TEST_F(JpegTest, FailedWritesLeaveNoFile) {
  const std::string app = "jpegprobe";
  auto r = probe(m, {"write", "C:\\NoFolder\\x.jpg", "8", "8", "1", "75", "noise"});
  EXPECT_EQ(r.values["write"], "0");
  ASSERT_EQ(r.boxes.size(), 1u);
  EXPECT_EQ(r.boxes[0].caption, app);
  EXPECT_EQ(r.boxes[0].text, "JpegFile :\nCan't open C:\\NoFolder\\x.jpg\n");
  EXPECT_EQ(r.boxes[0].type, kMbOk);

  // A disk that fills up half-way: the library's message, and the file that
  // was begun is removed rather than left looking like a picture.
  fs::create_symlink("/dev/full", m.host("C:\\Tests\\full.jpg"));
  r = probe(m, {"write", "C:\\Tests\\full.jpg", "300", "200", "1", "100", "noise"});
  EXPECT_EQ(r.values["write"], "0");
  ASSERT_EQ(r.boxes.size(), 1u);
  EXPECT_EQ(r.boxes[0].caption, "JPEG Fatal Error");
  EXPECT_EQ(r.boxes[0].text, "Output file write error --- out of disk space?");
  EXPECT_EQ(r.boxes[0].type, kMbIconError);
  EXPECT_FALSE(fs::exists(fs::symlink_status(m.host("C:\\Tests\\full.jpg"))));

  // A later write to the same name replaces nothing and succeeds.
  r = probe(m, {"write", "C:\\Tests\\full.jpg", "8", "8", "0", "50", "gradient"});
  EXPECT_EQ(r.values["write"], "1");
  EXPECT_EQ(components(get("C:\\Tests\\full.jpg")), 1);
}

// The sanitizers make every case several times slower; fewer cases keep the
// run within the test's time.
#if defined(__SANITIZE_ADDRESS__)
constexpr const char* kFuzzCases = "2000";
#else
constexpr const char* kFuzzCases = "20000";
#endif

TEST_F(JpegTest, MutatedFilesNeverCrashOrLeak) {
  // Three seeds written by the library (baseline, progressive, with restart
  // markers) and one grey file of ours, mutated many times.
  auto r = probe(m, {"fuzz", "C:\\Tests", kFuzzCases, "20261212"}, 1200);
  EXPECT_EQ(r.values["cases"], kFuzzCases) << r.out;
  EXPECT_EQ(r.values["leaks"], "0") << r.out;
  EXPECT_GT(std::stoi(r.values["decoded"]), 0);
  EXPECT_GT(std::stoi(r.values["refused"]), 0);
}

}  // namespace
