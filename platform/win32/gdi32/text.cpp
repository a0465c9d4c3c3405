// Text output and measurement: the DC's text colours, background mode and
// alignment, font objects, and glyphs of the selected font put onto the
// DC's pixels. ANSI text is read in the code page of the font's character
// set (the machine's ANSI code page for DEFAULT_CHARSET).
#include <algorithm>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "dc.h"
#include "font.h"
#include "gdi.h"
#include "nt.h"

namespace gdi {
namespace {

// The result can be empty or inverted (left > right or top > bottom) when the two rectangles do
// not overlap, so callers must check for that before they iterate.
RECT intersect(const RECT& a, const RECT& b) {
  return RECT{std::max(a.left, b.left), std::max(a.top, b.top), std::min(a.right, b.right),
              std::min(a.bottom, b.bottom)};
}

// Clips to the DC's clip before touching pixels, then writes whole rows at offset y * width +
// left. An inverted clip result makes the row loop or the width test skip, so nothing is written.
void fill(const TextDc& d, const RECT& r0, uint32_t px) {
  RECT r = intersect(r0, d.clip);
  if (!d.px) return;
  for (LONG y = r.top; y < r.bottom; ++y)
    if (r.right > r.left) std::fill_n(d.px + static_cast<size_t>(y) * d.width + r.left, r.right - r.left, px);
}

// Advance of each character: the caller's spacing when given, else the font's.
void advances(fonts::Realized& f, std::u16string_view text, const int* dx, std::vector<int>& out) {
  // One entry per UTF-16 unit. When dx is given it must hold at least text.size() values, one for
  // each character.
  out.resize(text.size());
  for (size_t i = 0; i < text.size(); ++i) out[i] = dx ? dx[i] : f.glyph(text[i]).advance;
}

// ExtTextOut on UTF-16 text with per-character spacing (or none).
void draw(TextDc& d, fonts::Realized& f, int x, int y, UINT options, const RECT* rect, std::u16string_view text,
          const int* dx) {
  // The advances decide both the pen steps and the total width used for alignment, the background
  // box and the underline and strikeout lines.
  std::vector<int> adv;
  advances(f, text, dx, adv);
  // The sum is kept in a long so that many wide advances do not overflow int before the cast back.
  long width = 0;
  for (int a : adv) width += a;
  UINT align = d.state->align;
  // TA_CENTER is compared as a whole first because its bits include TA_RIGHT's. For example, a
  // width of 40 centred at x = 100 starts at 80, and right-aligned it starts at 60.
  if ((align & TA_CENTER) == TA_CENTER) x -= static_cast<int>(width / 2);
  else if (align & TA_RIGHT) x -= static_cast<int>(width);
  int top = y;
  // TA_BASELINE contains TA_BOTTOM's bit, so it is tested first. With y = 100, ascent 12 and
  // height 16, baseline gives top 88, bottom gives 84, and top alignment leaves 100.
  if ((align & TA_BASELINE) == TA_BASELINE) top = y - f.tm.tmAscent;
  else if (align & TA_BOTTOM) top = y - f.tm.tmHeight;

  RECT clip = d.clip;
  // The caller's rectangle narrows drawing only with ETO_CLIPPED; otherwise it is used just for
  // ETO_OPAQUE.
  if (rect && (options & ETO_CLIPPED)) clip = intersect(clip, *rect);
  // The opaque rectangle is filled through the DC's own clip, not the narrowed one, and it is
  // filled whatever the background mode.
  if (rect && (options & ETO_OPAQUE)) fill(d, *rect, pixel_of(d.state->bk_color));
  // A copy carries the narrowed clip, so the background box and the text lines stay inside it
  // while d keeps its original clip.
  TextDc c = d;
  c.clip = clip;
  RECT box{x, top, static_cast<LONG>(x + width), top + f.tm.tmHeight};
  // The background box is painted before any glyph, so in OPAQUE mode glyph ink lands on top of
  // it.
  if (d.state->bk_mode == OPAQUE) fill(c, box, pixel_of(d.state->bk_color));
  // Without a pixel buffer there is nothing to draw glyphs into; fill has already returned early
  // for the same reason.
  if (!d.px) return;

  uint32_t ink = pixel_of(d.state->text_color);
  // The pen starts at the aligned x and moves by the chosen advance, while each glyph bitmap sits
  // at its own left and top offsets from the pen.
  long pen = x;
  for (size_t i = 0; i < text.size(); ++i) {
    const fonts::Glyph& g = f.glyph(text[i]);
    // Rows are clipped against the glyph. For example, gy = 5 with clip.top = 10 gives y0 = 5, and
    // height 12 with clip.bottom = 14 gives y1 = min(12, 9) = 9. If y0 >= y1, nothing is drawn.
    long gx = pen + g.left, gy = top + g.top;
    // Only the rows and columns inside the clip.
    long y0 = std::max<long>(0, clip.top - gy), y1 = std::min<long>(g.height, clip.bottom - gy);
    long x0 = std::max<long>(0, clip.left - gx), x1 = std::min<long>(g.width, clip.right - gx);
    for (long yy = y0; yy < y1; ++yy) {
      // The ink is one byte per pixel, stored row by row, g.width bytes to a row. Any nonzero byte
      // paints the full text colour, with no blending.
      const uint8_t* src = g.ink.data() + yy * g.width;
      // dst points at the glyph's left column in this row, and xx indexes from there, so only
      // columns x0 to x1 are written.
      uint32_t* dst = d.px + static_cast<size_t>(gy + yy) * d.width + gx;
      for (long xx = x0; xx < x1; ++xx)
        if (src[xx]) dst[xx] = ink;
    }
    // The pen steps by adv[i], so caller spacing moves the characters without changing how each
    // glyph bitmap is placed.
    pen += adv[i];
  }
  // Underline and strikeout span the whole string width, drawn in the text colour through the
  // narrowed clip.
  if (f.underline)
    fill(c, RECT{x, top + f.underline_top, static_cast<LONG>(x + width), top + f.underline_top + f.underline_size},
         ink);
  if (f.strikeout)
    fill(c, RECT{x, top + f.strikeout_top, static_cast<LONG>(x + width), top + f.strikeout_top + f.strikeout_size},
         ink);
}

// Runs `fn` with the DC and its realized font, under both locks.
template <class F>
bool with_font(HDC hdc, F fn) {
  // The fonts lock is taken inside with_text_dc's callback, so it is nested within whatever that
  // call holds. fn's own result is discarded, and with_font returns with_text_dc's result.
  return with_text_dc(hdc, [&](TextDc& d) {
    auto lock = fonts::lock();
    // The DC's selected font is realized again on every call and used only while the lock is held.
    fn(d, fonts::realize(d.font));
  });
}

// Extents of the characters of `text`: where each one ends.
void extents(fonts::Realized& f, std::u16string_view text, std::vector<int>& ends) {
  // The values are running totals. For example, advances 5, 7 and 6 give ends 5, 12 and 18, so the
  // last entry is the whole string's width.
  ends.resize(text.size());
  int x = 0;
  for (size_t i = 0; i < text.size(); ++i) ends[i] = x += f.glyph(text[i]).advance;
}

// The WCHAR buffer is viewed as char16_t without copying. Exactly n units are read, so no
// terminator is needed.
std::u16string_view wide(LPCWSTR s, size_t n) { return {reinterpret_cast<const char16_t*>(s), n}; }

}  // namespace

// The text is decoded with the selected font's code page. When bytes is given, it receives how
// many input bytes each output character used.
bool decode_text(HDC hdc, std::string_view text, std::u16string& out, std::vector<uint8_t>* bytes) {
  return with_font(hdc, [&](TextDc&, fonts::Realized& f) { fonts::decode(f.code_page, text, out, bytes); });
}

}  // namespace gdi

using namespace gdi;

extern "C" {

HFONT WINAPI CreateFontIndirectA(const LOGFONTA* lf) {
  // With a null LOGFONT, no font is created and the caller gets null.
  if (!lf) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  LOGFONTA copy = *lf;
  // Forcing the last face byte to zero keeps an unterminated face name from running past the
  // array.
  copy.lfFaceName[LF_FACESIZE - 1] = 0;
  return add_font(copy);
}

HFONT WINAPI CreateFontA(int height, int width, int escapement, int orientation, int weight, DWORD italic,
                         DWORD underline, DWORD strikeout, DWORD charset, DWORD out_precision, DWORD clip_precision,
                         DWORD quality, DWORD pitch_and_family, LPCSTR face) {
  LOGFONTA lf;
  // Zeroing first leaves an empty face name when face is null, and keeps the last face byte zero
  // after the bounded copy.
  std::memset(&lf, 0, sizeof lf);
  lf.lfHeight = height;
  lf.lfWidth = width;
  lf.lfEscapement = escapement;
  lf.lfOrientation = orientation;
  lf.lfWeight = weight;
  lf.lfItalic = static_cast<BYTE>(italic);
  lf.lfUnderline = static_cast<BYTE>(underline);
  lf.lfStrikeOut = static_cast<BYTE>(strikeout);
  lf.lfCharSet = static_cast<BYTE>(charset);
  lf.lfOutPrecision = static_cast<BYTE>(out_precision);
  lf.lfClipPrecision = static_cast<BYTE>(clip_precision);
  lf.lfQuality = static_cast<BYTE>(quality);
  lf.lfPitchAndFamily = static_cast<BYTE>(pitch_and_family);
  // At most LF_FACESIZE - 1 bytes are copied, so the zeroed final byte is always the terminator;
  // longer names are cut short.
  if (face) std::strncpy(lf.lfFaceName, face, LF_FACESIZE - 1);
  return CreateFontIndirectA(&lf);
}

COLORREF WINAPI SetTextColor(HDC hdc, COLORREF color) {
  COLORREF old = CLR_INVALID;
  // Only the low 24 bits are kept. old stays CLR_INVALID when the callback does not run, and that
  // value is then returned.
  with_text_dc(hdc, [&](TextDc& d) { old = std::exchange(d.state->text_color, color & 0xFFFFFFu); });
  return old;
}

COLORREF WINAPI GetTextColor(HDC hdc) {
  COLORREF c = CLR_INVALID;
  with_text_dc(hdc, [&](TextDc& d) { c = d.state->text_color; });
  return c;
}

COLORREF WINAPI SetBkColor(HDC hdc, COLORREF color) {
  COLORREF old = CLR_INVALID;
  with_text_dc(hdc, [&](TextDc& d) { old = std::exchange(d.state->bk_color, color & 0xFFFFFFu); });
  return old;
}

COLORREF WINAPI GetBkColor(HDC hdc) {
  COLORREF c = CLR_INVALID;
  with_text_dc(hdc, [&](TextDc& d) { c = d.state->bk_color; });
  return c;
}

int WINAPI SetBkMode(HDC hdc, int mode) {
  // Any other mode is refused before the DC is looked up, and the current mode is left unchanged.
  if (mode != TRANSPARENT && mode != OPAQUE) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  int old = 0;
  with_text_dc(hdc, [&](TextDc& d) { old = std::exchange(d.state->bk_mode, mode); });
  return old;
}

int WINAPI GetBkMode(HDC hdc) {
  int m = 0;
  with_text_dc(hdc, [&](TextDc& d) { m = d.state->bk_mode; });
  return m;
}

UINT WINAPI SetTextAlign(HDC hdc, UINT align) {
  UINT old = GDI_ERROR;
  // Only bits inside TA_MASK are stored. GDI_ERROR comes back when the callback does not run.
  with_text_dc(hdc, [&](TextDc& d) { old = std::exchange(d.state->align, align & TA_MASK); });
  return old;
}

UINT WINAPI GetTextAlign(HDC hdc) {
  UINT a = GDI_ERROR;
  with_text_dc(hdc, [&](TextDc& d) { a = d.state->align; });
  return a;
}

BOOL WINAPI GetTextMetricsA(HDC hdc, LPTEXTMETRICA tm) {
  // tm is checked before the DC, so a null pointer fails even on a valid DC.
  if (!tm) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  return with_font(hdc, [&](TextDc&, fonts::Realized& f) { *tm = f.tm; });
}

int WINAPI GetTextFaceA(HDC hdc, int c, LPSTR name) {
  std::string face;
  if (!with_font(hdc, [&](TextDc&, fonts::Realized& f) { face = f.face_name; })) return 0;
  // With no buffer, the result is the size needed, counting the terminator.
  if (!name) return static_cast<int>(face.size() + 1);
  if (c <= 0) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  // c counts the terminator. For example, face "Arial" with c = 4 copies 3 bytes, writes the
  // terminator and returns 4.
  size_t n = std::min(face.size(), static_cast<size_t>(c - 1));
  std::memcpy(name, face.data(), n);
  name[n] = 0;
  return static_cast<int>(n + 1);
}

BOOL WINAPI GetTextExtentExPointW(HDC hdc, LPCWSTR s, int n, int max_extent, LPINT fit, LPINT dx, LPSIZE size) {
  if (n < 0 || (n > 0 && !s) || !size) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  return with_font(hdc, [&](TextDc&, fonts::Realized& f) {
    std::vector<int> ends;
    extents(f, wide(s, static_cast<size_t>(n)), ends);
    // Counts leading characters whose running end fits within max_extent. Without fit, all n
    // characters count. For example, ends 5, 12, 18 with max 12 give 2.
    int fits = 0;
    while (fits < n && (!fit || ends[fits] <= max_extent)) ++fits;
    if (fit) *fit = fits;
    // With fit, only the fitted characters' ends are written to dx; otherwise all n are written.
    if (dx) std::copy(ends.begin(), ends.begin() + (fit ? fits : n), dx);
    // The size is always the whole string's extent, even when fewer characters fit.
    size->cx = n ? ends.back() : 0;
    size->cy = f.tm.tmHeight;
  });
}

BOOL WINAPI GetTextExtentPoint32W(HDC hdc, LPCWSTR s, int n, LPSIZE size) {
  // With a null fit pointer, max_extent is ignored and every character is measured.
  return GetTextExtentExPointW(hdc, s, n, 0, nullptr, nullptr, size);
}

BOOL WINAPI GetTextExtentExPointA(HDC hdc, LPCSTR s, int n, int max_extent, LPINT fit, LPINT dx, LPSIZE size) {
  if (n < 0 || (n > 0 && !s) || !size) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  return with_font(hdc, [&](TextDc&, fonts::Realized& f) {
    std::u16string text;
    std::vector<uint8_t> bytes;
    // A null s reaches here only when n is 0, and is then read as an empty string.
    fonts::decode(f.code_page, std::string_view(s ? s : "", static_cast<size_t>(n)), text, &bytes);
    std::vector<int> ends;
    extents(f, text, ends);
    // Both bytes of a double-byte character end where the character does.
    int fit_bytes = 0;
    size_t at = 0;
    // For example, bytes {1, 2} with ends {5, 17} fill dx with 5, 17, 17, and fit counts 3 bytes
    // when both characters fit.
    for (size_t i = 0; i < text.size(); ++i) {
      // Stops at the first character past max_extent, so fit and dx cover only the leading run
      // that fits.
      if (fit && ends[i] > max_extent) break;
      for (int b = 0; b < bytes[i]; ++b)
        if (dx) dx[at++] = ends[i];
      fit_bytes += bytes[i];
    }
    if (fit) *fit = fit_bytes;
    // ends is empty when nothing was decoded, which includes n = 0.
    size->cx = ends.empty() ? 0 : ends.back();
    size->cy = f.tm.tmHeight;
  });
}

BOOL WINAPI GetTextExtentPoint32A(HDC hdc, LPCSTR s, int n, LPSIZE size) {
  return GetTextExtentExPointA(hdc, s, n, 0, nullptr, nullptr, size);
}

BOOL WINAPI GetTextExtentPointA(HDC hdc, LPCSTR s, int n, LPSIZE size) {
  return GetTextExtentPoint32A(hdc, s, n, size);
}

BOOL WINAPI GetCharWidth32A(HDC hdc, UINT first, UINT last, LPINT widths) {
  // widths must hold last - first + 1 entries. Ranges wider than 65536 codes, or reversed ones,
  // are refused.
  if (!widths || last < first || last - first > 0xFFFF) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  return with_font(hdc, [&](TextDc&, fonts::Realized& f) {
    std::u16string one;
    for (UINT c = first; c <= last; ++c) {
      // A code above 0xFF is a double-byte character, lead byte first.
      char bytes[2] = {static_cast<char>(c >> 8), static_cast<char>(c)};
      fonts::decode(f.code_page, c > 0xFF ? std::string_view(bytes, 2) : std::string_view(bytes + 1, 1), one,
                    nullptr);
      // A code that decodes to nothing gets width 0, and only the first decoded unit is measured.
      widths[c - first] = one.empty() ? 0 : f.glyph(one[0]).advance;
    }
  });
}

BOOL WINAPI ExtTextOutW(HDC hdc, int x, int y, UINT options, const RECT* rect, LPCWSTR s, UINT n, const INT* dx) {
  // A null s is accepted only for an empty string.
  if (n > 0 && !s) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  return with_font(hdc, [&](TextDc& d, fonts::Realized& f) { draw(d, f, x, y, options, rect, wide(s, n), dx); });
}

BOOL WINAPI TextOutW(HDC hdc, int x, int y, LPCWSTR s, int n) {
  // A negative count is refused here, because after the cast to UINT it would become a huge
  // length.
  if (n < 0) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  return ExtTextOutW(hdc, x, y, 0, nullptr, s, static_cast<UINT>(n), nullptr);
}

BOOL WINAPI ExtTextOutA(HDC hdc, int x, int y, UINT options, const RECT* rect, LPCSTR s, UINT n, const INT* dx) {
  if (n > 0 && !s) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  return with_font(hdc, [&](TextDc& d, fonts::Realized& f) {
    std::u16string text;
    std::vector<uint8_t> bytes;
    // A null s reaches here only with n = 0.
    fonts::decode(f.code_page, std::string_view(s ? s : "", n), text, &bytes);
    // The caller's spacing is per byte: a double-byte character takes both.
    std::vector<int> spacing;
    // For example, dx {4, 3, 5} with bytes {1, 2} gives spacing {4, 8}, because at moves forward
    // by each character's byte count.
    if (dx) {
      spacing.resize(text.size());
      size_t at = 0;
      for (size_t i = 0; i < text.size(); ++i) {
        spacing[i] = dx[at] + (bytes[i] == 2 ? dx[at + 1] : 0);
        at += bytes[i];
      }
    }
    // Without dx, draw falls back to the font's advances.
    draw(d, f, x, y, options, rect, text, dx ? spacing.data() : nullptr);
  });
}

BOOL WINAPI TextOutA(HDC hdc, int x, int y, LPCSTR s, int n) {
  if (n < 0) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  return ExtTextOutA(hdc, x, y, 0, nullptr, s, static_cast<UINT>(n), nullptr);
}

}  // extern "C"
