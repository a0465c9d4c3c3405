#pragma once
// Windows compares names (files, modules, window classes, profile sections
// and keys, registered messages) without regard to case, in ASCII only: bytes
// above 0x7F are compared as they are, whatever the locale.

#include <string>
#include <string_view>

namespace rtl {

constexpr char ascii_lower(char c) { return (c >= 'A' && c <= 'Z') ? char(c - 'A' + 'a') : c; }

inline std::string ascii_lower(std::string_view s) {
    std::string r(s);
    for (char& c : r) c = ascii_lower(c);
    return r;
}

constexpr bool iequals(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (ascii_lower(a[i]) != ascii_lower(b[i])) return false;
    return true;
}

}  // namespace rtl
