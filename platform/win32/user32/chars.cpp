// Characters of the ANSI code page: CharUpperA and CharLowerA, and the
// system's cursors (LoadCursorA).
#include "user32.h"

#include <array>
#include <cstdint>

#include "../kernel32/rsrc.h"
#include "codepages.h"

namespace user32 {
namespace {

// Upper and lower case of one byte in code page `cp`: the ASCII letters in
// every code page, and in Western European (1252) its accented letters too.
unsigned char to_upper(UINT cp, unsigned char c) {
  if (c >= 'a' && c <= 'z') return static_cast<unsigned char>(c - 0x20);
  if (cp != 1252) return c;
  if (c >= 0xE0 && c <= 0xFE && c != 0xF7) return static_cast<unsigned char>(c - 0x20);
  switch (c) {
    case 0x9A: return 0x8A;
    case 0x9C: return 0x8C;
    case 0x9E: return 0x8E;
    case 0xFF: return 0x9F;
  }
  return c;
}

unsigned char to_lower(UINT cp, unsigned char c) {
  if (c >= 'A' && c <= 'Z') return static_cast<unsigned char>(c + 0x20);
  if (cp != 1252) return c;
  if (c >= 0xC0 && c <= 0xDE && c != 0xD7) return static_cast<unsigned char>(c + 0x20);
  switch (c) {
    case 0x8A: return 0x9A;
    case 0x8C: return 0x9C;
    case 0x8E: return 0x9E;
    case 0x9F: return 0xFF;
  }
  return c;
}

// A pointer whose high word is zero carries one character in its low word;
// anything else is a string converted in place.
LPSTR convert(LPSTR s, unsigned char (*map)(UINT, unsigned char)) {
  UINT cp = GetACP();
  uintptr_t v = reinterpret_cast<uintptr_t>(s);
  if ((v >> 16) == 0) return reinterpret_cast<LPSTR>(static_cast<uintptr_t>(map(cp, static_cast<unsigned char>(v))));
  for (unsigned char* p = reinterpret_cast<unsigned char*>(s); *p; ++p) {
    // The second byte of a double-byte character is no letter of its own.
    if (rtl::is_dbcs_lead(cp, *p)) {
      if (!p[1]) break;
      ++p;
      continue;
    }
    *p = map(cp, *p);
  }
  return s;
}

// The system's cursors (IDC_*): shared handles, one per cursor, the same for
// every load, as Windows gives them. Nothing draws them yet.
struct SystemCursor {
  WORD id;
};
constexpr std::array<WORD, 16> kCursorIds = {32512, 32513, 32514, 32515, 32516, 32640, 32641, 32642,
                                             32643, 32644, 32645, 32646, 32648, 32649, 32650, 32651};
SystemCursor g_cursors[kCursorIds.size()];

}  // namespace
}  // namespace user32

using namespace user32;

extern "C" {

LPSTR WINAPI CharUpperA(LPSTR s) { return convert(s, to_upper); }
LPSTR WINAPI CharLowerA(LPSTR s) { return convert(s, to_lower); }

HCURSOR WINAPI LoadCursorA(HINSTANCE instance, LPCSTR name) {
  if (!name) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  if (instance) {
    // A program's own cursors would be RT_GROUP_CURSOR resources; the
    // resource compiler makes none, so a lookup says what is missing.
    if (!rsrc::find(instance, RT_GROUP_CURSOR, name, 0)) return nullptr;
    SetLastError(ERROR_RESOURCE_TYPE_NOT_FOUND);
    return nullptr;
  }
  for (size_t i = 0; i < kCursorIds.size(); ++i) {
    if (IS_INTRESOURCE(name) && reinterpret_cast<uintptr_t>(name) == kCursorIds[i]) {
      g_cursors[i].id = kCursorIds[i];
      return reinterpret_cast<HCURSOR>(&g_cursors[i]);
    }
  }
  SetLastError(ERROR_RESOURCE_NAME_NOT_FOUND);
  return nullptr;
}

}  // extern "C"
