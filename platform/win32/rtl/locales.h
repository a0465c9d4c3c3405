#pragma once
// The Windows locales the machine knows: what GetLocaleInfo reports for them.
// (Not named locale.h: this directory is on consumers' include path and that
// name would hide the C library's <locale.h>.)

#include <cstdint>
#include <span>
#include <string_view>

namespace rtl {

struct LocaleInfo {
    uint32_t lcid;
    const char* country_code;    // LOCALE_ICOUNTRY text, e.g. "49"
    uint16_t ansi_code_page;     // LOCALE_IDEFAULTANSICODEPAGE
    const char* english_name;    // e.g. "German (Germany)"
    const char* name;            // e.g. "de-DE", as later Windows names it (LOCALE_SNAME)
};

// The entry for `lcid` (any sort id), or nullptr for a locale not in the table.
const LocaleInfo* find_locale(uint32_t lcid);

// The entry of a locale name such as "de-DE" (any case, '-' or '_'), or nullptr.
const LocaleInfo* find_locale_by_name(std::string_view name);

// Every known locale, ordered by LCID.
std::span<const LocaleInfo> all_locales();

}  // namespace rtl
