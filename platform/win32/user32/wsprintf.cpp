/*
 * wsprintfA collects its arguments for wvsprintfA, which returns 0 on a null buffer or format and
 * otherwise calls rtl::wsprintf_core.
 */
#define NOMINMAX
#include "format.h"
#include "windows.h"

extern "C" {

int WINAPI wvsprintfA(LPSTR out, LPCSTR fmt, va_list ap) {
  if (!out || !fmt) return 0;
  return rtl::wsprintf_core(out, fmt, ap);
}

int WINAPIV wsprintfA(LPSTR out, LPCSTR fmt, ...) {
  va_list ap;
  va_start(ap, fmt);
  int n = wvsprintfA(out, fmt, ap);
  va_end(ap);
  return n;
}

}  // extern "C"
