// The camera driver's private property set over the kernel-streaming device
// handle. Calling order: Open, any Get/SetProperty, Close, delete.
#ifndef KRMNT_CAMERACONTROL_H
#define KRMNT_CAMERACONTROL_H

#include <windows.h>
#include <dshow.h>
#include <ks.h>
#include <ksproxy.h>

#include "ProxyInterfaces.h"

// Eight words exchanged whole with the driver: word 7 carries the value,
// word 1 a mode where the property has one.
struct CameraPropertyRecord
{
    DWORD Words[8];
};

// {A7974C56-A77E-4B90-8CBF-1C71EC302000}
extern const GUID CameraPropertySet;

#define CAMERA_REQUEST_BYTES 56

class CameraControl
{
public:
    CameraControl();
    virtual ~CameraControl();

    int Open();
    int GetProperty(DWORD dwId, CameraPropertyRecord& record);
    int SetProperty(DWORD dwId, const CameraPropertyRecord& record);
    void Close();

private:
    IMoniker* m_pMoniker;
    HANDLE m_hDevice;
    // Owns the device handle: released (closing the handle) on destruction,
    // so the handle is closed exactly once.
    IProxyKsObject* m_pKsObject;
};

#endif
