// Process identity, modules, time, directories, files, profile strings,
// locale, strings, debug output and local memory.
#define NOMINMAX
#include <pthread.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>

#include "locales.h"
#include "nt.h"
#include "profile.h"
#include "windows.h"

namespace {

using proto::Req;


// Copies `s` as the Windows "get a string into a buffer" calls do: the
// length without the terminator when it fits, else the size needed with it.
DWORD copy_out(const std::string& s, LPSTR buf, DWORD size) {
  // With no buffer or too small a buffer, nothing is written and the size needed including the
  // terminator is returned. For example, for "C:\WINDOWS" with size 10 it returns 11; with size 11
  // it copies and returns 10.
  if (!buf || size <= s.size()) return static_cast<DWORD>(s.size() + 1);
  std::memcpy(buf, s.c_str(), s.size() + 1);
  return static_cast<DWORD>(s.size());
}

// Serves the directory and file-name calls below. EEXIST maps to ERROR_ALREADY_EXISTS, the code
// CreateDirectoryA reports. Errno values not listed, EISDIR among them, become ERROR_GEN_FAILURE.
DWORD errno_to_win32(int e) {
  switch (e) {
    case ENOENT: return ERROR_FILE_NOT_FOUND;
    case ENOTDIR: return ERROR_PATH_NOT_FOUND;
    case EEXIST: return ERROR_ALREADY_EXISTS;
    case EACCES:
    case EPERM:
    case EROFS: return ERROR_ACCESS_DENIED;
    case ENAMETOOLONG: return ERROR_FILENAME_EXCED_RANGE;
    case ENOSPC: return 112; /* ERROR_DISK_FULL */
    case ENOTEMPTY: return ERROR_DIR_NOT_EMPTY;
    default: return ERROR_GEN_FAILURE;
  }
}

// A thread's id is asked of the kernel once: the message calls want it on
// every message. The thread that forks becomes a new one in the child.
thread_local DWORD t_thread_id = 0;
// Initializing this constant registers the child handler during static initialization, before any
// call can cache an id.
const int g_forget_thread_id_on_fork = pthread_atfork(nullptr, nullptr, [] { t_thread_id = 0; });

}  // namespace

extern "C" {

DWORD WINAPI GetCurrentProcessId(void) { return nt::process().pid; }
DWORD WINAPI GetCurrentThreadId(void) {
  // Stays zero until first asked; each thread then keeps its own kernel thread id.
  if (!t_thread_id) t_thread_id = static_cast<DWORD>(syscall(SYS_gettid));
  return t_thread_id;
}
// A constant pseudo-handle; nothing is allocated and nothing needs closing.
HANDLE WINAPI GetCurrentProcess(void) { return reinterpret_cast<HANDLE>(-1); }

void WINAPI ExitProcess(UINT code) {
  // Flushes every stdio stream before exit, which also runs the atexit handlers.
  std::fflush(nullptr);
  std::exit(static_cast<int>(code));
}

LPSTR WINAPI GetCommandLineA(void) {
  // Copied once on first call so every caller gets the same pointer, valid for the life of the
  // process.
  static std::string line = nt::process().cmdline;
  return line.data();
}

void WINAPI GetStartupInfoA(LPSTARTUPINFOA si) {
  if (!si) return;
  *si = STARTUPINFOA{};
  si->cb = sizeof *si;
}

// GetModuleFileNameA and GetModuleHandleA live with the loader, in module.cpp.

DWORD WINAPI GetTickCount(void) {
  proto::machine_info_rep p;
  // The session server's clock, cut to 32 bits. It returns 0 when the request fails.
  if (!nt::call<Req::machine_info>({}, p)) return 0;
  return static_cast<DWORD>(p.now_ms);
}

// The performance counter is the host's monotonic clock in microseconds: it
// measures real time even while the machine's clock is manual.
BOOL WINAPI QueryPerformanceCounter(LARGE_INTEGER* counter) {
  if (!counter) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  timespec ts;
  clock_gettime(CLOCK_MONOTONIC, &ts);
  // Seconds times a million plus nanoseconds divided by 1000. For example, 2 s and 500000000 ns
  // give 2500000. This matches the frequency of 1000000 returned below.
  counter->QuadPart = static_cast<LONGLONG>(ts.tv_sec) * 1000000 + ts.tv_nsec / 1000;
  return TRUE;
}

BOOL WINAPI QueryPerformanceFrequency(LARGE_INTEGER* frequency) {
  if (!frequency) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  frequency->QuadPart = 1000000;
  return TRUE;
}

static void fill_time(LPSYSTEMTIME st, bool local) {
  if (!st) return;
  timespec ts;
  clock_gettime(CLOCK_REALTIME, &ts);
  tm t;
  if (local)
    localtime_r(&ts.tv_sec, &t);
  else
    gmtime_r(&ts.tv_sec, &t);
  // tm counts years from 1900 and months from 0, and SYSTEMTIME counts from 1.
  st->wYear = static_cast<WORD>(t.tm_year + 1900);
  st->wMonth = static_cast<WORD>(t.tm_mon + 1);
  st->wDayOfWeek = static_cast<WORD>(t.tm_wday);
  st->wDay = static_cast<WORD>(t.tm_mday);
  st->wHour = static_cast<WORD>(t.tm_hour);
  st->wMinute = static_cast<WORD>(t.tm_min);
  st->wSecond = static_cast<WORD>(t.tm_sec);
  // Taken from the same clock reading, so the milliseconds agree with the seconds.
  st->wMilliseconds = static_cast<WORD>(ts.tv_nsec / 1000000);
}
void WINAPI GetLocalTime(LPSYSTEMTIME st) { fill_time(st, true); }
void WINAPI GetSystemTime(LPSYSTEMTIME st) { fill_time(st, false); }

// ---- directories and files ---------------------------------------------------

UINT WINAPI GetWindowsDirectoryA(LPSTR buf, UINT size) {
  return copy_out(nt::process().windows_dir, buf, size);
}

UINT WINAPI GetSystemDirectoryA(LPSTR buf, UINT size) {
  return copy_out(nt::process().windows_dir + "\\system32", buf, size);
}

DWORD WINAPI GetCurrentDirectoryA(DWORD size, LPSTR buf) {
  // Takes its arguments in the reverse order of the other directory calls, as Windows does, and
  // passes them on to copy_out in the order copy_out expects.
  return copy_out(nt::current_directory(), buf, size);
}

BOOL WINAPI SetCurrentDirectoryA(LPCSTR path) {
  if (!path) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  return nt::set_current_directory(path);
}

BOOL WINAPI CreateDirectoryA(LPCSTR path, LPSECURITY_ATTRIBUTES) {
  if (!path) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  auto host = nt::host_path(path);
  if (!host) return FALSE;
  if (mkdir(host->c_str(), 0755) != 0) {
    // On mkdir, ENOENT means a parent folder is missing, so it becomes ERROR_PATH_NOT_FOUND.
    SetLastError(errno == ENOENT ? ERROR_PATH_NOT_FOUND : errno_to_win32(errno));
    return FALSE;
  }
  return TRUE;
}

BOOL WINAPI RemoveDirectoryA(LPCSTR path) {
  auto host = path ? nt::host_path(path) : std::nullopt;
  if (!host) return FALSE;
  if (rmdir(host->c_str()) != 0) {
    SetLastError(errno_to_win32(errno));
    return FALSE;
  }
  return TRUE;
}

DWORD WINAPI GetFileAttributesA(LPCSTR path) {
  auto host = path ? nt::host_path(path) : std::nullopt;
  struct stat st;
  if (!host) return INVALID_FILE_ATTRIBUTES;
  if (stat(host->c_str(), &st) != 0) {
    SetLastError(errno_to_win32(errno));
    return INVALID_FILE_ATTRIBUTES;
  }
  if (S_ISDIR(st.st_mode)) return FILE_ATTRIBUTE_DIRECTORY;
  // Reports one of three values only: a folder, or a file that is writable (archive) or not
  // (read-only).
  return access(host->c_str(), W_OK) == 0 ? FILE_ATTRIBUTE_ARCHIVE : FILE_ATTRIBUTE_READONLY;
}

BOOL WINAPI DeleteFileA(LPCSTR path) {
  auto host = path ? nt::host_path(path) : std::nullopt;
  if (!host) return FALSE;
  struct stat st;
  // Checked first because unlink of a folder fails with EISDIR, which errno_to_win32 would report
  // as ERROR_GEN_FAILURE.
  if (stat(host->c_str(), &st) == 0 && S_ISDIR(st.st_mode)) {
    SetLastError(ERROR_ACCESS_DENIED);
    return FALSE;
  }
  if (unlink(host->c_str()) != 0) {
    SetLastError(errno_to_win32(errno));
    return FALSE;
  }
  return TRUE;
}

DWORD WINAPI GetFullPathNameA(LPCSTR name, DWORD size, LPSTR buf, LPSTR* file_part) {
  if (!name) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  auto full = nt::full_path(name);
  if (!full) return 0;
  DWORD n = copy_out(*full, buf, size);
  // file_part is set only when the path was copied. A path ending in a backslash gives null.
  if (file_part && n < size) {
    char* slash = std::strrchr(buf, '\\');
    *file_part = slash && slash[1] ? slash + 1 : nullptr;
  }
  return n;
}

// ---- profile strings -----------------------------------------------------------

DWORD WINAPI GetPrivateProfileStringA(LPCSTR section, LPCSTR key, LPCSTR def, LPSTR out,
                                      DWORD size, LPCSTR file) {
  if (!out) return 0;
  std::string name = file ? file : "win.ini";
  // A bare file name lives in the Windows folder.
  if (name.find_first_of("\\/:") == std::string::npos)
    name = nt::process().windows_dir + "\\" + name;
  std::string text;
  // The last error is kept across host_path and the read, so a missing file leaves it unchanged.
  // An unreadable file leaves text empty, and the default is then used.
  DWORD saved = GetLastError();
  if (auto host = nt::host_path(name)) {
    std::ifstream f(*host, std::ios::binary);
    if (f) {
      std::ostringstream s;
      s << f.rdbuf();
      text = s.str();
    }
  }
  SetLastError(saved);
  return rtl::profile_get_string(text, section, key, def, out, size);
}

UINT WINAPI GetPrivateProfileIntA(LPCSTR section, LPCSTR key, INT def, LPCSTR file) {
  if (!file) return 0;  // unlike the string call, no win.ini stands in
  char buf[64];
  // Any empty value gives def. strtol stops at the first non-digit, so "12abc" gives 12 and "abc"
  // gives 0.
  if (GetPrivateProfileStringA(section, key, "", buf, sizeof buf, file) == 0 || !key)
    return static_cast<UINT>(def);
  return static_cast<UINT>(std::strtol(buf, nullptr, 10));
}

// ---- locale ---------------------------------------------------------------------

int WINAPI GetLocaleInfoA(LCID lcid, LCTYPE type, LPSTR data, int size) {
  proto::machine_info_rep m;
  if (!nt::call<Req::machine_info>({}, m)) return 0;
  // The two default ids and 0 all resolve to the machine locale that the session server reports.
  bool system = (lcid & 0xFFFF) == LOCALE_SYSTEM_DEFAULT || (lcid & 0xFFFF) == LOCALE_USER_DEFAULT ||
                lcid == 0;
  LCID id = system ? m.locale : (lcid & 0xFFFF);
  const rtl::LocaleInfo* info = rtl::find_locale(id);
  char buf[128];
  std::string value;
  // LOCALE_NOUSEROVERRIDE is masked off because it changes nothing here.
  switch (type & ~LOCALE_NOUSEROVERRIDE) {
    case LOCALE_ICOUNTRY:
      // The country code comes from the server only for the machine's own locale; other locales
      // use the table's entry.
      value = system && m.locale == id ? m.country : (info ? info->country_code : "");
      break;
    case LOCALE_ILANGUAGE:
      // Four hex digits, so 1033 gives "0409".
      std::snprintf(buf, sizeof buf, "%04x", static_cast<unsigned>(id));
      value = buf;
      break;
    case LOCALE_IDEFAULTANSICODEPAGE:
      value = std::to_string(info ? info->ansi_code_page : 1252);
      break;
    case LOCALE_SENGLANGUAGE:
    case LOCALE_SLANGUAGE:
    case LOCALE_SCOUNTRY:
      value = info ? info->english_name : "";
      break;
    default:
      SetLastError(ERROR_INVALID_FLAGS);
      return 0;
  }
  // An id the table does not know fails here, unless the value came from the server or the id
  // itself.
  if (!info && value.empty()) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  // Unlike copy_out, the count returned here includes the terminator.
  int need = static_cast<int>(value.size()) + 1;
  if (size == 0) return need;
  if (!data || size < need) {
    SetLastError(ERROR_INSUFFICIENT_BUFFER);
    return 0;
  }
  std::memcpy(data, value.c_str(), static_cast<size_t>(need));
  return need;
}

LCID WINAPI GetSystemDefaultLCID(void) {
  proto::machine_info_rep m;
  // Falls back to 1033 when the server cannot be reached.
  return nt::call<Req::machine_info>({}, m) ? m.locale : 1033;
}
LCID WINAPI GetUserDefaultLCID(void) { return GetSystemDefaultLCID(); }
// Keeps the low 16 bits of the locale id.
LANGID WINAPI GetSystemDefaultLangID(void) { return static_cast<LANGID>(GetSystemDefaultLCID()); }
LANGID WINAPI GetUserDefaultLangID(void) { return GetSystemDefaultLangID(); }
LANGID WINAPI GetUserDefaultUILanguage(void) {
  proto::machine_info_rep m;
  return static_cast<LANGID>(nt::call<Req::machine_info>({}, m) ? m.ui_language : 1033);
}
LANGID WINAPI GetSystemDefaultUILanguage(void) { return GetUserDefaultUILanguage(); }
UINT WINAPI GetACP(void) {
  const rtl::LocaleInfo* info = rtl::find_locale(GetSystemDefaultLCID());
  // Falls back to 1252 for a locale the table does not know.
  return info ? info->ansi_code_page : 1252;
}

// ---- strings ----------------------------------------------------------------------

int WINAPI lstrlenA(LPCSTR s) { return s ? static_cast<int>(std::strlen(s)) : 0; }
LPSTR WINAPI lstrcpyA(LPSTR d, LPCSTR s) {
  if (!d || !s) return nullptr;
  return std::strcpy(d, s);
}
LPSTR WINAPI lstrcpynA(LPSTR d, LPCSTR s, int n) {
  // Null pointers or n <= 0 leave d untouched.
  if (!d || !s || n <= 0) return d;
  int i = 0;
  // Copies at most n - 1 characters and always terminates. For example, n = 4 with "hello" gives
  // "hel".
  for (; i < n - 1 && s[i]; ++i) d[i] = s[i];
  d[i] = 0;
  return d;
}
LPSTR WINAPI lstrcatA(LPSTR d, LPCSTR s) {
  if (!d || !s) return nullptr;
  return std::strcat(d, s);
}
int WINAPI lstrcmpA(LPCSTR a, LPCSTR b) {
  int r = std::strcmp(a ? a : "", b ? b : "");
  // Turns strcmp's result into -1, 0 or 1; a null string compares as empty.
  return r < 0 ? -1 : r > 0;
}
int WINAPI lstrcmpiA(LPCSTR a, LPCSTR b) {
  int r = strcasecmp(a ? a : "", b ? b : "");
  return r < 0 ? -1 : r > 0;
}

// ---- debug output -------------------------------------------------------------------

void WINAPI OutputDebugStringA(LPCSTR text) {
  if (!text) return;
  // Sent with post, so no reply is read.
  nt::post<Req::debug_output>({text});
}

// ---- memory -----------------------------------------------------------------------------
// Every block is fixed: the handle is the pointer.

HLOCAL WINAPI LocalAlloc(UINT flags, SIZE_T bytes) {
  // A request for zero bytes allocates one byte, so success always returns a non-null pointer.
  void* p = (flags & LMEM_ZEROINIT) ? std::calloc(1, bytes ? bytes : 1) : std::malloc(bytes ? bytes : 1);
  if (!p) SetLastError(ERROR_NOT_ENOUGH_MEMORY);
  return p;
}
HLOCAL WINAPI LocalFree(HLOCAL h) {
  std::free(h);
  // Returns null, which Windows callers read as success.
  return nullptr;
}
HGLOBAL WINAPI GlobalAlloc(UINT flags, SIZE_T bytes) { return LocalAlloc(flags, bytes); }
HGLOBAL WINAPI GlobalFree(HGLOBAL h) { return LocalFree(h); }
// Returns the handle itself, since each handle is already the block's address.
LPVOID WINAPI GlobalLock(HGLOBAL h) { return h; }
BOOL WINAPI GlobalUnlock(HGLOBAL) { return TRUE; }

// ---- arithmetic --------------------------------------------------------------------------

// a * b / c in 64 bits, rounded half away from zero; -1 when c is 0 or the
// result does not fit, as Windows returns.
int WINAPI MulDiv(int a, int b, int c) {
  if (c == 0) return -1;
  // The product is formed in 64 bits, so it cannot overflow before the division.
  long long n = static_cast<long long>(a) * b;
  long long d = c;
  // Moves the sign of c onto n, so the rounding below only divides by a positive d.
  if (d < 0) {
    n = -n;
    d = -d;
  }
  // Adds half of d before dividing, on the magnitude. For example, 7 / 2 gives 4, -7 / 2 gives -4,
  // and (7, 1, -2) also gives -4.
  long long q = n >= 0 ? (n + d / 2) / d : -((-n + d / 2) / d);
  if (q > INT32_MAX || q < INT32_MIN) return -1;
  return static_cast<int>(q);
}

}  // extern "C"
