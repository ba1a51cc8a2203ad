// The Project tab's source control in a started studio with the real client, the real srcctl
// server and the folder provider over a real folder: the check boxes that show each file's
// state, a click on a box checking the file out or in, the context menu's block, and the
// question after files were added.

#include <sys/stat.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "built_paths.h"
#include "platform/afx/menu.h"
#include "platform/com/com.h"
#include "platform/registry/registry.h"
#include "platform/scc/provider_registration.h"
#include "project_view_fixture.h"
#include "srcctl/scc_dialog_classes.h"
#include "studio/services/shell_parts.h"
#include "studio/shell/core/registry_profile.h"
#include "studio/shell/core/registry_strings.h"
#include "studio/workspace/scc_test_support.h"
#include "studio/workspace/source_control.h"
#include "support/scc_scripting.h"

namespace {

using corvane::test::ExpectFileDialog;
using projectviewtest::ProjectViewFixture;
namespace fs = std::filesystem;

// The check box's click as the tree reports it to the view.
struct CheckBoxClick : CProjectView {
    using CProjectView::OnCheckBoxClicked;
};

void SetSccOption(const char* name, DWORD value) {
    CUserRegistryProfile profile(IDS_REG_CONFIGURATION_KEY);
    ASSERT_TRUE(profile.SetDword("Source Control", name, value));
}

using corvane::test::IsOwnerWritable;

// A box as the tree draws it.
struct Box {
    bool shown;
    bool enabled;
    bool checked;
    bool locked;
    bool operator==(const Box&) const = default;
};
std::ostream& operator<<(std::ostream& out, const Box& box) {
    return out << (box.shown ? "shown" : "none") << (box.enabled ? " enabled" : " grayed")
               << (box.checked ? " checked" : "") << (box.locked ? " locked" : "");
}

class ProjectViewSccTest : public ProjectViewFixture {
protected:
    void SetUp() override {
        ShellStartup::SetUp();
        ASSERT_TRUE(corvane::registry::LoadHive(HKEY_LOCAL_MACHINE, ""));
        ASSERT_TRUE(corvane::registry::LoadHive(HKEY_CLASSES_ROOT, ""));
        ASSERT_TRUE(corvane::registry::LoadHive(HKEY_CURRENT_USER, ""));
        ASSERT_TRUE(SUCCEEDED(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED)));
        comStarted = true;
        ASSERT_TRUE(corvane::scc::RegisterFolderProvider(SCC_FOLDER_PROVIDER));
        corvane::shell::Parts().createSourceControl = [] {
            return std::make_unique<CSourceControl>(SRCCTL_MODULE);
        };
        StartWithProjectTab("projscc");
        if (HasFatalFailure())
            return;
        client = dynamic_cast<CSourceControl*>(frame->GetSourceControl());
        ASSERT_NE(client, nullptr);
        server = corvane::test::MakeTempDir("sccserver");
        ASSERT_TRUE(corvane::scc::SetDefaultServerFolder(server));
    }
    void TearDown() override {
        ProjectViewFixture::TearDown();
        if (comStarted) {
            CoFreeUnusedLibraries();
            CoUninitialize();
        }
        std::error_code ignored;
        fs::remove_all(server, ignored);
    }

    // The project of two files opened in the view and bound to a provider project.
    void OpenBoundProject() {
        project = WriteProject("scc.zep", {{"a.txt", "a\n"}, {"b.txt", "b\n"}});
        ASSERT_EQ(view->OpenProjectFile(project.c_str(), TRUE), 1);
        ASSERT_EQ(view->BindToSourceControl(), 0);
        ASSERT_TRUE(client->IsProjectOpen());
    }

    Box BoxOf(HTREEITEM h) {
        const CCheckTreeCtrlData* record = Tree().GetItemRecord(h);
        if (record == nullptr)
            return {false, false, false, false};
        return {record->m_bHasCheckBox != FALSE, record->m_bEnabled != FALSE,
                record->m_dwCheck != 0, record->m_bAlternateImages != FALSE};
    }

    // The entries AddSccMenuItems puts in front of the menu's own ("-" for a separator).
    std::vector<std::string> SccMenu() {
        CMenu menu;
        EXPECT_TRUE(menu.CreatePopupMenu());
        menu.AppendMenu(MF_STRING, 1, "Own");
        view->AddSccMenuItems(&menu, 0);
        std::vector<std::string> entries;
        const int count = static_cast<int>(menu.GetMenuItemCount());
        for (int i = 0; i + 1 < count; ++i) {
            if ((menu.GetMenuState(UINT(i), MF_BYPOSITION) & MF_SEPARATOR) != 0) {
                entries.emplace_back("-");
                continue;
            }
            CString text;
            menu.GetMenuString(UINT(i), text, MF_BYPOSITION);
            entries.emplace_back(text.GetString());
        }
        return entries;
    }

    void Click(HTREEITEM h, bool check) {
        Tree().SetCheck(h, check ? 1 : 0);
        (view->*&CheckBoxClick::OnCheckBoxClicked)(reinterpret_cast<WPARAM>(Tree().GetSafeHwnd()),
                                                   reinterpret_cast<LPARAM>(h));
    }

    bool comStarted = false;
    CSourceControl* client = nullptr;
    std::string server;
    std::string project;
};

TEST_F(ProjectViewSccTest, BoxesShowTheStatesAndAClickChecksOutOrIn) {
    OpenBoundProject();
    const std::string a = Path("a.txt");
    const std::string b = Path("b.txt");
    // Nothing is under source control yet: no boxes, and the project itself offers Add only.
    EXPECT_FALSE(Tree().GetCheckBoxes());
    Select({Tree().GetRootItem()});
    EXPECT_EQ(SccMenu(), (std::vector<std::string>{"-", "&Add to Source Control...", "-"}));

    // Another session puts the project and its files under source control; the view's refresh
    // of every state shows them.
    CStringList all;
    for (const std::string& path : {project, a, b})
        all.AddTail(path.c_str());
    std::vector<LONG> keepNone(3, 0);
    ASSERT_EQ(client->AddFiles(frame, all, nullptr, TRUE, "First version", keepNone.data(), nullptr,
                               nullptr, nullptr),
              0);
    AfxGetAdminApp()->GetBroadcast().Broadcast(kBroadcastSourceControlRefresh, 0, FALSE);

    // Under control and checked in: boxes on, enabled and clear; folders have none.
    EXPECT_TRUE(Tree().GetCheckBoxes());
    const HTREEITEM hA = At({"Files", "a.txt"});
    const HTREEITEM hB = At({"Files", "b.txt"});
    EXPECT_EQ(BoxOf(Tree().GetRootItem()), (Box{true, true, false, false}));
    EXPECT_EQ(BoxOf(hA), (Box{true, true, false, false}));
    EXPECT_EQ(BoxOf(hB), (Box{true, true, false, false}));
    EXPECT_FALSE(BoxOf(At({"Files"})).shown);
    EXPECT_FALSE(BoxOf(At({"Sites"})).shown);

    // Nobody has a.txt out: Check Out (with "..." only when the prompt is asked for) and Get
    // Latest.
    Select({hA});
    EXPECT_EQ(SccMenu(), (std::vector<std::string>{"-", "Get Latest...", "Check Out", "-"}));
    SetSccOption("Checkout Prompt", 1);
    EXPECT_EQ(SccMenu(), (std::vector<std::string>{"-", "Get Latest...", "Check Out...", "-"}));

    // Checking the box checks the file out, through the server's dialog since the prompt is on.
    ASSERT_FALSE(IsOwnerWritable(a));
    ExpectFileDialog(srcctl::kCheckOutTemplate, {a});
    Click(hA, true);
    corvane::modal::VerifyAndClear();
    EXPECT_TRUE(client->IsCheckedOutByUser(a.c_str()));
    EXPECT_TRUE(IsOwnerWritable(a));
    EXPECT_EQ(BoxOf(hA), (Box{true, true, true, false}));
    EXPECT_EQ(BoxOf(hB), (Box{true, true, false, false}));
    EXPECT_EQ(SccMenu(),
              (std::vector<std::string>{"-", "&Undo Check Out...", "Check &In...", "-"}));

    // A box of a file beside the selection acts on its own file; clearing it checks the file in.
    Select({hB});
    ExpectFileDialog(srcctl::kCheckInTemplate, {a});
    Click(hA, false);
    corvane::modal::VerifyAndClear();
    EXPECT_FALSE(client->IsCheckedOutByUser(a.c_str()));
    EXPECT_FALSE(IsOwnerWritable(a));
    EXPECT_EQ(BoxOf(hA), (Box{true, true, false, false}));

    // The Source Control commands act on the selection: Check Out on the project.
    Select({Tree().GetRootItem()});
    ExpectFileDialog(srcctl::kCheckOutTemplate, {project});
    view->DoSccCommand(1);
    corvane::modal::VerifyAndClear();
    EXPECT_TRUE(client->IsCheckedOutByUser(project.c_str()));
    EXPECT_EQ(BoxOf(Tree().GetRootItem()), (Box{true, true, true, false}));
    EXPECT_EQ(SccMenu(),
              (std::vector<std::string>{"-", "&Undo Check Out...", "Check &In...", "-"}));

    // A check-out the user cancels leaves the box as the file is.
    ExpectFileDialog(srcctl::kCheckOutTemplate, {b}, IDCANCEL);
    Click(hB, true);
    corvane::modal::VerifyAndClear();
    EXPECT_FALSE(client->IsCheckedOutByUser(b.c_str()));
    EXPECT_EQ(BoxOf(hB), (Box{true, true, false, false}));
}

TEST_F(ProjectViewSccTest, AddedFilesBringTheQuestionWhileAnyIsNew) {
    OpenBoundProject();
    CStringList existing;
    existing.AddTail(project.c_str());
    existing.AddTail(Path("a.txt").c_str());
    existing.AddTail(Path("b.txt").c_str());
    std::vector<LONG> keepNone(3, 0);
    ASSERT_EQ(client->AddFiles(frame, existing, nullptr, TRUE, "added", keepNone.data(), nullptr,
                               nullptr, nullptr),
              0);
    view->UpdateAllSccStates();
    ASSERT_TRUE(Tree().GetCheckBoxes());

    auto addFile = [&](const std::string& name, CStringList& paths) {
        Write(name, name + "\n");
        CProjectItemFolder* files = view->GetDocument().GetFilesFolder();
        CProjectItem* item = view->GetDocument().AddFileToProject(files, Path(name).c_str());
        EXPECT_NE(item, nullptr);
        EXPECT_NE(view->AddItemToFolder(files, item, TRUE), nullptr);
        paths.RemoveAll();
        paths.AddTail(Path(name).c_str());
    };

    // No keeps the new file out of source control: its box is shown grayed.
    CStringList c;
    addFile("c.txt", c);
    corvane::modal::ExpectMessageBox("add the new file(s) to source code control", IDNO);
    EXPECT_EQ(view->PromptAddToSourceControl(c), 0);
    corvane::modal::VerifyAndClear();
    EXPECT_FALSE(client->IsControlled(Path("c.txt").c_str()));
    EXPECT_EQ(BoxOf(At({"Files", "c.txt"})), (Box{true, false, false, false}));

    // Yes adds it through the main frame; the box follows.
    corvane::modal::ExpectMessageBox("add the new file(s) to source code control", IDYES);
    ExpectFileDialog(srcctl::kAddTemplate, {Path("c.txt")}, IDOK, [](CDialog& dialog) {
        dialog.CheckDlgButton(srcctl::kKeepCheckedOutBox, BST_UNCHECKED);
    });
    EXPECT_NE(view->PromptAddToSourceControl(c), 0);
    view->UpdateAllSccStates();
    corvane::modal::VerifyAndClear();
    EXPECT_TRUE(client->IsControlled(Path("c.txt").c_str()));
    EXPECT_EQ(BoxOf(At({"Files", "c.txt"})), (Box{true, true, false, false}));

    // Files already under control ask nothing, nor does anything when the option is off.
    EXPECT_EQ(view->PromptAddToSourceControl(c), 0);
    SetSccOption("Prompt On Insert", 0);
    CStringList d;
    addFile("d.txt", d);
    EXPECT_EQ(view->PromptAddToSourceControl(d), 0);
    EXPECT_EQ(BoxOf(At({"Files", "d.txt"})), (Box{true, false, false, false}));
}

// A file another user has out shows a grayed, locked box and offers neither Check Out nor
// Check In.
TEST_F(ProjectViewSccTest, AFileAnotherUserHasOutIsLockedAndOffersNothing) {
    OpenBoundProject();
    const std::string b = Path("b.txt");
    CStringList all;
    for (const std::string& path : {project, Path("a.txt"), b})
        all.AddTail(path.c_str());
    std::vector<LONG> keepNone(3, 0);
    ASSERT_EQ(client->AddFiles(frame, all, nullptr, TRUE, "First version", keepNone.data(), nullptr,
                               nullptr, nullptr),
              0);

    // Bob works on the same provider project from a client of his own.
    CSourceControl bob(SRCCTL_MODULE);
    ASSERT_TRUE(bob.Connect());
    LONG projectOpen = 0;
    ASSERT_EQ(bob.Initialize("", frame, "tests", &projectOpen, 1), 0);
    const CString* name = view->GetDocument().GetProperty("Scc_ProjName");
    const CString* where = view->GetDocument().GetProperty("Scc_LocalPath");
    ASSERT_NE(name, nullptr);
    ASSERT_NE(where, nullptr);
    char user[32] = "bob";
    char aux[261] = {};
    std::strncpy(aux, where->GetString(), sizeof(aux) - 1);
    ASSERT_EQ(bob.OpenProject(frame, user, name->GetString(), folder.c_str(), aux, "", nullptr, 0),
              0);
    CStringList one;
    one.AddTail(b.c_str());
    ASSERT_EQ(bob.CheckOut(frame, one, nullptr, TRUE, "", 0, nullptr), 0);
    bob.CloseProject(FALSE);
    bob.Disconnect();

    client->RefreshStatus(nullptr);
    AfxGetAdminApp()->GetBroadcast().Broadcast(kBroadcastSourceControlRefresh, 0, FALSE);
    const HTREEITEM hB = At({"Files", "b.txt"});
    EXPECT_EQ(BoxOf(hB), (Box{true, false, false, true}));
    Select({hB});
    EXPECT_TRUE(SccMenu().empty());
    // Beside a file that may be checked out, only that one's entries come.
    Select({At({"Files", "a.txt"}), hB});
    EXPECT_EQ(SccMenu(), (std::vector<std::string>{"-", "Get Latest...", "Check Out", "-"}));
}

}  // namespace
