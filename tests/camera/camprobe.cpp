// A program of the machine that runs the camera code and prints what it got
// as key=value lines. Commands run in order, each with its arguments:
//   moniker | filter | proxy | present TOKEN | launch
//   get ID | set ID W0..W7 | reopen-get ID (two Opens on one object)
//   read ADDR | write ADDR VALUE | block ADDR [BYTE...] (count = bytes given)
//   setpl CODE | getpl | acp WIDE-HEX (WideCharToMultiByte into CP_ACP)
// It always ends with "live=N", the COM objects still alive, and "com=N",
// what a balanced CoInitialize/CoUninitialize pair reports.
#include <windows.h>
#include <objbase.h>
#include <deskext.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "CameraControl.h"
#include "CameraDiscovery.h"
#include "CameraPresence.h"
#include "ExtensionUnit.h"

// Base 0 lets arguments be written in hex ("0x10"), octal ("010") or decimal ("16"); text that
// does not parse gives 0.
static unsigned long Num(const char* s) { return strtoul(s, NULL, 0); }

static void PrintName(const char* key, IBaseFilter* pFilter)
{
    FILTER_INFO info;
    // If the query fails, nothing is printed, so the key is missing from the output rather than
    // empty.
    if (SUCCEEDED(pFilter->QueryFilterInfo(&info)))
    {
        char sz[256];
        // Length -1 converts the terminating null too, so sz comes out as a C string.
        WideCharToMultiByte(CP_ACP, 0, info.achName, -1, sz, sizeof(sz), NULL, NULL);
        printf("%s=%s\n", key, sz);
    }
}

static void PrintRecord(const CameraPropertyRecord& r)
{
    printf("words=");
    for (int i = 0; i < 8; i++)
        printf(i ? " %lu" : "%lu", r.Words[i]);
    printf("\n");
}

// Any output word that still prints as 4008636142 (this value in decimal) was not written by the
// call under test.
static const DWORD kUntouched = 0xEEEEEEEE;

int main(int argc, char** argv)
{
    int i = 1;
    // Each branch advances i past its own arguments, so the next iteration starts at the next
    // command word.
    while (i < argc)
    {
        const char* cmd = argv[i++];
        if (strcmp(cmd, "moniker") == 0)
        {
            // Each COM command brackets itself with CoInitialize and CoUninitialize, so the next
            // command starts with COM uninitialized on this thread.
            CoInitialize(NULL);
            IMoniker* pMoniker = NULL;
            BOOL b = FindCameraMoniker(&pMoniker);
            printf("moniker=%d\n", b);
            if (b)
            {
                IBaseFilter* pFilter = NULL;
                if (SUCCEEDED(pMoniker->BindToObject(NULL, NULL, IID_IBaseFilter, (void**)&pFilter)))
                {
                    PrintName("moniker_name", pFilter);
                    pFilter->Release();
                }
                pMoniker->Release();
            }
            CoUninitialize();
        }
        else if (strcmp(cmd, "filter") == 0)
        {
            CoInitialize(NULL);
            // The pointer starts non-null, so "filter=0" shows that FindCaptureFilter itself wrote
            // NULL.
            IBaseFilter* pFilter = (IBaseFilter*)1;
            HRESULT hr = FindCaptureFilter(&pFilter);
            printf("filter_hr=0x%08lX\n", (unsigned long)hr);
            printf("filter=%d\n", pFilter != NULL);
            if (pFilter)
            {
                PrintName("filter_name", pFilter);
                pFilter->Release();
            }
            CoUninitialize();
        }
        else if (strcmp(cmd, "proxy") == 0)
        {
            BOOL b = OpenExtensionUnit();
            printf("proxy=%d\nmode=%ld\nnode=%lu\n", b, ExtensionUnitAccessMode(), ExtensionUnitNode());
            CloseExtensionUnit();
        }
        else if (strcmp(cmd, "present") == 0 && i < argc)
        {
            printf("present=%d\n", IsCameraPresent(argv[i++]));
        }
        else if (strcmp(cmd, "get") == 0 && i < argc)
        {
            DWORD id = Num(argv[i++]);
            CameraControl* p = new CameraControl;
            printf("open=%d\n", p->Open());
            CameraPropertyRecord r;
            for (int k = 0; k < 8; k++)
                r.Words[k] = kUntouched;
            printf("result=%d\n", p->GetProperty(id, r));
            PrintRecord(r);
            p->Close();
            delete p;
        }
        else if (strcmp(cmd, "reopen-get") == 0 && i < argc)
        {
            DWORD id = Num(argv[i++]);
            CameraControl* p = new CameraControl;
            int a = p->Open();
            // A second Open on the same object; both results are printed as "open=a,b", and
            // GetProperty then shows whether the object still works.
            int b = p->Open();
            printf("open=%d,%d\n", a, b);
            CameraPropertyRecord r;
            // Zeroed rather than filled with kUntouched, because only the result is printed here.
            memset(&r, 0, sizeof(r));
            printf("result=%d\n", p->GetProperty(id, r));
            p->Close();
            delete p;
        }
        else if (strcmp(cmd, "set") == 0 && i + 8 < argc)
        {
            DWORD id = Num(argv[i++]);
            CameraPropertyRecord r;
            for (int k = 0; k < 8; k++)
                r.Words[k] = Num(argv[i++]);
            CameraControl* p = new CameraControl;
            printf("open=%d\n", p->Open());
            printf("result=%d\n", p->SetProperty(id, r));
            p->Close();
            delete p;
        }
        else if (strcmp(cmd, "read") == 0 && i < argc)
        {
            // Preset so that "value=238" reveals a byte that ReadRegister left unwritten.
            BYTE b = 0xEE;
            int n = ReadRegister((WORD)Num(argv[i++]), &b);
            printf("read=%d\nvalue=%u\n", n, b);
        }
        else if (strcmp(cmd, "write") == 0 && i + 1 < argc)
        {
            WORD a = (WORD)Num(argv[i++]);
            printf("write=%d\n", WriteRegister(a, (BYTE)Num(argv[i++])));
        }
        else if (strcmp(cmd, "block") == 0 && i < argc)
        {
            WORD a = (WORD)Num(argv[i++]);
            BYTE data[64];
            WORD n = 0;
            // Only arguments starting with a digit are taken as bytes, at most 64; "block 0x10 1 2
            // getpl" writes two bytes and then runs getpl.
            while (i < argc && n < 64 && argv[i][0] >= '0' && argv[i][0] <= '9')
                data[n++] = (BYTE)Num(argv[i++]);
            printf("block=%d\n", WriteRegisterBlock(a, n, data));
        }
        else if (strcmp(cmd, "setpl") == 0 && i < argc)
        {
            printf("setpl=%d\n", SetPowerLineFrequency((int)Num(argv[i++])));
        }
        else if (strcmp(cmd, "getpl") == 0)
        {
            // Preset so that "code=77" reveals that GetPowerLineFrequency left it unwritten.
            int code = 77;
            int n = GetPowerLineFrequency(&code);
            printf("getpl=%d\ncode=%d\n", n, code);
        }
        else if (strcmp(cmd, "launch") == 0)
        {
            LaunchCaptureProgram();
            printf("launched=1\n");
        }
        else if (strcmp(cmd, "acp") == 0 && i < argc)
        {
            // hex UTF-16 code units separated by commas
            WCHAR w[64];
            int n = 0;
            // The loop stops at 63 units to leave room for the terminator; strtoul moves s past
            // each hex number, and one comma is skipped.
            for (char* s = argv[i++]; *s && n < 63;)
            {
                w[n++] = (WCHAR)strtoul(s, &s, 16);
                if (*s == ',')
                    s++;
            }
            w[n] = 0;
            char out[256];
            // len counts the terminator, so the loop prints every byte except it; "41,42" gives
            // acp_len=3 and acp=4142.
            int len = WideCharToMultiByte(CP_ACP, 0, w, -1, out, sizeof(out), NULL, NULL);
            printf("acp_len=%d\nacp=", len);
            for (int k = 0; k + 1 < len; k++)
                printf("%02x", (unsigned char)out[k]);
            printf("\n");
        }
        else
        {
            printf("error=unknown command %s\n", cmd);
            // Returning here skips the final com= and live= lines.
            return 2;
        }
    }
    // Whatever the commands did, the thread can still start and end COM.
    HRESULT hr = CoInitialize(NULL);
    // CoInitialize returns S_OK (0) on an uninitialized thread and S_FALSE (1) if COM is already
    // initialized there, so com=1 reveals an earlier initialization that was never undone.
    CoUninitialize();
    printf("com=%ld\n", (long)hr);
    printf("live=%ld\n", CoGetLiveObjectCount());
    return 0;
}
