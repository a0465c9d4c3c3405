/*
 * Exercises the in-memory Registry of deskd::reg through its public calls only, checking returned
 * status codes, handle equality, paths, value data and per-hive dirty flags. Each test gets a
 * fresh Registry from the fixture, creates keys under predefined roots and inspects the results.
 * Two helpers walk enum_key and enum_value by index until ERROR_NO_MORE_ITEMS, turning index-based
 * enumeration into ordered lists. The tests cover case-insensitive names, ordering, deletion and
 * dead handles, protected predefined keys, path syntax, and name, depth and data limits.
 */
#include "registry.h"

#include <gtest/gtest.h>

#include <functional>

using namespace deskd::reg;

namespace {

// No terminator is added, and a plain literal converts through const char*, so it stops at its
// first NUL: bytes("de\0") gives two bytes and bytes("\1\0\0\0") gives one. Tests that need the
// NUL pass a string_view with an explicit length.
std::vector<uint8_t> bytes(std::string_view s) { return {s.begin(), s.end()}; }

// Reads from index 0 while each call succeeds, then checks that the first failing index reports
// ERROR_NO_MORE_ITEMS. Any other error, such as a deleted key, therefore fails the test instead of
// passing as an early end.
std::vector<std::string> subkeys(const Registry& reg, const KeyPtr& key) {
    std::vector<std::string> out;
    std::string name;
    uint32_t i = 0;
    for (; reg.enum_key(key, i, name) == ERROR_SUCCESS; ++i) out.push_back(name);
    EXPECT_EQ(reg.enum_key(key, i, name), ERROR_NO_MORE_ITEMS);
    return out;
}

// Same walk as subkeys, but over values, collecting each name in the order enum_value returns it.
std::vector<std::string> value_names(const Registry& reg, const KeyPtr& key) {
    std::vector<std::string> out;
    Value v;
    uint32_t i = 0;
    for (; reg.enum_value(key, i, v) == ERROR_SUCCESS; ++i) out.push_back(v.name);
    EXPECT_EQ(reg.enum_value(key, i, v), ERROR_NO_MORE_ITEMS);
    return out;
}

class RegistryTest : public ::testing::Test {
protected:
    // Creates the whole path under the given root and records a failure that names the path if
    // create does not succeed.
    KeyPtr make(std::string_view path, Root root = Root::LocalMachine) {
        KeyPtr k;
        EXPECT_EQ(reg.create(reg.root(root), path, k), ERROR_SUCCESS) << path;
        return k;
    }
    // gtest builds a new fixture for each test, so no keys or dirty flags carry over between
    // tests.
    Registry reg;
};

TEST_F(RegistryTest, NamesAreCaseInsensitiveAndKeepTheirFirstSpelling) {
    KeyPtr app = make("Software\\Karst\\MyApp");
    KeyPtr again;
    bool created = true;
    // created starts true so that the check below proves create wrote false instead of leaving it
    // untouched.
    ASSERT_EQ(reg.create(reg.root(Root::LocalMachine), "SOFTWARE\\karst\\MYAPP", again, &created),
              ERROR_SUCCESS);
    EXPECT_FALSE(created);
    EXPECT_EQ(again, app);
    KeyPtr opened;
    ASSERT_EQ(reg.open(reg.root(Root::LocalMachine), "software\\KARST\\myapp", opened), ERROR_SUCCESS);
    EXPECT_EQ(opened, app);
    // SOFTWARE is predefined; Karst and MyApp keep the spelling they were created with.
    EXPECT_EQ(reg.path_of(app), "HKEY_LOCAL_MACHINE\\SOFTWARE\\Karst\\MyApp");

    // The second set, under different casing, replaces the data but keeps the first spelling
    // "Language", and only one value exists afterwards.
    ASSERT_EQ(reg.set_value(app, "Language", REG_SZ, bytes("de\0")), ERROR_SUCCESS);
    ASSERT_EQ(reg.set_value(app, "LANGUAGE", REG_SZ, bytes(std::string_view("fr\0", 3))),
              ERROR_SUCCESS);
    Value v;
    ASSERT_EQ(reg.query_value(app, "language", v), ERROR_SUCCESS);
    EXPECT_EQ(v.name, "Language");
    EXPECT_EQ(v.data, bytes(std::string_view("fr\0", 3)));
    EXPECT_EQ(value_names(reg, app), std::vector<std::string>{"Language"});
}

TEST_F(RegistryTest, SubkeysEnumerateSortedValuesInInsertionOrder) {
    KeyPtr k = make("Software\\Order");
    // Sorted by upper case: "a1" becomes "A1", which follows "A" as the longer name; "B2" likewise
    // follows "b".
    for (const char* name : {"b", "_x", "A", "c", "B2", "a1"}) make(std::string("Software\\Order\\") + name);
    // Upper-case comparison: '_' (0x5F) sorts after the letters.
    EXPECT_EQ(subkeys(reg, k), (std::vector<std::string>{"A", "a1", "b", "B2", "c", "_x"}));

    // Return codes are not checked here. The empty name is a regular entry in the order. Deleting
    // "alpha" and setting it again moves it to the end, giving zeta, Mid, "", alpha.
    for (const char* name : {"zeta", "alpha", "Mid", ""}) reg.set_value(k, name, REG_DWORD, bytes("\1\0\0\0"));
    ASSERT_EQ(reg.delete_value(k, "ALPHA"), ERROR_SUCCESS);
    ASSERT_EQ(reg.set_value(k, "alpha", REG_NONE, {}), ERROR_SUCCESS);
    EXPECT_EQ(value_names(reg, k), (std::vector<std::string>{"zeta", "Mid", "", "alpha"}));
    // The lookup index still finds every value after the shift.
    Value v;
    for (const char* name : {"zeta", "mid", "", "Alpha"}) EXPECT_EQ(reg.query_value(k, name, v), ERROR_SUCCESS) << name;
    EXPECT_EQ(reg.delete_value(k, "alpha"), ERROR_SUCCESS);
    // Deleting an absent value reports ERROR_FILE_NOT_FOUND, not success.
    EXPECT_EQ(reg.delete_value(k, "alpha"), ERROR_FILE_NOT_FOUND);
}

// Both handles refer to one key, so a change made through ClassesRoot marks LocalMachine and
// ClassesRoot dirty but leaves CurrentUser clean.
TEST_F(RegistryTest, ClassesRootIsTheSameKeyAsLocalMachineClasses) {
    KeyPtr classes;
    ASSERT_EQ(reg.open(reg.root(Root::LocalMachine), "SOFTWARE\\Classes", classes), ERROR_SUCCESS);
    EXPECT_EQ(classes, reg.root(Root::ClassesRoot));
    KeyPtr txt = make(".txt", Root::ClassesRoot);
    KeyPtr same;
    ASSERT_EQ(reg.open(reg.root(Root::LocalMachine), "Software\\Classes\\.TXT", same), ERROR_SUCCESS);
    EXPECT_EQ(same, txt);
    EXPECT_TRUE(reg.dirty(Root::LocalMachine));
    EXPECT_TRUE(reg.dirty(Root::ClassesRoot));
    EXPECT_FALSE(reg.dirty(Root::CurrentUser));
}

TEST_F(RegistryTest, OpenHandleToDeletedKeyFailsWithKeyDeleted) {
    KeyPtr parent = make("Software\\Doomed");
    KeyPtr child = make("Software\\Doomed\\Child");
    reg.set_value(child, "v", REG_DWORD, bytes("\1\0\0\0"));

    // Deleting the child through a relative name from its parent is what succeeds next.
    EXPECT_EQ(reg.delete_key(reg.root(Root::LocalMachine), "Software\\Doomed"), ERROR_ACCESS_DENIED)
        << "a key with subkeys cannot be deleted on its own";
    ASSERT_EQ(reg.delete_key(parent, "Child"), ERROR_SUCCESS);

    Value v;
    std::string name;
    KeyPtr k;
    // After deletion, every operation on the old handle returns ERROR_KEY_DELETED, including
    // opening it with an empty path, and path_of returns an empty string.
    EXPECT_EQ(reg.query_value(child, "v", v), ERROR_KEY_DELETED);
    EXPECT_EQ(reg.set_value(child, "v", REG_SZ, {}), ERROR_KEY_DELETED);
    EXPECT_EQ(reg.delete_value(child, "v"), ERROR_KEY_DELETED);
    EXPECT_EQ(reg.enum_key(child, 0, name), ERROR_KEY_DELETED);
    EXPECT_EQ(reg.enum_value(child, 0, v), ERROR_KEY_DELETED);
    EXPECT_EQ(reg.open(child, "", k), ERROR_KEY_DELETED);
    EXPECT_EQ(reg.create(child, "x", k), ERROR_KEY_DELETED);
    EXPECT_EQ(reg.delete_key(child, ""), ERROR_KEY_DELETED);
    EXPECT_EQ(reg.path_of(child), "");
    EXPECT_EQ(reg.open(parent, "Child", k), ERROR_FILE_NOT_FOUND);

    // A new key of the same name is a different key; the old handle stays dead.
    KeyPtr reborn = make("Software\\Doomed\\CHILD");
    EXPECT_NE(reborn, child);
    EXPECT_EQ(reg.query_value(child, "v", v), ERROR_KEY_DELETED);
    EXPECT_EQ(reg.query_value(reborn, "v", v), ERROR_FILE_NOT_FOUND);

    // delete_tree takes the whole subtree, and handles into it die too.
    KeyPtr deep = make("Software\\Doomed\\CHILD\\a\\b");
    // The path is given in different case, and the call removes parent, reborn and deep together.
    // A second call finds nothing.
    ASSERT_EQ(reg.delete_tree(reg.root(Root::LocalMachine), "software\\doomed"), ERROR_SUCCESS);
    for (const KeyPtr& h : {parent, reborn, deep}) EXPECT_EQ(reg.open(h, "", k), ERROR_KEY_DELETED);
    EXPECT_EQ(reg.delete_tree(reg.root(Root::LocalMachine), "software\\doomed"), ERROR_FILE_NOT_FOUND);
}

TEST_F(RegistryTest, PredefinedKeysCannotBeDeleted) {
    struct Case { Root root; const char* path; };
    for (Case c : {Case{Root::LocalMachine, ""}, Case{Root::LocalMachine, "SOFTWARE"},
                   Case{Root::LocalMachine, "Software\\Classes"}, Case{Root::ClassesRoot, ""},
                   Case{Root::Users, ""}, Case{Root::CurrentUser, ""}}) {
        // Each predefined key, whether reached as a root with an empty path or by a path such as
        // SOFTWARE or Software\Classes, refuses both delete calls.
        EXPECT_EQ(reg.delete_tree(reg.root(c.root), c.path), ERROR_ACCESS_DENIED) << c.path;
        EXPECT_EQ(reg.delete_key(reg.root(c.root), c.path), ERROR_ACCESS_DENIED) << c.path;
    }
    // An empty subpath deletes the key behind the handle itself.
    KeyPtr k = make("Software\\Leaf", Root::CurrentUser);
    EXPECT_EQ(reg.delete_key(k, ""), ERROR_SUCCESS);
    EXPECT_EQ(reg.open(reg.root(Root::CurrentUser), "Software\\Leaf", k), ERROR_FILE_NOT_FOUND);
}

// Trailing backslashes are accepted, while a leading one or an empty inner component gives
// ERROR_BAD_PATHNAME. A component may have up to 255 characters counted by UTF-8 character: u255
// is 510 bytes and passes, and u255 plus "x" is 256 characters and fails. Control characters and
// NUL are refused.
TEST_F(RegistryTest, PathSyntaxAndNameLimits) {
    make("Software\\A");
    std::string n255(255, 'k'), n256(256, 'k');
    std::string u255;
    for (int i = 0; i < 255; ++i) u255 += "\xC3\xBC";  // 255 characters, 510 bytes
    struct Case { std::string path; uint32_t create, open; };
    const Case cases[] = {
        {"Software\\A\\", ERROR_SUCCESS, ERROR_SUCCESS},
        {"Software\\A\\\\\\", ERROR_SUCCESS, ERROR_SUCCESS},
        {"\\Software\\A", ERROR_BAD_PATHNAME, ERROR_BAD_PATHNAME},
        {"\\", ERROR_BAD_PATHNAME, ERROR_BAD_PATHNAME},
        {"Software\\\\A", ERROR_BAD_PATHNAME, ERROR_BAD_PATHNAME},
        {n255, ERROR_SUCCESS, ERROR_SUCCESS},
        {u255, ERROR_SUCCESS, ERROR_SUCCESS},
        {n256, ERROR_INVALID_PARAMETER, ERROR_INVALID_PARAMETER},
        {u255 + "x", ERROR_INVALID_PARAMETER, ERROR_INVALID_PARAMETER},
        {std::string(2000, '\x80'), ERROR_INVALID_PARAMETER, ERROR_INVALID_PARAMETER},
        {"line\nbreak", ERROR_INVALID_PARAMETER, ERROR_INVALID_PARAMETER},
        {std::string("nul\0x", 5), ERROR_INVALID_PARAMETER, ERROR_INVALID_PARAMETER},
        {"x\\y\\" + n256, ERROR_INVALID_PARAMETER, ERROR_INVALID_PARAMETER},
    };
    // For each path, open runs after create, so open finds the key a successful create made.
    // Rejected paths give open the same error as create, not ERROR_FILE_NOT_FOUND.
    for (const Case& c : cases) {
        KeyPtr k;
        EXPECT_EQ(reg.create(reg.root(Root::Users), c.path, k), c.create) << c.path.substr(0, 20);
        EXPECT_EQ(reg.open(reg.root(Root::Users), c.path, k), c.open) << c.path.substr(0, 20);
    }
    // The bad last component above created nothing on the way.
    KeyPtr k;
    // "x" would exist here if create made leading components before checking the last one.
    EXPECT_EQ(reg.open(reg.root(Root::Users), "x", k), ERROR_FILE_NOT_FOUND);
}

TEST_F(RegistryTest, DepthIsLimitedTo512Levels) {
    std::string path;
    // Builds kMaxKeyDepth components, "k" followed by repeated "\k", each repeat two characters
    // long.
    for (size_t i = 0; i < kMaxKeyDepth; ++i) path += (i ? "\\k" : "k");
    KeyPtr deepest;
    ASSERT_EQ(reg.create(reg.root(Root::CurrentUser), path, deepest), ERROR_SUCCESS);
    KeyPtr k;
    // The deepest key already sits kMaxKeyDepth levels below the root, so any further level is
    // refused.
    EXPECT_EQ(reg.create(deepest, "one-more", k), ERROR_INVALID_PARAMETER);
    EXPECT_EQ(reg.create(reg.root(Root::CurrentUser), path + "\\k", k), ERROR_INVALID_PARAMETER);
    // Depth counts from the root, also when starting below it.
    KeyPtr mid;
    ASSERT_EQ(reg.open(reg.root(Root::CurrentUser), "k\\k", mid), ERROR_SUCCESS);
    // mid is at depth 2. Removing 4 characters drops two components, and adding "\z" gives
    // kMaxKeyDepth-1 levels below mid, kMaxKeyDepth+1 in all, which fails. Removing 6 characters
    // gives kMaxKeyDepth-2 levels below mid, exactly kMaxKeyDepth in all, which passes.
    EXPECT_EQ(reg.create(mid, path.substr(0, path.size() - 4) + "\\z", k), ERROR_INVALID_PARAMETER);
    EXPECT_EQ(reg.create(mid, path.substr(0, path.size() - 6) + "\\z", k), ERROR_SUCCESS);
}

TEST_F(RegistryTest, ValuesKeepRawBytesWithinLimits) {
    KeyPtr k = make("Software\\Values");
    Value v;
    // The empty name is the default value and is absent until it is set.
    EXPECT_EQ(reg.query_value(k, "", v), ERROR_FILE_NOT_FOUND) << "no default value until set";
    ASSERT_EQ(reg.set_value(k, "", REG_SZ, bytes(std::string_view("def\0", 4))), ERROR_SUCCESS);
    ASSERT_EQ(reg.query_value(k, "", v), ERROR_SUCCESS);
    EXPECT_EQ(v.type, REG_SZ);

    const std::vector<uint8_t> raw = {0, 1, 0, 0xff, 0};
    // The type number is not checked, and embedded NULs are kept byte for byte.
    ASSERT_EQ(reg.set_value(k, "raw", 0x12345678, raw), ERROR_SUCCESS);
    ASSERT_EQ(reg.query_value(k, "RAW", v), ERROR_SUCCESS);
    EXPECT_EQ(v.type, 0x12345678u);
    EXPECT_EQ(v.data, raw);

    // The data limit is inclusive: exactly kMaxValueDataBytes is accepted and one byte more is
    // refused.
    std::vector<uint8_t> big(kMaxValueDataBytes, 0xAB);
    EXPECT_EQ(reg.set_value(k, "big", REG_BINARY, big), ERROR_SUCCESS);
    big.push_back(0);
    EXPECT_EQ(reg.set_value(k, "big", REG_BINARY, big), ERROR_INVALID_PARAMETER);
    ASSERT_EQ(reg.query_value(k, "big", v), ERROR_SUCCESS);
    EXPECT_EQ(v.data.size(), kMaxValueDataBytes) << "a refused set leaves the old data";

    EXPECT_EQ(reg.set_value(k, std::string(kMaxValueNameChars, 'n'), REG_NONE, {}), ERROR_SUCCESS);
    EXPECT_EQ(reg.set_value(k, std::string(kMaxValueNameChars + 1, 'n'), REG_NONE, {}),
              ERROR_INVALID_PARAMETER);
    EXPECT_EQ(reg.set_value(k, "a\rb", REG_NONE, {}), ERROR_INVALID_PARAMETER);
    EXPECT_EQ(reg.set_value(k, std::string_view("a\0b", 3), REG_NONE, {}), ERROR_INVALID_PARAMETER);
    // The four values are the default, raw, big and the name of kMaxValueNameChars characters. The
    // refused names added nothing.
    EXPECT_EQ(value_names(reg, k).size(), 4u);

    KeyPtr none;
    // A null handle is refused with ERROR_INVALID_PARAMETER, both for set_value and for open.
    EXPECT_EQ(reg.set_value(none, "x", REG_NONE, {}), ERROR_INVALID_PARAMETER);
    EXPECT_EQ(reg.open(none, "", none), ERROR_INVALID_PARAMETER);
}

TEST_F(RegistryTest, DirtyFlagFollowsChangesPerHive) {
    // Resets the flag of every hive in kHives so the next step starts clean.
    auto clear = [&] { for (Root h : kHives) reg.set_dirty(h, false); };
    auto dirty = [&] {
        return std::vector<bool>{reg.dirty(Root::LocalMachine), reg.dirty(Root::Users),
                                 reg.dirty(Root::CurrentUser)};
    };
    const std::vector<bool> none{false, false, false}, hkcu{false, false, true};

    KeyPtr k = make("Software\\D", Root::CurrentUser);
    EXPECT_EQ(dirty(), hkcu);
    clear();
    KeyPtr same;
    Value v;
    // Opening an existing key again, reading, deleting an absent value and a refused set all leave
    // every hive clean.
    reg.create(reg.root(Root::CurrentUser), "software\\d", same);
    reg.open(k, "", same);
    reg.query_value(k, "x", v);
    reg.delete_value(k, "x");
    reg.set_value(k, std::string(kMaxValueNameChars + 1, 'n'), REG_NONE, {});
    EXPECT_EQ(dirty(), none) << "reads and failed changes leave the hive clean";

    // Each successful change marks only CurrentUser. The last change removes the whole CurrentUser
    // Software subtree built by this test.
    for (auto change : std::vector<std::function<uint32_t()>>{
             [&] { return reg.set_value(k, "x", REG_SZ, bytes("a")); },
             [&] { return reg.set_value(k, "x", REG_SZ, bytes("b")); },
             [&] { return reg.delete_value(k, "x"); },
             [&] { return reg.create(k, "sub", same); },
             [&] { return reg.delete_key(k, "sub"); },
             [&] { return reg.delete_tree(reg.root(Root::CurrentUser), "Software"); }}) {
        ASSERT_EQ(change(), ERROR_SUCCESS);
        EXPECT_EQ(dirty(), hkcu);
        clear();
    }
    // The value is set directly on the Users root, and only Users becomes dirty. The return code
    // is not checked.
    reg.set_value(reg.root(Root::Users), "x", REG_NONE, {});
    EXPECT_EQ(dirty(), (std::vector<bool>{false, true, false}));
}

}  // namespace
