/*
 * Tests the .reg writer and reader and the hive files built on them. These cover the export
 * layout, round trips of every value type, regedit-style and UTF-16 input, line-numbered errors
 * with all-or-nothing import and best-effort hive loading, atomic saves, and damaged-hive
 * handling. Helpers map full paths such as "HKCU\X" through split_root onto Registry calls. query
 * reports a missing key or value as type 0xdeadbeef. Each file test works inside its own TempDir,
 * and a seeded mutation loop ends the file.
 */
#include "regfile.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <random>
#include <set>
#include <sstream>

using namespace deskd::reg;
namespace fs = std::filesystem;

namespace {

// Raw bytes with no terminating NUL, for binary and deliberately unterminated data.
std::vector<uint8_t> bytes(std::string_view s) { return {s.begin(), s.end()}; }

// A REG_SZ as clients store it: the text and its terminating NUL.
std::vector<uint8_t> sz(std::string_view s) {
    std::vector<uint8_t> out(s.begin(), s.end());
    out.push_back(0);
    return out;
}

// Creates missing intermediate keys as well. A failed expectation is reported, but the possibly
// null key is still returned.
KeyPtr make(Registry& reg, std::string_view full_path) {
    Root root;
    std::string_view rest;
    EXPECT_TRUE(split_root(full_path, root, rest));
    KeyPtr k;
    EXPECT_EQ(reg.create(reg.root(root), rest, k), ERROR_SUCCESS) << full_path;
    return k;
}

Value query(const Registry& reg, std::string_view full_path, std::string_view name) {
    Root root;
    std::string_view rest;
    EXPECT_TRUE(split_root(full_path, root, rest));
    KeyPtr k;
    Value v;
    v.type = 0xdeadbeef;  // marks "not there" for the expectations below
    // query_value assigns out only on success, so when either the key or the value is missing the
    // type stays 0xdeadbeef.
    if (reg.open(reg.root(root), rest, k) == ERROR_SUCCESS) reg.query_value(k, name, v);
    return v;
}

bool exists(const Registry& reg, std::string_view full_path) {
    Root root;
    std::string_view rest;
    KeyPtr k;
    // An unknown root is false as well.
    return split_root(full_path, root, rest) && reg.open(reg.root(root), rest, k) == ERROR_SUCCESS;
}

std::string export_of(const Registry& reg, std::string_view full_path) {
    std::string text;
    EXPECT_EQ(export_text(reg, full_path, text), ERROR_SUCCESS) << full_path;
    return text;
}

// A set, so error order does not matter and two errors on one line count once.
std::set<size_t> lines_of(const std::vector<ImportError>& errors) {
    std::set<size_t> out;
    for (const ImportError& e : errors) out.insert(e.line);
    return out;
}

std::string describe(const std::vector<ImportError>& errors) {
    std::string out;
    for (const ImportError& e : errors) out += std::to_string(e.line) + ": " + e.message + "\n";
    return out;
}

std::string read_file(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

void write_file(const fs::path& p, std::string_view text) {
    std::ofstream out(p, std::ios::binary);
    out << text;
}

std::vector<std::string> dir_entries(const fs::path& dir) {
    std::vector<std::string> out;
    for (const auto& e : fs::directory_iterator(dir)) out.push_back(e.path().filename().string());
    std::sort(out.begin(), out.end());
    return out;
}

// mkdtemp fills in the XXXXXX. The destructor passes an error_code so that cleanup never throws.
class TempDir {
public:
    TempDir() {
        std::string tmpl = (fs::temp_directory_path() / "regfile-test-XXXXXX").string();
        path_ = ::mkdtemp(tmpl.data());
    }
    ~TempDir() {
        std::error_code ec;
        fs::remove_all(path_, ec);
    }
    const fs::path& path() const { return path_; }

private:
    fs::path path_;
};

TEST(RegExport, WritesRegeditLayout) {
    Registry reg;
    KeyPtr k = make(reg, "HKCU\\Software\\Karst");
    reg.set_value(k, "", REG_SZ, sz("Default"));
    reg.set_value(k, "Path", REG_SZ, sz("C:\\Program Files\\Karst"));
    reg.set_value(k, "Say \"hi\"", REG_SZ, sz("\"quoted\""));
    reg.set_value(k, "Count", REG_DWORD, bytes(std::string_view("\x0a\0\0\0", 4)));
    reg.set_value(k, "Blob", REG_BINARY, bytes(std::string_view("\xde\xad\0\xbe\xef", 5)));
    reg.set_value(k, "Env", REG_EXPAND_SZ, sz("%A%"));
    reg.set_value(k, "List", REG_MULTI_SZ, bytes(std::string_view("a\0b\0\0", 5)));
    // 11 has no named constant here, so it is written as hex(b).
    reg.set_value(k, "Q", 11, bytes(std::string_view("\1\0\0\0\0\0\0\0", 8)));
    reg.set_value(k, "None", REG_NONE, {});
    make(reg, "HKCU\\Software\\Karst\\Empty");
    make(reg, "HKCU\\Software\\Karst\\b");

    // The root is asked for in lower case and SOFTWARE in upper case, yet the headers keep the
    // stored spellings. The DWORD 0a,00,00,00 is read little-endian as 0000000a, and expand and
    // multi strings are written as hex(2) and hex(7) of their raw bytes. Subkey b comes before
    // Empty because "B" < "EMPTY".
    EXPECT_EQ(export_of(reg, "hkey_current_user\\SOFTWARE"),
              "Windows Registry Editor Version 5.00\n"
              "\n"
              "[HKEY_CURRENT_USER\\Software]\n"
              "\n"
              "[HKEY_CURRENT_USER\\Software\\Karst]\n"
              "@=\"Default\"\n"
              "\"Path\"=\"C:\\\\Program Files\\\\Karst\"\n"
              "\"Say \\\"hi\\\"\"=\"\\\"quoted\\\"\"\n"
              "\"Count\"=dword:0000000a\n"
              "\"Blob\"=hex:de,ad,00,be,ef\n"
              "\"Env\"=hex(2):25,41,25,00\n"
              "\"List\"=hex(7):61,00,62,00,00\n"
              "\"Q\"=hex(b):01,00,00,00,00,00,00,00\n"
              "\"None\"=hex(0):\n"
              "\n"
              "[HKEY_CURRENT_USER\\Software\\Karst\\b]\n"
              "\n"
              "[HKEY_CURRENT_USER\\Software\\Karst\\Empty]\n"
              "\n");

    std::string text;
    // A missing key and an unknown root both give ERROR_FILE_NOT_FOUND.
    EXPECT_EQ(export_text(reg, "HKCU\\Software\\Missing", text), ERROR_FILE_NOT_FOUND);
    EXPECT_EQ(export_text(reg, "HKEY_NOWHERE", text), ERROR_FILE_NOT_FOUND);
}

// The section header uses the root as asked (HKEY_CLASSES_ROOT) but the key's stored spelling
// ".cam", not ".CAM"; the same key also appears in the HKLM export under SOFTWARE\Classes.
TEST(RegExport, ClassesRootSectionsUseTheNameAskedFor) {
    Registry reg;
    make(reg, "HKCR\\.cam");
    EXPECT_EQ(export_of(reg, "HKEY_CLASSES_ROOT\\.CAM"),
              "Windows Registry Editor Version 5.00\n\n[HKEY_CLASSES_ROOT\\.cam]\n\n");
    EXPECT_NE(export_of(reg, "HKEY_LOCAL_MACHINE").find(
                  "[HKEY_LOCAL_MACHINE\\SOFTWARE\\Classes\\.cam]\n"),
              std::string::npos);
}

// Every kind of data, including what cannot be written as "text", reads
// back as the very same bytes and type.
TEST(RegRoundTrip, EveryTypeAndAwkwardNameSurvives) {
    Registry reg;
    // The key name holds brackets and a non-ASCII UTF-8 sequence, which the section header must
    // carry and read back.
    KeyPtr k = make(reg, "HKLM\\SOFTWARE\\Round trip ] [x] \xC3\xBC");
    std::vector<uint8_t> wrapped(1000);
    // i * 7 truncated to a byte. 1000 bytes are far more than fit on one 80-column line, so the
    // hex has to wrap.
    for (size_t i = 0; i < wrapped.size(); ++i) wrapped[i] = static_cast<uint8_t>(i * 7);
    struct Case { std::string name; uint32_t type; std::vector<uint8_t> data; const char* form; };
    // form is a fragment that must appear in the export. String types that cannot be written as
    // quoted text fall back to hex(1) of the exact bytes: no data, no terminating NUL, an inner
    // NUL, CR/LF, or invalid UTF-8. A 3-byte DWORD becomes hex(4), and names "@" and "-" stay
    // quoted so they are not read as the default value or a deletion.
    const std::vector<Case> cases = {
        {"", REG_SZ, sz("d"), "@=\"d\"\n"},
        {"sz", REG_SZ, sz("C:\\a \"b\""), "\"sz\"=\"C:\\\\a \\\"b\\\"\"\n"},
        {"sz-empty-string", REG_SZ, sz(""), "\"sz-empty-string\"=\"\"\n"},
        {"sz-no-data", REG_SZ, {}, "\"sz-no-data\"=hex(1):\n"},
        {"sz-unterminated", REG_SZ, bytes("abc"), "=hex(1):61,62,63\n"},
        {"sz-inner-nul", REG_SZ, bytes(std::string_view("a\0b\0", 4)), "=hex(1):61,00,62,00\n"},
        {"sz-newline", REG_SZ, sz("a\r\nb"), "=hex(1):"},
        {"sz-not-utf8", REG_SZ, sz("\xff\xfe"), "=hex(1):ff,fe,00\n"},
        {"expand", REG_EXPAND_SZ, sz("%WINDIR%\\x"), "=hex(2):"},
        {"binary-with-nuls", REG_BINARY, {0, 0, 1, 0, 0xff}, "=hex:00,00,01,00,ff\n"},
        {"binary-empty", REG_BINARY, {}, "=hex:\n"},
        {"binary-long", REG_BINARY, wrapped, ",\\\n  "},
        {"dword", REG_DWORD, {0x78, 0x56, 0x34, 0x12}, "=dword:12345678\n"},
        {"dword-short", REG_DWORD, {1, 2, 3}, "=hex(4):01,02,03\n"},
        {"multi", REG_MULTI_SZ, bytes(std::string_view("one\0two\0\0", 9)), "=hex(7):"},
        {"none", REG_NONE, {}, "=hex(0):\n"},
        {"odd-type", 0xfffffff0u, {9}, "=hex(fffffff0):09\n"},
        {"name with \\ and \" and ; and =", REG_DWORD, {0, 0, 0, 0},
         "\"name with \\\\ and \\\" and ; and =\"=dword:00000000\n"},
        {"@", REG_SZ, sz("at"), "\"@\"=\"at\"\n"},
        {"-", REG_SZ, sz("-"), "\"-\"=\"-\"\n"},
    };
    for (const Case& c : cases) ASSERT_EQ(reg.set_value(k, c.name, c.type, c.data), ERROR_SUCCESS);
    // Components starting with a space or a dash must survive as names.
    make(reg, "HKLM\\SOFTWARE\\Round trip ] [x] \xC3\xBC\\ leading space\\-dash");

    std::string text = export_of(reg, "HKEY_LOCAL_MACHINE");
    for (const Case& c : cases) EXPECT_NE(text.find(c.form), std::string::npos) << c.name;
    // regedit wraps long hex lines within 80 columns, continuing with two spaces.
    std::istringstream lines(text);
    // Wrapped lines continue with ",\" and a two-space indent, which keeps every line at most 80
    // columns.
    for (std::string line; std::getline(lines, line);) EXPECT_LE(line.size(), 80u) << line;

    Registry back;
    auto errors = import_text(text, back);
    EXPECT_TRUE(errors.empty()) << describe(errors);
    const std::string key = "HKLM\\SOFTWARE\\Round trip ] [x] \xC3\xBC";
    for (const Case& c : cases) {
        Value v = query(back, key, c.name);
        // Names come back in their stored spelling, not only as a case-insensitive match.
        EXPECT_EQ(v.name, c.name);
        EXPECT_EQ(v.type, c.type) << c.name;
        EXPECT_EQ(v.data, c.data) << c.name;
    }
    EXPECT_TRUE(exists(back, key + "\\ leading space\\-dash"));
    // Re-exporting gives identical text, so export is deterministic for equal registries.
    EXPECT_EQ(export_of(back, "HKEY_LOCAL_MACHINE"), text);
}

// kMaxKeyDepth components below the depth-0 root reach exactly the deepest key create allows, and
// export and import both have to handle that depth.
TEST(RegRoundTrip, DeepestTreeSurvives) {
    Registry reg;
    std::string path = "HKCU";
    for (size_t i = 0; i < kMaxKeyDepth; ++i) path += "\\level-" + std::to_string(i);
    reg.set_value(make(reg, path), "bottom", REG_DWORD, std::vector<uint8_t>{1, 0, 0, 0});
    std::string text = export_of(reg, "HKEY_CURRENT_USER");
    Registry back;
    auto errors = import_text(text, back);
    EXPECT_TRUE(errors.empty()) << describe(errors);
    EXPECT_EQ(query(back, path, "bottom").type, REG_DWORD);
}

TEST(RegImport, ReadsRegeditStyleFiles) {
    // Covers a UTF-8 byte-order mark, CRLF, a comment line, and continued hex lines with
    // upper-case digits. It also deletes a value set just before and one never set, deletes with
    // [-key] a tree created earlier in the same file and a key that does not exist, and ends a
    // section with a trailing backslash.
    const std::string text =
        "\xEF\xBB\xBFWindows Registry Editor Version 5.00\r\n"
        "\r\n"
        "; written by hand\r\n"
        "[HKEY_LOCAL_MACHINE\\SOFTWARE\\Vendor\\Cam]\r\n"
        "@=\"Camera\"\r\n"
        "\"InstallDir\"=\"C:\\\\Program Files\\\\Vendor\"\r\n"
        "\"Flags\"=dword:0000FFFF\r\n"
        "\"Blob\"=hex:00,01,02,03,04,05,06,07,08,09,0a,0b,0c,0d,0e,0f,10,11,12,13,14,15,\\\r\n"
        "  16,17,18,19,1A,1B\r\n"
        "\"Path\"=hex(2):25,00,\\\r\n"
        "  53,00,00,00\r\n"
        "\"Old\"=\"x\"\r\n"
        "\"Old\"=-\r\n"
        "\"NeverThere\"=-\r\n"
        "\r\n"
        "[HKEY_CLASSES_ROOT\\.cam]\r\n"
        "@=\"Vendor.Cam\"\r\n"
        "\r\n"
        "[HKEY_LOCAL_MACHINE\\SOFTWARE\\Vendor\\Gone\\Deep]\r\n"
        "\"a\"=\"b\"\r\n"
        "[-HKEY_LOCAL_MACHINE\\SOFTWARE\\Vendor\\Gone]\r\n"
        "[-HKEY_LOCAL_MACHINE\\SOFTWARE\\Vendor\\NeverThere]\r\n"
        "[HKEY_USERS\\.DEFAULT\\Trailing\\]\r\n";
    Registry reg;
    auto errors = import_text(text, reg);
    EXPECT_TRUE(errors.empty()) << describe(errors);
    const char* cam = "HKLM\\SOFTWARE\\Vendor\\Cam";
    EXPECT_EQ(query(reg, cam, "").data, sz("Camera"));
    // Asked for in lower case; the stored name is "InstallDir".
    EXPECT_EQ(query(reg, cam, "installdir").data,
              sz("C:\\Program Files\\Vendor"));
    // dword:0000FFFF is stored little-endian as ff,ff,00,00.
    EXPECT_EQ(query(reg, cam, "Flags").data, (std::vector<uint8_t>{0xff, 0xff, 0, 0}));
    std::vector<uint8_t> blob(28);
    for (size_t i = 0; i < blob.size(); ++i) blob[i] = static_cast<uint8_t>(i);
    EXPECT_EQ(query(reg, cam, "Blob").data, blob);
    Value path = query(reg, cam, "Path");
    EXPECT_EQ(path.type, REG_EXPAND_SZ);
    EXPECT_EQ(path.data, (std::vector<uint8_t>{0x25, 0, 0x53, 0, 0, 0}));
    // Set and then deleted within the file, so it is absent at the end.
    EXPECT_EQ(query(reg, cam, "Old").type, 0xdeadbeef);
    // The HKEY_CLASSES_ROOT section lands under HKLM\SOFTWARE\Classes.
    EXPECT_EQ(query(reg, "HKLM\\SOFTWARE\\Classes\\.cam", "").data,
              sz("Vendor.Cam"));
    EXPECT_FALSE(exists(reg, "HKLM\\SOFTWARE\\Vendor\\Gone"));
    EXPECT_TRUE(exists(reg, "HKU\\.DEFAULT\\Trailing"));
}

// UTF-16LE with a byte-order mark, as Windows' registry editor saves by
// default: the text and the string data written as hex(2) and hex(7) arrive
// as the UTF-8 the registry holds; binary data stays as it was.
TEST(RegImport, ReadsUtf16FilesAsWindowsWritesThem) {
    // Converts UTF-8 to UTF-16LE behind the FF FE mark. The sequence length comes from the lead
    // byte: below 0x80 one byte, below 0xE0 two, otherwise three. No surrogate pairs are produced.
    auto wide = [](std::string_view utf8) {
        std::string out = "\xFF\xFE";
        for (size_t i = 0; i < utf8.size();) {  // BMP only, enough for this text
            auto c = static_cast<unsigned char>(utf8[i]);
            uint32_t cp = c;
            size_t len = c < 0x80 ? 1 : c < 0xE0 ? 2 : 3;
            if (len == 2) cp = (c & 0x1F) << 6 | (utf8[i + 1] & 0x3F);
            if (len == 3) cp = (c & 0x0F) << 12 | (utf8[i + 1] & 0x3F) << 6 | (utf8[i + 2] & 0x3F);
            out += static_cast<char>(cp & 0xFF);
            out += static_cast<char>(cp >> 8);
            i += len;
        }
        return out;
    };
    const std::string text = wide(
        "Windows Registry Editor Version 5.00\r\n\r\n"
        "[HKEY_CURRENT_USER\\Software\\Fr\u00e9quence]\r\n"
        "\"Nom\"=\"Cam\u00e9ra \u5468\u6ce2\u6570\"\r\n"
        "\"Path\"=hex(2):25,00,53,00,79,00,73,00,25,00,e9,00,00,00\r\n"
        "\"List\"=hex(7):61,00,00,00,e9,00,00,00,00,00\r\n"
        "\"Blob\"=hex:00,ff,fe\r\n"
        "\"Size\"=dword:00000032\r\n");
    // In a UTF-16 file, hex(2) and hex(7) data are UTF-16 and get converted like the text, while
    // hex: and dword data keep their bytes.
    Registry reg;
    auto errors = import_text(text, reg);
    ASSERT_TRUE(errors.empty()) << describe(errors);
    const char* key = "HKCU\\Software\\Fr\u00e9quence";
    EXPECT_EQ(query(reg, key, "Nom").data, sz("Cam\u00e9ra \u5468\u6ce2\u6570"));
    Value path = query(reg, key, "Path");
    EXPECT_EQ(path.type, REG_EXPAND_SZ);
    EXPECT_EQ(path.data, sz("%Sys%\u00e9"));
    EXPECT_EQ(query(reg, key, "List").data, bytes(std::string_view("a\0\u00e9\0\0", 6)));
    EXPECT_EQ(query(reg, key, "Blob").data, (std::vector<uint8_t>{0x00, 0xff, 0xfe}));
    EXPECT_EQ(query(reg, key, "Size").data, (std::vector<uint8_t>{0x32, 0, 0, 0}));

    // String data of odd length, a lone surrogate or a file cut in the middle
    // of a character: reported, nothing changed.
    Registry untouched;
    EXPECT_EQ(lines_of(import_text(wide("Windows Registry Editor Version 5.00\r\n[HKEY_CURRENT_USER\\W]\r\n"
                                        "\"a\"=hex(2):41,00,42\r\n"),
                                   untouched)),
              std::set<size_t>{3});
    EXPECT_EQ(lines_of(import_text(wide("Windows Registry Editor Version 5.00\r\n[HKEY_CURRENT_USER\\W]\r\n"
                                        "\"a\"=hex(1):00,d8,41,00,00,00\r\n"),
                                   untouched)),
              std::set<size_t>{3});
    EXPECT_EQ(lines_of(import_text(wide("Windows Registry Editor Version 5.00\r\n") + "\x5B", untouched)),
              std::set<size_t>{0});

    // In a machine the text becomes its ANSI code page, in which its
    // programs set and read values; what the code page cannot hold is a
    // bad line.
    Registry western;
    // With code page 1252 both the key name and the string data arrive as single bytes, as the
    // expectations below show.
    errors = import_text(wide("Windows Registry Editor Version 5.00\r\n[HKEY_CURRENT_USER\\Fr\u00e9quence]\r\n"
                              "\"Nom\"=\"Cam\u00e9ra\"\r\n\"Path\"=hex(2):25,00,e9,00,00,00\r\n"),
                         western, std::nullopt, 1252);
    ASSERT_TRUE(errors.empty()) << describe(errors);
    EXPECT_EQ(query(western, "HKCU\\Fr\xe9quence", "Nom").data, sz("Cam\xe9ra"));
    EXPECT_EQ(query(western, "HKCU\\Fr\xe9quence", "Path").data, sz("%\xe9"));
    // A character outside the code page, whether in quoted text or in hex(2) data, makes the data
    // line bad.
    for (const char* line : {"\"a\"=\"\u5468\"", "\"a\"=hex(2):68,54,00,00"})
        EXPECT_EQ(lines_of(import_text(wide(std::string("Windows Registry Editor Version 5.00\r\n"
                                                        "[HKEY_CURRENT_USER\\W]\r\n") + line + "\r\n"),
                                       untouched, std::nullopt, 1252)),
                  std::set<size_t>{3}) << line;
    // None of the failed imports created anything.
    EXPECT_FALSE(exists(untouched, "HKCU\\W"));
}

// Every bad line is reported with its number. An import then changes
// nothing; a hive that reads so is read as far as it goes.
TEST(RegImport, ReportsBadLinesAndChangesNothingWhileAHiveReadsTheRest) {
    const std::string text =
        "Windows Registry Editor Version 5.00\n"   // 1
        "\n"                                       // 2
        "[HKEY_CURRENT_USER\\Good]\n"              // 3
        "\"a\"=\"1\"\n"                            // 4
        "this is garbage\n"                        // 5  unrecognised
        "\"b\"=\"C:\\path\"\n"                     // 6  bad escape
        "\"c\"=dword:123456789\n"                  // 7  too many digits
        "\"d\"=hex:01,zz\n"                        // 8  bad byte
        "\"e\"=\"2\"\n"                            // 9
        "[HKEY_CURRENT_USER\\Broken\n"             // 10 no ]
        "\"f\"=\"lost\"\n"                         // 11 belongs to the broken key: dropped
        "[HKEY_NOWHERE\\x]\n"                      // 12 unknown root
        "[HKEY_CURRENT_USER\\Next]\n"              // 13
        "\"g\"=hex:01,02,\\\n"                     // 14 continuation never comes
        "[HKEY_CURRENT_USER\\After]\n"             // 15 still read
        "\"h\"=dword:1\n"                          // 16
        "\"i\"=hex:01,02,\n"                       // 17 cut after a comma
        "\"j\"=hex(100000000):01\n"                // 18 type too large
        "\"k\" \"x\"\n"                            // 19 no '='
        "\"l\"=\"open\n"                           // 20 no closing quote
        "\"m\"=\"x\" trailing\n"                   // 21 text after the string
        "[-HKEY_CURRENT_USER]\n"                   // 22 predefined: refused
        "\"n\"=\"x\"\n"                            // 23 under a [-key]
        "[HKEY_CURRENT_USER\\" + std::string(300, 'x') + "]\n"  // 24 name too long
        "\"o\"=hex:\\\n";                          // 25 cut at the end of the file
    const std::set<size_t> bad = {5, 6, 7, 8, 10, 12, 14, 17, 18, 19, 20, 21, 22, 23, 24, 25};
    Registry untouched;
    // Import is all or nothing: with any bad line, none of the sound keys is created.
    auto errors = import_text(text, untouched);
    EXPECT_EQ(lines_of(errors), bad) << describe(errors);
    for (const ImportError& e : errors) EXPECT_FALSE(e.message.empty());
    for (const char* key : {"HKCU\\Good", "HKCU\\Next", "HKCU\\After"})
        EXPECT_FALSE(exists(untouched, key)) << key;

    TempDir dir;
    const fs::path hive = dir.path() / "hkcu.reg";
    std::ofstream(hive, std::ios::binary) << text;
    Registry reg;
    // The same text loaded as a hive reports the same lines but keeps everything readable.
    LoadResult loaded = load_hive(hive, reg, Root::CurrentUser);
    EXPECT_EQ(loaded.status, LoadResult::Status::Damaged);
    EXPECT_EQ(lines_of(loaded.errors), bad) << describe(loaded.errors);
    EXPECT_EQ(query(reg, "HKCU\\Good", "a").data, sz("1"));
    EXPECT_EQ(query(reg, "HKCU\\Good", "e").data, sz("2"));
    EXPECT_EQ(query(reg, "HKCU\\Good", "f").type, 0xdeadbeef) << "a value of a broken key must not land in the previous one";
    for (const char* name : {"b", "c", "d"}) EXPECT_EQ(query(reg, "HKCU\\Good", name).type, 0xdeadbeef);
    EXPECT_TRUE(exists(reg, "HKCU\\Next"));
    EXPECT_EQ(query(reg, "HKCU\\Next", "g").type, 0xdeadbeef);
    EXPECT_EQ(query(reg, "HKCU\\After", "h").data, (std::vector<uint8_t>{1, 0, 0, 0}));
    EXPECT_EQ(query(reg, "HKCU\\After", "i").type, 0xdeadbeef);
}

TEST(RegImport, HeaderAndHiveChecks) {
    Registry reg;
    auto errors = import_text("\"x\"=\"y\"\n[HKEY_CURRENT_USER\\K]\n\"z\"=\"1\"\n", reg);
    ASSERT_EQ(errors.size(), 2u) << describe(errors);  // no header; value before any key
    EXPECT_EQ(errors[0].line, 1u);
    EXPECT_EQ(errors[1].line, 1u);
    EXPECT_FALSE(exists(reg, "HKCU\\K")) << "a file with a problem changes nothing";
    // A wrong header alone is enough to change nothing.
    EXPECT_EQ(lines_of(import_text("Windows Registry Editor Version 4.00\n[HKEY_CURRENT_USER\\K]\n", reg)),
              std::set<size_t>{1});
    EXPECT_FALSE(exists(reg, "HKCU\\K"));
    EXPECT_EQ(lines_of(import_text("", reg)), std::set<size_t>{0});
    EXPECT_TRUE(import_text("REGEDIT4\n\n[HKEY_CURRENT_USER\\Old]\n", reg).empty());

    // A hive file holds its own root only; HKEY_CLASSES_ROOT lives in HKLM's.
    errors = import_text(std::string(kRegHeader) +
                             "\n[HKEY_CLASSES_ROOT\\.a]\n[HKEY_CURRENT_USER\\Stray]\n\"v\"=\"1\"\n",
                         reg, Root::LocalMachine);
    EXPECT_EQ(lines_of(errors), std::set<size_t>{3}) << describe(errors);
    EXPECT_FALSE(exists(reg, "HKCR\\.a"));
    EXPECT_FALSE(exists(reg, "HKCU\\Stray"));

    // 500 junk lines: 100 errors are listed, plus a line-0 entry whose message counts the 400 left
    // out.
    std::string many(kRegHeader);
    for (int i = 0; i < 500; ++i) many += "\njunk";
    errors = import_text(many, reg);
    ASSERT_EQ(errors.size(), kMaxImportErrors + 1);
    EXPECT_EQ(errors.back().line, 0u);
    EXPECT_NE(errors.back().message.find("400"), std::string::npos) << errors.back().message;
}

TEST(RegFiles, SaveAtomicReplacesWholeFileAndLeavesNoTemporary) {
    TempDir dir;
    fs::path target = dir.path() / "hklm.reg";
    std::string error;
    // The second save replaces the first, and no temporary file is left in the directory.
    ASSERT_TRUE(save_atomic(target, "first", error)) << error;
    ASSERT_TRUE(save_atomic(target, "second", error)) << error;
    EXPECT_EQ(read_file(target), "second");
    EXPECT_EQ(dir_entries(dir.path()), std::vector<std::string>{"hklm.reg"});

    // Failures: the target is a directory, the directory does not exist.
    fs::create_directories(dir.path() / "taken" / "inside");
    // The target is a non-empty directory: the save fails, the error names the path, the directory
    // survives and no temporary file stays behind.
    EXPECT_FALSE(save_atomic(dir.path() / "taken", "x", error));
    EXPECT_NE(error.find("taken"), std::string::npos) << error;
    EXPECT_EQ(dir_entries(dir.path()), (std::vector<std::string>{"hklm.reg", "taken"}));
    error.clear();
    EXPECT_FALSE(save_atomic(dir.path() / "nodir" / "x.reg", "x", error));
    EXPECT_FALSE(error.empty());
}

TEST(RegFiles, SaveAndLoadHive) {
    TempDir dir;
    fs::path file = dir.path() / "hkcu.reg";
    Registry reg;
    // A missing file changes nothing and is reported as Missing.
    EXPECT_EQ(load_hive(file, reg, Root::CurrentUser).status, LoadResult::Status::Missing);
    reg.set_value(make(reg, "HKCU\\Software\\Karst"), "Lang", REG_DWORD, std::vector<uint8_t>{7, 0, 0, 0});
    reg.set_value(make(reg, "HKLM\\SOFTWARE\\Other"), "x", REG_DWORD, std::vector<uint8_t>{1, 0, 0, 0});
    std::string error;
    // Saving one hive clears only its own flag; HKLM stays dirty, and no HKLM section goes into
    // the HKCU file.
    ASSERT_TRUE(save_hive(file, reg, Root::CurrentUser, error)) << error;
    EXPECT_FALSE(reg.dirty(Root::CurrentUser));
    EXPECT_TRUE(reg.dirty(Root::LocalMachine));
    EXPECT_EQ(read_file(file).find("HKEY_LOCAL_MACHINE"), std::string::npos);

    // A temporary file left by a save that was killed is cleared away.
    write_file(dir.path() / ".hkcu.reg.tmp-999-1", "half");
    write_file(dir.path() / "unrelated", "keep");
    Registry back;
    LoadResult r = load_hive(file, back, Root::CurrentUser);
    EXPECT_EQ(r.status, LoadResult::Status::Loaded) << describe(r.errors);
    EXPECT_TRUE(r.errors.empty());
    // A clean load leaves the hive not dirty.
    EXPECT_FALSE(back.dirty(Root::CurrentUser));
    EXPECT_EQ(query(back, "HKCU\\Software\\Karst", "Lang").data, (std::vector<uint8_t>{7, 0, 0, 0}));
    EXPECT_EQ(dir_entries(dir.path()), (std::vector<std::string>{"hkcu.reg", "unrelated"}));
}

TEST(RegFiles, DamagedHiveKeepsWhatIsReadableAndIsMovedAside) {
    TempDir dir;
    fs::path file = dir.path() / "hkcu.reg";
    const std::string damaged =
        "Windows Registry Editr Version 5.00\n"  // 1
        "[HKEY_CURRENT_USER\\Software\\Karst]\n"  // 2
        "\"Keep\"=\"yes\"\n"                      // 3
        "@@@ \x01\x02 garbage\n"                   // 4
        "\"Also\"=dword:00000001\n"               // 5
        "\"Cut\"=hex:01,02,03,\\\n";              // 6: the file ends here
    write_file(file, damaged);

    Registry reg;
    LoadResult r = load_hive(file, reg, Root::CurrentUser);
    EXPECT_EQ(r.status, LoadResult::Status::Damaged);
    EXPECT_EQ(lines_of(r.errors), (std::set<size_t>{1, 4, 6})) << describe(r.errors);
    EXPECT_EQ(query(reg, "HKCU\\Software\\Karst", "Keep").data, sz("yes"));
    EXPECT_EQ(query(reg, "HKCU\\Software\\Karst", "Also").type, REG_DWORD);
    EXPECT_EQ(query(reg, "HKCU\\Software\\Karst", "Cut").type, 0xdeadbeef);
    EXPECT_TRUE(reg.dirty(Root::CurrentUser)) << "the next save must write a sound file";

    // The damaged file is renamed away, not copied, so its old path is free for the next save.
    EXPECT_FALSE(fs::exists(file));
    const std::string prefix = file.string() + ".damaged-";
    ASSERT_EQ(r.moved_to.string().compare(0, prefix.size(), prefix), 0) << r.moved_to;
    EXPECT_EQ(read_file(r.moved_to), damaged) << "the damaged file is kept as it was";

    // A second damaged file (maybe within the same second) gets its own name.
    write_file(file, damaged);
    Registry again;
    LoadResult r2 = load_hive(file, again, Root::CurrentUser);
    EXPECT_EQ(r2.status, LoadResult::Status::Damaged);
    EXPECT_NE(r2.moved_to, r.moved_to);
    EXPECT_TRUE(fs::exists(r.moved_to));
    EXPECT_TRUE(fs::exists(r2.moved_to));

    // What was kept is saved soundly and then loads cleanly.
    std::string error;
    // reg still holds what the first damaged load kept, and saving it gives a file that loads as
    // Loaded.
    ASSERT_TRUE(save_hive(file, reg, Root::CurrentUser, error)) << error;
    Registry fresh;
    EXPECT_EQ(load_hive(file, fresh, Root::CurrentUser).status, LoadResult::Status::Loaded);
    EXPECT_EQ(query(fresh, "HKCU\\Software\\Karst", "Keep").type, REG_SZ);
}

// Mutated files must never crash the reader, and whatever it accepted must
// export to a file that reads back without error into the same registry.
TEST(RegImport, MutatedFilesNeverBreakTheReader) {
    Registry seed_reg;
    KeyPtr k = make(seed_reg, "HKLM\\SOFTWARE\\Vendor\\Cam");
    std::vector<uint8_t> blob(300);
    for (size_t i = 0; i < blob.size(); ++i) blob[i] = static_cast<uint8_t>(i * 31);
    seed_reg.set_value(k, "", REG_SZ, sz("Cam \"1\" \\ x"));
    seed_reg.set_value(k, "Blob", REG_BINARY, blob);
    seed_reg.set_value(k, "Count", REG_DWORD, std::vector<uint8_t>{1, 2, 3, 4});
    seed_reg.set_value(k, "Multi", REG_MULTI_SZ, bytes(std::string_view("a\0b\0\0", 5)));
    seed_reg.set_value(k, "Exp", REG_EXPAND_SZ, sz("%X%"));
    seed_reg.set_value(k, "Odd", 0x99, std::vector<uint8_t>{0});
    make(seed_reg, "HKLM\\SOFTWARE\\Classes\\.cam\\shell\\open");
    // The first seed is a real export; the second is hand-written with a BOM, CRLF, a continuation
    // line, deletions and HKCR and HKU sections.
    const std::vector<std::string> seeds = {
        export_of(seed_reg, "HKEY_LOCAL_MACHINE"),
        std::string("\xEF\xBB\xBF") + std::string(kRegHeader) +
            "\r\n\r\n[HKEY_CURRENT_USER\\A]\r\n\"x\"=hex(2):41,00,\\\r\n  42,00\r\n\"y\"=-\r\n"
            "[-HKEY_CURRENT_USER\\A\\B]\r\n[HKEY_CLASSES_ROOT\\.x]\r\n@=\"v\"\r\n"
            "[HKEY_USERS\\.DEFAULT]\r\n\"d\"=dword:ffffffff\r\n",
    };
    // Fragments of .reg syntax, a NUL, and lone UTF-8 lead and continuation bytes.
    const std::vector<std::string> tokens = {
        "\\", "\"", "[", "]", "[-", "-", "@=", "=", ",", ":", "hex(", "):", "hex:", "dword:",
        "\n", "\r\n", "\\\n", "  ", "\xEF\xBB\xBF", std::string(1, '\0'), "ff,", "\xC3",
        "HKEY_CURRENT_USER\\", "HKEY_LOCAL_MACHINE\\SOFTWARE\\", "\\\\", ";", "\x80\x80",
    };

    // A fixed seed makes a failing iteration number reproducible.
    std::mt19937 rng(20240611);
    auto pick = [&](size_t n) { return std::uniform_int_distribution<size_t>(0, n - 1)(rng); };
    for (int iter = 0; iter < 3000; ++iter) {
        std::string text = seeds[pick(seeds.size())];
        // One to eight mutations, each one of: overwrite a byte, insert a token, erase up to 20
        // bytes, duplicate up to 200 bytes in place, or truncate.
        for (size_t m = 1 + pick(8); m > 0 && !text.empty(); --m) {
            size_t at = pick(text.size());
            switch (pick(5)) {
            case 0: text[at] = static_cast<char>(pick(256)); break;
            case 1: text.insert(at, tokens[pick(tokens.size())]); break;
            case 2: text.erase(at, 1 + pick(20)); break;
            case 3: text.insert(at, text.substr(at, 1 + pick(200))); break;
            case 4: text.resize(at); break;
            }
        }
        Registry reg;
        // The result is ignored; the reader must merely survive, and reg holds whatever it
        // applied.
        import_text(text, reg);
        // Every hive of what was accepted must export to text that imports without error and
        // re-exports identically.
        for (Root hive : kHives) {
            std::string out = export_of(reg, root_name(hive));
            Registry back;
            auto errors = import_text(out, back);
            ASSERT_TRUE(errors.empty()) << "iteration " << iter << "\n" << describe(errors) << out;
            ASSERT_EQ(export_of(back, root_name(hive)), out) << "iteration " << iter;
        }
    }
}

}  // namespace
