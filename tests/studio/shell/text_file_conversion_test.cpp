// File > Convert Text File over real files: each file converted keeps its unconverted text under
// the ".old" name, and a failure leaves the file under its own name as it was.

#include <gtest/gtest.h>

#include <dirent.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "foundation/text.h"
#include "platform/registry/locations.h"
#include "storage/converters/z3_tags_converter.h"
#include "studio/shell/core/registry_values.h"
#include "studio/shell/shell_fixture.h"
#include "studio/texteditor/core/conversion_setup.h"
#include "studio/texteditor/core/message_queue.h"
#include "support/corvane_home.h"

namespace {

// lstat does not follow links, so a symbolic link counts as existing even when its target is gone.
// A failure of the call, whatever its cause, reads as "not there".
bool Exists(const std::string& path) {
    struct stat info;
    return lstat(path.c_str(), &info) == 0;
}

// A folder that cannot be opened gives the same empty set as an empty folder. The set is ordered,
// so comparisons do not depend on the order in which readdir hands out the entries.
std::set<std::string> Names(const std::string& folder) {
    std::set<std::string> names;
    if (DIR* dir = opendir(folder.c_str())) {
        while (dirent* entry = readdir(dir)) {
            const std::string name = entry->d_name;
            if (name != "." && name != "..")
                names.insert(name);
        }
        closedir(dir);
    }
    return names;
}

// A page in the older syntax: a link to a query document and an older tag.
const std::string kOlderPage =
    "<html><body>\r\n<a href=\"list.qry\">List</a>\r\n<@VAR name>\r\n</body></html>\r\n";

// The expected text comes from running the converter in memory. The tests that compare a file with
// it therefore check what the command does with files, not whether the converter's output is
// right.
std::string Converted(const std::string& text) {
    CText converted(text.c_str());
    MessageQueue notes;
    CZ3TagsConverter converter(&notes);
    converter.Convert(&converted);
    return std::string(converted.GetString(), converted.GetCharCount());
}

class TextConversion : public ShellStartup {
protected:
    // A failed ASSERT here keeps googletest from running the test body, which is why the tests use
    // frame without checking it again.
    void SetUp() override {
        ShellStartup::SetUp();
        frame = Start();
        ASSERT_NE(frame, nullptr);
        // The test's own name is part of the path, so backups made by one test cannot stand in the
        // way of another.
        folder = corvane::DataDir() + "/conversion-" +
                 ::testing::UnitTest::GetInstance()->current_test_info()->name();
        // A repeated run starts from an empty folder: a backup left by the last run would stop it.
        std::filesystem::remove_all(folder);
        mkdir(folder.c_str(), 0700);
    }
    std::string File(const std::string& name, const std::string& bytes) {
        const std::string path = folder + "/" + name;
        corvane::test::WriteFile(path, bytes);
        return path;
    }

    CMainFrame* frame = nullptr;
    std::string folder;
};

// An extension is what follows the last dot of the file name itself. In "/site.d/page" the last
// dot belongs to the folder, so ".old" is appended. Both kinds of slash end a folder name, and the
// leading dot of ".profile" does not start an extension.
TEST(TextConversionBackup, TheBackupNameReplacesOnlyTheLastExtension) {
    const struct {
        const char* path;
        const char* backup;
    } cases[] = {
        {"/site/page.html", "/site/page.old"},
        {"/site/index.en.html", "/site/index.en.old"},
        {"/site/README", "/site/README.old"},
        {"/site/.profile", "/site/.profile.old"},
        {"/site.d/page", "/site.d/page.old"},
        {"\\site.d\\page", "\\site.d\\page.old"},
        {"page.htm", "page.old"},
    };
    for (const auto& c : cases)
        EXPECT_STREQ(TextConversionBackupName(c.path), c.backup) << c.path;
}

TEST_F(TextConversion, APageIsConvertedAndItsOldTextKept) {
    const std::string page = File("page.html", kOlderPage);
    // 0640 differs from the 0644 or 0600 that new files commonly get, so the mode check below
    // notices a converted file that was created anew without taking over the mode.
    chmod(page.c_str(), 0640);
    const std::string expected = Converted(kOlderPage);
    // If the converter left the sample alone, the page would equal the expected text even when the
    // command had written nothing.
    ASSERT_NE(expected, kOlderPage) << "the sample must hold something to convert";
    EXPECT_NE(expected.find("list.zaf"), std::string::npos);

    // A folder other than the test's is stored first, so finding the test's folder at the end
    // shows that the command saved it.
    SaveLastDirectory("/nowhere/");
    // The answers are queued before the command is sent, because SendMessage returns after the
    // command has run and its dialogs come up during that time.
    corvane::modal::ExpectFileDialog({page});
    corvane::modal::ExpectMessageBox("1 text file(s) converted to Zelta 3 meta tag syntax", IDOK);
    frame->SendMessage(WM_COMMAND, ID_FILE_CONVERT_TEXT, 0);

    EXPECT_EQ(corvane::test::ReadFile(folder + "/page.old"), kOlderPage);
    EXPECT_EQ(corvane::test::ReadFile(page), expected);
    struct stat info;
    ASSERT_EQ(stat(page.c_str(), &info), 0);
    // st_mode also carries the file type, so it is masked down to the permission bits.
    EXPECT_EQ(info.st_mode & 0777, 0640u);
    // The whole folder is compared, so a leftover temporary file would fail here too.
    EXPECT_EQ(Names(folder), (std::set<std::string>{"page.html", "page.old"}));
    CString remembered;
    LoadLastDirectory(remembered);
    EXPECT_STREQ(remembered, (folder + "/").c_str());

    // Run again: the backup of the first run is in the way, and nothing changes.
    corvane::modal::ExpectFileDialog({page});
    corvane::modal::ExpectMessageBox("A file called page.old already exists", IDOK);
    frame->SendMessage(WM_COMMAND, ID_FILE_CONVERT_TEXT, 0);
    EXPECT_EQ(corvane::test::ReadFile(folder + "/page.old"), kOlderPage);
    EXPECT_EQ(corvane::test::ReadFile(page), expected);
}

TEST_F(TextConversion, TooManyNamesConvertNothing) {
    std::vector<std::string> many;
    // The file names alone come to 2270 characters: ten of 37 and fifty of 38, before the folder
    // is put in front of each.
    for (int i = 0; i < 60; ++i)
        many.push_back(
            File("a-page-with-a-rather-long-name-" + std::to_string(i) + ".html", kOlderPage));
    const std::set<std::string> before = Names(folder);
    corvane::modal::ExpectFileDialog(many);
    corvane::modal::ExpectMessageBox("can not convert this many files all at once", IDOK);
    frame->SendMessage(WM_COMMAND, ID_FILE_CONVERT_TEXT, 0);
    // Comparing names is enough to notice a conversion, since each converted file would add an
    // ".old" name.
    EXPECT_EQ(Names(folder), before);
}

TEST_F(TextConversion, AFailureStopsTheRunAndLeavesTheFileAsItWas) {
    // A folder bearing a file's name exists but cannot be read as a text file, which brings about
    // the failure to open.
    mkdir((folder + "/folder.html").c_str(), 0700);
    const struct {
        const char* name;
        std::string bytes;  // empty with isFolder: the name is a folder
        bool isFolder;
        const char* message;
    } cases[] = {
        {"empty.html", "", false, "The source text file"},
        {"folder.html", "", true, "Unable to open source text file"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Both cases share one folder. With the case name in it, "first-empty.html" is backed up
        // as "first-empty.old" and cannot collide with the backup of the other case.
        const std::string first = File(std::string("first-") + c.name, kOlderPage);
        const std::string failing = c.isFolder ? folder + "/" + c.name : File(c.name, c.bytes);
        const std::string last = File(std::string("last-") + c.name, kOlderPage);
        corvane::modal::ExpectFileDialog({first, failing, last});
        corvane::modal::ExpectMessageBox(c.message, IDOK);
        // The run ends with the count even after a failure. It is 1, for the file before the
        // failing one, as the last file is not reached.
        corvane::modal::ExpectMessageBox("1 text file(s) converted", IDOK);
        frame->SendMessage(WM_COMMAND, ID_FILE_CONVERT_TEXT, 0);

        EXPECT_EQ(corvane::test::ReadFile(first), Converted(kOlderPage));
        EXPECT_TRUE(Exists(TextConversionBackupName(first.c_str()).Str()));
        // The failing file and the one after it are untouched, and no backup or temporary file
        // is left beside them.
        if (!c.isFolder) {
            EXPECT_EQ(corvane::test::ReadFile(failing), c.bytes);
        }
        EXPECT_TRUE(Exists(failing));
        EXPECT_FALSE(Exists(TextConversionBackupName(failing.c_str()).Str()));
        EXPECT_EQ(corvane::test::ReadFile(last), kOlderPage);
        EXPECT_FALSE(Exists(TextConversionBackupName(last.c_str()).Str()));
        // The names this test makes begin with "first-", "last-", "empty" or "folder", so none of
        // them can be mistaken for a temporary file by its capital T.
        for (const std::string& name : Names(folder))
            EXPECT_NE(name[0], 'T') << "a temporary file was left: " << name;
    }
}

TEST_F(TextConversion, SeveralFilesAreCountedInOneMessage) {
    const std::string one = File("one.html", kOlderPage);
    // The stems must differ: a "one.inc" beside "one.html" would need the same backup name,
    // "one.old".
    const std::string two = File("two.inc", "<@VAR other>\n");
    corvane::modal::ExpectFileDialog({one, two});
    corvane::modal::ExpectMessageBox("2 text file(s) converted", IDOK);
    frame->SendMessage(WM_COMMAND, ID_FILE_CONVERT_TEXT, 0);
    EXPECT_EQ(corvane::test::ReadFile(folder + "/one.old"), kOlderPage);
    EXPECT_EQ(corvane::test::ReadFile(folder + "/two.old"), "<@VAR other>\n");
    EXPECT_EQ(corvane::test::ReadFile(two), Converted("<@VAR other>\n"));
}

TEST_F(TextConversion, ACancelledDialogDoesNothing) {
    const std::string page = File("page.html", kOlderPage);
    corvane::modal::ExpectFileDialog({}, IDCANCEL);
    frame->SendMessage(WM_COMMAND, ID_FILE_CONVERT_TEXT, 0);
    // No message box is queued for this run, and the single name shows that no backup was made.
    EXPECT_EQ(Names(folder), std::set<std::string>{"page.html"});
}

}  // namespace
