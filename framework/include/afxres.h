// Resource ids the framework itself defines, for resource scripts and code.
#pragma once

// A resource script gets the SDK's resource names (languages, styles) through
// this header, as it does on Windows.
#ifdef RC_INVOKED
#include <winresrc.h>
#endif

#define AFX_IDS_APP_TITLE 0xE000  // the application's title (message box captions)
