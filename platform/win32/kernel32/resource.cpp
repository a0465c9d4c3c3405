// Resources: the directories rc generates, found in the program (by the
// symbol it exports) and in registered libraries; the language fallback.
#define NOMINMAX
#include <dlfcn.h>
#include <link.h>

#include <cstring>
#include <map>
#include <mutex>
#include <vector>

#include "rsrc.h"
#include "windows.h"

namespace {

const HMODULE kExeModule = reinterpret_cast<HMODULE>(0x00400000);

const desk_resource_directory_v1* valid(const void* sym) {
  auto* d = static_cast<const desk_resource_directory_v1*>(sym);
  if (!d || d->magic != rsrc::kMagic || d->version != 1) return nullptr;
  return d;
}

// The program's own directory. dlsym on the program's handle searches its
// libraries too, so the symbol found must belong to the program itself.
const desk_resource_directory_v1* program_directory() {
  static const desk_resource_directory_v1* dir = [] () -> const desk_resource_directory_v1* {
    void* self = dlopen(nullptr, RTLD_NOW);
    if (!self) return nullptr;
    const desk_resource_directory_v1* found = nullptr;
    void* sym = dlsym(self, rsrc::kDirectorySymbol);
    link_map* self_map = nullptr;
    Dl_info info;
    void* extra = nullptr;
    if (sym && dlinfo(self, RTLD_DI_LINKMAP, &self_map) == 0 &&
        dladdr1(sym, &info, &extra, RTLD_DL_LINKMAP) && extra == self_map)
      found = valid(sym);
    dlclose(self);
    return found;
  }();
  return dir;
}

std::mutex g_lock;
std::map<HMODULE, const desk_resource_directory_v1*>& libraries() {
  static std::map<HMODULE, const desk_resource_directory_v1*> m;
  return m;
}

// Null with the last error set when the module is unknown or has no resources.
const desk_resource_directory_v1* directory_of(HMODULE module) {
  if (!module || module == kExeModule) {
    const desk_resource_directory_v1* d = program_directory();
    if (!d) SetLastError(ERROR_RESOURCE_DATA_NOT_FOUND);
    return d;
  }
  std::lock_guard<std::mutex> g(g_lock);
  auto it = libraries().find(module);
  if (it == libraries().end()) {
    SetLastError(ERROR_INVALID_HANDLE);
    return nullptr;
  }
  return it->second;
}

// A type or name as the caller gave it: an ordinal, "#number" or a name.
struct Key {
  bool is_number = false;
  uint16_t number = 0;
  const char* text = nullptr;

  explicit Key(LPCSTR s) {
    if (IS_INTRESOURCE(s)) {
      is_number = true;
      number = static_cast<uint16_t>(reinterpret_cast<ULONG_PTR>(s));
      return;
    }
    if (s[0] == '#' && s[1]) {
      unsigned long v = 0;
      const char* p = s + 1;
      for (; *p >= '0' && *p <= '9' && v <= 0xFFFF; ++p) v = v * 10 + (*p - '0');
      if (!*p && v <= 0xFFFF) {
        is_number = true;
        number = static_cast<uint16_t>(v);
        return;
      }
    }
    text = s;
  }

  bool matches(uint16_t ordinal, const char16_t* name) const {
    if (is_number) return !name && ordinal == number;
    if (!name) return false;
    // Names are stored upper-case; the caller's may be in any case.
    const char* t = text;
    for (; *name && *t; ++name, ++t) {
      unsigned char c = static_cast<unsigned char>(*t);
      if (c >= 'a' && c <= 'z') c = static_cast<unsigned char>(c - 'a' + 'A');
      if (*name != c) return false;
    }
    return !*name && !*t;
  }
};

const desk_resource_entry* choose(const std::vector<const desk_resource_entry*>& c, LANGID want) {
  auto first = [&](auto pred) -> const desk_resource_entry* {
    for (auto* e : c)
      if (pred(e->language)) return e;
    return nullptr;
  };
  WORD primary = PRIMARYLANGID(want);
  if (auto* e = first([&](WORD l) { return l == want; })) return e;
  if (primary != LANG_NEUTRAL) {
    if (auto* e = first([&](WORD l) { return l == MAKELANGID(primary, SUBLANG_DEFAULT); })) return e;
    if (auto* e = first([&](WORD l) { return PRIMARYLANGID(l) == primary; })) return e;
  }
  if (auto* e = first([](WORD l) { return l == 0; })) return e;
  if (auto* e = first([](WORD l) { return PRIMARYLANGID(l) == LANG_NEUTRAL; })) return e;
  if (auto* e = first([](WORD l) { return l == 1033; })) return e;
  return c.front();
}

}  // namespace

namespace rsrc {

const desk_resource_entry* find(HMODULE module, LPCSTR type, LPCSTR name, LANGID language) {
  if (!type || !name) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  const desk_resource_directory_v1* dir = directory_of(module);
  if (!dir) return nullptr;
  Key tk(type), nk(name);
  bool type_seen = false;
  std::vector<const desk_resource_entry*> candidates;
  for (uint32_t i = 0; i < dir->count; ++i) {
    const desk_resource_entry* e = &dir->entries[i];
    if (!tk.matches(e->type, e->type_name)) continue;
    type_seen = true;
    if (nk.matches(e->name, e->name_name)) candidates.push_back(e);
  }
  if (candidates.empty()) {
    SetLastError(type_seen ? ERROR_RESOURCE_NAME_NOT_FOUND : ERROR_RESOURCE_TYPE_NOT_FOUND);
    return nullptr;
  }
  if (PRIMARYLANGID(language) == LANG_NEUTRAL) language = GetUserDefaultUILanguage();
  return choose(candidates, language);
}

const desk_resource_entry* entry(HMODULE module, HRSRC handle) {
  const desk_resource_directory_v1* dir = directory_of(module);
  if (!dir) return nullptr;
  auto* e = reinterpret_cast<const desk_resource_entry*>(handle);
  // Only a pointer to one of the module's own entries is a valid handle.
  uintptr_t base = reinterpret_cast<uintptr_t>(dir->entries), p = reinterpret_cast<uintptr_t>(e);
  if (!e || p < base || p >= base + dir->count * sizeof *e || (p - base) % sizeof *e) {
    SetLastError(ERROR_INVALID_HANDLE);
    return nullptr;
  }
  return e;
}

bool register_module(HMODULE module, void* dl_handle) {
  if (!module || module == kExeModule || !dl_handle) return false;
  const desk_resource_directory_v1* d = valid(dlsym(dl_handle, kDirectorySymbol));
  if (!d) return false;
  std::lock_guard<std::mutex> g(g_lock);
  libraries()[module] = d;
  return true;
}

void unregister_module(HMODULE module) {
  std::lock_guard<std::mutex> g(g_lock);
  libraries().erase(module);
}

}  // namespace rsrc

extern "C" {

HRSRC WINAPI FindResourceExA(HMODULE module, LPCSTR type, LPCSTR name, WORD language) {
  return reinterpret_cast<HRSRC>(const_cast<desk_resource_entry*>(rsrc::find(module, type, name, language)));
}

HRSRC WINAPI FindResourceA(HMODULE module, LPCSTR name, LPCSTR type) {
  return FindResourceExA(module, type, name, MAKELANGID(LANG_NEUTRAL, SUBLANG_NEUTRAL));
}

HGLOBAL WINAPI LoadResource(HMODULE module, HRSRC res) {
  const desk_resource_entry* e = rsrc::entry(module, res);
  // Resources are read-only data of the module, as on Windows.
  return e ? const_cast<unsigned char*>(e->data) : nullptr;
}

LPVOID WINAPI LockResource(HGLOBAL data) { return data; }

DWORD WINAPI SizeofResource(HMODULE module, HRSRC res) {
  const desk_resource_entry* e = rsrc::entry(module, res);
  return e ? e->size : 0;
}

// Resources live as long as their module; there is nothing to free.
BOOL WINAPI FreeResource(HGLOBAL) { return FALSE; }

}  // extern "C"
