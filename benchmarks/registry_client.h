// The Win32 side of the registry benchmark, callable from code that does not
// include the Win32 headers.
#pragma once

namespace bench {

inline constexpr const char* kKey = "SOFTWARE\\KarstCam\\Bench";
inline constexpr const char* kValue = "PowerFrequency";

// Creates the value the benchmark reads; false on failure.
bool prepare_registry();
// RegOpenKeyExA + RegQueryValueExA + RegCloseKey; false on failure.
bool read_registry();
// RegSetValueExA of a DWORD on a key held open (opened on the first call);
// false on failure.
bool write_registry(unsigned long value);
// Requests one registry read sends to the server and how many of them are
// answered (the others are one-way), counted on a thread of its own with the
// protocol trace switched on; -1 when they cannot be counted.
struct RequestCount {
  int sent = -1, answered = -1;
};
RequestCount registry_read_requests();

}  // namespace bench
