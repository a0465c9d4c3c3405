// The registry lives in the session server; these calls move values across
// and apply the Win32 buffer rules on this side.
#define NOMINMAX
#include <cstring>

#include "nt.h"
#include "windows.h"

namespace {

using proto::Req;

uint32_t key_value(HKEY k) { return static_cast<uint32_t>(reinterpret_cast<uintptr_t>(k)); }
HKEY to_key(uint32_t v) { return reinterpret_cast<HKEY>(static_cast<uintptr_t>(v)); }

template <Req R>
LONG reg_call(const typename proto::Traits<R>::request& q, typename proto::Traits<R>::reply& p) {
  return static_cast<LONG>(nt::channel().call<R>(q, p));
}

}  // namespace

extern "C" {

LONG WINAPI RegOpenKeyExA(HKEY key, LPCSTR sub, DWORD, REGSAM access, PHKEY result) {
  if (!result) return ERROR_INVALID_PARAMETER;
  proto::reg_open_rep p;
  LONG st = reg_call<Req::reg_open>({key_value(key), sub ? sub : "", access}, p);
  *result = st == 0 ? to_key(p.hkey) : nullptr;
  return st;
}

LONG WINAPI RegOpenKeyA(HKEY key, LPCSTR sub, PHKEY result) {
  return RegOpenKeyExA(key, sub, 0, KEY_ALL_ACCESS, result);
}

LONG WINAPI RegCreateKeyExA(HKEY key, LPCSTR sub, DWORD, LPSTR, DWORD options, REGSAM access,
                            LPSECURITY_ATTRIBUTES, PHKEY result, LPDWORD disposition) {
  if (!result || !sub) return ERROR_INVALID_PARAMETER;
  proto::reg_create_rep p;
  LONG st = reg_call<Req::reg_create>({key_value(key), sub, options, access}, p);
  *result = st == 0 ? to_key(p.hkey) : nullptr;
  if (st == 0 && disposition) *disposition = p.disposition;
  return st;
}

LONG WINAPI RegCreateKeyA(HKEY key, LPCSTR sub, PHKEY result) {
  return RegCreateKeyExA(key, sub ? sub : "", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, result,
                         nullptr);
}

LONG WINAPI RegQueryValueExA(HKEY key, LPCSTR name, LPDWORD reserved, LPDWORD type, LPBYTE data,
                             LPDWORD cb) {
  if (reserved || (data && !cb)) return ERROR_INVALID_PARAMETER;
  proto::reg_query_value_rep p;
  LONG st = reg_call<Req::reg_query_value>({key_value(key), name ? name : ""}, p);
  if (st != 0) {
    if (cb && !data) *cb = 0;
    return st;
  }
  // The size is read before the type is written: a caller may pass one DWORD for both.
  DWORD avail = cb ? *cb : 0;
  if (type) *type = p.type;
  DWORD size = static_cast<DWORD>(p.data.size());
  // A string stored without its terminator is read with one.
  bool terminate = (p.type == REG_SZ || p.type == REG_EXPAND_SZ) && size && p.data.back() != 0;
  DWORD need = terminate ? size + 1 : size;
  if (!cb) return ERROR_SUCCESS;
  *cb = need;
  if (!data) return ERROR_SUCCESS;
  if (avail < need) return ERROR_MORE_DATA;
  if (size) std::memcpy(data, p.data.data(), size);
  if (terminate) data[size] = 0;
  return ERROR_SUCCESS;
}

LONG WINAPI RegSetValueExA(HKEY key, LPCSTR name, DWORD, DWORD type, const BYTE* data, DWORD cb) {
  if (!data && cb) return ERROR_INVALID_PARAMETER;
  proto::reg_set_value_req q;
  q.hkey = key_value(key);
  q.name = name ? name : "";
  q.type = type;
  if (cb) q.data.assign(data, data + cb);
  proto::reg_set_value_rep p;
  return reg_call<Req::reg_set_value>(q, p);
}

LONG WINAPI RegDeleteValueA(HKEY key, LPCSTR name) {
  proto::reg_delete_value_rep p;
  return reg_call<Req::reg_delete_value>({key_value(key), name ? name : ""}, p);
}

LONG WINAPI RegDeleteKeyA(HKEY key, LPCSTR sub) {
  if (!sub) return ERROR_INVALID_PARAMETER;
  proto::reg_delete_key_rep p;
  return reg_call<Req::reg_delete_key>({key_value(key), sub}, p);
}

LONG WINAPI RegEnumKeyExA(HKEY key, DWORD index, LPSTR name, LPDWORD cch, LPDWORD, LPSTR cls,
                          LPDWORD cch_class, PFILETIME written) {
  if (!name || !cch) return ERROR_INVALID_PARAMETER;
  proto::reg_enum_key_rep p;
  LONG st = reg_call<Req::reg_enum_key>({key_value(key), index}, p);
  if (st != 0) return st;
  if (*cch <= p.name.size()) return ERROR_MORE_DATA;
  std::memcpy(name, p.name.c_str(), p.name.size() + 1);
  *cch = static_cast<DWORD>(p.name.size());
  if (cls && cch_class && *cch_class) cls[0] = 0;
  if (cch_class) *cch_class = 0;
  if (written) *written = FILETIME{};
  return ERROR_SUCCESS;
}

LONG WINAPI RegEnumValueA(HKEY key, DWORD index, LPSTR name, LPDWORD cch, LPDWORD, LPDWORD type,
                          LPBYTE data, LPDWORD cb) {
  if (!name || !cch || (data && !cb)) return ERROR_INVALID_PARAMETER;
  proto::reg_enum_value_rep p;
  LONG st = reg_call<Req::reg_enum_value>({key_value(key), index}, p);
  if (st != 0) return st;
  if (*cch <= p.name.size()) return ERROR_MORE_DATA;
  std::memcpy(name, p.name.c_str(), p.name.size() + 1);
  *cch = static_cast<DWORD>(p.name.size());
  if (type) *type = p.type;
  if (cb) {
    DWORD size = static_cast<DWORD>(p.data.size());
    if (data && *cb < size) {
      *cb = size;
      return ERROR_MORE_DATA;
    }
    if (data && size) std::memcpy(data, p.data.data(), size);
    *cb = size;
  }
  return ERROR_SUCCESS;
}

LONG WINAPI RegCloseKey(HKEY key) {
  proto::reg_close_rep p;
  return reg_call<Req::reg_close>({key_value(key)}, p);
}

}  // extern "C"
