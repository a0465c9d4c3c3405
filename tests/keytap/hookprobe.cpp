// hookprobe: installs the keytap hook without any "KarstHK" window, and says
// which of the library's exports a client can find.
//
//   hookprobe        load the library, log its exports, install, run until killed
//
// Log lines: "hookprobe exports install=N proc=N uninstall=N ordinals=N other=N"
// (install, proc, uninstall: 1 when the decorated name is found; ordinals:
// how many of ordinals 1, 2, 3 give the same procedure as those names, in that
// order; other: how many other names are found, which should be none) and
// "hookprobe installHook N"; "hookprobe cannot load keytap ERROR" when the
// library does not load.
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
  static const char* const kNames[] = {"?installHook@@YAHPAUHWND__@@@Z", "?keyboardProc@@YGJHIJ@Z",
                                       "?uninstallHook@@YAHXZ"};
  // Names a client might try that the library does not export: the plain
  // names, the host compiler's, its data and its entry point.
  static const char* const kOthers[] = {"installHook", "keyboardProc", "uninstallHook",
                                        "_Z11installHookP6HWND__", "_Z12keyboardProcijl", "_Z13uninstallHookv",
                                        "?INSTALLHOOK@@YAHPAUHWND__@@@Z", "HookHandle", "ModuleInstance",
                                        "DllMain"};
  FARPROC by_name[3];
  int ordinals = 0, other = 0;
  for (int i = 0; i < 3; ++i) {
    by_name[i] = GetProcAddress(lib, kNames[i]);
    if (by_name[i] && GetProcAddress(lib, MAKEINTRESOURCEA(i + 1)) == by_name[i]) ++ordinals;
  }
  for (const char* name : kOthers) other += GetProcAddress(lib, name) ? 1 : 0;
  other += GetProcAddress(lib, MAKEINTRESOURCEA(4)) ? 1 : 0;
  char line[128];
  snprintf(line, sizeof line, "hookprobe exports install=%d proc=%d uninstall=%d ordinals=%d other=%d",
           by_name[0] ? 1 : 0, by_name[1] ? 1 : 0, by_name[2] ? 1 : 0, ordinals, other);
  OutputDebugStringA(line);
  auto install = reinterpret_cast<int (*)(HWND)>(reinterpret_cast<void*>(by_name[0]));
  snprintf(line, sizeof line, "hookprobe installHook %d", install ? install(nullptr) : -1);
  OutputDebugStringA(line);
  MSG msg;
  while (GetMessageA(&msg, nullptr, 0, 0) > 0) DispatchMessageA(&msg);
  return 0;
}
