#include "codepage.h"

#include <gtest/gtest.h>

namespace {

TEST(CodePage, TextsOfTheLanguagesTravelBothWays) {
    struct Case {
        uint32_t cp;
        const char* bytes;  // as the machine holds the text
        const char* utf8;
    };
    const Case cases[] = {
        {1252, "Fr\xe9quence", "Fréquence"},
        {1252, "Gr\xfc\xdf" "e \x80", "Grüße €"},
        {932, "\x8e\xfc\x94\x67\x90\x94", "周波数"},
        {936, "\xc6\xb5\xc2\xca", "频率"},
        {950, "\xc0\x57\xb2\x76", "頻率"},
        {949, "\xc1\xd6\xc6\xc4\xbc\xf6", "주파수"},
        {1251, "\xd7\xe0\xf1\xf2\xee\xf2\xe0", "Частота"},
        {65001, "caf\xc3\xa9", "café"},
        {1252, "plain ASCII", "plain ASCII"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(rtl::code_page_to_utf8(c.bytes, c.cp), c.utf8) << c.cp;
        auto back = rtl::utf8_to_code_page(c.utf8, c.cp);
        ASSERT_TRUE(back) << c.cp;
        EXPECT_EQ(*back, c.bytes) << c.cp;
    }
}

TEST(CodePage, WhatCannotBeConvertedIsMarkedOrRefused) {
    // 0x81 is not a character of 1252; a lone lead byte of 932 is none either.
    EXPECT_EQ(rtl::code_page_to_utf8("a\x81z", 1252), "a\xEF\xBF\xBDz");
    EXPECT_EQ(rtl::code_page_to_utf8("a\x8e", 932), "a\xEF\xBF\xBD");
    // A code page the host does not know keeps its ASCII part.
    EXPECT_EQ(rtl::code_page_to_utf8("ok\xe9", 4242), "ok\xEF\xBF\xBD");
    EXPECT_FALSE(rtl::utf8_to_code_page("周波数", 1252));
    EXPECT_FALSE(rtl::utf8_to_code_page("bad \xe9 utf-8", 1252));
    EXPECT_FALSE(rtl::utf8_to_code_page("é", 4242));
    EXPECT_EQ(rtl::charset_of(936), "GBK");
    EXPECT_EQ(rtl::charset_of(1250), "CP1250");
}

}  // namespace
