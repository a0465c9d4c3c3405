/* OLE controls: the property frame. Written for this project. */
#ifndef _OLECTL_H
#define _OLECTL_H
#include "windows.h"
#include "ocidl.h"

STDAPI OleCreatePropertyFrame(HWND hwndOwner, UINT x, UINT y, LPCOLESTR lpszCaption, ULONG cObjects,
                              LPUNKNOWN* ppUnk, ULONG cPages, LPCLSID pPageClsID, LCID lcid, DWORD dwReserved,
                              LPVOID pvReserved);

#endif
