// The studio's registration at start-up: its classes and extensions in the layer's registry,
// and its desktop entry and file types in the user's XDG folders, checked with the desktop's
// own tools (xdg-mime, desktop-file-validate, update-mime-database).

#include "studio/shell/shell_registration.h"
#include "support/source_folder.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/core/afx_string.h"
#include "platform/registry/registry.h"
#include "platform/win32/resources.h"
#include "support/corvane_home.h"

#include "platform/gui_test_env.h"
#include "studio/shell/shell_resources.h"
#include "support/child_process.h"

namespace {

using corvane::test::Quoted;
using corvane::test::RunCommand;

namespace fs = std::filesystem;
using corvane::test::ReadFile;
using corvane::test::WriteFile;

// --- The registry -------------------------------------------------------------------------------

const char* const kProgIds[] = {"CorvaneApplicationFile", "CorvaneClassFile",
                                "CorvaneEditorProject",   "CorvaneIncludeFile",
                                "CorvaneHTMLFile",        "CorvaneQueryDocument"};
// SetUp deletes the keys of this list and of kProgIds. A class or extension added to the studio
// belongs here too, or a key left by one test could decide the result of the next.
const char* const kExtensions[] = {".zaf", ".zep", ".zcf", ".qry"};

// The default value of a key of HKEY_CLASSES_ROOT; "<none>" when the key or value is missing.
std::string DefaultValue(const std::string& subKey) {
    HKEY key = nullptr;
    if (RegOpenKeyExA(HKEY_CLASSES_ROOT, subKey.c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS)
        return "<none>";
    char buffer[520] = {};
    DWORD size = sizeof buffer;
    DWORD type = 0;
    const LONG result =
        RegQueryValueExA(key, nullptr, nullptr, &type, reinterpret_cast<BYTE*>(buffer), &size);
    // Closed before the result is looked at, so the handle is released on both paths.
    RegCloseKey(key);
    if (result != ERROR_SUCCESS)
        return "<none>";
    // A value of another type fails the test but is still returned, so the caller's own comparison
    // is reported as well.
    EXPECT_EQ(type, REG_SZ) << subKey;
    return buffer;
}

bool KeyExists(const std::string& subKey) {
    HKEY key = nullptr;
    if (RegOpenKeyExA(HKEY_CLASSES_ROOT, subKey.c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS)
        return false;
    RegCloseKey(key);
    return true;
}

class ShellRegistry : public ::testing::Test {
protected:
    void SetUp() override {
        // The results are ignored, since a key that is already missing is what the test wants.
        for (const char* key : kProgIds)
            RegDeleteKeyA(HKEY_CLASSES_ROOT, key);
        for (const char* key : kExtensions)
            RegDeleteKeyA(HKEY_CLASSES_ROOT, key);
        corvane::test::GuiApp();
        // The class names come from string resources, so these must be registered before the
        // functions under test run. Doing it for each test also brings back a name that another
        // test replaced.
        RegisterShellResources();
    }
};

TEST_F(ShellRegistry, DdeCommandsAreWrittenForTheirClassesAndRewrittenAtEveryStart) {
    // Wrong values are planted first, so the test shows that existing commands are overwritten and
    // not merely created when absent. The size 5 counts the characters of "[run]" without the
    // terminator.
    RegSetValueA(HKEY_CLASSES_ROOT, "CorvaneClassFile\\shell\\open\\ddeexec", REG_SZ, "[run]", 5);
    RegSetValueA(HKEY_CLASSES_ROOT, "CorvaneClassFile\\shell\\open\\ddeexec\\Application", REG_SZ,
                 "Other", 5);
    // The first round replaces the planted values; the second finds the studio's own and must end
    // with the same result.
    for (int start = 0; start < 2; ++start) {
        RegisterShellDdeCommands();
        for (const char* progId :
             {"CorvaneApplicationFile", "CorvaneClassFile", "CorvaneEditorProject",
              "CorvaneIncludeFile", "CorvaneHTMLFile"}) {
            const std::string key = std::string(progId) + "\\shell\\open\\ddeexec";
            // Without the C++ escapes the value is [open("%1")], with quotes around the
            // placeholder so that a path with spaces stays one argument.
            EXPECT_EQ(DefaultValue(key), "[open(\"%1\")]") << key;
            EXPECT_EQ(DefaultValue(key + "\\Application"), "Corvan~1") << key;
            // The shell's own open command is not the studio's to write.
            EXPECT_FALSE(KeyExists(std::string(progId) + "\\shell\\open\\command")) << progId;
        }
        // The query class gets no DDE command, and its key must not appear as a side effect of
        // writing the others.
        EXPECT_FALSE(KeyExists("CorvaneQueryDocument"));
    }
}

TEST_F(ShellRegistry, AClassWithoutANameIsLeftOut) {
    // String 918 holds the name of the include-file class; registering it again with an empty text
    // takes the name away.
    const corvane::res::StringEntry empty = {918, ""};
    corvane::res::RegisterStrings({&empty, 1});
    RegisterShellDdeCommands();
    EXPECT_FALSE(KeyExists("CorvaneIncludeFile"));
    // Another class is still written, so an empty name skips that one class and does not stop the
    // registration.
    EXPECT_EQ(DefaultValue("CorvaneHTMLFile\\shell\\open\\ddeexec"), "[open(\"%1\")]");
    // The string table outlives the test, so the name is put back for whatever runs next in this
    // process.
    const corvane::res::StringEntry restored = {918, "CorvaneIncludeFile"};
    corvane::res::RegisterStrings({&restored, 1});
}

TEST_F(ShellRegistry, OnlyExtensionsWithoutAnAssociationAreClaimed) {
    // Another program's project files, and a key for queries that holds no value yet.
    RegSetValueA(HKEY_CLASSES_ROOT, ".zep", REG_SZ, "OtherProject", 12);
    HKEY bare = nullptr;
    // Creates the key without a default value. That still counts as unassociated, unlike a default
    // value that is present but empty, which is tried at the end of the test.
    ASSERT_EQ(RegCreateKeyA(HKEY_CLASSES_ROOT, ".qry", &bare), ERROR_SUCCESS);
    RegCloseKey(bare);
    // In the second round the extensions claimed in the first already have values, and these must
    // stay the same.
    for (int start = 0; start < 2; ++start) {
        RegisterFileExtensions();
        EXPECT_EQ(DefaultValue(".zaf"), "CorvaneApplicationFile");
        // Keeps the other program's class, while .qry two lines down is claimed although its key
        // existed.
        EXPECT_EQ(DefaultValue(".zep"), "OtherProject");
        EXPECT_EQ(DefaultValue(".zcf"), "CorvaneClassFile");
        EXPECT_EQ(DefaultValue(".qry"), "CorvaneQueryDocument");
    }
    // A class without a name claims nothing.
    RegDeleteKeyA(HKEY_CLASSES_ROOT, ".zcf");
    // The key is deleted first, so the only thing that could bring it back is this call with an
    // empty class name.
    RegisterExtensionIfUnassociated(".zcf", "");
    EXPECT_FALSE(KeyExists(".zcf"));
    // An empty association is an association too.
    RegSetValueA(HKEY_CLASSES_ROOT, ".zaf", REG_SZ, "", 0);
    RegisterExtensionIfUnassociated(".zaf", "CorvaneApplicationFile");
    EXPECT_EQ(DefaultValue(".zaf"), "");
}

// --- The desktop --------------------------------------------------------------------------------

std::string ShareDir() {
    // The entry and type files are read from the source tree, so the tests check the files that
    // are kept there.
    return corvane::test::RepositoryFolder() + "/studio/shell/share";
}

bool OnPath(const std::string& tool) {
    const char* path = std::getenv("PATH");
    std::string folders = path ? path : "";
    // For "/bin:/usr/bin" the first round takes positions 0 to 4 and tries "/bin/" plus the tool;
    // the second starts at 5 and ends at 13, the length. The next start is 14, which ends the
    // loop.
    for (size_t start = 0; start <= folders.size();) {
        size_t end = folders.find(':', start);
        if (end == std::string::npos)
            end = folders.size();
        const std::string candidate = folders.substr(start, end - start) + "/" + tool;
        if (access(candidate.c_str(), X_OK) == 0)
            return true;
        start = end + 1;
    }
    return false;
}

std::string RunningProgram() {
    // On Linux this link leads to the running binary, here the test program itself. The Exec line
    // is therefore expected to name the test program and not an installed studio.
    return fs::read_symlink("/proc/self/exe").string();
}

class DesktopIntegration : public ::testing::Test {
protected:
    void SetUp() override {
        for (const char* tool : {"xdg-mime", "desktop-file-validate", "update-mime-database",
                                 "update-desktop-database"})
            ASSERT_TRUE(OnPath(tool)) << tool << " is not installed (the packages xdg-utils, "
                                      << "desktop-file-utils and shared-mime-info provide the "
                                      << "desktop tools these tests check with)";
        home_ = corvane::test::Home();
        std::error_code ec;
        // Each test begins without earlier entries, caches or defaults. Whatever folder Home
        // returns loses its .local and .config here, so it must be one the tests own. The error
        // code keeps a failed removal from throwing.
        fs::remove_all(home_ + "/.local", ec);
        fs::remove_all(home_ + "/.config", ec);
        applications_ = home_ + "/.local/share/applications";
        mime_ = home_ + "/.local/share/mime";
        list_ = home_ + "/.config/mimeapps.list";
    }

    // xdg-mime's answer in the user's folders alone, whatever desktop the tests run under.
    std::string DefaultFor(const std::string& type) {
        // An empty folder takes the place of the system's data and configuration folders, so
        // programs installed on the machine cannot supply the answer.
        const std::string none = corvane::test::MakeTempDir("none");
        std::string output;
        RunCommand("env XDG_DATA_HOME=" + Quoted(home_ + "/.local/share") +
                       " XDG_CONFIG_HOME=" + Quoted(home_ + "/.config") +
                       " XDG_DATA_DIRS=" + Quoted(none) + " XDG_CONFIG_DIRS=" + Quoted(none) +
                       " XDG_CURRENT_DESKTOP=X-Generic xdg-mime query default " + type,
                   &output);
        // The line end is cut off so that the answer compares equal to a plain file name. No
        // default at all leaves an empty string.
        while (!output.empty() && output.back() == '\n')
            output.pop_back();
        return output;
    }

    std::string home_;
    std::string applications_;
    std::string mime_;
    std::string list_;
};

TEST_F(DesktopIntegration, MakesTheStudioTheDefaultOfItsTypes) {
    ASSERT_TRUE(RegisterDesktopIntegration(ShareDir()));
    const std::string entry = applications_ + "/corvane-studio.desktop";
    const std::string text = ReadFile(entry);
    // The line breaks on both sides make this a match of the whole line. The path is expected
    // without quotes, so the test program has to lie in a folder whose name needs none.
    EXPECT_NE(text.find("\nExec=" + RunningProgram() + " %F\n"), std::string::npos) << text;
    std::string output;
    // The validator's messages are joined to its output, so a failure prints its reasons.
    EXPECT_EQ(RunCommand("desktop-file-validate " + Quoted(entry) + " 2>&1", &output), 0) << output;

    EXPECT_EQ(ReadFile(mime_ + "/packages/corvane-studio.xml"),
              ReadFile(ShareDir() + "/corvane-studio.xml"));
    // The caches were rebuilt from what was written.
    const std::string globs = ReadFile(mime_ + "/globs2");
    // A line of globs2 starts with a weight; beginning the search at the colon after it leaves the
    // weight open.
    EXPECT_NE(globs.find(":application/x-corvane-application:*.zaf"), std::string::npos) << globs;
    EXPECT_NE(ReadFile(applications_ + "/mimeinfo.cache")
                  .find("application/x-corvane-query=corvane-studio.desktop;"),
              std::string::npos);
    // What the desktop's tools make of it.
    output.clear();
    // Running the tool once more over the finished folder shows that it accepts the installed type
    // file.
    EXPECT_EQ(RunCommand("update-mime-database " + Quoted(mime_) + " 2>&1", &output), 0) << output;
    for (const char* type : {"application/x-corvane-application", "application/x-corvane-class",
                             "application/x-corvane-project", "application/x-corvane-query"})
        EXPECT_EQ(DefaultFor(type), "corvane-studio.desktop") << type;
}

TEST_F(DesktopIntegration, AnotherProgramsDefaultStays) {
    // SetUp removed both folders, so they must exist again before the test can write into them.
    fs::create_directories(applications_);
    fs::create_directories(home_ + "/.config");
    ASSERT_TRUE(WriteFile(applications_ + "/other-editor.desktop",
                          "[Desktop Entry]\nType=Application\nName=Other\nExec=/bin/true %F\n"
                          "MimeType=application/x-corvane-application;\n"));
    // The list holds one of the studio's types already taken, a type foreign to the studio and a
    // second group, so each can be seen to survive.
    const std::string list =
        "[Default Applications]\n"
        "application/x-corvane-application=other-editor.desktop;\n"
        "text/plain=other-editor.desktop;\n"
        "\n"
        "[Added Associations]\n"
        "text/html=other-editor.desktop;\n";
    ASSERT_TRUE(WriteFile(list_, list));
    ASSERT_TRUE(RegisterDesktopIntegration(ShareDir()));
    EXPECT_EQ(DefaultFor("application/x-corvane-application"), "other-editor.desktop");
    EXPECT_EQ(DefaultFor("application/x-corvane-class"), "corvane-studio.desktop");
    // The whole file is compared. The three missing types go at the end of their group, before the
    // blank line, and the type already taken gets no second line.
    EXPECT_EQ(ReadFile(list_),
              "[Default Applications]\n"
              "application/x-corvane-application=other-editor.desktop;\n"
              "text/plain=other-editor.desktop;\n"
              "application/x-corvane-class=corvane-studio.desktop;\n"
              "application/x-corvane-project=corvane-studio.desktop;\n"
              "application/x-corvane-query=corvane-studio.desktop;\n"
              "\n"
              "[Added Associations]\n"
              "text/html=other-editor.desktop;\n");
}

TEST_F(DesktopIntegration, ASecondStartChangesNothing) {
    ASSERT_TRUE(RegisterDesktopIntegration(ShareDir()));
    const std::vector<std::string> files = {
        applications_ + "/corvane-studio.desktop", applications_ + "/mimeinfo.cache",
        mime_ + "/packages/corvane-studio.xml", mime_ + "/mime.cache", list_};
    std::vector<std::string> before;
    std::vector<fs::file_time_type> times;
    for (const std::string& file : files) {
        before.push_back(ReadFile(file));
        // Times are kept beside the contents, because a file rewritten with the same bytes would
        // pass a comparison of contents alone. The two caches are in the list, so rebuilding them
        // without need fails the test as well.
        times.push_back(fs::last_write_time(file));
    }
    ASSERT_TRUE(RegisterDesktopIntegration(ShareDir()));
    for (size_t i = 0; i < files.size(); ++i) {
        EXPECT_EQ(ReadFile(files[i]), before[i]) << files[i];
        EXPECT_EQ(fs::last_write_time(files[i]), times[i]) << files[i];
    }
}

TEST_F(DesktopIntegration, MissingToolsAreSkipped) {
    // Copied into a string before setenv, which may make the pointer from getenv invalid.
    const std::string savedPath = std::getenv("PATH") ? std::getenv("PATH") : "";
    setenv("PATH", corvane::test::MakeTempDir("empty").c_str(), 1);
    // The result is stored and checked only after PATH is back, so a failed check cannot leave the
    // other tests without their tools.
    const BOOL done = RegisterDesktopIntegration(ShareDir());
    setenv("PATH", savedPath.c_str(), 1);
    EXPECT_TRUE(done);
    // The entry needs no outside tool and is written all the same; only the cache is missing.
    EXPECT_TRUE(fs::exists(applications_ + "/corvane-studio.desktop"));
    EXPECT_FALSE(fs::exists(mime_ + "/mime.cache"));
    // With the tools back, the next start builds the missing caches.
    ASSERT_TRUE(RegisterDesktopIntegration(ShareDir()));
    // The entry and type files have not changed since the first call, so it must be the missing
    // cache itself that causes the rebuild.
    EXPECT_TRUE(fs::exists(mime_ + "/mime.cache"));
    EXPECT_TRUE(fs::exists(applications_ + "/mimeinfo.cache"));
}

TEST_F(DesktopIntegration, NoSourceFilesNoRegistration) {
    EXPECT_FALSE(RegisterDesktopIntegration(corvane::test::MakeTempDir("nothing")));
    // Not even the target folder may appear, so the sources have to be checked before anything is
    // written.
    EXPECT_FALSE(fs::exists(applications_));
}

TEST(DesktopEntry, TheExecLineQuotesTheProgramAsEntriesWant) {
    const std::string entry = ReadFile(ShareDir() + "/corvane-studio.desktop");
    ASSERT_FALSE(entry.empty());
    struct Case {
        const char* program;
        // The line expected in the entry, as it stands in the file after the C++ escapes are taken
        // away.
        const char* exec;  // "" when no entry can be written
    };
    // A space puts the program in quotes, and a percent sign is doubled because a single one
    // starts a field code such as %F. Quotes, dollar signs, backquotes and backslashes are escaped
    // twice, once for the quoted argument and once for the entry's string value: a quote gets two
    // backslashes before it, and one backslash becomes four.
    const Case cases[] = {
        {"/opt/corvane/corvane-studio", "Exec=/opt/corvane/corvane-studio %F"},
        {"/opt/my apps/studio", "Exec=\"/opt/my apps/studio\" %F"},
        {"/opt/100%/studio", "Exec=/opt/100%%/studio %F"},
        {"/opt/a\"b$c`d/studio", "Exec=\"/opt/a\\\\\"b\\\\$c\\\\`d/studio\" %F"},
        {"/opt/back\\slash/studio", "Exec=\"/opt/back\\\\\\\\slash/studio\" %F"},
        {"/opt/line\nbreak/studio", ""},
    };
    const std::string folder = corvane::test::MakeTempDir("entries");
    for (const Case& c : cases) {
        const std::string text = corvane::shell::DesktopEntryForProgram(entry, c.program);
        // A line break cannot be part of an Exec line, so the answer for such a program is an
        // empty text and there is nothing to validate.
        if (*c.exec == '\0') {
            EXPECT_TRUE(text.empty()) << c.program;
            continue;
        }
        EXPECT_NE(text.find(std::string("\n") + c.exec + "\n"), std::string::npos) << text;
        // The name is the same in every round and the file is overwritten. It keeps the .desktop
        // ending, which the validator expects.
        const std::string file = folder + "/corvane-studio.desktop";
        ASSERT_TRUE(WriteFile(file, text));
        std::string output;
        EXPECT_EQ(RunCommand("desktop-file-validate " + Quoted(file) + " 2>&1", &output), 0)
            << c.program << "\n"
            << output;
    }
    // Read from the entry as kept in the source tree, in the order it lists them and with no empty
    // item at the end.
    EXPECT_EQ(corvane::shell::DesktopEntryMimeTypes(entry),
              (std::vector<std::string>{
                  "application/x-corvane-application", "application/x-corvane-class",
                  "application/x-corvane-project", "application/x-corvane-query"}));
}

TEST(DesktopEntry, DefaultsAreAddedWithoutDisturbingTheList) {
    const std::vector<std::string> types = {"a/x", "a/y"};
    struct Case {
        const char* name;
        const char* before;
        const char* after;
    };
    // In "one taken, one empty", spaces around the equals sign still count as taken, while "a/y="
    // counts as missing: its line stays and a full one follows. A type under another group does
    // not count either. A text that needs no addition comes back unchanged, even without a final
    // line end, and a new group is set off by a blank line.
    const Case cases[] = {
        {"no file", "", "[Default Applications]\na/x=s.desktop;\na/y=s.desktop;\n"},
        {"other groups only", "[Added Associations]\na/x=o.desktop;",
         "[Added Associations]\na/x=o.desktop;\n\n[Default Applications]\na/x=s.desktop;\n"
         "a/y=s.desktop;\n"},
        {"one taken, one empty", "[Default Applications]\na/x = o.desktop;\na/y=\n",
         "[Default Applications]\na/x = o.desktop;\na/y=\na/y=s.desktop;\n"},
        {"both taken", "# mine\n[Default Applications]\na/x=o.desktop\na/y=p.desktop;q.desktop;",
         "# mine\n[Default Applications]\na/x=o.desktop\na/y=p.desktop;q.desktop;"},
        {"group in the middle, no final line end",
         "[Default Applications]\na/x=o.desktop;\n\n[Removed Associations]\na/y=s.desktop;",
         "[Default Applications]\na/x=o.desktop;\na/y=s.desktop;\n\n[Removed Associations]\n"
         "a/y=s.desktop;"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(corvane::shell::AddMissingDefaults(c.before, types, "s.desktop"), c.after)
            << c.name;
}

}  // namespace
