/* The resource directory that the resource compiler links into a module and
   the loader reads: one definition for both. */
#ifndef _DESKRSRC_H
#define _DESKRSRC_H
#include <cstdint>

// One directory per module, exported as "desk_resource_directory".
struct desk_resource_entry {
  const char16_t* type_name;  // null: `type` is the ordinal
  const char16_t* name_name;  // null: `name` is the ordinal
  const unsigned char* data;
  std::uint32_t size;
  std::uint16_t type;
  std::uint16_t name;
  std::uint16_t language;
  std::uint16_t reserved;
};
struct desk_resource_directory_v1 {
  std::uint32_t magic;  // 0x43525352
  std::uint32_t version;
  std::uint32_t count;
  const desk_resource_entry* entries;
};

#endif
