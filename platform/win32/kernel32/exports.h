// A library's export table, as the build generates it from the library's
// .def file, and kernel32's reverse lookup that user32 shares (a global
// hook is recorded by its procedure's export name). Internal to the win32
// libraries; programs never include it.
#pragma once
#include <cstdint>
#include <string>

#include "windows.h"

#include "deskexport.h"

namespace exports {

constexpr const char* kDirectorySymbol = "desk_export_directory";
constexpr std::uint32_t kMagic = 0x50584544u;

// The name under which `module` exports `proc`: the .def's name when the
// library has a table, else its dynamic symbol's. Empty when the procedure
// is not exported by name (its offset from the module then finds it).
__attribute__((visibility("default"))) std::string name_of(HMODULE module, const void* proc);

}  // namespace exports
