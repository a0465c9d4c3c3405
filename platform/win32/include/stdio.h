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
__attribute__((visibility("default"))) int _snprintf(char* buffer, size_t count, const char* format,
                                                     ...);
#ifdef __cplusplus
}
#endif
#endif
