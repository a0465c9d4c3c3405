/*
 * Tests the path functions. full_path makes a Windows path absolute against a current directory.
 * to_host maps a full Windows path onto a host directory tree through a DriveMap, matching names
 * without case, and to_windows maps a host path back to a drive letter. Both directions share the
 * DriveMap, whose roots are indexed by drive letter minus 'A'.
 */
#include "paths.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

namespace fs = std::filesystem;

namespace {

struct FullCase {
    const char* path;
    const char* cwd;
    const char* want;
};

TEST(FullPath, Cases) {
    // Drive letters are uppercased, '/' becomes '\\', repeated separators collapse, '..' stops at
    // the root, and trailing dots and spaces are cut from the last component, while "..." stays a
    // name. "\\a" takes the drive of cwd. "D:a" is relative to cwd only when cwd is on D:,
    // otherwise to the root of D:. The cwd is normalised too.
    const FullCase cases[] = {
        {"C:\\Program Files\\KarstCam\\x.ini", "D:\\", "C:\\Program Files\\KarstCam\\x.ini"},
        {"c:\\a", "D:\\", "C:\\a"},
        {"C:/a/b/c.txt", "D:\\", "C:\\a\\b\\c.txt"},
        {"C:\\a/b\\\\c//d", "D:\\", "C:\\a\\b\\c\\d"},
        {"\\a\\b", "D:\\x\\y", "D:\\a\\b"},
        {"/a", "e:\\x", "E:\\a"},
        {"D:a", "D:\\x\\y", "D:\\x\\y\\a"},
        {"d:a", "C:\\x", "D:\\a"},
        {"D:", "D:\\x\\y", "D:\\x\\y"},
        {"D:", "C:\\x", "D:\\"},
        {"D:..\\b", "D:\\x\\y", "D:\\x\\b"},
        {"x.ini", "C:\\Program Files\\KarstCam", "C:\\Program Files\\KarstCam\\x.ini"},
        {"..\\y", "C:\\a\\b", "C:\\a\\y"},
        {"..\\..\\..\\..\\y", "C:\\a\\b", "C:\\y"},
        {"C:\\..", "D:\\", "C:\\"},
        {"C:\\..\\..\\a\\.\\b\\..", "D:\\", "C:\\a"},
        {"C:\\", "D:\\", "C:\\"},
        {"C:\\a\\", "D:\\", "C:\\a"},
        {"C:\\a\\.", "D:\\", "C:\\a"},
        {".", "C:\\a", "C:\\a"},
        {"\\", "C:\\a", "C:\\"},
        {"C:\\a\\log.", "D:\\", "C:\\a\\log"},
        {"C:\\a\\b . ", "D:\\", "C:\\a\\b"},
        {"C:\\a\\...\\b", "D:\\", "C:\\a\\...\\b"},
        {"sub\\f", "c:\\x\\.\\y\\", "C:\\x\\y\\sub\\f"},
    };
    for (const auto& c : cases) {
        std::string err;
        auto got = rtl::full_path(c.path, c.cwd, err);
        ASSERT_TRUE(got.has_value()) << c.path << " in " << c.cwd << ": " << err;
        EXPECT_EQ(*got, c.want) << c.path << " in " << c.cwd;
    }
}

TEST(FullPath, Refused) {
    struct Bad {
        std::string path;
        const char* cwd;
        const char* error_part;
    };
    // Each refusal must produce an error message containing the given word. A relative path fails
    // when cwd is empty, UNC or itself relative, and a NUL inside the std::string is refused
    // rather than ending the path early.
    const Bad cases[] = {
        {"", "C:\\", "empty"},
        {"\\\\server\\share\\x", "C:\\", "UNC"},
        {"//server/share", "C:\\", "UNC"},
        {"\\\\.\\PhysicalDrive0", "C:\\", "device"},
        {"\\\\?\\C:\\x", "C:\\", "device"},
        {"rel", "", "current directory"},
        {"rel", "\\\\server\\share", "current directory"},
        {"\\a", "relative", "current directory"},
        {std::string("C:\\a\0b", 6), "C:\\", "NUL"},
    };
    for (const auto& c : cases) {
        std::string err;
        EXPECT_FALSE(rtl::full_path(c.path, c.cwd, err).has_value()) << c.path;
        EXPECT_NE(err.find(c.error_part), std::string::npos) << c.path << ": " << err;
    }
}

TEST(FullPath, AbsolutePathIgnoresCwd) {
    // A full path never reads cwd, so an empty cwd is accepted.
    std::string err;
    EXPECT_EQ(rtl::full_path("C:\\a", "", err), "C:\\a");
}

class HostTree : public ::testing::Test {
protected:
    // Builds a fresh temporary tree for each test with mkdtemp. Only drive C is mapped, to
    // base_/drive_c, and base_/outside sits beside it so a path that climbs above the root would
    // show up.
    void SetUp() override {
        char tmpl[] = "/tmp/rtl_paths_XXXXXX";
        ASSERT_NE(::mkdtemp(tmpl), nullptr);
        base_ = tmpl;
        c_ = base_ / "drive_c";
        fs::create_directories(c_ / "Program Files" / "KarstCam");
        fs::create_directories(c_ / "WINDOWS" / "system32");
        std::ofstream(c_ / "Program Files" / "KarstCam" / "OEM.ini") << "[x]\n";
        // Two names differing only in case: the exact one or the first sorted wins.
        fs::create_directories(c_ / "dup" / "Data");
        fs::create_directories(c_ / "dup" / "data");
        // dATA sorts before daTA because 'A' (0x41) is below 'a' (0x61), so with no exact match
        // dATA wins.
        fs::create_directories(c_ / "dup2" / "dATA");
        fs::create_directories(c_ / "dup2" / "daTA");
        fs::create_directories(base_ / "outside");
        drives_.roots['C' - 'A'] = c_.string();
    }
    // Errors go into ec, so cleanup never throws.
    void TearDown() override {
        std::error_code ec;
        fs::remove_all(base_, ec);
    }
    // On failure it records a non-fatal test failure and returns "", so one bad case does not stop
    // the rest.
    std::string host(const char* win) {
        std::string err;
        auto h = rtl::to_host(win, drives_, err);
        EXPECT_TRUE(h.has_value()) << win << ": " << err;
        return h.value_or("");
    }
    fs::path base_, c_;
    rtl::DriveMap drives_;
};

TEST_F(HostTree, CaseInsensitiveLookup) {
    const std::string c = c_.string();
    // The drive root maps to the mapped directory itself, with no trailing slash.
    EXPECT_EQ(host("C:\\"), c);
    EXPECT_EQ(host("c:\\program files\\karstcam\\oem.INI"),
              c + "/Program Files/KarstCam/OEM.ini");
    EXPECT_EQ(host("C:\\windows\\SYSTEM32"), c + "/WINDOWS/system32");
    // Missing components are kept as given, after the existing prefix is matched.
    EXPECT_EQ(host("C:\\PROGRAM FILES\\New Dir\\File.TXT"), c + "/Program Files/New Dir/File.TXT");
    // Ambiguous names: exact first, else the first in sorted order.
    EXPECT_EQ(host("C:\\DUP\\data"), c + "/dup/data");
    EXPECT_EQ(host("C:\\dup\\Data"), c + "/dup/Data");
    EXPECT_EQ(host("C:\\dup\\DATA"), c + "/dup/Data");
    EXPECT_EQ(host("C:\\dup2\\data"), c + "/dup2/dATA");
    // Unnormalised input is normalised first.
    EXPECT_EQ(host("C:/Windows/./x/../System32/"), c + "/WINDOWS/system32");
}

TEST_F(HostTree, NoEscapeAboveRoot) {
    const std::string c = c_.string();
    // '..' stops at the drive root, so C:\\..\\outside lands inside drive_c rather than in
    // base_/outside; the last check shows that to_host creates nothing on disk.
    EXPECT_EQ(host("C:\\..\\outside"), c + "/outside");
    EXPECT_EQ(host("C:\\a\\..\\..\\..\\outside\\x"), c + "/outside/x");
    EXPECT_FALSE(fs::exists(c_ / "outside"));
}

TEST_F(HostTree, RootWithTrailingSlash) {
    // A root given with a trailing '/' still yields a single separator.
    drives_.roots['C' - 'A'] = c_.string() + "/";
    EXPECT_EQ(host("C:\\windows"), c_.string() + "/WINDOWS");
}

TEST_F(HostTree, Refused) {
    struct Bad {
        const char* path;
        const char* error_part;
    };
    // An unmapped drive is reported in upper case whatever case the path used, and drive-relative
    // paths such as C:relative do not count as full paths.
    const Bad cases[] = {
        {"Q:\\x", "drive Q: is not mapped in this machine"},
        {"q:\\x", "drive Q: is not mapped"},
        {"relative\\x", "not a full Windows path"},
        {"C:relative", "not a full Windows path"},
        {"\\\\server\\share\\x", "UNC"},
        {"", "not a full Windows path"},
    };
    for (const auto& c : cases) {
        std::string err;
        EXPECT_FALSE(rtl::to_host(c.path, drives_, err).has_value()) << c.path;
        EXPECT_NE(err.find(c.error_part), std::string::npos) << c.path << ": " << err;
    }
}

TEST(ToWindows, Cases) {
    rtl::DriveMap d;
    d.roots['C' - 'A'] = "/m/drive_c";
    d.roots['D' - 'A'] = "/m/drive_c/mnt/d/";  // nested: the longest root wins
    d.roots['E' - 'A'] = "/m/drive_e";
    struct Case {
        const char* host;
        std::optional<std::string> want;
    };
    // Roots match only on whole components: /m/drive_c/mnt/dx stays on C, and /m/drive_cc matches
    // nothing. The host path is normalised before matching, so "/m/drive_c/../drive_e/f" leaves C
    // for E. A backslash in a host name makes the path fail.
    const Case cases[] = {
        {"/m/drive_c", "C:\\"},
        {"/m/drive_c/", "C:\\"},
        {"/m/drive_c/Program Files/KarstCam/KrMnt.exe", "C:\\Program Files\\KarstCam\\KrMnt.exe"},
        {"/m/drive_c/mnt/d/x", "D:\\x"},
        {"/m/drive_c/mnt/dx", "C:\\mnt\\dx"},
        {"/m//drive_e/./a/../b", "E:\\b"},
        {"/m/drive_cc/x", std::nullopt},
        {"/m", std::nullopt},
        {"relative/drive_c", std::nullopt},
        {"/m/drive_c/back\\slash", std::nullopt},
        {"/m/drive_c/../drive_e/f", "E:\\f"},
    };
    for (const auto& c : cases) EXPECT_EQ(rtl::to_windows(c.host, d), c.want) << c.host;
}

TEST(ToWindows, RoundTripsWithToHost) {
    rtl::DriveMap d;
    // The root need not exist: with nothing on disk to match, to_host keeps the case as given, and
    // to_windows turns the result back into the same path.
    d.roots['C' - 'A'] = "/nonexistent/drive_c";
    std::string err;
    auto h = rtl::to_host("C:\\A\\b.txt", d, err);
    ASSERT_TRUE(h) << err;
    EXPECT_EQ(*h, "/nonexistent/drive_c/A/b.txt");
    EXPECT_EQ(rtl::to_windows(*h, d), "C:\\A\\b.txt");
}

}  // namespace
