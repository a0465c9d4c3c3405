// A library with resources of its own, linked by rcbare.
#include "windows.h"

EXTERN_C __attribute__((visibility("default"))) int rcprobe_lib_answer(void) { return 42; }
