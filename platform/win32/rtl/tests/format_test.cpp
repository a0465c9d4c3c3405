/*
 * Tests the formatter wsprintf_core: integer, string and character conversions with flags, width
 * and precision, how unknown conversions print, and the cap on output length.
 */
#include "format.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>

namespace {

// Formats into a buffer prefilled with 'X' and sized past kWsprintfMax. It checks that the
// returned count stays within kWsprintfMax and that a NUL follows the text, then returns only the
// first n characters.
std::string fmt(const char* f, ...) {
    char buf[rtl::kWsprintfMax + 1 + 16];
    std::memset(buf, 'X', sizeof buf);
    va_list ap;
    va_start(ap, f);
    int n = rtl::wsprintf_core(buf, f, ap);
    va_end(ap);
    EXPECT_GE(n, 0);
    EXPECT_LE(n, rtl::kWsprintfMax);
    EXPECT_EQ(buf[n], '\0');
    return std::string(buf, size_t(n));
}

// UTF-16 strings for the wide conversions; kCafe ends with two code units above 0x7F.
const uint16_t kWide[] = {'w', 'i', 'd', 'e', 0};
const uint16_t kCafe[] = {'c', 'a', 'f', 0xE9, 0x4E2D, 0};

TEST(Wsprintf, Integers) {
    EXPECT_EQ(fmt("%d|%i", 42, -42), "42|-42");
    EXPECT_EQ(fmt("%d", INT32_MIN), "-2147483648");
    EXPECT_EQ(fmt("%u", -1), "4294967295");
    EXPECT_EQ(fmt("%x|%X", 0xBEEFu, 0xBEEFu), "beef|BEEF");
    EXPECT_EQ(fmt("%5d|%-5d|", 42, 42), "   42|42   |");
    EXPECT_EQ(fmt("%05d|%05d", 42, -42), "00042|-0042");
    // '-' wins over '0': the number is padded with spaces on the right.
    EXPECT_EQ(fmt("%-05d|", -42), "-42  |");
    EXPECT_EQ(fmt("%.3d|%.3d|%6.3d", 7, -7, 7), "007|-007|   007");
    EXPECT_EQ(fmt("%#x|%#X|%#x", 255, 255, 0), "0xff|0XFF|0x0");
    // The "0x" prefix counts toward the width: "0x0000001f" is ten characters, with the zeros
    // after the prefix.
    EXPECT_EQ(fmt("%#010x", 0x1F), "0x0000001f");
    EXPECT_EQ(fmt("%08X", 0xC0FFEE), "00C0FFEE");
    EXPECT_EQ(fmt("%lu|%ld|%lx", 3000000000u, -5, 0xABCu), "3000000000|-5|abc");
    // h truncates to 16 bits: signed for d, unsigned for u and x.
    EXPECT_EQ(fmt("%hd|%hd|%hu|%hx", 0x12345, 0xFFFF, 0x1FFFF, 0xABCDEF), "9029|-1|65535|cdef");
    EXPECT_EQ(fmt("%d%%", 50), "50%");
    // I64 takes a 64-bit argument.
    EXPECT_EQ(fmt("%I64d|%I64u|%I64x|%d", INT64_MIN, UINT64_MAX, 0x123456789ABCull, 7),
              "-9223372036854775808|18446744073709551615|123456789abc|7");
    EXPECT_EQ(fmt("%020I64d|%I64X", -5ll, 0xFEDCBA9876543210ull), "-0000000000000000005|FEDCBA9876543210");
}

TEST(Wsprintf, Strings) {
    EXPECT_EQ(fmt("[%s]", "abc"), "[abc]");
    EXPECT_EQ(fmt("[%5s][%-5s]", "ab", "ab"), "[   ab][ab   ]");
    EXPECT_EQ(fmt("[%.2s][%5.1s]", "abc", "xyz"), "[ab][    x]");
    EXPECT_EQ(fmt("[%05s]", "ab"), "[000ab]");
    // A null string prints as "(null)", and precision cuts that text too.
    EXPECT_EQ(fmt("[%s][%.3s]", (const char*)nullptr, (const char*)nullptr), "[(null)][(nu]");
    EXPECT_EQ(fmt("[%ls][%S][%lS]", kWide, kWide, kWide), "[wide][wide][wide]");
    EXPECT_EQ(fmt("[%S]", kCafe), "[caf??]");
    EXPECT_EQ(fmt("[%.2S]", kCafe), "[ca]");
    EXPECT_EQ(fmt("[%hs][%hS]", "n1", "n2"), "[n1][n2]");
    EXPECT_EQ(fmt("[%ls]", (const uint16_t*)nullptr), "[(null)]");
    EXPECT_EQ(fmt("%s=%d", "x", 5), "x=5");
}

TEST(Wsprintf, Chars) {
    EXPECT_EQ(fmt("%c%c", 'O', 'K'), "OK");
    EXPECT_EQ(fmt("%C|%lc|%hc|%hC", 'W', 0x263A, 'n', 'm'), "W|?|n|m");
    EXPECT_EQ(fmt("[%3c][%-3c]", 'a', 'b'), "[  a][b  ]");
}

TEST(Wsprintf, UnknownAndOddFormats) {
    // Unknown types print as themselves and take no argument.
    EXPECT_EQ(fmt("%p%d", 7), "p7");
    EXPECT_EQ(fmt("%f|%q|%d", 3), "f|q|3");
    // '+' is not a flag here: it is read as an unknown type and printed, and the 'd' that follows
    // is plain text.
    EXPECT_EQ(fmt("%+d", 3), "+d");
    EXPECT_EQ(fmt("abc%"), "abc");
    EXPECT_EQ(fmt(""), "");
}

TEST(Wsprintf, OutputLimitedTo1024) {
    std::string big(3000, 'a');
    std::string got = fmt("%s", big.c_str());
    EXPECT_EQ(got, std::string(1024, 'a'));
    // Padding counts toward the limit: a width of 2000 gives 1024 spaces and the digit never
    // appears, while left-justified output puts the digit first.
    EXPECT_EQ(fmt("%2000d", 1), std::string(1024, ' '));
    EXPECT_EQ(fmt("%-2000d", 1), "1" + std::string(1023, ' '));
    // A width too large for any int still yields exactly 1024 characters.
    EXPECT_EQ(fmt("%99999999999999d", 1).size(), 1024u);
    EXPECT_EQ(fmt(big.c_str()), std::string(1024, 'a'));
}

}  // namespace
