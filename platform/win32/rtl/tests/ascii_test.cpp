#include "ascii.h"

#include <gtest/gtest.h>

TEST(Ascii, NamesCompareWithoutCaseInAsciiOnly) {
  struct Case {
    const char* a;
    const char* b;
    bool equal;
  } cases[] = {
      {"KarstMnt", "KARSTMNT", true},
      {"C:\\Windows\\OEM.ini", "c:\\windows\\oem.INI", true},
      {"", "", true},
      {"abc", "abcd", false},
      {"[", "{", false},           // 0x5B and 0x7B differ by 0x20 but are no letters
      {"\xC4", "\xE4", false},      // Windows-1252 "Ä" and "ä": not ASCII, compared as bytes
      {"\xC4x", "\xC4X", true},
  };
  for (const auto& c : cases) EXPECT_EQ(rtl::iequals(c.a, c.b), c.equal) << c.a << " / " << c.b;
  EXPECT_EQ(rtl::ascii_lower("SetupAPI.DLL\xC4"), "setupapi.dll\xC4");
}
