// The registry lives in the session server; these calls move values across
// and apply the Win32 buffer rules on this side.
#define NOMINMAX
#include <algorithm>
#include <cstring>

#include "nt.h"
#include "windows.h"

namespace {

using proto::Req;

// Handles cross the channel as 32-bit numbers: key_value keeps the low 32 bits of the HKEY, and
// to_key widens such a number back into a handle.
uint32_t key_value(HKEY k) { return static_cast<uint32_t>(reinterpret_cast<uintptr_t>(k)); }
HKEY to_key(uint32_t v) { return reinterpret_cast<HKEY>(static_cast<uintptr_t>(v)); }

// Sends a request of kind R over nt::channel(), fills the reply, and returns the channel's status
// as a Win32 code; every caller here treats 0 as success.
template <Req R>
LONG reg_call(const typename proto::Traits<R>::request& q, typename proto::Traits<R>::reply& p) {
  return static_cast<LONG>(nt::channel().call<R>(q, p));
}

}  // namespace

extern "C" {

// A null subkey is sent as an empty name. On failure *result is set to null. On success the new
// handle is reported to nt::registry_key_opened, and RegCloseKey later checks it with
// nt::registry_key_closing.
LONG WINAPI RegOpenKeyExA(HKEY key, LPCSTR sub, DWORD, REGSAM access, PHKEY result) {
  if (!result) return ERROR_INVALID_PARAMETER;
  proto::reg_open_rep p;
  LONG st = reg_call<Req::reg_open>({key_value(key), sub ? sub : "", access}, p);
  *result = st == 0 ? to_key(p.hkey) : nullptr;
  if (st == 0) nt::registry_key_opened(p.hkey);
  return st;
}

// The short form always asks for KEY_ALL_ACCESS, with no options.
LONG WINAPI RegOpenKeyA(HKEY key, LPCSTR sub, PHKEY result) {
  return RegOpenKeyExA(key, sub, 0, KEY_ALL_ACCESS, result);
}

// Unlike the open call, a null subkey is refused here. The disposition is written only when the
// call succeeds.
LONG WINAPI RegCreateKeyExA(HKEY key, LPCSTR sub, DWORD, LPSTR, DWORD options, REGSAM access,
                            LPSECURITY_ATTRIBUTES, PHKEY result, LPDWORD disposition) {
  if (!result || !sub) return ERROR_INVALID_PARAMETER;
  proto::reg_create_rep p;
  LONG st = reg_call<Req::reg_create>({key_value(key), sub, options, access}, p);
  *result = st == 0 ? to_key(p.hkey) : nullptr;
  if (st == 0) nt::registry_key_opened(p.hkey);
  if (st == 0 && disposition) *disposition = p.disposition;
  return st;
}

// Maps a null subkey to an empty name, so the Ex call's null check does not reject it.
LONG WINAPI RegCreateKeyA(HKEY key, LPCSTR sub, PHKEY result) {
  return RegCreateKeyExA(key, sub ? sub : "", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, result,
                         nullptr);
}

// Worked case: a REG_SZ stored as the three bytes "abc" has size 3 and need 4. With *cb 3 and a
// buffer, *cb becomes 4 and ERROR_MORE_DATA is returned. With *cb 4, the three bytes are copied
// and data[3] is set to 0.
LONG WINAPI RegQueryValueExA(HKEY key, LPCSTR name, LPDWORD reserved, LPDWORD type, LPBYTE data,
                             LPDWORD cb) {
  if (reserved || (data && !cb)) return ERROR_INVALID_PARAMETER;
  proto::reg_query_value_rep p;
  LONG st = reg_call<Req::reg_query_value>({key_value(key), name ? name : ""}, p);
  // Only a size query with no buffer has its count cleared on failure; when a buffer was given,
  // *cb is left as it was.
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
  // Without a count only the type is returned, so no data is copied.
  if (!cb) return ERROR_SUCCESS;
  *cb = need;
  if (!data) return ERROR_SUCCESS;
  // *cb already holds the size needed, so the caller can grow its buffer and call again.
  if (avail < need) return ERROR_MORE_DATA;
  if (size) std::memcpy(data, p.data.data(), size);
  if (terminate) data[size] = 0;
  return ERROR_SUCCESS;
}

// The bytes are copied into the request only when cb is nonzero; a zero cb stores an empty value
// even if data is null.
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

// A null name is sent as an empty one.
LONG WINAPI RegDeleteValueA(HKEY key, LPCSTR name) {
  proto::reg_delete_value_rep p;
  return reg_call<Req::reg_delete_value>({key_value(key), name ? name : ""}, p);
}

LONG WINAPI RegDeleteKeyA(HKEY key, LPCSTR sub) {
  if (!sub) return ERROR_INVALID_PARAMETER;
  proto::reg_delete_key_rep p;
  return reg_call<Req::reg_delete_key>({key_value(key), sub}, p);
}

// *cch counts characters including the terminator on input and excluding it on output. A
// 5-character name needs *cch of at least 6; with 5 the call returns ERROR_MORE_DATA and leaves
// *cch unchanged. The class is always empty and the write time is zero.
LONG WINAPI RegEnumKeyExA(HKEY key, DWORD index, LPSTR name, LPDWORD cch, LPDWORD, LPSTR cls,
                          LPDWORD cch_class, PFILETIME written) {
  if (!name || !cch) return ERROR_INVALID_PARAMETER;
  proto::reg_enum_key_rep p;
  LONG st = reg_call<Req::reg_enum_key>({key_value(key), index}, p);
  if (st != 0) return st;
  if (*cch <= p.name.size()) return ERROR_MORE_DATA;
  std::memcpy(name, p.name.c_str(), p.name.size() + 1);
  *cch = static_cast<DWORD>(p.name.size());
  // The class buffer is terminated only when it has room for the terminator.
  if (cls && cch_class && *cch_class) cls[0] = 0;
  if (cch_class) *cch_class = 0;
  if (written) *written = FILETIME{};
  return ERROR_SUCCESS;
}

// Unlike RegQueryValueExA, no terminator is added to strings. A count without a buffer only
// reports the size. A buffer that is too small gets the needed size in *cb and ERROR_MORE_DATA.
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

// Handles in the predefined range need no closing. Any other handle must be known to
// nt::registry_key_closing, and the close goes out through nt::post, whose result is not waited
// for here.
LONG WINAPI RegCloseKey(HKEY key) {
  uint32_t k = key_value(key);
  if (k >= proto::kFirstPredefinedKey && k <= proto::kLastPredefinedKey) return ERROR_SUCCESS;
  if (!nt::registry_key_closing(k)) return ERROR_INVALID_HANDLE;
  nt::post<Req::reg_close>({k});
  return ERROR_SUCCESS;
}

// The counts come from asking for index 0, 1, 2… until ERROR_NO_MORE_ITEMS. For subkeys "a", "bcd"
// and "ef", indexes 0 to 3 are asked, giving 3 subkeys and a longest name of 3. Any other error
// returns before any output is written.
LONG WINAPI RegQueryInfoKeyA(HKEY key, LPSTR cls, LPDWORD cch_class, LPDWORD reserved, LPDWORD subkeys,
                             LPDWORD max_subkey, LPDWORD max_class, LPDWORD values, LPDWORD max_value_name,
                             LPDWORD max_value, LPDWORD security, PFILETIME written) {
  if (reserved || (cls && !cch_class)) return ERROR_INVALID_PARAMETER;
  // Counted by walking the key: the figures of one moment, as Windows gives.
  DWORD n_keys = 0, n_values = 0, long_key = 0, long_name = 0, long_data = 0;
  for (;; ++n_keys) {
    proto::reg_enum_key_rep p;
    LONG st = reg_call<Req::reg_enum_key>({key_value(key), n_keys}, p);
    if (st == ERROR_NO_MORE_ITEMS) break;
    if (st != 0) return st;
    long_key = std::max(long_key, static_cast<DWORD>(p.name.size()));
  }
  for (;; ++n_values) {
    proto::reg_enum_value_rep p;
    LONG st = reg_call<Req::reg_enum_value>({key_value(key), n_values}, p);
    if (st == ERROR_NO_MORE_ITEMS) break;
    if (st != 0) return st;
    long_name = std::max(long_name, static_cast<DWORD>(p.name.size()));
    long_data = std::max(long_data, static_cast<DWORD>(p.data.size()));
  }
  // Keys have no class here: an empty one.
  if (cls) {
    // A class buffer of size zero cannot hold even the terminator.
    if (*cch_class == 0) return ERROR_MORE_DATA;
    cls[0] = 0;
  }
  if (cch_class) *cch_class = 0;
  if (subkeys) *subkeys = n_keys;
  if (max_subkey) *max_subkey = long_key;
  if (max_class) *max_class = 0;
  if (values) *values = n_values;
  if (max_value_name) *max_value_name = long_name;
  if (max_value) *max_value = long_data;
  if (security) *security = 0;
  if (written) *written = FILETIME{};
  return ERROR_SUCCESS;
}

// The size goes through a copy, because this form takes it by value and must not see it changed.
LONG WINAPI RegEnumKeyA(HKEY key, DWORD index, LPSTR name, DWORD cch) {
  DWORD n = cch;
  return RegEnumKeyExA(key, index, name, &n, nullptr, nullptr, nullptr, nullptr);
}

// The key has no default value when this returns not-found, which still proves the handle is good;
// any other error, such as a bad handle, is passed on.
LONG WINAPI RegFlushKey(HKEY key) {
  // The server keeps every change it acknowledged; flushing only checks the key.
  proto::reg_query_value_rep p;
  LONG st = reg_call<Req::reg_query_value>({key_value(key), ""}, p);
  return st == ERROR_FILE_NOT_FOUND ? ERROR_SUCCESS : st;
}

// The default value of a subkey, as a string: a key without one reads as "".
LONG WINAPI RegQueryValueA(HKEY key, LPCSTR sub, LPSTR data, PLONG cb) {
  if (data && !cb) return ERROR_INVALID_PARAMETER;
  HKEY target = key;
  bool opened = sub && *sub;
  if (opened) {
    if (LONG st = RegOpenKeyExA(key, sub, 0, KEY_QUERY_VALUE, &target)) return st;
  }
  // size is the DWORD count that the Ex call reads and writes, copied back into *cb at the end.
  DWORD type = 0, size = cb ? static_cast<DWORD>(*cb) : 0;
  LONG st = RegQueryValueExA(target, "", nullptr, &type, reinterpret_cast<LPBYTE>(data), cb ? &size : nullptr);
  if (st == ERROR_FILE_NOT_FOUND) {
    // No default value: an empty string.
    st = ERROR_SUCCESS;
    size = 1;
    if (data) {
      if (*cb < 1)
        st = ERROR_MORE_DATA;
      else
        data[0] = 0;
    }
  } else if ((st == ERROR_SUCCESS || st == ERROR_MORE_DATA) && type != REG_SZ && type != REG_EXPAND_SZ) {
    st = ERROR_INVALID_DATA;
  }
  if (cb && (st == ERROR_SUCCESS || st == ERROR_MORE_DATA)) *cb = static_cast<LONG>(size);
  // The subkey opened above is closed on every path after its open succeeded.
  if (opened) RegCloseKey(target);
  return st;
}

// Sets the default value of a subkey (made when missing) to a string; the
// size given is not used, the string's own length is.
LONG WINAPI RegSetValueA(HKEY key, LPCSTR sub, DWORD type, LPCSTR data, DWORD) {
  // Only REG_SZ is accepted, and a missing subkey is created with KEY_SET_VALUE.
  if (type != REG_SZ || !data) return ERROR_INVALID_PARAMETER;
  HKEY target = key;
  bool opened = sub && *sub;
  if (opened) {
    if (LONG st = RegCreateKeyExA(key, sub, 0, nullptr, 0, KEY_SET_VALUE, nullptr, &target, nullptr)) return st;
  }
  // The length includes the terminator: "hi" is stored as 3 bytes.
  LONG st = RegSetValueExA(target, "", 0, REG_SZ, reinterpret_cast<const BYTE*>(data),
                           static_cast<DWORD>(std::strlen(data) + 1));
  if (opened) RegCloseKey(target);
  return st;
}

}  // extern "C"
