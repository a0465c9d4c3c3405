// Stands in for the camera's capture program: one top-level window of class
// "#1000" titled "KarstCap" until it is closed, showing the camera's friendly
// name and its current power-line setting in a static text.
// dshow.h brings in strsafe.h, which would retire wsprintfA.
#define STRSAFE_NO_DEPRECATE
#include <windows.h>
#include <dshow.h>
#include <ksmedia.h>
#include <string.h>

static const char kClass[] = "#1000";

// The first video input device: its friendly name and, when its filter
// offers the proc-amp, the power-line code (-1 when unknown).
static void ReadCamera(char* pszName, int cbName, long* pCode)
{
    lstrcpynA(pszName, "(no camera)", cbName);
    *pCode = -1;
    ICreateDevEnum* pDevEnum = NULL;
    if (FAILED(CoCreateInstance(CLSID_SystemDeviceEnum, NULL, CLSCTX_INPROC_SERVER, IID_ICreateDevEnum,
                                (void**)&pDevEnum)))
        return;
    IEnumMoniker* pEnum = NULL;
    if (pDevEnum->CreateClassEnumerator(CLSID_VideoInputDeviceCategory, &pEnum, 0) == S_OK)
    {
        IMoniker* pMoniker = NULL;
        if (pEnum->Next(1, &pMoniker, NULL) == S_OK)
        {
            IPropertyBag* pBag = NULL;
            if (SUCCEEDED(pMoniker->BindToStorage(NULL, NULL, IID_IPropertyBag, (void**)&pBag)))
            {
                static const OLECHAR kName[] = {'F', 'r', 'i', 'e', 'n', 'd', 'l', 'y', 'N', 'a', 'm', 'e', 0};
                VARIANT v;
                VariantInit(&v);
                if (SUCCEEDED(pBag->Read(kName, &v, NULL)) && v.vt == VT_BSTR)
                    WideCharToMultiByte(CP_ACP, 0, v.bstrVal, -1, pszName, cbName, NULL, NULL);
                VariantClear(&v);
                pBag->Release();
            }
            IAMVideoProcAmp* pProcAmp = NULL;
            if (SUCCEEDED(pMoniker->BindToObject(NULL, NULL, IID_IAMVideoProcAmp, (void**)&pProcAmp)))
            {
                long lValue = 0, lFlags = 0;
                if (SUCCEEDED(pProcAmp->Get(KSPROPERTY_VIDEOPROCAMP_POWERLINE_FREQUENCY, &lValue, &lFlags)))
                    *pCode = lValue;
                pProcAmp->Release();
            }
            pMoniker->Release();
        }
        pEnum->Release();
    }
    pDevEnum->Release();
}

static LRESULT CALLBACK WndProc(HWND hWnd, UINT msg, WPARAM wParam, LPARAM lParam)
{
    if (msg == WM_DESTROY)
    {
        PostQuitMessage(0);
        return 0;
    }
    return DefWindowProcA(hWnd, msg, wParam, lParam);
}

int WINAPI WinMain(HINSTANCE hInstance, HINSTANCE, LPSTR, int nShow)
{
    CoInitialize(NULL);
    char szName[256];
    long lCode;
    ReadCamera(szName, sizeof(szName), &lCode);
    CoUninitialize();

    WNDCLASSA wc;
    memset(&wc, 0, sizeof(wc));
    wc.lpfnWndProc = WndProc;
    wc.hInstance = hInstance;
    wc.lpszClassName = kClass;
    if (!RegisterClassA(&wc))
        return 1;
    HWND hWnd = CreateWindowA(kClass, "KarstCap", WS_OVERLAPPEDWINDOW, 100, 100, 400, 120, NULL, NULL, hInstance,
                              NULL);
    if (hWnd == NULL)
        return 1;
    static const char* const kCodes[] = {"disabled", "50 Hz", "60 Hz"};
    char szText[400];
    wsprintfA(szText, "%s - power line %s", szName, lCode >= 0 && lCode <= 2 ? kCodes[lCode] : "unknown");
    CreateWindowA("STATIC", szText, WS_CHILD | WS_VISIBLE, 8, 8, 380, 20, hWnd, (HMENU)1, hInstance, NULL);
    OutputDebugStringA(szText);
    ShowWindow(hWnd, nShow);

    MSG msg;
    while (GetMessageA(&msg, NULL, 0, 0) > 0)
    {
        TranslateMessage(&msg);
        DispatchMessageA(&msg);
    }
    return 0;
}
