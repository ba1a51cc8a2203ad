// The documents' common ground: the stamp of the file on disk (changes made by other processes),
// the check before an edit (read-only files, check-out from source control), the save through a
// new file renamed over the target, the title, and the action document's capability table.

#include "studio/services/zelta_document.h"

#include <dirent.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "base/paths.h"
#include "platform/registry/locations.h"
#include "platform/win32/message_box.h"
#include "studio/services/shell_parts.h"
#include "studio/shell/shell_fixture.h"
#include "support/child_process.h"
#include "support/corvane_home.h"

namespace {

using corvane::test::Environment;
using corvane::test::RunChild;

// Changes files from a separate process. A failed command ends this helper and marks the test as
// failed, but the test itself goes on.
void Shell(const std::string& command) {
    const auto outcome = RunChild({"/bin/sh", "-c", command}, Environment::Inherited());
    ASSERT_TRUE(outcome.ExitedWith(0)) << outcome;
}

// A document that writes a fixed text, or writes half of it and fails.
class WritingDocument : public CZeltaDocument {
public:
    // Records the path it is given, which during DoSave() is the new file and not the target. With
    // fail set it leaves 6 of the 13 bytes and returns FALSE, like a write that broke off.
    BOOL OnSaveDocument(LPCSTR lpszPathName) override {
        saves.emplace_back(lpszPathName);
        corvane::test::WriteFile(ToNativePath(lpszPathName),
                                 fail ? text.substr(0, text.size() / 2) : text);
        return !fail;
    }
    // An empty chosen acts as a cancelled dialog; otherwise its value is returned as the user's
    // choice.
    BOOL BrowseSaveAs(CString& rName, UINT, DWORD, BOOL, CDocTemplate*) override {
        if (chosen.empty())
            return FALSE;
        rName = chosen.c_str();
        return TRUE;
    }
    std::string text = "new contents\n";
    bool fail = false;
    std::string chosen;
    std::vector<std::string> saves;
};

// A source-control client with one file under control.
class OneFileClient : public SourceControlDouble {
public:
    BOOL IsProjectOpen() const override { return projectOpen; }
    BOOL AnyControlledNoneDeleted(const CStringList&) override { return controlled; }
    // A file can be checked out while it is controlled and not already checked out, so a granted
    // request changes the answers of the later calls.
    BOOL CanCheckOut(LPCSTR) override { return controlled && !checkedOut; }
    BOOL AnyCheckedOutByUser(const CStringList&) override { return checkedOut; }
    BOOL IsControlled(LPCSTR) override { return controlled; }
    // Returns 0 on success and -1 on refusal. The attempt is counted before grant is looked at, so
    // a refused request can be told from one never made.
    int CheckOutFiles(const CStringList& paths, DWORD, BOOL) override {
        ++checkOuts;
        if (!grant)
            return -1;
        // A granted check-out makes the working file writable, as the document expects before it
        // allows an edit.
        chmod(ToNativePath(static_cast<LPCSTR>(paths.GetHead())).c_str(), 0644);
        checkedOut = TRUE;
        return 0;
    }
    BOOL projectOpen = TRUE;
    BOOL controlled = TRUE;
    BOOL checkedOut = FALSE;
    BOOL grant = TRUE;
    int checkOuts = 0;
};

// Start() is left to the tests that need a running shell, so a test can still replace parts before
// it. The starting text and WritingDocument's text are both 13 bytes long, which the stamp test
// relies on.
class ZeltaDocumentTest : public ShellStartup {
protected:
    void SetUp() override {
        ShellStartup::SetUp();
        folder = corvane::test::MakeTempDir("zelta-doc");
        path = folder + "/page.txt";
        corvane::test::WriteFile(path, "old contents\n");
    }
    std::string folder;
    std::string path;
};

TEST_F(ZeltaDocumentTest, TheStampSeesChangesOfSizeAndOfTimeToTheNanosecond) {
    WritingDocument doc;
    doc.SetPathName(path.c_str(), FALSE);
    ASSERT_TRUE(doc.UpdateFileStamp());
    EXPECT_FALSE(doc.IsModifiedOnDisk());

    // Another program writes the same number of bytes within the same second.
    Shell("printf 'new contents\\n' > '" + path + "'; touch -m -d @" +
          std::to_string(doc.GetFileStamp().modifiedSeconds) + ".5 '" + path + "'");
    // The size is still 13 and the whole second is unchanged, so the half second set by touch is
    // the one difference left to detect.
    EXPECT_EQ(doc.GetFileStamp().size, corvane::test::ReadFile(path).size());
    EXPECT_TRUE(doc.IsModifiedOnDisk());
    ASSERT_TRUE(doc.UpdateFileStamp());
    EXPECT_FALSE(doc.IsModifiedOnDisk());

    // A size that differs only above 32 bits, with the time put back.
    Shell("cp -p '" + path + "' '" + path + ".ref' && truncate -s " +
          std::to_string((1ull << 32) + corvane::test::ReadFile(path).size()) + " '" + path +
          "' && touch -m -r '" + path + ".ref' '" + path + "'");
    // The file grew to 4294967309 bytes, whose low 32 bits are again 13. With the time restored
    // from the reference copy, a comparison of 32-bit sizes would miss the change.
    EXPECT_TRUE(doc.IsModifiedOnDisk());
    ASSERT_TRUE(doc.UpdateFileStamp());
    EXPECT_EQ(doc.GetFileStamp().size, (1ull << 32) + 13);
    unlink(path.c_str());

    // A file that is gone cannot be compared: no change reported.
    EXPECT_FALSE(doc.IsModifiedOnDisk());
    // Taking the stamp of a missing file succeeds and records size 0. An empty path is refused
    // instead.
    EXPECT_TRUE(doc.UpdateFileStamp());
    EXPECT_EQ(doc.GetFileStamp().size, 0u);
    EXPECT_FALSE(doc.UpdateFileStamp(""));
}

TEST_F(ZeltaDocumentTest, AReadOnlyFileIsReportedOnceThenBeepedAt) {
    Start();
    chmod(path.c_str(), 0444);
    WritingDocument doc;
    doc.SetPathName(path.c_str(), FALSE);
    doc.UpdateFileStamp();
    EXPECT_TRUE(doc.IsReadOnlyNoticePending());
    // With TRUE as the first argument the answer comes without a dialog. It does not use up the
    // pending notice, since the next call still shows the message.
    EXPECT_FALSE(doc.CheckOutForEdit(TRUE, TRUE, TRUE));

    ResetBeepCount();
    corvane::modal::ExpectMessageBox(path + "\r\nhas read-only attributes and cannot be modified.",
                                     IDOK);
    EXPECT_FALSE(doc.CheckOutForEdit(FALSE, TRUE, TRUE));
    EXPECT_FALSE(doc.CheckOutForEdit(FALSE, TRUE, TRUE));
    EXPECT_FALSE(doc.CheckOutForEdit(FALSE, TRUE, TRUE));
    // Three reporting calls give one message and two beeps, so repeated typing into a read-only
    // file does not bring up a box each time.
    EXPECT_EQ(BeepCount(), 2);
    // Without bReport nothing at all.
    EXPECT_FALSE(doc.CheckOutForEdit(FALSE, TRUE, FALSE));
    EXPECT_EQ(BeepCount(), 2);

    // Made writable outside: the recorded stamp still decides until it is taken again.
    chmod(path.c_str(), 0644);
    EXPECT_FALSE(doc.CheckOutForEdit(FALSE, TRUE, FALSE));
    doc.UpdateFileStamp();
    EXPECT_TRUE(doc.CheckOutForEdit(FALSE, TRUE, TRUE));
}

TEST_F(ZeltaDocumentTest, AControlledReadOnlyFileIsOfferedForCheckOut) {
    // The shell owns the client; this pointer lets the test steer it. The factory has to be set
    // before Start(), which is where it gets called.
    OneFileClient* client = nullptr;
    corvane::shell::Parts().createSourceControl = [&client] {
        auto made = std::make_unique<OneFileClient>();
        client = made.get();
        return made;
    };
    Start();
    ASSERT_NE(client, nullptr);
    const std::string question =
        path + "\r\nis under source code control and currently has read-only attributes.";
    const struct {
        int answer;
        BOOL grant;
        BOOL allowed;
        int checkOuts;
    } cases[] = {
        {IDNO, TRUE, FALSE, 0},
        {IDYES, FALSE, FALSE, 1},
        {IDYES, TRUE, TRUE, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.answer == IDNO ? "refused" : c.grant ? "granted" : "failed");
        // Each round begins with a read-only file, a fresh client state and a new document, so
        // neither a notice already shown nor an earlier check-out affects the next case.
        chmod(path.c_str(), 0444);
        client->checkedOut = FALSE;
        client->checkOuts = 0;
        client->grant = c.grant;
        WritingDocument doc;
        doc.SetPathName(path.c_str(), FALSE);
        doc.UpdateFileStamp();
        // Asked without prompting: the recorded read-only state answers, no dialog.
        EXPECT_FALSE(doc.CheckOutForEdit(TRUE, TRUE, TRUE));
        corvane::modal::ExpectMessageBox(question, c.answer);
        // Agreeing is not enough: with grant off the check-out fails and the edit stays forbidden.
        EXPECT_EQ(doc.CheckOutForEdit(FALSE, TRUE, TRUE), c.allowed);
        // Answering No must not reach the client at all, hence the count of 0.
        EXPECT_EQ(client->checkOuts, c.checkOuts);
        EXPECT_TRUE(corvane::modal::VerifyAndClear());
    }
    // A writable controlled file that the user has not checked out: TRUE without a dialog when
    // no prompt is wanted.
    chmod(path.c_str(), 0644);
    client->checkedOut = FALSE;
    WritingDocument doc;
    doc.SetPathName(path.c_str(), FALSE);
    doc.UpdateFileStamp();
    EXPECT_TRUE(doc.CheckOutForEdit(TRUE, TRUE, TRUE));
    // Once the file is not under control, being writable is sufficient, and no question appears
    // even though prompting is allowed.
    client->controlled = FALSE;
    EXPECT_TRUE(doc.CheckOutForEdit(FALSE, TRUE, TRUE));
}

TEST_F(ZeltaDocumentTest, SavingReplacesTheFileInOneStepKeepingItsMode) {
    chmod(path.c_str(), 0640);
    WritingDocument doc;
    doc.SetPathName(path.c_str(), FALSE);
    doc.SetModifiedFlag(TRUE);
    ASSERT_TRUE(doc.DoSave(path.c_str(), TRUE));
    EXPECT_EQ(corvane::test::ReadFile(path), "new contents\n");
    struct stat st {};
    ASSERT_EQ(stat(path.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0640u);
    EXPECT_FALSE(doc.IsModified());
    // The rename gives the path a new file with a new time, so the stamp must be renewed as part
    // of the save.
    EXPECT_FALSE(doc.IsModifiedOnDisk());
    EXPECT_EQ(corvane::test::ListFolder(folder), std::vector<std::string>{"page.txt"});
    // The document wrote a file of its own beside the target, under a name nobody could guess.
    ASSERT_EQ(doc.saves.size(), 1u);
    // The new file has to be in the target's folder: a rename replaces its target in one step only
    // within one file system.
    EXPECT_EQ(doc.saves[0].substr(0, folder.size() + 1), folder + "/");
    EXPECT_NE(doc.saves[0], path);
}

TEST_F(ZeltaDocumentTest, AFailedSaveLeavesTheOldFileAndNoOtherFile) {
    const struct {
        const char* name;
        bool saveAs;
    } cases[] = {{"plain save", false}, {"save as", true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        WritingDocument doc;
        doc.fail = true;
        doc.SetPathName(path.c_str(), FALSE);
        // The save-as case picks the existing file, so both ways in have the same old content to
        // lose.
        doc.chosen = path;
        doc.SetModifiedFlag(TRUE);
        // A null path sends DoSave() through BrowseSaveAs(); a given path skips it.
        EXPECT_FALSE(doc.DoSave(c.saveAs ? nullptr : path.c_str(), TRUE));
        EXPECT_EQ(corvane::test::ReadFile(path), "old contents\n");
        EXPECT_TRUE(doc.IsModified());
        EXPECT_EQ(corvane::test::ListFolder(folder), std::vector<std::string>{"page.txt"});
    }
}

TEST_F(ZeltaDocumentTest, AWriteCutShortInAnotherProcessLeavesTheOldFile) {
    const std::string old = corvane::test::ReadFile(path);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // With SIGXFSZ ignored, going over the limit makes the write fail instead of ending the
        // child.
        signal(SIGXFSZ, SIG_IGN);
        // Four bytes are less than the 13 to be written, so the new file cannot be completed.
        const rlimit limit{4, 4};
        setrlimit(RLIMIT_FSIZE, &limit);
        WritingDocument doc;
        doc.SetPathName(path.c_str(), FALSE);
        // The document's writer notices nothing; the short file must not replace the old one.
        class Checked : public WritingDocument {
        public:
            // Reads the file back and reports failure when it is not the full text. This result is
            // what keeps DoSave() from renaming the short file over the old one.
            BOOL OnSaveDocument(LPCSTR lpszPathName) override {
                WritingDocument::OnSaveDocument(lpszPathName);
                return corvane::test::ReadFile(ToNativePath(lpszPathName)) == text;
            }
        } checked;
        checked.SetPathName(path.c_str(), FALSE);
        // Exit code 0 means that the save was reported as failed, which is what the test wants.
        // _exit() keeps the child from running the test program's own cleanup.
        _exit(checked.DoSave(path.c_str(), TRUE) ? 1 : 0);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << "the cut-short save was reported as done";
    EXPECT_EQ(corvane::test::ReadFile(path), old);
    EXPECT_EQ(corvane::test::ListFolder(folder), std::vector<std::string>{"page.txt"});
}

TEST_F(ZeltaDocumentTest, SavingOverAReadOnlyFileWritesNothing) {
    chmod(path.c_str(), 0444);
    WritingDocument doc;
    doc.SetPathName(path.c_str(), FALSE);
    doc.SetModifiedFlag(TRUE);
    corvane::modal::ExpectMessageBox(
        "Could not save \"" + path + "\" because you do not have the necessary access privledges.",
        IDOK);
    EXPECT_FALSE(doc.DoSave(path.c_str(), TRUE));
    // The refusal comes before the writer is called, so no new file is ever started.
    EXPECT_TRUE(doc.saves.empty());
    EXPECT_EQ(corvane::test::ReadFile(path), "old contents\n");
    EXPECT_EQ(corvane::test::ListFolder(folder), std::vector<std::string>{"page.txt"});
    EXPECT_TRUE(doc.IsModified());
}

TEST_F(ZeltaDocumentTest, ACancelledSaveAsChangesNothing) {
    WritingDocument doc;
    doc.SetPathName(path.c_str(), FALSE);
    doc.SetModifiedFlag(TRUE);
    // The title is kept for comparison because a cancelled dialog must leave it, the path and the
    // modified flag as they were.
    const CString title = doc.GetTitle();
    EXPECT_FALSE(doc.DoSave(nullptr, TRUE));
    EXPECT_EQ(std::string(doc.GetPathName()), path);
    EXPECT_EQ(doc.GetTitle(), title);
    EXPECT_TRUE(doc.IsModified());
    EXPECT_TRUE(doc.saves.empty());

    // An untitled document proposes its title cut at the first unsafe character.
    WritingDocument untitled;
    untitled.SetTitle("my page#2");
    untitled.chosen = folder + "/chosen.txt";
    ASSERT_TRUE(untitled.DoSave(nullptr, TRUE));
    // After a successful save under a chosen name the document takes on that path.
    EXPECT_EQ(std::string(untitled.GetPathName()), folder + "/chosen.txt");
    EXPECT_EQ(corvane::test::ReadFile(folder + "/chosen.txt"), "new contents\n");
}

TEST_F(ZeltaDocumentTest, AFileTitleShowsTheWholePath) {
    WritingDocument doc;
    const struct {
        std::string path;
        std::string title;
    } cases[] = {
        {"/srv/site/page.txt", "/srv/site/page.txt"},
        {"/srv/a-rather-long-folder-name/another-long-folder/page.txt",
         "/srv/.../another-long-folder/page.txt"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        // The title is built from the text of the path, so these files need not exist. In the long
        // path the folder after /srv gives way to "..." while the file name and its own folder
        // stay readable.
        doc.SetPathName(c.path.c_str(), FALSE);
        EXPECT_EQ(std::string(doc.GetTitle()), c.title);
    }
    CZeltaDocument noPath;
    noPath.SetTitle("Untitled");
    EXPECT_EQ(std::string(noPath.GetTitle()), "Untitled");
}

TEST_F(ZeltaDocumentTest, EachActionTypeAllowsItsCommands) {
    // R N E P 5 6
    const struct {
        std::vector<int> types;
        std::string flags;
    } cases[] = {
        {{1}, "RNEP56"},
        {{2, 3, 4}, "R-EP-6"},
        {{5}, "RNEP-6"},
        {{6, 7}, "--E---"},
        {{8, 10, 14, 15}, "R-EP--"},
        {{9}, "--EP--"},
        {{11, 16, 18, 19, 21, 22, 23, 25}, "--E---"},
        {{12, 13}, "RNEP--"},
        {{17, 20, 24, 26, 0, 29, -1}, "------"},
        {{27, 28}, "----56"},
    };
    CZeltaActionDocument doc;
    for (const auto& c : cases) {
        for (const int type : c.types) {
            SCOPED_TRACE(type);
            // Type 1 switches all six flags on first. A type that forgot to clear a flag would
            // then show it, for example "RNEP56" instead of "--EP--" for type 9.
            doc.SetActionCapabilities(1);
            doc.SetActionCapabilities(type);
            // One character per flag in the order of the table, with a dash for off, so a mismatch
            // shows at once which command is wrong. The types 0, 29 and -1 must switch everything
            // off.
            const std::string flags = {
                doc.CanEditResultsHtml() ? 'R' : '-', doc.CanEditNoResultsHtml() ? 'N' : '-',
                doc.CanEditErrorHtml() ? 'E' : '-',   doc.CanPushResults() ? 'P' : '-',
                doc.GetFifthFlag() ? '5' : '-',       doc.GetSixthFlag() ? '6' : '-'};
            EXPECT_EQ(flags, c.flags);
        }
    }
}

}  // namespace
