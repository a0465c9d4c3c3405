// COM in-process: per-thread start and end, class objects of in-process
// servers, task memory, GUID text, and the count of live objects.
#define NOMINMAX
#include <dlfcn.h>

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <map>
#include <mutex>
#include <string>

#include "nt.h"
#include "deskext.h"
#include "objbase.h"
#include "uuids.h"
#include "ksproxy.h"
#include "winreg.h"

namespace {

// CoInitializeEx answers S_OK on a thread's first call and S_FALSE on later ones.
thread_local int t_init_count = 0;
// Changed by CoObjectCreated and CoObjectDestroyed, which com::Counted calls.
std::atomic<long> g_live{0};

// The platform's own classes; any other class is found in the registry under
// HKCR\CLSID\{...}\InprocServer32. Kept here so that creating them costs no
// registry round trips on every camera access.
struct BuiltinClass {
  const GUID* clsid;
  const char* dll;
};
// Searched before the registry by CoGetClassObject.
const BuiltinClass kBuiltin[] = {
    {&CLSID_SystemDeviceEnum, "C:\\WINDOWS\\system32\\devenum.dll"},
    {&CLSID_Proxy, "C:\\WINDOWS\\system32\\ksproxy.ax"},
};

std::mutex g_dll_lock;
// Servers stay loaded for the life of the process: objects may outlive an
// unbalanced CoUninitialize and must keep their code.
std::map<std::string, LPFNGETCLASSOBJECT> g_servers;

// StringFromGUID2 writes 38 characters and a terminator; each is narrowed to one byte.
std::string guid_text(REFGUID g) {
  WCHAR w[40];
  StringFromGUID2(g, w, 40);
  std::string s;
  for (int i = 0; w[i]; ++i) s += static_cast<char>(w[i]);
  return s;
}

// Reads the default value of the class's InprocServer32 key; it must be a non-empty string.
bool registry_server(REFCLSID clsid, std::string& dll) {
  std::string key = "CLSID\\" + guid_text(clsid) + "\\InprocServer32";
  HKEY k;
  if (RegOpenKeyExA(HKEY_CLASSES_ROOT, key.c_str(), 0, KEY_READ, &k) != ERROR_SUCCESS) return false;
  char buf[MAX_PATH];
  DWORD type = 0, size = sizeof buf;
  LONG r = RegQueryValueExA(k, nullptr, nullptr, &type, reinterpret_cast<BYTE*>(buf), &size);
  RegCloseKey(k);
  if (r != ERROR_SUCCESS || (type != REG_SZ && type != REG_EXPAND_SZ) || size == 0) return false;
  // The registry need not terminate the value, so the last byte is forced to zero.
  buf[sizeof buf - 1] = 0;
  dll = buf;
  return true;
}

HRESULT load_server(const std::string& winpath, LPFNGETCLASSOBJECT& fn) {
  // Held across dlopen so two threads never load one server at once.
  std::lock_guard lock(g_dll_lock);
  if (auto it = g_servers.find(winpath); it != g_servers.end()) {
    fn = it->second;
    return S_OK;
  }
  auto host = nt::host_path(winpath);
  if (!host) return CO_E_DLLNOTFOUND;
  void* h = dlopen(host->c_str(), RTLD_NOW | RTLD_LOCAL);
  if (!h) return CO_E_DLLNOTFOUND;
  // A library without DllGetClassObject is unloaded and not cached, so the next request tries
  // again.
  fn = reinterpret_cast<LPFNGETCLASSOBJECT>(dlsym(h, "DllGetClassObject"));
  if (!fn) {
    dlclose(h);
    return CO_E_ERRORINDLL;
  }
  g_servers[winpath] = fn;
  return S_OK;
}

// Any character that is not a hex digit gives -1.
int hexval(WCHAR c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

}  // namespace

STDAPI CoInitializeEx(LPVOID, DWORD) {
  return t_init_count++ == 0 ? S_OK : S_FALSE;
}

STDAPI CoInitialize(LPVOID reserved) { return CoInitializeEx(reserved, COINIT_APARTMENTTHREADED); }

// An extra call is ignored: objects already held keep working.
STDAPI_(void) CoUninitialize(void) {
  // Never drops below zero.
  if (t_init_count > 0) --t_init_count;
}

STDAPI CoGetClassObject(REFCLSID clsid, DWORD ctx, LPVOID, REFIID riid, LPVOID* ppv) {
  if (!ppv) return E_POINTER;
  *ppv = nullptr;
  // The calling thread must have called CoInitialize or CoInitializeEx.
  if (t_init_count <= 0) return CO_E_NOTINITIALIZED;
  // Only in-process servers exist here.
  if (!(ctx & (CLSCTX_INPROC_SERVER | CLSCTX_INPROC_HANDLER))) return REGDB_E_CLASSNOTREG;
  std::string dll;
  for (const auto& b : kBuiltin)
    if (IsEqualGUID(*b.clsid, clsid)) dll = b.dll;
  // A built-in class costs no registry lookup.
  if (dll.empty() && !registry_server(clsid, dll)) return REGDB_E_CLASSNOTREG;
  LPFNGETCLASSOBJECT fn = nullptr;
  if (HRESULT hr = load_server(dll, fn); FAILED(hr)) return hr;
  return fn(clsid, riid, ppv);
}

STDAPI CoCreateInstance(REFCLSID clsid, LPUNKNOWN outer, DWORD ctx, REFIID riid, LPVOID* ppv) {
  if (!ppv) return E_POINTER;
  *ppv = nullptr;
  IClassFactory* cf = nullptr;
  HRESULT hr = CoGetClassObject(clsid, ctx, nullptr, IID_IClassFactory, reinterpret_cast<void**>(&cf));
  if (FAILED(hr)) return hr;
  hr = cf->CreateInstance(outer, riid, ppv);
  // The factory reference is dropped whether or not creation succeeded.
  cf->Release();
  return hr;
}

// A zero-byte request still returns a distinct non-null block.
STDAPI_(LPVOID) CoTaskMemAlloc(SIZE_T cb) { return std::malloc(cb ? cb : 1); }
STDAPI_(LPVOID) CoTaskMemRealloc(LPVOID pv, SIZE_T cb) { return std::realloc(pv, cb ? cb : 1); }
STDAPI_(void) CoTaskMemFree(LPVOID pv) { std::free(pv); }

STDAPI_(int) StringFromGUID2(REFGUID g, LPOLESTR out, int cch) {
  // Room for 38 characters and the terminator is required; the return counts the terminator.
  if (!out || cch < 39) return 0;
  char s[40];
  std::snprintf(s, sizeof s, "{%08lX-%04X-%04X-%02X%02X-%02X%02X%02X%02X%02X%02X}", g.Data1, g.Data2, g.Data3,
                g.Data4[0], g.Data4[1], g.Data4[2], g.Data4[3], g.Data4[4], g.Data4[5], g.Data4[6], g.Data4[7]);
  for (int i = 0; i < 39; ++i) out[i] = static_cast<unsigned char>(s[i]);
  return 39;
}

STDAPI StringFromCLSID(REFCLSID clsid, LPOLESTR* out) {
  if (!out) return E_INVALIDARG;
  *out = static_cast<LPOLESTR>(CoTaskMemAlloc(39 * sizeof(OLECHAR)));
  if (!*out) return E_OUTOFMEMORY;
  StringFromGUID2(clsid, *out, 39);
  return S_OK;
}

STDAPI CLSIDFromString(LPCOLESTR s, LPCLSID out) {
  if (!s || !out) return E_INVALIDARG;
  // {XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX}
  static const char kShape[] = "{........-....-....-....-............}";
  for (int i = 0; i < 38; ++i) {
    if (kShape[i] == '.' ? hexval(s[i]) < 0 : s[i] != kShape[i]) return CO_E_CLASSSTRING;
  }
  // The text must end right after the closing brace.
  if (s[38]) return CO_E_CLASSSTRING;
  auto hex = [&](int at, int n) {
    unsigned long v = 0;
    // Builds the value one digit at a time: "1A" gives 0x1A, which is 26.
    for (int i = 0; i < n; ++i) v = v << 4 | static_cast<unsigned long>(hexval(s[at + i]));
    return v;
  };
  GUID g;
  g.Data1 = hex(1, 8);
  g.Data2 = static_cast<unsigned short>(hex(10, 4));
  g.Data3 = static_cast<unsigned short>(hex(15, 4));
  g.Data4[0] = static_cast<unsigned char>(hex(20, 2));
  g.Data4[1] = static_cast<unsigned char>(hex(22, 2));
  // The last six bytes start at 25, after the hyphen at 24.
  for (int i = 0; i < 6; ++i) g.Data4[2 + i] = static_cast<unsigned char>(hex(25 + 2 * i, 2));
  *out = g;
  return S_OK;
}

// IIDs and CLSIDs share one text form.
STDAPI IIDFromString(LPCOLESTR s, LPIID out) { return CLSIDFromString(s, out); }

STDAPI_(LONG) CoGetLiveObjectCount(void) { return g_live.load(); }
STDAPI_(void) CoObjectCreated(void) { ++g_live; }
STDAPI_(void) CoObjectDestroyed(void) { --g_live; }
