// modprobe: loads libraries by the commands on its command line and prints
// what the loader answered, one line per command, on its standard output.
//
//   load NAME        LoadLibraryA -> "#K" (K numbers distinct handles) or "fail ERR"
//   free K           FreeLibrary -> "1" or "0 ERR"
//   handle NAME      GetModuleHandleA -> "#K" or "none ERR"
//   path K           GetModuleFileNameA
//   proc K SYM       GetProcAddress -> "found" or "missing ERR"
//   where K          calls the library's modlib_where
//   string K ID      LoadStringA from the library's resources
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <string>
#include <vector>

#include "windows.h"

namespace {

std::vector<HMODULE> g_handles;

std::string name_of(HMODULE h) {
  for (size_t i = 0; i < g_handles.size(); ++i)
    if (g_handles[i] == h) return "#" + std::to_string(i);
  g_handles.push_back(h);
  return "#" + std::to_string(g_handles.size() - 1);
}

HMODULE handle(const char* k) {
  size_t i = strtoul(k, nullptr, 10);
  return i < g_handles.size() ? g_handles[i] : reinterpret_cast<HMODULE>(0x1234);
}

}  // namespace

int main(int argc, char** argv) {
  for (int i = 1; i < argc; ++i) {
    std::string c = argv[i];
    const char* a = i + 1 < argc ? argv[i + 1] : "";
    const char* b = i + 2 < argc ? argv[i + 2] : "";
    if (c == "load") {
      HMODULE h = LoadLibraryA(a);
      if (h)
        printf("load %s: %s\n", a, name_of(h).c_str());
      else
        printf("load %s: fail %lu\n", a, GetLastError());
      ++i;
    } else if (c == "free") {
      SetLastError(0);
      BOOL ok = FreeLibrary(handle(a));
      if (ok)
        printf("free %s: 1\n", a);
      else
        printf("free %s: 0 %lu\n", a, GetLastError());
      ++i;
    } else if (c == "handle") {
      HMODULE h = GetModuleHandleA(a);
      if (h)
        printf("handle %s: %s\n", a, name_of(h).c_str());
      else
        printf("handle %s: none %lu\n", a, GetLastError());
      ++i;
    } else if (c == "path") {
      char buf[MAX_PATH] = "";
      DWORD n = GetModuleFileNameA(handle(a), buf, sizeof buf);
      printf("path %s: %s\n", a, n ? buf : "-");
      ++i;
    } else if (c == "proc") {
      FARPROC p = GetProcAddress(handle(a), b);
      if (p)
        printf("proc %s: found\n", b);
      else
        printf("proc %s: missing %lu\n", b, GetLastError());
      i += 2;
    } else if (c == "where") {
      auto f = reinterpret_cast<int (*)(void)>(GetProcAddress(handle(a), "modlib_where"));
      printf("where %s: %d\n", a, f ? f() : -1);
      ++i;
    } else if (c == "string") {
      char buf[64] = "";
      int n = LoadStringA(handle(a), static_cast<UINT>(atoi(b)), buf, sizeof buf);
      printf("string %s: %d %s\n", b, n, buf);
      i += 2;
    }
    fflush(stdout);
  }
  return 0;
}
