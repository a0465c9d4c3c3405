/*
 * Walks the system's video input devices to find the camera in three ways. It matches a
 * nine-character friendly-name prefix for a moniker, a five-character prefix for a bound capture
 * filter, and the filter class text to hand every match to the extension unit's probe. Each search
 * makes its own enumerator through OpenVideoDevices and releases it before returning.
 * ReadDeviceString binds a property bag for each read. Monikers that are not handed back are
 * released inside the loop.
 */
#include "CameraDiscovery.h"

#include <string.h>

#include "ExtensionUnit.h"

#define FRIENDLY_NAME_BYTES 120
#define CAPTURE_NAME_BYTES 2048
#define CLSID_TEXT_BYTES 260

static const char* const s_monikerPrefixes[] = {"KarstCam,", "Tavona Vu", "Zovorudid", "Pell Lumi"};
static const char* const s_filterPrefixes[] = {"Karst", "Tavon"};

// The names are spelled out as OLECHAR arrays, which gives the wide property names that
// IPropertyBag::Read takes.
static const OLECHAR s_friendlyName[] = {'F', 'r', 'i', 'e', 'n', 'd', 'l', 'y', 'N', 'a', 'm', 'e', 0};
static const OLECHAR s_clsidName[] = {'C', 'L', 'S', 'I', 'D', 0};

// The video input category's devices; NULL when there are none or the
// enumerator cannot be made.
static IEnumMoniker* OpenVideoDevices(ICreateDevEnum** ppDevEnum)
{
    *ppDevEnum = NULL;
    ICreateDevEnum* pDevEnum = NULL;
    HRESULT hr = CoCreateInstance(CLSID_SystemDeviceEnum, NULL, CLSCTX_INPROC_SERVER, IID_ICreateDevEnum,
                                  (void**)&pDevEnum);
    if (FAILED(hr) || pDevEnum == NULL)
        return NULL;
    IEnumMoniker* pEnum = NULL;
    hr = pDevEnum->CreateClassEnumerator(CLSID_VideoInputDeviceCategory, &pEnum, 0);
    // S_FALSE, which the enumerator returns for a category with no devices, is treated like a
    // failure.
    if (hr != S_OK || pEnum == NULL)
    {
        if (pEnum)
            pEnum->Release();
        pDevEnum->Release();
        return NULL;
    }
    *ppDevEnum = pDevEnum;
    return pEnum;
}

// Reads a string property of a device into an ANSI buffer. `bAnySuccess`
// accepts any non-negative read result, else only S_OK.
static BOOL ReadDeviceString(IMoniker* pMoniker, const OLECHAR* pszName, BOOL bAnySuccess, char* pszOut,
                             int cbOut)
{
    IPropertyBag* pBag = NULL;
    HRESULT hr = pMoniker->BindToStorage(NULL, NULL, IID_IPropertyBag, (void**)&pBag);
    if (FAILED(hr) || pBag == NULL)
        return FALSE;
    VARIANT var;
    VariantInit(&var);
    hr = pBag->Read(pszName, &var, NULL);
    BOOL bOk = FALSE;
    if ((bAnySuccess ? SUCCEEDED(hr) : hr == S_OK) && var.vt == VT_BSTR && var.bstrVal != NULL)
        bOk = WideCharToMultiByte(CP_ACP, 0, var.bstrVal, -1, pszOut, cbOut, NULL, NULL) != 0;
    VariantClear(&var);
    pBag->Release();
    return bOk;
}

BOOL FindCameraMoniker(IMoniker** ppMoniker)
{
    *ppMoniker = NULL;
    ICreateDevEnum* pDevEnum = NULL;
    IEnumMoniker* pEnum = OpenVideoDevices(&pDevEnum);
    if (pEnum == NULL)
        return FALSE;
    pEnum->Reset();
    BOOL bFound = FALSE;
    IMoniker* pMoniker = NULL;
    while (!bFound && pEnum->Next(1, &pMoniker, NULL) == S_OK)
    {
        char szName[FRIENDLY_NAME_BYTES];
        if (ReadDeviceString(pMoniker, s_friendlyName, FALSE, szName, sizeof(szName)))
        {
            // Cutting the name after nine characters turns strcmp into a prefix test against the
            // nine-character entries. For example, a 14-character name is compared by its first 9
            // characters. A name shorter than 9 keeps its own terminator and matches none of the
            // entries.
            szName[9] = '\0';
            for (int i = 0; i < 4; i++)
            {
                if (strcmp(szName, s_monikerPrefixes[i]) == 0)
                {
                    bFound = TRUE;
                    break;
                }
            }
        }
        // Only the matching moniker keeps its reference, which passes to the caller. The loop then
        // ends on bFound.
        if (bFound)
            *ppMoniker = pMoniker;
        else
            pMoniker->Release();
        pMoniker = NULL;
    }
    pEnum->Release();
    pDevEnum->Release();
    return bFound;
}

HRESULT FindCaptureFilter(IBaseFilter** ppFilter)
{
    *ppFilter = NULL;
    ICreateDevEnum* pDevEnum = NULL;
    IEnumMoniker* pEnum = OpenVideoDevices(&pDevEnum);
    if (pEnum == NULL)
        return E_FAIL;
    HRESULT hrResult = E_FAIL;
    IMoniker* pMoniker = NULL;
    while (*ppFilter == NULL && pEnum->Next(1, &pMoniker, NULL) == S_OK)
    {
        // Held whole, so that a name shorter than the prefix compares as itself.
        char* pszName = new char[CAPTURE_NAME_BYTES];
        // Any success code from Read is accepted here, unlike in the other two searches.
        if (ReadDeviceString(pMoniker, s_friendlyName, TRUE, pszName, CAPTURE_NAME_BYTES))
        {
            for (int i = 0; i < 2; i++)
            {
                if (strncmp(pszName, s_filterPrefixes[i], 5) == 0)
                {
                    IBaseFilter* pFilter = NULL;
                    HRESULT hr = pMoniker->BindToObject(NULL, NULL, IID_IBaseFilter, (void**)&pFilter);
                    // The result is taken whenever a filter comes back, and the outer loop ends on
                    // the first one. A prefix match that cannot be bound leaves the search going
                    // on to the next device.
                    if (pFilter != NULL)
                    {
                        *ppFilter = pFilter;
                        hrResult = hr;
                    }
                    break;
                }
            }
        }
        delete[] pszName;
        pMoniker->Release();
        pMoniker = NULL;
    }
    pEnum->Release();
    pDevEnum->Release();
    return hrResult;
}

BOOL FindProxyCamera(const char* pszClsid)
{
    ICreateDevEnum* pDevEnum = NULL;
    IEnumMoniker* pEnum = OpenVideoDevices(&pDevEnum);
    // With no device list, the answer still comes from the module's current state.
    if (pEnum == NULL)
        return ExtensionUnitAccessMode() > ModeClosed;
    pEnum->Reset();
    IMoniker* pMoniker = NULL;
    // The walk does not stop at a match. Every device with the class text is probed, and each one
    // that binds replaces the module's filter left by the one before.
    while (pEnum->Next(1, &pMoniker, NULL) == S_OK)
    {
        char szClsid[CLSID_TEXT_BYTES];
        if (ReadDeviceString(pMoniker, s_clsidName, FALSE, szClsid, sizeof(szClsid)) &&
            strcmp(szClsid, pszClsid) == 0)
            AcquireAndProbeCamera(pMoniker);
        pMoniker->Release();
        pMoniker = NULL;
    }
    pEnum->Release();
    pDevEnum->Release();
    return ExtensionUnitAccessMode() > ModeClosed;
}
