/* This platform's own functions, which no Windows SDK declares. System code
   does not use them; the platform's libraries and the tests do. */
#ifndef _DESKEXT_H
#define _DESKEXT_H
#include "objbase.h"

/* The number of COM objects alive in the process. Every object of the
   platform's classes counts itself (CoObjectCreated when made,
   CoObjectDestroyed when freed), so a program or a test can see that it
   released everything. */
STDAPI_(LONG) CoGetLiveObjectCount(void);
STDAPI_(void) CoObjectCreated(void);
STDAPI_(void) CoObjectDestroyed(void);

#endif
