// The entry point of a shared library built on the framework: linked into
// the library, it runs the library's application object with the library's
// own instance handle.
#include <afxwin.h>

extern "C" BOOL WINAPI DllMain(HINSTANCE hInstance, DWORD dwReason, LPVOID)
{
    if (dwReason == DLL_PROCESS_ATTACH)
        return AfxDllAttach(hInstance);
    if (dwReason == DLL_PROCESS_DETACH)
        AfxDllDetach(hInstance);
    return TRUE;
}
