// Modules: LoadLibraryA and friends over the host's dynamic loader.
//
// A DLL of the machine is one of our ELF shared libraries put at a Windows
// path (the machine's install links it there under its Windows name, e.g.
// C:\WINDOWS\system32\setupapi.dll). A module handle is the library's load
// address, so procedure addresses keep the same offset from it in every
// process that loads the same file. Our own platform DLLs (kernel32,
// user32 ...) are found as lib<name>.so when the machine has no file of that
// name: the one already mapped into the process, else the one beside us.
#define NOMINMAX
#include <dlfcn.h>
#include <link.h>
#include <strings.h>
#include <sys/stat.h>

#include <cstring>
#include <filesystem>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "ascii.h"
#include "exports.h"
#include "nt.h"
#include "rsrc.h"
#include "windows.h"

namespace {

const HMODULE kExeModule = reinterpret_cast<HMODULE>(0x00400000);
constexpr DWORD kErrorDllInitFailed = 1114;
constexpr DWORD kDllProcessDetach = 0, kDllProcessAttach = 1;

using DllEntry = BOOL(WINAPI*)(HINSTANCE, DWORD, LPVOID);

struct Module {
  HMODULE handle = nullptr;
  void* dl = nullptr;
  std::string win_path;  // as GetModuleFileNameA reports it
  int refs = 0;
  bool pinned = false;  // mapped by the host loader with the program: never unloaded
  const desk_export_directory_v1* exports = nullptr;  // from its .def; null: its dynamic symbols
};

// DllMain may load or free other libraries, hence recursive.
std::recursive_mutex g_lock;
std::vector<Module>& modules() {
  static std::vector<Module> m;
  return m;
}

std::string_view base_name(std::string_view path) {
  auto slash = path.find_last_of("\\/");
  return slash == std::string_view::npos ? path : path.substr(slash + 1);
}

std::string dir_of(std::string_view path) {
  auto slash = path.find_last_of('\\');
  return std::string(slash == std::string_view::npos ? std::string_view{} : path.substr(0, slash));
}

// A name without an extension means ".dll"; a trailing dot means none at all.
std::string with_extension(std::string name) {
  std::string_view base = base_name(name);
  if (!base.empty() && base.back() == '.') {
    name.pop_back();
    return name;
  }
  if (base.find('.') == std::string_view::npos) name += ".dll";
  return name;
}

Module* find_by_handle(HMODULE h) {
  for (auto& m : modules())
    if (m.handle == h) return &m;
  return nullptr;
}

Module* find_by_name(std::string_view name) {
  bool has_path = name.find_first_of("\\/:") != std::string_view::npos;
  for (auto& m : modules())
    if (has_path ? rtl::iequals(m.win_path, name) : rtl::iequals(base_name(m.win_path), name)) return &m;
  return nullptr;
}

HMODULE base_of(void* dl) {
  link_map* lm = nullptr;
  if (dlinfo(dl, RTLD_DI_LINKMAP, &lm) != 0 || !lm || !lm->l_addr) return nullptr;
  return reinterpret_cast<HMODULE>(lm->l_addr);
}

// dlsym on a handle searches the library's dependencies too; Windows only
// gives a module's own exports.
void* own_symbol(void* dl, const char* name) {
  void* sym = dlsym(dl, name);
  if (!sym) return nullptr;
  link_map* lm = nullptr;
  Dl_info info;
  void* extra = nullptr;
  if (dlinfo(dl, RTLD_DI_LINKMAP, &lm) != 0 || !dladdr1(sym, &info, &extra, RTLD_DL_LINKMAP) ||
      extra != lm)
    return nullptr;
  return sym;
}

// The export table generated from a library's .def file, if it has one.
const desk_export_directory_v1* export_table(void* dl) {
  auto* t = static_cast<const desk_export_directory_v1*>(own_symbol(dl, exports::kDirectorySymbol));
  if (!t || t->magic != exports::kMagic || t->version != 1) return nullptr;
  return t;
}

// A library with an export table has the entry point the table names (it is
// no export); any other has its exported DllMain, if any.
DllEntry entry_point(const Module& m) {
  if (m.exports) return reinterpret_cast<DllEntry>(const_cast<void*>(m.exports->entry_point));
  return reinterpret_cast<DllEntry>(own_symbol(m.dl, "DllMain"));
}

// A procedure of a module by name (exact case, as on Windows) or by ordinal.
void* find_export(const Module& m, LPCSTR name) {
  if (!m.exports) return IS_INTRESOURCE(name) ? nullptr : own_symbol(m.dl, name);
  for (uint32_t i = 0; i < m.exports->count; ++i) {
    const desk_export_entry& e = m.exports->entries[i];
    if (IS_INTRESOURCE(name) ? e.ordinal == LOWORD(reinterpret_cast<uintptr_t>(name))
                             : e.name && std::strcmp(e.name, name) == 0)
      return const_cast<void*>(e.address);
  }
  return nullptr;
}

// The host file of a Windows path, matching the file name without regard
// to case as Windows does; nullopt when there is no such regular file.
std::optional<std::pair<std::string, std::string>> find_file(const std::string& win_path) {
  std::string dir = dir_of(win_path);
  std::string_view name = base_name(win_path);
  DWORD saved = nt::last_error();
  auto host_dir = nt::host_path(dir.empty() ? std::string("\\") : dir);
  nt::set_last_error(saved);
  if (!host_dir) return std::nullopt;
  std::error_code ec;
  for (std::filesystem::directory_iterator it(*host_dir, ec), end; !ec && it != end; it.increment(ec)) {
    std::string entry = it->path().filename().string();
    if (!rtl::iequals(entry, name)) continue;
    struct stat st;
    if (stat(it->path().c_str(), &st) != 0 || !S_ISREG(st.st_mode)) continue;
    return std::make_pair(dir + "\\" + entry, it->path().string());
  }
  return std::nullopt;
}

// Where a bare name is looked for, in order: the program's folder, the
// system folder, the Windows folder, then the current directory.
std::vector<std::string> search_dirs() {
  const auto& p = nt::process();
  return {dir_of(p.module), p.windows_dir + "\\system32", p.windows_dir, nt::current_directory()};
}

// One of our own platform libraries under its Windows name ("user32.dll").
void* open_platform_library(std::string_view dll_name) {
  std::string_view stem = dll_name;
  if (stem.size() > 4 && rtl::iequals(stem.substr(stem.size() - 4), ".dll")) stem.remove_suffix(4);
  std::string so = "lib";
  for (char c : stem) so += static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
  so += ".so";
  if (so.find('/') != std::string::npos) return nullptr;
  if (void* dl = dlopen(so.c_str(), RTLD_NOW | RTLD_NOLOAD)) return dl;
  Dl_info self;
  if (!dladdr(reinterpret_cast<void*>(&open_platform_library), &self) || !self.dli_fname) return nullptr;
  std::string beside = std::filesystem::path(self.dli_fname).parent_path() / so;
  return dlopen(beside.c_str(), RTLD_NOW | RTLD_LOCAL);
}

// Takes ownership of one dlopen reference of `dl`.
HMODULE adopt(void* dl, std::string win_path, bool pinned) {
  HMODULE h = base_of(dl);
  if (!h) {
    dlclose(dl);
    nt::set_last_error(ERROR_BAD_EXE_FORMAT);
    return nullptr;
  }
  if (Module* m = find_by_handle(h)) {
    dlclose(dl);  // the table holds one reference per module
    ++m->refs;
    return h;
  }
  modules().push_back({h, dl, std::move(win_path), 1, pinned, export_table(dl)});
  rsrc::register_module(h, dl);
  if (DllEntry entry = entry_point(modules().back())) {
    if (!entry(reinterpret_cast<HINSTANCE>(h), kDllProcessAttach, nullptr)) {
      entry(reinterpret_cast<HINSTANCE>(h), kDllProcessDetach, nullptr);
      rsrc::unregister_module(h);
      std::erase_if(modules(), [h](const Module& m) { return m.handle == h; });
      if (!pinned) dlclose(dl);
      nt::set_last_error(kErrorDllInitFailed);
      return nullptr;
    }
  }
  return h;
}

struct PhdrSearch {
  std::string_view dll_name;
  std::string so_name;
  std::string found;
};

// A library the host loader mapped with the program, under its Windows name.
HMODULE find_mapped(std::string_view dll_name) {
  PhdrSearch s{dll_name, {}, {}};
  std::string_view stem = dll_name.substr(0, dll_name.rfind('.'));
  s.so_name = "lib" + std::string(stem) + ".so";
  dl_iterate_phdr(
      [](dl_phdr_info* info, size_t, void* data) {
        auto* s = static_cast<PhdrSearch*>(data);
        if (!info->dlpi_name || !*info->dlpi_name) return 0;
        std::string_view base = base_name(info->dlpi_name);
        if (rtl::iequals(base, s->dll_name) || rtl::iequals(base, s->so_name)) {
          s->found = info->dlpi_name;
          return 1;
        }
        return 0;
      },
      &s);
  if (s.found.empty()) return nullptr;
  void* dl = dlopen(s.found.c_str(), RTLD_NOW | RTLD_NOLOAD);
  if (!dl) return nullptr;
  HMODULE h = adopt(dl, nt::process().windows_dir + "\\system32\\" + std::string(dll_name), true);
  if (Module* m = find_by_handle(h)) m->refs = 0;  // found, not loaded: no reference taken
  return h;
}

}  // namespace

std::string exports::name_of(HMODULE module, const void* proc) {
  std::lock_guard g(g_lock);
  const Module* m = find_by_handle(module);
  if (m && m->exports) {
    for (uint32_t i = 0; i < m->exports->count; ++i) {
      const desk_export_entry& e = m->exports->entries[i];
      if (e.address == proc && e.name) return e.name;
    }
    return {};
  }
  Dl_info info;
  if (dladdr(proc, &info) && info.dli_sname && info.dli_saddr == proc) return info.dli_sname;
  return {};
}

extern "C" {

HMODULE WINAPI LoadLibraryA(LPCSTR file) {
  if (!file || !*file) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  std::lock_guard g(g_lock);
  std::string name = with_extension(file);
  bool has_path = name.find_first_of("\\/:") != std::string::npos;
  if (!has_path) {
    // A module of that name already loaded is the one given, as on Windows.
    if (Module* m = find_by_name(name)) {
      ++m->refs;
      return m->handle;
    }
    const std::string& exe = nt::process().module;
    if (rtl::iequals(base_name(exe), name)) return kExeModule;
  }
  std::optional<std::pair<std::string, std::string>> found;
  if (has_path) {
    if (auto full = nt::full_path(name)) found = find_file(*full);
  } else {
    for (const std::string& dir : search_dirs())
      if ((found = find_file(dir + "\\" + name))) break;
  }
  if (found) {
    void* dl = dlopen(found->second.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!dl) {
      SetLastError(ERROR_BAD_EXE_FORMAT);
      return nullptr;
    }
    return adopt(dl, found->first, false);
  }
  if (!has_path) {
    if (void* dl = open_platform_library(name))
      return adopt(dl, nt::process().windows_dir + "\\system32\\" + name, true);
  }
  SetLastError(ERROR_MOD_NOT_FOUND);
  return nullptr;
}

BOOL WINAPI FreeLibrary(HMODULE module) {
  if (module == kExeModule) return TRUE;
  std::unique_lock g(g_lock);
  Module* m = find_by_handle(module);
  if (!m || m->refs <= 0) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  if (--m->refs > 0 || m->pinned) return TRUE;
  void* dl = m->dl;
  if (DllEntry entry = entry_point(*m))
    entry(reinterpret_cast<HINSTANCE>(module), kDllProcessDetach, nullptr);
  rsrc::unregister_module(module);
  std::erase_if(modules(), [module](const Module& x) { return x.handle == module; });
  dlclose(dl);
  return TRUE;
}

FARPROC WINAPI GetProcAddress(HMODULE module, LPCSTR name) {
  // Ordinals come from a library's export table; a program has none.
  if (!name || (IS_INTRESOURCE(name) && (!module || module == kExeModule))) {
    SetLastError(ERROR_PROC_NOT_FOUND);
    return nullptr;
  }
  void* sym = nullptr;
  if (!module || module == kExeModule) {
    void* self = dlopen(nullptr, RTLD_NOW);
    sym = self ? own_symbol(self, name) : nullptr;
    if (self) dlclose(self);
  } else {
    std::lock_guard g(g_lock);
    Module* m = find_by_handle(module);
    if (!m) {
      SetLastError(ERROR_MOD_NOT_FOUND);
      return nullptr;
    }
    sym = find_export(*m, name);
  }
  if (!sym) SetLastError(ERROR_PROC_NOT_FOUND);
  return reinterpret_cast<FARPROC>(sym);
}

HMODULE WINAPI GetModuleHandleA(LPCSTR name) {
  if (!name) return kExeModule;
  const std::string& exe = nt::process().module;
  std::string want = name;
  if (base_name(want).find('.') == std::string_view::npos) {
    // The program answers to its name without the extension too.
    if (rtl::iequals(base_name(exe), want + ".exe") || rtl::iequals(exe, want + ".exe")) return kExeModule;
  }
  if (rtl::iequals(base_name(exe), want) || rtl::iequals(exe, want)) return kExeModule;
  want = with_extension(want);
  std::lock_guard g(g_lock);
  if (Module* m = find_by_name(want)) return m->handle;
  if (want.find_first_of("\\/:") == std::string::npos)
    if (HMODULE h = find_mapped(want)) return h;
  SetLastError(ERROR_MOD_NOT_FOUND);
  return nullptr;
}

DWORD WINAPI GetModuleFileNameA(HMODULE module, LPSTR buf, DWORD size) {
  std::string path;
  if (!module || module == kExeModule) {
    path = nt::process().module;
  } else {
    std::lock_guard g(g_lock);
    Module* m = find_by_handle(module);
    if (!m) {
      SetLastError(ERROR_MOD_NOT_FOUND);
      return 0;
    }
    path = m->win_path;
  }
  if (!buf || size == 0) return 0;
  // As on Windows XP: a path that does not fit is cut to the buffer, unterminated.
  if (path.size() >= size) {
    std::memcpy(buf, path.data(), size);
    SetLastError(ERROR_INSUFFICIENT_BUFFER);
    return size;
  }
  std::memcpy(buf, path.c_str(), path.size() + 1);
  return static_cast<DWORD>(path.size());
}

}  // extern "C"
