/* user32. */
#ifndef _WINUSER_H
#define _WINUSER_H
#include <stdarg.h>

#include "windef.h"

WINUSERAPI int WINAPIV wsprintfA(LPSTR, LPCSTR, ...);
WINUSERAPI int WINAPI wvsprintfA(LPSTR, LPCSTR, va_list arglist);
#define wsprintf wsprintfA
#define wvsprintf wvsprintfA

#endif
