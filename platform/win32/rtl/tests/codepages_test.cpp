#include "codepages.h"

#include <gtest/gtest.h>

namespace {

TEST(CodePages, LeadBytesAtTheEdgesOfTheirRanges) {
  struct Case {
    unsigned cp;
    unsigned char byte;
    bool lead;
  };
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
  for (const Case& c : cases) {
    EXPECT_EQ(rtl::code_page_of_charset(c.charset), c.cp) << int(c.charset);
    EXPECT_EQ(rtl::charset_of_code_page(c.cp), c.charset) << c.cp;
  }
  EXPECT_EQ(rtl::code_page_of_charset(1), 0u);  // DEFAULT_CHARSET: the caller's ANSI code page
  EXPECT_EQ(rtl::code_page_of_charset(2), 0u);  // SYMBOL_CHARSET: the font's own codes
  EXPECT_EQ(rtl::charset_of_code_page(65001), 0);
}

}  // namespace
