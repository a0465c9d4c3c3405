// Window classes: the session server keeps them per process (so that tools can
// see them); the window procedure of each stays here, by atom.
#include <cstring>
#include <map>
#include <mutex>

#include "user32.h"

namespace user32 {
namespace {

using proto::Req;

std::mutex g_lock;
// Window procedures by the atom the server gave. The lock guards every read and change, since
// registering, looking up and unregistering may run on different threads.
std::map<ATOM, WNDPROC> g_procs;

// An integer atom carried in the pointer fills atom; otherwise the name string is copied into
// text, and the other output is left as it was.
void class_name_args(LPCSTR name, std::string& text, uint32_t& atom) {
  if (IS_INTRESOURCE(name))
    atom = static_cast<uint32_t>(reinterpret_cast<uintptr_t>(name));
  else
    text = name;
}

// Checks the class, sends it to the session server, and records the procedure locally. A null
// hInstance means the process's main module. A menu given as an integer resource is sent as "#"
// followed by its number.
ATOM register_class(const WNDCLASSEXA& wc) {
  if (!wc.lpszClassName || !wc.lpfnWndProc || wc.cbWndExtra < 0 || wc.cbClsExtra < 0) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  proto::register_class_req q;
  class_name_args(wc.lpszClassName, q.name, q.atom);
  q.style = wc.style;
  q.instance = value_of(wc.hInstance ? wc.hInstance : GetModuleHandleA(nullptr));
  q.wnd_extra = static_cast<uint32_t>(wc.cbWndExtra);
  q.cls_extra = static_cast<uint32_t>(wc.cbClsExtra);
  q.icon = value_of(wc.hIcon);
  q.icon_small = value_of(wc.hIconSm);
  q.cursor = value_of(wc.hCursor);
  q.background = value_of(wc.hbrBackground);
  if (wc.lpszMenuName)
    q.menu_name = IS_INTRESOURCE(wc.lpszMenuName)
                      ? "#" + std::to_string(value_of(wc.lpszMenuName))
                      : std::string(wc.lpszMenuName);
  q.wndproc = value_of(wc.lpfnWndProc);
  proto::register_class_rep p;
  if (!nt::call<Req::register_class>(q, p)) return 0;
  std::lock_guard l(g_lock);
  // The procedure is stored only after the server accepts, under the atom the server returned
  // rather than any atom requested.
  g_procs[static_cast<ATOM>(p.atom)] = wc.lpfnWndProc;
  return static_cast<ATOM>(p.atom);
}

bool class_info(HINSTANCE inst, LPCSTR name, proto::class_info_rep& p) {
  if (!name) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return false;
  }
  proto::class_info_req q;
  class_name_args(name, q.name, q.atom);
  q.instance = value_of(inst ? inst : GetModuleHandleA(nullptr));
  return nt::call<Req::class_info>(q, p);
}

}  // namespace

// Null for an atom that was never registered here or was unregistered.
WNDPROC class_proc(ATOM atom) {
  std::lock_guard l(g_lock);
  auto it = g_procs.find(atom);
  return it == g_procs.end() ? nullptr : it->second;
}

}  // namespace user32

using namespace user32;

extern "C" {

ATOM WINAPI RegisterClassExA(const WNDCLASSEXA* wc) {
  if (!wc || wc->cbSize != sizeof(WNDCLASSEXA)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  return register_class(*wc);
}

ATOM WINAPI RegisterClassA(const WNDCLASSA* wc) {
  if (!wc) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  // The WNDCLASSA fields in WNDCLASSEXA order, with no small icon.
  WNDCLASSEXA ex{sizeof ex,        wc->style,        wc->lpfnWndProc,   wc->cbClsExtra,
                 wc->cbWndExtra,   wc->hInstance,    wc->hIcon,         wc->hCursor,
                 wc->hbrBackground, wc->lpszMenuName, wc->lpszClassName, nullptr};
  return register_class(ex);
}

BOOL WINAPI UnregisterClassA(LPCSTR name, HINSTANCE inst) {
  if (!name) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  proto::unregister_class_req q;
  class_name_args(name, q.name, q.atom);
  q.instance = value_of(inst ? inst : GetModuleHandleA(nullptr));
  proto::class_info_rep info;
  // The atom is looked up before unregistering, since the server can no longer find the class
  // afterwards. If the lookup fails, the local map is left alone.
  bool known = class_info(inst, name, info);
  if (!nt::call<Req::unregister_class>(q)) return FALSE;
  if (known) {
    std::lock_guard l(g_lock);
    g_procs.erase(static_cast<ATOM>(info.atom));
  }
  return TRUE;
}

BOOL WINAPI GetClassInfoExA(HINSTANCE inst, LPCSTR name, LPWNDCLASSEXA wc) {
  proto::class_info_rep p;
  if (!wc || !class_info(inst, name, p)) return FALSE;
  wc->style = p.style;
  // The procedure comes from the local map; the server holds only its value.
  wc->lpfnWndProc = class_proc(static_cast<ATOM>(p.atom));
  wc->cbClsExtra = static_cast<int>(p.cls_extra);
  wc->cbWndExtra = static_cast<int>(p.wnd_extra);
  wc->hInstance = pointer_of<HINSTANCE>(p.instance);
  wc->hIcon = pointer_of<HICON>(p.icon);
  wc->hCursor = pointer_of<HCURSOR>(p.cursor);
  wc->hbrBackground = pointer_of<HBRUSH>(p.background);
  wc->lpszMenuName = nullptr;  // the name's storage is the caller's, as registered
  wc->lpszClassName = name;
  wc->hIconSm = pointer_of<HICON>(p.icon_small);
  // The atom doubles as the result, so success is nonzero.
  return static_cast<BOOL>(p.atom);
}

BOOL WINAPI GetClassInfoA(HINSTANCE inst, LPCSTR name, LPWNDCLASSA wc) {
  WNDCLASSEXA ex{};
  ex.cbSize = sizeof ex;
  if (!wc || !GetClassInfoExA(inst, name, &ex)) return FALSE;
  *wc = WNDCLASSA{ex.style,   ex.lpfnWndProc, ex.cbClsExtra,    ex.cbWndExtra,    ex.hInstance,
                  ex.hIcon,   ex.hCursor,     ex.hbrBackground, ex.lpszMenuName, ex.lpszClassName};
  return TRUE;
}

int WINAPI GetClassNameA(HWND hwnd, LPSTR buf, int size) {
  auto info = window_info(hwnd);
  if (!info) return 0;
  if (!buf || size <= 0) {
    SetLastError(ERROR_INSUFFICIENT_BUFFER);
    return 0;
  }
  // Cuts to size-1 characters and returns the number copied: "Button" with size 4 gives "But" and
  // returns 3.
  size_t n = std::min(info->class_name.size(), static_cast<size_t>(size - 1));
  std::memcpy(buf, info->class_name.data(), n);
  buf[n] = 0;
  return static_cast<int>(n);
}

DWORD WINAPI GetClassLongA(HWND hwnd, int index) {
  auto info = window_info(hwnd);
  if (!info) return 0;
  // Style, module and procedure are answered from the window's own information and the local map.
  // Every other index asks the server by class name and instance.
  if (index == GCL_STYLE) return info->class_style;
  if (index == GCL_HMODULE) return info->instance;
  if (index == GCL_WNDPROC) {
    auto w = local_window(hwnd);
    // A window that local_window does not know gives 0.
    return w ? value_of(class_proc(w->atom)) : 0;
  }
  proto::class_info_req q;
  q.name = info->class_name;
  q.instance = info->instance;
  proto::class_info_rep p;
  if (!nt::call<Req::class_info>(q, p)) return 0;
  switch (index) {
    case GCW_ATOM: return p.atom;
    case GCL_CBWNDEXTRA: return p.wnd_extra;
    case GCL_CBCLSEXTRA: return p.cls_extra;
    case GCL_HICON: return p.icon;
    case GCL_HICONSM: return p.icon_small;
    case GCL_HCURSOR: return p.cursor;
    case GCL_HBRBACKGROUND: return p.background;
  }
  SetLastError(1413 /* ERROR_INVALID_INDEX */);
  return 0;
}

}  // extern "C"
