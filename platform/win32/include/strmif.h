/* Media streaming: device enumeration, filters and the video proc-amp.
   Written for this project. */
#ifndef _STRMIF_H
#define _STRMIF_H
#include "objidl.h"

/* These IIDs are passed to QueryInterface to get the interfaces declared below. Each must match
   the system's value byte for byte. */
DEFINE_GUID(IID_ICreateDevEnum, 0x29840822, 0x5B84, 0x11D0, 0xBD, 0x3B, 0x00, 0xA0, 0xC9, 0x11, 0xCE, 0x86);
DEFINE_GUID(IID_IMediaFilter, 0x56A86899, 0x0AD4, 0x11CE, 0xB0, 0x3A, 0x00, 0x20, 0xAF, 0x0B, 0xA7, 0x70);
DEFINE_GUID(IID_IBaseFilter, 0x56A86895, 0x0AD4, 0x11CE, 0xB0, 0x3A, 0x00, 0x20, 0xAF, 0x0B, 0xA7, 0x70);
DEFINE_GUID(IID_IAMVideoProcAmp, 0xC6E13360, 0x30AC, 0x11D0, 0xA1, 0x8C, 0x00, 0xA0, 0xC9, 0x11, 0x89, 0x56);

#ifdef __cplusplus
interface IPin;
interface IEnumPins;
interface IFilterGraph;
interface IReferenceClock;
typedef LONGLONG REFERENCE_TIME;
typedef enum _FilterState { State_Stopped = 0, State_Paused = 1, State_Running = 2 } FILTER_STATE;
/* achName holds at most 128 16-bit characters, terminator included. In DirectShow, a non-NULL
   pGraph from QueryFilterInfo carries a reference that the caller must Release. */
typedef struct _FilterInfo {
  WCHAR achName[128];
  IFilterGraph* pGraph;
} FILTER_INFO;

interface ICreateDevEnum : public IUnknown {
  STDMETHOD(CreateClassEnumerator)(REFCLSID clsidDeviceClass, IEnumMoniker** ppEnumMoniker, DWORD dwFlags) PURE;
};

/* The vtable follows declaration order: IUnknown's three slots, then IPersist's GetClassID, then
   these methods. Reordering any method here breaks calls into filters. */
interface IMediaFilter : public IPersist {
  STDMETHOD(Stop)() PURE;
  STDMETHOD(Pause)() PURE;
  STDMETHOD(Run)(REFERENCE_TIME tStart) PURE;
  STDMETHOD(GetState)(DWORD dwMilliSecsTimeout, FILTER_STATE* State) PURE;
  STDMETHOD(SetSyncSource)(IReferenceClock* pClock) PURE;
  STDMETHOD(GetSyncSource)(IReferenceClock** pClock) PURE;
};

interface IBaseFilter : public IMediaFilter {
  STDMETHOD(EnumPins)(IEnumPins** ppEnum) PURE;
  STDMETHOD(FindPin)(LPCWSTR Id, IPin** ppPin) PURE;
  STDMETHOD(QueryFilterInfo)(FILTER_INFO* pInfo) PURE;
  STDMETHOD(JoinFilterGraph)(IFilterGraph* pGraph, LPCWSTR pName) PURE;
  STDMETHOD(QueryVendorInfo)(LPWSTR* pVendorInfo) PURE;
};

/* Members count from 0 in the order shown. One of them is passed as the long Property argument of
   GetRange, Set and Get. */
typedef enum tagVideoProcAmpProperty {
  VideoProcAmp_Brightness,
  VideoProcAmp_Contrast,
  VideoProcAmp_Hue,
  VideoProcAmp_Saturation,
  VideoProcAmp_Sharpness,
  VideoProcAmp_Gamma,
  VideoProcAmp_ColorEnable,
  VideoProcAmp_WhiteBalance,
  VideoProcAmp_BacklightCompensation,
  VideoProcAmp_Gain
} VideoProcAmpProperty;
/* These are bit flags. GetRange reports them in pCapsFlags, and Set and Get take or return one of
   them in Flags. */
typedef enum tagVideoProcAmpFlags { VideoProcAmp_Flags_Auto = 0x0001, VideoProcAmp_Flags_Manual = 0x0002 } VideoProcAmpFlags;

interface IAMVideoProcAmp : public IUnknown {
  STDMETHOD(GetRange)(long Property, long* pMin, long* pMax, long* pSteppingDelta, long* pDefault,
                      long* pCapsFlags) PURE;
  STDMETHOD(Set)(long Property, long lValue, long Flags) PURE;
  STDMETHOD(Get)(long Property, long* lValue, long* Flags) PURE;
};
#endif

#endif
