// The raw snapshot's header and the YUV conversions, on their own.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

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

// The frame converters give the formula's exact result for every Y, U and
// V: a YUY2 frame per U whose pixel (x, y) has Y = x and V = y, and an I420
// frame holding the same samples.
TEST(Convert, FramesGiveTheFormulasValueForEverySample) {
  auto formula = [](int y, int u, int v, int c) {
    double cu = u - 128, cv = v - 128;
    double value = c == 0 ? y + 1.4075 * cv : c == 1 ? y - 0.3455 * cu - 0.7169 * cv : y + 1.779 * cu;
    if (value > 255) value = 255;
    if (value < 0) value = 0;
    return static_cast<int>(value);
  };
  std::vector<BYTE> yuy2(256 * 256 * 2), i420(256 * 256 * 3 / 2), rgb(256 * 256 * 3), rgb2(rgb.size());
  size_t wrong = 0;
  for (int u = 0; u < 256; ++u) {
    for (int v = 0; v < 256; ++v)
      for (int x = 0; x < 256; x += 2) {
        BYTE* pair = &yuy2[(v * 256 + x) * 2];
        pair[0] = BYTE(x), pair[1] = BYTE(u), pair[2] = BYTE(x + 1), pair[3] = BYTE(v);
      }
    ConvertYuy2(yuy2.data(), 256, 256, rgb.data());
    for (int v = 0; v < 256; ++v)
      for (int y = 0; y < 256; ++y)
        for (int c = 0; c < 3; ++c)
          wrong += rgb[(v * 256 + y) * 3 + c] != formula(y, u, v, c);

    // I420 with two rows per V: rows 2k and 2k + 1 both have V = 2k.
    for (int row = 0; row < 256; ++row)
      for (int x = 0; x < 256; ++x) i420[row * 256 + x] = BYTE(x);
    for (int i = 0; i < 128 * 128; ++i) {
      i420[256 * 256 + i] = BYTE(u);
      i420[256 * 256 * 5 / 4 + i] = BYTE((i / 128) * 2);
    }
    ConvertI420(i420.data(), 256, 256, rgb2.data());
    for (int row = 0; row < 256; ++row)
      for (int y = 0; y < 256; ++y)
        for (int c = 0; c < 3; ++c)
          wrong += rgb2[(row * 256 + y) * 3 + c] != formula(y, u, row & ~1, c);
  }
  EXPECT_EQ(wrong, 0u);
}

// Frames whose width is no multiple of 16 and whose chroma includes the
// one sample (U 30, V 238) where the formula's own rounding differs from
// exact arithmetic: every pixel, wherever it falls, is the formula's.
TEST(Convert, EveryPixelOfOddSizedFramesIsTheFormulas) {
  unsigned seed = 7;
  auto next = [&] {
    seed = seed * 1103515245u + 12345u;
    return BYTE(seed >> 16);
  };
  for (UINT width : {8u, 24u, 40u, 64u}) {
    for (UINT height : {2u, 6u}) {
      std::vector<BYTE> i420(width * height * 3 / 2), yuy2(width * height * 2);
      for (auto& b : i420) b = next();
      for (auto& b : yuy2) b = next();
      BYTE* u = &i420[width * height];
      BYTE* v = &i420[width * height * 5 / 4];
      for (UINT i = 0; i < width * height / 4; i += 3) u[i] = 30, v[i] = 238;
      for (UINT i = 0; i < width * height * 2; i += 4 * 5) yuy2[i + 1] = 30, yuy2[i + 3] = 238;

      std::vector<BYTE> got(width * height * 3), want(got.size());
      ConvertI420(i420.data(), width, height, got.data());
      for (UINT y = 0; y < height; ++y)
        for (UINT x = 0; x < width; ++x) {
          UINT c = (y / 2) * (width / 2) + x / 2;
          YuvToRgb(i420[y * width + x], u[c], v[c], &want[(y * width + x) * 3]);
        }
      EXPECT_EQ(got, want) << "I420 " << width << " x " << height;

      ConvertYuy2(yuy2.data(), width, height, got.data());
      for (UINT p = 0; p < width * height; p += 2) {
        const BYTE* pair = &yuy2[p * 2];
        YuvToRgb(pair[0], pair[1], pair[3], &want[p * 3]);
        YuvToRgb(pair[2], pair[1], pair[3], &want[p * 3 + 3]);
      }
      EXPECT_EQ(got, want) << "YUY2 " << width << " x " << height;
    }
  }
}

}  // namespace
