// The studio's source-control client over the real srcctl server module (registered by the
// client itself) and the real folder provider, with real projects and files on disk; the
// server's dialogs are answered through the modal service.

#include "studio/workspace/source_control.h"

#include <sys/stat.h>

#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "built_paths.h"
#include "platform/afx/dialog.h"
#include "platform/afx/edit_ctrl.h"
#include "platform/afx/list_box.h"
#include "platform/afx/wnd.h"
#include "platform/com/com.h"
#include "platform/gui_test_env.h"
#include "platform/registry/registry.h"
#include "platform/scc/provider_registration.h"
#include "platform/win32/resources.h"
#include "srcctl/scc_dialog_classes.h"
#include "studio/workspace/scc_test_support.h"
#include "support/corvane_home.h"
#include "support/scc_scripting.h"

namespace {

namespace fs = std::filesystem;
using corvane::test::ExpectFileDialog;
using corvane::test::MakeTempDir;
using corvane::test::ReadFile;
using corvane::test::ScriptProviderResult;
using corvane::test::WriteFile;

// Each value under this key lists one provider: the value's name is the provider's name, its data
// the path of the provider's own key.
constexpr char kInstalledKey[] = "SOFTWARE\\SourceCodeControlProvider\\InstalledSCCProviders";
using corvane::test::kFolderProviderName;
constexpr LONG kControlled = SCC_STATUS_CONTROLLED;
// The full state of a file that this user has checked out. The tests compare for equality, so a
// missing or an additional bit fails as well.
constexpr LONG kMine =
    SCC_STATUS_CONTROLLED | SCC_STATUS_CHECKEDOUT | SCC_STATUS_OUTEXCLUSIVE | SCC_STATUS_OUTBYUSER;

// InitializeWithCallerId takes a string id and not a name. Until this table is registered, id 100
// stands for nothing.
const corvane::res::StringEntry kCallerName[] = {{100, "Corvane Studio"}};

// What the provider writes through the project's text output.
std::vector<std::string> g_textOut;
// The provider takes a plain function pointer without a data argument, so the lines have to go
// into a global. SetUp empties it, because it outlives each test.
LONG CollectText(const char* message, DWORD) {
    g_textOut.emplace_back(message);
    return 0;
}

// Replaces the list's content and returns the same list, so a call can fill and pass it in one
// expression. Note that the list keeps the new paths afterwards; some tests use it again on that
// basis.
CStringList& Fill(CStringList& list, const std::vector<std::string>& paths) {
    list.RemoveAll();
    for (const std::string& path : paths) {
        list.AddTail(path.c_str());
    }
    return list;
}

std::vector<std::string> ListTexts(const CStringList& list) {
    std::vector<std::string> texts;
    // GetNext returns the current element and moves pos on, so the loop has no step of its own. An
    // empty list gives a null position at once and an empty result.
    for (POSITION pos = list.GetHeadPosition(); pos != nullptr;) {
        texts.emplace_back(list.GetNext(pos).GetString());
    }
    return texts;
}

using corvane::test::IsOwnerWritable;

void ListProvider(const char* name, const char* keyPath) {
    HKEY key = nullptr;
    ASSERT_EQ(RegCreateKeyA(HKEY_LOCAL_MACHINE, kInstalledKey, &key), ERROR_SUCCESS);
    // The length counts the terminating zero, as the registry expects for a REG_SZ value.
    RegSetValueExA(key, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(keyPath),
                   static_cast<DWORD>(std::strlen(keyPath) + 1));
    RegCloseKey(key);
}

// A scripted result waits in the registry as the value NextResult until the provider uses it up. A
// value still there after a call therefore proves that the provider was not asked.
bool ScriptedResultPending() {
    HKEY key = nullptr;
    if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, corvane::scc::kFolderProviderKey, 0, KEY_READ, &key) !=
        ERROR_SUCCESS) {
        return false;
    }
    // With all output pointers null, the query only answers whether the value exists.
    const bool pending =
        RegQueryValueExA(key, "NextResult", nullptr, nullptr, nullptr, nullptr) == ERROR_SUCCESS;
    RegCloseKey(key);
    return pending;
}

// Tells whether the server's class is in the registry, which is how the tests see that Connect
// registered it, or that a failed Connect left nothing behind.
bool ClassRegistered() {
    HKEY key = nullptr;
    if (RegOpenKeyExA(HKEY_CLASSES_ROOT, "CLSID\\{92B850AD-7EB7-4F82-A3F6-5C2E7A19B044}", 0,
                      KEY_READ, &key) != ERROR_SUCCESS) {
        return false;
    }
    RegCloseKey(key);
    return true;
}

class SourceControlTest : public corvane::test::GuiTest {
protected:
    // The order matters: the hives come before anything that reads the registry, and COM before
    // the first Connect, since the client's server is a COM object.
    void SetUp() override {
        GuiTest::SetUp();
        ASSERT_TRUE(corvane::registry::LoadHive(HKEY_LOCAL_MACHINE, ""));
        ASSERT_TRUE(corvane::registry::LoadHive(HKEY_CLASSES_ROOT, ""));
        ASSERT_TRUE(corvane::registry::LoadHive(HKEY_CURRENT_USER, ""));
        ASSERT_TRUE(SUCCEEDED(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED)));
        ASSERT_TRUE(parent.CreateEx(0, nullptr, "Studio", WS_OVERLAPPEDWINDOW, 0, 0, 400, 300,
                                    nullptr, nullptr));
        g_textOut.clear();
    }
    void TearDown() override {
        // The client is a member and lives on after TearDown, so its server object has to be
        // released here. Unloading libraries and closing COM come after that, when nothing uses
        // the module any more.
        client.Disconnect();
        parent.DestroyWindow();
        CoFreeUnusedLibraries();
        CoUninitialize();
        GuiTest::TearDown();
    }

    // Connected, the folder provider's session started and a new project opened on a working
    // folder that holds the files named.
    void OpenProject(CSourceControl& scc, const char* user = "ann") {
        ASSERT_TRUE(corvane::scc::RegisterFolderProvider(SCC_FOLDER_PROVIDER));
        // A test may open a project twice with one client. Connect answers FALSE when a server is
        // already there, so it is called only for a client without one.
        if (!scc.HasServer()) {
            ASSERT_TRUE(scc.Connect());
        }
        LONG projectOpen = -1;
        ASSERT_EQ(scc.Initialize("", &parent, "tests", &projectOpen, 1), 0);
        // The folders are made once per test. A second client, such as bob's, thereby opens the
        // same project on the same server folder and the same working folder.
        if (server.empty()) {
            server = MakeTempDir("server");
            work = MakeTempDir("work");
        }
        char userName[32] = {};
        // strncpy adds no terminator when it cuts the text. The buffer is zeroed and one byte is
        // held back, so it ends in a zero either way.
        std::strncpy(userName, user, sizeof(userName) - 1);
        char aux[260] = {};
        std::strncpy(aux, server.c_str(), sizeof(aux) - 1);
        // With SCC_OP_CREATEIFNEW the first call in a test creates the project "site"; later calls
        // find it there and open it.
        ASSERT_EQ(scc.OpenProject(&parent, userName, "site", work.c_str(), aux, "", CollectText,
                                  SCC_OP_CREATEIFNEW),
                  0);
        ASSERT_TRUE(scc.IsProjectOpen());
    }

    std::string File(const std::string& name, const std::string& content = "text\n") {
        const std::string path = work + "/" + name;
        EXPECT_TRUE(WriteFile(path, content));
        return path;
    }

    // The files added without keeping them checked out, without a dialog.
    void AddQuietly(const std::vector<std::string>& paths) {
        CStringList list;
        // A zero option word for each file means it does not stay checked out after the add.
        // Passing null for the words would have the opposite effect, as
        // AddAsksThePreAddCallbackFirst shows.
        std::vector<LONG> keepNone(paths.size(), 0);
        ASSERT_EQ(client.AddFiles(&parent, Fill(list, paths), nullptr, TRUE, "added",
                                  keepNone.data(), nullptr, nullptr, nullptr),
                  0);
    }

    CWnd parent;
    // The module path is used when the class is not registered yet: Connect then registers the
    // server from this file.
    CSourceControl client{SRCCTL_MODULE};
    std::string server;
    std::string work;
};

// ---- Connection ----

TEST_F(SourceControlTest, ConnectRegistersTheServerOnceAndKeepsTheFirstObject) {
    ASSERT_TRUE(corvane::scc::RegisterFolderProvider(SCC_FOLDER_PROVIDER));
    EXPECT_FALSE(ClassRegistered());
    ASSERT_TRUE(client.Connect());
    EXPECT_TRUE(ClassRegistered());
    EXPECT_TRUE(client.HasServer());
    ASSERT_EQ(client.Initialize("", &parent, "tests", nullptr, 1), 0);
    // FALSE here means that a server is already connected, not that the client lost it. The lines
    // below show that the session goes on.
    EXPECT_FALSE(client.Connect());
    // The session lives in the first object, so it still answers.
    CString name;
    EXPECT_TRUE(client.GetProviderName(name));
    EXPECT_STREQ(name, kFolderProviderName);

    EXPECT_TRUE(client.Disconnect());
    // Disconnecting ends the session too, so both questions answer no, and a second Disconnect has
    // nothing to release.
    EXPECT_FALSE(client.HasServer());
    EXPECT_FALSE(client.IsInitialized());
    EXPECT_FALSE(client.Disconnect());

    // Registered now: a new client connects without registering.
    CSourceControl another("/nowhere/srcctl.so");
    // The path leads nowhere, so this connection can succeed only through the registration the
    // first client left in the registry.
    EXPECT_TRUE(another.Connect());
    EXPECT_TRUE(another.Disconnect());
}

TEST_F(SourceControlTest, ServerModuleIsLookedForBesideTheProgram) {
    // The link names the running test program. The client was given no module path, so it has to
    // look in that program's folder.
    const fs::path program = fs::read_symlink("/proc/self/exe");
    EXPECT_EQ(CSourceControl().ServerModulePath(), (program.parent_path() / "srcctl.so").string());
}

// A server that cannot be registered leaves the client without one, and every operation says
// so.
TEST_F(SourceControlTest, WithoutServerEveryOperationAnswersNoServer) {
    const std::string work = MakeTempDir("work");
    const std::string file = work + "/a.txt";
    // Two ways to fail: a module that does not exist, and one that exists but offers no
    // registration.
    for (const char* module : {"/nowhere/srcctl.so", SCC_FOLDER_PROVIDER /* no registration */}) {
        SCOPED_TRACE(module);
        CSourceControl scc(module);
        EXPECT_FALSE(scc.Connect());
        EXPECT_FALSE(scc.HasServer());
        EXPECT_FALSE(ClassRegistered());

        CStringList files;
        Fill(files, {file});
        CStringList names;
        // GetProviderNames has to empty the list even when it finds nothing, so an old entry is
        // put in first.
        names.AddTail("stale");
        CString text;
        char user[32] = "ann";
        char aux[260] = "";
        EXPECT_EQ(scc.GetProviderCount(), kSccNoServer);
        // This returns a number of names, so without a server the answer is 0 and not the error
        // code that GetProviderCount gives.
        EXPECT_EQ(scc.GetProviderNames(names), 0);
        EXPECT_TRUE(names.IsEmpty());
        EXPECT_EQ(scc.Initialize("", &parent, "tests", nullptr, 0), kSccNoServer);
        // There is no session to end, and that counts as success.
        EXPECT_EQ(scc.Uninitialize(0), 0);
        EXPECT_FALSE(scc.GetProviderName(text));
        EXPECT_EQ(scc.GetErrorText(-11, text), kSccNoServer);
        EXPECT_EQ(scc.OpenProject(&parent, user, "site", work.c_str(), aux, "", nullptr, 1),
                  kSccNoServer);
        EXPECT_EQ(scc.CloseProject(), kSccNoServer);
        EXPECT_EQ(scc.GetLatestVersion(&parent, files, nullptr, FALSE, 0, nullptr), kSccNoServer);
        EXPECT_EQ(scc.CheckOut(&parent, files, nullptr, FALSE, "", 0, nullptr), kSccNoServer);
        EXPECT_EQ(scc.CheckIn(&parent, files, nullptr, FALSE, "", 0, nullptr), kSccNoServer);
        EXPECT_EQ(scc.UndoCheckOut(&parent, files, nullptr, FALSE, 0, nullptr), kSccNoServer);
        EXPECT_EQ(
            scc.AddFiles(&parent, files, nullptr, FALSE, "", nullptr, nullptr, nullptr, nullptr),
            kSccNoServer);
        EXPECT_EQ(scc.RemoveFiles(&parent, files, "", 0, nullptr), kSccNoServer);
        EXPECT_EQ(scc.RunSccBrowser(&parent, nullptr), kSccNoServer);
        // The predicates below turn an unknown status into a plain no, so callers may ask them
        // without checking for a server first.
        EXPECT_EQ(scc.StatusCache().GetFileStatus(file.c_str()), kSccUnknownStatus);
        EXPECT_FALSE(scc.IsControlled(file.c_str()));
        EXPECT_FALSE(scc.CanCheckOut(file.c_str()));
        // The unknown answers were not stored. A cache that kept them would go on giving them
        // after a later connection.
        EXPECT_TRUE(scc.StatusCache().IsEmpty());
    }
}

// ---- Provider and session ----

TEST_F(SourceControlTest, ListsProvidersAndStartsTheSessionWithTheProvidersFacts) {
    ASSERT_TRUE(corvane::scc::RegisterFolderProvider(SCC_FOLDER_PROVIDER));
    // Only the list entry is made; there is no key at that path. Listing and counting need no more
    // than the entry.
    ListProvider("Other Provider", "SOFTWARE\\Other");
    ASSERT_TRUE(client.Connect());
    CStringList names;
    EXPECT_EQ(client.GetProviderNames(names), 2);
    EXPECT_EQ(ListTexts(names), (std::vector<std::string>{kFolderProviderName, "Other Provider"}));
    EXPECT_EQ(client.GetProviderCount(), 2);

    LONG projectOpen = -1;
    // A missing window and a missing caller name are refused before any provider is involved,
    // which the separate result code expresses.
    EXPECT_EQ(client.Initialize("", nullptr, "tests", &projectOpen, 0), kSccNotProviderResult);
    EXPECT_EQ(client.Initialize("", &parent, nullptr, &projectOpen, 0), kSccNotProviderResult);
    // Two providers, none named, and no dialog allowed.
    EXPECT_EQ(client.Initialize("", &parent, "tests", &projectOpen, 1), kSccNotProviderResult);
    EXPECT_FALSE(client.IsInitialized());
    // The user cancels the choice.
    corvane::modal::ExpectDialog(srcctl::kProviderTemplate, IDCANCEL);
    // The user's cancel has a code of its own, so a caller can stay silent about it and still
    // report real failures.
    EXPECT_EQ(client.Initialize("", &parent, "tests", &projectOpen, 0), kSccCancelled);
    EXPECT_FALSE(client.IsInitialized());
    // No caller name in the string table.
    EXPECT_EQ(client.InitializeWithCallerId(kFolderProviderName, &parent, 0xBEEF, &projectOpen, 0),
              kSccNotProviderResult);

    corvane::res::RegisterStrings(kCallerName);
    EXPECT_EQ(client.InitializeWithCallerId(kFolderProviderName, &parent, 100, &projectOpen, 0), 0);
    EXPECT_TRUE(client.IsInitialized());
    // The variable started as -1, so a 0 shows that the call wrote its answer.
    EXPECT_EQ(projectOpen, 0);
    EXPECT_FALSE(client.IsProjectOpen());
    EXPECT_STREQ(client.ProviderName(), kFolderProviderName);
    EXPECT_NE(client.GetCapabilities() & SCC_CAP_HISTORY, 0u);
    EXPECT_EQ(client.CheckOutCommentLength(), 255);
    EXPECT_EQ(client.CommentLength(), 1023);

    // What was learned from the provider goes with the session: the checks below find no name, no
    // capabilities and a comment length of 0.
    EXPECT_EQ(client.Uninitialize(0), 0);
    EXPECT_FALSE(client.IsInitialized());
    EXPECT_STREQ(client.ProviderName(), "");
    EXPECT_EQ(client.GetCapabilities(), 0u);
    EXPECT_EQ(client.CheckOutCommentLength(), 0);
}

TEST_F(SourceControlTest, ErrorTextsComeFromTheServer) {
    // No session is started. The texts come from the server object itself, so being connected is
    // enough.
    ASSERT_TRUE(client.Connect());
    CString text;
    EXPECT_TRUE(client.GetErrorText(SCC_E_FILENOTCONTROLLED, text));
    EXPECT_STREQ(text, "File(s) are not under source control");
    // A code without a text of its own gives the general sentence and still counts as success.
    EXPECT_TRUE(client.GetErrorText(-1000, text));
    EXPECT_STREQ(text, "An error occurred accessing the source code control system");
}

// ---- Project ----

TEST_F(SourceControlTest, TracksWhetherAProjectIsOpen) {
    OpenProject(client);
    char user[32] = "ann";
    char aux[260] = {};
    std::strncpy(aux, server.c_str(), sizeof(aux) - 1);
    // A second open: the provider has one open already, so one still is.
    EXPECT_EQ(client.OpenProject(&parent, user, "site", work.c_str(), aux, "", nullptr, 0),
              SCC_E_PROJECTALREADYOPEN);
    EXPECT_TRUE(client.IsProjectOpen());
    EXPECT_EQ(client.CloseProject(), 0);
    EXPECT_FALSE(client.IsProjectOpen());

    // Without the flag that creates new projects an unknown name is an error, and the client does
    // not take the project for open.
    EXPECT_EQ(client.OpenProject(&parent, user, "unknown", work.c_str(), aux, "", nullptr, 0),
              SCC_E_UNKNOWNPROJECT);
    EXPECT_FALSE(client.IsProjectOpen());

    // Choosing a project counts as opening one; the provider then says none is open.
    char project[260] = "";
    char local[260] = {};
    std::strncpy(local, work.c_str(), sizeof(local) - 1);
    BOOL isNew = TRUE;
    // The project's name is derived from the last part of the working folder's path and written
    // into the buffer, which was empty before.
    EXPECT_EQ(client.GetProjectPath(&parent, user, project, local, aux, TRUE, &isNew), 0);
    EXPECT_STREQ(project, fs::path(work).filename().c_str());
    EXPECT_TRUE(isNew);
    EXPECT_TRUE(client.IsProjectOpen());
    // The provider reports an error, yet the client no longer counts the project as open. Compare
    // the access failure below, after which it stays open.
    EXPECT_EQ(client.CloseProject(TRUE), SCC_E_PROJNOTOPEN);
    EXPECT_FALSE(client.IsProjectOpen());

    // A failed close keeps the project open.
    OpenProject(client);
    ScriptProviderResult(SCC_E_ACCESSFAILURE);
    EXPECT_EQ(client.CloseProject(), SCC_E_ACCESSFAILURE);
    EXPECT_TRUE(client.IsProjectOpen());
    // Ending the session clears the open state as well, although the close just before had failed.
    EXPECT_EQ(client.Uninitialize(0), 0);
    EXPECT_FALSE(client.IsProjectOpen());
}

// ---- Commands ----

// Each dialog command shows the server's dialog with the files, then runs the provider's
// command on the files left selected, and the cache holds the new states at once.
TEST_F(SourceControlTest, DialogCommandsRunTheProviderOnTheKeptFiles) {
    OpenProject(client);
    const std::string a = File("a.html", "<p>one</p>\n");
    const std::string b = File("b.html");
    CStringList files;
    Fill(files, {a, b});
    using Command = std::function<int(CSourceControl&, CStringList&, LONG*)>;
    // One command and what it leaves behind. The steps build on each other: each starts from the
    // states of the step before, so their order cannot be changed.
    struct Step {
        const char* name;
        UINT templateId;
        // One word per file, in the list's order: 1 keeps the file selected, 0 leaves it out.
        LONG selection[2];
        Command run;
        LONG statusA;
        LONG statusB;
    };
    // For b the states run through the table like this: 0 while only a is added, checked out after
    // its own add, controlled after the check in, checked out again, and controlled once more
    // after the undo.
    const Step steps[] = {
        {"Add only a",
         srcctl::kAddTemplate,
         {1, 0},
         [this](CSourceControl& scc, CStringList& list, LONG* selection) {
             return scc.AddFiles(&parent, list, selection, FALSE, "", nullptr, nullptr, nullptr,
                                 nullptr);
         },
         kMine,
         0},
        {"Add b",
         srcctl::kAddTemplate,
         {0, 1},
         [this](CSourceControl& scc, CStringList& list, LONG* selection) {
             return scc.AddFiles(&parent, list, selection, FALSE, "", nullptr, nullptr, nullptr,
                                 nullptr);
         },
         kMine,
         kMine},
        {"Check In both",
         srcctl::kCheckInTemplate,
         {1, 1},
         [this](CSourceControl& scc, CStringList& list, LONG* selection) {
             return scc.CheckIn(&parent, list, selection, FALSE, "", 0, nullptr);
         },
         kControlled,
         kControlled},
        {"Check Out b",
         srcctl::kCheckOutTemplate,
         {0, 1},
         [this](CSourceControl& scc, CStringList& list, LONG* selection) {
             return scc.CheckOut(&parent, list, selection, FALSE, "", 0, nullptr);
         },
         kControlled,
         kMine},
        {"Undo Check Out b",
         srcctl::kUndoCheckOutTemplate,
         {0, 1},
         [this](CSourceControl& scc, CStringList& list, LONG* selection) {
             return scc.UndoCheckOut(&parent, list, selection, FALSE, 0, nullptr);
         },
         kControlled,
         kControlled},
        {"Get Latest of both",
         srcctl::kGetLatestTemplate,
         {1, 1},
         [this](CSourceControl& scc, CStringList& list, LONG* selection) {
             return scc.GetLatestVersion(&parent, list, selection, FALSE, 0, nullptr);
         },
         kControlled,
         kControlled},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.name);
        // The local copy is removed first, so the final look at its content proves that Get Latest
        // fetched the file again.
        if (step.templateId == srcctl::kGetLatestTemplate) {
            fs::remove(a);
        }
        // The dialog has to show both files even in the steps that select just one; the selection
        // decides what is run, not what is listed.
        ExpectFileDialog(step.templateId, {a, b});
        // A fresh copy, because the command takes a writable array and the table is const.
        LONG selection[2] = {step.selection[0], step.selection[1]};
        EXPECT_EQ(step.run(client, files, selection), 0);
        // No refresh is called in between, so these answers show that each command updates the
        // cache by itself.
        EXPECT_EQ(client.StatusCache().GetFileStatus(a.c_str()), step.statusA);
        EXPECT_EQ(client.StatusCache().GetFileStatus(b.c_str()), step.statusB);
    }
    EXPECT_EQ(ReadFile(a), "<p>one</p>\n");
    // A controlled file that is not checked out is left read-only on disk.
    EXPECT_FALSE(IsOwnerWritable(a));
}

TEST_F(SourceControlTest, CancelledDialogRunsNoCommand) {
    OpenProject(client);
    const std::string a = File("a.html");
    CStringList files;
    Fill(files, {a});
    ExpectFileDialog(srcctl::kAddTemplate, {a}, IDCANCEL);
    EXPECT_EQ(
        client.AddFiles(&parent, files, nullptr, FALSE, "", nullptr, nullptr, nullptr, nullptr),
        kSccCancelled);
    EXPECT_TRUE(client.StatusCache().IsEmpty());  // not even refreshed
    EXPECT_FALSE(client.IsControlled(a.c_str()));

    AddQuietly({a});
    ExpectFileDialog(srcctl::kCheckOutTemplate, {a}, IDCANCEL);
    EXPECT_EQ(client.CheckOut(&parent, files, nullptr, FALSE, "", 0, nullptr), kSccCancelled);
    // Asks the provider again before looking. Without this the answer could be an old one from the
    // cache and would not prove that no check out took place.
    client.RefreshStatus(nullptr);
    EXPECT_TRUE(client.CanCheckOut(a.c_str()));
}

// The keep-checked-out box starts as the options say and its final state decides.
TEST_F(SourceControlTest, CheckInKeepsTheFilesCheckedOutAsTheDialogSays) {
    OpenProject(client);
    const std::string a = File("a.html");
    CStringList files;
    Fill(files, {a});
    // In each case the box ends up against the option: option 0 with the box checked keeps the
    // file checked out, and the keep option with the box cleared does not. A result that followed
    // the options would fail both.
    struct Case {
        LONG options;
        UINT box;
        LONG status;
    };
    for (const Case& c :
         {Case{0, BST_CHECKED, kMine}, Case{SCC_KEEP_CHECKEDOUT, BST_UNCHECKED, kControlled}}) {
        SCOPED_TRACE(c.options);
        // A quiet add without option words leaves the file checked out, which is the state a check
        // in needs.
        ASSERT_EQ(
            client.AddFiles(&parent, files, nullptr, TRUE, "", nullptr, nullptr, nullptr, nullptr),
            0);
        ASSERT_TRUE(client.IsCheckedOutByUser(a.c_str()));
        ExpectFileDialog(srcctl::kCheckInTemplate, {a}, IDOK, [&](CDialog& dialog) {
            EXPECT_EQ(dialog.IsDlgButtonChecked(srcctl::kKeepCheckedOutBox),
                      c.options != 0 ? BST_CHECKED : BST_UNCHECKED);
            dialog.CheckDlgButton(srcctl::kKeepCheckedOutBox, c.box);
        });
        EXPECT_EQ(client.CheckIn(&parent, files, nullptr, FALSE, "", c.options, nullptr), 0);
        EXPECT_EQ(client.StatusCache().GetFileStatus(a.c_str()), c.status);
        if (c.status == kMine) {
            // Only the first case ends with the file still checked out. It is undone here, so that
            // the removal below starts from the same state in both cases.
            ASSERT_EQ(client.UndoCheckOut(&parent, files, nullptr, TRUE, 0, nullptr), 0);
        }
        // Takes the file out of source control, so the next case can add it again.
        ASSERT_EQ(client.RemoveFiles(&parent, files, "", 0, nullptr), 0);
    }
}

// The pre-add callback sees the files the user kept and may stop the add; the cache is
// refreshed either way. A quiet add without option words keeps the files checked out.
TEST_F(SourceControlTest, AddAsksThePreAddCallbackFirst) {
    OpenProject(client);
    const std::string a = File("a.html");
    const std::string b = File("b.html");
    CStringList files;
    Fill(files, {a, b});
    // Carries the answer into the callback and what it saw back out, through the untyped data
    // argument.
    struct Seen {
        CWnd* parent = nullptr;
        std::vector<std::string> files;
        BOOL answer = FALSE;
    } seen;
    // The lambda captures nothing, and so can become a plain callback; it reaches the test's
    // record through data alone.
    const SccPreAddCallback preAdd = [](CWnd* window, const CStringList& kept, void* data) {
        auto* record = static_cast<Seen*>(data);
        record->parent = window;
        record->files = ListTexts(kept);
        return record->answer;
    };
    // Only b stays selected, so b is the one file the callback may see.
    LONG selection[2] = {0, 1};
    ExpectFileDialog(srcctl::kAddTemplate, {a, b});
    // A stop by the callback is no error: the result is 0 although nothing was added.
    EXPECT_EQ(
        client.AddFiles(&parent, files, selection, FALSE, "", nullptr, nullptr, preAdd, &seen), 0);
    EXPECT_EQ(seen.parent, &parent);
    EXPECT_EQ(seen.files, (std::vector<std::string>{b}));
    // Both files have entries, a as well, which was not selected: the refresh covers the whole
    // list that was passed in.
    EXPECT_EQ(client.StatusCache().GetCount(), 2);
    EXPECT_FALSE(client.IsControlled(b.c_str()));

    seen.answer = TRUE;
    EXPECT_EQ(client.AddFiles(&parent, files, nullptr, TRUE, "", nullptr, nullptr, preAdd, &seen),
              0);
    EXPECT_EQ(seen.files, (std::vector<std::string>{a, b}));
    EXPECT_EQ(client.StatusCache().GetFileStatus(a.c_str()), kMine);
    EXPECT_TRUE(IsOwnerWritable(a));

    // With an empty list the callback must not run. It would dereference the null data pointer
    // passed here.
    EXPECT_EQ(client.AddFiles(&parent, CStringList(), nullptr, TRUE, "", nullptr, nullptr, preAdd,
                              nullptr),
              0);
}

TEST_F(SourceControlTest, RemoveAndTheEditPromptsCheckOut) {
    OpenProject(client);
    const std::string a = File("a.html");
    const std::string b = File("b.html");
    AddQuietly({a, b});
    CStringList one;
    Fill(one, {a});
    // "Checkout Prompt" 0: no dialog.
    EXPECT_EQ(client.CheckOutFiles(one, 0, TRUE), 0);
    EXPECT_TRUE(client.IsCheckedOutByUser(a.c_str()));
    ExpectFileDialog(srcctl::kCheckOutTemplate, {b});
    EXPECT_EQ(client.CheckOutFiles(Fill(one, {b}), 1, TRUE), 0);
    EXPECT_TRUE(client.IsCheckedOutByUser(b.c_str()));
    // The list still holds b from the call before, which is now checked out. The provider's error
    // comes back unchanged.
    EXPECT_EQ(client.CheckOutFiles(one, 0, TRUE), SCC_E_ALREADYCHECKEDOUT);

    CStringList both;
    Fill(both, {a, b});
    EXPECT_EQ(client.RemoveFiles(&parent, Fill(one, {a}), "gone", 0, nullptr), 0);
    EXPECT_EQ(client.StatusCache().GetFileStatus(a.c_str()),
              SCC_STATUS_CONTROLLED | SCC_STATUS_DELETED);
    // The controlled bit is still set, but a deleted file does not count as controlled. Code that
    // needs this distinction has to use the predicate and not the bit.
    EXPECT_FALSE(client.IsControlled(a.c_str()));
    EXPECT_FALSE(client.AnyControlledNoneDeleted(both));
    // The list holds a, which was just removed; a second removal is refused.
    EXPECT_EQ(client.RemoveFiles(&parent, one, "", 0, nullptr), SCC_E_FILENOTCONTROLLED);
}

// ---- Status cache and predicates ----

TEST_F(SourceControlTest, PredicatesReadTheStatusesAndIgnoreUnknownFiles) {
    OpenProject(client);
    const std::string controlled = File("controlled.html");
    const std::string mine = File("mine.html");
    const std::string deleted = File("deleted.html");
    const std::string local = File("local.html");
    // Lies outside the working folder and is not written either. It stands for files about which
    // the provider can say nothing.
    const std::string outside = MakeTempDir("elsewhere") + "/x.html";  // no status
    AddQuietly({controlled, mine, deleted});
    CStringList list;
    // The three files start out controlled. This call and the next turn them into one controlled,
    // one checked out and one deleted file; local.html stays unknown to source control but inside
    // the working folder.
    ASSERT_EQ(client.CheckOut(&parent, Fill(list, {mine}), nullptr, TRUE, "", 0, nullptr), 0);
    ASSERT_EQ(client.RemoveFiles(&parent, Fill(list, {deleted}), "", 0, nullptr), 0);
    EXPECT_EQ(client.StatusCache().GetFileStatus(outside.c_str()), kSccUnknownStatus);

    struct ListCase {
        const char* name;
        std::vector<std::string> paths;
        // A pointer to a member function, so one loop can run the cases of both list predicates.
        DWORD (CSourceControl::*predicate)(const CStringList&, DWORD);
        DWORD mask;
        DWORD expected;
    };
    // In the any case the unknown file is ignored and the local one has no bits, so mine.html is
    // the first match. It has both bits of 0x1001, whereas controlled.html behind it has just the
    // lowest one. An empty list or a zero mask gives 0 even for all.
    const ListCase lists[] = {
        {"all controlled, one unknown",
         {controlled, outside, mine},
         &CSourceControl::AllFilesHaveStatus,
         1,
         1},
        {"all controlled, one local",
         {controlled, local},
         &CSourceControl::AllFilesHaveStatus,
         1,
         0},
        {"all, empty list", {}, &CSourceControl::AllFilesHaveStatus, 1, 0},
        {"all, zero mask", {controlled}, &CSourceControl::AllFilesHaveStatus, 0, 0},
        {"any: the first known match",
         {outside, local, mine, controlled},
         &CSourceControl::AnyFileHasStatus,
         0x1001,
         0x1001},
        {"any: none", {outside, local}, &CSourceControl::AnyFileHasStatus, 1, 0},
    };
    for (const ListCase& c : lists) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ((client.*c.predicate)(Fill(list, c.paths), c.mask), c.expected);
    }

    struct BoolCase {
        const char* name;
        std::vector<std::string> paths;
        BOOL (CSourceControl::*predicate)(const CStringList&);
        bool expected;
    };
    // An empty list counts as not all controlled, which fits AllFilesHaveStatus giving 0 for it. A
    // file without a status is left out of the decision and does not make a list uncontrolled.
    const BoolCase bools[] = {
        {"checked out among them", {controlled, mine}, &CSourceControl::AnyCheckedOutByUser, true},
        {"none checked out", {controlled, outside}, &CSourceControl::AnyCheckedOutByUser, false},
        {"controlled, none deleted",
         {local, controlled},
         &CSourceControl::AnyControlledNoneDeleted,
         true},
        {"one deleted", {controlled, deleted}, &CSourceControl::AnyControlledNoneDeleted, false},
        {"only unknown", {outside}, &CSourceControl::AnyControlledNoneDeleted, false},
        {"one not controlled", {controlled, local}, &CSourceControl::NotAllControlled, true},
        {"unknown does not count", {controlled, outside}, &CSourceControl::NotAllControlled, false},
        {"empty list", {}, &CSourceControl::NotAllControlled, true},
    };
    for (const BoolCase& c : bools) {
        SCOPED_TRACE(c.name);
        // BOOL is an integer type, so the result is brought to true or false before it is
        // compared.
        EXPECT_EQ((client.*c.predicate)(Fill(list, c.paths)) != FALSE, c.expected);
    }

    struct FileCase {
        const std::string* path;
        bool controlled;
        bool canCheckOut;
        bool mine;
    };
    // The deleted file answers no to all three questions, just like a file that was never added.
    const FileCase files[] = {
        {&controlled, true, true, false}, {&mine, true, false, true},
        {&deleted, false, false, false},  {&local, false, false, false},
        {&outside, false, false, false},
    };
    for (const FileCase& c : files) {
        SCOPED_TRACE(*c.path);
        EXPECT_EQ(client.IsControlled(c.path->c_str()) != FALSE, c.controlled);
        EXPECT_EQ(client.CanCheckOut(c.path->c_str()) != FALSE, c.canCheckOut);
        EXPECT_EQ(client.IsCheckedOutByUser(c.path->c_str()) != FALSE, c.mine);
    }
    // Paths are compared without regard to case.
    std::string upper = mine;
    // The path ends in "mine.html", nine characters, so replacing four from there gives
    // "MINE.html".
    upper.replace(upper.size() - 9, 4, "MINE");
    EXPECT_EQ(client.FileHasStatus(upper.c_str(), 0x1002), 0x1002u);
    // A null path is allowed and has no status.
    EXPECT_EQ(client.FileHasStatus(nullptr, 1), 0u);
}

// A status is asked once; later answers come from the cache until a refresh asks again, and a
// failed query changes nothing.
TEST_F(SourceControlTest, CacheAnswersUntilRefreshed) {
    OpenProject(client);
    const std::string a = File("a.html");
    AddQuietly({a});
    CStringList list;
    Fill(list, {a});
    ASSERT_TRUE(client.CanCheckOut(a.c_str()));

    // Another user checks the file out; this client does not know yet.
    CSourceControl bob(SRCCTL_MODULE);
    // Opens the same project with a session of its own under another user's name, so the provider
    // sees two users on one file.
    OpenProject(bob, "bob");
    ASSERT_EQ(bob.CheckOut(&parent, list, nullptr, TRUE, "", 0, nullptr), 0);
    // Prepared as a trap: the next call that reaches the provider uses up this failure. As long as
    // it is still pending, the answers came from the cache.
    ScriptProviderResult(SCC_E_ACCESSFAILURE);
    EXPECT_TRUE(client.CanCheckOut(a.c_str()));
    EXPECT_EQ(client.AllFilesHaveStatus(list, SCC_STATUS_OUTOTHER), 0u);
    EXPECT_TRUE(ScriptedResultPending());  // the provider was not asked

    // A null list means every file in the cache. The result counts the one file refreshed, even
    // though the query for it failed.
    EXPECT_EQ(client.RefreshStatus(nullptr), 1);
    EXPECT_FALSE(ScriptedResultPending());
    EXPECT_TRUE(client.CanCheckOut(a.c_str()));  // the failed query left the entry

    // The scripted failure is used up, so this query gets the real state and the other user's
    // check out becomes visible.
    EXPECT_EQ(client.RefreshStatus(&list), 1);
    EXPECT_FALSE(client.CanCheckOut(a.c_str()));
    EXPECT_EQ(client.AllFilesHaveStatus(list, SCC_STATUS_OUTOTHER), DWORD(SCC_STATUS_OUTOTHER));
    const CStringList none;
    // An empty list, unlike a null one, refreshes nothing, and the entry already in the cache
    // stays.
    EXPECT_EQ(client.RefreshStatus(&none), 0);
    EXPECT_EQ(client.StatusCache().GetCount(), 1);
    bob.Disconnect();
}

// ---- As a new user meets it ----

// A project put under source control, a file checked out, edited and checked in with a comment,
// and its history shown.
TEST_F(SourceControlTest, PutAProjectUnderSourceControlAndWorkOnAFile) {
    // Hides the fixture's member of the same name; this test sets up its own folders and does not
    // go through OpenProject.
    const std::string work = MakeTempDir("mysite");
    const std::string serverFolder = MakeTempDir("scc");
    const std::string page = work + "/index.html";
    ASSERT_TRUE(WriteFile(page, "<h1>Welcome</h1>\n"));
    ASSERT_TRUE(corvane::scc::RegisterFolderProvider(SCC_FOLDER_PROVIDER));
    corvane::res::RegisterStrings(kCallerName);

    ASSERT_TRUE(client.Connect());
    LONG projectOpen = -1;
    ASSERT_EQ(client.InitializeWithCallerId("", &parent, 100, &projectOpen, 0), 0);
    char user[32] = "ann";
    char project[260] = "";
    char local[260] = {};
    char aux[260] = {};
    std::strncpy(local, work.c_str(), sizeof(local) - 1);
    std::strncpy(aux, serverFolder.c_str(), sizeof(aux) - 1);
    BOOL isNew = TRUE;
    ASSERT_EQ(client.GetProjectPath(&parent, user, project, local, aux, TRUE, &isNew), 0);
    // The name that GetProjectPath wrote into the buffer is passed on. No flag for creating is
    // given, so that call must already have made the project known.
    ASSERT_EQ(client.OpenProject(&parent, user, project, local, aux, "", CollectText, 0), 0);
    ASSERT_TRUE(client.IsProjectOpen());

    CStringList files;
    Fill(files, {page});
    ExpectFileDialog(srcctl::kAddTemplate, {page}, IDOK, [](CDialog& dialog) {
        dialog.SetDlgItemText(srcctl::kCommentEdit, "First version");
        // Cleared, so that the file is read-only and can be checked out after the add; otherwise
        // the check out below would have nothing to do.
        dialog.CheckDlgButton(srcctl::kKeepCheckedOutBox, BST_UNCHECKED);
    });
    ASSERT_EQ(
        client.AddFiles(&parent, files, nullptr, FALSE, "", nullptr, nullptr, nullptr, nullptr), 0);
    EXPECT_FALSE(IsOwnerWritable(page));
    EXPECT_TRUE(client.CanCheckOut(page.c_str()));

    // The comment edits take what the provider takes and the dialogs' buffers hold.
    ExpectFileDialog(srcctl::kCheckOutTemplate, {page}, IDOK, [](CDialog& dialog) {
        auto* edit = static_cast<CEdit*>(dialog.GetDlgItem(srcctl::kCommentEdit));
        EXPECT_EQ(edit->GetLimitText(), 255u);
        dialog.SetDlgItemText(srcctl::kCommentEdit, "Changing the greeting");
    });
    ASSERT_EQ(client.CheckOut(&parent, files, nullptr, FALSE, "", 0, nullptr), 0);
    ASSERT_TRUE(IsOwnerWritable(page));
    ASSERT_TRUE(WriteFile(page, "<h1>Welcome home</h1>\n"));

    // "Greet at home. " has 15 characters, so the comment is exactly 1024 long, the most that the
    // edit takes. One character lost anywhere on the way would show in the history.
    const std::string longComment = "Greet at home. " + std::string(1024 - 15, 'x');
    ExpectFileDialog(srcctl::kCheckInTemplate, {page}, IDOK, [&](CDialog& dialog) {
        auto* edit = static_cast<CEdit*>(dialog.GetDlgItem(srcctl::kCommentEdit));
        EXPECT_EQ(edit->GetLimitText(), 1024u);
        dialog.SetDlgItemText(srcctl::kCommentEdit, longComment.c_str());
    });
    ASSERT_EQ(client.CheckIn(&parent, files, nullptr, FALSE, "", 0, nullptr), 0);
    EXPECT_FALSE(IsOwnerWritable(page));
    EXPECT_FALSE(client.AnyCheckedOutByUser(files));

    // Drops what the provider has written so far, so that the three lines counted below are the
    // history alone.
    g_textOut.clear();
    ASSERT_EQ(client.ShowHistory(&parent, files, 0, nullptr), 0);
    ASSERT_EQ(g_textOut.size(), 3u);
    // One heading and one line for each version follow, the newest first: the check in is version
    // 2, the add version 1.
    EXPECT_EQ(g_textOut[0], "History of index.html:");
    EXPECT_EQ(g_textOut[1].find("  Version 2  ann  "), 0u);
    // The comment ends its line, so comparing the last 1024 characters finds it whole, with no
    // need to know the time printed before it.
    EXPECT_EQ(g_textOut[1].substr(g_textOut[1].size() - longComment.size()), longComment);
    EXPECT_EQ(g_textOut[2].find("  Version 1  ann  "), 0u);
    EXPECT_NE(g_textOut[2].find("  First version"), std::string::npos);

    // Taken down in the reverse order of the start: first the project, then the session, then the
    // server object.
    EXPECT_EQ(client.CloseProject(), 0);
    EXPECT_EQ(client.Uninitialize(0), 0);
    EXPECT_TRUE(client.Disconnect());
}

}  // namespace
