/*
 * Implements _splitpath and StrToIntA. splitpath scans the path once, recording the last separator
 * and the last dot after it, and copies each part through put, which truncates to the buffer size.
 * str_to_int parses with unsigned arithmetic so that overflow wraps around.
 */
#include "crt.h"

#include <cstdint>
#include <cstring>

namespace rtl {
namespace {

void put(char* out, int cap, const char* from, size_t n) {
    if (!out) return;
    // At most cap-1 characters are copied, leaving room for the terminator.
    if (n > size_t(cap - 1)) n = size_t(cap - 1);
    std::memcpy(out, from, n);
    out[n] = '\0';
}

}  // namespace

void splitpath(const char* path, char* drive, char* dir, char* fname, char* ext) {
    if (!path) path = "";
    const char* p = path;
    // Only the second character is checked, so any character followed by ':' counts as a drive.
    if (p[0] && p[1] == ':') {
        put(drive, kMaxDrive, p, 2);
        p += 2;
    } else {
        put(drive, kMaxDrive, p, 0);
    }

    const char* last_sep = nullptr;
    const char* last_dot = nullptr;
    for (const char* q = p; *q; ++q) {
        if (*q == '\\' || *q == '/') {
            last_sep = q;
            last_dot = nullptr;  // a dot only counts in the last component
        } else if (*q == '.') {
            last_dot = q;
        }
    }
    const char* name = last_sep ? last_sep + 1 : p;
    put(dir, kMaxDir, p, size_t(name - p));
    const char* end = name + std::strlen(name);
    // With no dot the extension is empty. Otherwise the dot stays in the extension: "a.txt" gives
    // "a" and ".txt".
    const char* dot = last_dot ? last_dot : end;
    put(fname, kMaxFname, name, size_t(dot - name));
    put(ext, kMaxExt, dot, size_t(end - dot));
}

int str_to_int(const char* s) {
    if (!s) return 0;
    bool negative = *s == '-';
    if (negative) ++s;
    uint32_t v = 0;
    while (*s >= '0' && *s <= '9') v = v * 10u + uint32_t(*s++ - '0');
    // Negation is done unsigned, so "-2147483648" ends as INT_MIN instead of overflowing.
    if (negative) v = 0u - v;
    return int(int32_t(v));
}

}  // namespace rtl
