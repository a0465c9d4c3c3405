// A device-setup library that lacks one entry point
// (SetupDiCallClassInstaller), for the presence check's fallback.
#define NOMINMAX
#include <setupapi.h>

HDEVINFO WINAPI SetupDiGetClassDevsW(const GUID*, PCWSTR, HWND, DWORD) { return INVALID_HANDLE_VALUE; }
BOOL WINAPI SetupDiEnumDeviceInfo(HDEVINFO, DWORD, PSP_DEVINFO_DATA) { return FALSE; }
BOOL WINAPI SetupDiGetDeviceRegistryPropertyA(HDEVINFO, PSP_DEVINFO_DATA, DWORD, PDWORD, PBYTE, DWORD, PDWORD)
{
    return FALSE;
}
BOOL WINAPI SetupDiDestroyDeviceInfoList(HDEVINFO) { return TRUE; }
