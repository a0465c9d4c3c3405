/* Device setup: lists of devices and their registry properties. Written for this project. */
#ifndef _SETUPAPI_H
#define _SETUPAPI_H
#include "windows.h"
#include "guiddef.h"

/* An opaque handle to a device list, released with SetupDiDestroyDeviceInfoList. */
typedef PVOID HDEVINFO;

/* The flags are separate bits and can be combined. */
#define DIGCF_DEFAULT 0x00000001
#define DIGCF_PRESENT 0x00000002
#define DIGCF_ALLCLASSES 0x00000004
#define DIGCF_PROFILE 0x00000008
#define DIGCF_DEVICEINTERFACE 0x00000010

/* Property codes for SetupDiGetDeviceRegistryPropertyA. */
#define SPDRP_DEVICEDESC 0x00000000
#define SPDRP_HARDWAREID 0x00000001
#define SPDRP_COMPATIBLEIDS 0x00000002
#define SPDRP_FRIENDLYNAME 0x0000000C

typedef UINT DI_FUNCTION;

/* One entry of a device list, filled by SetupDiEnumDeviceInfo. */
typedef struct _SP_DEVINFO_DATA {
  DWORD cbSize;
  GUID ClassGuid;
  DWORD DevInst;
  ULONG_PTR Reserved;
} SP_DEVINFO_DATA, *PSP_DEVINFO_DATA;
/* 4 + 16 + 4 + 4 make 28 bytes, so the assertion holds only where ULONG_PTR is four bytes. */
static_assert(sizeof(SP_DEVINFO_DATA) == 28, "SP_DEVINFO_DATA is 28 bytes");

#define WINSETUPAPI WINBASEAPI
WINSETUPAPI HDEVINFO WINAPI SetupDiGetClassDevsW(const GUID* ClassGuid, PCWSTR Enumerator, HWND hwndParent,
                                                 DWORD Flags);
/* MemberIndex counts from zero; enumeration stops when the call returns FALSE. */
WINSETUPAPI BOOL WINAPI SetupDiEnumDeviceInfo(HDEVINFO DeviceInfoSet, DWORD MemberIndex,
                                              PSP_DEVINFO_DATA DeviceInfoData);
/* RequiredSize reports how much buffer the property needs, so a caller can ask for the size and
   then call again. */
WINSETUPAPI BOOL WINAPI SetupDiGetDeviceRegistryPropertyA(HDEVINFO DeviceInfoSet, PSP_DEVINFO_DATA DeviceInfoData,
                                                          DWORD Property, PDWORD PropertyRegDataType,
                                                          PBYTE PropertyBuffer, DWORD PropertyBufferSize,
                                                          PDWORD RequiredSize);
WINSETUPAPI BOOL WINAPI SetupDiCallClassInstaller(DI_FUNCTION InstallFunction, HDEVINFO DeviceInfoSet,
                                                  PSP_DEVINFO_DATA DeviceInfoData);
WINSETUPAPI BOOL WINAPI SetupDiDestroyDeviceInfoList(HDEVINFO DeviceInfoSet);

#endif
