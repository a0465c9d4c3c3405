/*
 * Gives the hot-key benchmark its Win32 side. open_windows makes the key window and the "KarstHK"
 * window and fills in the library's install and uninstall functions. set_hook, take_key and
 * take_posted rely on those handles and pointers, so open_windows must succeed first. set_customer
 * only writes the registry value the library reads.
 */
#include "keytap_bench_client.h"

#include "windows.h"
#include "keytap.h"

namespace keybench {
namespace {
HWND g_keys = nullptr;
HWND g_client = nullptr;
int (*g_install)(HWND) = nullptr;
int (*g_uninstall)() = nullptr;
bool g_on = false;

HWND make(const char* cls) {
  WNDCLASSA wc = {};
  wc.lpfnWndProc = DefWindowProcA;
  wc.hInstance = GetModuleHandleA(nullptr);
  wc.lpszClassName = cls;
  RegisterClassA(&wc);
  return CreateWindowExA(0, cls, cls, WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, wc.hInstance, nullptr);
}
}  // namespace

bool open_windows() {
  g_keys = make("KeyBench");
  g_client = make("KarstHK");
  HMODULE lib = LoadLibraryA("C:\\Program Files\\KarstCam\\keytap.dll");
  if (!lib) return false;
  g_install = reinterpret_cast<int (*)(HWND)>(
      reinterpret_cast<void*>(GetProcAddress(lib, "?installHook@@YAHPAUHWND__@@@Z")));
  g_uninstall = reinterpret_cast<int (*)()>(
      reinterpret_cast<void*>(GetProcAddress(lib, "?uninstallHook@@YAHXZ")));
  return g_keys && g_client && g_install && g_uninstall;
}

// A request for the current state does nothing. g_on changes only when install or uninstall
// returns 1, so a failed call leaves it as it was.
bool set_hook(bool on) {
  if (on == g_on) return true;
  bool ok = on ? g_install(g_client) == 1 : g_uninstall() == 1;
  if (ok) g_on = on;
  return ok;
}

bool take_key() {
  MSG m;
  if (GetMessageA(&m, g_keys, 0, 0) <= 0) return false;
  return m.message >= WM_KEYFIRST && m.message <= WM_KEYLAST;
}

bool take_posted(Posted expected) {
  // Posted::nothing maps to 0, so with customer 0 any message counts as wrong.
  UINT want = expected == Posted::launch ? HKM_LAUNCH : expected == Posted::customer31 ? HKM_CUSTOMER31 : 0;
  MSG m;
  int n = 0;
  bool right = true;
  // Everything queued for the client window is removed and counted. One expected message gives n 1
  // and true; a second one, even the right one, gives false.
  while (PeekMessageA(&m, g_client, 0, 0, PM_REMOVE)) {
    ++n;
    right = right && m.message == want;
  }
  return right && n == (want ? 1 : 0);
}

uint32_t key_window() { return static_cast<uint32_t>(reinterpret_cast<uintptr_t>(g_keys)); }

bool set_customer(uint32_t number) {
  HKEY key = nullptr;
  if (RegCreateKeyExA(HKEY_LOCAL_MACHINE, "SYSTEM\\CurrentControlSet\\Services\\Cam8421", 0, nullptr,
                      REG_OPTION_NON_VOLATILE, KEY_ALL_ACCESS, nullptr, &key, nullptr) != ERROR_SUCCESS)
    return false;
  DWORD v = number;
  bool ok = RegSetValueExA(key, "APCustomer", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&v),
                           sizeof v) == ERROR_SUCCESS;
  RegCloseKey(key);
  return ok;
}

}  // namespace keybench
