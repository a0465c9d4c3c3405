/*
 * Reaches the camera chip's registers through two-byte controls of a vendor extension unit. The
 * bound filter, its kernel-streaming interfaces, the access mode and the extension node are kept
 * in module-wide statics. OpenExtensionUnit resets that state and runs the discovery walk, which
 * calls AcquireAndProbeCamera for each proxy-served device. A device is kept only when both
 * interfaces are obtained and the chip-id read matches. The mode then decides whether
 * TransferUnitControl sends a control to a topology node or through the property set.
 */
#include "ExtensionUnit.h"

#include <string.h>

#include <ks.h>
#include <ksmedia.h>
#include <ksproxy.h>

#include "CameraDiscovery.h"
#include "ProxyInterfaces.h"

// {A7974C56-A77E-4B90-8CBF-1C71EC303000}
static const GUID UnitPropertySet = {0xA7974C56, 0xA77E, 0x4B90, {0x8C, 0xBF, 0x1C, 0x71, 0xEC, 0x30, 0x30, 0x00}};

// Property-set requests are 56 bytes long. The two control bytes ride in the low half of the DWORD
// at offset 52, which is the request's last four bytes.
#define UNIT_REQUEST_BYTES 56
#define UNIT_WORD_OFFSET 52

#define REG_BLOCK_MODE_A 0xFF98
#define REG_BLOCK_MODE_B 0xFF96
#define REG_BURST_MODE 0x9023

// Process-wide module state.
static IBaseFilter* s_pFilter = NULL;
static IKsControl* s_pControl = NULL;
static IKsPropertySet* s_pPropertySet = NULL;
static AccessMode s_nAccessMode = ModeClosed;
// Index of the device-specific node found by FindExtensionNode. It is read only in the
// topology-node mode.
static ULONG s_nExtensionNode = 0;

static void ReleaseInterfaces()
{
    if (s_pFilter)
    {
        s_pFilter->Release();
        s_pFilter = NULL;
    }
    if (s_pControl)
    {
        s_pControl->Release();
        s_pControl = NULL;
    }
    if (s_pPropertySet)
    {
        s_pPropertySet->Release();
        s_pPropertySet = NULL;
    }
}

AccessMode ExtensionUnitAccessMode() { return s_nAccessMode; }
ULONG ExtensionUnitNode() { return s_nExtensionNode; }

// Unlike CloseExtensionUnit, this also initialises COM, which the discovery walk's enumeration
// needs. It starts every open and also drops a device whose probe failed.
void ResetExtensionUnit()
{
    CoInitialize(NULL);
    ReleaseInterfaces();
    s_nAccessMode = ModeClosed;
}

void CloseExtensionUnit()
{
    s_nAccessMode = ModeClosed;
    ReleaseInterfaces();
}

BOOL OpenExtensionUnit()
{
    ResetExtensionUnit();
    // The walk's own result is ignored, and the mode left by the last probe decides.
    FindProxyCamera(PROXY_FILTER_CLSID_TEXT);
    return s_nAccessMode != ModeClosed;
}

void AcquireAndProbeCamera(IMoniker* pMoniker)
{
    // Bound into a local first: a device that cannot be bound is skipped and
    // leaves the camera accepted before it, with its filter, in place.
    IBaseFilter* pFilter = NULL;
    HRESULT hr = pMoniker->BindToObject(NULL, NULL, IID_IBaseFilter, (void**)&pFilter);
    if (hr != S_OK)
    {
        if (pFilter)
            pFilter->Release();
        return;
    }
    if (s_pFilter)
        s_pFilter->Release();
    s_pFilter = pFilter;
    if (!AcquireKsInterfaces())
        ResetExtensionUnit();
    else if (!ProbeCameraChip())
        ResetExtensionUnit();
}

BOOL AcquireKsInterfaces()
{
    if (s_pControl)
    {
        s_pControl->Release();
        s_pControl = NULL;
    }
    // IKsControl serves the topology mode and IKsPropertySet the property-set mode. Both must be
    // present for the device to be kept, whichever mode the probe picks.
    if (FAILED(s_pFilter->QueryInterface(IID_IKsControl, (void**)&s_pControl)) || s_pControl == NULL)
    {
        s_pControl = NULL;
        return FALSE;
    }
    if (s_pPropertySet)
    {
        s_pPropertySet->Release();
        s_pPropertySet = NULL;
    }
    if (FAILED(s_pFilter->QueryInterface(IID_IKsPropertySet, (void**)&s_pPropertySet)))
        s_pPropertySet = NULL;
    return s_pPropertySet != NULL;
}

BOOL FindExtensionNode()
{
    IProxyTopologyInfo* pTopology = NULL;
    if (FAILED(s_pFilter->QueryInterface(IID_ProxyTopologyInfo, (void**)&pTopology)) || pTopology == NULL)
        return FALSE;
    BOOL bFound = FALSE;
    DWORD nNodes = 0;
    if (SUCCEEDED(pTopology->get_NumNodes(&nNodes)))
    {
        // The loop does not stop at a match, so with several device-specific nodes the index of
        // the last one is kept.
        for (DWORD i = 0; i < nNodes; i++)
        {
            GUID type;
            if (SUCCEEDED(pTopology->get_NodeType(i, &type)) && IsEqualGUID(type, KSNODETYPE_DEV_SPECIFIC))
            {
                s_nExtensionNode = i;
                bFound = TRUE;
            }
        }
    }
    pTopology->Release();
    return bFound;
}

BOOL ProbeCameraChip()
{
    // The mode is set before probing because the transfers below dispatch on it. Each failure path
    // puts it back to closed, so the register operations then refuse to run.
    s_nAccessMode = FindExtensionNode() ? ModeTopologyNode : ModePropertySet;
    // The address goes low byte first, so 0xFF50 becomes {0x50, 0xFF}. Only the reply's low byte
    // is compared below.
    BYTE address[2] = {REG_CHIP_ID & 0xFF, REG_CHIP_ID >> 8};
    if (!SetUnitControl(UnitControlAddress, address))
    {
        s_nAccessMode = ModeClosed;
        return FALSE;
    }
    BYTE reply[2] = {0, 0};
    if (!GetUnitControl(UnitControlRead, reply))
    {
        s_nAccessMode = ModeClosed;
        return FALSE;
    }
    if (reply[0] != CHIP_ID_ACCEPTED)
    {
        s_nAccessMode = ModeClosed;
        return FALSE;
    }
    return TRUE;
}

// One control transfer in the current access mode.
static BOOL TransferUnitControl(ULONG nControl, BOOL bWrite, BYTE* pBuffer)
{
    if (s_nAccessMode == ModeTopologyNode)
    {
        KSP_NODE request;
        memset(&request, 0, sizeof(request));
        request.Property.Set = UnitPropertySet;
        request.Property.Id = nControl;
        // The topology flag routes the request to the node named by NodeId. Two bytes go out, or
        // come back, in pBuffer.
        request.Property.Flags = (bWrite ? KSPROPERTY_TYPE_SET : KSPROPERTY_TYPE_GET) | KSPROPERTY_TYPE_TOPOLOGY;
        request.NodeId = s_nExtensionNode;
        ULONG nReturned = 0;
        HRESULT hr = s_pControl->KsProperty(&request.Property, sizeof(request), pBuffer, 2, &nReturned);
        return SUCCEEDED(hr);
    }
    if (s_nAccessMode == ModePropertySet)
    {
        BYTE request[UNIT_REQUEST_BYTES];
        memset(request, 0, sizeof(request));
        KSPROPERTY* pHeader = (KSPROPERTY*)request;
        pHeader->Set = UnitPropertySet;
        // In this mode property ids are one lower than the control numbers, so the address control
        // 8 goes out as id 7.
        pHeader->Id = nControl - 1;
        pHeader->Flags = bWrite ? KSPROPERTY_TYPE_SET : KSPROPERTY_TYPE_GET;
        // The two bytes are packed little-endian into a word, so {0x34, 0x12} becomes 0x1234. A
        // read sends a zero word.
        DWORD dwWord = bWrite ? (DWORD)pBuffer[0] | ((DWORD)pBuffer[1] << 8) : 0;
        memcpy(request + UNIT_WORD_OFFSET, &dwWord, sizeof(dwWord));
        HRESULT hr;
        if (bWrite)
        {
            hr = s_pPropertySet->Set(UnitPropertySet, nControl - 1, request, sizeof(request), request,
                                     sizeof(request));
        }
        else
        {
            DWORD cbReturned = 0;
            hr = s_pPropertySet->Get(UnitPropertySet, nControl - 1, request, sizeof(request), request,
                                     sizeof(request), &cbReturned);
            if (SUCCEEDED(hr))
            {
                memcpy(&dwWord, request + UNIT_WORD_OFFSET, sizeof(dwWord));
                pBuffer[0] = (BYTE)(dwWord & 0xFF);
                pBuffer[1] = (BYTE)((dwWord >> 8) & 0xFF);
            }
        }
        return SUCCEEDED(hr);
    }
    return FALSE;
}

BOOL GetUnitControl(ULONG nControl, BYTE* pBuffer)
{
    // The output is cleared first, so a failed read leaves zeros.
    pBuffer[0] = 0;
    pBuffer[1] = 0;
    BYTE reply[2] = {0, 0};
    if (!TransferUnitControl(nControl, FALSE, reply))
        return FALSE;
    pBuffer[0] = reply[0];
    pBuffer[1] = reply[1];
    return TRUE;
}

BOOL SetUnitControl(ULONG nControl, const BYTE* pBuffer)
{
    BYTE bytes[2] = {pBuffer[0], pBuffer[1]};
    return TransferUnitControl(nControl, TRUE, bytes);
}

int PeekRegister(WORD wAddress, BYTE* pValue)
{
    // Transfer results are not checked here. Only a closed module gives 0, and a failed read
    // yields 0 because GetUnitControl clears its reply.
    if (s_nAccessMode <= ModeClosed)
        return 0;
    BYTE address[2] = {(BYTE)(wAddress & 0xFF), (BYTE)(wAddress >> 8)};
    SetUnitControl(UnitControlAddress, address);
    BYTE reply[2];
    GetUnitControl(UnitControlRead, reply);
    *pValue = reply[0];
    return 1;
}

int PokeRegister(WORD wAddress, BYTE bValue)
{
    if (s_nAccessMode <= ModeClosed)
        return 0;
    BYTE address[2] = {(BYTE)(wAddress & 0xFF), (BYTE)(wAddress >> 8)};
    SetUnitControl(UnitControlAddress, address);
    BYTE data[2] = {bValue, 0};
    SetUnitControl(UnitControlWrite, data);
    return 1;
}

int ReadRegister(WORD wAddress, BYTE* pValue)
{
    // Each call runs a full discovery and probe, and the module is closed again on both paths.
    OpenExtensionUnit();
    if (s_nAccessMode <= ModeClosed)
    {
        CloseExtensionUnit();
        return 0;
    }
    PeekRegister(wAddress, pValue);
    CloseExtensionUnit();
    return 1;
}

int WriteRegister(WORD wAddress, BYTE bValue)
{
    OpenExtensionUnit();
    if (s_nAccessMode <= ModeClosed)
    {
        CloseExtensionUnit();
        return 0;
    }
    PokeRegister(wAddress, bValue);
    CloseExtensionUnit();
    return 1;
}

int WriteRegisterBlock(WORD wAddress, WORD wCount, const BYTE* pData)
{
    OpenExtensionUnit();
    if (s_nAccessMode <= ModeClosed)
    {
        CloseExtensionUnit();
        return 0;
    }
    BYTE bValue = 0;
    // Bit 0x04 is set in one mode register and cleared in the other, each by read-modify-write,
    // before the data goes out.
    PeekRegister(REG_BLOCK_MODE_A, &bValue);
    PokeRegister(REG_BLOCK_MODE_A, (BYTE)(bValue | 0x04));
    PeekRegister(REG_BLOCK_MODE_B, &bValue);
    PokeRegister(REG_BLOCK_MODE_B, (BYTE)(bValue & 0xFB));

    BYTE address[2] = {(BYTE)(wAddress & 0xFF), (BYTE)(wAddress >> 8)};
    // A single byte is sent as one burst transfer with a zero high byte, without touching the
    // burst mode register.
    if (wCount == 1)
    {
        SetUnitControl(UnitControlAddress, address);
        BYTE data[2] = {pData[0], 0};
        SetUnitControl(UnitControlBurst, data);
    }
    else
    {
        // The burst mode register is 2 during the pair writes and 1 afterwards, and one address
        // write precedes all pairs. For wCount 5, wEven is 4: pData[0..1] and pData[2..3] go in
        // the burst, then pData[4] goes alone at wAddress + 4.
        PokeRegister(REG_BURST_MODE, 2);
        SetUnitControl(UnitControlAddress, address);
        WORD wEven = (WORD)(wCount & ~1);
        for (WORD k = 0; 2 * k < wEven; k++)
            SetUnitControl(UnitControlBurst, pData + 2 * k);
        PokeRegister(REG_BURST_MODE, 1);
        if (wCount & 1)
        {
            WORD wLast = (WORD)(wAddress + wEven);
            BYTE lastAddress[2] = {(BYTE)(wLast & 0xFF), (BYTE)(wLast >> 8)};
            SetUnitControl(UnitControlAddress, lastAddress);
            BYTE data[2] = {pData[wEven], 0};
            SetUnitControl(UnitControlBurst, data);
        }
    }
    CloseExtensionUnit();
    return 1;
}

// The proc-amp of the open camera: Set or Get of property 13.
static int PowerLine(BOOL bSet, int* pCode)
{
    // Opening only puts a probed filter into s_pFilter. The control itself goes through the
    // standard proc-amp interface, not the extension unit.
    OpenExtensionUnit();
    int nResult = 0;
    if (s_nAccessMode > ModeClosed)
    {
        IAMVideoProcAmp* pProcAmp = NULL;
        if (SUCCEEDED(s_pFilter->QueryInterface(IID_IAMVideoProcAmp, (void**)&pProcAmp)) && pProcAmp != NULL)
        {
            if (bSet)
            {
                if (SUCCEEDED(pProcAmp->Set(KSPROPERTY_VIDEOPROCAMP_POWERLINE_FREQUENCY, *pCode,
                                            VideoProcAmp_Flags_Manual)))
                    nResult = 1;
            }
            else
            {
                long lValue = 0, lFlags = 0;
                if (SUCCEEDED(pProcAmp->Get(KSPROPERTY_VIDEOPROCAMP_POWERLINE_FREQUENCY, &lValue, &lFlags)))
                {
                    *pCode = (int)lValue;
                    nResult = 1;
                }
            }
            pProcAmp->Release();
        }
    }
    CloseExtensionUnit();
    return nResult;
}

int SetPowerLineFrequency(int nCode) { return PowerLine(TRUE, &nCode); }

int GetPowerLineFrequency(int* pCode) { return PowerLine(FALSE, pCode); }
