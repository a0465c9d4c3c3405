// rcprobe: loads its own resources the way a Windows program does and prints
// what it got, one "key=value" line each, for the resource system tests.
// Text outside printable ASCII is printed as \xNN (ANSI bytes) or \uNNNN
// (UTF-16 units of templates).
#include <stdio.h>

#include "resource.h"
#include "windows.h"

namespace {

void print_ansi(const char* key, const char* s, int ret) {
  printf("%s=", key);
  for (const unsigned char* p = reinterpret_cast<const unsigned char*>(s); *p; ++p) {
    if (*p >= 0x20 && *p < 0x7F && *p != '\\')
      putchar(*p);
    else
      printf("\\x%02x", *p);
  }
  printf("|%d\n", ret);
}

// Prints a NUL-terminated UTF-16 string of a template; returns what follows it.
const WORD* print_wide(const WORD* p) {
  for (; *p; ++p) {
    if (*p >= 0x20 && *p < 0x7F && *p != '\\')
      putchar(static_cast<char>(*p));
    else
      printf("\\u%04x", *p);
  }
  return p + 1;
}

const WORD* skip_sz_or_ord(const WORD* p) {
  if (*p == 0xFFFF) return p + 2;
  while (*p) ++p;
  return p + 1;
}

const BYTE* load(HMODULE module, HRSRC res, DWORD* size) {
  HGLOBAL h = LoadResource(module, res);
  *size = SizeofResource(module, res);
  return static_cast<const BYTE*>(LockResource(h));
}

void strings() {
  const UINT ids[] = {IDS_HELLO, IDS_MIXED, IDS_PRIMARY, IDS_NEUTRAL, IDS_ENGLISH, IDS_FIRST, 3, 500};
  for (UINT id : ids) {
    char buf[64];
    int n = LoadStringA(NULL, id, buf, sizeof buf);
    char key[32];
    sprintf(key, "string.%u", id);
    print_ansi(key, buf, n);
  }
  char small[4];
  int n = LoadStringA(GetModuleHandleA(NULL), IDS_HELLO, small, sizeof small);
  print_ansi("string.truncated", small, n);
}

void dialog() {
  HMODULE self = GetModuleHandleA(NULL);
  HRSRC r = FindResourceA(self, MAKEINTRESOURCEA(IDD_MAIN), RT_DIALOG);
  if (!r) {
    printf("dialog=error %lu\n", GetLastError());
    return;
  }
  DWORD size;
  const WORD* p = reinterpret_cast<const WORD*>(load(self, r, &size));
  // DLGTEMPLATEEX: version, signature, help id, exstyle, style, count, rectangle.
  printf("dialog.signature=%04x%04x\n", p[0], p[1]);
  printf("dialog.items=%u\n", p[8]);
  const WORD* q = skip_sz_or_ord(skip_sz_or_ord(p + 13));
  printf("dialog.caption=");
  print_wide(q);
  printf("\n");
}

void menu() {
  HRSRC r = FindResourceA(NULL, MAKEINTRESOURCEA(IDR_MENU), RT_MENU);
  if (!r) {
    printf("menu=error %lu\n", GetLastError());
    return;
  }
  DWORD size;
  const WORD* p = reinterpret_cast<const WORD*>(load(NULL, r, &size)) + 2;  // after the header
  printf("menu.popup=%04x,", p[0]);
  p = print_wide(p + 1);
  printf("\nmenu.item=%04x,%u,", p[0], p[1]);
  print_wide(p + 2);
  printf("\n");
}

void icons() {
  const WORD ids[] = {IDI_APP, IDI_ABSENT};
  for (WORD id : ids) {
    HRSRC r = FindResourceA(NULL, MAKEINTRESOURCEA(id), RT_GROUP_ICON);
    if (!r) {
      printf("icon.%u=error %lu\n", id, GetLastError());
      continue;
    }
    DWORD size;
    const BYTE* g = load(NULL, r, &size);
    WORD count = *reinterpret_cast<const WORD*>(g + 4);
    printf("icon.%u=%u", id, count);
    for (WORD i = 0; i < count; ++i) {
      const BYTE* e = g + 6 + 14 * i;  // GRPICONDIRENTRY
      WORD bits = *reinterpret_cast<const WORD*>(e + 6);
      // 14-byte entries: the DWORD is not aligned, so it is read bytewise.
      DWORD bytes = e[8] | (e[9] << 8) | (e[10] << 16) | (static_cast<DWORD>(e[11]) << 24);
      WORD image_id = *reinterpret_cast<const WORD*>(e + 12);
      HRSRC ir = FindResourceA(NULL, MAKEINTRESOURCEA(image_id), RT_ICON);
      DWORD isize = 0;
      const BYTE* img = ir ? load(NULL, ir, &isize) : nullptr;
      LONG width = img ? *reinterpret_cast<const LONG*>(img + 4) : -1;
      printf(" %u:%ux%u:%u:%s:%ld", image_id, e[0], e[1], bits, isize == bytes ? "size-ok" : "size-bad", width);
    }
    printf("\n");
  }
}

void lookups() {
  HRSRC named = FindResourceA(NULL, "namedmenu", RT_MENU);
  printf("named=%s\n", named ? "found" : "missing");
  HRSRC by_number = FindResourceA(NULL, "#129", RT_MENU);
  printf("hash-number=%s\n", by_number == FindResourceA(NULL, MAKEINTRESOURCEA(IDR_MENU), RT_MENU) ? "same" : "different");
  // Each call first, then its last error (argument order is unspecified).
  SetLastError(0);
  HRSRC r = FindResourceA(NULL, MAKEINTRESOURCEA(999), RT_MENU);
  DWORD err = GetLastError();
  printf("missing-name=%p,%lu\n", static_cast<void*>(r), err);
  SetLastError(0);
  r = FindResourceA(NULL, MAKEINTRESOURCEA(1), RT_BITMAP);
  err = GetLastError();
  printf("missing-type=%p,%lu\n", static_cast<void*>(r), err);
  SetLastError(0);
  HRSRC bogus = reinterpret_cast<HRSRC>(named ? reinterpret_cast<BYTE*>(named) + 1 : nullptr);
  HGLOBAL data = LoadResource(NULL, bogus);
  DWORD size = SizeofResource(NULL, bogus);
  err = GetLastError();
  printf("bad-handle=%p,%lu,%lu\n", data, size, err);
  // An explicit language: Italian has its own block 6 (IDS_FIRST).
  HRSRC it = FindResourceExA(NULL, RT_STRING, MAKEINTRESOURCEA(IDS_FIRST / 16 + 1),
                             MAKELANGID(0x10 /* Italian */, SUBLANG_DEFAULT));
  size = 0;
  const WORD* block = it ? reinterpret_cast<const WORD*>(load(NULL, it, &size)) : nullptr;
  printf("explicit-italian=");
  if (block) {
    for (WORD i = 0; i < block[0]; ++i) putchar(static_cast<char>(block[1 + i]));
  }
  printf("\n");
}

}  // namespace

int main() {
  printf("ui=%u\n", GetUserDefaultUILanguage());
  printf("acp=%u\n", GetACP());
  strings();
  dialog();
  menu();
  icons();
  lookups();
  return 0;
}
