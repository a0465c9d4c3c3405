// The Microsoft C runtime's additions that programs of this platform call.
// Our own fopen below calls the host's, not the redirected declaration.
#define _WIN32_MSVCRT_IMPL
#include <stdio.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <vector>

#include "crt.h"
#include "nt.h"

// fopen with a Windows path: made full against the current directory and
// mapped onto the machine's drives; the stream itself is the host's.
extern "C" __attribute__((visibility("default"))) FILE* _win32_fopen(const char* path,
                                                                     const char* mode) {
  if (!path || !mode) {
    errno = EINVAL;
    return nullptr;
  }
  auto host = nt::host_path(path);
  if (!host) {
    errno = ENOENT;
    return nullptr;
  }
  FILE* f = std::fopen(host->c_str(), mode);
  if (!f) return nullptr;
  // The host opens a folder for reading; Windows refuses it.
  struct stat st;
  if (fstat(fileno(f), &st) == 0 && S_ISDIR(st.st_mode)) {
    std::fclose(f);
    errno = EACCES;
    return nullptr;
  }
  return f;
}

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

extern "C" int _vscprintf(const char* format, va_list args) {
  if (!format) return -1;
  return std::vsnprintf(nullptr, 0, format, args);
}

extern "C" int _snprintf(char* buffer, size_t count, const char* format, ...) {
  va_list ap;
  va_start(ap, format);
  int n = _vsnprintf(buffer, count, format, ap);
  va_end(ap);
  return n;
}
