#pragma once
// Windows' code pages as text drawing and multibyte strings need them: which
// bytes lead a double-byte character, and the character set (a font's
// lfCharSet) that goes with each code page.

#include <cstdint>

namespace rtl {

// True when `cp` is one of the double-byte code pages (932, 936, 949, 950).
bool is_dbcs_code_page(unsigned cp);
// True when byte `c` starts a double-byte character in code page `cp`.
bool is_dbcs_lead(unsigned cp, unsigned char c);

// The character set whose text is written in code page `cp` (ANSI_CHARSET
// for a code page without one).
uint8_t charset_of_code_page(unsigned cp);
// The code page of character set `charset`; 0 for DEFAULT_CHARSET and for
// SYMBOL_CHARSET, whose bytes are the font's own codes.
unsigned code_page_of_charset(uint8_t charset);

}  // namespace rtl
