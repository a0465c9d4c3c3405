// The resource directory of a module, as tools/rc generates it, and kernel32's
// lookup that user32 shares (LoadStringA, and menus and icons that need the
// raw templates). Internal to the win32 libraries; programs never include it.
#pragma once
#include <cstdint>

#include "windows.h"

#include "deskrsrc.h"

namespace rsrc {

constexpr const char* kDirectorySymbol = "desk_resource_directory";
constexpr std::uint32_t kMagic = 0x43525352u;

#define RSRC_API __attribute__((visibility("default")))

// Finds a resource of `module` (NULL: the program). `type` and `name` are
// ordinals (MAKEINTRESOURCE), "#123", or names (any case). `language` 0 or a
// neutral one follows the machine's UI language; any other starts the same
// fallback from that language: exact, same primary language, neutral,
// English (1033), the first found. Null with the last error set on failure.
RSRC_API const desk_resource_entry* find(HMODULE module, LPCSTR type, LPCSTR name, LANGID language);

// The entry behind an HRSRC of `module`, or null (last error set) when the
// handle is not one of that module's resources.
RSRC_API const desk_resource_entry* entry(HMODULE module, HRSRC handle);

// A shared library's resources, known by the HMODULE LoadLibrary gives it
// (`dl_handle` is what dlopen returned). False when it carries none.
RSRC_API bool register_module(HMODULE module, void* dl_handle);
RSRC_API void unregister_module(HMODULE module);

}  // namespace rsrc
