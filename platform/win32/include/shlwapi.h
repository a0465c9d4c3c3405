/* shlwapi: path and string helpers of the shell. */
#ifndef _SHLWAPI_H
#define _SHLWAPI_H
#include "windef.h"

#define LWSTDAPI_(type) EXTERN_C __attribute__((visibility("default"))) type WINAPI
LWSTDAPI_(BOOL) PathFileExistsA(LPCSTR pszPath);
LWSTDAPI_(int) StrToIntA(LPCSTR pszSrc);
#define PathFileExists PathFileExistsA
#define StrToInt StrToIntA

#endif
