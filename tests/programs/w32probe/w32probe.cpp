// w32probe: performs the Win32 calls named on its command line, one after the
// other, and prints what each returned. System tests run it inside a machine
// to make things happen in another process. A plain Windows console program.
//
//   w32probe VERB ARGS... [VERB ARGS...]...
//
// Every verb takes a fixed number of arguments (see kVerbs). Keys are written
// "HKLM\Sub\Key" (HKLM, HKCU, HKCR, HKU or the long names); the part after
// the root is passed to the API exactly as given. Data is printed with bytes
// outside printable ASCII as \xNN.
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <map>
#include <string>

#include "shlwapi.h"
#include "windows.h"
#include "mmsystem.h"

namespace {

std::map<std::string, HANDLE> g_objects;  // named sections and mutexes this process holds

void print_escaped(const BYTE* data, DWORD size) {
  for (DWORD i = 0; i < size; ++i) {
    BYTE c = data[i];
    if (c >= 0x20 && c < 0x7F && c != '\\')
      putchar(c);
    else
      printf("\\x%02x", c);
  }
}

bool split_key(const char* path, HKEY& root, const char*& rest) {
  static const struct {
    const char* name;
    HKEY key;
  } roots[] = {
      {"HKLM", HKEY_LOCAL_MACHINE}, {"HKEY_LOCAL_MACHINE", HKEY_LOCAL_MACHINE},
      {"HKCU", HKEY_CURRENT_USER},  {"HKEY_CURRENT_USER", HKEY_CURRENT_USER},
      {"HKCR", HKEY_CLASSES_ROOT},  {"HKEY_CLASSES_ROOT", HKEY_CLASSES_ROOT},
      {"HKU", HKEY_USERS},          {"HKEY_USERS", HKEY_USERS},
  };
  const char* sep = strchr(path, '\\');
  std::string head(path, sep ? static_cast<size_t>(sep - path) : strlen(path));
  for (const auto& r : roots) {
    if (lstrcmpiA(head.c_str(), r.name) == 0) {
      root = r.key;
      rest = sep ? sep + 1 : "";
      return true;
    }
  }
  printf("bad key %s\n", path);
  return false;
}

// Opens KEY for a verb. 0: open. Otherwise the verb's exit code plus one:
// 2 for a bad root (exit 1), 1 when the open failed and "open=STATUS" was
// printed (exit 0).
int open_for_verb(const char* path, REGSAM access, HKEY& key) {
  HKEY root;
  const char* sub;
  if (!split_key(path, root, sub)) return 2;
  LONG st = RegOpenKeyExA(root, sub, 0, access, &key);
  if (st == ERROR_SUCCESS) return 0;
  printf("open=%ld\n", st);
  return 1;
}

// ---- registry ---------------------------------------------------------------

// reg-open KEY ACCESS: RegOpenKeyExA with the access mask (hex) given.
int reg_open(char** a) {
  HKEY root, key;
  const char* sub;
  if (!split_key(a[0], root, sub)) return 1;
  LONG st = RegOpenKeyExA(root, sub, 0, strtoul(a[1], nullptr, 16), &key);
  printf("status=%ld\n", st);
  if (st == ERROR_SUCCESS) RegCloseKey(key);
  return 0;
}

// reg-hold KEY: opens the key and keeps its handle until the process ends.
int reg_hold(char** a) {
  HKEY root, key;
  const char* sub;
  if (!split_key(a[0], root, sub)) return 1;
  LONG st = RegOpenKeyExA(root, sub, 0, KEY_READ, &key);
  printf("status=%ld\n", st);
  return 0;
}

// reg-close KEY: what closing answers for an open key, the same key again,
// a predefined key and a key closed with CloseHandle; and what the server
// says of a closed key.
int reg_close(char** a) {
  HKEY root, key, other;
  const char* sub;
  if (!split_key(a[0], root, sub)) return 1;
  if (RegOpenKeyExA(root, sub, 0, KEY_READ, &key) != ERROR_SUCCESS ||
      RegOpenKeyExA(root, sub, 0, KEY_READ, &other) != ERROR_SUCCESS)
    return 1;
  LONG first = RegCloseKey(key);
  LONG again = RegCloseKey(key);
  DWORD size = 0;
  LONG query = RegQueryValueExA(key, "", nullptr, nullptr, nullptr, &size);
  BOOL closed = CloseHandle(other);
  printf("status=%ld again=%ld query=%ld predefined=%ld closehandle=%d then=%ld\n", first, again,
         query, RegCloseKey(HKEY_LOCAL_MACHINE), closed, RegCloseKey(other));
  return 0;
}

// reg-get KEY VALUE SIZE: RegQueryValueExA with a SIZE-byte buffer; SIZE
// "null" passes no buffer but a size, "nosize" neither.
int reg_get(char** a) {
  HKEY key;
  LONG st;
  if (int rc = open_for_verb(a[0], KEY_READ, key)) return rc - 1;
  bool no_buffer = strcmp(a[2], "null") == 0, no_size = strcmp(a[2], "nosize") == 0;
  DWORD size = no_buffer || no_size ? 0 : strtoul(a[2], nullptr, 10);
  BYTE* buf = no_buffer || no_size ? nullptr : static_cast<BYTE*>(malloc(size + 1));
  DWORD type = 0xDEAD;
  st = RegQueryValueExA(key, a[1], nullptr, &type, buf, no_size ? nullptr : &size);
  printf("status=%ld type=%lu", st, type);
  if (!no_size) printf(" size=%lu", size);
  if (st == ERROR_SUCCESS && buf) {
    printf(" data=");
    print_escaped(buf, size);
  }
  printf("\n");
  free(buf);
  RegCloseKey(key);
  return 0;
}

// reg-set KEY VALUE TYPE DATA: TYPE sz, expand_sz, dword (decimal), binary
// (hex digits) or multi_sz (strings separated by '|').
int reg_set(char** a) {
  HKEY root, key;
  const char* sub;
  if (!split_key(a[0], root, sub)) return 1;
  std::string data;
  DWORD type;
  if (strcmp(a[2], "sz") == 0 || strcmp(a[2], "expand_sz") == 0) {
    type = a[2][0] == 's' ? REG_SZ : REG_EXPAND_SZ;
    data.assign(a[3], strlen(a[3]) + 1);
  } else if (strcmp(a[2], "dword") == 0) {
    type = REG_DWORD;
    DWORD v = strtoul(a[3], nullptr, 10);
    data.assign(reinterpret_cast<const char*>(&v), sizeof v);
  } else if (strcmp(a[2], "binary") == 0) {
    type = REG_BINARY;
    for (const char* p = a[3]; p[0] && p[1]; p += 2) {
      char byte[3] = {p[0], p[1], 0};
      data += static_cast<char>(strtoul(byte, nullptr, 16));
    }
  } else if (strcmp(a[2], "multi_sz") == 0) {
    type = REG_MULTI_SZ;
    data = a[3];
    for (char& c : data)
      if (c == '|') c = '\0';
    data.append(2, '\0');
  } else {
    printf("bad type %s\n", a[2]);
    return 1;
  }
  LONG st = RegCreateKeyExA(root, sub, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr);
  if (st != ERROR_SUCCESS) {
    printf("create=%ld\n", st);
    return 0;
  }
  st = RegSetValueExA(key, a[1], 0, type, reinterpret_cast<const BYTE*>(data.data()),
                      static_cast<DWORD>(data.size()));
  printf("status=%ld\n", st);
  RegCloseKey(key);
  return 0;
}

// reg-burst KEY COUNT: sets the DWORD values v0 = 0, v1 = 1, ... one call
// each, printing "ack N" once each call has returned success; the first
// failure prints "status=N" and ends the burst.
int reg_burst(char** a) {
  HKEY root, key;
  const char* sub;
  if (!split_key(a[0], root, sub)) return 1;
  LONG st = RegCreateKeyExA(root, sub, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr);
  if (st != ERROR_SUCCESS) {
    printf("create=%ld\n", st);
    return 0;
  }
  DWORD count = strtoul(a[1], nullptr, 10);
  for (DWORD i = 0; i < count; ++i) {
    char name[16];
    sprintf(name, "v%lu", i);
    st = RegSetValueExA(key, name, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&i), sizeof i);
    if (st != ERROR_SUCCESS) break;
    printf("ack %lu\n", i);
    fflush(stdout);
  }
  if (st != ERROR_SUCCESS) printf("status=%ld\n", st);
  RegCloseKey(key);
  return 0;
}

// reg-enum KEY: every subkey and value with RegEnumKeyExA / RegEnumValueA.
int reg_enum(char** a) {
  HKEY key;
  LONG st;
  if (int rc = open_for_verb(a[0], KEY_READ, key)) return rc - 1;
  char name[256];
  DWORD i = 0;
  for (;; ++i) {
    DWORD cch = sizeof name;
    st = RegEnumKeyExA(key, i, name, &cch, nullptr, nullptr, nullptr, nullptr);
    if (st != ERROR_SUCCESS) break;
    printf("key %s\n", name);
  }
  printf("keys-end=%ld\n", st);
  char value[16384];
  BYTE data[1024];
  for (i = 0;; ++i) {
    DWORD cch = sizeof value, size = sizeof data, type = 0;
    st = RegEnumValueA(key, i, value, &cch, nullptr, &type, data, &size);
    if (st != ERROR_SUCCESS) break;
    printf("value %s type=%lu data=", value, type);
    print_escaped(data, size);
    printf("\n");
  }
  printf("values-end=%ld\n", st);
  RegCloseKey(key);
  return 0;
}

// reg-enum-key KEY INDEX CCH: one RegEnumKeyExA with a CCH-character buffer.
int reg_enum_key(char** a) {
  HKEY key;
  LONG st;
  if (int rc = open_for_verb(a[0], KEY_READ, key)) return rc - 1;
  DWORD cch = strtoul(a[2], nullptr, 10);
  char* name = static_cast<char*>(calloc(cch + 1, 1));
  st = RegEnumKeyExA(key, strtoul(a[1], nullptr, 10), name, &cch, nullptr, nullptr, nullptr,
                     nullptr);
  printf("status=%ld", st);
  if (st == ERROR_SUCCESS) printf(" cch=%lu name=%s", cch, name);
  printf("\n");
  free(name);
  RegCloseKey(key);
  return 0;
}

// reg-delete-key KEY: RegDeleteKeyA on the root with the rest of the path.
int reg_delete_key(char** a) {
  HKEY root;
  const char* sub;
  if (!split_key(a[0], root, sub)) return 1;
  printf("status=%ld\n", RegDeleteKeyA(root, sub));
  return 0;
}

int reg_delete_value(char** a) {
  HKEY key;
  if (int rc = open_for_verb(a[0], KEY_SET_VALUE, key)) return rc - 1;
  printf("status=%ld\n", RegDeleteValueA(key, a[1]));
  RegCloseKey(key);
  return 0;
}

// ---- sections -----------------------------------------------------------------

// section-create NAME SIZE: a section backed by the paging file.
int section_create(char** a) {
  HANDLE h = CreateFileMappingA(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE | SEC_COMMIT, 0,
                                strtoul(a[1], nullptr, 10), a[0]);
  if (!h) {
    printf("section %s error=%lu\n", a[0], GetLastError());
    return 0;
  }
  printf("section %s existed=%d\n", a[0], GetLastError() == ERROR_ALREADY_EXISTS ? 1 : 0);
  g_objects[a[0]] = h;
  return 0;
}

HANDLE section(const char* name) {
  auto it = g_objects.find(name);
  if (it != g_objects.end()) return it->second;
  HANDLE h = OpenFileMappingA(FILE_MAP_ALL_ACCESS, FALSE, name);
  if (!h) {
    printf("section %s error=%lu\n", name, GetLastError());
    return nullptr;
  }
  g_objects[name] = h;
  return h;
}

// Maps the view that holds [offset, offset + len), as the offset of a view
// must be a multiple of the allocation granularity.
BYTE* map(HANDLE h, DWORD access, DWORD offset, DWORD len, BYTE*& base) {
  SYSTEM_INFO si;
  GetSystemInfo(&si);
  DWORD start = offset - offset % si.dwAllocationGranularity;
  base = static_cast<BYTE*>(MapViewOfFile(h, access, 0, start, offset - start + len));
  if (!base) {
    printf("map error=%lu\n", GetLastError());
    return nullptr;
  }
  return base + (offset - start);
}

// section-write NAME OFFSET TEXT
int section_write(char** a) {
  HANDLE h = section(a[0]);
  if (!h) return 0;
  DWORD len = static_cast<DWORD>(strlen(a[2]));
  BYTE* base;
  BYTE* p = map(h, FILE_MAP_WRITE, strtoul(a[1], nullptr, 10), len, base);
  if (!p) return 0;
  memcpy(p, a[2], len);
  UnmapViewOfFile(base);
  printf("wrote %lu\n", len);
  return 0;
}

// section-read NAME OFFSET LEN
int section_read(char** a) {
  HANDLE h = section(a[0]);
  if (!h) return 0;
  DWORD len = strtoul(a[2], nullptr, 10);
  BYTE* base;
  BYTE* p = map(h, FILE_MAP_READ, strtoul(a[1], nullptr, 10), len, base);
  if (!p) return 0;
  printf("read=");
  print_escaped(p, len);
  printf("\n");
  UnmapViewOfFile(base);
  return 0;
}

// close NAME: closes the handle of a section or mutex this process holds.
int close_object(char** a) {
  auto it = g_objects.find(a[0]);
  if (it == g_objects.end()) {
    printf("close %s: not held\n", a[0]);
    return 1;
  }
  printf("close %s=%d\n", a[0], CloseHandle(it->second) ? 1 : 0);
  g_objects.erase(it);
  return 0;
}

// ---- mutexes -------------------------------------------------------------------

HANDLE mutex(const char* name) {
  auto it = g_objects.find(name);
  if (it != g_objects.end()) return it->second;
  HANDLE h = CreateMutexA(nullptr, FALSE, name);
  if (!h) printf("mutex %s error=%lu\n", name, GetLastError());
  if (h) g_objects[name] = h;
  return h;
}

// mutex-wait NAME TIMEOUT: WaitForSingleObject; prints the result (0 taken,
// 128 abandoned, 258 timed out).
int mutex_wait(char** a) {
  HANDLE h = mutex(a[0]);
  if (!h) return 0;
  DWORD ms = strcmp(a[1], "INFINITE") == 0 ? INFINITE : strtoul(a[1], nullptr, 10);
  printf("mutex %s wait=%lu\n", a[0], WaitForSingleObject(h, ms));
  return 0;
}

// mutex-take NAME: waits for it without a time-out.
int mutex_take(char** a) {
  char* args[] = {a[0], const_cast<char*>("INFINITE")};
  return mutex_wait(args);
}

int mutex_release(char** a) {
  HANDLE h = mutex(a[0]);
  if (!h) return 0;
  BOOL ok = ReleaseMutex(h);
  printf("release %s=%d", a[0], ok ? 1 : 0);
  if (!ok) printf(" error=%lu", GetLastError());
  printf("\n");
  return 0;
}

// ---- process, files, time ---------------------------------------------------------

int hold(char**) {
  printf("holding\n");
  fflush(stdout);
  Sleep(INFINITE);
  return 0;
}

int trace(char** a) {
  OutputDebugStringA(a[0]);
  return 0;
}

int sleep_ms(char** a) {
  Sleep(strtoul(a[0], nullptr, 10));
  printf("slept %s\n", a[0]);
  return 0;
}

int cwd(char**) {
  char buf[MAX_PATH];
  DWORD n = GetCurrentDirectoryA(sizeof buf, buf);
  printf("cwd=%s n=%lu\n", n ? buf : "", n);
  return 0;
}

int cd(char** a) {
  if (SetCurrentDirectoryA(a[0]))
    printf("cd ok\n");
  else
    printf("cd error=%lu\n", GetLastError());
  return 0;
}

int module(char**) {
  char buf[MAX_PATH];
  DWORD n = GetModuleFileNameA(nullptr, buf, sizeof buf);
  printf("module=%s n=%lu\n", n ? buf : "", n);
  return 0;
}

int pid(char**) {
  printf("pid=%lu\n", GetCurrentProcessId());
  return 0;
}

// profile FILE SECTION KEY DEFAULT SIZE
int profile(char** a) {
  DWORD size = strtoul(a[4], nullptr, 10);
  char* buf = static_cast<char*>(calloc(size + 1, 1));
  DWORD n = GetPrivateProfileStringA(a[1], a[2], a[3], buf, size, a[0]);
  printf("n=%lu text=%s\n", n, buf);
  free(buf);
  return 0;
}

int exists(char** a) {
  SetLastError(0);
  BOOL found = PathFileExistsA(a[0]);
  DWORD attr = GetFileAttributesA(a[0]);
  printf("exists=%d", found ? 1 : 0);
  if (attr == INVALID_FILE_ATTRIBUTES)
    printf(" error=%lu", GetLastError());
  else
    printf(" dir=%d", (attr & FILE_ATTRIBUTE_DIRECTORY) ? 1 : 0);
  printf("\n");
  return 0;
}

int make_dir(char** a) {
  if (CreateDirectoryA(a[0], nullptr))
    printf("mkdir ok\n");
  else
    printf("mkdir error=%lu\n", GetLastError());
  return 0;
}

// sound NAME FLAGS: PlaySoundA with no module.
int sound(char** a) {
  BOOL ok = PlaySoundA(a[0], nullptr, strtoul(a[1], nullptr, 0));
  printf("sound %s\n", ok ? "ok" : "failed");
  return 0;
}

int exit_now(char** a) {
  fflush(stdout);
  ExitProcess(strtoul(a[0], nullptr, 10));
}

struct Verb {
  const char* name;
  int args;
  int (*run)(char**);
};
const Verb kVerbs[] = {
    {"reg-open", 2, reg_open},
    {"reg-hold", 1, reg_hold},
    {"reg-close", 1, reg_close},
    {"reg-get", 3, reg_get},
    {"reg-set", 4, reg_set},
    {"reg-burst", 2, reg_burst},
    {"reg-enum", 1, reg_enum},
    {"reg-enum-key", 3, reg_enum_key},
    {"reg-delete-key", 1, reg_delete_key},
    {"reg-delete-value", 2, reg_delete_value},
    {"section-create", 2, section_create},
    {"section-write", 3, section_write},
    {"section-read", 3, section_read},
    {"close", 1, close_object},
    {"mutex-take", 1, mutex_take},
    {"mutex-wait", 2, mutex_wait},
    {"mutex-release", 1, mutex_release},
    {"hold", 0, hold},
    {"trace", 1, trace},
    {"sleep", 1, sleep_ms},
    {"cwd", 0, cwd},
    {"cd", 1, cd},
    {"module", 0, module},
    {"pid", 0, pid},
    {"profile", 5, profile},
    {"exists", 1, exists},
    {"mkdir", 1, make_dir},
    {"sound", 2, sound},
    {"exit", 1, exit_now},
};

}  // namespace

int main(int argc, char** argv) {
  for (int i = 1; i < argc;) {
    const Verb* verb = nullptr;
    for (const Verb& v : kVerbs)
      if (strcmp(v.name, argv[i]) == 0) verb = &v;
    if (!verb) {
      fprintf(stderr, "w32probe: unknown verb %s\n", argv[i]);
      return 2;
    }
    if (i + verb->args > argc - 1) {
      fprintf(stderr, "w32probe: %s takes %d arguments\n", verb->name, verb->args);
      return 2;
    }
    int rc = verb->run(argv + i + 1);
    fflush(stdout);
    if (rc) return rc;
    i += 1 + verb->args;
  }
  return 0;
}
