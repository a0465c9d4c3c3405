// The Microsoft C runtime's additions that programs of this platform call.
#include <stdlib.h>

#include "crt.h"

extern "C" void _splitpath(const char* path, char* drive, char* dir, char* fname, char* ext) {
  rtl::splitpath(path, drive, dir, fname, ext);
}
