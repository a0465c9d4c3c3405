/*
 * Tests the locale table: lookup by numeric LCID and by name, each entry's country code and ANSI
 * code page, and the order and consistency of the table.
 */
#include "locales.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(Locale, KnownValues) {
    struct Case {
        uint32_t lcid;
        const char* country;
        uint16_t acp;
    };
    // Every language of a typical multi-language driver package, plus a few regions.
    const Case cases[] = {
        {1033, "1", 1252},   {2057, "44", 1252},  {1031, "49", 1252},  {1036, "33", 1252},
        {1040, "39", 1252},  {3082, "34", 1252},  {1034, "34", 1252},  {1046, "55", 1252},
        {2070, "351", 1252}, {1043, "31", 1252},  {1030, "45", 1252},  {1053, "46", 1252},
        {1044, "47", 1252},  {1035, "358", 1252}, {1045, "48", 1250},  {1029, "420", 1250},
        {1038, "36", 1250},  {1049, "7", 1251},   {1032, "30", 1253},  {1055, "90", 1254},
        {1041, "81", 932},   {1042, "82", 949},   {2052, "86", 936},   {1028, "886", 950},
        {3076, "852", 950},  {1025, "966", 1256}, {1037, "972", 1255}, {1054, "66", 874},
        {1066, "84", 1258},  {1061, "372", 1257}, {3084, "2", 1252},
    };
    // find_locale returns nullptr for an unknown id, so the assert stops a case before its fields
    // are read.
    for (const auto& c : cases) {
        const rtl::LocaleInfo* l = rtl::find_locale(c.lcid);
        ASSERT_NE(l, nullptr) << c.lcid;
        EXPECT_STREQ(l->country_code, c.country) << c.lcid;
        EXPECT_EQ(l->ansi_code_page, c.acp) << c.lcid;
    }
    EXPECT_STREQ(rtl::find_locale(1031)->english_name, "German (Germany)");
    EXPECT_STREQ(rtl::find_locale(1033)->english_name, "English (United States)");
}

TEST(Locale, UnknownAndSortIds) {
    EXPECT_EQ(rtl::find_locale(0), nullptr);
    EXPECT_EQ(rtl::find_locale(0x0400), nullptr);  // LOCALE_USER_DEFAULT is the caller's to resolve
    EXPECT_EQ(rtl::find_locale(0xFFFF), nullptr);
    EXPECT_EQ(rtl::find_locale(0x00400409), nullptr);  // reserved bits
    ASSERT_NE(rtl::find_locale(0x00010407), nullptr);  // German, phone-book sort
    // The sort id above the low 16 bits is dropped, so 0x00010407 finds the entry whose lcid is
    // 0x0407.
    EXPECT_EQ(rtl::find_locale(0x00010407)->lcid, 0x0407u);
}

TEST(Locale, TableIsOrderedAndComplete) {
    auto all = rtl::all_locales();
    EXPECT_GE(all.size(), 40u);
    // LCIDs must rise strictly. find_locale must return the very entry held in all_locales, not a
    // copy, and every name must lead back to its own entry.
    for (size_t i = 0; i < all.size(); ++i) {
        if (i) {
            EXPECT_LT(all[i - 1].lcid, all[i].lcid) << all[i].english_name;
        }
        EXPECT_EQ(rtl::find_locale(all[i].lcid), &all[i]);
        EXPECT_NE(std::string(all[i].country_code), "");
        EXPECT_NE(std::string(all[i].english_name), "");
        EXPECT_NE(all[i].ansi_code_page, 0);
        EXPECT_EQ(rtl::find_locale_by_name(all[i].name), &all[i]) << all[i].name;  // names are unique
    }
}

TEST(Locale, ByName) {
    // Names match without case, accept '_' for '-', and need a region: "de" alone and extra parts
    // such as "de-DE-x" are refused. Spanish has two entries: "es-ES" is 0x0C0A and "es-ES_tradnl"
    // is 0x040A.
    EXPECT_EQ(rtl::find_locale_by_name("de-DE")->lcid, 0x0407u);
    EXPECT_EQ(rtl::find_locale_by_name("FR-fr")->lcid, 0x040Cu);
    EXPECT_EQ(rtl::find_locale_by_name("ja_JP")->lcid, 0x0411u);
    EXPECT_EQ(rtl::find_locale_by_name("es-ES")->lcid, 0x0C0Au);
    EXPECT_EQ(rtl::find_locale_by_name("es-ES_tradnl")->lcid, 0x040Au);
    for (const char* unknown : {"", "de", "xx-XX", "de-DE-x"}) EXPECT_EQ(rtl::find_locale_by_name(unknown), nullptr);
}

}  // namespace
