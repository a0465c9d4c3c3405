// Finding the camera among the video input devices. Each search walks the
// devices afresh; COM must be initialised on the calling thread.
#ifndef KRMNT_CAMERADISCOVERY_H
#define KRMNT_CAMERADISCOVERY_H

#include <windows.h>
#include <dshow.h>

// The kernel-streaming proxy filter's class, as the device's "CLSID" text.
#define PROXY_FILTER_CLSID_TEXT "{17CCA71B-ECD7-11D0-B908-00A0C9223196}"

// By a 9-character friendly-name prefix; on TRUE the caller holds one
// reference to the moniker.
BOOL FindCameraMoniker(IMoniker** ppMoniker);

// By a 5-character friendly-name prefix; a success code comes with one
// reference to the capture filter, a failure code with none.
HRESULT FindCaptureFilter(IBaseFilter** ppFilter);

// By filter class: every matching device is bound and handed to the
// extension unit's probe; TRUE when the extension unit ends up open.
BOOL FindProxyCamera(const char* pszClsid);

#endif
