/*
 * PathFileExistsA maps the path to a host path and stats it, keeping the caller's last error;
 * StrToIntA reads null as 0.
 */
#define NOMINMAX
#include "shlwapi.h"

#include <sys/stat.h>

#include "crt.h"
#include "nt.h"
#include "windows.h"

extern "C" {

BOOL WINAPI PathFileExistsA(LPCSTR path) {
  if (!path || !*path) return FALSE;
  DWORD saved = nt::last_error();
  auto host = nt::host_path(path);
  nt::set_last_error(saved);
  struct stat st;
  return host && stat(host->c_str(), &st) == 0;
}

int WINAPI StrToIntA(LPCSTR s) { return s ? rtl::str_to_int(s) : 0; }

}  // extern "C"
