#include "CameraSettings.h"

#include <dshow.h>
#include <olectl.h>

#include "CameraDiscovery.h"

// The settings command's report: it takes the text and shows nothing.
static void ReportError(LPCSTR pszText)
{
    (void)pszText;
}

void ShowCameraSettings()
{
    if (FAILED(CoInitialize(NULL)))
    {
        ReportError("CoInitialize failed.");
        return;
    }
    IBaseFilter* pFilter = NULL;
    HRESULT hr = FindCaptureFilter(&pFilter);
    if (FAILED(hr) || pFilter == NULL)
    {
        ReportError("Can not get camera device.");
        // The initialisation above is ended here too, so repeated commands
        // do not pile up.
        CoUninitialize();
        return;
    }
    ISpecifyPropertyPages* pSpecify = NULL;
    if (pFilter->QueryInterface(IID_ISpecifyPropertyPages, (void**)&pSpecify) == S_OK)
    {
        CAUUID pages;
        if (SUCCEEDED(pSpecify->GetPages(&pages)))
        {
            IUnknown* pObject = pFilter;
            OleCreatePropertyFrame(NULL, 30, 30, NULL, 1, &pObject, pages.cElems, pages.pElems, 0, 0, NULL);
            CoTaskMemFree(pages.pElems);
        }
        pSpecify->Release();
    }
    pFilter->Release();
    CoUninitialize();
}
