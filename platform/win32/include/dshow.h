/* The media framework, client side. Written for this project. */
#ifndef _DSHOW_H
#define _DSHOW_H
#include "windows.h"
#include "objbase.h"
#include "strmif.h"
#include "uuids.h"
#endif
