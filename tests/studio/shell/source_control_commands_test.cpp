// The main frame's source-control commands over the real client, the real srcctl server and the
// real folder provider, on a project of real files; the project tree is a double that selects
// what each test says and binds the project the way the project document does.

#include <sys/stat.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "built_paths.h"
#include "platform/afx/dialog.h"
#include "platform/afx/doc_template.h"
#include "platform/afx/list_box.h"
#include "platform/com/com.h"
#include "platform/registry/registry.h"
#include "platform/scc/provider_registration.h"
#include "shell_fixture.h"
#include "srcctl/scc_dialog_classes.h"
#include "studio/services/broadcast.h"
#include "studio/services/shell_parts.h"
#include "studio/services/workspace_window.h"
#include "studio/shell/core/registry_profile.h"
#include "studio/workspace/source_control.h"
#include "support/corvane_home.h"
#include "support/scc_scripting.h"

namespace {

namespace fs = std::filesystem;
using corvane::test::ExpectFileDialog;
using corvane::test::MakeTempDir;
using corvane::test::ReadFile;
using corvane::test::ScriptProviderResult;
using corvane::test::WriteFile;

// The fixture registers the folder provider and then connects by this name. The fallback test also
// expects the client to report it after being asked for a provider that is not installed.
constexpr const char* kProvider = "Corvane Folder Provider";

// The assertion ends only this helper when the write fails. The calling test goes on, marked as
// failed.
void SetOption(const char* name, DWORD value) {
    CUserRegistryProfile profile(IDS_REG_CONFIGURATION_KEY);
    ASSERT_TRUE(profile.SetDword("Source Control", name, value));
}

// Copies the list head to tail into a vector that the assertions can compare and print. GetNext
// moves pos on by itself, so the loop has no step of its own and an empty list gives an empty
// vector.
std::vector<std::string> Texts(const CStringList& list) {
    std::vector<std::string> texts;
    for (POSITION pos = list.GetHeadPosition(); pos != nullptr;)
        texts.emplace_back(list.GetNext(pos).GetString());
    return texts;
}

// Looks at the owner's write bit instead of trying to open the file, since the bit is what the
// provider changes: taken away at check-in, given back at check-out.
bool IsWritable(const std::string& path) {
    return (fs::status(path).permissions() & fs::perms::owner_write) != fs::perms::none;
}

// Names every entry, so a backup or temporary copy left beside the project files makes a
// comparison fail. Sorted, because a directory iterator gives no fixed order.
std::vector<std::string> FolderEntries(const std::string& folder) {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

// The project tree: the project file first, then its files, each selected or not; binding goes
// through the frame's connection as the project document's does.
class SourceControlWorkspace : public DoubleWorkspaceWindow {
public:
    // The item at index 0 stands for the project file; the ones after it are ordinary files.
    struct Item {
        std::string path;
        bool selected = false;
    };

    CString GetProjectPath() override { return items.empty() ? "" : items[0].path.c_str(); }
    // A selection of -1 takes every item, 1 the selected ones and 0 the unselected ones; bit 0x1
    // of the kind mask lets the project file in. With only the project selected, selection 1 and
    // both flags set, all three files of the fixture come back; with wholeProject FALSE only the
    // project file does.
    int CollectItemPaths(DWORD kindMask, int selection, BOOL withAncestors, BOOL wholeProject,
                         CStringList& paths) override {
        paths.RemoveAll();
        // Worked out before the loop, so a selected project file passes its selection on to the
        // files even when the mask keeps the project file itself out of the list.
        const bool underSelectedRoot =
            !items.empty() && items[0].selected && withAncestors && wholeProject;
        for (size_t i = 0; i < items.size(); ++i) {
            if (i == 0 && (kindMask & 0x1) == 0)
                continue;
            const bool selected = items[i].selected || (i > 0 && underSelectedRoot);
            // The comparison covers both remaining values: for a selected item it holds when
            // selection is 1, for an unselected one when it is 0.
            if (selection == -1 || (selection == 1) == selected)
                paths.AddTail(items[i].path.c_str());
        }
        return static_cast<int>(paths.GetCount());
    }
    // Leaves a trace only; no file is written, so a test that needs a real save opens a document
    // of its own.
    void SaveItemDocuments(DWORD, int, BOOL, BOOL) override {
        shell_doubles::Log("item documents saved");
    }
    // Logged before the function runs, so a failed or cancelled bind leaves its trace as well.
    // With no function set the answer is 0, which is also what the fixture's bind returns on
    // success.
    int BindToSourceControl() override {
        shell_doubles::Log("bind");
        return bind ? bind() : 0;
    }
    // The two texts keep a removal that is saved in the project apart from one that is not.
    void RemoveSccBinding(BOOL bSave) override {
        shell_doubles::Log(bSave ? "binding removed and saved" : "binding removed");
    }
    void RefreshSccState(LPCSTR) override { shell_doubles::Log("state shown"); }

    // Replaces the whole selection, so an empty list clears it. The indexes go straight into items
    // and must be within it.
    void Select(std::initializer_list<size_t> which) {
        for (Item& item : items)
            item.selected = false;
        for (size_t i : which)
            items[i].selected = true;
    }

    // The project file must stay first: GetProjectPath and the kind mask both go by index 0.
    std::vector<Item> items;
    std::function<int()> bind;
};

// Records the broadcasts the commands send.
class BroadcastRecorder : public CWnd {
public:
    // The window has to exist before it can be registered for broadcasts. Each code is registered
    // by itself, so a test that expects a further broadcast needs its code added here first.
    BOOL Make(CAdminApplication* app) {
        if (!CreateEx(0, nullptr, "recorder", WS_OVERLAPPED, 0, 0, 10, 10, nullptr, nullptr))
            return FALSE;
        for (UINT code : {kBroadcastAddedToSourceControl, kBroadcastSourceControlOpened,
                          kBroadcastSourceControlRefresh, kBroadcastSourceControlGotLatest,
                          kBroadcastSourceControlCheckedIn, kBroadcastSourceControlCheckedOut,
                          kBroadcastSourceControlUndoneCheckOut, kBroadcastSourceControlAdded,
                          kBroadcastSourceControlRemoved})
            app->GetBroadcast().Register(this, code);
        return TRUE;
    }
    // The code travels in wParam and, for some broadcasts, a list of paths in lParam. The paths
    // are copied while the message is handled, so nothing here points to the sender's list
    // afterwards.
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override {
        if (message == BroadcastMessage) {
            codes.push_back(static_cast<UINT>(wParam));
            if (lParam != 0)
                lists.push_back(Texts(*reinterpret_cast<const CStringList*>(lParam)));
        }
        return CWnd::WindowProc(message, wParam, lParam);
    }
    std::vector<UINT> codes;
    // Filled only by broadcasts that carry a list, so an index here need not match the same index
    // in codes. Tests that want the latest one use back().
    std::vector<std::vector<std::string>> lists;
};

// Each test gets a fresh server folder and a work folder with three files, not yet under source
// control. Commands run through the frame, their results are read from the client, the files'
// write bits, the recorder and the event log.
class SourceControlCommands : public ShellStartup {
protected:
    // The order counts. The registry hives, COM and the provider's registration come first, and
    // both factories must be in place before Start, because the frame has its client and its
    // workspace window as soon as Start returns.
    void SetUp() override {
        ShellStartup::SetUp();
        ASSERT_TRUE(corvane::registry::LoadHive(HKEY_LOCAL_MACHINE, ""));
        ASSERT_TRUE(corvane::registry::LoadHive(HKEY_CLASSES_ROOT, ""));
        ASSERT_TRUE(corvane::registry::LoadHive(HKEY_CURRENT_USER, ""));
        ASSERT_TRUE(SUCCEEDED(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED)));
        ASSERT_TRUE(corvane::scc::RegisterFolderProvider(SCC_FOLDER_PROVIDER));
        corvane::shell::Parts().createWorkspaceWindow = [] { return new SourceControlWorkspace; };
        corvane::shell::Parts().createSourceControl = [] {
            return std::make_unique<CSourceControl>(SRCCTL_MODULE);
        };
        frame = Start();
        ASSERT_NE(frame, nullptr);
        // Gives null if the frame holds some other source control than the one the factory above
        // makes, and the next assertion stops the test there.
        client = dynamic_cast<CSourceControl*>(frame->GetSourceControl());
        ASSERT_NE(client, nullptr);
        ASSERT_TRUE(client->HasServer());
        workspace = static_cast<SourceControlWorkspace*>(frame->GetWorkspaceWindow());
        // With the project view not in front, CollectSccFiles finds nothing and the commands would
        // have no files to work on.
        workspace->projectTab = TRUE;
        server = MakeTempDir("server");
        work = MakeTempDir("work");
        project = File("site.zep", "<project/>\n");
        page = File("home.zaf", "<app/>\n");
        notes = File("notes.txt", "notes\n");
        // This order gives the indexes the tests pass to Select: 0 for the project, 1 for the
        // page, 2 for the notes.
        workspace->items = {{project}, {page}, {notes}};
        // Turns Connect's answer into a bind result: 1, opened, becomes 0, and both a cancel (0)
        // and a failure (-1) become -3.
        workspace->bind = [this] { return Connect() == 1 ? 0 : -3; };
        ASSERT_TRUE(recorder.Make(app.get()));
        // Beeps and events from the start of the shell are dropped last, so the tests count only
        // what their own commands cause.
        ResetBeepCount();
        shell_doubles::Events().clear();
    }
    // The recorder's window goes while the application it registered with still exists. COM is
    // closed last, since the shell being torn down still holds a client that works through it.
    void TearDown() override {
        recorder.DestroyWindow();
        ShellStartup::TearDown();
        CoFreeUnusedLibraries();
        CoUninitialize();
    }

    // Uses EXPECT because gtest's ASSERT macros cannot be used in a function that returns a value.
    std::string File(const std::string& name, const std::string& content) {
        const std::string path = work + "/" + name;
        EXPECT_TRUE(WriteFile(path, content));
        return path;
    }

    // The project document's connection of a new binding.
    int Connect(const char* user = "ann", BOOL createIfNew = TRUE) {
        // Answers 1 when the project is open, 0 for a cancel or a refused user, and -1 when the
        // project is unknown or does not hold the project file. The seventh argument, FALSE here,
        // is the one that silences messages.
        return frame->ConnectSourceControl(kProvider, project.c_str(), user, "site", server.c_str(),
                                           createIfNew, FALSE, TRUE);
    }

    // Every file of the project under source control and checked in.
    void PutProjectUnderSourceControl() {
        workspace->Select({0, 1, 2});
        // The answer to the dialog is queued before the command, which does not return until its
        // dialog is closed. The keep-checked-out box is cleared so that the files end up checked
        // in and a later check-out has something to do.
        ExpectFileDialog(srcctl::kAddTemplate, {project, page, notes}, IDOK, [](CDialog& dialog) {
            dialog.SetDlgItemText(srcctl::kCommentEdit, "First version");
            dialog.CheckDlgButton(srcctl::kKeepCheckedOutBox, BST_UNCHECKED);
        });
        // No project is open yet, so the command first binds through the workspace's bind
        // function, and that creates the project on the server.
        frame->OnSccAdd();
        // An assertion here leaves only this helper, not the test that called it.
        ASSERT_TRUE(client->IsProjectOpen());
        for (const std::string& path : {project, page, notes})
            ASSERT_TRUE(client->CanCheckOut(path.c_str())) << path;
    }

    CMainFrame* frame = nullptr;
    CSourceControl* client = nullptr;
    SourceControlWorkspace* workspace = nullptr;
    BroadcastRecorder recorder;
    std::string server, work, project, page, notes;
};

// ---- The file lists ----

TEST_F(SourceControlCommands, FileListFollowsShowAllFilesAndTheTreeSelection) {
    workspace->Select({2});
    const struct {
        DWORD showAll;
        std::vector<std::string> files;
        std::vector<LONG> checked;
    } cases[] = {
        {0, {notes}, {1, 0}},
        // The unselected project file leads; the check marks keep the selection.
        {1, {project, notes, page}, {0, 1, 0, 0}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.showAll);
        // Written before each call with no restart between, so the frame has to read the option
        // anew every time.
        SetOption("Show All Files", c.showAll);
        CStringList files;
        std::vector<LONG> checked;
        // The marks run in step with the files and have one more entry, a 0 at the end: {1, 0} for
        // one file, {0, 1, 0, 0} for three. With all files shown, the project file comes first,
        // then the selected notes, then the unselected page.
        EXPECT_EQ(frame->CollectSccFiles(0, files, &checked, FALSE),
                  static_cast<int>(c.files.size()));
        EXPECT_EQ(Texts(files), c.files);
        EXPECT_EQ(checked, c.checked);
    }

    // Nothing selected, no project view, or no place for the marks: nothing to do.
    CStringList files;
    std::vector<LONG> checked;
    workspace->Select({});
    EXPECT_EQ(frame->CollectSccFiles(0, files, &checked, FALSE), 0);
    workspace->Select({1});
    // The page is selected here, so the missing vector for the marks is the only reason for the 0.
    EXPECT_EQ(frame->CollectSccFiles(0, files, nullptr, FALSE), 0);
    workspace->projectTab = FALSE;
    EXPECT_EQ(frame->CollectSccFiles(0, files, &checked, FALSE), 0);
    EXPECT_TRUE(files.IsEmpty());
}

TEST_F(SourceControlCommands, PopulateCallbackAddsAndTakesOutWithoutRegardToCase) {
    CStringList list;
    // A missing list is the one case answered with FALSE; the calls below that change nothing
    // still answer TRUE.
    EXPECT_FALSE(PopulateListCallback(nullptr, TRUE, 0, "a"));
    EXPECT_TRUE(PopulateListCallback(&list, TRUE, 0, "/p/a"));
    EXPECT_TRUE(list.IsEmpty());  // an empty list takes nothing
    list.AddTail("/p/A");
    list.AddTail("/p/b");
    list.AddTail("/p/a");
    // The list has entries now, so the new path is taken and goes to the end: A, b, a, c.
    EXPECT_TRUE(PopulateListCallback(&list, TRUE, 0, "/p/c"));
    // Takes out the first match only. "/p/A" equals "/p/a" without regard to case and stands
    // first, so it goes, and the later "/p/a" stays.
    EXPECT_TRUE(PopulateListCallback(&list, FALSE, 0, "/p/a"));
    // A null path changes nothing and still answers TRUE, so the list ends as b, a, c.
    EXPECT_TRUE(PopulateListCallback(&list, TRUE, 0, nullptr));
    EXPECT_EQ(Texts(list), (std::vector<std::string>{"/p/b", "/p/a", "/p/c"}));
}

// ---- A user's walk: add, check out, edit, check in, history ----

TEST_F(SourceControlCommands, ProjectAddedFileCheckedOutEditedCheckedInAndItsHistoryShown) {
    PutProjectUnderSourceControl();
    // Bound on the way, through a new source-control project.
    EXPECT_TRUE(shell_doubles::Logged("bind"));
    // The provider keeps the project in a folder of its name under the server path given to
    // Connect.
    EXPECT_TRUE(fs::exists(server + "/site"));
    EXPECT_FALSE(IsWritable(page));
    // The whole sequence is compared, so an extra or repeated broadcast fails as well. Refresh
    // comes before the project is opened, the two codes for the added files come after it.
    EXPECT_EQ(recorder.codes,
              (std::vector<UINT>{kBroadcastSourceControlRefresh, kBroadcastSourceControlOpened,
                                 kBroadcastAddedToSourceControl, kBroadcastSourceControlAdded}));

    // Check Out without the prompt option shows no dialog.
    SetOption("Checkout Prompt", 0);
    workspace->Select({1});
    // Cleared so that back() below can only find what this check-out sent.
    recorder.codes.clear();
    recorder.lists.clear();
    frame->OnSccCheckOut();
    EXPECT_TRUE(client->IsCheckedOutByUser(page.c_str()));
    EXPECT_TRUE(IsWritable(page));
    EXPECT_EQ(recorder.codes.back(), kBroadcastSourceControlCheckedOut);
    EXPECT_EQ(recorder.lists.back(), std::vector<std::string>{page});

    // Works on the file the check-out has just made writable. The new content gives the check-in
    // something to store as version 2.
    ASSERT_TRUE(WriteFile(page, "<app title=\"Home\"/>\n"));
    ExpectFileDialog(srcctl::kCheckInTemplate, {page}, IDOK, [](CDialog& dialog) {
        dialog.SetDlgItemText(srcctl::kCommentEdit, "Titled the home page");
    });
    frame->OnSccCheckIn();
    EXPECT_TRUE(shell_doubles::Logged("item documents saved"));
    EXPECT_FALSE(client->IsCheckedOutByUser(page.c_str()));
    EXPECT_FALSE(IsWritable(page));
    EXPECT_EQ(recorder.codes.back(), kBroadcastSourceControlCheckedIn);

    // The history, through a project opened with a text output.
    static std::vector<std::string> lines;
    // The text output below is a lambda without captures, so its lines go to a static vector. It
    // outlives the test body and is emptied in case the test runs more than once in a process.
    lines.clear();
    // The text output is handed over when a project is opened, so the one opened without it has to
    // be closed first.
    ASSERT_TRUE(frame->CloseSourceControlProject());
    char user[32] = "ann";
    char aux[260] = {};
    // The buffer starts zeroed and its last byte is never written, so a path of 260 characters or
    // more is cut to 259 and still ends in a null.
    std::strncpy(aux, server.c_str(), sizeof aux - 1);
    ASSERT_EQ(client->OpenProject(
                  frame, user, "site", work.c_str(), aux, nullptr,
                  [](const char* text, DWORD) -> LONG {
                      lines.emplace_back(text);
                      return 0;
                  },
                  0),
              0);
    CStringList one;
    one.AddTail(page.c_str());
    ASSERT_EQ(client->ShowHistory(frame, one, 0, nullptr), 0);
    // One heading, then a line for each version with the newest first: the check-in as version 2,
    // then the add with the comment typed into its dialog.
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[0], "History of home.zaf:");
    EXPECT_NE(lines[1].find("Version 2  ann"), std::string::npos);
    EXPECT_NE(lines[1].find("Titled the home page"), std::string::npos);
    EXPECT_NE(lines[2].find("First version"), std::string::npos);
}

// ---- The commands' courses ----

// An open document: its stamp and saving are the real base's; reloads are recorded.
class SccTestDocument : public CZeltaDocument {
    SHELL_DOUBLE_CLASS(SccTestDocument, "SccTestDocument", CZeltaDocument)
    BOOL OnOpenDocument(LPCSTR lpszPathName) override { return UpdateFileStamp(lpszPathName); }
    // Writes a fixed text in place, so the file's content shows later that the check-in had the
    // document saved.
    BOOL OnSaveDocument(LPCSTR lpszPathName) override {
        // The base writes into a new file beside the document's own.
        shell_doubles::Log("saved");
        return corvane::test::WriteFile(lpszPathName, "<app saved=\"1\"/>\n");
    }
    // Logs the path and takes the file's present stamp, so that the document no longer counts as
    // changed outside.
    BOOL ReloadFromDisk() override {
        shell_doubles::Log("reload " + std::string(GetPathName()));
        return UpdateFileStamp();
    }
};
SHELL_DOUBLE_REGISTER(SccTestDocument)

TEST_F(SourceControlCommands, CheckInSavesAndIsNotOfferedForReloadWhileGetOffersUnsavedDocuments) {
    PutProjectUnderSourceControl();
    auto* pTemplate = new CMultiDocTemplate(IDR_TEXT_FILE, RUNTIME_CLASS(SccTestDocument),
                                            CRuntimeClass::FromName("CMDIChildTextEditWnd"),
                                            CRuntimeClass::FromName("DoubleView"));
    // The template is handed to the application, and the test does not delete it.
    app->AddDocTemplate(pTemplate);
    SetOption("Checkout Prompt", 0);
    workspace->Select({1});
    // Checked out before it is opened, so the document starts from a writable file and its stamp
    // has no read-only bit yet.
    frame->OnSccCheckOut();
    CDocument* pDoc = pTemplate->OpenDocumentFile(page.c_str(), TRUE);
    ASSERT_NE(pDoc, nullptr);
    pDoc->SetModifiedFlag(TRUE);

    // The provider takes the write bits of the checked-in file: not an outside change.
    ExpectFileDialog(srcctl::kCheckInTemplate, {page}, IDOK);
    frame->OnSccCheckIn();
    EXPECT_TRUE(shell_doubles::Logged("saved"));
    EXPECT_EQ(ReadFile(page), "<app saved=\"1\"/>\n");
    EXPECT_FALSE(IsWritable(page));
    // -1 means that no such event was logged, so the check-in did not reload the document although
    // the file's attributes changed under it.
    EXPECT_EQ(shell_doubles::IndexOf("reload"), -1);
    // The document knows its file is read-only now, so the next edit asks to check it out.
    EXPECT_EQ(dynamic_cast<CZeltaDocument*>(pDoc)->GetFileStamp().attributes & 0x1, 0x1u);

    // Set again so that the second half does not depend on what the save during the check-in did
    // to the flag.
    pDoc->SetModifiedFlag(TRUE);
    ExpectFileDialog(srcctl::kGetLatestTemplate, {page}, IDOK);
    corvane::modal::ExpectMessageBox("The file home.zaf has been changed outside", IDYES);
    frame->OnSccGet();
    // The path is part of the event, so this also proves that the right document was reloaded
    // after the Yes.
    EXPECT_TRUE(shell_doubles::Logged("reload " + page));
}

TEST_F(SourceControlCommands, CheckOutDropsWhatCannotBeCheckedOutAndOnlyBeepsWhenNothingStays) {
    PutProjectUnderSourceControl();
    SetOption("Checkout Prompt", 1);
    workspace->Select({2});
    ExpectFileDialog(srcctl::kCheckOutTemplate, {notes}, IDOK);
    frame->OnSccCheckOut();
    ASSERT_TRUE(client->IsCheckedOutByUser(notes.c_str()));

    // Checked out already: dropped before the dialog would open.
    ExpectFileDialog(srcctl::kCheckOutTemplate, {page}, IDCANCEL);
    // Both files are selected, but the dialog queued above expects the page alone. Cancelling it
    // leaves the page checked in.
    workspace->Select({1, 2});
    frame->OnSccCheckOut();
    EXPECT_FALSE(client->IsCheckedOutByUser(page.c_str()));

    workspace->Select({2});
    recorder.codes.clear();
    // Only the notes are selected and they are checked out already, so the list becomes empty: one
    // beep, no dialog, and no broadcast after the refresh.
    frame->OnSccCheckOut();
    EXPECT_EQ(BeepCount(), 1);
    EXPECT_EQ(recorder.codes, std::vector<UINT>{kBroadcastSourceControlRefresh});

    // Remove offers nothing to an empty selection, not even a beep.
    workspace->Select({});
    frame->OnSccRemove();
    // Still the one beep from the check-out above.
    EXPECT_EQ(BeepCount(), 1);
}

TEST_F(SourceControlCommands, ProviderErrorsShowTheirTextAndCancelsStaySilent) {
    PutProjectUnderSourceControl();
    workspace->Select({1});
    // Drops the broadcasts of the add, so the exact comparison below sees the Get alone.
    recorder.codes.clear();

    // A cancel of the dialog ends silently; the list was refreshed, nothing else.
    ExpectFileDialog(srcctl::kGetLatestTemplate, {page}, IDCANCEL);
    frame->OnSccGet();
    EXPECT_EQ(recorder.codes, std::vector<UINT>{kBroadcastSourceControlRefresh});

    // An error: the server's text for it, stop icon, no final broadcast.
    ExpectFileDialog(srcctl::kGetLatestTemplate, {page}, IDOK,
                     [](CDialog&) { ScriptProviderResult(-11); });
    // The pattern is left open here; the text is compared further down with what the client itself
    // gives for -11.
    corvane::modal::ExpectMessageBox("", IDOK);
    recorder.codes.clear();
    frame->OnSccGet();
    const auto records = corvane::modal::Records();
    ASSERT_FALSE(records.empty());
    CString expected;
    ASSERT_TRUE(client->GetErrorText(-11, expected));
    EXPECT_EQ(records.back().text, expected.GetString());
    // The mask leaves only the icon bits, so the choice of buttons does not matter.
    EXPECT_EQ(records.back().flags & MB_ICONMASK, static_cast<UINT>(MB_ICONSTOP));
    EXPECT_EQ(recorder.codes, std::vector<UINT>{kBroadcastSourceControlRefresh});
}

TEST_F(SourceControlCommands, RemovingTheProjectFileClearsItsBindingAfterTheQuestion) {
    PutProjectUnderSourceControl();
    workspace->Select({1});
    // The No has to leave the page controlled, which also keeps it there for the second half.
    corvane::modal::ExpectMessageBox("Remove selected file(s)", IDNO);
    frame->OnSccRemove();
    EXPECT_TRUE(client->IsControlled(page.c_str()));

    // The project item's own path comes with the selection of everything below the root.
    workspace->Select({0, 1});
    CStringList files;
    files.AddTail(project.c_str());
    files.AddTail(page.c_str());
    corvane::modal::ExpectMessageBox("Remove selected file(s)", IDYES);
    recorder.codes.clear();
    // Called with a list of its own instead of through OnSccRemove; the question is asked all the
    // same. As the project file is among the removed ones, its binding goes too.
    EXPECT_TRUE(frame->RemoveFilesFromSourceControl(files, TRUE));
    EXPECT_FALSE(client->IsControlled(page.c_str()));
    EXPECT_TRUE(shell_doubles::Logged("binding removed and saved"));
    EXPECT_EQ(recorder.codes.back(), kBroadcastSourceControlRemoved);
}

// ---- Connection ----

TEST_F(SourceControlCommands, ConnectionTurnsTheProvidersAnswers) {
    // A project that does not exist yet, without creating it: -1, silently.
    EXPECT_EQ(Connect("ann", FALSE), -1);
    // Creates the project, so the cases below all start from one that exists on the server.
    EXPECT_EQ(Connect("ann", TRUE), 1);
    ASSERT_TRUE(frame->CloseSourceControlProject());

    const struct {
        const char* name;
        LONG scripted;
        int expected;
        // Whether the client still has its session after the call: a cancel ends it, a project
        // that fails to open does not.
        bool initialized;
    } cases[] = {
        {"not authorised is a cancel", -26, 0, false},
        {"could not create is a cancel", -3, 0, false},
        {"unknown project", -2, -1, true},
        // Opened, but the project file is not under source control in it.
        {"already open counts as opened", -22, -1, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // With the session started, the open is the provider's next call.
        LONG open = 0;
        // The first two cases leave the client without a session, so the case after each has to
        // start one. Otherwise the scripted answer would meet the initialization instead of the
        // open.
        if (!client->IsInitialized()) {
            ASSERT_EQ(client->InitializeWithCallerId(kProvider, frame, 100, &open, 0), 0);
        }
        corvane::modal::ClearRecords();
        // Must come after the session is started and right before the connection, as it applies to
        // one call only.
        ScriptProviderResult(c.scripted);
        EXPECT_EQ(frame->ConnectSourceControl(kProvider, project.c_str(), "ann", "site",
                                              server.c_str(), FALSE, FALSE, TRUE),
                  c.expected);
        EXPECT_EQ(client->IsInitialized() != FALSE, c.initialized);
        EXPECT_TRUE(corvane::modal::Records().empty());
        // Closes whatever this case opened, so that the next one makes a real open again.
        client->CloseProject();
    }
}

TEST_F(SourceControlCommands, AProviderNoLongerInstalledFallsBackToTheDefaultOne) {
    // The project may be created here because this test's server folder is still empty; the answer
    // 1 shows that the fallback went all the way to an open project.
    EXPECT_EQ(frame->ConnectSourceControl("Gone Provider", project.c_str(), "ann", "site",
                                          server.c_str(), TRUE, FALSE, TRUE),
              1);
    EXPECT_STREQ(client->ProviderName(), kProvider);
    EXPECT_TRUE(client->IsProjectOpen());
}

TEST_F(SourceControlCommands, AnInvalidUserIsAskedForABoundedNumberOfTimesWithItsOwnText) {
    CString invalidUser;
    ASSERT_TRUE(client->GetErrorText(-21, invalidUser));
    // Three refusals, each with the client's own text for -21, and then the connection gives up
    // with 0, as for a cancel.
    for (int i = 0; i < 3; ++i)
        corvane::modal::ExpectMessageBox(invalidUser.GetString(), IDOK);
    // The folder provider refuses an empty user every time.
    EXPECT_EQ(Connect(""), 0);
    EXPECT_FALSE(client->IsProjectOpen());
    // Silent: the same course without a message.
    EXPECT_EQ(frame->ConnectSourceControl(kProvider, project.c_str(), "", "site", server.c_str(),
                                          TRUE, TRUE, TRUE),
              0);
}

// ---- Binding on Add ----

class ProjectReconnect : public SourceControlCommands {
protected:
    // The project already under source control (put there by someone else), then the local
    // project bound anew, as a new project of the same name.
    void SetUp() override {
        SourceControlCommands::SetUp();
        PutProjectUnderSourceControl();
        // With no project open, the next add has to bind anew and meets the project file already
        // stored on the server.
        ASSERT_TRUE(frame->CloseSourceControlProject());
        // Differs from the stored version, so the tests can tell which of the two is on disk
        // afterwards.
        ASSERT_TRUE(WriteFile(project, "<project version=\"new\"/>\n"));
        ::chmod(project.c_str(), 0644);
        // The add above has already logged a bind; only events from the callback should count.
        shell_doubles::Events().clear();
    }
    // The project file is put last, so the callback cannot rely on it being the first of the
    // chosen files. TRUE lets the add go on, FALSE stops it.
    BOOL Callback() {
        CStringList chosen;
        chosen.AddTail(page.c_str());
        chosen.AddTail(project.c_str());
        return AddToSourceControlCallback(frame, chosen, frame);
    }
};

TEST_F(ProjectReconnect, YesChecksTheArchivedFileOutAndKeepsTheLocalOne) {
    corvane::modal::ExpectMessageBox("is already under source code control", IDYES);
    EXPECT_TRUE(Callback());
    // The stored version is the plain "<project/>", so this holds only if the check-out did not
    // leave it over the local file.
    EXPECT_EQ(ReadFile(project), "<project version=\"new\"/>\n");
    EXPECT_TRUE(client->IsCheckedOutByUser(project.c_str()));
    EXPECT_TRUE(IsWritable(project));
    // Only the three project files are there: no copy set aside during the check-out is left
    // behind.
    EXPECT_EQ(FolderEntries(work), (std::vector<std::string>{"home.zaf", "notes.txt", "site.zep"}));
}

TEST_F(ProjectReconnect, AFailedCheckOutRestoresTheProjectFileAndStopsTheAdd) {
    // Built by hand because the answer has to run code. Scripting the failure while the question
    // is open lets the connection before it succeed and makes the check-out fail.
    corvane::modal::Expectation yes;
    yes.pattern = "is already under source code control";
    yes.answer.callback = [](const corvane::modal::Request&) {
        // The check-out is the provider's next call.
        ScriptProviderResult(-7);
        return IDYES;
    };
    corvane::modal::Expect(yes);
    corvane::modal::ExpectMessageBox("An error occurred reconnecting the project", IDOK);
    EXPECT_FALSE(Callback());
    EXPECT_EQ(ReadFile(project), "<project version=\"new\"/>\n");
    // The mode 0644 given in SetUp, bit for bit, not merely a writable file.
    EXPECT_EQ(fs::status(project).permissions() & fs::perms::all,
              fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read |
                  fs::perms::others_read);
    EXPECT_EQ(FolderEntries(work), (std::vector<std::string>{"home.zaf", "notes.txt", "site.zep"}));
    EXPECT_TRUE(shell_doubles::Logged("binding removed and saved"));
    // The stopped add also closes the project that the binding had opened.
    EXPECT_FALSE(client->IsProjectOpen());
}

TEST_F(ProjectReconnect, NoRemovesTheBindingAndAFailedBindingStopsTheAdd) {
    corvane::modal::ExpectMessageBox("is already under source code control", IDNO);
    EXPECT_FALSE(Callback());
    EXPECT_TRUE(shell_doubles::Logged("binding removed and saved"));
    EXPECT_TRUE(shell_doubles::Logged("state shown"));
    EXPECT_FALSE(client->IsProjectOpen());

    // A binding that fails reports the project could not be created, or, for a read-only
    // project file, that it cannot be changed.
    workspace->bind = [] { return -15; };
    // Bind now answers -15 and the project file is still writable, so the message speaks of
    // creating the project.
    corvane::modal::ExpectMessageBox(
        "An error occurred creating the new source code control "
        "project",
        IDOK);
    EXPECT_FALSE(Callback());
    ::chmod(project.c_str(), 0444);
    // The No above logged a removed binding, which the check below must not find.
    shell_doubles::Events().clear();
    // Bind still answers -15; only the file's mode has changed, and that alone picks the other
    // message.
    corvane::modal::ExpectMessageBox("has read-only attributes", IDOK);
    EXPECT_FALSE(Callback());
    EXPECT_FALSE(shell_doubles::Logged("binding removed and saved"));
    ::chmod(project.c_str(), 0644);

    // A cancelled binding stops the add without a word.
    workspace->bind = [] { return 2; };
    // An answer of 2 is a cancel, so no message box is queued here.
    EXPECT_FALSE(Callback());
}

// ---- The browser command ----

class NamedProvider : public SourceControlDouble {
public:
    DWORD GetCapabilities() const override { return capabilities; }
    BOOL IsInitialized() const override { return initialized; }
    CString ProviderName() const override { return name; }
    int GetProviderCount() override { return providers; }

    // Static, because the factory makes the object inside the shell and the test holds no pointer
    // to it. The values outlive a test, so each case sets all four.
    static inline BOOL initialized = TRUE;
    static inline DWORD capabilities = 0x20;
    static inline int providers = 1;
    static inline CString name;
};

// Takes the place of a menu item: the frame's update handler calls it and it keeps what it was
// told. Both values start out empty, so text that was never set reads as an empty string.
class TextRecordingCmdUI : public CCmdUI {
public:
    explicit TextRecordingCmdUI(UINT id) { m_nID = id; }
    void Enable(BOOL bOn) override { enabled = bOn != FALSE; }
    void SetText(LPCSTR lpszText) override { text = lpszText; }
    bool enabled = false;
    std::string text;
};

// A fixture without the real client and provider, so that the test can install its own double
// before Start.
class ShellBrowserItem : public ShellStartup {};

TEST_F(ShellBrowserItem, NamesTheProviderWithExactlyThreeDots) {
    corvane::shell::Parts().createSourceControl = [] { return std::make_unique<NamedProvider>(); };
    CMainFrame* frame = Start();
    ASSERT_NE(frame, nullptr);
    // Dots at the end of the name are dropped before three are added, so one or five give the same
    // text. With a session, capability 0x20 decides whether the item is enabled; without one, it
    // is enough that a provider is installed, and the text stays as it was.
    const struct {
        const char* name;
        BOOL initialized;
        DWORD capabilities;
        int providers;
        bool enabled;
        const char* text;  // null: left as it was
    } cases[] = {
        {"Archive", TRUE, 0x20, 1, true, "Archive..."},
        {"Archive.", TRUE, 0x20, 1, true, "Archive..."},
        {"Archive.....", TRUE, 0x20, 1, true, "Archive..."},
        {"Archive", TRUE, 0, 1, false, nullptr},
        {"Archive", FALSE, 0, 1, true, nullptr},
        {"Archive", FALSE, 0, 0, false, nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        NamedProvider::name = c.name;
        NamedProvider::initialized = c.initialized;
        NamedProvider::capabilities = c.capabilities;
        NamedProvider::providers = c.providers;
        // A new object for each case, so no text or state is carried over from the one before.
        TextRecordingCmdUI result(ID_SCC_BROWSER);
        frame->OnCmdMsg(ID_SCC_BROWSER, CN_UPDATE_COMMAND_UI, &result, nullptr);
        EXPECT_EQ(result.enabled, c.enabled);
        EXPECT_EQ(result.text, c.text != nullptr ? std::string(c.text) : std::string());
    }
}

}  // namespace
