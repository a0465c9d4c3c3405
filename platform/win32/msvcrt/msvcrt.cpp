// The Microsoft C runtime's additions that programs of this platform call.
#include <stdio.h>
#include <stdlib.h>

#include <cstdio>
#include <cstring>
#include <vector>

#include "crt.h"

extern "C" void _splitpath(const char* path, char* drive, char* dir, char* fname, char* ext) {
  rtl::splitpath(path, drive, dir, fname, ext);
}

extern "C" int _vsnprintf(char* buffer, size_t count, const char* format, va_list args) {
  if (!buffer && count) return -1;
  // The host's vsnprintf terminates; the Microsoft one fills the buffer and does not.
  std::vector<char> tmp(count + 1);
  int n = std::vsnprintf(tmp.data(), tmp.size(), format, args);
  if (n < 0) return -1;
  if (static_cast<size_t>(n) > count) {
    std::memcpy(buffer, tmp.data(), count);
    return -1;
  }
  std::memcpy(buffer, tmp.data(), static_cast<size_t>(n) + (static_cast<size_t>(n) < count ? 1 : 0));
  return n;
}

extern "C" int _snprintf(char* buffer, size_t count, const char* format, ...) {
  va_list ap;
  va_start(ap, format);
  int n = _vsnprintf(buffer, count, format, ap);
  va_end(ap);
  return n;
}
