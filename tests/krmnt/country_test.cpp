// The 50 Hz country table: every code of the published list, and nothing else.
#include <gtest/gtest.h>

#include <set>
#include <sstream>
#include <string>

#include "Frequency.h"

namespace {

// The list as the camera's documentation gives it, ranges written "a to b".
const char kFiftyHertz[] =
    "7, 20, 27, 30 to 34, 36, 39 to 41, 43 to 49, 54, 56, 60 to 62, 64 to 66, 84, 86, 90 to 95, 98, "
    "212, 213, 216, 218, 220 to 230, 232 to 238, 240 to 242, 244, 245, 248 to 258, 260 to 269, 291, "
    "298, 299, 350 to 359, 370 to 372, 374 to 377, 380, 381, 385 to 387, 389, 420, 421, 500, 590, "
    "591, 594, 595, 598, 599, 670, 673 to 676, 678, 679, 682, 685 to 687, 850, 852, 853, 855, 856, "
    "880, 960 to 965, 967, 968, 971 to 977, 992 to 995, 998";

// Splits at commas; an item that sscanf reads as "a to b" adds every code from a through b
// inclusive, and any other item goes to stoi, which skips the leading space.
std::set<int> parse(const std::string& text) {
  std::set<int> codes;
  std::stringstream items(text);
  std::string item;
  while (std::getline(items, item, ',')) {
    int first = 0, last = 0;
    if (std::sscanf(item.c_str(), " %d to %d", &first, &last) == 2) {
      for (int c = first; c <= last; ++c) codes.insert(c);
    } else {
      codes.insert(std::stoi(item));
    }
  }
  return codes;
}

TEST(Country, TheTableHoldsExactlyThePublishedCodes) {
  const std::set<int> expected = parse(kFiftyHertz);
  // Pins the parsed size, so a misread range fails here before any comparison with the table.
  ASSERT_EQ(expected.size(), 156u);
  // From -5 to 2000 every code outside the list, negatives and those above 998 included, must give
  // 0, besides each listed code giving 1.
  for (int code = -5; code <= 2000; ++code)
    EXPECT_EQ(IsFiftyHertzCountryCode(code), expected.count(code) ? 1 : 0) << "code " << code;
}

TEST(Country, KnownSixtyHertzCodesAreNotInIt) {
  // Codes beside or between listed ones, such as 231 between the ranges 220 to 230 and 232 to 238.
  for (int code : {0, 1, 52, 53, 55, 57, 58, 63, 81, 82, 231, 297, 501, 505, 509, 592, 593, 886, 966, 1787})
    EXPECT_EQ(IsFiftyHertzCountryCode(code), 0) << "code " << code;
}

}  // namespace
