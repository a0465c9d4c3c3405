// The camera driver stand-in, request by request: the private records, still
// capture and its raw frame, the extension unit and its registers, the
// proc-amp power-line control, and the faults a device can be given.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "devices/devices.h"

namespace devices {
namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<uint8_t>;

// Lays out a KSPROPERTY: the set GUID in its 16-byte layout at offset 0, the id at 16 and the
// flags at 20. A larger `size` leaves the tail zeroed for the caller to fill, as the unit and
// proc-amp helpers do.
Bytes ksproperty(const Guid& set, uint32_t id, uint32_t flags, size_t size = kKsPropertySize) {
  Bytes b(size);
  set.store(b.data());
  put_u32(b, 16, id);
  put_u32(b, 20, flags);
  return b;
}

// Always addresses the unit's set and always adds the topology flag, growing the buffer to the
// 32-byte KSP_NODE. The node index goes at 24 and the reserved word at 28 stays zero.
Bytes ksp_node(uint32_t id, uint32_t flags, uint32_t node) {
  Bytes b = ksproperty(kUnitPropertySet, id, flags | kTypeTopology, kKsPNodeSize);
  put_u32(b, 24, node);
  return b;
}

// Builds the full 56-byte camera request with the record's eight words at offsets 24 to 52; the
// default record sends all zeros.
Bytes camera_request(uint32_t id, uint32_t flags, const Record& r = {}) {
  Bytes b = ksproperty(kCameraPropertySet, id, flags, kCameraRequestSize);
  for (size_t i = 0; i < 8; ++i) put_u32(b, 24 + 4 * i, r.words[i]);
  return b;
}

// Reads the whole file as bytes; a file that cannot be opened gives an empty vector, because the
// stream iterator starts at end.
Bytes read_file(const std::string& path) {
  std::ifstream f(path, std::ios::binary);
  return Bytes(std::istreambuf_iterator<char>(f), {});
}

// Each test gets its own directory, named by process id and test name, so snapshot files from
// different tests or runs cannot collide. `config` is read by the driver on every call, so a test
// may change it between requests; only `state` keeps what earlier requests did.
class Camera : public ::testing::Test {
 protected:
  void SetUp() override {
    dir = fs::temp_directory_path() / ("devices_test." + std::to_string(getpid()) + "." +
                                       ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::create_directories(dir);
    // Puts the driver's state at power-on for the fixture's config; a test that changes power-on
    // values such as `powerline` must reset again for them to apply.
    state.reset(config);
  }
  void TearDown() override { fs::remove_all(dir); }

  ControlResult call(const Bytes& input, const Bytes& data) {
    // Every request goes through the property control code and this test's own snapshot path,
    // never the machine's Windows folder.
    return camera_control(config, state, snapshot(), kIoctlKsProperty, input, data);
  }
  // As the property channel does: one 56-byte buffer as request and reply.
  ControlResult camera(uint32_t id, uint32_t flags, const Record& r = {}) {
    Bytes b = camera_request(id, flags, r);
    return call(b, b);
  }
  // Any non-zero status gives nullopt, so `get(id)->` in a test expects the request to succeed.
  // The words are read from offsets 24 to 52 of the reply, which must therefore be the whole 56
  // bytes.
  std::optional<Record> get(uint32_t id) {
    auto r = camera(id, kTypeGet);
    if (r.status) return std::nullopt;
    Record out;
    for (size_t i = 0; i < 8; ++i) out.words[i] = get_u32(r.output, 24 + 4 * i);
    return out;
  }
  // Extension unit controls by topology node, 2 bytes of data.
  ControlResult node_set(uint32_t control, uint8_t b0, uint8_t b1, uint32_t node = 1) {
    // The two data bytes are the control's value, low byte first. Node 1 is the default, because
    // in the default camera node 0 is not the extension unit and node 2 is out of range.
    return call(ksp_node(control, kTypeSet, node), Bytes{b0, b1});
  }
  uint8_t node_get(uint32_t control, uint32_t node = 1) {
    auto r = call(ksp_node(control, kTypeGet, node), Bytes{0, 0});
    EXPECT_EQ(r.status, 0u);
    // 0xEE stands in for a reply of the wrong length, so a failure shows as a wrong value and also
    // as the failed status check above.
    return r.output.size() == 2 ? r.output[0] : 0xEE;
  }
  // The same controls through the filter's property set: ids one lower, the
  // two bytes in the low half of the word at offset 52 of a 56-byte buffer.
  ControlResult set_mode(uint32_t control, uint32_t flags, uint32_t word) {
    // For example, the read control 9 becomes property id 8 in the unit's set. The filter path
    // therefore accepts ids 7 to 10, where the node path accepts 8 to 11.
    Bytes b = ksproperty(kUnitPropertySet, control - 1, flags, kUnitRequestSize);
    put_u32(b, kUnitWordOffset, word);
    return call(b, b);
  }
  void poke(uint16_t a, uint8_t v) {
    // Sets the address low byte first, then writes one byte there as a single write.
    node_set(kControlAddress, static_cast<uint8_t>(a), static_cast<uint8_t>(a >> 8));
    node_set(kControlWrite, v, 0);
  }
  uint8_t peek(uint16_t a) {
    node_set(kControlAddress, static_cast<uint8_t>(a), static_cast<uint8_t>(a >> 8));
    return node_get(kControlRead);
  }
  // The register traffic of a block write, as the extension unit module sends it.
  void write_block(uint16_t start, const Bytes& data) {
    // Sets bit 2 of 0xFF98 and clears bit 2 of 0xFF96 by read-modify-write, so the other bits
    // survive; the test seeds 0x81 and 0xFF to check this.
    poke(0xFF98, peek(0xFF98) | 0x04);
    poke(0xFF96, peek(0xFF96) & 0xFB);
    const uint16_t count = static_cast<uint16_t>(data.size());
    // A single byte needs no mode switch: the burst control in single mode stores only its first
    // byte.
    if (count == 1) {
      node_set(kControlAddress, static_cast<uint8_t>(start), static_cast<uint8_t>(start >> 8));
      node_set(kControlBurst, data[0], 0);
      return;
    }
    // Burst mode must be on before the pairs are sent, or each control would store one byte.
    poke(0x9023, 2);
    node_set(kControlAddress, static_cast<uint8_t>(start), static_cast<uint8_t>(start >> 8));
    // Pairs cover the even part. For 7 bytes at 0x006B, three pairs fill 0x6B to 0x70, and the odd
    // last byte goes to 0x71 after single mode is back. For 0 bytes no pair is sent, but the mode
    // still goes to 2 and back to 1.
    const uint16_t even = count & ~1;
    for (uint16_t k = 0; 2 * k < even; ++k) node_set(kControlBurst, data[2 * k], data[2 * k + 1]);
    // Single mode is restored before the odd tail, so that last burst control writes exactly one
    // byte.
    poke(0x9023, 1);
    if (count & 1) {
      uint16_t a = static_cast<uint16_t>(start + even);
      node_set(kControlAddress, static_cast<uint8_t>(a), static_cast<uint8_t>(a >> 8));
      node_set(kControlBurst, data[even], 0);
    }
  }
  std::string snapshot() const { return (dir / "KrSnap.pre").string(); }

  fs::path dir;
  Config config = Config::camera("cam");
  CameraState state;
};

// ---- private property set ---------------------------------------------------

TEST_F(Camera, EveryRecordIsStoredWholeAndReturnedWithTheRequestHeader) {
  for (uint32_t id : kCameraProperties) {
    SCOPED_TRACE(id);
    // Uses 0xFFFFFFFF and 0x80000000 to show all 32 bits of a word are kept. Word 7 of record 8 is
    // 0, because 1 there would start a still capture.
    Record r{{0x11111111u * id, 2, 0xFFFFFFFFu, 4, 5, 6, 0x80000000u, id == 8 ? 0u : 511u}};
    ASSERT_EQ(camera(id, kTypeSet, r).status, 0u);
    // A second set to the same record succeeds and returns no bytes.
    EXPECT_EQ(camera(id, kTypeSet, r).returned, 0u);
    auto reply = camera(id, kTypeGet);
    ASSERT_EQ(reply.status, 0u);
    ASSERT_EQ(reply.returned, kCameraRequestSize);
    const Bytes request = camera_request(id, kTypeGet);
    // The reply's first 24 bytes repeat the get request's header: set, id and flags.
    EXPECT_EQ(Bytes(reply.output.begin(), reply.output.begin() + 24), Bytes(request.begin(), request.begin() + 24));
    EXPECT_EQ(get(id), r);
  }
}

TEST_F(Camera, PowerOnRecordsDescribeZoomOffAndPanAtTheOrigin) {
  EXPECT_EQ(get(12)->words[1], 1u);  // zoom mode off
  EXPECT_EQ(get(12)->words[7], 0u);
  EXPECT_EQ(get(13)->words[7], 0u);
  EXPECT_EQ(get(8)->words[7], 0u);
  // Changes a stored word, then power-on resets it, so reset overwrites records rather than
  // keeping them.
  state.records[7].words[3] = 99;
  state.reset(config);
  EXPECT_EQ(get(7)->words[3], 480u);
}

TEST_F(Camera, MalformedAndUnsupportedRequestsAreRefused) {
  struct Case {
    const char* what;
    Bytes input, data;
    uint32_t code, status;
  };
  Bytes ok = camera_request(7, kTypeGet);
  Bytes unit_get = ksproperty(kUnitPropertySet, 8, kTypeGet, kUnitRequestSize);
  Bytes procamp = ksproperty(kVideoProcAmpSet, 13, kTypeGet, kProcAmpSize);
  // This GUID differs from the camera set only in byte 6 of data4, and from the unit set too, so
  // it is a near miss that names neither set.
  Guid other = kCameraPropertySet;
  other.data4[6] = 0x40;
  // The sizes are set just below the limits: a 23-byte request against 24, 55 data bytes against
  // 56, and a 36-byte proc-amp request or 35 data bytes against 40. Flags 0x200 and 3 (get and set
  // together) are refused as unsupported.
  const Case cases[] = {
      {"camera id 9", camera_request(9, kTypeGet), camera_request(9, kTypeGet), kIoctlKsProperty, err::kNotFound},
      {"camera id 0", camera_request(0, kTypeSet), camera_request(0, kTypeSet), kIoctlKsProperty, err::kNotFound},
      {"camera id 14", camera_request(14, kTypeGet), camera_request(14, kTypeGet), kIoctlKsProperty, err::kNotFound},
      {"unknown set", ksproperty(other, 7, kTypeGet), ok, kIoctlKsProperty, err::kSetNotFound},
      {"short request", Bytes(ok.begin(), ok.begin() + 23), ok, kIoctlKsProperty, err::kInvalidParameter},
      {"short data", ok, Bytes(55), kIoctlKsProperty, err::kInsufficientBuffer},
      {"no data", ok, Bytes(), kIoctlKsProperty, err::kInsufficientBuffer},
      {"another control code", ok, ok, 0x002F0007, err::kInvalidFunction},
      {"basic support", camera_request(7, 0x200), ok, kIoctlKsProperty, err::kNotSupported},
      {"get and set at once", camera_request(7, 3), ok, kIoctlKsProperty, err::kNotSupported},
      {"camera property on a node", ksproperty(kCameraPropertySet, 7, kTypeGet | kTypeTopology, 56), ok, kIoctlKsProperty, err::kNotFound},
      {"topology flag, 24 bytes", ksproperty(kUnitPropertySet, 9, kTypeGet | kTypeTopology), Bytes(2),
       kIoctlKsProperty, err::kInvalidParameter},
      {"unit id 6 by the filter", ksproperty(kUnitPropertySet, 6, kTypeGet, 56), unit_get, kIoctlKsProperty,
       err::kNotFound},
      {"unit id 11 by the filter", ksproperty(kUnitPropertySet, 11, kTypeSet, 56), unit_get, kIoctlKsProperty,
       err::kNotFound},
      {"unit id 7 by node", ksp_node(7, kTypeSet, 1), Bytes(2), kIoctlKsProperty, err::kNotFound},
      {"unit id 12 by node", ksp_node(12, kTypeSet, 1), Bytes(2), kIoctlKsProperty, err::kNotFound},
      {"node that is no extension unit", ksp_node(9, kTypeGet, 0), Bytes(2), kIoctlKsProperty, err::kNotFound},
      {"node out of range", ksp_node(9, kTypeGet, 2), Bytes(2), kIoctlKsProperty, err::kNotFound},
      {"unit data short", ksp_node(9, kTypeGet, 1), Bytes(1), kIoctlKsProperty, err::kInsufficientBuffer},
      {"unit by the filter, 52 bytes", unit_get, Bytes(52), kIoctlKsProperty, err::kInsufficientBuffer},
      {"read control set", ksp_node(9, kTypeSet, 1), Bytes(2), kIoctlKsProperty, err::kNotSupported},
      {"address control get", ksp_node(8, kTypeGet, 1), Bytes(2), kIoctlKsProperty, err::kNotSupported},
      {"proc-amp brightness", ksproperty(kVideoProcAmpSet, 0, kTypeGet, 36), procamp, kIoctlKsProperty,
       err::kNotFound},
      {"proc-amp data short", procamp, Bytes(35), kIoctlKsProperty, err::kInsufficientBuffer},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    auto before = state.records;
    // Each refusal must return nothing and leave the stored records exactly as before.
    auto r = camera_control(config, state, snapshot(), c.code, c.input, c.data);
    EXPECT_EQ(r.status, c.status);
    EXPECT_EQ(r.returned, 0u);
    EXPECT_TRUE(r.output.empty());
    EXPECT_EQ(state.records, before);
  }
}

TEST_F(Camera, RejectedAndFailingRequestsNameTheirSelectors) {
  struct Case {
    const char* reject;
    const char* fail;
    uint32_t id7, id12, unit_read, procamp;
  };
  // A `reject` entry answers kNotFound and a `fail` entry answers kGenFailure. Only the requests
  // that match its selector are affected: "unit:9" hits the unit read by node, and "all" hits
  // every request.
  const Case cases[] = {
      {"camera:12", nullptr, 0, err::kNotFound, 0, 0},
      {"camera", nullptr, err::kNotFound, err::kNotFound, 0, 0},
      {nullptr, "camera:7", err::kGenFailure, 0, 0, 0},
      {nullptr, "unit:9", 0, 0, err::kGenFailure, 0},
      {"unit", nullptr, 0, 0, err::kNotFound, 0},
      {nullptr, "procamp:13", 0, 0, 0, err::kGenFailure},
      {"procamp", nullptr, 0, 0, 0, err::kNotFound},
      {nullptr, "all", err::kGenFailure, err::kGenFailure, err::kGenFailure, err::kGenFailure},
      {"all", nullptr, err::kNotFound, err::kNotFound, err::kNotFound, err::kNotFound},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.reject ? c.reject : "") + (c.fail ? c.fail : ""));
    // A fresh config drops the previous case's selectors. The state is not reset, which these
    // requests do not need.
    config = Config::camera("cam");
    if (c.reject) {
      ASSERT_EQ(apply_setting(config, "reject", std::vector<std::string>{c.reject}), "");
    }
    if (c.fail) {
      ASSERT_EQ(apply_setting(config, "fail", std::vector<std::string>{c.fail}), "");
    }
    EXPECT_EQ(camera(7, kTypeGet).status, c.id7);
    // A set of record 12 carrying an all-zero record.
    EXPECT_EQ(camera(12, kTypeSet).status, c.id12);
    EXPECT_EQ(call(ksp_node(kControlRead, kTypeGet, 1), Bytes(2)).status, c.unit_read);
    Bytes pa = ksproperty(kVideoProcAmpSet, 13, kTypeGet, kProcAmpSize);
    EXPECT_EQ(call(pa, pa).status, c.procamp);
  }
}

// ---- still capture ----------------------------------------------------------

TEST_F(Camera, StillCaptureWritesTheFrameThenClearsTheFlagKeepingTheOtherWords) {
  // Word 7 = 1 asks for a still capture.
  Record r{{1, 2, 3, 4, 5, 6, 7, 1}};
  ASSERT_EQ(camera(8, kTypeSet, r).status, 0u);
  EXPECT_TRUE(fs::exists(snapshot()));
  // No temporary file may be left beside the snapshot after a successful capture.
  EXPECT_FALSE(fs::exists(snapshot() + ".tmp"));
  EXPECT_EQ(state.captures, 1u);
  Record cleared = r;
  cleared.words[7] = 0;
  EXPECT_EQ(get(8), cleared);
  // Word 7 other than 1 captures nothing.
  fs::remove(snapshot());
  // Other values in word 7 are stored as sent and write no frame.
  r.words[7] = 2;
  ASSERT_EQ(camera(8, kTypeSet, r).status, 0u);
  EXPECT_FALSE(fs::exists(snapshot()));
  EXPECT_EQ(get(8)->words[7], 2u);
}

TEST_F(Camera, StillCaptureCanKeepTheFlagForSomeReadsOrForever) {
  // With `still_polls` = 2, two gets after the capture still report 1 and the third reports 0.
  config.still_polls = 2;
  Record r;
  r.words[7] = 1;
  ASSERT_EQ(camera(8, kTypeSet, r).status, 0u);
  EXPECT_EQ(get(8)->words[7], 1u);
  EXPECT_EQ(get(8)->words[7], 1u);
  EXPECT_EQ(get(8)->words[7], 0u);

  // `still_stuck` is read from config at capture time, so it applies without a reset.
  config.still_stuck = true;
  ASSERT_EQ(camera(8, kTypeSet, r).status, 0u);
  for (int i = 0; i < 5; ++i) EXPECT_EQ(get(8)->words[7], 1u);
  EXPECT_EQ(state.captures, 2u);  // the frame is written all the same
}

TEST_F(Camera, StillCaptureThatCannotWriteFailsAndLeavesNothing) {
  // Removing the directory makes the frame impossible to write.
  fs::remove_all(dir);
  Record r;
  r.words[7] = 1;
  EXPECT_EQ(camera(8, kTypeSet, r).status, err::kWriteFault);
  // Word 7 reads 0, its power-on value, rather than the 1 that was sent.
  EXPECT_EQ(get(8)->words[7], 0u);  // the failed request was not stored
  EXPECT_FALSE(fs::exists(snapshot()));
}

// Clamps to 0..255 and then truncates toward zero; for example 254.9 becomes 254 and 300 becomes
// 255.
uint8_t clamp_trunc(double v) { return static_cast<uint8_t>(v > 255 ? 255 : v < 0 ? 0 : v); }

// The reader's conversion of Part of the snapshot pipeline.
Rgb from_yuv(uint8_t y, uint8_t u8, uint8_t v8) {
  // U and V are centred on 128 before the conversion coefficients are applied, so 128 for both
  // leaves a grey of value y.
  double u = u8 - 128.0, v = v8 - 128.0;
  return {clamp_trunc(y + 1.4075 * v), clamp_trunc(y - 0.3455 * u - 0.7169 * v), clamp_trunc(y + 1.779 * u)};
}

// Each channel is checked on its own, within `tolerance`.
void expect_near(Rgb got, Rgb want, int tolerance) {
  EXPECT_NEAR(got.r, want.r, tolerance);
  EXPECT_NEAR(got.g, want.g, tolerance);
  EXPECT_NEAR(got.b, want.b, tolerance);
}

TEST_F(Camera, RawFrameLayoutForEachFormatAndSize) {
  struct Case {
    uint32_t format, width, height;
    uint8_t b1, b2;
    uint32_t w, h;  // as a reader computes them
  };
  // Bytes 1 and 2 are width/8 and height/8, e.g. 640/8 = 0x50 and 480/8 = 0x3C. The reader's size
  // can differ from the configured one: 8x768 is read as 1024x768. The file then holds 1024x768
  // pixels.
  const Case cases[] = {
      {0, 640, 480, 0x50, 0x3C, 640, 480},   {1, 640, 480, 0x50, 0x3C, 640, 480},
      {3, 640, 480, 0x50, 0x3C, 640, 480},   {0, 1024, 768, 128, 0x60, 1024, 768},
      {3, 8, 768, 1, 0x60, 1024, 768},       {1, 640, 1024, 80, 0x80, 1280, 1024},
      {0, 16, 800, 2, 0x64, 1280, 800},      {3, 1280, 960, 160, 0x78, 1280, 960},
      {1, 16, 8, 2, 1, 16, 8},               {0, 0, 480, 0, 0x3C, 0, 480},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.format) + " " + std::to_string(c.width) + "x" + std::to_string(c.height));
    config.format = c.format;
    config.width = c.width;
    config.height = c.height;
    Record r;
    r.words[7] = 1;
    ASSERT_EQ(camera(8, kTypeSet, r).status, 0u);
    Bytes f = read_file(snapshot());
    ASSERT_GE(f.size(), 3u);
    EXPECT_EQ(f[0], c.format);
    EXPECT_EQ(f[1], c.b1);
    EXPECT_EQ(f[2], c.b2);
    EXPECT_EQ(raw_size(f[1], f[2]), std::make_pair(c.w, c.h));
    const size_t px = size_t(c.w) * c.h;
    // The pixel bytes follow the reader's size. For 640x480 that is 921600 bytes in format 0
    // (three per pixel), 460800 in format 1 (a Y plane plus two quarter-size chroma planes), and
    // 614400 otherwise (two per pixel).
    const size_t want = c.format == 0 ? px * 3 : c.format == 1 ? px * 3 / 2 : px * 2;
    ASSERT_EQ(f.size(), 3 + want);
    // A zero width leaves only the 3-byte header, and there are no pixels to sample.
    if (!px) continue;
    const uint8_t* d = f.data() + 3;
    for (uint32_t y : {0u, c.h / 2, c.h - 1})
      for (uint32_t x : {0u, c.w / 3, c.w - 1}) {
        SCOPED_TRACE(std::to_string(x) + "," + std::to_string(y));
        Rgb want_px = test_pattern(x, y, c.w, c.h);
        if (c.format == 0) {
          // Rows are stored bottom row first, so image row y sits at stored row h-1-y, with blue,
          // green and red in that order.
          const uint8_t* p = d + (size_t(c.h - 1 - y) * c.w + x) * 3;  // bottom row first, B G R
          EXPECT_EQ((Rgb{p[2], p[1], p[0]}), want_px);
        } else if (c.format == 1) {
          // Each 2x2 block shares one chroma sample. For x=213, y=240 at width 640, ci = 120*320 +
          // 106. The U plane starts at px and the V plane at px*5/4.
          size_t ci = size_t(y / 2) * (c.w / 2) + x / 2;
          Rgb chroma_px = test_pattern(x & ~1u, y & ~1u, c.w, c.h);
          // The check is skipped where the pixel's colour differs from its block's even corner,
          // because one shared chroma sample cannot match both.
          if (chroma_px == want_px)
            expect_near(from_yuv(d[size_t(y) * c.w + x], d[px + ci], d[px * 5 / 4 + ci]), want_px, 3);
        } else {
          // Two pixels share 4 bytes: Y0, U, Y1, V. An odd x takes byte 2 for luma, and both
          // pixels use bytes 1 and 3 for chroma.
          const uint8_t* pair = d + (size_t(y) * c.w + (x & ~1u)) * 2;
          if (test_pattern(x & ~1u, y, c.w, c.h) == want_px)
            expect_near(from_yuv(pair[(x & 1) ? 2 : 0], pair[1], pair[3]), want_px, 3);
        }
      }
  }
}

TEST_F(Camera, RawFrameFaultsShortFileAndAnotherFormatCode) {
  config.raw_short = 100;
  Record r;
  r.words[7] = 1;
  ASSERT_EQ(camera(8, kTypeSet, r).status, 0u);
  // 100 bytes are cut from the 921603-byte file, leaving 921503.
  EXPECT_EQ(read_file(snapshot()).size(), 3 + 640 * 480 * 3 - 100u);
  config.raw_short = 0xFFFFFFFFu;  // more than the file: an empty file
  ASSERT_EQ(camera(8, kTypeSet, r).status, 0u);
  EXPECT_EQ(read_file(snapshot()).size(), 0u);
  config.raw_short = 0;
  // Format code 2 is none of the three tested layouts, yet byte 0 carries it unchanged.
  config.format = 2;
  ASSERT_EQ(camera(8, kTypeSet, r).status, 0u);
  EXPECT_EQ(read_file(snapshot())[0], 2);
}

TEST(TestPattern, IsAsymmetricSoThatFlipsAndSwapsShow) {
  // Top left is white and top right black, so a horizontal flip shows. Yellow at x=100 has unequal
  // red and blue, so a red/blue swap shows. The bottom row's ramp runs black to white.
  EXPECT_EQ(test_pattern(0, 0, 640, 480), (Rgb{255, 255, 255}));
  EXPECT_EQ(test_pattern(639, 0, 640, 480), (Rgb{0, 0, 0}));
  EXPECT_EQ(test_pattern(100, 0, 640, 480), (Rgb{255, 255, 0}));  // yellow: red and blue differ
  EXPECT_EQ(test_pattern(0, 479, 640, 480), (Rgb{0, 0, 0}));      // the ramp below starts black
  EXPECT_EQ(test_pattern(639, 479, 640, 480), (Rgb{255, 255, 255}));
}

// ---- extension unit ---------------------------------------------------------

TEST_F(Camera, ChipAnswersItsIdByNodeAndByTheFiltersPropertySet) {
  // Address bytes 0x50, 0xFF select 0xFF50, the chip identification register, which answers the
  // default chip id 0xB0.
  ASSERT_EQ(node_set(kControlAddress, 0x50, 0xFF).status, 0u);
  EXPECT_EQ(node_get(kControlRead), 0xB0);

  ASSERT_EQ(set_mode(kControlAddress, kTypeSet, 0xFF50).status, 0u);
  // The 0xABCD sent in the word is replaced by the value read, with the upper bytes zero.
  auto r = set_mode(kControlRead, kTypeGet, 0xABCD);
  ASSERT_EQ(r.status, 0u);
  ASSERT_EQ(r.returned, kUnitRequestSize);
  EXPECT_EQ(get_u32(r.output, kUnitWordOffset), 0xB0u);  // upper bytes 0

  // The id is read from config when the register is read, so no reset is needed.
  config.chip_id = 0xA0;
  EXPECT_EQ(node_get(kControlRead), 0xA0);
  // The write lands in `regs`, but reads of 0xFF50 still answer from config.
  poke(0xFF50, 0x12);  // the identification register cannot be written
  EXPECT_EQ(peek(0xFF50), 0xA0);
}

TEST_F(Camera, SeveralExtensionNodesEachReachTheUnit) {
  // Nodes 0 and 2 are extension units. The address set through node 0 is seen by a read through
  // node 2, because both share `state.address`. The processing node 1 is refused.
  ASSERT_EQ(apply_setting(config, "nodes", std::vector<std::string>{"xu", "processing", "dev_specific"}), "");
  node_set(kControlAddress, 0x50, 0xFF, 0);
  EXPECT_EQ(node_get(kControlRead, 2), 0xB0);
  EXPECT_EQ(call(ksp_node(kControlRead, kTypeGet, 1), Bytes(2)).status, err::kNotFound);
  config.nodes.clear();  // no node: only the property-set path is left
  EXPECT_EQ(call(ksp_node(kControlRead, kTypeGet, 0), Bytes(2)).status, err::kNotFound);
  EXPECT_EQ(set_mode(kControlRead, kTypeGet, 0).status, 0u);
}

TEST_F(Camera, WritesAndReadsThroughTheFiltersPropertySetUseTheLowWord) {
  set_mode(kControlAddress, kTypeSet, 0x1234);
  // From word 0xFF5A only the low byte 0x5A is written, and 0x1235 stays 0.
  set_mode(kControlWrite, kTypeSet, 0xFF5A);  // byte 1 ignored by a single write
  EXPECT_EQ(state.regs[0x1234], 0x5A);
  EXPECT_EQ(state.regs[0x1235], 0);
  // Only the low 16 bits form the address: 0xABCD0011 gives 0x0011.
  set_mode(kControlAddress, kTypeSet, 0xABCD0011);  // the upper half is not part of the address
  EXPECT_EQ(state.address, 0x0011);
}

TEST_F(Camera, BlockWritesOfEveryLengthLandWhereTheyShould) {
  // The lengths cover empty, the one-byte path, even and odd lengths, and 7, which needs both
  // pairs and a tail.
  for (size_t count : {0u, 1u, 2u, 3u, 4u, 7u}) {
    SCOPED_TRACE(count);
    state.reset(config);
    // Seeds both registers so that setting and clearing bit 2 give visible results: 0x81 becomes
    // 0x85 and 0xFF becomes 0xFB.
    state.regs[0xFF98] = 0x81;
    state.regs[0xFF96] = 0xFF;
    Bytes data;
    for (size_t i = 0; i < count; ++i) data.push_back(static_cast<uint8_t>(0xA0 + i));
    write_block(0x006B, data);
    for (size_t i = 0; i < count; ++i) EXPECT_EQ(state.regs[0x006B + i], data[i]) << i;
    EXPECT_EQ(state.regs[0x006B + count], 0) << "nothing beyond the block";
    EXPECT_EQ(state.regs[0x006A], 0) << "nothing before it";
    EXPECT_EQ(state.regs[0xFF98], 0x85);
    EXPECT_EQ(state.regs[0xFF96], 0xFB);
    EXPECT_EQ(state.regs[0x9023], 1);  // single writes again afterwards
  }
}

TEST_F(Camera, BurstModeWritesPairsAndAdvancesTheAddress) {
  poke(0x9023, 2);
  // From address 0xFFFF the pair's second byte wraps to 0x0000. The address then advances by two,
  // wrapping to 1.
  node_set(kControlAddress, 0xFF, 0xFF);  // a pair at the top wraps to 0
  node_set(kControlBurst, 1, 2);
  EXPECT_EQ(state.regs[0xFFFF], 1);
  EXPECT_EQ(state.regs[0x0000], 2);
  EXPECT_EQ(state.address, 1);
  // The next pair continues at the advanced address, 1 and 2.
  node_set(kControlBurst, 3, 4);
  EXPECT_EQ(state.regs[1], 3);
  EXPECT_EQ(state.regs[2], 4);
  // In single mode the second byte is not written.
  poke(0x9023, 1);
  node_set(kControlAddress, 0x00, 0x20);
  node_set(kControlBurst, 9, 8);
  EXPECT_EQ(state.regs[0x2000], 9);
  EXPECT_EQ(state.regs[0x2001], 0);
}

TEST_F(Camera, FailingRegisterLetsTheProbePassAndItsReadFail) {
  ASSERT_EQ(apply_setting(config, "fail", std::vector<std::string>{"reg:0x1234"}), "");
  // Reading the chip id still succeeds, because only traffic at the selected address fails.
  EXPECT_EQ(peek(0xFF50), 0xB0);
  // Setting the address to 0x1234 succeeds; the reads and writes there fail, and nothing is
  // stored.
  ASSERT_EQ(node_set(kControlAddress, 0x34, 0x12).status, 0u);
  EXPECT_EQ(call(ksp_node(kControlRead, kTypeGet, 1), Bytes(2)).status, err::kGenFailure);
  EXPECT_EQ(node_set(kControlWrite, 5, 0).status, err::kGenFailure);
  EXPECT_EQ(state.regs[0x1234], 0);
  // A pair whose second byte lands there fails too.
  poke(0x9023, 2);
  // A pair from 0x1233 also writes 0x1234, so the whole pair fails.
  node_set(kControlAddress, 0x33, 0x12);
  EXPECT_EQ(node_set(kControlBurst, 1, 2).status, err::kGenFailure);
}

// ---- proc-amp power-line frequency -------------------------------------------

TEST_F(Camera, PowerLineFrequencyTakesZeroToTwoWithItsFlags) {
  auto request = [&](uint32_t flags, int32_t value, uint32_t vflags) {
    // Value at 24 and its flags at 28, in a 40-byte buffer; the reply adds capabilities at 32.
    Bytes b = ksproperty(kVideoProcAmpSet, kPowerLineFrequency, flags, kProcAmpSize);
    put_u32(b, 24, static_cast<uint32_t>(value));
    put_u32(b, 28, vflags);
    return call(b, b);
  };
  auto r = request(kTypeGet, 0, 0);
  ASSERT_EQ(r.status, 0u);
  ASSERT_EQ(r.returned, kProcAmpSize);
  // The default config's power-on code 1, with manual as both the current flags and the
  // capabilities.
  EXPECT_EQ(get_u32(r.output, 24), 1u);  // the configured power-on code
  EXPECT_EQ(get_u32(r.output, 28), kProcAmpFlagsManual);
  EXPECT_EQ(get_u32(r.output, 32), kProcAmpFlagsManual);
  // The loop ends back at 1, so the check after the refused sets shows they changed nothing.
  for (int32_t v : {0, 2, 1}) {
    ASSERT_EQ(request(kTypeSet, v, kProcAmpFlagsManual).status, 0u);
    EXPECT_EQ(get_u32(request(kTypeGet, 0, 0).output, 24), static_cast<uint32_t>(v));
  }
  EXPECT_EQ(request(kTypeSet, 3, kProcAmpFlagsManual).status, err::kInvalidParameter);
  EXPECT_EQ(request(kTypeSet, -1, kProcAmpFlagsManual).status, err::kInvalidParameter);
  // Value 2 is in range, but flags 0 is neither auto nor manual, so the set is refused.
  EXPECT_EQ(request(kTypeSet, 2, 0).status, err::kInvalidParameter);
  EXPECT_EQ(state.powerline, 1);
  // Auto is accepted with a valid value, and the next get reports the auto flag.
  ASSERT_EQ(request(kTypeSet, 2, kProcAmpFlagsAuto).status, 0u);
  EXPECT_EQ(get_u32(request(kTypeGet, 0, 0).output, 28), kProcAmpFlagsAuto);
}

}  // namespace
}  // namespace devices
