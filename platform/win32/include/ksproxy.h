/* The kernel-streaming proxy: device handles and property requests. Written for this project. */
#ifndef _KSPROXY_H
#define _KSPROXY_H
#include "ks.h"

/* DEFINE_GUID makes each of these a weak definition, so every unit that includes this header
   shares one object. */
DEFINE_GUID(IID_IKsObject, 0x423C13A2, 0x2070, 0x11D0, 0x9E, 0xF7, 0x00, 0xAA, 0x00, 0xA2, 0x16, 0xA1);
DEFINE_GUID(IID_IKsControl, 0x28F54685, 0x06FD, 0x11D2, 0xB2, 0x7A, 0x00, 0xA0, 0xC9, 0x22, 0x31, 0x96);
DEFINE_GUID(IID_IKsPropertySet, 0x31EFAC30, 0x515C, 0x11D0, 0xA9, 0xAA, 0x00, 0xAA, 0x00, 0x61, 0xBE, 0x93);
DEFINE_GUID(CLSID_Proxy, 0x17CCA71B, 0xECD7, 0x11D0, 0xB9, 0x08, 0x00, 0xA0, 0xC9, 0x22, 0x31, 0x96);

#ifdef __cplusplus
/* Gives access to the device handle behind a kernel-streaming object. */
interface IKsObject : public IUnknown {
  STDMETHOD_(HANDLE, KsGetObjectHandle)() PURE;
};

/* Each call takes a request structure and its length, plus a data buffer and its length, and
   reports the bytes returned. */
interface IKsControl : public IUnknown {
  STDMETHOD(KsProperty)(PKSPROPERTY Property, ULONG PropertyLength, LPVOID PropertyData, ULONG DataLength,
                        ULONG* BytesReturned) PURE;
  STDMETHOD(KsMethod)(PKSMETHOD Method, ULONG MethodLength, LPVOID MethodData, ULONG DataLength,
                      ULONG* BytesReturned) PURE;
  STDMETHOD(KsEvent)(PKSEVENT Event, ULONG EventLength, LPVOID EventData, ULONG DataLength,
                     ULONG* BytesReturned) PURE;
};

/* A property is addressed by its set GUID and its ID. Get reports the bytes returned, and
   QuerySupported reports what kinds of access the property supports. */
interface IKsPropertySet : public IUnknown {
  STDMETHOD(Set)(REFGUID guidPropSet, DWORD dwPropID, LPVOID pInstanceData, DWORD cbInstanceData, LPVOID pPropData,
                 DWORD cbPropData) PURE;
  STDMETHOD(Get)(REFGUID guidPropSet, DWORD dwPropID, LPVOID pInstanceData, DWORD cbInstanceData, LPVOID pPropData,
                 DWORD cbPropData, DWORD* pcbReturned) PURE;
  STDMETHOD(QuerySupported)(REFGUID guidPropSet, DWORD dwPropID, DWORD* pTypeSupport) PURE;
};
#endif

/* Sends one device control request and waits for its answer. */
STDAPI KsSynchronousDeviceControl(HANDLE Handle, ULONG IoControl, PVOID InBuffer, ULONG InLength,
                                  PVOID OutBuffer, ULONG OutLength, PULONG BytesReturned);

#endif
