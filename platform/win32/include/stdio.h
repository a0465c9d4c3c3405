/* The C runtime's stdio.h with the Microsoft additions that programs of this
   platform use. */
#include_next <stdio.h>
#ifndef _WIN32_STDIO_ADDITIONS
#define _WIN32_STDIO_ADDITIONS
#include <stdarg.h>
#ifdef __cplusplus
extern "C" {
#endif
/* Like the Microsoft runtime: at most `count` characters; a text that does not
   fit is cut, left unterminated, and -1 is returned. */
__attribute__((visibility("default"))) int _vsnprintf(char* buffer, size_t count, const char* format,
                                                      va_list args);
/* The number of characters the text would have, without the terminator. */
__attribute__((visibility("default"))) int _vscprintf(const char* format, va_list args);
__attribute__((visibility("default"))) int _snprintf(char* buffer, size_t count, const char* format,
                                                     ...);
/* fopen takes Windows paths ("C:\\WINDOWS\\x.jpg", relative to the current
   directory) like the Microsoft runtime's; the FILE it returns is the C
   runtime's own. The declaration is redirected, so std::fopen follows too. */
#ifndef _WIN32_MSVCRT_IMPL
#ifdef __USE_FILE_OFFSET64
#error "Windows programs are built without _FILE_OFFSET_BITS=64"
#endif
FILE* fopen(const char* __restrict path, const char* __restrict mode) __asm__("_win32_fopen");
#endif
#ifdef __cplusplus
}
#endif
#endif
