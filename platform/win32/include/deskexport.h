/* The export table that the build generates from a library's .def file and
   the loader reads: one definition for both. A library with a table exports
   exactly what it lists, by the names and ordinals the .def gives, and its
   entry point (DllMain) only as the entry. */
#ifndef _DESKEXPORT_H
#define _DESKEXPORT_H
#include <cstdint>

// One table per library, exported as "desk_export_directory".
struct desk_export_entry {
  const char* name;  // null: exported by ordinal only (NONAME)
  const void* address;
  std::uint16_t ordinal;
  std::uint16_t reserved;
};
struct desk_export_directory_v1 {
  std::uint32_t magic;  // 0x50584544
  std::uint32_t version;
  std::uint32_t count;
  const desk_export_entry* entries;
  const void* entry_point;  // DllMain, or null
};

#endif
