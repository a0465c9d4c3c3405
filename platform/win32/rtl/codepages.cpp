#include "codepages.h"

#include <array>

namespace rtl {
namespace {

struct Pair {
  uint8_t charset;
  unsigned cp;
};

constexpr std::array kPairs = {
    Pair{0, 1252},     // ANSI
    Pair{77, 10000},   // MAC
    Pair{128, 932},    // SHIFTJIS
    Pair{129, 949},    // HANGUL
    Pair{130, 1361},   // JOHAB
    Pair{134, 936},    // GB2312
    Pair{136, 950},    // CHINESEBIG5
    Pair{161, 1253},   // GREEK
    Pair{162, 1254},   // TURKISH
    Pair{163, 1258},   // VIETNAMESE
    Pair{177, 1255},   // HEBREW
    Pair{178, 1256},   // ARABIC
    Pair{186, 1257},   // BALTIC
    Pair{204, 1251},   // RUSSIAN
    Pair{222, 874},    // THAI
    Pair{238, 1250},   // EASTEUROPE
    Pair{255, 437},    // OEM
};

}  // namespace

bool is_dbcs_code_page(unsigned cp) { return cp == 932 || cp == 936 || cp == 949 || cp == 950; }

bool is_dbcs_lead(unsigned cp, unsigned char c) {
  switch (cp) {
    case 932: return (c >= 0x81 && c <= 0x9F) || (c >= 0xE0 && c <= 0xFC);
    case 936:
    case 949:
    case 950: return c >= 0x81 && c <= 0xFE;
    default: return false;
  }
}

uint8_t charset_of_code_page(unsigned cp) {
  for (const Pair& p : kPairs)
    if (p.cp == cp) return p.charset;
  return 0;
}

unsigned code_page_of_charset(uint8_t charset) {
  for (const Pair& p : kPairs)
    if (p.charset == charset) return p.cp;
  return 0;
}

}  // namespace rtl
