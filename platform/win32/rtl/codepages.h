#pragma once
// Windows' code pages as text drawing and multibyte strings need them: which
// bytes lead a double-byte character, the character set (a font's
// lfCharSet) that goes with each code page, and the conversion of the
// machine's texts to and from the host's UTF-8 (through iconv).

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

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

// The iconv name of a Windows code page: "CP1252", "GBK" for 936, ...
std::string charset_of(uint32_t code_page);

// Bytes of `code_page` as UTF-8. Bytes the code page does not define become
// U+FFFD, so nothing unreadable reaches the host.
std::string code_page_to_utf8(std::string_view text, uint32_t code_page);

// UTF-8 as bytes of `code_page`; nullopt when the text is not UTF-8 or holds
// a character the code page cannot (a program would see '?' instead).
std::optional<std::string> utf8_to_code_page(std::string_view text, uint32_t code_page);

}  // namespace rtl
