/* Basic Windows types for the 32-bit platform. Written for this project. */
#ifndef _WINDEF_H
#define _WINDEF_H

#ifndef __i386__
#error "the Win32 headers describe the 32-bit platform; build with -m32"
#endif

/* stdcall has the callee pop the arguments. Every pointer to an API or callback function must
   carry this attribute, or the stack is left wrong after each call. */
#define WINAPI __attribute__((stdcall))
#define CALLBACK __attribute__((stdcall))
#define APIENTRY WINAPI
#define WINAPIV
#define PASCAL __attribute__((stdcall))
#define CDECL
#define NTAPI __attribute__((stdcall))
#ifdef __cplusplus
/* C linkage keeps the exported names unmangled, so C++ callers link against the same symbols as C
   callers. */
#define EXTERN_C extern "C"
#else
#define EXTERN_C extern
#endif
/* Functions exported by the platform's libraries. */
#define WINBASEAPI EXTERN_C __attribute__((visibility("default")))
/* All library groups share one export macro: C linkage plus default visibility. */
#define WINUSERAPI WINBASEAPI
#define WINADVAPI WINBASEAPI
#define WINSHELLAPI WINBASEAPI
#define WINGDIAPI WINBASEAPI
#define DECLSPEC_IMPORT
/* Any __declspec annotation expands to nothing, so export is carried only by the visibility
   attribute. */
#define __declspec(x)
#define FAR
#define NEAR
#define IN
#define OUT
#define OPTIONAL
#define CONST const
#define VOID void

#ifndef NULL
#ifdef __cplusplus
#define NULL 0
#else
#define NULL ((void*)0)
#endif
#endif
/* BOOL is an int and any nonzero value means true, so results are compared with FALSE rather than
   TRUE. */
#define FALSE 0
#define TRUE 1
/* The 260 characters include the terminator. */
#define MAX_PATH 260

typedef unsigned long ULONG, *PULONG;
typedef unsigned short USHORT, *PUSHORT;
typedef unsigned char UCHAR, *PUCHAR;
typedef char* PSZ;
/* DWORD is unsigned long, 4 bytes under -m32; the checks at the end of the header confirm the
   size. */
typedef unsigned long DWORD, *PDWORD, *LPDWORD;
typedef int BOOL, *PBOOL, *LPBOOL;
typedef unsigned char BYTE, *PBYTE, *LPBYTE;
typedef unsigned short WORD, *PWORD, *LPWORD;
typedef float FLOAT;
typedef int INT, *PINT, *LPINT;
typedef unsigned int UINT, *PUINT;
typedef long LONG, *PLONG, *LPLONG;
typedef short SHORT;
typedef char CHAR, CCHAR;
typedef unsigned char BOOLEAN;
typedef wchar_t WCHAR; /* 16-bit: system code is built with -fshort-wchar */
/* 32-bit Windows aligns 64-bit members to 8 where the i386 System V rule
   gives 4: these typedefs carry Windows' alignment into every structure. */
typedef long long LONGLONG __attribute__((aligned(8)));
typedef unsigned long long ULONGLONG __attribute__((aligned(8)));
typedef ULONGLONG DWORDLONG;
/* DOUBLE uses the same 8-byte alignment rule as LONGLONG. */
typedef double DOUBLE __attribute__((aligned(8)));
/* These pointer-sized integers are 32 bits here. */
typedef int INT_PTR, *PINT_PTR;
typedef unsigned int UINT_PTR, *PUINT_PTR;
typedef long LONG_PTR, *PLONG_PTR;
typedef unsigned long ULONG_PTR, *PULONG_PTR, DWORD_PTR, *PDWORD_PTR;
typedef ULONG_PTR SIZE_T, *PSIZE_T;
typedef LONG_PTR SSIZE_T;
typedef void* PVOID;
typedef void* LPVOID;
typedef const void* LPCVOID;
typedef CHAR *PCHAR, *LPCH, *PCH, *NPSTR, *LPSTR, *PSTR;
typedef const CHAR *LPCCH, *PCCH, *LPCSTR, *PCSTR;
typedef WCHAR *PWCHAR, *LPWCH, *PWCH, *LPWSTR, *PWSTR;
typedef const WCHAR *LPCWCH, *PCWCH, *LPCWSTR, *PCWSTR;
typedef char TCHAR, *LPTSTR;
typedef const char* LPCTSTR;
typedef DWORD COLORREF, *LPCOLORREF;
typedef WORD ATOM;
typedef DWORD LCID;
typedef WORD LANGID;
typedef DWORD LCTYPE;
/* HRESULT is signed: any negative value is a failure and 0 is S_OK, so a test against 0 alone
   misses positive success codes. */
typedef LONG HRESULT;
typedef void* HANDLE;
typedef HANDLE* PHANDLE, *LPHANDLE;
typedef int HFILE;

/* Each handle gets a distinct pointer-to-struct type, so passing an HDC where an HWND is expected
   fails to compile. The member is never read. */
#define DECLARE_HANDLE(name) \
  struct name##__ {          \
    int unused;              \
  };                         \
  typedef struct name##__* name
DECLARE_HANDLE(HWND);
DECLARE_HANDLE(HINSTANCE);
DECLARE_HANDLE(HKEY);
DECLARE_HANDLE(HICON);
DECLARE_HANDLE(HMENU);
DECLARE_HANDLE(HDC);
DECLARE_HANDLE(HBITMAP);
DECLARE_HANDLE(HBRUSH);
DECLARE_HANDLE(HPEN);
DECLARE_HANDLE(HFONT);
DECLARE_HANDLE(HRGN);
DECLARE_HANDLE(HPALETTE);
DECLARE_HANDLE(HRSRC);
DECLARE_HANDLE(HHOOK);
DECLARE_HANDLE(HACCEL);
DECLARE_HANDLE(HMONITOR);
DECLARE_HANDLE(HDESK);
DECLARE_HANDLE(HWINSTA);
typedef HKEY* PHKEY;
typedef HINSTANCE HMODULE;
typedef HICON HCURSOR;
typedef HANDLE HGDIOBJ;
typedef HANDLE HGLOBAL;
typedef HANDLE HLOCAL;
typedef HANDLE GLOBALHANDLE;
typedef HANDLE LOCALHANDLE;
typedef HANDLE HDWP;

/* Both message parameters are 32 bits; WPARAM is unsigned and LPARAM is signed. */
typedef UINT_PTR WPARAM;
typedef LONG_PTR LPARAM;
typedef LONG_PTR LRESULT;

/* FARPROC takes no parameters in C++, so it is cast to the real type before calling. */
typedef INT_PTR(WINAPI* FARPROC)();
typedef INT_PTR(WINAPI* NEARPROC)();
typedef INT_PTR(WINAPI* PROC)();

/* The first argument becomes the low part. For example, MAKEWORD(0x34, 0x12) gives 0x1234, and
   MAKELONG(0x5678, 0x1234) gives 0x12345678. */
#define MAKEWORD(a, b) ((WORD)(((BYTE)((DWORD_PTR)(a)&0xff)) | ((WORD)((BYTE)((DWORD_PTR)(b)&0xff))) << 8))
#define MAKELONG(a, b) ((LONG)(((WORD)((DWORD_PTR)(a)&0xffff)) | ((DWORD)((WORD)((DWORD_PTR)(b)&0xffff))) << 16))
#define LOWORD(l) ((WORD)((DWORD_PTR)(l)&0xffff))
#define HIWORD(l) ((WORD)((DWORD_PTR)(l) >> 16))
#define LOBYTE(w) ((BYTE)((DWORD_PTR)(w)&0xff))
#define HIBYTE(w) ((BYTE)((DWORD_PTR)(w) >> 8))
/* Red sits in the low byte and blue in bits 16–23. For example, RGB(255, 0, 0) is 0x0000FF, the
   reverse of 0xRRGGBB notation. */
#define RGB(r, g, b) ((COLORREF)(((BYTE)(r) | ((WORD)((BYTE)(g)) << 8)) | (((DWORD)(BYTE)(b)) << 16)))
#define GetRValue(rgb) (LOBYTE(rgb))
#define GetGValue(rgb) (LOBYTE(((WORD)(rgb)) >> 8))
#define GetBValue(rgb) (LOBYTE((rgb) >> 16))
#ifndef NOMINMAX
#ifndef max
/* Each macro evaluates an argument twice, so arguments with side effects run twice. Defining
   NOMINMAX leaves both macros out, which avoids a clash with std::min and std::max. */
#define max(a, b) (((a) > (b)) ? (a) : (b))
#endif
#ifndef min
#define min(a, b) (((a) < (b)) ? (a) : (b))
#endif
#endif

/* right and bottom are exclusive, so the width is right - left. */
typedef struct tagRECT {
  LONG left, top, right, bottom;
} RECT, *PRECT, *LPRECT;
typedef const RECT* LPCRECT;
typedef struct tagPOINT {
  LONG x, y;
} POINT, *PPOINT, *LPPOINT;
typedef struct tagSIZE {
  LONG cx, cy;
} SIZE, *PSIZE, *LPSIZE;
typedef struct tagPOINTS {
  SHORT x, y;
} POINTS;

/* The value counts 100-nanosecond intervals since 1601 UTC, split across two DWORDs and aligned
   only to 4. For arithmetic, copy both halves into a ULARGE_INTEGER rather than casting the
   pointer. */
typedef struct _FILETIME {
  DWORD dwLowDateTime;
  DWORD dwHighDateTime;
} FILETIME, *PFILETIME, *LPFILETIME;

/* The anonymous struct and u overlay the same 8 bytes, low half first on little-endian i386.
   QuadPart gives the union its 8-byte alignment. */
typedef union _LARGE_INTEGER {
  struct {
    DWORD LowPart;
    LONG HighPart;
  };
  struct {
    DWORD LowPart;
    LONG HighPart;
  } u;
  LONGLONG QuadPart;
} LARGE_INTEGER, *PLARGE_INTEGER;
typedef union _ULARGE_INTEGER {
  struct {
    DWORD LowPart;
    DWORD HighPart;
  };
  struct {
    DWORD LowPart;
    DWORD HighPart;
  } u;
  ULONGLONG QuadPart;
} ULARGE_INTEGER, *PULARGE_INTEGER;

#ifdef __cplusplus
/* These checks stop the build if -m32 or -fshort-wchar is missing, which would otherwise break the
   structure layouts silently. */
static_assert(sizeof(DWORD) == 4 && sizeof(LONG) == 4 && sizeof(HANDLE) == 4, "32-bit types");
static_assert(sizeof(WCHAR) == 2, "WCHAR is 16-bit: compile with -fshort-wchar");
static_assert(sizeof(RECT) == 16 && sizeof(POINT) == 8, "RECT and POINT layouts");
static_assert(sizeof(LARGE_INTEGER) == 8 && alignof(LARGE_INTEGER) == 8, "LARGE_INTEGER as on Windows");
#endif

#endif
