// What user32 needs of gdi32 beyond the API: device contexts on a window's
// surface and the drawing that FillRect and DrawIcon do. Internal to the
// win32 libraries; programs never include it.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#ifndef NOMINMAX
#define NOMINMAX
#endif
#include "windows.h"

#define GDI_INTERNAL __attribute__((visibility("default")))

namespace gdi {

// A device context drawing into the surface of a window of this process,
// which holds the whole window, `width` x `height` pixels. Logical (0, 0) is
// at `origin` in the surface (the client area's offset, or 0 for the whole
// window); drawing is clipped to `clip`, in surface coordinates. Null with
// the last error set when the surface cannot be had.
GDI_INTERNAL HDC window_dc(HWND hwnd, int width, int height, POINT origin, const RECT& clip);
// The window of a DC from window_dc, or null.
GDI_INTERNAL HWND dc_window(HDC hdc);
// Frees a DC from window_dc; false when hdc is not one.
GDI_INTERNAL bool release_window_dc(HDC hdc);
// Drops this process's mapping of a window's surface (the window is gone).
GDI_INTERNAL void forget_window(HWND hwnd);
// Tells the server what was drawn into this process's window surfaces since
// it was last told, in one one-way request; releasing a window's DC does it.
GDI_INTERNAL void flush_damage();

GDI_INTERNAL bool fill(HDC hdc, const RECT& r, COLORREF color);
// Fills with two colours in a checkerboard of single pixels, `a` where the
// device position's x + y is even: the classic look's 50% dither.
GDI_INTERNAL bool fill_checker(HDC hdc, const RECT& r, COLORREF a, COLORREF b);
// Inverts every other pixel of a rectangle, those where the device
// position's x + y is even: a focus rectangle's dotted line.
GDI_INTERNAL bool invert_dotted(HDC hdc, const RECT& r);
// A brush that DeleteObject keeps, as the system's colour brushes are kept.
GDI_INTERNAL HBRUSH permanent_brush(COLORREF color);
// The colour of a brush; false for an invalid or hollow brush.
GDI_INTERNAL bool brush_color(HBRUSH brush, COLORREF& color);
// Draws w x h pixels (0xAARRGGBB, rows top first); alpha 0 leaves the
// destination, anything else replaces it.
GDI_INTERNAL bool draw_masked(HDC hdc, int x, int y, int w, int h, const uint32_t* pixels);

// ANSI text as the DC's font reads it (in the code page of its character
// set), with the bytes each character took; DrawTextA lays out the result.
GDI_INTERNAL bool decode_text(HDC hdc, std::string_view text, std::u16string& out, std::vector<uint8_t>* bytes);

}  // namespace gdi
