// Resource ids the framework itself defines, for resource scripts and code.
#pragma once

#define AFX_IDS_APP_TITLE 0xE000  // the application's title (message box captions)
