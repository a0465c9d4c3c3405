/* The C runtime's stdlib.h with the Microsoft additions that programs of this
   platform use. */
#include_next <stdlib.h>
#ifndef _WIN32_STDLIB_ADDITIONS
#define _WIN32_STDLIB_ADDITIONS
#define _MAX_PATH 260
#define _MAX_DRIVE 3
#define _MAX_DIR 256
#define _MAX_FNAME 256
#define _MAX_EXT 256
#ifdef __cplusplus
extern "C" {
#endif
__attribute__((visibility("default"))) void _splitpath(const char* path, char* drive, char* dir,
                                                       char* fname, char* ext);
#ifdef __cplusplus
}
#endif
#endif
