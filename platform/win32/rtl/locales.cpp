/*
 * Holds a fixed table of Windows locale records and answers lookups on it by LCID and by locale
 * name. find_locale normalises the LCID and binary-searches the table, which works only because
 * the rows are in ascending LCID order; find_locale_by_name scans it linearly. Every returned
 * pointer and the span from all_locales point into the one constexpr array, which has static
 * storage duration, so they stay valid for the whole run and need no freeing.
 */
#include "locales.h"

#include <algorithm>
#include <array>

#include "ascii.h"

namespace rtl {
namespace {

// Ordered by LCID for the binary search; a test keeps it so.
constexpr std::array kLocales = {
    LocaleInfo{0x0401, "966", 1256, "Arabic (Saudi Arabia)", "ar-SA"},
    LocaleInfo{0x0402, "359", 1251, "Bulgarian (Bulgaria)", "bg-BG"},
    LocaleInfo{0x0403, "34", 1252, "Catalan (Spain)", "ca-ES"},
    LocaleInfo{0x0404, "886", 950, "Chinese (Taiwan)", "zh-TW"},
    LocaleInfo{0x0405, "420", 1250, "Czech (Czech Republic)", "cs-CZ"},
    LocaleInfo{0x0406, "45", 1252, "Danish (Denmark)", "da-DK"},
    LocaleInfo{0x0407, "49", 1252, "German (Germany)", "de-DE"},
    LocaleInfo{0x0408, "30", 1253, "Greek (Greece)", "el-GR"},
    LocaleInfo{0x0409, "1", 1252, "English (United States)", "en-US"},
    LocaleInfo{0x040A, "34", 1252, "Spanish (Traditional Sort)", "es-ES_tradnl"},
    LocaleInfo{0x040B, "358", 1252, "Finnish (Finland)", "fi-FI"},
    LocaleInfo{0x040C, "33", 1252, "French (France)", "fr-FR"},
    LocaleInfo{0x040D, "972", 1255, "Hebrew (Israel)", "he-IL"},
    LocaleInfo{0x040E, "36", 1250, "Hungarian (Hungary)", "hu-HU"},
    LocaleInfo{0x040F, "354", 1252, "Icelandic (Iceland)", "is-IS"},
    LocaleInfo{0x0410, "39", 1252, "Italian (Italy)", "it-IT"},
    LocaleInfo{0x0411, "81", 932, "Japanese (Japan)", "ja-JP"},
    LocaleInfo{0x0412, "82", 949, "Korean (Korea)", "ko-KR"},
    LocaleInfo{0x0413, "31", 1252, "Dutch (Netherlands)", "nl-NL"},
    LocaleInfo{0x0414, "47", 1252, "Norwegian, Bokmal (Norway)", "nb-NO"},
    LocaleInfo{0x0415, "48", 1250, "Polish (Poland)", "pl-PL"},
    LocaleInfo{0x0416, "55", 1252, "Portuguese (Brazil)", "pt-BR"},
    LocaleInfo{0x0418, "40", 1250, "Romanian (Romania)", "ro-RO"},
    LocaleInfo{0x0419, "7", 1251, "Russian (Russia)", "ru-RU"},
    LocaleInfo{0x041A, "385", 1250, "Croatian (Croatia)", "hr-HR"},
    LocaleInfo{0x041B, "421", 1250, "Slovak (Slovakia)", "sk-SK"},
    LocaleInfo{0x041C, "355", 1250, "Albanian (Albania)", "sq-AL"},
    LocaleInfo{0x041D, "46", 1252, "Swedish (Sweden)", "sv-SE"},
    LocaleInfo{0x041E, "66", 874, "Thai (Thailand)", "th-TH"},
    LocaleInfo{0x041F, "90", 1254, "Turkish (Turkey)", "tr-TR"},
    LocaleInfo{0x0420, "92", 1256, "Urdu (Islamic Republic of Pakistan)", "ur-PK"},
    LocaleInfo{0x0421, "62", 1252, "Indonesian (Indonesia)", "id-ID"},
    LocaleInfo{0x0422, "380", 1251, "Ukrainian (Ukraine)", "uk-UA"},
    LocaleInfo{0x0423, "375", 1251, "Belarusian (Belarus)", "be-BY"},
    LocaleInfo{0x0424, "386", 1250, "Slovenian (Slovenia)", "sl-SI"},
    LocaleInfo{0x0425, "372", 1257, "Estonian (Estonia)", "et-EE"},
    LocaleInfo{0x0426, "371", 1257, "Latvian (Latvia)", "lv-LV"},
    LocaleInfo{0x0427, "370", 1257, "Lithuanian (Lithuania)", "lt-LT"},
    LocaleInfo{0x0429, "98", 1256, "Farsi (Iran)", "fa-IR"},
    LocaleInfo{0x042A, "84", 1258, "Vietnamese (Vietnam)", "vi-VN"},
    LocaleInfo{0x042D, "34", 1252, "Basque (Spain)", "eu-ES"},
    LocaleInfo{0x042F, "389", 1251, "Macedonian (FYROM)", "mk-MK"},
    LocaleInfo{0x043E, "60", 1252, "Malay (Malaysia)", "ms-MY"},
    LocaleInfo{0x0801, "964", 1256, "Arabic (Iraq)", "ar-IQ"},
    LocaleInfo{0x0804, "86", 936, "Chinese (PRC)", "zh-CN"},
    LocaleInfo{0x0807, "41", 1252, "German (Switzerland)", "de-CH"},
    LocaleInfo{0x0809, "44", 1252, "English (United Kingdom)", "en-GB"},
    LocaleInfo{0x080A, "52", 1252, "Spanish (Mexico)", "es-MX"},
    LocaleInfo{0x080C, "32", 1252, "French (Belgium)", "fr-BE"},
    LocaleInfo{0x0810, "41", 1252, "Italian (Switzerland)", "it-CH"},
    LocaleInfo{0x0813, "32", 1252, "Dutch (Belgium)", "nl-BE"},
    LocaleInfo{0x0814, "47", 1252, "Norwegian, Nynorsk (Norway)", "nn-NO"},
    LocaleInfo{0x0816, "351", 1252, "Portuguese (Portugal)", "pt-PT"},
    LocaleInfo{0x081A, "381", 1250, "Serbian (Latin)", "sr-Latn-CS"},
    LocaleInfo{0x081D, "358", 1252, "Swedish (Finland)", "sv-FI"},
    LocaleInfo{0x0C01, "20", 1256, "Arabic (Egypt)", "ar-EG"},
    LocaleInfo{0x0C04, "852", 950, "Chinese (Hong Kong S.A.R.)", "zh-HK"},
    LocaleInfo{0x0C07, "43", 1252, "German (Austria)", "de-AT"},
    LocaleInfo{0x0C09, "61", 1252, "English (Australia)", "en-AU"},
    LocaleInfo{0x0C0A, "34", 1252, "Spanish (International Sort)", "es-ES"},
    LocaleInfo{0x0C0C, "2", 1252, "French (Canada)", "fr-CA"},
    LocaleInfo{0x0C1A, "381", 1251, "Serbian (Cyrillic)", "sr-Cyrl-CS"},
    LocaleInfo{0x1004, "65", 936, "Chinese (Singapore)", "zh-SG"},
    LocaleInfo{0x1007, "352", 1252, "German (Luxembourg)", "de-LU"},
    LocaleInfo{0x1009, "2", 1252, "English (Canada)", "en-CA"},
    LocaleInfo{0x100C, "41", 1252, "French (Switzerland)", "fr-CH"},
    LocaleInfo{0x1401, "213", 1256, "Arabic (Algeria)", "ar-DZ"},
    LocaleInfo{0x1404, "853", 950, "Chinese (Macau S.A.R.)", "zh-MO"},
    LocaleInfo{0x1409, "64", 1252, "English (New Zealand)", "en-NZ"},
    LocaleInfo{0x1801, "212", 1256, "Arabic (Morocco)", "ar-MA"},
    LocaleInfo{0x1809, "353", 1252, "English (Ireland)", "en-IE"},
    LocaleInfo{0x1C09, "27", 1252, "English (South Africa)", "en-ZA"},
    LocaleInfo{0x2C01, "962", 1256, "Arabic (Jordan)", "ar-JO"},
    LocaleInfo{0x2C0A, "54", 1252, "Spanish (Argentina)", "es-AR"},
    LocaleInfo{0x3401, "965", 1256, "Arabic (Kuwait)", "ar-KW"},
    LocaleInfo{0x3801, "971", 1256, "Arabic (U.A.E.)", "ar-AE"},
};

}  // namespace

// Example: 0x10407 has sort id 1 in bits 16-19, passes the first check, is masked to 0x0407 and
// finds the de-DE row; 0x100409 has a bit at 20 or above and gives nullptr without a search.
const LocaleInfo* find_locale(uint32_t lcid) {
    // A sort id (bits 16-19, e.g. German phone-book order) does not change
    // the locale's data; higher bits are reserved.
    if (lcid >> 20) return nullptr;
    // Drops the sort id so every sort variant shares its base locale's row.
    lcid &= 0xFFFF;
    // lower_bound returns the first row whose lcid is not less than the key, so the result is
    // either that exact LCID or a neighbour, which the next line rejects.
    auto it = std::lower_bound(kLocales.begin(), kLocales.end(), lcid,
                               [](const LocaleInfo& l, uint32_t id) { return l.lcid < id; });
    // The end check comes first so a key above the last LCID is not dereferenced.
    return it != kLocales.end() && it->lcid == lcid ? &*it : nullptr;
}

// Converts the whole array to a read-only span; its order is the table's, ascending by LCID.
std::span<const LocaleInfo> all_locales() { return kLocales; }

const LocaleInfo* find_locale_by_name(std::string_view name) {
    // Treats '_' and '-' as the same and compares through ascii_lower, so "DE_de" matches "de-DE";
    // since table names are mapped too, "es-ES-tradnl" matches the row written "es-ES_tradnl".
    auto same = [](std::string_view a, std::string_view b) {
        // Lengths must match, so a prefix such as "de" finds nothing.
        if (a.size() != b.size()) return false;
        for (size_t i = 0; i < a.size(); ++i) {
            char x = a[i] == '_' ? '-' : a[i], y = b[i] == '_' ? '-' : b[i];
            if (ascii_lower(x) != ascii_lower(y)) return false;
        }
        return true;
    };
    // Scanned in LCID order and the first row whose name matches is returned; an empty name
    // matches no row.
    for (const LocaleInfo& l : kLocales)
        if (same(name, l.name)) return &l;
    return nullptr;
}

}  // namespace rtl
