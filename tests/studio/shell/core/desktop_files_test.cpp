// The desktop entry and the file types the studio installs, checked by the desktop's own tools.

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "support/child_process.h"
#include "support/source_folder.h"

namespace {

using corvane::test::Quoted;
using corvane::test::RunCommand;

namespace fs = std::filesystem;

// The path leads into the source tree, so the files are checked as they are kept there and need
// not be installed.
fs::path ShareDir() {
    return fs::path(corvane::test::RepositoryFolder()) / "studio/shell/share";
}

// A file that cannot be opened gives an empty string, so the searches in it fail.
std::string ReadFile(const fs::path& path) {
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

}  // namespace

TEST(DesktopFilesTest, TheDesktopEntryIsValidAndOpensTheStudiosFileTypes) {
    const fs::path entry = ShareDir() / "corvane-studio.desktop";
    ASSERT_TRUE(fs::exists(entry)) << entry;
    std::string output;
    // 2>&1 adds the tool's standard error to output, which the failure message prints.
    EXPECT_EQ(RunCommand("desktop-file-validate " + Quoted(entry.string()) + " 2>&1", &output), 0)
        << output;
    const std::string text = ReadFile(entry);
    // Several files at once, as a file manager hands them over.
    EXPECT_NE(text.find("Exec=corvane-studio %F\n"), std::string::npos);
    // These four names have to agree with the types in the next test, or a file type would have no
    // program bound to it.
    for (const char* type : {"application/x-corvane-application", "application/x-corvane-class",
                             "application/x-corvane-project", "application/x-corvane-query"})
        EXPECT_NE(text.find(type), std::string::npos) << type;
}

TEST(DesktopFilesTest, TheFileTypesBuildIntoAMimeDatabase) {
    const fs::path types = ShareDir() / "corvane-studio.xml";
    ASSERT_TRUE(fs::exists(types)) << types;
    // The process id keeps simultaneous runs apart. A folder left by an earlier process with the
    // same id is cleared first.
    const fs::path root = fs::temp_directory_path() / ("corvane-mime-" + std::to_string(getpid()));
    fs::remove_all(root);
    // update-mime-database reads the packages folder below the root it is given and writes globs2
    // into that root.
    fs::create_directories(root / "packages");
    fs::copy_file(types, root / "packages" / "corvane-studio.xml");
    std::string output;
    ASSERT_EQ(RunCommand("update-mime-database " + Quoted(root.string()) + " 2>&1", &output), 0)
        << output;
    const std::string globs = ReadFile(root / "globs2");
    // A line of globs2 reads weight:type:pattern, so a search that starts at the first colon
    // leaves the weight open.
    for (const char* glob :
         {":application/x-corvane-application:*.zaf", ":application/x-corvane-class:*.zcf",
          ":application/x-corvane-project:*.zep", ":application/x-corvane-query:*.qry"})
        EXPECT_NE(globs.find(glob), std::string::npos) << glob;
    fs::remove_all(root);
}
