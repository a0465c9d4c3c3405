/*
 * A wsprintf formatter. The format is walked once; each '%' is parsed into a Spec of flags, width,
 * precision and size. Characters, strings and integers each go to their own emitter, and
 * pad_and_emit places the width padding around each one. All output passes through Sink, which
 * silently drops characters past kWsprintfMax. The caller's buffer is then terminated after the
 * last character written, so it must hold kWsprintfMax + 1 bytes.
 */
#include "format.h"

#include <cstdint>
#include <cstring>

namespace rtl {
namespace {

// Bounded output: silently stops at kWsprintfMax characters.
struct Sink {
    char* out;
    int len = 0;
    void put(char c) {
        if (len < kWsprintfMax) out[len++] = c;
    }
    void fill(char c, int n) {
        for (int i = 0; i < n; ++i) put(c);
    }
};

struct Spec {
    bool left = false;
    bool zero = false;
    bool alt = false;
    int width = 0;
    int precision = -1;
    char size = 0;  // 'h', 'l', 'q' (I64) or 0
};

int parse_number(const char*& p) {
    int n = 0;
    while (*p >= '0' && *p <= '9') {
        // Digits beyond the cap are still consumed, so the parse always ends after the number.
        if (n < 100000) n = n * 10 + (*p - '0');  // far beyond the output limit
        ++p;
    }
    return n;
}

// Wide characters outside ASCII print as '?'.
char narrow(uint16_t w) { return w < 0x80 ? char(w) : '?'; }

void pad_and_emit(Sink& s, const Spec& spec, int body_len, auto&& emit) {
    // The width pads on the left with zeros or spaces, or on the right with spaces when '-' is
    // given.
    int pad = spec.width > body_len ? spec.width - body_len : 0;
    if (!spec.left) s.fill(spec.zero ? '0' : ' ', pad);
    emit();
    if (spec.left) s.fill(' ', pad);
}

void emit_narrow_string(Sink& s, const Spec& spec, const char* str) {
    if (!str) str = "(null)";
    size_t n = 0;
    size_t max = spec.precision >= 0 ? size_t(spec.precision) : SIZE_MAX;
    while (n < max && str[n]) ++n;
    pad_and_emit(s, spec, int(n > 100000 ? 100000 : n), [&] {
        for (size_t i = 0; i < n && s.len < kWsprintfMax; ++i) s.put(str[i]);
    });
}

void emit_wide_string(Sink& s, const Spec& spec, const uint16_t* str) {
    if (!str) {
        emit_narrow_string(s, spec, nullptr);
        return;
    }
    size_t n = 0;
    size_t max = spec.precision >= 0 ? size_t(spec.precision) : SIZE_MAX;
    while (n < max && str[n]) ++n;
    pad_and_emit(s, spec, int(n > 100000 ? 100000 : n), [&] {
        for (size_t i = 0; i < n && s.len < kWsprintfMax; ++i) s.put(narrow(str[i]));
    });
}

void emit_number(Sink& s, Spec spec, char type, uint64_t bits) {
    bool negative = false;
    uint64_t mag = bits;
    if (type == 'd' || type == 'i') {
        // The argument is read at the width of its size prefix; 'l' counts as 32 bits. %hd of
        // 0xFFFF gives -1.
        int64_t v = spec.size == 'h' ? int16_t(bits) : spec.size == 'q' ? int64_t(bits) : int32_t(bits);
        negative = v < 0;
        mag = negative ? uint64_t(0) - uint64_t(v) : uint64_t(v);
    } else if (spec.size == 'h') {
        // %hu and %hx keep only the low 16 bits, so 0x12345 prints as 2345 in hex.
        mag = uint16_t(bits);
    }

    char digits[24];
    int nd = 0;
    unsigned base = (type == 'x' || type == 'X') ? 16 : 10;
    const char* set = type == 'X' ? "0123456789ABCDEF" : "0123456789abcdef";
    // The do-while makes zero print as "0". The digits are stored lowest first and emitted in
    // reverse.
    do {
        digits[nd++] = set[mag % base];
        mag /= base;
    } while (mag);

    // Precision is a minimum digit count: %.3d of 5 gives "005".
    int zeros = spec.precision > nd ? spec.precision - nd : 0;
    const char* prefix = "";
    if (negative)
        prefix = "-";
    else if (spec.alt && type == 'x')
        prefix = "0x";
    else if (spec.alt && type == 'X')
        prefix = "0X";
    int plen = int(std::strlen(prefix));
    int body = plen + zeros + nd;

    // Zero padding goes between the sign or prefix and the digits.
    if (spec.zero && !spec.left && spec.width > body) {
        zeros += spec.width - body;
        body = spec.width;
    }
    pad_and_emit(s, spec, body, [&] {
        for (int i = 0; i < plen; ++i) s.put(prefix[i]);
        s.fill('0', zeros);
        while (nd) s.put(digits[--nd]);
    });
}

}  // namespace

int wsprintf_core(char* out, const char* fmt, va_list ap_in) {
    if (!out) return 0;
    Sink s{out};
    if (!fmt) {
        out[0] = '\0';
        return 0;
    }
    va_list ap;
    // A copy is walked, so the caller's va_list is left untouched.
    va_copy(ap, ap_in);

    const char* p = fmt;
    // Formatting stops once the cap is reached, so later arguments are not read.
    while (*p && s.len < kWsprintfMax) {
        if (*p != '%') {
            s.put(*p++);
            continue;
        }
        ++p;
        if (*p == '%') {
            s.put(*p++);
            continue;
        }
        Spec spec;
        for (;; ++p) {
            if (*p == '-')
                spec.left = true;
            else if (*p == '0')
                spec.zero = true;
            else if (*p == '#')
                spec.alt = true;
            else
                break;
        }
        spec.width = parse_number(p);
        if (*p == '.') {
            ++p;
            spec.precision = parse_number(p);
        }
        if (*p == 'h' || *p == 'l') {
            spec.size = *p++;
        } else if (p[0] == 'I' && p[1] == '6' && p[2] == '4') {
            spec.size = 'q';
            p += 3;
        }

        char type = *p;
        if (!type) break;  // a lone '%' at the end prints nothing
        ++p;
        switch (type) {
            case 'c':
            case 'C': {
                // %c is the narrow char and %C the wide one, unless h/l says otherwise.
                bool wide = spec.size == 'l' || (type == 'C' && spec.size != 'h');
                int v = va_arg(ap, int);
                char c = wide ? narrow(uint16_t(v)) : char(v);
                pad_and_emit(s, spec, 1, [&] { s.put(c); });
                break;
            }
            case 's':
            case 'S': {
                bool wide = spec.size == 'l' || (type == 'S' && spec.size != 'h');
                if (wide)
                    emit_wide_string(s, spec, va_arg(ap, const uint16_t*));
                else
                    emit_narrow_string(s, spec, va_arg(ap, const char*));
                break;
            }
            case 'd':
            case 'i':
            case 'u':
            case 'x':
            case 'X':
                // Integers are read as 32 bits unless I64 is given.
                emit_number(s, spec, type, spec.size == 'q' ? va_arg(ap, uint64_t) : va_arg(ap, uint32_t));
                break;
            default:
                // An unknown type letter prints itself and its spec is dropped: "%5z" gives "z".
                s.put(type);
                break;
        }
    }
    va_end(ap);
    out[s.len] = '\0';
    return s.len;
}

}  // namespace rtl
