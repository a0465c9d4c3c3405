/* GDI: device contexts, bitmaps, brushes and the block transfers. */
#ifndef _WINGDI_H
#define _WINGDI_H

#include "windef.h"

/* Raster operations */
#define SRCCOPY 0x00CC0020
/* These codes are the rop argument of BitBlt, StretchBlt and PatBlt. Each combines source,
   destination and pattern as its name says. */
#define SRCPAINT 0x00EE0086
#define SRCAND 0x008800C6
/* SRCINVERT is the XOR operation, so applying it twice with the same source restores the
   destination. */
#define SRCINVERT 0x00660046
#define NOTSRCCOPY 0x00330008
/* PatBlt accepts only operations that use no source: PATCOPY, PATINVERT, DSTINVERT, BLACKNESS and
   WHITENESS. */
#define PATCOPY 0x00F00021
#define BLACKNESS 0x00000042
#define WHITENESS 0x00FF0062
#define SRCERASE 0x00440328
#define NOTSRCERASE 0x001100A6
#define MERGEPAINT 0x00BB0226
#define PATINVERT 0x005A0049
#define DSTINVERT 0x00550009

/* Binary raster operations (SetROP2) */
#define R2_BLACK 1
/* SetROP2 takes one of these sixteen consecutive codes and returns the previous one. R2_COPYPEN is
   the usual default. */
#define R2_NOTMERGEPEN 2
#define R2_MASKNOTPEN 3
#define R2_NOTCOPYPEN 4
#define R2_MASKPENNOT 5
#define R2_NOT 6
/* Drawing the same line twice with R2_XORPEN restores the pixels it covered. */
#define R2_XORPEN 7
#define R2_NOTMASKPEN 8
#define R2_MASKPEN 9
#define R2_NOTXORPEN 10
#define R2_NOP 11
#define R2_MERGENOTPEN 12
#define R2_COPYPEN 13
#define R2_MERGEPENNOT 14
#define R2_MERGEPEN 15
#define R2_WHITE 16

/* Pen styles */
#define PS_SOLID 0
/* Dashed and dotted styles apply to pens one unit wide. PS_STYLE_MASK extracts the style from the
   low four bits. */
#define PS_DASH 1
#define PS_DOT 2
#define PS_DASHDOT 3
#define PS_DASHDOTDOT 4
#define PS_NULL 5
#define PS_INSIDEFRAME 6
#define PS_STYLE_MASK 0x0000000F

/* Stretch modes */
#define BLACKONWHITE 1
/* These are modes for SetStretchBltMode. Each STRETCH_ name is an alias with the same value. */
#define WHITEONBLACK 2
#define COLORONCOLOR 3
#define HALFTONE 4
#define STRETCH_ANDSCANS BLACKONWHITE
#define STRETCH_ORSCANS WHITEONBLACK
#define STRETCH_DELETESCANS COLORONCOLOR
#define STRETCH_HALFTONE HALFTONE

/* Stock objects */
#define WHITE_BRUSH 0
/* Objects from GetStockObject belong to the system and need no DeleteObject. */
#define LTGRAY_BRUSH 1
#define GRAY_BRUSH 2
#define DKGRAY_BRUSH 3
#define BLACK_BRUSH 4
#define NULL_BRUSH 5
#define HOLLOW_BRUSH NULL_BRUSH
#define WHITE_PEN 6
#define BLACK_PEN 7
#define NULL_PEN 8
#define OEM_FIXED_FONT 10
#define ANSI_FIXED_FONT 11
#define ANSI_VAR_FONT 12
#define SYSTEM_FONT 13
#define DEVICE_DEFAULT_FONT 14
#define DEFAULT_PALETTE 15
#define SYSTEM_FIXED_FONT 16
#define DEFAULT_GUI_FONT 17
#define DC_BRUSH 18
#define DC_PEN 19

/* Object types (GetObjectType) */
#define OBJ_PEN 1
#define OBJ_BRUSH 2
#define OBJ_DC 3
#define OBJ_PAL 5
#define OBJ_FONT 6
#define OBJ_BITMAP 7
#define OBJ_MEMDC 10

/* Device-independent bitmaps */
#define BI_RGB 0L
/* biCompression takes one of these values. BI_BITFIELDS puts three DWORD colour masks right after
   the header. */
#define BI_RLE8 1L
#define BI_RLE4 2L
#define BI_BITFIELDS 3L
/* With DIB_RGB_COLORS, bmiColors holds RGBQUADs. With DIB_PAL_COLORS, it holds WORD indexes into
   the selected palette. */
#define DIB_RGB_COLORS 0
#define DIB_PAL_COLORS 1
/* CreateDIBitmap fills the bitmap from pjBits only when flInit contains this flag. */
#define CBM_INIT 0x04L

/* GetPixel returns CLR_INVALID for a point outside the clip region. SelectObject with a region
   returns HGDI_ERROR on failure. */
#define CLR_INVALID 0xFFFFFFFF
#define GDI_ERROR 0xFFFFFFFFL
#define HGDI_ERROR ((HANDLE)-1)

/* GetDeviceCaps */
#define HORZRES 8
/* These are the indexes passed to GetDeviceCaps. */
#define VERTRES 10
#define BITSPIXEL 12
#define PLANES 14
/* These give logical dots per inch, used with MulDiv to turn point sizes into pixels. */
#define LOGPIXELSX 88
#define LOGPIXELSY 90

/* The structure is 24 bytes. GetObject reports bmWidthBytes rounded up to an even number. */
typedef struct tagBITMAP {
  LONG bmType;
  LONG bmWidth;
  LONG bmHeight;
  LONG bmWidthBytes;
  WORD bmPlanes;
  WORD bmBitsPixel;
  LPVOID bmBits;
} BITMAP, *PBITMAP, *LPBITMAP;

/* The bytes are in blue-green-red order, while COLORREF keeps red in its low byte, so one cannot
   be copied into the other byte for byte. */
typedef struct tagRGBQUAD {
  BYTE rgbBlue;
  BYTE rgbGreen;
  BYTE rgbRed;
  BYTE rgbReserved;
} RGBQUAD, *LPRGBQUAD;

/* biSize is 40. A positive biHeight stores rows bottom-up and a negative one top-down. Rows are
   padded to 4 bytes: 3 pixels at 24 bits take 9 bytes, padded to 12. */
typedef struct tagBITMAPINFOHEADER {
  DWORD biSize;
  LONG biWidth;
  LONG biHeight;
  WORD biPlanes;
  WORD biBitCount;
  DWORD biCompression;
  DWORD biSizeImage;
  LONG biXPelsPerMeter;
  LONG biYPelsPerMeter;
  DWORD biClrUsed;
  DWORD biClrImportant;
} BITMAPINFOHEADER, *PBITMAPINFOHEADER, *LPBITMAPINFOHEADER;

/* bmiColors runs past its declared length, so allocate sizeof(BITMAPINFOHEADER) plus n ×
   sizeof(RGBQUAD). */
typedef struct tagBITMAPINFO {
  BITMAPINFOHEADER bmiHeader;
  RGBQUAD bmiColors[1];
} BITMAPINFO, *PBITMAPINFO, *LPBITMAPINFO;

#pragma pack(push, 2)
/* Packing to 2 puts bfSize at offset 2, giving 2 + 4 + 2 + 2 + 4 = 14 bytes; natural alignment
   would give 16. bfOffBits is 14 + 40 + palette size, which is 54 for 24-bit images. */
typedef struct tagBITMAPFILEHEADER {
  WORD bfType;
  DWORD bfSize;
  WORD bfReserved1;
  WORD bfReserved2;
  DWORD bfOffBits;
} BITMAPFILEHEADER, *PBITMAPFILEHEADER, *LPBITMAPFILEHEADER;
#pragma pack(pop)

/* Only lopnWidth.x sets the pen width; y is not used. */
typedef struct tagLOGPEN {
  UINT lopnStyle;
  POINT lopnWidth;
  COLORREF lopnColor;
} LOGPEN, *PLOGPEN, *LPLOGPEN;

typedef struct tagLOGBRUSH {
  UINT lbStyle;
  COLORREF lbColor;
  ULONG_PTR lbHatch;
} LOGBRUSH, *PLOGBRUSH, *LPLOGBRUSH;

#ifdef __cplusplus
/* These sizes match what BMP files and the GDI calls expect, so a packing change fails the build
   here. */
static_assert(sizeof(BITMAPINFOHEADER) == 40, "BITMAPINFOHEADER is 40 bytes");
static_assert(sizeof(BITMAPFILEHEADER) == 14, "BITMAPFILEHEADER is 14 bytes");
static_assert(sizeof(BITMAP) == 24, "BITMAP is 24 bytes");
#endif

/* A new memory DC holds a 1×1 monochrome bitmap. Select a real bitmap in before drawing, and
   select the old one back before DeleteDC. */
WINGDIAPI HDC WINAPI CreateCompatibleDC(HDC hdc);
WINGDIAPI BOOL WINAPI DeleteDC(HDC hdc);
/* The return is the object previously selected. It is restored before the new object is deleted,
   because an object still selected into a DC cannot be deleted. */
WINGDIAPI HGDIOBJ WINAPI SelectObject(HDC hdc, HGDIOBJ h);
WINGDIAPI BOOL WINAPI DeleteObject(HGDIOBJ ho);
WINGDIAPI HGDIOBJ WINAPI GetStockObject(int i);
WINGDIAPI HGDIOBJ WINAPI GetCurrentObject(HDC hdc, UINT type);
WINGDIAPI DWORD WINAPI GetObjectType(HGDIOBJ h);
WINGDIAPI int WINAPI GetObjectA(HANDLE h, int c, LPVOID pv);
/* Given a fresh memory DC, this yields a monochrome bitmap, so the screen DC is passed instead. */
WINGDIAPI HBITMAP WINAPI CreateCompatibleBitmap(HDC hdc, int cx, int cy);
WINGDIAPI HBITMAP WINAPI CreateBitmap(int nWidth, int nHeight, UINT nPlanes, UINT nBitCount,
                                      const VOID* lpBits);
WINGDIAPI HBITMAP WINAPI CreateDIBitmap(HDC hdc, const BITMAPINFOHEADER* pbmih, DWORD flInit,
                                        const VOID* pjBits, const BITMAPINFO* pbmi, UINT iUsage);
WINGDIAPI int WINAPI SetDIBits(HDC hdc, HBITMAP hbm, UINT start, UINT cLines, const VOID* lpBits,
                               const BITMAPINFO* lpbmi, UINT ColorUse);
/* When lpvBits is NULL, only lpbmi is filled. start and cLines count scan lines. */
WINGDIAPI int WINAPI GetDIBits(HDC hdc, HBITMAP hbm, UINT start, UINT cLines, LPVOID lpvBits,
                               LPBITMAPINFO lpbmi, UINT usage);
WINGDIAPI BOOL WINAPI BitBlt(HDC hdc, int x, int y, int cx, int cy, HDC hdcSrc, int x1, int y1,
                             DWORD rop);
/* A negative width or height mirrors the image along that axis. */
WINGDIAPI BOOL WINAPI StretchBlt(HDC hdcDest, int xDest, int yDest, int wDest, int hDest,
                                 HDC hdcSrc, int xSrc, int ySrc, int wSrc, int hSrc, DWORD rop);
WINGDIAPI int WINAPI SetStretchBltMode(HDC hdc, int mode);
WINGDIAPI int WINAPI GetStretchBltMode(HDC hdc);
WINGDIAPI HBRUSH WINAPI CreateSolidBrush(COLORREF color);
WINGDIAPI COLORREF WINAPI SetPixel(HDC hdc, int x, int y, COLORREF color);
WINGDIAPI COLORREF WINAPI GetPixel(HDC hdc, int x, int y);
WINGDIAPI int WINAPI GetDeviceCaps(HDC hdc, int index);
WINGDIAPI BOOL WINAPI PatBlt(HDC hdc, int x, int y, int w, int h, DWORD rop);

/* Clipping and saved states */
#define ERROR 0
/* IntersectClipRect and GetClipBox return one of these region kinds, with ERROR on failure. */
#define NULLREGION 1
#define SIMPLEREGION 2
#define COMPLEXREGION 3
#define RGN_ERROR ERROR
WINGDIAPI int WINAPI IntersectClipRect(HDC hdc, int left, int top, int right, int bottom);
WINGDIAPI int WINAPI GetClipBox(HDC hdc, LPRECT lprect);
/* SaveDC returns a positive level, or 0 on failure. RestoreDC with -1 returns to the latest save. */
WINGDIAPI int WINAPI SaveDC(HDC hdc);
WINGDIAPI BOOL WINAPI RestoreDC(HDC hdc, int nSavedDC);

/* Pens and lines */
WINGDIAPI HPEN WINAPI CreatePen(int iStyle, int cWidth, COLORREF color);
WINGDIAPI HPEN WINAPI CreatePenIndirect(const LOGPEN* plpen);
/* LineTo draws from the current position, leaves out the end pixel, and makes the end point the
   new position. */
WINGDIAPI BOOL WINAPI MoveToEx(HDC hdc, int x, int y, LPPOINT lppt);
WINGDIAPI BOOL WINAPI LineTo(HDC hdc, int x, int y);
/* Polyline neither uses nor moves the current position and needs at least two points. */
WINGDIAPI BOOL WINAPI Polyline(HDC hdc, const POINT* apt, int cpt);
/* The outline uses the current pen and the inside is filled with the current brush. */
WINGDIAPI BOOL WINAPI Rectangle(HDC hdc, int left, int top, int right, int bottom);
WINGDIAPI BOOL WINAPI GetCurrentPositionEx(HDC hdc, LPPOINT lppt);
WINGDIAPI int WINAPI SetROP2(HDC hdc, int rop2);
WINGDIAPI int WINAPI GetROP2(HDC hdc);

#define GetObject GetObjectA

/* ---- fonts and text ---- */
#define LF_FACESIZE 32

/* Weights */
#define FW_DONTCARE 0
/* Weights run from 0 to 1000, and FW_DONTCARE lets the font mapper choose. */
#define FW_THIN 100
#define FW_EXTRALIGHT 200
#define FW_LIGHT 300
#define FW_NORMAL 400
#define FW_REGULAR 400
#define FW_MEDIUM 500
#define FW_SEMIBOLD 600
#define FW_DEMIBOLD 600
#define FW_BOLD 700
#define FW_EXTRABOLD 800
#define FW_HEAVY 900

/* Character sets */
#define ANSI_CHARSET 0
/* DEFAULT_CHARSET lets the mapper pick a character set from the system locale and the face name. */
#define DEFAULT_CHARSET 1
#define SYMBOL_CHARSET 2
#define SHIFTJIS_CHARSET 128
#define HANGEUL_CHARSET 129
#define HANGUL_CHARSET 129
#define GB2312_CHARSET 134
#define CHINESEBIG5_CHARSET 136
#define OEM_CHARSET 255
#define JOHAB_CHARSET 130
#define HEBREW_CHARSET 177
#define ARABIC_CHARSET 178
#define GREEK_CHARSET 161
#define TURKISH_CHARSET 162
#define VIETNAMESE_CHARSET 163
#define THAI_CHARSET 222
#define EASTEUROPE_CHARSET 238
#define RUSSIAN_CHARSET 204
#define MAC_CHARSET 77
#define BALTIC_CHARSET 186

/* Output and clipping precision, quality */
#define OUT_DEFAULT_PRECIS 0
#define OUT_STRING_PRECIS 1
#define OUT_CHARACTER_PRECIS 2
#define OUT_STROKE_PRECIS 3
#define OUT_TT_PRECIS 4
#define OUT_DEVICE_PRECIS 5
#define OUT_RASTER_PRECIS 6
#define OUT_TT_ONLY_PRECIS 7
#define OUT_OUTLINE_PRECIS 8
#define CLIP_DEFAULT_PRECIS 0
#define CLIP_CHARACTER_PRECIS 1
#define CLIP_STROKE_PRECIS 2
#define DEFAULT_QUALITY 0
#define DRAFT_QUALITY 1
#define PROOF_QUALITY 2
#define NONANTIALIASED_QUALITY 3
#define ANTIALIASED_QUALITY 4

/* Pitch and family */
#define DEFAULT_PITCH 0
/* Pitch uses the low two bits and family the high nibble, combined with OR. For example,
   FIXED_PITCH | FF_MODERN is 0x31. */
#define FIXED_PITCH 1
#define VARIABLE_PITCH 2
#define FF_DONTCARE (0 << 4)
#define FF_ROMAN (1 << 4)
#define FF_SWISS (2 << 4)
#define FF_MODERN (3 << 4)
#define FF_SCRIPT (4 << 4)
#define FF_DECORATIVE (5 << 4)

/* tmPitchAndFamily */
#define TMPF_FIXED_PITCH 0x01
/* TMPF_FIXED_PITCH is set when the font is variable pitch, the reverse of what its name suggests. */
#define TMPF_VECTOR 0x02
#define TMPF_DEVICE 0x08
#define TMPF_TRUETYPE 0x04

/* Background modes */
#define TRANSPARENT 1
/* SetBkMode takes one of these two modes and returns the previous one. */
#define OPAQUE 2

/* Text alignment */
#define TA_NOUPDATECP 0
/* TA_LEFT, TA_TOP and TA_NOUPDATECP are 0, and TA_CENTER (6) contains TA_RIGHT's bit. So `align &
   TA_RIGHT` also matches centred text; compare `(align & TA_CENTER)` with each value instead.
   TA_MASK = 24 + 6 + 1 + 256 = 287. */
#define TA_UPDATECP 1
#define TA_LEFT 0
#define TA_RIGHT 2
#define TA_CENTER 6
#define TA_TOP 0
#define TA_BOTTOM 8
#define TA_BASELINE 24
#define TA_RTLREADING 256
#define TA_MASK (TA_BASELINE + TA_CENTER + TA_UPDATECP + TA_RTLREADING)

/* ExtTextOut options */
#define ETO_OPAQUE 0x0002
/* With ETO_OPAQUE, the rectangle is filled with the background colour. With ETO_CLIPPED, the text
   is clipped to it. */
#define ETO_CLIPPED 0x0004
#define ETO_GLYPH_INDEX 0x0010
#define ETO_RTLREADING 0x0080
#define ETO_IGNORELANGUAGE 0x1000

/* The structure is five LONGs, eight BYTEs and a 32-char face name, 60 bytes in all. A negative
   lfHeight asks for character height, a positive one for cell height: 12 points at 96 dpi is
   -MulDiv(12, 96, 72) = -16. */
typedef struct tagLOGFONTA {
  LONG lfHeight;
  LONG lfWidth;
  LONG lfEscapement;
  LONG lfOrientation;
  LONG lfWeight;
  BYTE lfItalic;
  BYTE lfUnderline;
  BYTE lfStrikeOut;
  BYTE lfCharSet;
  BYTE lfOutPrecision;
  BYTE lfClipPrecision;
  BYTE lfQuality;
  BYTE lfPitchAndFamily;
  CHAR lfFaceName[LF_FACESIZE];
} LOGFONTA, *PLOGFONTA, *NPLOGFONTA, *LPLOGFONTA;

/* Eleven LONGs and nine BYTEs make 53 bytes, padded to 56. tmHeight equals tmAscent + tmDescent,
   and line spacing adds tmExternalLeading. */
typedef struct tagTEXTMETRICA {
  LONG tmHeight;
  LONG tmAscent;
  LONG tmDescent;
  LONG tmInternalLeading;
  LONG tmExternalLeading;
  LONG tmAveCharWidth;
  LONG tmMaxCharWidth;
  LONG tmWeight;
  LONG tmOverhang;
  LONG tmDigitizedAspectX;
  LONG tmDigitizedAspectY;
  BYTE tmFirstChar;
  BYTE tmLastChar;
  BYTE tmDefaultChar;
  BYTE tmBreakChar;
  BYTE tmItalic;
  BYTE tmUnderlined;
  BYTE tmStruckOut;
  BYTE tmPitchAndFamily;
  BYTE tmCharSet;
} TEXTMETRICA, *PTEXTMETRICA, *NPTEXTMETRICA, *LPTEXTMETRICA;

#ifdef __cplusplus
static_assert(sizeof(LOGFONTA) == 60, "LOGFONTA is 60 bytes");
static_assert(sizeof(TEXTMETRICA) == 56, "TEXTMETRICA is 56 bytes");
#endif

/* The arguments take the LOGFONTA fields in the same order. */
WINGDIAPI HFONT WINAPI CreateFontA(int cHeight, int cWidth, int cEscapement, int cOrientation, int cWeight,
                                   DWORD bItalic, DWORD bUnderline, DWORD bStrikeOut, DWORD iCharSet,
                                   DWORD iOutPrecision, DWORD iClipPrecision, DWORD iQuality,
                                   DWORD iPitchAndFamily, LPCSTR pszFaceName);
WINGDIAPI HFONT WINAPI CreateFontIndirectA(const LOGFONTA* lplf);
WINGDIAPI int WINAPI GetTextFaceA(HDC hdc, int c, LPSTR lpName);
WINGDIAPI BOOL WINAPI GetTextMetricsA(HDC hdc, LPTEXTMETRICA lptm);
WINGDIAPI BOOL WINAPI GetTextExtentPoint32A(HDC hdc, LPCSTR lpString, int c, LPSIZE psizl);
WINGDIAPI BOOL WINAPI GetTextExtentPointA(HDC hdc, LPCSTR lpString, int c, LPSIZE lpsz);
/* lpnFit receives how many characters fit within nMaxExtent. lpnDx receives the cumulative extent
   after each character. */
WINGDIAPI BOOL WINAPI GetTextExtentExPointA(HDC hdc, LPCSTR lpszString, int cchString, int nMaxExtent,
                                            LPINT lpnFit, LPINT lpnDx, LPSIZE lpSize);
/* Fills iLast - iFirst + 1 entries. */
WINGDIAPI BOOL WINAPI GetCharWidth32A(HDC hdc, UINT iFirst, UINT iLast, LPINT lpBuffer);
WINGDIAPI BOOL WINAPI TextOutA(HDC hdc, int x, int y, LPCSTR lpString, int c);
/* lpDx gives the advance after each character. lprect is used only with ETO_OPAQUE or ETO_CLIPPED. */
WINGDIAPI BOOL WINAPI ExtTextOutA(HDC hdc, int x, int y, UINT options, const RECT* lprect, LPCSTR lpString,
                                  UINT c, const INT* lpDx);
/* The W variants take 16-bit WCHARs, with counts in characters; the generic names below still map
   to A. */
WINGDIAPI BOOL WINAPI TextOutW(HDC hdc, int x, int y, LPCWSTR lpString, int c);
WINGDIAPI BOOL WINAPI ExtTextOutW(HDC hdc, int x, int y, UINT options, const RECT* lprect, LPCWSTR lpString,
                                  UINT c, const INT* lpDx);
WINGDIAPI BOOL WINAPI GetTextExtentPoint32W(HDC hdc, LPCWSTR lpString, int c, LPSIZE psizl);
WINGDIAPI BOOL WINAPI GetTextExtentExPointW(HDC hdc, LPCWSTR lpszString, int cchString, int nMaxExtent,
                                            LPINT lpnFit, LPINT lpnDx, LPSIZE lpSize);
/* Each Set call returns the previous value; the colour setters return CLR_INVALID on failure. */
WINGDIAPI COLORREF WINAPI SetTextColor(HDC hdc, COLORREF color);
WINGDIAPI COLORREF WINAPI GetTextColor(HDC hdc);
WINGDIAPI COLORREF WINAPI SetBkColor(HDC hdc, COLORREF color);
WINGDIAPI COLORREF WINAPI GetBkColor(HDC hdc);
WINGDIAPI int WINAPI SetBkMode(HDC hdc, int mode);
WINGDIAPI int WINAPI GetBkMode(HDC hdc);
/* Returns the previous alignment, or GDI_ERROR on failure. */
WINGDIAPI UINT WINAPI SetTextAlign(HDC hdc, UINT align);
WINGDIAPI UINT WINAPI GetTextAlign(HDC hdc);

#define CreateFont CreateFontA
#define CreateFontIndirect CreateFontIndirectA
#define GetTextFace GetTextFaceA
#define GetTextMetrics GetTextMetricsA
#define GetTextExtentPoint32 GetTextExtentPoint32A
#define GetTextExtentPoint GetTextExtentPointA
#define GetTextExtentExPoint GetTextExtentExPointA
#define GetCharWidth32 GetCharWidth32A
#define TextOut TextOutA
#define ExtTextOut ExtTextOutA
typedef LOGFONTA LOGFONT, *PLOGFONT, *LPLOGFONT;
typedef TEXTMETRICA TEXTMETRIC, *PTEXTMETRIC, *LPTEXTMETRIC;
/* ---- end of fonts and text ---- */

#endif
