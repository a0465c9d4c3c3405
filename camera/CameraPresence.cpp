#include "CameraPresence.h"

#include <mbstring.h>
#include <setupapi.h>

#define PATTERN_BYTES 260
#define PATTERN_COMPARE_BYTES 12

// The entry points taken from the device-setup library at run time.
typedef HDEVINFO(WINAPI* PFN_SetupDiGetClassDevsW)(const GUID*, PCWSTR, HWND, DWORD);
typedef BOOL(WINAPI* PFN_SetupDiEnumDeviceInfo)(HDEVINFO, DWORD, PSP_DEVINFO_DATA);
typedef BOOL(WINAPI* PFN_SetupDiGetDeviceRegistryPropertyA)(HDEVINFO, PSP_DEVINFO_DATA, DWORD, PDWORD, PBYTE,
                                                           DWORD, PDWORD);
typedef BOOL(WINAPI* PFN_SetupDiCallClassInstaller)(DI_FUNCTION, HDEVINFO, PSP_DEVINFO_DATA);
typedef BOOL(WINAPI* PFN_SetupDiDestroyDeviceInfoList)(HDEVINFO);

// The device-setup library is loaded on each call and not linked, so that the
// program runs where it is missing. Its absence reads as "absent"; a library
// without one of the entry points, or one that cannot list the devices, reads
// as "present" so that the camera is not given up for a broken setup layer.
int IsCameraPresent(const char* pszToken)
{
    char szPattern[PATTERN_BYTES];
    if (pszToken == NULL || lstrlenA(pszToken) > PATTERN_BYTES - 5)
        return 0;
    wsprintfA(szPattern, "USB\\%s", pszToken);

    HMODULE hSetup = LoadLibraryA("setupapi");
    if (hSetup == NULL)
        return 0;
    // Each FARPROC goes through void (*)(void), the type that converts to
    // any function pointer without the compiler taking it for a mistake.
    PFN_SetupDiGetClassDevsW pGetClassDevs =
        (PFN_SetupDiGetClassDevsW)(void (*)(void))GetProcAddress(hSetup, "SetupDiGetClassDevsW");
    PFN_SetupDiEnumDeviceInfo pEnumDeviceInfo =
        (PFN_SetupDiEnumDeviceInfo)(void (*)(void))GetProcAddress(hSetup, "SetupDiEnumDeviceInfo");
    PFN_SetupDiGetDeviceRegistryPropertyA pGetProperty =
        (PFN_SetupDiGetDeviceRegistryPropertyA)(void (*)(void))GetProcAddress(hSetup, "SetupDiGetDeviceRegistryPropertyA");
    PFN_SetupDiCallClassInstaller pCallClassInstaller =
        (PFN_SetupDiCallClassInstaller)(void (*)(void))GetProcAddress(hSetup, "SetupDiCallClassInstaller");
    PFN_SetupDiDestroyDeviceInfoList pDestroyList =
        (PFN_SetupDiDestroyDeviceInfoList)(void (*)(void))GetProcAddress(hSetup, "SetupDiDestroyDeviceInfoList");
    if (!pGetClassDevs || !pEnumDeviceInfo || !pGetProperty || !pCallClassInstaller || !pDestroyList)
    {
        // The library stays unloaded in this case too: nothing is leaked.
        FreeLibrary(hSetup);
        return 1;
    }

    HDEVINFO hList = pGetClassDevs(NULL, NULL, NULL, DIGCF_PRESENT | DIGCF_ALLCLASSES);
    if (hList == INVALID_HANDLE_VALUE)
    {
        FreeLibrary(hSetup);
        return 1;
    }

    SP_DEVINFO_DATA devInfo;
    for (DWORD nIndex = 0;; nIndex++)
    {
        devInfo.cbSize = sizeof(SP_DEVINFO_DATA);
        if (!pEnumDeviceInfo(hList, nIndex, &devInfo))
            break;

        BYTE* pBuffer = NULL;
        DWORD cbBuffer = 0;
        DWORD dwType = 0;
        BOOL bRead = FALSE;
        for (;;)
        {
            if (pGetProperty(hList, &devInfo, SPDRP_HARDWAREID, &dwType, pBuffer, cbBuffer, &cbBuffer))
            {
                bRead = TRUE;
                break;
            }
            DWORD dwError = GetLastError();
            if (dwError == ERROR_INVALID_DATA)
                break;
            if (dwError != ERROR_INSUFFICIENT_BUFFER)
            {
                if (pBuffer)
                    LocalFree(pBuffer);
                pDestroyList(hList);
                FreeLibrary(hSetup);
                return 0;
            }
            if (pBuffer)
                LocalFree(pBuffer);
            pBuffer = (BYTE*)LocalAlloc(LPTR, cbBuffer);
            if (pBuffer == NULL)
            {
                pDestroyList(hList);
                FreeLibrary(hSetup);
                return 0;
            }
        }

        if (bRead)
        {
            const char* pszId = (const char*)pBuffer;
            while (pszId < (const char*)pBuffer + cbBuffer && *pszId != '\0')
            {
                if (_mbsnbicmp((const unsigned char*)szPattern, (const unsigned char*)pszId,
                               PATTERN_COMPARE_BYTES) == 0)
                {
                    LocalFree(pBuffer);
                    pDestroyList(hList);
                    FreeLibrary(hSetup);
                    return 1;
                }
                pszId += lstrlenA(pszId) + 1;
            }
        }
        if (pBuffer)
            LocalFree(pBuffer);
    }
    pDestroyList(hList);
    FreeLibrary(hSetup);
    return 0;
}
