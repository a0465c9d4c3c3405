/* The shell's special folders and item id lists. */
#ifndef _SHLOBJ_H
#define _SHLOBJ_H

#include "windows.h"

#pragma pack(push, 1)
/* cb counts the bytes of the whole item, including its own two. abID runs on past its single
   declared byte. Packing 1 keeps abID directly after cb, at offset 2. */
typedef struct _SHITEMID {
  USHORT cb;
  BYTE abID[1];
} SHITEMID;
/* A list is a run of these items, each one found cb bytes after the one before it. The list ends
   with an item whose cb is 0. */
typedef struct _ITEMIDLIST {
  SHITEMID mkid;
} ITEMIDLIST, *LPITEMIDLIST;
#pragma pack(pop)
typedef const ITEMIDLIST* LPCITEMIDLIST;
typedef ITEMIDLIST* PIDLIST_ABSOLUTE;
typedef const ITEMIDLIST* PCIDLIST_ABSOLUTE;

#define CSIDL_DESKTOP 0x0000
#define CSIDL_PROGRAMS 0x0002
#define CSIDL_PERSONAL 0x0005
#define CSIDL_STARTUP 0x0007
#define CSIDL_DESKTOPDIRECTORY 0x0010
#define CSIDL_APPDATA 0x001a
#define CSIDL_WINDOWS 0x0024
#define CSIDL_SYSTEM 0x0025
#define CSIDL_PROGRAM_FILES 0x0026

/* The list this returns is freed with ILFree once the path has been read from it through
   SHGetPathFromIDList. */
WINSHELLAPI HRESULT WINAPI SHGetSpecialFolderLocation(HWND hwnd, int csidl, LPITEMIDLIST* ppidl);
WINSHELLAPI BOOL WINAPI SHGetPathFromIDListA(LPCITEMIDLIST pidl, LPSTR pszPath);
WINSHELLAPI void WINAPI ILFree(LPITEMIDLIST pidl);
#define SHGetPathFromIDList SHGetPathFromIDListA

#endif
