// What the parts of gdi32 share about device contexts and objects: the text
// state a DC keeps, and drawing access to a DC's pixels under gdi32's lock.
// Internal to gdi32.
#pragma once
#include <cstdint>
#include <functional>

#ifndef NOMINMAX
#define NOMINMAX
#endif
#include "windows.h"

namespace gdi {

// The text attributes of a DC, as SetTextColor and its kin set them.
struct TextState {
  COLORREF text_color = RGB(0, 0, 0);
  COLORREF bk_color = RGB(255, 255, 255);
  int bk_mode = OPAQUE;
  UINT align = TA_LEFT | TA_TOP | TA_NOUPDATECP;
};

// A DC as text drawing sees it: its pixels (0x00RRGGBB, null for the screen
// DC, which has none), the clip in pixels, the selected font's description
// and the text state, which the callee may change.
struct TextDc {
  uint32_t* px = nullptr;
  int width = 0, height = 0;
  RECT clip{};
  LOGFONTA font{};
  TextState* state = nullptr;
};

// Runs `f` with the DC under gdi32's lock; false (last error set) for a
// handle that is no DC.
bool with_text_dc(HDC hdc, const std::function<void(TextDc&)>& f);

// A new font object of that description.
HFONT add_font(const LOGFONTA& lf);

}  // namespace gdi
