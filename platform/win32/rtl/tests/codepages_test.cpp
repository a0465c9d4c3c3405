/*
 * Checks the code-page tables: which bytes start a two-byte character in each code page, how font
 * character-set numbers map to code pages and back, and that text converts to UTF-8 and back
 * unchanged, or is marked or refused when it cannot. Each table case puts its code page in the
 * failure message.
 */
#include "codepages.h"

#include <gtest/gtest.h>

namespace {

TEST(CodePages, LeadBytesAtTheEdgesOfTheirRanges) {
  struct Case {
    unsigned cp;
    unsigned char byte;
    bool lead;
  };
  // The cases sit on both sides of each range edge. For 932 the bytes 0xA0 through 0xDF lie
  // between the two lead ranges and are not leads, and ASCII bytes such as '\\' never are. The
  // single-byte code pages 1252 and 1251 report no lead byte.
  const Case cases[] = {
      {932, 0x80, false}, {932, 0x81, true},  {932, 0x9F, true},  {932, 0xA0, false}, {932, 0xDF, false},
      {932, 0xE0, true},  {932, 0xFC, true},  {932, 0xFD, false}, {936, 0x80, false}, {936, 0x81, true},
      {936, 0xFE, true},  {936, 0xFF, false}, {949, 0xB0, true},  {950, 0xA4, true},  {1252, 0x81, false},
      {1251, 0xC0, false}, {932, '&', false}, {932, '\\', false},
  };
  for (const Case& c : cases) EXPECT_EQ(rtl::is_dbcs_lead(c.cp, c.byte), c.lead) << c.cp << " " << int(c.byte);
  EXPECT_TRUE(rtl::is_dbcs_code_page(950));
  EXPECT_FALSE(rtl::is_dbcs_code_page(1250));
}

TEST(CodePages, CharacterSetsAndTheirCodePages) {
  struct Case {
    uint8_t charset;
    unsigned cp;
  };
  const Case cases[] = {{0, 1252},   {128, 932},  {129, 949},  {134, 936},  {136, 950},  {161, 1253},
                        {162, 1254}, {177, 1255}, {178, 1256}, {186, 1257}, {204, 1251}, {222, 874},
                        {238, 1250}};
  // Each pair is checked in both directions, so these charsets and code pages map one to one.
  for (const Case& c : cases) {
    EXPECT_EQ(rtl::code_page_of_charset(c.charset), c.cp) << int(c.charset);
    EXPECT_EQ(rtl::charset_of_code_page(c.cp), c.charset) << c.cp;
  }
  EXPECT_EQ(rtl::code_page_of_charset(1), 0u);  // DEFAULT_CHARSET: the caller's ANSI code page
  EXPECT_EQ(rtl::code_page_of_charset(2), 0u);  // SYMBOL_CHARSET: the font's own codes
  // A code page with no charset, such as 65001, maps to 0.
  EXPECT_EQ(rtl::charset_of_code_page(65001), 0);
}

TEST(CodePages, TextsOfTheLanguagesTravelBothWays) {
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
  // Converting back must give exactly the original bytes, not just some valid encoding.
  for (const auto& c : cases) {
    EXPECT_EQ(rtl::code_page_to_utf8(c.bytes, c.cp), c.utf8) << c.cp;
    auto back = rtl::utf8_to_code_page(c.utf8, c.cp);
    ASSERT_TRUE(back) << c.cp;
    EXPECT_EQ(*back, c.bytes) << c.cp;
  }
}

TEST(CodePages, WhatCannotBeConvertedIsMarkedOrRefused) {
  // 0x81 is not a character of 1252; a lone lead byte of 932 is none either.
  EXPECT_EQ(rtl::code_page_to_utf8("a\x81z", 1252), "a\xEF\xBF\xBDz");
  // A lead byte with no trail byte at the end of the text becomes one marker, just as an unknown
  // byte does.
  EXPECT_EQ(rtl::code_page_to_utf8("a\x8e", 932), "a\xEF\xBF\xBD");
  // A code page the host does not know keeps its ASCII part.
  EXPECT_EQ(rtl::code_page_to_utf8("ok\xe9", 4242), "ok\xEF\xBF\xBD");
  // The reverse direction returns nothing instead of marking: for a character the code page lacks,
  // for invalid UTF-8 input and for an unknown code page.
  EXPECT_FALSE(rtl::utf8_to_code_page("周波数", 1252));
  EXPECT_FALSE(rtl::utf8_to_code_page("bad \xe9 utf-8", 1252));
  EXPECT_FALSE(rtl::utf8_to_code_page("é", 4242));
  EXPECT_EQ(rtl::charset_of(936), "GBK");
  EXPECT_EQ(rtl::charset_of(1250), "CP1250");
}

}  // namespace
