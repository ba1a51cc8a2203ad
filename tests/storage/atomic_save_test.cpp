// Saving to a path: a new file appears whole, and a save that fails half-way leaves the old file
// as it was, with no temporary file behind.

#include "storage/atomic_save.h"

#include <dirent.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "storage_test_support.h"

namespace {

using storagetest::TreeBuilder;

std::vector<std::string> FolderEntries(const std::string& folder) {
    std::vector<std::string> names;
    if (DIR* dir = opendir(folder.c_str())) {
        while (dirent* entry = readdir(dir)) {
            const std::string name = entry->d_name;
            if (name != "." && name != "..")
                names.push_back(name);
        }
        closedir(dir);
    }
    return names;
}

// An application file of many actions, so that its text is large.
void FillLarge(TZeltaFile& file, int actions) {
    TreeBuilder tree;
    for (int i = 0; i < actions; ++i)
        tree.Add(kKindResults, ("Action" + std::to_string(i)).c_str());
    file.SetActionTree(tree.Release());
}

TEST(AtomicSave, NewAndReplacedFiles) {
    const std::string folder = corvane::test::MakeTempDir("atomic");
    const std::string path = folder + "/shop.zaf";
    TZeltaFile file(TZeltaFile::kKindApplication);
    file.SetTitle(CText("first"));
    ASSERT_EQ(SaveZeltaFileAtomically(file, path, false, true), kStorageOk);
    const std::string first = corvane::test::ReadFile(path);
    EXPECT_NE(first.find("Title=\"first\""), std::string::npos);

    ::chmod(path.c_str(), 0640);
    file.SetTitle(CText("second"));
    ASSERT_EQ(SaveZeltaFileAtomically(file, path, false, true), kStorageOk);
    EXPECT_NE(corvane::test::ReadFile(path).find("Title=\"second\""), std::string::npos);
    struct stat info;
    ASSERT_EQ(::stat(path.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0640u);
    EXPECT_EQ(FolderEntries(folder), std::vector<std::string>{"shop.zaf"});

    // A file the object cannot be written as leaves the old one.
    TZeltaFile unknown(TZeltaFile::kKindUnknown);
    EXPECT_EQ(SaveZeltaFileAtomically(unknown, path, false, true), kStorageNoFile);
    EXPECT_NE(corvane::test::ReadFile(path).find("Title=\"second\""), std::string::npos);
    EXPECT_EQ(FolderEntries(folder), std::vector<std::string>{"shop.zaf"});
    EXPECT_EQ(SaveZeltaFileAtomically(file, folder + "/missing/x.zaf", false, true),
              kStorageFileFailed);
}

TEST(AtomicSave, DiskFullHalfWayKeepsTheOldFile) {
    const std::string folder = corvane::test::MakeTempDir("full");
    const std::string path = folder + "/big.zaf";
    TZeltaFile small(TZeltaFile::kKindApplication);
    FillLarge(small, 3);
    ASSERT_EQ(SaveZeltaFileAtomically(small, path, false, true), kStorageOk);
    const std::string old = corvane::test::ReadFile(path);

    TZeltaFile large(TZeltaFile::kKindApplication);
    FillLarge(large, 3000);
    // The child may write no file larger than 64 KB: the system refuses the rest of the text
    // part-way through, as a full disk would.
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        signal(SIGXFSZ, SIG_IGN);
        struct rlimit limit = {65536, 65536};
        setrlimit(RLIMIT_FSIZE, &limit);
        _exit(SaveZeltaFileAtomically(large, path, false, true) == kStorageFileFailed ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << "the save did not report the failure";
    EXPECT_EQ(corvane::test::ReadFile(path), old);
    EXPECT_EQ(FolderEntries(folder), std::vector<std::string>{"big.zaf"});

    // Without the limit the same save succeeds.
    ASSERT_EQ(SaveZeltaFileAtomically(large, path, false, true), kStorageOk);
    EXPECT_GT(corvane::test::ReadFile(path).size(), 65536u);
}

}  // namespace
