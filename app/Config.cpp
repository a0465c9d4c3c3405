/*
 * Gathers the program's start-up configuration from the registry and an OEM.ini file, and sends
 * diagnostic text to the debugger output. ReadStartupConfiguration is the entry point. It reads
 * "PowerFrequency" from the current user's settings key and fills the global CustomerNumber from
 * the machine's customer key. It then has FindOemIni fill the global OemIniPath before reading
 * that file's [Frequency] section. ReadRegistryValue and WriteRegistryValue open their own key
 * handle on each call and close it before returning, so callers never hold one. Any profile read
 * that names OemIniPath needs FindOemIni to have run first.
 */
#include "Config.h"

#include <stdarg.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

DWORD CustomerNumber = 0;
char OemIniPath[OEMINI_PATH_CHARS] = "";
int CurrentPowerLineCode = 0;

const char kCustomerKey[] = "SYSTEM\\CurrentControlSet\\Services\\Cam8421\\";
const char kSettingsKey[] = "SOFTWARE\\KarstCam";
const char kSettingsKeyAtStart[] = "SOFTWARE\\KarstCam\\";

#define REG_QUERY_BYTES 260
#define TRACE_BYTES 260
#define INI_VALUE_CHARS 256

int ReadRegistryValue(HKEY hRoot, LPCSTR lpSubKey, LPCSTR lpValueName, DWORD* pdwKind,
                      LPSTR lpText, DWORD cchText, DWORD* pdwValue)
{
    HKEY hKey = NULL;
    if (RegOpenKeyExA(hRoot, lpSubKey, 0, KEY_READ | KEY_WOW64_64KEY, &hKey) != ERROR_SUCCESS)
    {
        DebugTrace("OPen reg failed!");
        return 0;
    }

    // RegQueryValueExA fails with ERROR_MORE_DATA for a value over 260 bytes, so such a value is
    // treated as missing and nothing is delivered.
    BYTE data[REG_QUERY_BYTES];
    DWORD dwType = 0;
    DWORD cbData = sizeof(data);
    int nResult = 0;
    if (RegQueryValueExA(hKey, lpValueName, NULL, &dwType, data, &cbData) == ERROR_SUCCESS)
    {
        // A DWORD is accepted only with exactly four data bytes; any other type or size falls
        // through and returns 0.
        if (dwType == REG_DWORD && cbData == sizeof(DWORD))
        {
            memcpy(pdwValue, data, sizeof(DWORD));
            *pdwKind = 0;
            nResult = 1;
        }
        else if (dwType == REG_SZ && cbData <= cchText)
        {
            // A string stored without its terminator still comes out terminated,
            // and only when that terminator fits too.
            BOOL bTerminated = cbData > 0 && data[cbData - 1] == 0;
            // With cchText 260, an unterminated 259-byte string is copied and terminated at index
            // 259, while an unterminated 260-byte one is refused and the outputs stay untouched.
            if (bTerminated || cbData < cchText)
            {
                memcpy(lpText, data, cbData);
                if (!bTerminated)
                    lpText[cbData] = 0;
                *pdwKind = 1;
                nResult = 1;
            }
        }
    }
    RegCloseKey(hKey);
    return nResult;
}

LONG WriteRegistryValue(HKEY hRoot, LPCSTR lpSubKey, LPCSTR lpValueName, DWORD dwType,
                        const BYTE* lpData, DWORD cbData)
{
    HKEY hKey = NULL;
    DWORD dwDisposition = 0;
    LONG lResult = RegCreateKeyExA(hRoot, lpSubKey, 0, NULL, REG_OPTION_NON_VOLATILE,
                                   KEY_ALL_ACCESS, NULL, &hKey, &dwDisposition);
    if (lResult != ERROR_SUCCESS)
        return lResult;
    lResult = RegSetValueExA(hKey, lpValueName, 0, dwType, lpData, cbData);
    LONG lClose = RegCloseKey(hKey);  // closed on every path, so no key handle leaks
    return lResult != ERROR_SUCCESS ? lResult : lClose;
}

int DebugTrace(LPCSTR lpFormat, ...)
{
    char szText[TRACE_BYTES];
    va_list args;
    va_start(args, lpFormat);
    // A text longer than the buffer is cut to it.
    _vsnprintf(szText, sizeof(szText) - 1, lpFormat, args);
    // _vsnprintf leaves the buffer unterminated when the text fills all 259 characters, so the
    // last byte is forced to zero.
    szText[sizeof(szText) - 1] = 0;
    va_end(args);
    OutputDebugStringA(szText);
    return 0;
}

void FindOemIni()
{
    char szDir[MAX_PATH];
    szDir[0] = 0;
    GetCurrentDirectoryA(MAX_PATH, szDir);
    size_t nLen = strlen(szDir);
    // The working directory is used only when its path is 3 to 99 characters long and ends in
    // "Cam" exactly (case-sensitive); otherwise the path is built from the executable's location
    // below.
    if (nLen <= 99 && nLen >= 3 && strcmp(szDir + nLen - 3, "Cam") == 0)
    {
        wsprintfA(OemIniPath, "%s\\OEM.ini", szDir);
        DebugTrace("******************************  get file path ***************************************");
        return;
    }

    char szModule[MAX_PATH];
    char szDrive[_MAX_DRIVE], szFolder[_MAX_DIR], szName[_MAX_FNAME], szExt[_MAX_EXT];
    szModule[0] = 0;
    GetModuleFileNameA(NULL, szModule, MAX_PATH);
    szModule[MAX_PATH - 1] = 0;
    // Only the drive of the running executable is kept, so the result is rooted at that drive
    // whatever folder the program runs from.
    _splitpath(szModule, szDrive, szFolder, szName, szExt);
    wsprintfA(OemIniPath, "%s\\KarstCam\\OEM.ini", szDrive);
    DebugTrace("******************************  get file path2 ***************************************");
}

DWORD ReadStartupConfiguration()
{
    char szText[REG_TEXT_CHARS];
    DWORD dwKind = 0;

    DWORD dwPowerFrequency = 0;
    // dwPowerFrequency starts at 0 because ReadRegistryValue leaves its outputs alone on failure;
    // a missing value thus returns 0. The text buffer and kind are scratch.
    ReadRegistryValue(HKEY_CURRENT_USER, kSettingsKeyAtStart, "PowerFrequency", &dwKind, szText,
                      REG_TEXT_CHARS, &dwPowerFrequency);

    // Cleared before the read for the same reason, so a missing or non-DWORD "APCustomer" leaves
    // 0.
    CustomerNumber = 0;
    ReadRegistryValue(HKEY_LOCAL_MACHINE, kCustomerKey, "APCustomer", &dwKind, szText,
                      REG_TEXT_CHARS, &CustomerNumber);

    // Must run before the profile read below, which names OemIniPath.
    FindOemIni();

    char szBuf[INI_VALUE_CHARS];
    // "PowerFrequency_init" is only traced; "0" shows up when the file or the key is absent.
    GetPrivateProfileStringA("Frequency", "PowerFrequency_init", "0", szBuf, INI_VALUE_CHARS,
                             OemIniPath);
    DebugTrace("31init ..%d,szError...%s,szBuf....%s", CustomerNumber, OemIniPath, szBuf);
    return dwPowerFrequency;
}
