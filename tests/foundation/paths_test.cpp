/*
 * Compares path conversions between the stored backslash form and the native slash form, in both
 * directions, and checks the drive letter test that goes with them.
 */
#include "foundation/paths.h"

#include <gtest/gtest.h>

namespace {

TEST(Paths, StoredPathsBecomeNative) {
    // A doubled backslash inside a path becomes one slash, but two at the start mark a server
    // share, which has no native form. Letter case is kept.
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
    };
    for (const auto& c : cases)
        EXPECT_EQ(ToNativePath(c.stored), c.native) << c.stored;
}

TEST(Paths, DriveLettersAndStoredForm) {
    // A letter and a colon at the very start are enough; no separator has to follow.
    EXPECT_TRUE(IsDrivePath("C:\\x"));
    EXPECT_TRUE(IsDrivePath("z:"));
    EXPECT_FALSE(IsDrivePath("1:\\x"));
    EXPECT_FALSE(IsDrivePath("C"));
    EXPECT_FALSE(IsDrivePath("/C:/x"));
    EXPECT_EQ(ToStoredPath("/home/u/a b/c.ini"), "\\home\\u\\a b\\c.ini");
    EXPECT_EQ(ToNativePath(ToStoredPath("/home/u/c.ini")), "/home/u/c.ini");
}

}  // namespace
