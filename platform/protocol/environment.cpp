/*
 * Reads the two environment settings both protocol ends share, each falling back to a default when
 * unset or empty.
 */
#include "environment.h"

#include <cstdlib>
#include <cstring>

namespace proto {

std::string default_machine_dir() {
  if (const char* m = std::getenv("DESK_MACHINE"); m && *m) return m;
  const char* home = std::getenv("HOME");
  // Without a usable HOME, the machine goes under /tmp.
  return std::string(home && *home ? home : "/tmp") + "/.desk/machine";
}

bool trace_enabled() {
  const char* t = std::getenv("DESK_PROTOCOL_TRACE");
  return t && *t && std::strcmp(t, "0") != 0;
}

}  // namespace proto
