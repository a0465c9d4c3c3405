#pragma once
// The machine's texts are bytes in a Windows code page; the host speaks
// UTF-8. One place converts between them (through iconv) and names the
// host's character set for each code page.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace rtl {

// The iconv name of a Windows code page: "CP1252", "GBK" for 936, ...
std::string charset_of(uint32_t code_page);

// Bytes of `code_page` as UTF-8. Bytes the code page does not define become
// U+FFFD, so nothing unreadable reaches the host.
std::string code_page_to_utf8(std::string_view text, uint32_t code_page);

// UTF-8 as bytes of `code_page`; nullopt when the text is not UTF-8 or holds
// a character the code page cannot (a program would see '?' instead).
std::optional<std::string> utf8_to_code_page(std::string_view text, uint32_t code_page);

}  // namespace rtl
