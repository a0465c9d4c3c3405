#include "locales.h"

#include <algorithm>
#include <array>

namespace rtl {
namespace {

// Ordered by LCID for the binary search; a test keeps it so.
constexpr std::array kLocales = {
    LocaleInfo{0x0401, "966", 1256, "Arabic (Saudi Arabia)"},
    LocaleInfo{0x0402, "359", 1251, "Bulgarian (Bulgaria)"},
    LocaleInfo{0x0403, "34", 1252, "Catalan (Spain)"},
    LocaleInfo{0x0404, "886", 950, "Chinese (Taiwan)"},
    LocaleInfo{0x0405, "420", 1250, "Czech (Czech Republic)"},
    LocaleInfo{0x0406, "45", 1252, "Danish (Denmark)"},
    LocaleInfo{0x0407, "49", 1252, "German (Germany)"},
    LocaleInfo{0x0408, "30", 1253, "Greek (Greece)"},
    LocaleInfo{0x0409, "1", 1252, "English (United States)"},
    LocaleInfo{0x040A, "34", 1252, "Spanish (Traditional Sort)"},
    LocaleInfo{0x040B, "358", 1252, "Finnish (Finland)"},
    LocaleInfo{0x040C, "33", 1252, "French (France)"},
    LocaleInfo{0x040D, "972", 1255, "Hebrew (Israel)"},
    LocaleInfo{0x040E, "36", 1250, "Hungarian (Hungary)"},
    LocaleInfo{0x040F, "354", 1252, "Icelandic (Iceland)"},
    LocaleInfo{0x0410, "39", 1252, "Italian (Italy)"},
    LocaleInfo{0x0411, "81", 932, "Japanese (Japan)"},
    LocaleInfo{0x0412, "82", 949, "Korean (Korea)"},
    LocaleInfo{0x0413, "31", 1252, "Dutch (Netherlands)"},
    LocaleInfo{0x0414, "47", 1252, "Norwegian, Bokmal (Norway)"},
    LocaleInfo{0x0415, "48", 1250, "Polish (Poland)"},
    LocaleInfo{0x0416, "55", 1252, "Portuguese (Brazil)"},
    LocaleInfo{0x0418, "40", 1250, "Romanian (Romania)"},
    LocaleInfo{0x0419, "7", 1251, "Russian (Russia)"},
    LocaleInfo{0x041A, "385", 1250, "Croatian (Croatia)"},
    LocaleInfo{0x041B, "421", 1250, "Slovak (Slovakia)"},
    LocaleInfo{0x041C, "355", 1250, "Albanian (Albania)"},
    LocaleInfo{0x041D, "46", 1252, "Swedish (Sweden)"},
    LocaleInfo{0x041E, "66", 874, "Thai (Thailand)"},
    LocaleInfo{0x041F, "90", 1254, "Turkish (Turkey)"},
    LocaleInfo{0x0420, "92", 1256, "Urdu (Islamic Republic of Pakistan)"},
    LocaleInfo{0x0421, "62", 1252, "Indonesian (Indonesia)"},
    LocaleInfo{0x0422, "380", 1251, "Ukrainian (Ukraine)"},
    LocaleInfo{0x0423, "375", 1251, "Belarusian (Belarus)"},
    LocaleInfo{0x0424, "386", 1250, "Slovenian (Slovenia)"},
    LocaleInfo{0x0425, "372", 1257, "Estonian (Estonia)"},
    LocaleInfo{0x0426, "371", 1257, "Latvian (Latvia)"},
    LocaleInfo{0x0427, "370", 1257, "Lithuanian (Lithuania)"},
    LocaleInfo{0x0429, "98", 1256, "Farsi (Iran)"},
    LocaleInfo{0x042A, "84", 1258, "Vietnamese (Vietnam)"},
    LocaleInfo{0x042D, "34", 1252, "Basque (Spain)"},
    LocaleInfo{0x042F, "389", 1251, "Macedonian (FYROM)"},
    LocaleInfo{0x043E, "60", 1252, "Malay (Malaysia)"},
    LocaleInfo{0x0801, "964", 1256, "Arabic (Iraq)"},
    LocaleInfo{0x0804, "86", 936, "Chinese (PRC)"},
    LocaleInfo{0x0807, "41", 1252, "German (Switzerland)"},
    LocaleInfo{0x0809, "44", 1252, "English (United Kingdom)"},
    LocaleInfo{0x080A, "52", 1252, "Spanish (Mexico)"},
    LocaleInfo{0x080C, "32", 1252, "French (Belgium)"},
    LocaleInfo{0x0810, "41", 1252, "Italian (Switzerland)"},
    LocaleInfo{0x0813, "32", 1252, "Dutch (Belgium)"},
    LocaleInfo{0x0814, "47", 1252, "Norwegian, Nynorsk (Norway)"},
    LocaleInfo{0x0816, "351", 1252, "Portuguese (Portugal)"},
    LocaleInfo{0x081A, "381", 1250, "Serbian (Latin)"},
    LocaleInfo{0x081D, "358", 1252, "Swedish (Finland)"},
    LocaleInfo{0x0C01, "20", 1256, "Arabic (Egypt)"},
    LocaleInfo{0x0C04, "852", 950, "Chinese (Hong Kong S.A.R.)"},
    LocaleInfo{0x0C07, "43", 1252, "German (Austria)"},
    LocaleInfo{0x0C09, "61", 1252, "English (Australia)"},
    LocaleInfo{0x0C0A, "34", 1252, "Spanish (International Sort)"},
    LocaleInfo{0x0C0C, "2", 1252, "French (Canada)"},
    LocaleInfo{0x0C1A, "381", 1251, "Serbian (Cyrillic)"},
    LocaleInfo{0x1004, "65", 936, "Chinese (Singapore)"},
    LocaleInfo{0x1007, "352", 1252, "German (Luxembourg)"},
    LocaleInfo{0x1009, "2", 1252, "English (Canada)"},
    LocaleInfo{0x100C, "41", 1252, "French (Switzerland)"},
    LocaleInfo{0x1401, "213", 1256, "Arabic (Algeria)"},
    LocaleInfo{0x1404, "853", 950, "Chinese (Macau S.A.R.)"},
    LocaleInfo{0x1409, "64", 1252, "English (New Zealand)"},
    LocaleInfo{0x1801, "212", 1256, "Arabic (Morocco)"},
    LocaleInfo{0x1809, "353", 1252, "English (Ireland)"},
    LocaleInfo{0x1C09, "27", 1252, "English (South Africa)"},
    LocaleInfo{0x2C01, "962", 1256, "Arabic (Jordan)"},
    LocaleInfo{0x2C0A, "54", 1252, "Spanish (Argentina)"},
    LocaleInfo{0x3401, "965", 1256, "Arabic (Kuwait)"},
    LocaleInfo{0x3801, "971", 1256, "Arabic (U.A.E.)"},
};

}  // namespace

const LocaleInfo* find_locale(uint32_t lcid) {
    // A sort id (bits 16-19, e.g. German phone-book order) does not change
    // the locale's data; higher bits are reserved.
    if (lcid >> 20) return nullptr;
    lcid &= 0xFFFF;
    auto it = std::lower_bound(kLocales.begin(), kLocales.end(), lcid,
                               [](const LocaleInfo& l, uint32_t id) { return l.lcid < id; });
    return it != kLocales.end() && it->lcid == lcid ? &*it : nullptr;
}

std::span<const LocaleInfo> all_locales() { return kLocales; }

}  // namespace rtl
