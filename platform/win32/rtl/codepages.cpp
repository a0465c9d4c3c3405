/*
 * Maps between Windows code pages and character sets, tells DBCS lead bytes apart, and converts
 * text to and from UTF-8. Code pages and character sets are matched by a linear search of one
 * table in either direction. Conversion opens an iconv descriptor by name for each call, wrapped
 * by Iconv. Iconv's run drives the conversion through a fixed buffer and hands each unconvertible
 * unit to a callback. That callback either substitutes U+FFFD and goes on, or aborts the whole
 * conversion.
 */
#include "codepages.h"

#include <iconv.h>

#include <algorithm>
#include <array>
#include <cerrno>

namespace rtl {
namespace {

struct Pair {
  uint8_t charset;
  unsigned cp;
};

// No character set or code page appears twice, so the first match is the only one.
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
    // Shift-JIS leads come from two ranges: 0x82 leads a double-byte character, 0xA0 does not.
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
  // An unlisted code page falls back to 0, the charset paired with 1252.
  return 0;
}

unsigned code_page_of_charset(uint8_t charset) {
  for (const Pair& p : kPairs)
    if (p.charset == charset) return p.cp;
  return 0;
}

// ---- conversion to and from UTF-8 ----

namespace {

constexpr uint32_t kUtf8 = 65001;

// Pure ASCII text is returned as is, without opening a converter.
bool ascii(std::string_view s) {
  return std::all_of(s.begin(), s.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

class Iconv {
public:
  Iconv(const std::string& to, const std::string& from) : cd_(iconv_open(to.c_str(), from.c_str())) {}
  ~Iconv() {
    if (ok()) iconv_close(cd_);
  }
  Iconv(const Iconv&) = delete;
  Iconv& operator=(const Iconv&) = delete;
  bool ok() const { return cd_ != reinterpret_cast<iconv_t>(-1); }

  // Converts all of `in`; on a unit it cannot convert calls `bad`, which
  // appends a substitute and returns true to go on (skipping one byte) or
  // false to give up.
  template <class Bad>
  bool run(std::string_view in, std::string& out, Bad bad) {
    // The shift state is reset so each run starts fresh.
    iconv(cd_, nullptr, nullptr, nullptr, nullptr);
    char* src = const_cast<char*>(in.data());
    size_t left = in.size();
    char buf[256];
    while (left > 0) {
      char* dst = buf;
      size_t room = sizeof buf;
      size_t r = iconv(cd_, &src, &left, &dst, &room);
      out.append(buf, static_cast<size_t>(dst - buf));
      // A result other than -1 means all input was consumed.
      if (r != static_cast<size_t>(-1)) break;
      // The buffer filled up; it has already been appended, so conversion just continues.
      if (errno == E2BIG) continue;
      if (!bad(out)) return false;
      // An invalid or incomplete unit, including one cut off at the end, is skipped one byte at a
      // time.
      ++src;
      --left;
      iconv(cd_, nullptr, nullptr, nullptr, nullptr);
    }
    char* dst = buf;
    size_t room = sizeof buf;
    // The closing shift sequence, if the target needs one, is flushed.
    iconv(cd_, nullptr, nullptr, &dst, &room);
    out.append(buf, static_cast<size_t>(dst - buf));
    return true;
  }

private:
  iconv_t cd_;
};

}  // namespace

std::string charset_of(uint32_t code_page) {
  switch (code_page) {
    case kUtf8: return "UTF-8";
    case 936: return "GBK";
    case 949: return "UHC";
    case 950: return "BIG5";
    case 874: return "TIS-620";
    case 20127: return "ASCII";
    case 28591: return "ISO-8859-1";
    // Any other code page is named by its number, so 1252 gives "CP1252".
    default: return "CP" + std::to_string(code_page);
  }
}

std::string code_page_to_utf8(std::string_view text, uint32_t code_page) {
  if (ascii(text)) return std::string(text);
  constexpr std::string_view kReplacement = "\xEF\xBF\xBD";
  std::string out;
  Iconv cv("UTF-8", charset_of(code_page));
  if (!cv.ok()) {
    // A code page the host cannot read: its ASCII part still can.
    for (char c : text) {
      if (static_cast<unsigned char>(c) < 0x80) out += c;
      else out += kReplacement;
    }
    return out;
  }
  cv.run(text, out, [&](std::string& o) {
    o += kReplacement;
    return true;
  });
  return out;
}

std::optional<std::string> utf8_to_code_page(std::string_view text, uint32_t code_page) {
  if (ascii(text)) return std::string(text);
  Iconv cv(charset_of(code_page), "UTF-8");
  if (!cv.ok()) return std::nullopt;
  std::string out;
  // The callback refuses, so the first unconvertible character or invalid byte yields nullopt.
  if (!cv.run(text, out, [](std::string&) { return false; })) return std::nullopt;
  return out;
}

}  // namespace rtl
