// rcbare: a program without resources of its own that links a library with
// resources; FindResourceA(NULL) must not find the library's.
#include <stdio.h>

#include "windows.h"

EXTERN_C __attribute__((visibility("default"))) int rcprobe_lib_answer(void);

int main() {
  SetLastError(0);
  HRSRC r = FindResourceA(NULL, MAKEINTRESOURCEA(1), RT_STRING);
  DWORD err = GetLastError();
  char buf[32] = "unchanged";
  int n = LoadStringA(NULL, 1, buf, sizeof buf);
  printf("program=%p,%lu\n", static_cast<void*>(r), err);
  printf("string=%s|%d\n", buf, n);
  printf("library=%d\n", rcprobe_lib_answer());
  return 0;
}
