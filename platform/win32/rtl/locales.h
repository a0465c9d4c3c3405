#pragma once
// The Windows locales the machine knows: what GetLocaleInfo reports for them.
// (Not named locale.h: this directory is on consumers' include path and that
// name would hide the C library's <locale.h>.)

#include <cstdint>
#include <span>

namespace rtl {

struct LocaleInfo {
    uint32_t lcid;
    const char* country_code;    // LOCALE_ICOUNTRY text, e.g. "49"
    uint16_t ansi_code_page;     // LOCALE_IDEFAULTANSICODEPAGE
    const char* english_name;    // e.g. "German (Germany)"
};

// The entry for `lcid` (any sort id), or nullptr for a locale not in the table.
const LocaleInfo* find_locale(uint32_t lcid);

// Every known locale, ordered by LCID.
std::span<const LocaleInfo> all_locales();

}  // namespace rtl
