// The shell: the notification area (kept by the session server, which plays
// the shell), special folders as item id lists, and starting programs.
#define NOMINMAX
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "nt.h"
#include "shellapi.h"
#include "shlobj.h"

namespace {

using proto::Req;

uint32_t hv(const void* h) { return static_cast<uint32_t>(reinterpret_cast<uintptr_t>(h)); }

// Splits a parameter string as a program's command line is split: blanks
// separate, double quotes group.
std::vector<std::string> split_args(const char* s) {
  std::vector<std::string> out;
  if (!s) return out;
  std::string cur;
  bool quoted = false, have = false;
  for (; *s; ++s) {
    char c = *s;
    if (c == '"') {
      quoted = !quoted;
      have = true;
    } else if ((c == ' ' || c == '\t') && !quoted) {
      if (have) out.push_back(cur);
      cur.clear();
      have = false;
    } else {
      cur += c;
      have = true;
    }
  }
  if (have) out.push_back(cur);
  return out;
}

std::string folder_path(int csidl) {
  const std::string& windows = nt::process().windows_dir;
  switch (csidl & 0xFF) {
    case CSIDL_WINDOWS: return windows;
    case CSIDL_SYSTEM: return windows + "\\system32";
    case CSIDL_PROGRAM_FILES: return "C:\\Program Files";
  }
  return {};
}

}  // namespace

extern "C" {

BOOL WINAPI Shell_NotifyIconA(DWORD message, PNOTIFYICONDATAA data) {
  if (!data || (data->cbSize != NOTIFYICONDATAA_V1_SIZE && data->cbSize < sizeof(NOTIFYICONDATAA)) ||
      message > NIM_DELETE) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  proto::tray_notify_req q;
  q.op = message;
  q.hwnd = hv(data->hWnd);
  q.id = data->uID;
  if (message != NIM_DELETE) {
    q.flags = data->uFlags & (NIF_MESSAGE | NIF_ICON | NIF_TIP);
    q.callback = data->uCallbackMessage;
    q.icon = hv(data->hIcon);
    // The tooltip field holds its terminator too: 127 characters, or 63 in the first form.
    size_t field = data->cbSize == NOTIFYICONDATAA_V1_SIZE ? 64 : sizeof data->szTip;
    if (q.flags & NIF_TIP) q.tip.assign(data->szTip, strnlen(data->szTip, field - 1));
  }
  return nt::call<Req::tray_notify>(q);
}

HRESULT WINAPI SHGetSpecialFolderLocation(HWND, int csidl, LPITEMIDLIST* out) {
  if (!out) return E_INVALIDARG;
  *out = nullptr;
  std::string path = folder_path(csidl);
  if (path.empty()) return E_INVALIDARG;
  // One item holding the folder's path, then the terminating empty item.
  // Allocated as CoTaskMemAlloc does, so CoTaskMemFree and ILFree both free it.
  size_t item = 2 + path.size() + 1;
  auto* p = static_cast<BYTE*>(std::malloc(item + 2));
  if (!p) return E_OUTOFMEMORY;
  USHORT cb = static_cast<USHORT>(item);
  std::memcpy(p, &cb, 2);
  std::memcpy(p + 2, path.c_str(), path.size() + 1);
  p[item] = p[item + 1] = 0;
  *out = reinterpret_cast<LPITEMIDLIST>(p);
  return S_OK;
}

BOOL WINAPI SHGetPathFromIDListA(LPCITEMIDLIST pidl, LPSTR path) {
  if (!path) return FALSE;
  path[0] = 0;
  if (!pidl) return FALSE;
  auto* p = reinterpret_cast<const BYTE*>(pidl);
  USHORT cb;
  std::memcpy(&cb, p, 2);
  if (cb <= 3) return FALSE;  // the desktop or a list not made here: no file system path
  size_t n = strnlen(reinterpret_cast<const char*>(p + 2), cb - 2);
  if (n >= MAX_PATH) return FALSE;
  std::memcpy(path, p + 2, n);
  path[n] = 0;
  return TRUE;
}

void WINAPI ILFree(LPITEMIDLIST pidl) { std::free(pidl); }

HINSTANCE WINAPI ShellExecuteA(HWND, LPCSTR verb, LPCSTR file, LPCSTR params, LPCSTR dir, INT) {
  auto result = [](uintptr_t v) { return reinterpret_cast<HINSTANCE>(v); };
  if (!file || !*file) return result(SE_ERR_FNF);
  if (verb && *verb && lstrcmpiA(verb, "open") != 0) return result(SE_ERR_NOASSOC);
  auto full = nt::full_path(file);
  if (!full) return result(SE_ERR_PNF);
  proto::run_req q;
  q.image = *full;
  q.args = split_args(params);
  if (dir && *dir) {
    auto d = nt::full_path(dir);
    if (!d) return result(SE_ERR_PNF);
    q.cwd = *d;
  }
  proto::run_rep p;
  if (uint32_t st = nt::channel().call<Req::run>(q, p)) {
    SetLastError(st);
    switch (st) {
      case ERROR_FILE_NOT_FOUND: return result(SE_ERR_FNF);
      case ERROR_PATH_NOT_FOUND: return result(SE_ERR_PNF);
      case ERROR_ACCESS_DENIED: return result(SE_ERR_ACCESSDENIED);
      case ERROR_BAD_EXE_FORMAT: return result(11 /* ERROR_BAD_FORMAT */);
    }
    return result(SE_ERR_NOASSOC);
  }
  return result(42);  // any value above 32 means started
}

}  // extern "C"
