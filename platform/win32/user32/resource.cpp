// LoadStringA: a string of a module's string table, in the ANSI code page of
// the machine's system locale.
#define NOMINMAX
#include <iconv.h>

#include <cerrno>
#include <cstring>
#include <string>

#include "../kernel32/rsrc.h"
#include "windows.h"

namespace {

// UTF-16 to the ANSI code page, a character at a time so that one without a
// mapping becomes '?' (the code page's default character) as on Windows.
class AnsiConverter {
 public:
  explicit AnsiConverter(UINT acp) {
    if (acp == CP_UTF8) return;
    std::string name = "CP" + std::to_string(acp);
    cd_ = iconv_open(name.c_str(), "UTF-16LE");
    if (cd_ == reinterpret_cast<iconv_t>(-1) && acp == 950) cd_ = iconv_open("BIG5", "UTF-16LE");
    // A code page the host cannot convert to: UTF-8 keeps the text readable.
  }
  ~AnsiConverter() {
    if (ok()) iconv_close(cd_);
  }
  AnsiConverter(const AnsiConverter&) = delete;
  AnsiConverter& operator=(const AnsiConverter&) = delete;

  // Appends the bytes of one character (one or two UTF-16 units).
  void append(const char16_t* units, size_t n, std::string& out) {
    if (!ok()) return append_utf8(units, n, out);
    char in[4];
    std::memcpy(in, units, n * 2);
    char buf[16];
    char* ip = in;
    size_t il = n * 2;
    char* op = buf;
    size_t ol = sizeof buf;
    iconv(cd_, nullptr, nullptr, nullptr, nullptr);
    if (iconv(cd_, &ip, &il, &op, &ol) == static_cast<size_t>(-1) || il != 0) {
      out += '?';
      return;
    }
    out.append(buf, static_cast<size_t>(op - buf));
  }

 private:
  bool ok() const { return cd_ != reinterpret_cast<iconv_t>(-1); }
  static void append_utf8(const char16_t* u, size_t n, std::string& out) {
    uint32_t cp = u[0];
    if (n == 2) cp = 0x10000 + ((u[0] - 0xD800u) << 10) + (u[1] - 0xDC00u);
    if (cp < 0x80) {
      out += static_cast<char>(cp);
    } else if (cp < 0x800) {
      out += static_cast<char>(0xC0 | (cp >> 6));
      out += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
      out += static_cast<char>(0xE0 | (cp >> 12));
      out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
      out += static_cast<char>(0xF0 | (cp >> 18));
      out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
      out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (cp & 0x3F));
    }
  }

  iconv_t cd_ = reinterpret_cast<iconv_t>(-1);
};

}  // namespace

extern "C" {

int WINAPI LoadStringA(HINSTANCE instance, UINT id, LPSTR buffer, int size) {
  if (!buffer || size <= 0) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  buffer[0] = '\0';
  if (id > 0xFFFF) {
    SetLastError(ERROR_RESOURCE_NAME_NOT_FOUND);
    return 0;
  }
  // Strings are kept in blocks of 16; the language is chosen per block.
  const desk_resource_entry* e =
      rsrc::find(instance, RT_STRING, MAKEINTRESOURCEA((id >> 4) + 1), MAKELANGID(LANG_NEUTRAL, SUBLANG_NEUTRAL));
  if (!e) return 0;
  const unsigned char* p = e->data;
  const unsigned char* end = e->data + e->size;
  auto word = [](const unsigned char* q) { return static_cast<uint16_t>(q[0] | (q[1] << 8)); };
  for (UINT i = 0; i < (id & 15); ++i) {
    if (end - p < 2) return 0;
    size_t len = word(p);
    if (static_cast<size_t>(end - p - 2) < len * 2) return 0;
    p += 2 + len * 2;
  }
  if (end - p < 2) return 0;
  size_t len = word(p);
  p += 2;
  if (static_cast<size_t>(end - p) < len * 2) return 0;
  if (len == 0) {
    SetLastError(ERROR_RESOURCE_NAME_NOT_FOUND);
    return 0;
  }
  std::u16string text(len, u'\0');
  for (size_t i = 0; i < len; ++i) text[i] = static_cast<char16_t>(word(p + 2 * i));

  // Converts character by character and stops before one that would not fit
  // whole (a multi-byte character is never cut).
  AnsiConverter conv(GetACP());
  std::string out;
  size_t room = static_cast<size_t>(size) - 1;
  for (size_t i = 0; i < text.size();) {
    size_t n = (text[i] >= 0xD800 && text[i] < 0xDC00 && i + 1 < text.size() && text[i + 1] >= 0xDC00 &&
                text[i + 1] < 0xE000)
                   ? 2
                   : 1;
    std::string ch;
    conv.append(&text[i], n, ch);
    if (out.size() + ch.size() > room) break;
    out += ch;
    i += n;
  }
  std::memcpy(buffer, out.data(), out.size());
  buffer[out.size()] = '\0';
  return static_cast<int>(out.size());
}

}  // extern "C"

namespace user32 {

std::string ansi_of(const char16_t* text, size_t length) {
  AnsiConverter conv(GetACP());
  std::string out;
  for (size_t i = 0; i < length;) {
    size_t n = (text[i] >= 0xD800 && text[i] < 0xDC00 && i + 1 < length && text[i + 1] >= 0xDC00 &&
                text[i + 1] < 0xE000)
                   ? 2
                   : 1;
    conv.append(&text[i], n, out);
    i += n;
  }
  return out;
}

}  // namespace user32
