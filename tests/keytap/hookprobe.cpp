// hookprobe: installs the keytap hook without any "KarstHK" window, and says
// which of the library's export names a client can find.
//
//   hookprobe        load the library, log its exports, install, run until killed
//
// Log lines: "hookprobe exports install=N proc=N uninstall=N plain=N" (1: found)
// and "hookprobe installHook N"; "hookprobe cannot load keytap ERROR" when
// the library does not load.
#include <stdio.h>

#include "windows.h"

int main() {
  HMODULE lib = LoadLibraryA("C:\\Program Files\\KarstCam\\keytap.dll");
  if (!lib) {
    char why[64];
    snprintf(why, sizeof why, "hookprobe cannot load keytap %lu", GetLastError());
    OutputDebugStringA(why);
    return 1;
  }
  auto found = [lib](const char* name) { return GetProcAddress(lib, name) ? 1 : 0; };
  char line[128];
  snprintf(line, sizeof line, "hookprobe exports install=%d proc=%d uninstall=%d plain=%d",
           found("_Z11installHookP6HWND__"), found("_Z12keyboardProcijl"),
           found("_Z13uninstallHookv"),
           found("installHook") + found("keyboardProc") + found("uninstallHook") +
               found("HookHandle") + found("ModuleInstance"));
  OutputDebugStringA(line);
  auto install = reinterpret_cast<int (*)(HWND)>(
      reinterpret_cast<void*>(GetProcAddress(lib, "_Z11installHookP6HWND__")));
  snprintf(line, sizeof line, "hookprobe installHook %d", install ? install(nullptr) : -1);
  OutputDebugStringA(line);
  MSG msg;
  while (GetMessageA(&msg, nullptr, 0, 0) > 0) DispatchMessageA(&msg);
  return 0;
}
