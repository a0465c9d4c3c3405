// Files are opened in the process itself; their handles sit in a range that
// the session server's handles never use.
#pragma once
#include <cstdint>

#include "windows.h"

namespace kernel32 {
inline constexpr uintptr_t kFileHandleBase = 0x40000000u;
bool is_file_handle(HANDLE h);
BOOL close_file(HANDLE h);
DWORD from_errno(int e);
}  // namespace kernel32
