// The studio program as a user gets it: installed into a prefix by `cmake --install` and started
// as a separate process, with the desktop's own tools checking the files it installs.

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "built_paths.h"
#include "support/child_process.h"
#include "support/corvane_home.h"
#include "support/source_folder.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;
using corvane::test::Environment;
using corvane::test::kStartLimit;
using corvane::test::Outcome;
using corvane::test::ReadFile;
using corvane::test::RunChild;

// The built program's folder holds the program and the archive it puts on the class path.
constexpr const char* kProgramName = "corvane-studio";
constexpr const char* kJarName = "cvjdbc50.jar";
constexpr const char* kProgramDir = "lib/corvane-studio";

fs::path SourceDir() {
    return fs::path(corvane::test::RepositoryFolder() + "/");
}

// The tool's full path from this process's PATH; empty when it is not installed.
std::string FindTool(const std::string& name) {
    const char* path = std::getenv("PATH");
    std::string dirs = path != nullptr ? path : "/usr/bin:/bin";
    size_t start = 0;
    while (start <= dirs.size()) {
        size_t end = dirs.find(':', start);
        if (end == std::string::npos)
            end = dirs.size();
        const std::string dir = dirs.substr(start, end - start);
        if (!dir.empty()) {
            const std::string candidate = dir + "/" + name;
            if (access(candidate.c_str(), X_OK) == 0)
                return candidate;
        }
        start = end + 1;
    }
    return {};
}

std::string MissingTool(const std::string& name, const char* package) {
    return name + " is not installed (Debian package " + package +
           "; `scripts/install-deps.sh test` installs it)";
}

// The cmake that configured the build folder: the same version reads its install scripts.
std::string CMakeOfBuild() {
    const std::string cache = ReadFile(std::string(CORVANE_BUILD_DIR) + "/CMakeCache.txt");
    const std::string key = "CMAKE_COMMAND:INTERNAL=";
    const size_t at = cache.find(key);
    if (at != std::string::npos) {
        const size_t end = cache.find('\n', at);
        return cache.substr(at + key.size(), end - at - key.size());
    }
    return FindTool("cmake");
}

size_t LineCount(const std::string& text) {
    size_t lines = 0;
    for (char c : text)
        lines += c == '\n' ? 1 : 0;
    return lines + (!text.empty() && text.back() != '\n' ? 1 : 0);
}

// A per-user folder for one start, with the empty handler list that keeps the program from
// stopping at its "no plug-ins" box.
std::string NewHome() {
    const std::string home = corvane::test::MakeTempDir("home");
    if (!home.empty())
        corvane::test::WriteFile(home + "/handlers.ini", "");
    return home;
}

// The environment of a start under the offscreen platform. The user data source list goes into
// the home as well, so the run neither reads nor writes the user's own.
Environment OffscreenStart(const std::string& home) {
    return Environment::Inherited()
        .Unset("DISPLAY")
        .Unset("WAYLAND_DISPLAY")
        .Set("QT_QPA_PLATFORM", "offscreen")
        .Set("CORVANE_STARTUP_PROBE", "1")
        .Set("CORVANE_HOME", home)
        .Set("ODBCINI", home + "/odbc.ini");
}

// Starts the program in a fresh home until its main window shows, and checks that it then ended
// by itself having saved its window layout.
void ExpectStartsAndEnds(const std::string& program) {
    const std::string home = NewHome();
    ASSERT_FALSE(home.empty());
    const Outcome outcome = RunChild({program}, OffscreenStart(home));
    ASSERT_TRUE(outcome.ExitedWith(0)) << outcome;
    bool layout = false;
    std::error_code ec;
    for (const auto& entry : fs::directory_iterator(fs::path(home) / "workspaces", ec)) {
        if (entry.is_regular_file() && entry.path().extension() == ".layout" &&
            entry.file_size() > 0)
            layout = true;
    }
    EXPECT_TRUE(layout) << "no window layout saved under " << home << "/workspaces";
}

// Installs the build folder once per test process into a prefix of its own.
class InstallTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        prefix_ = corvane::test::MakeTempDir("prefix");
        const std::string cmake = CMakeOfBuild();
        if (prefix_.empty()) {
            installFailure_ = "cannot create a temporary prefix";
        } else if (cmake.empty()) {
            installFailure_ = MissingTool("cmake", "cmake");
        } else {
            const Outcome outcome =
                RunChild({cmake, "--install", CORVANE_BUILD_DIR, "--prefix", prefix_},
                         Environment::Inherited().Unset("DESTDIR"));
            if (!outcome.ExitedWith(0))
                installFailure_ = "cmake --install failed: " + testing::PrintToString(outcome);
        }
    }

    void SetUp() override { ASSERT_TRUE(installFailure_.empty()) << installFailure_; }

    static fs::path Prefix() { return prefix_; }
    static fs::path ProgramDir() { return Prefix() / kProgramDir; }

private:
    static inline std::string prefix_;
    static inline std::string installFailure_;
};

TEST_F(InstallTest, TheLinkInBinStartsTheInstalledProgram) {
    const fs::path link = Prefix() / "bin" / kProgramName;
    ASSERT_TRUE(fs::is_symlink(link)) << link;
    // Relative, so that a prefix staged elsewhere (DESTDIR, a package) still works once moved.
    EXPECT_EQ(fs::read_symlink(link), fs::path("..") / kProgramDir / kProgramName);
    EXPECT_TRUE(fs::equivalent(link, ProgramDir() / kProgramName));

    const Outcome outcome = RunChild({link.string(), "--version"}, Environment::Clean());
    ASSERT_TRUE(outcome.ExitedWith(0)) << outcome;
    EXPECT_EQ(outcome.out.rfind("Corvane Studio ", 0), 0u) << outcome.out;
    EXPECT_EQ(LineCount(outcome.out), 1u) << outcome.out;
}

// With no LD_LIBRARY_PATH the loader can only find the project's own libraries through the
// program's run path, and they must come from the prefix, not from the build folder.
TEST_F(InstallTest, TheProgramFindsItsLibrariesInItsOwnFolder) {
    const std::string ldd = FindTool("ldd");
    ASSERT_FALSE(ldd.empty()) << MissingTool("ldd", "libc-bin");
    const Outcome outcome = RunChild({ldd, (ProgramDir() / kProgramName).string()},
                                     Environment::Clean().Set("PATH", "/usr/bin:/bin"));
    ASSERT_TRUE(outcome.ExitedWith(0)) << outcome;
    EXPECT_EQ(outcome.out.find("not found"), std::string::npos) << outcome.out;
    for (const char* library : {"libplatform_core.so", "libplatform_gui.so",
                                "libplatform_registry.so", "libxmltree.so"}) {
        SCOPED_TRACE(library);
        EXPECT_TRUE(fs::is_regular_file(ProgramDir() / library));
        const std::string resolved =
            std::string(library) + " => " + (ProgramDir() / library).string() + " ";
        EXPECT_NE(outcome.out.find(resolved), std::string::npos) << outcome.out;
    }
}

TEST_F(InstallTest, TheBridgeArchiveLiesBesideTheProgram) {
    const fs::path jar = ProgramDir() / kJarName;
    ASSERT_TRUE(fs::is_regular_file(jar)) << jar;
    EXPECT_EQ(ReadFile(jar.string()).substr(0, 4), std::string("PK\x03\x04", 4))
        << "not a Java archive";
    const fs::path built = fs::path(CORVANE_PROGRAM).parent_path() / kJarName;
    EXPECT_TRUE(fs::is_regular_file(built)) << built;
    EXPECT_EQ(ReadFile(jar.string()), ReadFile(built.string()));
}

TEST_F(InstallTest, EveryExampleIsInstalledUnderShare) {
    const fs::path source = SourceDir() / "examples";
    ASSERT_TRUE(fs::is_directory(source)) << source;
    const fs::path installed = Prefix() / "share/corvane-studio/examples";
    int files = 0;
    for (const auto& entry : fs::recursive_directory_iterator(source)) {
        if (!entry.is_regular_file())
            continue;
        ++files;
        const fs::path copy = installed / fs::relative(entry.path(), source);
        EXPECT_TRUE(fs::is_regular_file(copy)) << copy;
        EXPECT_EQ(ReadFile(copy.string()), ReadFile(entry.path().string())) << copy;
    }
    EXPECT_GT(files, 0);
}

TEST_F(InstallTest, TheTipsOfTheDayAreInstalledUnderShare) {
    const fs::path source = SourceDir() / "studio/shell/share/corvane-studio/tod.tip";
    const fs::path installed = Prefix() / "share/corvane-studio/tod.tip";
    ASSERT_TRUE(fs::is_regular_file(installed)) << installed;
    EXPECT_EQ(ReadFile(installed.string()), ReadFile(source.string()));
}

TEST_F(InstallTest, TheInstalledDesktopEntryIsValid) {
    const std::string validate = FindTool("desktop-file-validate");
    ASSERT_FALSE(validate.empty()) << MissingTool("desktop-file-validate", "desktop-file-utils");
    const fs::path entry = Prefix() / "share/applications/corvane-studio.desktop";
    ASSERT_TRUE(fs::is_regular_file(entry)) << entry;
    const Outcome outcome = RunChild({validate, entry.string()}, Environment::Inherited());
    EXPECT_TRUE(outcome.ExitedWith(0)) << outcome;
}

// The installed file types build into a MIME database; built in a copy so that the prefix stays
// as installed.
TEST_F(InstallTest, TheInstalledFileTypesBuildIntoAMimeDatabase) {
    const std::string update = FindTool("update-mime-database");
    ASSERT_FALSE(update.empty()) << MissingTool("update-mime-database", "shared-mime-info");
    const fs::path mime = Prefix() / "share/mime";
    ASSERT_TRUE(fs::is_regular_file(mime / "packages/corvane-studio.xml"));
    const fs::path copy = corvane::test::MakeTempDir("mime");
    ASSERT_FALSE(copy.empty());
    fs::copy(mime, copy, fs::copy_options::recursive);
    const Outcome outcome = RunChild({update, copy.string()}, Environment::Inherited());
    ASSERT_TRUE(outcome.ExitedWith(0)) << outcome;
    const std::string globs = ReadFile((copy / "globs2").string());
    for (const char* glob :
         {":application/x-corvane-application:*.zaf", ":application/x-corvane-class:*.zcf",
          ":application/x-corvane-project:*.zep", ":application/x-corvane-query:*.qry"})
        EXPECT_NE(globs.find(glob), std::string::npos) << glob << " missing from:\n" << globs;
}

TEST_F(InstallTest, TheInstalledProgramStartsOffscreenAndEndsWhenAsked) {
    ExpectStartsAndEnds((ProgramDir() / kProgramName).string());
}

// A new user's start finds the COM handler the studio ships: its handler list is copied from the
// installed one (so no "no plug-ins" box stops the start) and names the installed module.
TEST_F(InstallTest, ANewUserStartsWithTheShippedHandlerList) {
    const fs::path module = ProgramDir() / "comlink.so";
    ASSERT_TRUE(fs::exists(module));
    const std::string home = corvane::test::MakeTempDir("home");
    ASSERT_FALSE(home.empty());
    const Outcome outcome =
        RunChild({(ProgramDir() / kProgramName).string()}, OffscreenStart(home));
    ASSERT_TRUE(outcome.ExitedWith(0)) << outcome;
    const std::string list = ReadFile(home + "/handlers.ini");
    EXPECT_NE(list.find("[COM]"), std::string::npos) << list;
    EXPECT_NE(list.find("ServerPath=" + module.string()), std::string::npos) << list;

    // A list of the user's own stays as it is.
    corvane::test::WriteFile(home + "/handlers.ini", "");
    ASSERT_TRUE(
        RunChild({(ProgramDir() / kProgramName).string()}, OffscreenStart(home)).ExitedWith(0));
    EXPECT_EQ(ReadFile(home + "/handlers.ini"), "");
}

TEST(InstallProgramTest, VersionAnswersWithoutADisplay) {
    const Outcome outcome = RunChild({CORVANE_PROGRAM, "--version"}, Environment::Inherited()
                                                                         .Unset("DISPLAY")
                                                                         .Unset("WAYLAND_DISPLAY")
                                                                         .Unset("QT_QPA_PLATFORM"));
    ASSERT_TRUE(outcome.ExitedWith(0)) << outcome;
    EXPECT_EQ(outcome.out.rfind("Corvane Studio ", 0), 0u) << outcome.out;
    EXPECT_EQ(outcome.err, "");
}

TEST(InstallProgramTest, HelpPrintsTheUsageWithoutADisplay) {
    const Outcome outcome = RunChild({CORVANE_PROGRAM, "--help"}, Environment::Inherited()
                                                                      .Unset("DISPLAY")
                                                                      .Unset("WAYLAND_DISPLAY")
                                                                      .Unset("QT_QPA_PLATFORM"));
    ASSERT_TRUE(outcome.ExitedWith(0)) << outcome;
    EXPECT_EQ(outcome.out.rfind("Usage: corvane-studio [FILE...]\n", 0), 0u) << outcome.out;
    EXPECT_NE(outcome.out.find("--version"), std::string::npos) << outcome.out;
    EXPECT_EQ(outcome.err, "");
}

// The program has no class-file window yet: a class file named on the command line still opens
// (in a text window), so the start ends once a document's window shows.
TEST(InstallProgramTest, AClassFileOnTheCommandLineOpens) {
    const std::string home = NewHome();
    ASSERT_FALSE(home.empty());
    const std::string path = home + "/shop.zcf";
    ASSERT_TRUE(corvane::test::WriteFile(
        path, ReadFile(corvane::test::RepositoryFolder() + "/examples/two_classes.zcf")));
    const Outcome outcome = RunChild({CORVANE_PROGRAM, path},
                                     OffscreenStart(home).Set("CORVANE_STARTUP_PROBE", "document"));
    EXPECT_TRUE(outcome.ExitedWith(0)) << outcome;
}

// Without a display Qt would abort (a core dump and its own plug-in text); the program says so in
// a sentence of its own instead and fails.
TEST(InstallProgramTest, WithoutADisplayItSaysSoInOneLineAndFails) {
    const std::string home = NewHome();
    ASSERT_FALSE(home.empty());
    const Outcome outcome = RunChild({CORVANE_PROGRAM}, Environment::Inherited()
                                                            .Unset("DISPLAY")
                                                            .Unset("WAYLAND_DISPLAY")
                                                            .Unset("QT_QPA_PLATFORM")
                                                            .Set("CORVANE_HOME", home)
                                                            .Set("ODBCINI", home + "/odbc.ini"));
    ASSERT_TRUE(outcome.ExitedWith(1)) << outcome;
    EXPECT_EQ(LineCount(outcome.err), 1u) << outcome.err;
    EXPECT_EQ(outcome.err.rfind("corvane-studio: ", 0), 0u) << outcome.err;
    for (const char* qtText : {"platform plugin", "qt.qpa", "could not connect to display"})
        EXPECT_EQ(outcome.err.find(qtText), std::string::npos) << outcome.err;
    EXPECT_EQ(outcome.out, "");
}

TEST(InstallProgramTest, TheBuiltProgramStartsOffscreenAndEndsWhenAsked) {
    ExpectStartsAndEnds(CORVANE_PROGRAM);
}

}  // namespace
