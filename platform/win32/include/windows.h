/* The Win32 API of this platform: our own declarations, same names, types,
   constants and structure layouts as the 32-bit Windows API. */
#ifndef _WINDOWS_H
#define _WINDOWS_H

#include "windef.h"
#include "winerror.h"
#include "winbase.h"
#include "winnls.h"
#include "winreg.h"
#include "wingdi.h"
#include "winuser.h"

#endif
