// What the camera code calls of the kernel-streaming proxy beyond what
// dshow.h gives: two interfaces and the synchronous device control. Declared here because SDKs declare IKsObject only
// together with the streaming base classes and IKsTopologyInfo only in the
// video-capture headers, which not every SDK has; the layouts and the IIDs
// are the proxy's own.
#ifndef KRMNT_PROXYINTERFACES_H
#define KRMNT_PROXYINTERFACES_H

#include <windows.h>
#include <objbase.h>
#include <ks.h>

// IKsObject: the kernel-streaming object's device handle.
// {423C13A2-2070-11D0-9EF7-00AA00A216A1}
static const IID IID_ProxyKsObject = {0x423C13A2, 0x2070, 0x11D0, {0x9E, 0xF7, 0x00, 0xAA, 0x00, 0xA2, 0x16, 0xA1}};

struct IProxyKsObject : public IUnknown
{
    virtual HANDLE STDMETHODCALLTYPE KsGetObjectHandle() = 0;
};

// IKsTopologyInfo: the filter's nodes and their connections.
// {720D4AC0-7533-11D0-A5D6-28DB04C10000}
static const IID IID_ProxyTopologyInfo = {0x720D4AC0, 0x7533, 0x11D0, {0xA5, 0xD6, 0x28, 0xDB, 0x04, 0xC1, 0x00, 0x00}};

struct IProxyTopologyInfo : public IUnknown
{
    virtual HRESULT STDMETHODCALLTYPE get_NumCategories(DWORD* pdwNumCategories) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_Category(DWORD dwIndex, GUID* pCategory) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_NumConnections(DWORD* pdwNumConnections) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_ConnectionInfo(DWORD dwIndex, KSTOPOLOGY_CONNECTION* pConnectionInfo) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_NodeName(DWORD dwNodeId, WCHAR* pwchNodeName, DWORD dwBufSize,
                                                   DWORD* pdwNameLen) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_NumNodes(DWORD* pdwNumNodes) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_NodeType(DWORD dwNodeId, GUID* pNodeType) = 0;
    virtual HRESULT STDMETHODCALLTYPE CreateNodeInstance(DWORD dwNodeId, REFIID iid, void** ppvObject) = 0;
};

// The proxy module's synchronous device control, which SDKs declare only
// together with the streaming base classes.
STDAPI KsSynchronousDeviceControl(HANDLE Handle, ULONG IoControl, PVOID InBuffer, ULONG InLength, PVOID OutBuffer,
                                  ULONG OutLength, PULONG BytesReturned);

#endif
