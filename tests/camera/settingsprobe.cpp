// Runs the camera settings command and the property frame on the machine and
// prints key=value lines. Commands, in order:
//   settings   the tray command: returns once the user closes the frame
//   args       the frame's refusals of bad arguments (no frame is shown)
//   mixed      a frame over the camera with an unknown page class first
// It ends with "live=N", the COM objects still alive.
#include <windows.h>
#include <objbase.h>
#include <deskext.h>
#include <olectl.h>
#include <stdio.h>
#include <string.h>
#include <uuids.h>

#include "CameraDiscovery.h"
#include "CameraSettings.h"

// An object that is no video proc-amp.
class Plain : public IUnknown
{
public:
    Plain() : m_refs(1) {}
    STDMETHODIMP QueryInterface(REFIID riid, void** ppv)
    {
        if (!ppv)
            return E_POINTER;
        *ppv = NULL;
        if (!IsEqualGUID(riid, IID_IUnknown))
            return E_NOINTERFACE;
        *ppv = this;
        AddRef();
        return S_OK;
    }
    STDMETHODIMP_(ULONG) AddRef() { return ++m_refs; }
    STDMETHODIMP_(ULONG) Release() { return --m_refs; }
    ULONG m_refs;
};

static const GUID kUnknownPage = {0x0BADF00D, 0x1234, 0x5678, {1, 2, 3, 4, 5, 6, 7, 8}};

static void Hr(const char* key, HRESULT hr) { printf("%s=0x%08lX\n", key, (unsigned long)hr); }

int main(int argc, char** argv)
{
    for (int i = 1; i < argc; i++)
    {
        const char* cmd = argv[i];
        if (strcmp(cmd, "settings") == 0)
        {
            ShowCameraSettings();
            printf("settings=done\n");
        }
        else if (strcmp(cmd, "args") == 0)
        {
            CoInitialize(NULL);
            Plain plain;
            IUnknown* obj = &plain;
            IUnknown* none = NULL;
            CLSID page = CLSID_VideoProcAmpPropertyPage;
            CLSID unknown = kUnknownPage;
            Hr("no_objects", OleCreatePropertyFrame(NULL, 0, 0, NULL, 1, NULL, 1, &page, 0, 0, NULL));
            Hr("null_object", OleCreatePropertyFrame(NULL, 0, 0, NULL, 1, &none, 1, &page, 0, 0, NULL));
            Hr("no_page_ids", OleCreatePropertyFrame(NULL, 0, 0, NULL, 1, &obj, 1, NULL, 0, 0, NULL));
            Hr("zero_objects", OleCreatePropertyFrame(NULL, 0, 0, NULL, 0, &obj, 1, &page, 0, 0, NULL));
            Hr("zero_pages", OleCreatePropertyFrame(NULL, 0, 0, NULL, 1, &obj, 0, &page, 0, 0, NULL));
            Hr("bad_owner", OleCreatePropertyFrame((HWND)0x7777, 0, 0, NULL, 1, &obj, 1, &page, 0, 0, NULL));
            Hr("unknown_page", OleCreatePropertyFrame(NULL, 0, 0, NULL, 1, &obj, 1, &unknown, 0, 0, NULL));
            // The page wants a video proc-amp among the objects.
            Hr("not_a_camera", OleCreatePropertyFrame(NULL, 0, 0, NULL, 1, &obj, 1, &page, 0, 0, NULL));
            printf("plain_refs=%lu\n", plain.m_refs);
            CoUninitialize();
        }
        else if (strcmp(cmd, "mixed") == 0)
        {
            CoInitialize(NULL);
            IBaseFilter* pFilter = NULL;
            if (SUCCEEDED(FindCaptureFilter(&pFilter)) && pFilter)
            {
                IUnknown* obj = pFilter;
                CLSID pages[2] = {kUnknownPage, CLSID_VideoProcAmpPropertyPage};
                static const OLECHAR kCaption[] = {'C', 'a', 'm', 0};
                Hr("mixed", OleCreatePropertyFrame(NULL, 30, 30, kCaption, 1, &obj, 2, pages, 0, 0, NULL));
                pFilter->Release();
            }
            CoUninitialize();
        }
        else
        {
            printf("error=unknown command %s\n", cmd);
            return 2;
        }
        fflush(stdout);
    }
    printf("live=%ld\n", CoGetLiveObjectCount());
    return 0;
}
