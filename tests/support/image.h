// Pictures of what a machine's window shows: `desk capture` writes PNG files,
// tests read them back and check facts about their pixels.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace desktest {

struct Box {
  int left = 0, top = 0, right = 0, bottom = 0;  // right and bottom exclusive
  bool empty() const { return right <= left || bottom <= top; }
  bool operator==(const Box&) const = default;
};

struct Image {
  uint32_t width = 0, height = 0;
  std::vector<uint8_t> rgb;  // rows top first, 3 bytes a pixel
  // The pixel at (x, y) as 0xRRGGBB.
  uint32_t at(uint32_t x, uint32_t y) const {
    const uint8_t* p = &rgb[(static_cast<size_t>(y) * width + x) * 3];
    return (uint32_t(p[0]) << 16) | (uint32_t(p[1]) << 8) | p[2];
  }
  // The smallest box around the pixels inside `area` that are not `background`.
  Box ink(const Box& area, uint32_t background) const;
  // How many pixels inside `area` have colour `color`.
  int count(const Box& area, uint32_t color) const;
};

// An empty image when the file cannot be read.
Image read_png(const std::string& path);

}  // namespace desktest
