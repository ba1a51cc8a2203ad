/*
 * Checks that the embedded support archive equals the built jar and that installing it leaves a
 * folder with BeanHandler.jar alone, holding those bytes. The embedded bytes serve as the
 * reference in the install tests, so the first test ties them to the jar on disk. The last test
 * reaches the install through SetEnvironment instead of calling it directly.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <string>

#include "built_paths.h"
#include "handlers/beanlink/beanlink_module.h"
#include "support/corvane_home.h"

namespace beanlink {
namespace {

using corvane::test::ListFolder;
using corvane::test::MakeTempDir;
using corvane::test::ReadFile;
using corvane::test::WriteFile;

std::string Embedded() {
    return std::string(EmbeddedSupportArchive());
}

// Gives 0 when stat fails, so a caller must rule out 0 before comparing; two missing files would
// otherwise look like the same one.
ino_t InodeOf(const std::string& path) {
    struct stat info {};
    return stat(path.c_str(), &info) == 0 ? info.st_ino : 0;
}

TEST(SupportArchiveTest, EmbeddedArchiveIsTheBuiltOne) {
    std::string built = ReadFile(BEANLINK_SUPPORT_JAR);
    ASSERT_FALSE(built.empty());
    EXPECT_EQ(Embedded(), built);
}

TEST(SupportArchiveTest, AnyOtherFileIsReplacedWhole) {
    std::string sameSizeOtherBytes = Embedded();
    // XOR with a nonzero value always changes the byte, so only a comparison of contents, not of
    // sizes, can notice this file.
    sameSizeOtherBytes[sameSizeOtherBytes.size() / 2] ^= 0x5A;
    struct Case {
        const char* what;
        bool present;
        std::string contents;
    };
    const Case cases[] = {
        {"missing", false, ""},
        {"empty", true, ""},
        {"999 bytes", true, std::string(999, 'x')},
        {"1000 bytes of something else", true, std::string(1000, 'x')},
        {"an older archive of the same size", true, sameSizeOtherBytes},
        {"longer than the archive", true, Embedded() + "tail"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::string folder = MakeTempDir("install");
        if (c.present) {
            ASSERT_TRUE(WriteFile(folder + "/BeanHandler.jar", c.contents));
        }
        EXPECT_EQ(InstallSupportArchive(folder), 1);
        EXPECT_EQ(ReadFile(folder + "/BeanHandler.jar"), Embedded());
        // Written through a temporary file that is gone afterwards.
        EXPECT_EQ(ListFolder(folder), std::vector<std::string>{"BeanHandler.jar"});
    }
}

TEST(SupportArchiveTest, TheSameArchiveIsLeftAlone) {
    std::string folder = MakeTempDir("install");
    ASSERT_EQ(InstallSupportArchive(folder), 1);
    // The install answers 1 whether it writes or not, so the inode is what shows that the second
    // call kept the file.
    ino_t before = InodeOf(folder + "/BeanHandler.jar");
    ASSERT_NE(before, 0u);
    EXPECT_EQ(InstallSupportArchive(folder), 1);
    EXPECT_EQ(InodeOf(folder + "/BeanHandler.jar"), before);
}

TEST(SupportArchiveTest, FolderThatCannotTakeTheFileAnswersZero) {
    std::string folder = MakeTempDir("install");
    EXPECT_EQ(InstallSupportArchive(folder + "/no/such/folder"), 0);
    // A folder in the way of the file: nothing is written and no temporary file stays.
    ASSERT_EQ(mkdir((folder + "/BeanHandler.jar").c_str(), 0700), 0);
    EXPECT_EQ(InstallSupportArchive(folder), 0);
    EXPECT_EQ(ListFolder(folder), std::vector<std::string>{"BeanHandler.jar"});
}

TEST(ModuleEnvironmentTest, FirstBlockIsKeptAndTheArchiveInstalledBesideTheModule) {
    MetaObj::CMetaObjectEnvironment first;
    MetaObj::CMetaObjectEnvironment second;
    // The null call has to come first: it answers 1 but must not take the place of the first real
    // block.
    EXPECT_EQ(SetEnvironment(nullptr), 1);
    EXPECT_EQ(Environment(), nullptr);
    EXPECT_EQ(SetEnvironment(&first), 1);
    EXPECT_EQ(SetEnvironment(&second), 1);
    EXPECT_EQ(Environment(), &first);
    EXPECT_EQ(ReadFile(ModuleDirectory() + "/BeanHandler.jar"), Embedded());
}

}  // namespace
}  // namespace beanlink
