// Multibyte string comparison in the ANSI code page: a double-byte character
// is one unit, compared as it is; single bytes compare without letter case.
#define NOMINMAX
#include <cstddef>

#include "codepages.h"
#include "mbstring.h"
#include "windows.h"

namespace {

unsigned char fold(unsigned char c) { return c >= 'a' && c <= 'z' ? static_cast<unsigned char>(c - 32) : c; }

}  // namespace

// Compares at most `count` bytes; a double-byte character cut by the limit
// counts as its lead byte alone.
int _mbsnbicmp(const unsigned char* a, const unsigned char* b, size_t count) {
  // The run-time's multibyte code page is the ANSI one, fixed when the
  // process starts.
  static const UINT cp = GetACP();
  size_t i = 0;
  while (i < count) {
    unsigned char x = a[i], y = b[i];
    if (rtl::is_dbcs_lead(cp, x) && i + 1 < count && a[i + 1]) {
      if (x != y) return x < y ? -1 : 1;
      if (a[i + 1] != b[i + 1]) return a[i + 1] < b[i + 1] ? -1 : 1;
      i += 2;
      continue;
    }
    x = fold(x);
    y = fold(y);
    if (x != y) return x < y ? -1 : 1;
    if (x == 0) return 0;
    ++i;
  }
  return 0;
}
