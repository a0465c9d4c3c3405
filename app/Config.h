// Configuration sources of the monitor program: the registry values and the
// OEM.ini file left by the camera's installation, and the debug trace.
#ifndef KRMNT_CONFIG_H
#define KRMNT_CONFIG_H

#include <windows.h>

#define OEMINI_PATH_CHARS 20000
#define REG_TEXT_CHARS 260

// Program-wide values; touched only on the user-interface thread.
extern DWORD CustomerNumber;               // "APCustomer"; 0 when missing or not a DWORD
extern char OemIniPath[OEMINI_PATH_CHARS];  // full path of the OEM.ini in use
extern int CurrentPowerLineCode;           // 1 = 50 Hz, 2 = 60 Hz, 0 = none known yet

// Where the registry values live.
extern const char kCustomerKey[];       // under HKEY_LOCAL_MACHINE
extern const char kSettingsKey[];       // under HKEY_CURRENT_USER and HKEY_LOCAL_MACHINE
extern const char kSettingsKeyAtStart[];  // the same, as the start-up read spells it

// Reads one value. Returns 1 when a value was delivered: a REG_DWORD into
// *pdwValue (*pdwKind = 0) or a REG_SZ that fits into lpText (*pdwKind = 1).
// Any other outcome leaves every output untouched and returns 0.
int ReadRegistryValue(HKEY hRoot, LPCSTR lpSubKey, LPCSTR lpValueName, DWORD* pdwKind,
                      LPSTR lpText, DWORD cchText, DWORD* pdwValue);

// Creates or opens the key and writes the value. Returns the error code of
// the first failing step, else the result of closing the key.
LONG WriteRegistryValue(HKEY hRoot, LPCSTR lpSubKey, LPCSTR lpValueName, DWORD dwType,
                        const BYTE* lpData, DWORD cbData);

// printf-style text to the debugger output; cut to 259 characters. Returns 0.
int DebugTrace(LPCSTR lpFormat, ...);

// Chooses the OEM.ini file and fills OemIniPath.
void FindOemIni();

// The start-up reads in their order: "PowerFrequency", "APCustomer", the
// OEM.ini search and [Frequency] "PowerFrequency_init". Returns the
// "PowerFrequency" value read (0 when missing) for the frequency action.
DWORD ReadStartupConfiguration();

#endif
