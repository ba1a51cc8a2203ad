#include "base/paths.h"

#include <gtest/gtest.h>

namespace {

TEST(Paths, StoredPathsBecomeNative) {
    struct {
        const char* stored;
        const char* native;
    } cases[] = {
        {"\\home\\user\\.config\\corvane-studio\\handlers.ini",
         "/home/user/.config/corvane-studio/handlers.ini"},
        {"/srv/mixed\\sep/file.txt", "/srv/mixed/sep/file.txt"},
        {"relative\\dir\\file", "relative/dir/file"},
        {"\\srv\\config\\\\handlers.ini", "/srv/config/handlers.ini"},
        {"/already/native", "/already/native"},
        {"Case\\Kept.TXT", "Case/Kept.TXT"},
        // Only Windows could resolve these: reported as not found.
        {"C:\\Program Files\\x.dll", ""},
        {"c:relative", ""},
        {"D:", ""},
        {"\\\\server\\share\\file", ""},
        {"", ""},
        // Windows-1252 bytes reach the disk as UTF-8, the five unassigned ones included.
        {"docs\\r\xE9sum\xE9.txt", "docs/r\xC3\xA9sum\xC3\xA9.txt"},
        {"\x80\x9F\xFF", "\xE2\x82\xAC\xC5\xB8\xC3\xBF"},
        {"\x81\x8D\x8F\x90\x9D", "\xC2\x81\xC2\x8D\xC2\x8F\xC2\x90\xC2\x9D"},
        // A run of separators between two such bytes is one '/'.
        {"\xE9\\\\/\xE9\\", "\xC3\xA9/\xC3\xA9/"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ToNativePath(c.stored), c.native) << c.stored;
}

TEST(Paths, DriveLettersAndStoredForm) {
    EXPECT_TRUE(IsDrivePath("C:\\x"));
    EXPECT_TRUE(IsDrivePath("z:"));
    EXPECT_FALSE(IsDrivePath("1:\\x"));
    EXPECT_FALSE(IsDrivePath("C"));
    EXPECT_FALSE(IsDrivePath("/C:/x"));
    EXPECT_EQ(ToStoredPath("/home/u/a b/c.ini"), "\\home\\u\\a b\\c.ini");
    EXPECT_EQ(ToNativePath(ToStoredPath("/home/u/c.ini")), "/home/u/c.ini");
}

// Every byte but the separators and NUL survives the way out and back.
TEST(Paths, EveryByteRoundTrips) {
    std::string all;
    for (int b = 1; b < 256; ++b)
        if (b != '/' && b != '\\')
            all += static_cast<char>(b);
    const std::string native = ToNativePath("/d/" + all);
    EXPECT_EQ(native.substr(0, 3), "/d/");
    EXPECT_EQ(TryStoredPath(native), "\\d\\" + all);
    EXPECT_EQ(StoredNameOf(NativeNameOf(all)), all);
}

TEST(Paths, NamesTheCodePageCannotHoldAreRefused) {
    struct {
        const char* native;
        const char* why;
    } cases[] = {
        {"/tmp/\xE4\xB8\xAD.txt", "a character without a byte"},
        {"/tmp/\xC2\x80", "U+0080, whose byte stands for the euro sign"},
        {"/tmp/r\xE9sum\xE9", "Latin-1 bytes, not UTF-8"},
        {"/tmp/cut\xC3", "a sequence cut off"},
        {"/tmp/\xC0\xAF", "an overlong form"},
        {"/tmp/a\\b", "a backslash inside a name"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(StoredNameOf(c.native), std::nullopt) << c.why;
        EXPECT_EQ(TryStoredPath(c.native), std::nullopt) << c.why;
        EXPECT_EQ(ToStoredPath(c.native), "") << c.why;
    }
    // A real question mark is a name like any other, not a stand-in.
    EXPECT_EQ(StoredNameOf("/tmp/what?.txt"), "/tmp/what?.txt");
    EXPECT_EQ(StoredNameOf("/tmp/\xE2\x82\xAC \xC3\xA9"), "/tmp/\x80 \xE9");
    EXPECT_EQ(TryStoredPath(""), "");
}

}  // namespace
