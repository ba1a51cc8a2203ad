/*
 * Checks the studio's file helpers against real files: the read-only test, moving by copy,
 * creating folders, temporary names, following shortcuts and shortening a path for display. Apart
 * from the shortening, which works on text alone, each test makes its own temporary folder and
 * compares what is on disk afterwards with what the call returned. Paths are passed with slashes
 * and with backslashes, because the helpers have to take both. Failures are checked as closely as
 * successes: files must be left as they were, and output strings must not keep their old content.
 */
#include "studio/shell/core/file_operations.h"

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "studio/user_message_checks.h"
#include "support/corvane_home.h"

namespace {

using corvane::test::MakeTempDir;
using corvane::test::ReadFile;
using corvane::test::WriteFile;

// Turns a native path into the other form that the helpers accept. The system calls in these tests
// need the form with slashes.
std::string WithBackslashes(std::string path) {
    std::replace(path.begin(), path.end(), '/', '\\');
    return path;
}

// The mask keeps the permission, set-id and sticky bits. 0 also stands for a file that cannot be
// examined, so a comparison with an expected mode covers existence too.
unsigned ModeOf(const std::string& path) {
    struct stat info {};
    return ::stat(path.c_str(), &info) == 0 ? (info.st_mode & 07777) : 0;
}

bool IsDir(const std::string& path) {
    struct stat info {};
    return ::stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

// A folder that cannot be opened gives an empty list.
std::vector<std::string> NamesIn(const std::string& folder) {
    std::vector<std::string> names;
    if (DIR* dir = ::opendir(folder.c_str())) {
        while (const dirent* entry = ::readdir(dir)) {
            const std::string name = entry->d_name;
            if (name != "." && name != "..")
                names.push_back(name);
        }
        ::closedir(dir);
    }
    // readdir returns names in no fixed order, and the tests compare whole lists.
    std::sort(names.begin(), names.end());
    return names;
}

}  // namespace

TEST(FileOperationsTest, ReadOnlyMeansNoWriteBit) {
    const std::string dir = MakeTempDir();
    const std::string file = dir + "/a.txt";
    ASSERT_TRUE(WriteFile(file, "x"));
    EXPECT_FALSE(IsFileReadOnly(file.c_str()));
    ASSERT_EQ(::chmod(file.c_str(), 0444), 0);
    EXPECT_TRUE(IsFileReadOnly(file.c_str()));
    EXPECT_TRUE(IsFileReadOnly(WithBackslashes(file).c_str()));
    ASSERT_EQ(::chmod(file.c_str(), 0644), 0);
    EXPECT_FALSE(IsFileReadOnly(WithBackslashes(file).c_str()));
    // A missing file and a null path count as not read-only, so a false answer does not prove that
    // the file exists or can be written.
    EXPECT_FALSE(IsFileReadOnly((dir + "/missing.txt").c_str()));
    EXPECT_FALSE(IsFileReadOnly(nullptr));
}

TEST(FileOperationsTest, MoveFileByCopyMovesAndRespectsAnExistingTarget) {
    const std::string dir = MakeTempDir();
    const std::string from = dir + "/from.zaf";
    const std::string to = dir + "/sub/to.zaf";
    ASSERT_EQ(::mkdir((dir + "/sub").c_str(), 0755), 0);
    ASSERT_TRUE(WriteFile(from, "source bytes"));
    // The mode is set before the move, so that the check of the target shows whether it travels
    // with the bytes.
    ASSERT_EQ(::chmod(from.c_str(), 0640), 0);

    EXPECT_TRUE(MoveFileByCopy(WithBackslashes(from).c_str(), to.c_str(), 0));
    EXPECT_EQ(ReadFile(to), "source bytes");
    EXPECT_EQ(ModeOf(to), 0640u);
    EXPECT_NE(::access(from.c_str(), F_OK), 0);

    // Without the replace flag an existing target stops the move and nothing changes.
    ASSERT_TRUE(WriteFile(from, "second"));
    EXPECT_FALSE(MoveFileByCopy(from.c_str(), to.c_str(), 0));
    EXPECT_EQ(ReadFile(from), "second");
    EXPECT_EQ(ReadFile(to), "source bytes");

    EXPECT_TRUE(MoveFileByCopy(from.c_str(), WithBackslashes(to).c_str(), kMoveReplaceExisting));
    EXPECT_EQ(ReadFile(to), "second");
    EXPECT_NE(::access(from.c_str(), F_OK), 0);
    // Both folders are listed whole, so a temporary file left behind by the move would show.
    EXPECT_EQ(NamesIn(dir + "/sub"), std::vector<std::string>{"to.zaf"});
    EXPECT_EQ(NamesIn(dir), std::vector<std::string>{"sub"});
}

TEST(FileOperationsTest, FailedMoveKeepsTargetAndSource) {
    const std::string dir = MakeTempDir();
    const std::string from = dir + "/from.txt";
    const std::string to = dir + "/to.txt";
    ASSERT_TRUE(WriteFile(from, "new"));
    ASSERT_TRUE(WriteFile(to, "precious"));

    // A source that opens but cannot be read: a copy straight over the target would have
    // truncated it.
    EXPECT_FALSE(MoveFileByCopy("/proc/self/mem", to.c_str(), kMoveReplaceExisting));
    EXPECT_EQ(ReadFile(to), "precious");

    // The replace flag is passed in each case, so none of these fails merely because its target
    // exists. Moving a file onto itself has to be refused, since removing the source at the end
    // would remove the only copy.
    const struct {
        std::string from;
        std::string to;
    } failures[] = {
        {dir + "/missing.txt", to},    // no source
        {dir, to},                     // a folder is no file
        {from, dir + "/none/to.txt"},  // the target's folder is missing
        {from, from},                  // onto itself
    };
    for (const auto& f : failures) {
        EXPECT_FALSE(MoveFileByCopy(f.from.c_str(), f.to.c_str(), kMoveReplaceExisting))
            << f.from << " -> " << f.to;
    }
    // A read-only target is not replaced.
    ASSERT_EQ(::chmod(to.c_str(), 0444), 0);
    // A plain rename would replace this file, since that needs write permission on the folder and
    // not on the target. The refusal therefore cannot be left to rename.
    EXPECT_FALSE(MoveFileByCopy(from.c_str(), to.c_str(), kMoveReplaceExisting));
    EXPECT_EQ(ReadFile(to), "precious");
    EXPECT_EQ(ReadFile(from), "new");
    // None of the failed moves may leave a partial copy beside the target.
    EXPECT_EQ(NamesIn(dir), (std::vector<std::string>{"from.txt", "to.txt"}));
}

TEST(FileOperationsTest, EnsureDirectoryPathCreatesEveryMissingFolder) {
    const std::string dir = MakeTempDir();
    EXPECT_TRUE(EnsureDirectoryPath(WithBackslashes(dir + "/a/b/c").c_str()));
    EXPECT_TRUE(IsDir(dir + "/a/b/c"));
    // The closing slash adds no further folder, and a/b is already there from the call before, so
    // only d is created.
    EXPECT_TRUE(EnsureDirectoryPath((dir + "/a/b/d/").c_str()));
    EXPECT_TRUE(IsDir(dir + "/a/b/d"));
    EXPECT_TRUE(EnsureDirectoryPath((dir + "/a").c_str()));

    // Folders whose attributes carry more than the directory bit are still folders.
    ASSERT_EQ(::mkdir((dir + "/.hidden").c_str(), 0755), 0);
    EXPECT_TRUE(EnsureDirectoryPath((dir + "/.hidden").c_str()));
    // The folder has no write bit. It must neither be refused for that nor have its mode changed.
    ASSERT_EQ(::mkdir((dir + "/locked").c_str(), 0555), 0);
    EXPECT_TRUE(EnsureDirectoryPath((dir + "/locked").c_str()));
    EXPECT_EQ(ModeOf(dir + "/locked"), 0555u);

    ASSERT_TRUE(WriteFile(dir + "/file", "x"));
    // A plain file in the way is a failure, both as the last component and as a parent.
    EXPECT_FALSE(EnsureDirectoryPath((dir + "/file").c_str()));
    EXPECT_FALSE(EnsureDirectoryPath((dir + "/file/below").c_str()));
    EXPECT_FALSE(EnsureDirectoryPath(nullptr));
    EXPECT_FALSE(EnsureDirectoryPath(""));
}

TEST(FileOperationsTest, TempNamesAreNewPrivateFilesBesideTheOriginal) {
    const std::string dir = MakeTempDir();
    // The new name keeps the folder and its style of slashes, then has T, six characters that vary
    // and the last extension only: "page.v2.html" gives ".html". A name without an extension ends
    // in a bare full stop.
    const struct {
        std::string path;
        std::string prefix;
        std::string suffix;
    } cases[] = {
        {dir + "/app.zaf", dir + "/T", ".zaf"},
        {WithBackslashes(dir + "/page.v2.html"), WithBackslashes(dir + "/T"), ".html"},
        {dir + "/Makefile", dir + "/T", "."},
    };
    for (const auto& c : cases) {
        CString first;
        CString second;
        // The first call has already created its file, so the second cannot be given the same
        // name.
        MakeTempFileName(c.path.c_str(), first);
        MakeTempFileName(c.path.c_str(), second);
        const std::string name = first.Str();
        // The length is asserted first because the substr calls below would throw on a name that
        // is too short.
        ASSERT_EQ(name.size(), c.prefix.size() + 6 + c.suffix.size()) << name;
        EXPECT_EQ(name.substr(0, c.prefix.size()), c.prefix);
        EXPECT_EQ(name.substr(name.size() - c.suffix.size()), c.suffix);
        EXPECT_NE(first.Str(), second.Str());
        std::string native = name;
        // The name may come back with backslashes, which the system calls would not take as
        // separators.
        std::replace(native.begin(), native.end(), '\\', '/');
        EXPECT_EQ(ModeOf(native), 0600u);
        EXPECT_EQ(ReadFile(native), "");
    }
    // When no file can be created the output is emptied, so the caller can recognise failure by
    // the empty name.
    CString out("stale");
    MakeTempFileName((dir + "/missing/app.zaf").c_str(), out);
    EXPECT_TRUE(out.IsEmpty());
    MakeTempFileName(nullptr, out);
    EXPECT_TRUE(out.IsEmpty());
}

TEST(FileOperationsTest, ResolveShortcutFollowsLinksAndLinkEntries) {
    const std::string dir = MakeTempDir();
    ASSERT_TRUE(WriteFile(dir + "/target.zaf", "x"));
    ASSERT_EQ(::symlink((dir + "/target.zaf").c_str(), (dir + "/absolute").c_str()), 0);
    // The target of a relative link counts from the folder of the link, not from the current
    // directory.
    ASSERT_EQ(::symlink("target.zaf", (dir + "/relative").c_str()), 0);
    // The comment line before the group and the translated URL[de] key have to be passed over. A
    // file URL comes back as a plain path, without its scheme and with %20 turned into a space.
    ASSERT_TRUE(WriteFile(dir + "/file.desktop",
                          "# made by hand\n[Desktop Entry]\nName=Orders\nType=Link\n"
                          "URL[de]=file:///elsewhere\nURL=file:///srv/My%20Sites/orders.zaf\n"));
    // Carriage returns and spaces around the equals sign are not part of a value. A web address is
    // returned whole, as there is no local path to make of it.
    ASSERT_TRUE(WriteFile(dir + "/web.desktop",
                          "[Desktop Entry]\r\nType = Link\r\nURL = https://example.org/a?b=1\r\n"));
    // The entry has a URL, but its type is not Link, so it must not be followed. The Exec line is
    // only text here.
    ASSERT_TRUE(WriteFile(dir + "/app.desktop",
                          "[Desktop Entry]\nType=Application\nExec=rm -rf /\nURL=file:///x\n"));
    // Type and URL count only inside the [Desktop Entry] group.
    ASSERT_TRUE(WriteFile(dir + "/other.desktop", "[Other Group]\nType=Link\nURL=file:///x\n"));

    const struct {
        std::string link;
        std::string target;
    } cases[] = {
        {dir + "/absolute", dir + "/target.zaf"},
        {WithBackslashes(dir + "/relative"), dir + "/target.zaf"},
        {dir + "/file.desktop", "/srv/My Sites/orders.zaf"},
        {dir + "/web.desktop", "https://example.org/a?b=1"},
    };
    for (const auto& c : cases) {
        CString target("stale");
        CUserMessage problem;
        ResolveShortcut(target, c.link.c_str(), problem);
        EXPECT_EQ(target.Str(), c.target) << c.link;
        EXPECT_TRUE(problem.IsEmpty()) << c.link;
    }

    // A plain file is no shortcut and fails just like a missing one; its own path is not returned
    // as the target.
    for (const std::string& link :
         {dir + "/app.desktop", dir + "/other.desktop", dir + "/target.zaf", dir + "/missing"}) {
        // Success is told by an empty message and failure by an empty target, so both variables
        // are fresh for each link.
        CString target("stale");
        CUserMessage problem;
        ResolveShortcut(target, link.c_str(), problem);
        EXPECT_TRUE(corvane::test::MessageSays(problem, "problem with getting the path")) << link;
        EXPECT_TRUE(target.IsEmpty()) << link;
    }
}

TEST(FileOperationsTest, AbbreviatePathKeepsHeadAndTail) {
    // The head is the drive with its first folder, the server name or the first folder, and the
    // tail is made of whole components. The first path shortens from 49 characters to 36, and
    // keeping "Documents\" too would make 46. In the third row "corvane/" would bring 32 up to
    // exactly 40, and it is left out.
    const struct {
        const char* path;
        const char* shortened;
    } cases[] = {
        {"C:\\Users\\Public\\Documents\\Projects\\Sample\\app.zaf",
         "C:\\Users\\...\\Projects\\Sample\\app.zaf"},
        {"C:\\Data\\Archive\\2004\\Customers\\Reports\\Monthly\\orders_summary.zaf",
         "C:\\Data\\...\\Monthly\\orders_summary.zaf"},
        {"/home/developer/projects/corvane/samples/orders/app.zaf",
         "/home/.../samples/orders/app.zaf"},
        {"\\\\fileserver\\shared\\Departments\\Finance\\Quarterly\\report.zaf",
         "\\\\fileserver\\...\\Quarterly\\report.zaf"},
        {"C:\\Users\\abcdefghijklmnopqrstuvwxyz0123456789\\docs\\file.zaf",
         "C:\\Users\\...\\docs\\file.zaf"},
        // 40 characters or fewer, or too few components: unchanged.
        {"/home/ann/projects/site/pages/index.zaf", "/home/ann/projects/site/pages/index.zaf"},
        {"C:\\Program Files\\a_rather_long_folder_name\\file.zaf",
         "C:\\Program Files\\a_rather_long_folder_name\\file.zaf"},
        {"/a_very_long_folder_name_for_the_test_of_it/file_name.zaf",
         "/a_very_long_folder_name_for_the_test_of_it/file_name.zaf"},
        {"a_file_name_without_any_folder_that_is_very_long.zaf",
         "a_file_name_without_any_folder_that_is_very_long.zaf"},
        {"", ""},
    };
    for (const auto& c : cases) {
        // An unchanged path still has to be written to the output, so the old content must be gone
        // in those rows as well.
        CString out("stale");
        AbbreviatePath(CString(c.path), out);
        EXPECT_STREQ(out, c.shortened) << c.path;
    }
}
