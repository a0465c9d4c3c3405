/*
 * Opens the camera found by friendly name through its kernel-streaming proxy object, then
 * exchanges eight-word records of the driver's private property set over that object's device
 * handle. Open releases any earlier moniker and object, finds the moniker, binds the proxy object
 * and keeps it along with its handle. GetProperty and SetProperty build a request and send it
 * synchronously. Both return 0 until Open has succeeded, because the handle stays NULL until then.
 */
#include "CameraControl.h"

#include <string.h>

#include <ks.h>

#include "CameraDiscovery.h"

const GUID CameraPropertySet = {0xA7974C56, 0xA77E, 0x4B90, {0x8C, 0xBF, 0x1C, 0x71, 0xEC, 0x30, 0x20, 0x00}};

CameraControl::CameraControl() : m_pMoniker(NULL), m_hDevice(NULL), m_pKsObject(NULL) {}

CameraControl::~CameraControl()
{
    // The filter instance behind the handle closes it when released.
    if (m_pKsObject)
        m_pKsObject->Release();
    m_pKsObject = NULL;
    m_hDevice = NULL;
}

int CameraControl::Open()
{
    CoInitialize(NULL);
    if (m_pKsObject)
    {
        // A second Open gives up the first device before finding one again.
        m_pKsObject->Release();
        m_pKsObject = NULL;
        m_hDevice = NULL;
    }
    if (m_pMoniker)
    {
        m_pMoniker->Release();
        m_pMoniker = NULL;
    }
    if (!FindCameraMoniker(&m_pMoniker))
        return 0;
    IProxyKsObject* pKsObject = NULL;
    // Any result other than S_OK counts as failure, and an object that came back anyway is still
    // released.
    HRESULT hr = m_pMoniker->BindToObject(NULL, NULL, IID_ProxyKsObject, (void**)&pKsObject);
    if (hr != S_OK || pKsObject == NULL)
    {
        if (pKsObject)
            pKsObject->Release();
        return 0;
    }
    HANDLE hDevice = pKsObject->KsGetObjectHandle();
    if (hDevice == NULL)
    {
        pKsObject->Release();
        return 0;
    }
    m_pKsObject = pKsObject;
    m_hDevice = hDevice;
    return 1;
}

// The request is a KSPROPERTY header followed by the record. Its 24 header bytes plus eight
// four-byte words make the 56 of CAMERA_REQUEST_BYTES. One buffer serves as both input and output,
// so a Get reads the words back from the same offset. For a Get the payload goes out zeroed.
static int Exchange(HANDLE hDevice, DWORD dwId, ULONG nFlags, CameraPropertyRecord& record)
{
    if (hDevice == NULL)
        return 0;
    BYTE request[CAMERA_REQUEST_BYTES];
    KSPROPERTY* pHeader = (KSPROPERTY*)request;
    pHeader->Set = CameraPropertySet;
    pHeader->Id = dwId;
    pHeader->Flags = nFlags;
    if (nFlags == KSPROPERTY_TYPE_SET)
        memcpy(request + sizeof(KSPROPERTY), record.Words, sizeof(record.Words));
    else
        memset(request + sizeof(KSPROPERTY), 0, sizeof(record.Words));
    ULONG nReturned = 0;
    HRESULT hr = KsSynchronousDeviceControl(hDevice, IOCTL_KS_PROPERTY, request, sizeof(request), request,
                                            sizeof(request), &nReturned);
    if (hr != S_OK)
        return 0;
    if (nFlags == KSPROPERTY_TYPE_GET)
        memcpy(record.Words, request + sizeof(KSPROPERTY), sizeof(record.Words));
    return 1;
}

int CameraControl::GetProperty(DWORD dwId, CameraPropertyRecord& record)
{
    return Exchange(m_hDevice, dwId, KSPROPERTY_TYPE_GET, record);
}

int CameraControl::SetProperty(DWORD dwId, const CameraPropertyRecord& record)
{
    // Exchange takes a non-const record but only reads it on a Set, so the copy leaves the
    // caller's record untouched.
    CameraPropertyRecord copy = record;
    return Exchange(m_hDevice, dwId, KSPROPERTY_TYPE_SET, copy);
}

void CameraControl::Close()
{
    if (m_pMoniker)
    {
        m_pMoniker->Release();
        m_pMoniker = NULL;
    }
    CoUninitialize();
}
