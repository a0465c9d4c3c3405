// Handles, mutexes, sections and waits: kernel objects live in the session
// server; a section's memory is shared through a descriptor it hands out.
#define NOMINMAX
#include <sys/mman.h>
#include <unistd.h>

#include <map>
#include <mutex>

#include "files.h"
#include "nt.h"
#include "windows.h"

namespace {

using proto::Req;

// Handles travel to the session server as 32-bit values: the upper pointer bits are dropped here,
// and to_handle widens them back, so any value below 2^32 survives the round trip.
uint32_t handle_value(HANDLE h) { return static_cast<uint32_t>(reinterpret_cast<uintptr_t>(h)); }
HANDLE to_handle(uint32_t v) { return reinterpret_cast<HANDLE>(static_cast<uintptr_t>(v)); }

// One live view: the server's id for it, which unmap_view needs, and the byte count given to mmap,
// which munmap needs again at unmap time.
struct MappedView {
  uint32_t id;
  size_t length;
};
// Guards g_views, which maps each base address MapViewOfFile returned to its view; UnmapViewOfFile
// accepts only those exact addresses.
std::mutex g_views_lock;
std::map<const void*, MappedView> g_views;

}  // namespace

extern "C" {

DWORD WINAPI GetLastError(void) { return nt::last_error(); }
void WINAPI SetLastError(DWORD e) { nt::set_last_error(e); }

BOOL WINAPI CloseHandle(HANDLE h) {
  // Pseudo handles are checked before file handles and the server, so closing them always succeeds
  // and never reaches the server.
  if (h == GetCurrentProcess() || h == GetCurrentThread()) return TRUE;  // pseudo handles
  if (kernel32::is_file_handle(h)) return kernel32::close_file(h);
  if (!h || h == INVALID_HANDLE_VALUE) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  // Every value that gets this far is passed to the registry layer first, whether or not it names
  // a key; the server's answer then decides the result.
  nt::registry_key_closing(handle_value(h));
  return nt::call<Req::close_handle>({handle_value(h)});
}

HANDLE WINAPI CreateMutexA(LPSECURITY_ATTRIBUTES, BOOL initial, LPCSTR name) {
  proto::create_mutex_req q;
  q.name = name ? name : "";
  q.initial_owner = initial ? 1 : 0;
  proto::create_mutex_rep p;
  if (!nt::call<Req::create_mutex>(q, p)) return nullptr;
  // Success always sets the last error, to 0 for a new mutex, so a caller checking for
  // ERROR_ALREADY_EXISTS never sees a stale code.
  SetLastError(p.existed ? ERROR_ALREADY_EXISTS : 0);
  return to_handle(p.handle);
}

HANDLE WINAPI OpenMutexA(DWORD, BOOL, LPCSTR name) {
  if (!name) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  proto::open_mutex_rep p;
  if (!nt::call<Req::open_mutex>({name}, p)) return nullptr;
  return to_handle(p.handle);
}

BOOL WINAPI ReleaseMutex(HANDLE h) { return nt::call<Req::release_mutex>({handle_value(h)}); }

DWORD WINAPI WaitForMultipleObjects(DWORD count, const HANDLE* handles, BOOL all, DWORD ms) {
  // Rejected before any server call: zero handles, more than MAXIMUM_WAIT_OBJECTS, or a null
  // array.
  if (count == 0 || count > MAXIMUM_WAIT_OBJECTS || !handles) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return WAIT_FAILED;
  }
  proto::wait_req q;
  for (DWORD i = 0; i < count; ++i) q.handles.push_back(handle_value(handles[i]));
  q.wait_all = all ? 1 : 0;
  q.timeout_ms = ms;
  proto::wait_rep p;
  if (!nt::call<Req::wait>(q, p)) return WAIT_FAILED;
  // The server's result goes back unchanged; this code neither checks nor maps it.
  return p.result;
}

// A single handle is a wait on a list of one, with wait-all off.
DWORD WINAPI WaitForSingleObject(HANDLE h, DWORD ms) { return WaitForMultipleObjects(1, &h, FALSE, ms); }

void WINAPI Sleep(DWORD ms) {
  // Zero returns at once, without a server round trip; any other value is a wait on no handles
  // with only the timeout.
  if (ms == 0) return;
  proto::wait_req q;
  q.timeout_ms = ms;
  nt::call<Req::wait>(q);
}

HANDLE WINAPI CreateFileMappingA(HANDLE file, LPSECURITY_ATTRIBUTES, DWORD protect, DWORD high,
                                 DWORD low, LPCSTR name) {
  // Only sections backed by the paging file exist on this platform.
  if (file != INVALID_HANDLE_VALUE) {
    SetLastError(ERROR_NOT_SUPPORTED);
    return nullptr;
  }
  proto::create_section_req q;
  q.name = name ? name : "";
  // The 64-bit size joins the two halves: high 1 and low 0x1000 give 0x100001000 bytes.
  q.size = (static_cast<uint64_t>(high) << 32) | low;
  q.protect = protect;
  proto::create_section_rep p;
  if (!nt::call<Req::create_section>(q, p)) return nullptr;
  SetLastError(p.existed ? ERROR_ALREADY_EXISTS : 0);
  return to_handle(p.handle);
}

HANDLE WINAPI OpenFileMappingA(DWORD access, BOOL, LPCSTR name) {
  if (!name) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  proto::open_section_rep p;
  if (!nt::call<Req::open_section>({name, access}, p)) return nullptr;
  return to_handle(p.handle);
}

LPVOID WINAPI MapViewOfFile(HANDLE h, DWORD access, DWORD high, DWORD low, SIZE_T bytes) {
  proto::map_view_req q;
  q.handle = handle_value(h);
  q.offset = (static_cast<uint64_t>(high) << 32) | low;
  q.bytes = bytes;
  q.access = access;
  proto::map_view_rep p;
  // The raw status is kept so it can become the last error; 0 means success.
  uint32_t st = nt::channel().call<Req::map_view>(q, p);
  if (st != 0) {
    SetLastError(st);
    return nullptr;
  }
  // Zero bytes maps the rest of the section from the offset: a 0x10000-byte section viewed at
  // 0x4000 gives 0xC000 bytes.
  size_t length = bytes ? bytes : static_cast<size_t>(p.size - q.offset);
  // Writable only when the FILE_MAP_WRITE bit is set or the access is exactly FILE_MAP_ALL_ACCESS;
  // any other access maps read-only.
  int prot = (access & FILE_MAP_WRITE) || access == FILE_MAP_ALL_ACCESS ? PROT_READ | PROT_WRITE
                                                                        : PROT_READ;
  void* mem = p.memory >= 0 ? mmap(nullptr, length, prot, MAP_SHARED, p.memory,
                                   static_cast<off_t>(q.offset))
                            : MAP_FAILED;
  // The descriptor is closed whether or not mmap worked; a POSIX mapping stays valid after its
  // descriptor is closed.
  if (p.memory >= 0) ::close(p.memory);
  if (mem == MAP_FAILED) {
    // A failed or absent mapping releases the server's view, so no view outlives this call.
    nt::channel().call<Req::unmap_view>({p.view});
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return nullptr;
  }
  std::lock_guard l(g_views_lock);
  g_views[mem] = {p.view, length};
  return mem;
}

BOOL WINAPI UnmapViewOfFile(LPCVOID base) {
  MappedView v;
  {
    std::lock_guard l(g_views_lock);
    auto it = g_views.find(base);
    if (it == g_views.end()) {
      SetLastError(487 /* ERROR_INVALID_ADDRESS */);
      return FALSE;
    }
    v = it->second;
    g_views.erase(it);
  }
  // munmap runs after the lock is dropped, with the length recorded at map time; the server is
  // told last.
  munmap(const_cast<void*>(base), v.length);
  return nt::call<Req::unmap_view>({v.id});
}

void WINAPI GetSystemInfo(LPSYSTEM_INFO si) {
  if (!si) return;
  *si = SYSTEM_INFO{};
  // Fixed figures for one processor; every field not set here stays zero from the reset above.
  si->wProcessorArchitecture = PROCESSOR_ARCHITECTURE_INTEL;
  si->dwPageSize = 4096;
  si->lpMinimumApplicationAddress = reinterpret_cast<LPVOID>(0x00010000);
  si->lpMaximumApplicationAddress = reinterpret_cast<LPVOID>(0x7FFEFFFF);
  si->dwActiveProcessorMask = 1;
  si->dwNumberOfProcessors = 1;
  si->dwProcessorType = PROCESSOR_INTEL_PENTIUM;
  si->dwAllocationGranularity = 65536;
  si->wProcessorLevel = 6;
}

}  // extern "C"
