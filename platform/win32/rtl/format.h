#pragma once
// wsprintfA: the user32 formatter, which is not the C runtime's printf.

#include <cstdarg>

namespace rtl {

// The most wsprintf stores, not counting the NUL; `out` must hold 1025 chars.
inline constexpr int kWsprintfMax = 1024;

// Formats like wsprintfA/wvsprintfA: %% and the types c C d i u x X s S with
// the h/l size prefixes (%ls, %lS and %S take a 16-bit wide string; ASCII is
// kept and anything else becomes '?'), the flags '-', '0' and '#', a width and
// a precision (the most characters of a string, the fewest digits of a number).
// A NULL string prints "(null)". There is no floating point, no '*' and no %p:
// an unknown type character is printed as itself. Returns the number of
// characters stored, not counting the NUL.
int wsprintf_core(char* out, const char* fmt, va_list ap);

}  // namespace rtl
