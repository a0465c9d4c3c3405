// The camera chip's registers through the vendor extension unit, and the
// standard power-line frequency control. Every public operation opens the
// camera, does its work and closes it again.
#ifndef KRMNT_EXTENSIONUNIT_H
#define KRMNT_EXTENSIONUNIT_H

#include <windows.h>
#include <dshow.h>

typedef LONG AccessMode;
#define ModeClosed 0
#define ModePropertySet 1
#define ModeTopologyNode 2

// Controls of the unit's property set, two bytes each.
#define UnitControlAddress 8
#define UnitControlRead 9
#define UnitControlWrite 10
#define UnitControlBurst 11

#define REG_CHIP_ID 0xFF50
#define CHIP_ID_ACCEPTED 0xB0

// Public operations: 1 for success, 0 for failure.
int SetPowerLineFrequency(int nCode);
int GetPowerLineFrequency(int* pCode);
int ReadRegister(WORD wAddress, BYTE* pValue);
int WriteRegister(WORD wAddress, BYTE bValue);
int WriteRegisterBlock(WORD wAddress, WORD wCount, const BYTE* pData);

// Operations on the open module.
BOOL OpenExtensionUnit();
void CloseExtensionUnit();
void ResetExtensionUnit();
BOOL AcquireKsInterfaces();
BOOL ProbeCameraChip();
BOOL FindExtensionNode();
BOOL GetUnitControl(ULONG nControl, BYTE* pBuffer);
BOOL SetUnitControl(ULONG nControl, const BYTE* pBuffer);
int PeekRegister(WORD wAddress, BYTE* pValue);
int PokeRegister(WORD wAddress, BYTE bValue);

// Used by the discovery walk for each device served by the proxy filter:
// binds it as the module's filter, then acquires and probes.
void AcquireAndProbeCamera(IMoniker* pMoniker);
AccessMode ExtensionUnitAccessMode();
ULONG ExtensionUnitNode();

#endif
