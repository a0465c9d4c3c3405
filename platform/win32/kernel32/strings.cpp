// Conversions between the 16-bit wide strings and the machine's code pages,
// through iconv. CP_ACP is the ANSI code page of the system locale.
#define NOMINMAX
#include <iconv.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "codepages.h"
#include "windows.h"

namespace {

std::string charset_of(UINT cp) {
  switch (cp) {
    case CP_ACP: {
      // The ANSI code page is the system locale's as the process found it.
      static const UINT acp = GetACP();
      return charset_of(acp);
    }
    case CP_OEMCP: return "CP437";
    default: return rtl::charset_of(cp);
  }
}

// One converter per direction and code page and thread: opening one is far
// dearer than a conversion.
// The converters are closed when their thread ends.
struct ConverterCache {
  std::map<std::pair<std::string, bool>, iconv_t> open;
  ~ConverterCache() {
    for (auto& entry : open) iconv_close(entry.second);
  }
};

iconv_t converter(UINT cp, bool to_wide) {
  thread_local ConverterCache cache;
  std::string cs = charset_of(cp);
  auto key = std::make_pair(cs, to_wide);
  if (auto it = cache.open.find(key); it != cache.open.end()) return it->second;
  iconv_t c = to_wide ? iconv_open("UTF-16LE", cs.c_str()) : iconv_open(cs.c_str(), "UTF-16LE");
  if (c != reinterpret_cast<iconv_t>(-1)) cache.open[key] = c;
  return c;
}

// Converts all of `in`; a unit that the target cannot hold becomes `bad`
// (the source skips `step` bytes for it). False when the code page is unknown.
bool convert(iconv_t c, const char* in, size_t inlen, size_t step, std::string_view bad, std::string& out,
             size_t* substituted = nullptr) {
  iconv(c, nullptr, nullptr, nullptr, nullptr);
  out.clear();
  if (substituted) *substituted = 0;
  char buf[512];
  char* src = const_cast<char*>(in);
  size_t left = inlen;
  while (left > 0) {
    char* dst = buf;
    size_t room = sizeof buf;
    size_t r = iconv(c, &src, &left, &dst, &room);
    out.append(buf, static_cast<size_t>(dst - buf));
    if (r != static_cast<size_t>(-1)) break;
    if (errno == E2BIG) continue;
    // EILSEQ or a truncated unit at the end: substitute and go on
    out.append(bad);
    if (substituted) ++*substituted;
    size_t skip = std::min(step, left);
    src += skip;
    left -= skip;
    iconv(c, nullptr, nullptr, nullptr, nullptr);
  }
  char* dst = buf;
  size_t room = sizeof buf;
  iconv(c, nullptr, nullptr, &dst, &room);
  out.append(buf, static_cast<size_t>(dst - buf));
  return true;
}

bool known(UINT cp) { return converter(cp, true) != reinterpret_cast<iconv_t>(-1); }

}  // namespace

int WINAPI MultiByteToWideChar(UINT cp, DWORD, LPCSTR src, int cb, LPWSTR dst, int cch) {
  if (!src || cb == 0 || cch < 0 || (cch > 0 && !dst) || !known(cp)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  size_t len = cb < 0 ? std::strlen(src) + 1 : static_cast<size_t>(cb);
  std::string out;
  static const char kQuestion[2] = {'?', 0};
  convert(converter(cp, true), src, len, 1, std::string_view(kQuestion, 2), out);
  int n = static_cast<int>(out.size() / 2);
  if (cch == 0) return n;
  if (n > cch) {
    SetLastError(ERROR_INSUFFICIENT_BUFFER);
    return 0;
  }
  std::memcpy(dst, out.data(), out.size());
  return n;
}

int WINAPI WideCharToMultiByte(UINT cp, DWORD, LPCWSTR src, int cch, LPSTR dst, int cb, LPCSTR def_char,
                               LPBOOL used_default) {
  if (!src || cch == 0 || cb < 0 || (cb > 0 && !dst) || !known(cp)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  size_t len = 0;
  if (cch < 0) {
    while (src[len]) ++len;
    ++len;
  } else {
    len = static_cast<size_t>(cch);
  }
  std::string out;
  std::string bad = def_char ? std::string(def_char, 1) : "?";
  size_t subs = 0;
  convert(converter(cp, false), reinterpret_cast<const char*>(src), len * 2, 2, bad, out, &subs);
  if (used_default) *used_default = subs ? TRUE : FALSE;
  int n = static_cast<int>(out.size());
  if (cb == 0) return n;
  if (n > cb) {
    SetLastError(ERROR_INSUFFICIENT_BUFFER);
    return 0;
  }
  std::memcpy(dst, out.data(), out.size());
  return n;
}
