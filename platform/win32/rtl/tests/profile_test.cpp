/*
 * Tests for rtl::profile_get_string, rtl::profile_read_file and rtl::profile_set_string, run on
 * INI text held in memory. profile_get_string copies one value into a caller's buffer, or lists
 * sections or keys when the section or key is null. It returns the number of characters written
 * and cuts the result to fit the buffer. The get and list helpers wrap the two read forms.
 * ReadFile is the only test that touches disk, using a fresh temporary directory. The write cases
 * compare the whole new text that profile_set_string returns.
 */
#include "profile.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>

namespace {

// Sample text for the Values and Lists tests. It mixes CRLF and LF line ends, has a key before any
// section, repeats a key and a section name in other cases, covers quoting edge cases, and ends
// without a line end.
const char* kIni =
    "; leading comment\r\n"
    "orphan=before any section\r\n"
    "[Settings]\r\n"
    "Language = German  \r\n"
    "  Path\t=\t\"C:\\Program Files\\KarstCam\"\r\n"
    "Single='quoted'\r\n"
    "Inner=say \"hi\" there\r\n"
    "Half=\"open\r\n"
    "Mixed=\"x'\r\n"
    "Twice=\"\"a\"\"\r\n"
    "Empty=\r\n"
    ";Commented=yes\r\n"
    "Eq=a=b ; not a comment\r\n"
    "language=second\r\n"
    "bare\r\n"
    "\r\n"
    "[ Other ]\n"
    "Key=other\n"
    "[settings]\n"
    "Language=third\n"
    "Extra=later\n"
    "[Last]\n"
    "k=v";  // no final newline

// A string literal with embedded NULs, without its implicit terminator.
template <size_t N>
std::string lit(const char (&s)[N]) {
    // N counts the literal's implicit terminator, so dropping one byte keeps every embedded NUL:
    // lit("a\0\0") is the 3 bytes 'a', NUL, NUL.
    return std::string(s, N - 1);
}

// Reads one value into a 256-byte buffer. The default "DEF" lets a case tell a missing key from an
// empty value.
std::string get(const char* section, const char* key, const char* def = "DEF",
                std::string_view text = kIni) {
    char buf[256];
    uint32_t n = rtl::profile_get_string(text, section, key, def, buf, sizeof buf);
    // The returned count must equal the string length, so it never includes the terminator.
    EXPECT_EQ(n, std::strlen(buf));
    return std::string(buf, n);
}

TEST(Profile, Values) {
    struct Case {
        const char* section;
        const char* key;
        const char* want;
    };
    const Case cases[] = {
        {"Settings", "Language", "German"},    // blanks trimmed, first key wins
        {"SETTINGS", "language", "German"},    // case-insensitive
        {"Settings", "Path", "C:\\Program Files\\KarstCam"},
        {"Settings", "Single", "quoted"},
        {"Settings", "Inner", "say \"hi\" there"},
        {"Settings", "Half", "\"open"},
        {"Settings", "Mixed", "\"x'"},
        {"Settings", "Twice", "\"a\""},         // only one pair removed
        {"Settings", "Empty", ""},
        {"Settings", "Eq", "a=b ; not a comment"},
        {"Settings", "Extra", "DEF"},          // in a later duplicate section: first section wins
        {"Settings", "Commented", "DEF"},
        {"Settings", "bare", "DEF"},           // a line without '=' has no value
        {"Settings", "Missing", "DEF"},
        {"Other", "key", "other"},             // blanks inside the brackets trimmed
        {"Last", "k", "v"},
        {"Missing", "Key", "DEF"},
        {"", "orphan", "DEF"},
    };
    // The streamed section/key names the failing case.
    for (const auto& c : cases) EXPECT_EQ(get(c.section, c.key), c.want) << c.section << "/" << c.key;
}

TEST(Profile, Default) {
    // Trailing blanks and tabs of the default are trimmed and leading ones are kept, while a null
    // default reads as empty.
    EXPECT_EQ(get("Missing", "Key", "dflt  \t "), "dflt");
    EXPECT_EQ(get("Missing", "Key", "  lead"), "  lead");
    EXPECT_EQ(get("Missing", "Key", nullptr), "");
    EXPECT_EQ(get("Any", "Key", "d", ""), "d");  // missing file reads as empty text
}

// Lists are asked for with a null key, or with a null section as well. The buffer is pre-filled
// with 'X' so a test can see exactly which bytes were written and where the list ends. The whole
// buffer is returned, and the count comes back through ret.
std::string list(const char* section, std::string_view text = kIni, uint32_t size = 256,
                 uint32_t* ret = nullptr) {
    std::string buf(size, 'X');
    uint32_t n = rtl::profile_get_string(text, section, nullptr, "DEF", buf.data(), size);
    if (ret) *ret = n;
    return buf;
}

TEST(Profile, Lists) {
    uint32_t n = 0;
    std::string s = list(nullptr, kIni, 256, &n);
    // Each later "[settings]" is folded into the first section and listed once; "[ Other ]" is
    // listed trimmed.
    const std::string sections = lit("Settings\0Other\0Last\0\0");
    EXPECT_EQ(s.substr(0, sections.size()), sections);
    // The count leaves out the final NUL: the list is 21 bytes, so n is 20.
    EXPECT_EQ(n, sections.size() - 1);

    // Only the first section's keys are listed. The duplicate "language", "Extra" from the later
    // section, the commented key and "bare" are all absent.
    s = list("settings", kIni, 256, &n);
    const std::string keys =
        lit("Language\0Path\0Single\0Inner\0Half\0Mixed\0Twice\0Empty\0Eq\0\0");  // not "bare"
    EXPECT_EQ(s.substr(0, keys.size()), keys);
    EXPECT_EQ(n, keys.size() - 1);

    // Missing section or empty file: an empty list.
    s = list("Nope", kIni, 8, &n);
    // An empty list is two NULs with a count of 0.
    EXPECT_EQ(n, 0u);
    EXPECT_EQ(s.substr(0, 2), lit("\0\0"));
    s = list(nullptr, "", 8, &n);
    EXPECT_EQ(n, 0u);
    EXPECT_EQ(s.substr(0, 2), lit("\0\0"));
}

TEST(Profile, CutToBuffer) {
    // Values: size-1 characters and a NUL, returning size-1.
    char buf[8];
    std::memset(buf, 'X', sizeof buf);
    // The value is cut to size-1 characters: "C:\P" plus a NUL, returning 4. Byte 5 stays 'X', so
    // nothing is written past size.
    EXPECT_EQ(rtl::profile_get_string(kIni, "Settings", "Path", "", buf, 5), 4u);
    EXPECT_EQ(std::string(buf, 6), lit("C:\\P\0X"));
    EXPECT_EQ(rtl::profile_get_string(kIni, "Settings", "Language", "", buf, 7), 6u);
    EXPECT_STREQ(buf, "German");  // exactly fits
    EXPECT_EQ(rtl::profile_get_string(kIni, "Settings", "Language", "", buf, 6), 5u);
    EXPECT_STREQ(buf, "Germa");
    EXPECT_EQ(rtl::profile_get_string(kIni, "Missing", "k", "default", buf, 4), 3u);
    EXPECT_STREQ(buf, "def");
    // A buffer of one byte holds only the terminator.
    EXPECT_EQ(rtl::profile_get_string(kIni, "Settings", "Language", "", buf, 1), 0u);
    EXPECT_EQ(buf[0], '\0');

    // size 0 writes nothing.
    std::memset(buf, 'X', sizeof buf);
    EXPECT_EQ(rtl::profile_get_string(kIni, "Settings", "Language", "", buf, 0), 0u);
    EXPECT_EQ(rtl::profile_get_string(kIni, nullptr, nullptr, "", buf, 0), 0u);
    // With size 0, neither the value form nor the list form touches the buffer.
    EXPECT_EQ(buf[0], 'X');

    // Lists: cut with a double NUL, returning size-2.
    uint32_t n = 0;
    // Size 12 holds "Settings\0O" (10 bytes) and then two NULs, so a list cut in the middle of a
    // name returns size-2.
    std::string s = list(nullptr, kIni, 12, &n);  // "Settings\0Other\0Last\0\0" needs 21
    EXPECT_EQ(n, 10u);
    EXPECT_EQ(s, lit("Settings\0O\0\0"));
    // Size 20 keeps "Settings\0Other\0Las" (18 bytes) and the double NUL.
    s = list(nullptr, kIni, 20, &n);  // one short of the final NUL
    EXPECT_EQ(n, 18u);
    EXPECT_EQ(s, lit("Settings\0Other\0Las\0\0"));
    s = list(nullptr, kIni, 21, &n);  // exact fit
    // An uncut list returns its full count, 20, which here is size-1 rather than size-2.
    EXPECT_EQ(n, 20u);
    EXPECT_EQ(s, lit("Settings\0Other\0Last\0\0"));
    // Size 2 leaves room only for the double NUL; size 1 holds a single NUL.
    s = list(nullptr, kIni, 2, &n);
    EXPECT_EQ(n, 0u);
    EXPECT_EQ(s, lit("\0\0"));
    s = list(nullptr, kIni, 1, &n);
    EXPECT_EQ(n, 0u);
    EXPECT_EQ(s, lit("\0"));
}

TEST(Profile, LineEndingsAndBom) {
    // Cases for LF and CRLF line ends, a leading UTF-8 byte order mark that is skipped, and a
    // header missing its ']' that still names section "a".
    EXPECT_EQ(get("a", "k", "D", "[a]\nk=lf\n"), "lf");
    EXPECT_EQ(get("a", "k", "D", "[a]\r\nk=crlf\r\n"), "crlf");
    EXPECT_EQ(get("a", "k", "D", "\xEF\xBB\xBF[a]\r\nk=bom"), "bom");
    EXPECT_EQ(get("a", "k", "D", "[a\nk=unclosed"), "unclosed");
}

TEST(Profile, ReadFile) {
    // mkdtemp creates a new directory with a unique name. The test expects an empty file to read
    // as empty text rather than fail. It expects a missing file's error to name the file, and a
    // directory to be refused as "not a regular file".
    char tmpl[] = "/tmp/rtl_profile_XXXXXX";
    ASSERT_NE(::mkdtemp(tmpl), nullptr);
    std::filesystem::path dir = tmpl;
    std::ofstream(dir / "OEM.ini", std::ios::binary) << "[OEM]\r\nName=Karst\r\n";
    std::ofstream(dir / "empty.ini", std::ios::binary);

    std::string err;
    auto text = rtl::profile_read_file((dir / "OEM.ini").string(), err);
    ASSERT_TRUE(text) << err;
    EXPECT_EQ(get("oem", "name", "", *text), "Karst");

    text = rtl::profile_read_file((dir / "empty.ini").string(), err);
    ASSERT_TRUE(text) << err;
    EXPECT_EQ(*text, "");

    EXPECT_FALSE(rtl::profile_read_file((dir / "missing.ini").string(), err));
    EXPECT_NE(err.find("missing.ini"), std::string::npos) << err;
    EXPECT_FALSE(rtl::profile_read_file(dir.string(), err));
    EXPECT_NE(err.find("not a regular file"), std::string::npos) << err;

    std::filesystem::remove_all(dir);
}

}  // namespace

namespace {

// Each case compares the whole text returned. Written lines end in CRLF and spell the key as the
// caller passed it ("A = 1" becomes "a=x"). Only the first section of a name is changed. A new key
// goes after the section's last non-blank line, here "; note". Deleting a section removes its
// header and every line up to the next header. A null section returns the text unchanged.
TEST(Profile, WritesChangeOnlyTheirLines) {
  const std::string base = "; top\r\n[One]\r\nA = 1\r\n\r\n[two]\r\nB=2\r\n; note\r\n\r\n[One]\r\nA=again\r\n";
  struct Case {
    const char* what;
    std::string text;
    const char* section;
    const char* key;
    const char* value;
    std::string want;
  };
  const Case cases[] = {
      {"replace, first section of the name, any case", base, "one", "a", "x",
       "; top\r\n[One]\r\na=x\r\n\r\n[two]\r\nB=2\r\n; note\r\n\r\n[One]\r\nA=again\r\n"},
      {"add after the section's last line", base, "TWO", "C", "3",
       "; top\r\n[One]\r\nA = 1\r\n\r\n[two]\r\nB=2\r\n; note\r\nC=3\r\n\r\n[One]\r\nA=again\r\n"},
      {"delete a key", base, "two", "b", nullptr,
       "; top\r\n[One]\r\nA = 1\r\n\r\n[two]\r\n; note\r\n\r\n[One]\r\nA=again\r\n"},
      {"delete a missing key", base, "two", "Z", nullptr, base},
      {"delete a section", base, "Two", nullptr, nullptr, "; top\r\n[One]\r\nA = 1\r\n\r\n[One]\r\nA=again\r\n"},
      {"delete a missing section", base, "Three", nullptr, nullptr, base},
      {"new section at the end", "[a]\nk=v", "New", "K", "V", "[a]\nk=v\r\n[New]\r\nK=V\r\n"},
      {"new file", "", "S", "K", "", "[S]\r\nK=\r\n"},
      {"no section", base, nullptr, "K", "V", base},
      {"last line without a line end", "[a]\nk=v", "a", "n", "w", "[a]\nk=v\r\nn=w\r\n"},
      {"an empty section", "[a]\n[b]\n", "a", "k", "v", "[a]\nk=v\r\n[b]\n"},
  };
  // The streamed description names the failing case.
  for (const Case& c : cases) EXPECT_EQ(rtl::profile_set_string(c.text, c.section, c.key, c.value), c.want) << c.what;
}

}  // namespace
