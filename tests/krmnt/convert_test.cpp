// The raw snapshot's header and the YUV conversions, on their own.
#include <gtest/gtest.h>

#include "Snapshot.h"

namespace {

struct Rgb {
  int r, g, b;
};

Rgb yuv(int y, int u, int v) {
  BYTE out[3];
  YuvToRgb(y, u, v, out);
  return {out[0], out[1], out[2]};
}

TEST(Convert, YuvClampsAndTruncates) {
  Rgb white = yuv(255, 128, 128);
  EXPECT_EQ(white.r, 255);
  EXPECT_EQ(white.g, 255);
  EXPECT_EQ(white.b, 255);
  Rgb red = yuv(0, 128, 255);  // 1.4075 x 127 = 178.75; green -91.05 clamps to 0
  EXPECT_EQ(red.r, 178);
  EXPECT_EQ(red.g, 0);
  EXPECT_EQ(red.b, 0);
  Rgb blue = yuv(100, 200, 128);  // 100 + 1.779 x 72 = 228.09; green 100 - 24.876
  EXPECT_EQ(blue.b, 228);
  EXPECT_EQ(blue.g, 75);
  EXPECT_EQ(blue.r, 100);
}

TEST(Convert, TheHeightOverridesTheWidth) {
  struct Case {
    BYTE w, h;
    UINT width, height;
  } cases[] = {{0x50, 0x3C, 640, 480}, {0x01, 0x60, 1024, 768}, {0x01, 0x80, 1280, 1024},
               {0x10, 0x64, 1280, 800}, {0x10, 0x78, 1280, 960}, {0x00, 0x00, 0, 0}};
  for (const auto& c : cases) {
    BYTE header[4] = {1, c.w, c.h, 0};
    RawSnapshotHeader h;
    DecodeRawHeader(header, &h);
    EXPECT_EQ(h.nFormat, 1);
    EXPECT_EQ(h.nWidth, c.width) << int(c.h);
    EXPECT_EQ(h.nHeight, c.height) << int(c.h);
  }
  EXPECT_EQ(RawDataSize(SNAP_FMT_I420, 8, 8), 96u);
  EXPECT_EQ(RawDataSize(SNAP_FMT_YUY2, 8, 8), 128u);
  EXPECT_EQ(RawDataSize(2, 8, 8), 0u);
}

TEST(Convert, PlanarAndPackedSamplesReachTheirPixels) {
  // 2 x 2: four lumas, one chroma pair for all of them.
  const BYTE i420[] = {255, 0, 128, 64, /* U */ 128, /* V */ 128};
  BYTE out[12];
  ConvertI420(i420, 2, 2, out);
  const BYTE grey[] = {255, 255, 255, 0, 0, 0, 128, 128, 128, 64, 64, 64};
  EXPECT_EQ(0, memcmp(out, grey, sizeof grey));

  // One row of two pixels: Y0 U Y1 V.
  const BYTE yuy2[] = {0, 128, 255, 255};
  ConvertYuy2(yuy2, 2, 1, out);
  EXPECT_EQ(out[0], 178);  // left pixel: Y 0 with V 255
  EXPECT_EQ(out[3], 255);  // right pixel: Y 255, red clamps
}

}  // namespace
