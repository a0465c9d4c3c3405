// keytap: the hook procedure and its install and uninstall exports.
#include "keytap.h"

#include <afxwin.h>
#include <stdarg.h>
#include <stdio.h>
#include <string.h>

#define REG_QUERY_BYTES 260
#define TRACE_BYTES 260
#define REG_TEXT_CHARS 260
#define INI_VALUE_CHARS 256

// The library's own module handle, set when a process initialises it.
HINSTANCE ModuleInstance = NULL;
// Set only in the process that installed the hook.
HHOOK HookHandle = NULL;

class CKeytapApp : public CWinApp
{
public:
    virtual BOOL InitInstance()
    {
        ModuleInstance = AfxGetInstanceHandle();
        return TRUE;
    }
};

CKeytapApp theApp;

static int DebugTrace(LPCSTR lpFormat, ...)
{
    char szText[TRACE_BYTES];
    va_list args;
    va_start(args, lpFormat);
    _vsnprintf(szText, sizeof(szText) - 1, lpFormat, args);
    va_end(args);
    szText[sizeof(szText) - 1] = 0;
    OutputDebugStringA(szText);
    return 0;
}

// The library's own copy of the registry read. Returns 1 when a value was
// delivered: a REG_DWORD into *pdwValue (*pdwKind = 0) or a REG_SZ that fits
// into lpText (*pdwKind = 1); anything else leaves the outputs untouched.
static int ReadRegistryValue(HKEY hRoot, LPCSTR lpSubKey, LPCSTR lpValueName, DWORD* pdwKind,
                             LPSTR lpText, DWORD cchText, DWORD* pdwValue)
{
    HKEY hKey = NULL;
    if (RegOpenKeyExA(hRoot, lpSubKey, 0, KEY_READ | KEY_WOW64_64KEY, &hKey) != ERROR_SUCCESS)
    {
        DebugTrace("Read failed...!!!!!!!!");
        return 0;
    }
    BYTE data[REG_QUERY_BYTES];
    DWORD dwType = 0;
    DWORD cbData = sizeof(data);
    int nResult = 0;
    if (RegQueryValueExA(hKey, lpValueName, NULL, &dwType, data, &cbData) == ERROR_SUCCESS)
    {
        // A DWORD of another size is not a number we can trust.
        if (dwType == REG_DWORD && cbData == sizeof(DWORD))
        {
            memcpy(pdwValue, data, sizeof(DWORD));
            *pdwKind = 0;
            nResult = 1;
        }
        else if (dwType == REG_SZ && cbData <= cchText)
        {
            // The copy always ends in a terminator, and only when it fits.
            BOOL bTerminated = cbData > 0 && data[cbData - 1] == 0;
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

// 1 for exactly the letters Y, E, S in any case, 0 for exactly N, O, -1 for
// anything else. Compared letter by letter: no locale may widen the match.
static int SwitchValue(const char* pszValue)
{
    static const char kYes[] = "YES";
    static const char kNo[] = "NO";
    const char* candidates[2] = {kYes, kNo};
    for (int i = 0; i < 2; ++i)
    {
        const char* pWant = candidates[i];
        const char* pHave = pszValue;
        while (*pWant != 0 && (*pHave == *pWant || *pHave == *pWant - 'A' + 'a'))
        {
            ++pWant;
            ++pHave;
        }
        if (*pWant == 0 && *pHave == 0)
            return i == 0 ? 1 : 0;
    }
    return -1;
}

static void PostToClient(UINT nMessage, WPARAM wParam, LPARAM lParam)
{
    HWND hWnd = FindWindowA(KEYTAP_WINDOW_CLASS, NULL);
    if (hWnd != NULL)
        PostMessageA(hWnd, nMessage, wParam, lParam);
}

LRESULT CALLBACK keyboardProc(int nCode, WPARAM wParam, LPARAM lParam)
{
    // Read anew on every event, so a changed number counts from the next key.
    // Only a REG_DWORD is a customer number; a string leaves it at 0.
    DWORD dwCustomer = 0;
    DWORD dwKind = 0;
    char szText[REG_TEXT_CHARS];
    BOOL bKnown = ReadRegistryValue(HKEY_LOCAL_MACHINE,
                                    "SYSTEM\\CurrentControlSet\\Services\\Cam8421\\",
                                    "APCustomer", &dwKind, szText, sizeof(szText), &dwCustomer) &&
                  dwKind == 0;
    BOOL bReleased = (lParam & 0x80000000) != 0;
    int nScan = (int)((lParam >> 16) & 0xFF);

    if (bKnown)
    {
        if (dwCustomer == 31)
        {
            if (bReleased && nScan == 95)
                PostToClient(HKM_CUSTOMER31, wParam, lParam);
        }
        else if (dwCustomer == 999)
        {
            if (bReleased && (nScan == 72 || nScan == 80 || nScan == 30))
                PostToClient(HKM_CUSTOMER999, wParam, lParam);
        }
        else if (dwCustomer >= 1 && dwCustomer <= 19)
        {
            char szLaunch[INI_VALUE_CHARS] = "";
            char szZoom[INI_VALUE_CHARS] = "";
            GetPrivateProfileStringA("Hot_Key", "Launch_Capture_ScanCode", "NO", szLaunch,
                                     sizeof(szLaunch), "OEM.ini");
            GetPrivateProfileStringA("Hot_Key", "ZoomIn_Out_ScanCode", "NO", szZoom,
                                     sizeof(szZoom), "OEM.ini");
            if ((wParam & 0xFF) == 0xFF && bReleased && nScan >= 1 && nScan <= 3)
            {
                int nLaunch = SwitchValue(szLaunch);
                int nZoom = SwitchValue(szZoom);
                if (nLaunch == 1 && nZoom == 1)
                    PostToClient(HKM_BOTH, wParam, lParam);
                else if (nLaunch == 1 && nZoom == 0)
                    PostToClient(HKM_LAUNCH, wParam, lParam);
                else if (nLaunch == 0 && nZoom == 1)
                    PostToClient(HKM_ZOOM, wParam, lParam);
            }
        }
    }
    return CallNextHookEx(HookHandle, nCode, wParam, lParam);
}

int installHook(HWND /*hWnd*/)
{
    HookHandle = SetWindowsHookExA(WH_KEYBOARD, keyboardProc, ModuleInstance, 0);
    return HookHandle != NULL;
}

int uninstallHook()
{
    return UnhookWindowsHookEx(HookHandle);
}
