/*
 * Tests splitpath, which cuts a path into drive, directory, file name and extension buffers, and
 * str_to_int, which turns a decimal string into an int.
 */
#include "crt.h"

#include <gtest/gtest.h>

#include <string>

namespace {

struct Split {
    const char* path;
    const char* drive;
    const char* dir;
    const char* fname;
    const char* ext;
};

TEST(SplitPath, Cases) {
    // Both '/' and '\\' end the directory. The extension starts at the last dot of the final
    // component, so "x.tar.gz" gives "x.tar" and ".gz", ".hidden" is all extension, and ".."
    // splits into "." and ".".
    const Split cases[] = {
        {"C:\\Program Files\\KarstCam\\KrMnt.exe", "C:", "\\Program Files\\KarstCam\\", "KrMnt", ".exe"},
        {"c:/a/b.c/file", "c:", "/a/b.c/", "file", ""},
        {"C:/a\\b/x.tar.gz", "C:", "/a\\b/", "x.tar", ".gz"},
        {"file.txt", "", "", "file", ".txt"},
        {"C:file.txt", "C:", "", "file", ".txt"},
        {"C:", "C:", "", "", ""},
        {"\\dir\\", "", "\\dir\\", "", ""},
        {"\\dir\\.hidden", "", "\\dir\\", "", ".hidden"},
        {"name.", "", "", "name", "."},
        {"C:\\a\\..", "C:", "\\a\\", ".", "."},
        {"\\\\server\\share\\f.x", "", "\\\\server\\share\\", "f", ".x"},
        {"", "", "", "", ""},
    };
    for (const auto& c : cases) {
        char drive[rtl::kMaxDrive], dir[rtl::kMaxDir], fname[rtl::kMaxFname], ext[rtl::kMaxExt];
        rtl::splitpath(c.path, drive, dir, fname, ext);
        EXPECT_STREQ(drive, c.drive) << c.path;
        EXPECT_STREQ(dir, c.dir) << c.path;
        EXPECT_STREQ(fname, c.fname) << c.path;
        EXPECT_STREQ(ext, c.ext) << c.path;
    }
}

TEST(SplitPath, NullOutputsAndPath) {
    char fname[rtl::kMaxFname];
    rtl::splitpath("C:\\x\\y.z", nullptr, nullptr, fname, nullptr);
    EXPECT_STREQ(fname, "y");
    // The outputs are prefilled with "Q" so the test can see that a null path still writes an
    // empty string into every buffer it is given.
    char drive[rtl::kMaxDrive] = "Q", ext[rtl::kMaxExt] = "Q";
    rtl::splitpath(nullptr, drive, nullptr, nullptr, ext);
    EXPECT_STREQ(drive, "");
    EXPECT_STREQ(ext, "");
}

TEST(SplitPath, LongPartsAreCut) {
    // The outputs are exactly the documented sizes; anything longer is cut.
    std::string longdir = "C:\\" + std::string(400, 'd') + "\\" + std::string(300, 'f') + "." +
                          std::string(300, 'e');
    // Each buffer has one extra byte holding '#' at its kMax index, and cut parts must stop before
    // it. The 402-character directory, 300-character name and 301-character extension all come
    // back as 255 characters, and the directory loses its trailing backslash.
    char drive[rtl::kMaxDrive + 1] = {}, dir[rtl::kMaxDir + 1] = {}, fname[rtl::kMaxFname + 1] = {},
         ext[rtl::kMaxExt + 1] = {};
    drive[rtl::kMaxDrive] = dir[rtl::kMaxDir] = fname[rtl::kMaxFname] = ext[rtl::kMaxExt] = '#';
    rtl::splitpath(longdir.c_str(), drive, dir, fname, ext);
    EXPECT_STREQ(drive, "C:");
    EXPECT_EQ(std::string(dir), "\\" + std::string(254, 'd'));
    EXPECT_EQ(std::string(fname), std::string(255, 'f'));
    EXPECT_EQ(std::string(ext), "." + std::string(254, 'e'));
    // Nothing written past the documented sizes.
    EXPECT_EQ(dir[rtl::kMaxDir], '#');
    EXPECT_EQ(fname[rtl::kMaxFname], '#');
    EXPECT_EQ(ext[rtl::kMaxExt], '#');
}

TEST(StrToInt, Cases) {
    struct Case {
        const char* s;
        int want;
    };
    // Only an optional '-' followed by digits is read, up to the first other character; a leading
    // blank, '+' or hex prefix gives 0. Overflow wraps in 32 bits: 2147483648 (2^31) comes back as
    // INT32_MIN, and 4294967297 (2^32 + 1) as 1.
    const Case cases[] = {
        {"123", 123},       {"-45", -45},           {"0", 0},
        {"007", 7},         {"123xyz", 123},        {"12 34", 12},
        {"", 0},            {"abc", 0},             {"-", 0},
        {"--5", 0},         {"+5", 0},              {" 5", 0},
        {"-0", 0},          {"2147483647", 2147483647},
        {"2147483648", INT32_MIN},                  {"-2147483648", INT32_MIN},
        {"4294967297", 1},  {"0x10", 0},
    };
    for (const auto& c : cases) EXPECT_EQ(rtl::str_to_int(c.s), c.want) << c.s;
    // A null pointer reads as 0.
    EXPECT_EQ(rtl::str_to_int(nullptr), 0);
}

}  // namespace
