#include "classic.h"

#include <iterator>

namespace rtl {
namespace {

constexpr uint32_t rgb(uint32_t r, uint32_t g, uint32_t b) { return r | (g << 8) | (b << 16); }

// The Windows Classic scheme, by COLOR_* index.
constexpr uint32_t kClassic[] = {
    rgb(212, 208, 200),  // COLOR_SCROLLBAR
    rgb(58, 110, 165),   // COLOR_BACKGROUND
    rgb(10, 36, 106),    // COLOR_ACTIVECAPTION
    rgb(128, 128, 128),  // COLOR_INACTIVECAPTION
    rgb(212, 208, 200),  // COLOR_MENU
    rgb(255, 255, 255),  // COLOR_WINDOW
    rgb(0, 0, 0),        // COLOR_WINDOWFRAME
    rgb(0, 0, 0),        // COLOR_MENUTEXT
    rgb(0, 0, 0),        // COLOR_WINDOWTEXT
    rgb(255, 255, 255),  // COLOR_CAPTIONTEXT
    rgb(212, 208, 200),  // COLOR_ACTIVEBORDER
    rgb(212, 208, 200),  // COLOR_INACTIVEBORDER
    rgb(128, 128, 128),  // COLOR_APPWORKSPACE
    rgb(10, 36, 106),    // COLOR_HIGHLIGHT
    rgb(255, 255, 255),  // COLOR_HIGHLIGHTTEXT
    rgb(212, 208, 200),  // COLOR_BTNFACE
    rgb(128, 128, 128),  // COLOR_BTNSHADOW
    rgb(128, 128, 128),  // COLOR_GRAYTEXT
    rgb(0, 0, 0),        // COLOR_BTNTEXT
    rgb(212, 208, 200),  // COLOR_INACTIVECAPTIONTEXT
    rgb(255, 255, 255),  // COLOR_BTNHIGHLIGHT
    rgb(64, 64, 64),     // COLOR_3DDKSHADOW
    rgb(212, 208, 200),  // COLOR_3DLIGHT
    rgb(0, 0, 0),        // COLOR_INFOTEXT
    rgb(255, 255, 225),  // COLOR_INFOBK
    rgb(181, 181, 181),  // (unnamed)
    rgb(0, 0, 128),      // COLOR_HOTLIGHT
    rgb(166, 202, 240),  // COLOR_GRADIENTACTIVECAPTION
    rgb(192, 192, 192),  // COLOR_GRADIENTINACTIVECAPTION
    rgb(10, 36, 106),    // COLOR_MENUHILIGHT
    rgb(212, 208, 200),  // COLOR_MENUBAR
};

constexpr const char* kCjkFiles[] = {
    "/usr/share/fonts/truetype/wqy/wqy-microhei.ttc",
    "/usr/share/fonts/truetype/droid/DroidSansFallbackFull.ttf",
};

}  // namespace

uint32_t classic_color(int index) {
  if (index < 0 || index >= classic_color_count()) return 0;
  return kClassic[index];
}

int classic_color_count() { return static_cast<int>(std::size(kClassic)); }

std::span<const char* const> cjk_font_files() { return kCjkFiles; }

}  // namespace rtl
