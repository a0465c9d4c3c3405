/* Automation strings and variants. Written for this project. */
#ifndef _OLEAUTO_H
#define _OLEAUTO_H
#include "unknwn.h"

/* OLE characters are WCHAR, 16-bit UTF-16 units. */
typedef WCHAR OLECHAR;
typedef OLECHAR* LPOLESTR;
typedef const OLECHAR* LPCOLESTR;
/* A BSTR is a plain OLECHAR pointer type here and is allocated and freed only through the Sys*
   calls below. */
typedef OLECHAR* BSTR;
typedef short VARIANT_BOOL;
typedef unsigned short VARTYPE;
/* VARIANT_TRUE has every bit set, so it is not the same value as TRUE. */
#define VARIANT_TRUE ((VARIANT_BOOL)-1)
#define VARIANT_FALSE ((VARIANT_BOOL)0)

/* Only the variant types that this platform handles are listed. */
enum VARENUM {
  VT_EMPTY = 0, VT_NULL = 1, VT_I2 = 2, VT_I4 = 3, VT_R4 = 4, VT_R8 = 5, VT_BSTR = 8,
  VT_DISPATCH = 9, VT_ERROR = 10, VT_BOOL = 11, VT_UNKNOWN = 13, VT_UI1 = 17, VT_UI4 = 19,
  VT_INT = 22, VT_UINT = 23
};

/* 16 bytes, as on the 32-bit platform. */
typedef struct tagVARIANT {
  /* vt selects which union member is valid. */
  VARTYPE vt;
  /* The three reserved words pad the header to 8 bytes, so the union starts at offset 8. */
  WORD wReserved1, wReserved2, wReserved3;
  /* The widest members, dblVal and llVal, take 8 bytes, which brings the whole structure to 16. */
  union {
    LONG lVal;
    BYTE bVal;
    SHORT iVal;
    FLOAT fltVal;
    DOUBLE dblVal;
    VARIANT_BOOL boolVal;
    HRESULT scode;
    BSTR bstrVal;
    IUnknown* punkVal;
    ULONG ulVal;
    INT intVal;
    UINT uintVal;
    LONGLONG llVal;
  };
} VARIANT, VARIANTARG, *LPVARIANT;
static_assert(sizeof(VARIANT) == 16 && alignof(VARIANT) == 8, "VARIANT is 16 bytes, aligned to 8");

WINBASEAPI BSTR WINAPI SysAllocString(const OLECHAR* psz);
WINBASEAPI BSTR WINAPI SysAllocStringLen(const OLECHAR* pch, UINT cch);
WINBASEAPI void WINAPI SysFreeString(BSTR bstr);
WINBASEAPI UINT WINAPI SysStringLen(BSTR bstr);
WINBASEAPI void WINAPI VariantInit(VARIANTARG* pvarg);
WINBASEAPI HRESULT WINAPI VariantClear(VARIANTARG* pvarg);

#endif
