/*
 * Creates, reads and writes a DWORD under a key in HKEY_LOCAL_MACHINE, and counts the session
 * requests one read sends. prepare_registry must run first, because read_registry succeeds only
 * when it finds the REG_DWORD 50 that prepare_registry stored. registry_read_requests sends fd 2
 * to a temporary file while a fresh thread does one read with the trace variable set, then counts
 * the captured lines.
 */
#include "registry_client.h"

#include <fcntl.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

#include <fstream>
#include <string>
#include <thread>

#include "windows.h"

namespace bench {

bool prepare_registry() {
  HKEY key;
  if (RegCreateKeyExA(HKEY_LOCAL_MACHINE, kKey, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key,
                      nullptr) != ERROR_SUCCESS)
    return false;
  DWORD v = 50;
  LONG st = RegSetValueExA(key, kValue, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&v), sizeof v);
  RegCloseKey(key);
  return st == ERROR_SUCCESS;
}

bool read_registry() {
  HKEY key;
  if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, kKey, 0, KEY_READ, &key) != ERROR_SUCCESS) return false;
  DWORD type = 0, value = 0, size = sizeof value;
  LONG st = RegQueryValueExA(key, kValue, nullptr, &type, reinterpret_cast<BYTE*>(&value), &size);
  RegCloseKey(key);
  return st == ERROR_SUCCESS && type == REG_DWORD && value == 50;
}

bool write_registry(unsigned long value) {
  // Opened once and kept for the process's life; a failed open resets it to null so the next call
  // tries again.
  static HKEY key = nullptr;
  if (!key && RegOpenKeyExA(HKEY_LOCAL_MACHINE, kKey, 0, KEY_WRITE, &key) != ERROR_SUCCESS) {
    key = nullptr;
    return false;
  }
  DWORD v = value;
  return RegSetValueExA(key, "Written", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&v), sizeof v) ==
         ERROR_SUCCESS;
}

RequestCount registry_read_requests() {
  // A new thread opens its own connection, which reads the trace switch.
  char path[] = "/tmp/registry-bench-trace-XXXXXX";
  int fd = mkstemp(path);
  if (fd < 0) return {};
  // Flushed before the swap so earlier buffered output still reaches the real stderr and not the
  // trace file.
  fflush(stderr);
  int saved = dup(2);
  dup2(fd, 2);
  setenv("DESK_PROTOCOL_TRACE", "1", 1);
  bool ok = false;
  std::thread([&] {
    GetCurrentProcessId();  // connects: the hello is not part of a read
    ok = read_registry();
  }).join();
  unsetenv("DESK_PROTOCOL_TRACE");
  // Flushed again so every trace line is in the file before fd 2 is restored and the file read.
  fflush(stderr);
  dup2(saved, 2);
  close(saved);
  close(fd);
  std::ifstream f(path);
  unlink(path);
  RequestCount n{0, 0};
  std::string line;
  // Lines with "] -> " count as sent and "] <- " as answered; a line holding both counts twice.
  while (std::getline(f, line)) {
    if (line.find("hello") != std::string::npos) continue;
    if (line.find("] -> ") != std::string::npos) ++n.sent;
    if (line.find("] <- ") != std::string::npos) ++n.answered;
  }
  // A failed read yields the default -1 pair, so the caller prints no count.
  return ok ? n : RequestCount{};
}

}  // namespace bench
