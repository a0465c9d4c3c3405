/* Multibyte strings of the C run-time. Written for this project. */
#ifndef _MBSTRING_H
#define _MBSTRING_H
#include "windef.h"
#include <stddef.h>

EXTERN_C __attribute__((visibility("default"))) int _mbsnbicmp(const unsigned char* s1, const unsigned char* s2,
                                                              size_t count);

#endif
