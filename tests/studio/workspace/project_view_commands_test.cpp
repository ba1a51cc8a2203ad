// The Project tab's commands in a started studio: the enable rules and the context menu over a
// real project, New Folder with the in-place rename, Remove and Delete with their presentation-
// page twins, Resolve Dependency, and moving items by drag and drop.

#include <QTest>
#include <algorithm>

#include "platform/afx/menu.h"
#include "studio/controls/control_messages.h"
#include "studio/workspace/project_view_fixture.h"
#include "support/source_folder.h"

namespace projectviewtest {
namespace {

// Copy of one entry of a popup menu, taken while the menu is open so that tests can look at it
// afterwards.
struct MenuEntry {
    UINT id;
    std::string text;
    // Set for an entry that is grayed or disabled; either way it cannot be chosen.
    bool grayed;
    bool checked;
};

// Starts each test with an open project of six files: index.html directly in Files, two pages in
// web, one more in web/sub, and a text file and a class file in lib. The helpers drive the view by
// window messages and commands and read the results from the tree, the document and the saved
// file.
class ProjectViewCommandsTest : public ProjectViewFixture {
protected:
    void SetUp() override {
        ProjectViewFixture::SetUp();
        projectPath = WriteProject("site.zep", {{"web/index.html", "<p>index</p>"},
                                                {"web/about.html", "<p>about</p>"},
                                                {"web/sub/deep.html", "<p>deep</p>"},
                                                {"lib/notes.txt", "notes"},
                                                {"index.html", "<p>top</p>"}});
        // The class file is a copy of a real one from the examples folder, so adding it below
        // works on genuine contents and no test touches the original.
        Write("lib/two_classes.zcf", corvane::test::ReadFile(corvane::test::RepositoryFolder() +
                                                             "/examples/two_classes.zcf"));
        ASSERT_TRUE(view->OpenProjectFile(projectPath.c_str()));
        CProjectItemFolder* lib = Folder({"Files", "lib"});
        ASSERT_NE(lib, nullptr);
        // Added through the view once the project is open, so it is in both the document and the
        // tree. The folder is checked first because the call needs one.
        ASSERT_NE(view->AddFileToProject(lib, Path("lib/two_classes.zcf").c_str()), FALSE);
    }

    CProjectDocument& Document() { return view->GetDocument(); }
    CProjectItem* Item(std::vector<std::string> labels) { return view->GetItemObject(At(labels)); }
    // Null when the item is missing or is not a folder. The IsFolder test is what makes the cast
    // valid, so it must stay in front of it.
    CProjectItemFolder* Folder(std::vector<std::string> labels) {
        CProjectItem* item = Item(std::move(labels));
        return item != nullptr && item->IsFolder() ? static_cast<CProjectItemFolder*>(item)
                                                   : nullptr;
    }
    HTREEITEM Root() { return Tree().GetRootItem(); }
    // The project file as saved.
    std::string Saved() { return corvane::test::ReadFile(projectPath); }

    // Opens the context menu for the current selection, copies its entries and closes it without a
    // choice. Select the items first.
    std::vector<MenuEntry> RightClick() {
        std::vector<MenuEntry> entries;
        ExpectAnswer(
            corvane::modal::Kind::kPopupMenu, "", [&](const corvane::modal::Request& request) {
                // request.object is a menu only because the expectation names the popup kind. The
                // menu is read inside the callback, while it is still open.
                auto* menu = static_cast<CMenu*>(request.object);
                for (UINT i = 0; i < menu->GetMenuItemCount(); ++i) {
                    // Read by position, since separators have no id of their own to ask for.
                    const UINT state = menu->GetMenuState(i, MF_BYPOSITION);
                    CString text;
                    menu->GetMenuString(i, text, MF_BYPOSITION);
                    entries.push_back({menu->GetMenuItemID(int(i)),
                                       (state & MF_SEPARATOR) != 0 ? "-" : text.GetString(),
                                       (state & (MF_GRAYED | MF_DISABLED)) != 0,
                                       (state & MF_CHECKED) != 0});
                }
                // Zero means that nothing was chosen, so looking at the menu runs no command.
                return 0;
            });
        view->SendMessage(WM_CONTEXTMENU, reinterpret_cast<WPARAM>(view->m_hWnd),
                          MAKELPARAM(10, 10));
        return entries;
    }
    // The project's own entries: those above the first separator, then the site block, source
    // control left out (present only with a provider).
    static std::vector<std::string> Texts(const std::vector<MenuEntry>& entries, size_t count) {
        std::vector<std::string> texts;
        for (const MenuEntry& e : entries) {
            // Skipped before the count is checked, so source control entries do not use up places:
            // a count of 7 gives the first 7 other entries.
            if (e.id >= ID_SCC_GET_LATEST && e.id <= ID_SCC_ADD)
                continue;
            // Entries past the count are ignored. A menu that is too short gives fewer texts, and
            // the comparison in the test fails.
            if (texts.size() == count)
                break;
            texts.push_back(e.text);
        }
        return texts;
    }
    // The result points into the vector passed in, so the caller must keep that vector in a
    // variable while using it. Null when no entry has the id.
    static const MenuEntry* Find(const std::vector<MenuEntry>& entries, UINT id) {
        for (const MenuEntry& e : entries) {
            if (e.id == id)
                return &e;
        }
        return nullptr;
    }

    // Edits a label as the user does: the edit box, a new text, Enter.
    void TypeLabel(const char* text) {
        // There is an edit box only while a label is being edited, so a rename must have been
        // started first.
        CEdit* edit = Tree().GetEditControl();
        ASSERT_NE(edit, nullptr) << "no label edit open";
        edit->SetWindowText(text);
        // FALSE keeps the typed text and hands it to the view, which may refuse it; TRUE would
        // cancel the edit.
        Tree().EndEditLabelNow(FALSE);
    }

    // The screen point in the middle of a tree item's label.
    CPoint PointOf(HTREEITEM h) {
        CRect rect;
        // A plain expectation, because a fatal assertion cannot be used in a function that returns
        // a value.
        EXPECT_TRUE(Tree().GetItemRect(h, &rect, TRUE));
        CPoint point = rect.CenterPoint();
        Tree().ClientToScreen(&point);
        return point;
    }
    // The drag tree's questions to the view, with the dragged items' zero-ended array.
    HTREEITEM DropTarget(std::vector<HTREEITEM> dragged, HTREEITEM over) {
        // The vector is taken by value, so the closing zero is added to a copy and the caller's
        // list stays as it was.
        dragged.push_back(nullptr);
        const CPoint point = PointOf(over);
        // The answer is the item that would take the drop, or null when the view refuses it.
        // Nothing is moved by asking.
        return reinterpret_cast<HTREEITEM>(
            view->SendMessage(WM_DRAGDROP_OVER, reinterpret_cast<WPARAM>(dragged.data()),
                              MAKELPARAM(point.x, point.y)));
    }
    // Sends the move without asking DropTarget first, so the view itself has to turn down moves
    // that make no sense. Here wParam is the target and lParam the array; WM_DRAGDROP_OVER has the
    // array in wParam.
    void Drop(std::vector<HTREEITEM> dragged, HTREEITEM onto) {
        dragged.push_back(nullptr);
        view->SendMessage(WM_DRAGDROP_MOVE, reinterpret_cast<WPARAM>(onto),
                          reinterpret_cast<LPARAM>(dragged.data()));
    }

    std::string projectPath;
};

using ProjectViewCommandRules = ProjectViewCommandsTest;
using ProjectViewCommandMenu = ProjectViewCommandsTest;
using ProjectViewNewFolder = ProjectViewCommandsTest;
using ProjectViewRemove = ProjectViewCommandsTest;
using ProjectViewDragDrop = ProjectViewCommandsTest;

// ---- Enable rules
// --------------------------------------------------------------------------------

TEST_F(ProjectViewCommandRules, RemoveCreateFolderAndRenameFollowTheSelection) {
    // These handles are used again after the presentation page is added below, which must not
    // rebuild the Files branch.
    const HTREEITEM hFiles = At({"Files"});
    const HTREEITEM hWeb = At({"Files", "web"});
    const HTREEITEM hIndex = At({"Files", "web", "index.html"});
    const HTREEITEM hSources = At({"Data Sources"});
    const HTREEITEM hSites = At({"Sites"});
    struct Case {
        const char* what;
        std::vector<HTREEITEM> selection;
        // CanDelete is held to this value too, as both commands follow one rule.
        BOOL remove;
        BOOL createFolder;
        BOOL rename;
    };
    // The root blocks all three commands even when a file is selected with it. A standard folder
    // beside a user folder blocks only the rename, which needs exactly one item, and that a user
    // folder.
    const Case cases[] = {
        {"the project root", {Root()}, FALSE, FALSE, FALSE},
        {"the root with a file", {Root(), hIndex}, FALSE, FALSE, FALSE},
        {"the Files folder", {hFiles}, FALSE, TRUE, FALSE},
        {"a user folder", {hWeb}, TRUE, TRUE, TRUE},
        {"a file", {hIndex}, TRUE, TRUE, FALSE},
        {"standard folders only", {hSources, hSites}, FALSE, FALSE, FALSE},
        {"a standard folder and a user folder", {hWeb, hSources}, TRUE, TRUE, FALSE},
        {"two items", {hWeb, hIndex}, TRUE, TRUE, FALSE},
    };
    for (const Case& c : cases) {
        Select(c.selection);
        EXPECT_EQ(view->CanRemove(), c.remove) << c.what;
        EXPECT_EQ(view->CanDelete(), c.remove) << c.what;
        EXPECT_EQ(view->CanCreateFolder(), c.createFolder) << c.what;
        EXPECT_EQ(view->CanRename(), c.rename) << c.what;
    }

    // A presentation page listed first makes Remove unavailable.
    Select({At({"Files", "web", "about.html"})});
    Command(ID_PROJECT_PRESENTATION_PAGE);
    const HTREEITEM hPage = At({"Presentation Pages", "about.html"});
    ASSERT_NE(hPage, nullptr);
    Select({hPage});
    EXPECT_FALSE(view->CanRemove());
    // Data Sources alone cannot be removed either, so the pair has nothing that Remove could take.
    Select({hPage, At({"Data Sources"})});
    EXPECT_FALSE(view->CanRemove());

    // Add Files to Folder follows the caret's top-level folder.
    Select({hIndex});
    EXPECT_TRUE(view->CanAddFilesToFolder());
    Select({hSites});
    EXPECT_FALSE(view->CanAddFilesToFolder());
    // The root has no top-level folder above it and is still accepted, as the files can go to the
    // Files folder.
    Select({Root()});
    EXPECT_TRUE(view->CanAddFilesToFolder());
    // Deploying needs a default site.
    Select({hWeb});
    EXPECT_FALSE(view->CanDeploy());
}

// ---- Context menu -------------------------------------------------------------------------------

TEST_F(ProjectViewCommandMenu, EntriesFollowTheSelectionInTheirOrder) {
    Tree().SetFocus();
    struct Case {
        const char* what;
        std::vector<HTREEITEM> selection;
        std::vector<std::string> head;  // from the top to the site entries
    };
    // The part of the menu that is the same for every selection. The & marks the access key and is
    // compared as part of the text.
    const std::vector<std::string> tail = {"New &Folder", "Rena&me", "-", "Add Sit&e...",
                                           "&Browse Site"};
    const Case cases[] = {
        {"a text file",
         {At({"Files", "web", "index.html"})},
         {"&Open", "Presentation Pa&ge", "Remo&ve"}},
        {"a class file", {At({"Files", "lib", "two_classes.zcf"})}, {"&Open", "Remo&ve"}},
        {"a user folder", {At({"Files", "web"})}, {"A&dd Files to Folder...", "Remo&ve"}},
        {"the root",
         {Root()},
         {"A&dd Files...", "Remo&ve", "&Close", "Modif&y Project AST Signature..."}},
    };
    for (const Case& c : cases) {
        Select(c.selection);
        const std::vector<MenuEntry> entries = RightClick();
        // The number of entries compared follows from the case: for the class file 2 of its own
        // and 5 of the tail make 7.
        std::vector<std::string> expected = c.head;
        expected.insert(expected.end(), tail.begin(), tail.end());
        EXPECT_EQ(Texts(entries, expected.size()), expected) << c.what;
        ASSERT_NE(Find(entries, ID_PROJECT_BROWSE_SITE), nullptr);
        EXPECT_TRUE(Find(entries, ID_PROJECT_BROWSE_SITE)->grayed) << "no default site";
        // The menu must agree with the rule functions, whatever they answer. For the root this
        // means that Remove is listed but grayed.
        EXPECT_EQ(Find(entries, ID_PROJECT_REMOVE)->grayed, !view->CanRemove()) << c.what;
        EXPECT_EQ(Find(entries, ID_RENAME_SELECTED)->grayed, !view->CanRename()) << c.what;
    }

    // A presentation page shows the entry checked.
    Select({At({"Files", "web", "about.html"})});
    Command(ID_PROJECT_PRESENTATION_PAGE);
    // Selected again so that the menu does not depend on what the command left selected.
    Select({At({"Files", "web", "about.html"})});
    const std::vector<MenuEntry> entries = RightClick();
    ASSERT_NE(Find(entries, ID_PROJECT_PRESENTATION_PAGE), nullptr);
    EXPECT_TRUE(Find(entries, ID_PROJECT_PRESENTATION_PAGE)->checked);
}

TEST_F(ProjectViewCommandMenu, AnUnresolvedObjectOffersResolveDependency) {
    // Put straight into the document, so the tree has no entry for it until the dependency folders
    // are refreshed below.
    CProjectItem* ghost = Document().GetObjectsFolder()->AddObject(
        "Ghost", "ZCF://nowhere.zcf?Class=Ghost", kProjectItemUnresolved, 0);
    ASSERT_NE(ghost, nullptr);
    view->RefreshDependencyFolders();
    const HTREEITEM hGhost = At({"Objects", "Ghost"});
    ASSERT_NE(hGhost, nullptr);
    Select({hGhost});
    Tree().SetFocus();
    const std::vector<MenuEntry> entries = RightClick();
    EXPECT_NE(Find(entries, ID_PROJECT_RESOLVE_DEPENDENCY), nullptr);
    EXPECT_TRUE(Find(entries, ID_PROJECT_REMOVE)->grayed) << "objects alone are not removed";

    // The question names the object. With No as the answer it must stay unresolved, which the flag
    // shows.
    corvane::modal::ExpectMessageBox("Ghost", IDNO);
    Command(ID_PROJECT_RESOLVE_DEPENDENCY);
    EXPECT_NE(ghost->m_dwFlags & kProjectItemUnresolved, 0u);
}

// ---- New Folder and rename ----------------------------------------------------------------------

TEST_F(ProjectViewNewFolder, GoesBesideTheSelectedFileWithAUniqueNameAndTheEditOpen) {
    // The codes are compared as one ordered list further down, so listening starts before the
    // command.
    listener.Listen(
        {kBroadcastProjectItemsAdded, kBroadcastProjectItemRenamed, kBroadcastShowWorkspace});
    Select({At({"Files", "web", "index.html"})});
    Command(ID_PROJECT_NEW_FOLDER);
    const HTREEITEM hNew = At({"Files", "web", "New Folder 1"});
    ASSERT_NE(hNew, nullptr);
    EXPECT_EQ(Selected(), std::set<std::string>{"New Folder 1"});
    EXPECT_NE(Tree().GetEditControl(), nullptr) << "the rename begins at once";
    // The renamed code is sent when the edit opens, before a letter has been typed: the list
    // already has it here, ahead of TypeLabel.
    EXPECT_EQ(listener.Codes(),
              (std::vector<UINT>{kBroadcastShowWorkspace, kBroadcastProjectItemsAdded,
                                 kBroadcastProjectItemRenamed}));
    TypeLabel("images");
    // The handle from before the rename still works, so the tree entry was given a new text and
    // not replaced.
    EXPECT_EQ(Label(hNew), "images");
    EXPECT_EQ(Item({"Files", "web", "images"})->m_strName, "images");
    EXPECT_NE(Saved().find("images"), std::string::npos) << "saved at once";

    // Nothing selected: the Files folder; the number counts on past the names taken.
    Tree().ClearSelection();
    Command(ID_PROJECT_NEW_FOLDER);
    // Cancelling the edit keeps the folder under its generated name. The earlier folder was in web
    // and is now called images, so Files starts at 1 and the next one gets 2.
    Tree().EndEditLabelNow(TRUE);
    Tree().ClearSelection();
    Command(ID_PROJECT_NEW_FOLDER);
    Tree().EndEditLabelNow(TRUE);
    EXPECT_NE(At({"Files", "New Folder 1"}), nullptr);
    EXPECT_NE(At({"Files", "New Folder 2"}), nullptr);
    // FALSE keeps the search to the root's own children: the folders must have gone into Files and
    // not beside it.
    EXPECT_EQ(Document().GetRootFolder()->FindByName("New Folder 1", FALSE), nullptr);

    // The Sites folder takes no folders: the command is disabled there, and asked all the same
    // it says so.
    Select({At({"Sites"})});
    // No message box is expected for this call, as the disabled command does not reach its
    // handler. Calling OnNewFolder directly gets past the enable rule.
    Command(ID_PROJECT_NEW_FOLDER);
    corvane::modal::ExpectMessageBox("Could not create the folder", IDOK);
    view->OnNewFolder();
    EXPECT_TRUE(Labels(At({"Sites"})).empty());
}

TEST_F(ProjectViewNewFolder, ARenameThatCannotStandReopensTheEditWithTheOldName) {
    const HTREEITEM hLib = At({"Files", "lib"});
    CProjectItem* lib = view->GetItemObject(hLib);
    Select({hLib});
    // Ctrl+Enter acts only with the keyboard in the tab.
    frame->SetFocus();
    Command(ID_RENAME_SELECTED);
    EXPECT_EQ(Tree().GetEditControl(), nullptr);
    Tree().SetFocus();
    Command(ID_RENAME_SELECTED);
    ASSERT_NE(Tree().GetEditControl(), nullptr);

    struct Case {
        const char* typed;
        const char* message;  // "" for none
    };
    // The first two are refused because web already exists in the same folder, without a message.
    // The others cannot be used as names anywhere, and the user is told so.
    const Case refused[] = {
        {"web", ""},  // a sibling's name
        {"WEB", ""},  // names compare without case
        {"a:b", "cannot be used"},
        {"back\\slash", "cannot be used"},
        {"..", "cannot be used"},
        {".", "cannot be used"},
    };
    for (const Case& c : refused) {
        if (c.message[0] != '\0')
            corvane::modal::ExpectMessageBox(c.message, IDOK);
        // Each round types into the edit box that the refusal before it reopened, so one edit that
        // fails to come back breaks the rounds after it.
        TypeLabel(c.typed);
        // The tree's label and the item's name are stored apart, so both are checked for the old
        // name.
        EXPECT_EQ(Label(hLib), "lib") << c.typed;
        EXPECT_EQ(lib->m_strName, "lib") << c.typed;
        EXPECT_NE(Tree().GetEditControl(), nullptr) << c.typed << ": the edit comes back";
    }
    // After six refusals the same edit still takes a good name, and this time it closes.
    TypeLabel("scripts");
    EXPECT_EQ(Label(hLib), "scripts");
    EXPECT_EQ(lib->m_strName, "scripts");
    EXPECT_EQ(Tree().GetEditControl(), nullptr);
    EXPECT_NE(Saved().find("scripts"), std::string::npos);

    // Standard folders and files are not renamed.
    Select({At({"Files"})});
    Command(ID_RENAME_SELECTED);
    EXPECT_EQ(Tree().GetEditControl(), nullptr);
}

// ---- Remove and Delete --------------------------------------------------------------------------

TEST_F(ProjectViewRemove, AskedOnceThenTheSelectionGoesWithItsContents) {
    listener.Listen({kBroadcastProjectItemsDeleted});
    Select({At({"Files", "web"})});
    // The answer No comes first and must leave the folder in place for the second try.
    corvane::modal::ExpectMessageBox("remove the selected item(s) from this project", IDNO);
    Command(ID_PROJECT_REMOVE);
    EXPECT_NE(At({"Files", "web"}), nullptr);

    corvane::modal::ExpectMessageBox("remove the selected item(s) from this project", IDYES);
    Command(ID_PROJECT_REMOVE);
    EXPECT_EQ(At({"Files", "web"}), nullptr);
    // TRUE searches the folders below as well, which shows that deep.html went from the document
    // along with its folder web/sub.
    EXPECT_EQ(Document().GetFilesFolder()->FindByName("web", TRUE), nullptr);
    EXPECT_EQ(Document().GetFilesFolder()->FindByName("deep.html", TRUE), nullptr);
    // One broadcast for each item that goes, not one for the command: web, index.html, about.html,
    // sub and deep.html make 5.
    EXPECT_EQ(listener.Count(kBroadcastProjectItemsDeleted), 5) << "three files, two folders";
    const std::string saved = Saved();
    EXPECT_EQ(saved.find("about.html"), std::string::npos);
    EXPECT_NE(saved.find("notes.txt"), std::string::npos);
    // The selection moves to the item that took the removed one's place.
    EXPECT_EQ(Selected().size(), 1u);
}

// A folder removed with its contents in one step (as the workspace does for a folder gone from
// disk): before, its items were freed while their tree entries still pointed at them.
TEST_F(ProjectViewRemove, AFolderWithContentsGoesInOneStep) {
    CProjectItemFolder* web = Folder({"Files", "web"});
    ASSERT_NE(web, nullptr);
    ASSERT_NE(At({"Files", "web", "sub", "deep.html"}), nullptr);
    // Called directly, this asks no question and does not look at the selection. It must take the
    // tree entries and the items away together, down to deep.html two levels below.
    EXPECT_TRUE(view->RemoveItem(web));
    EXPECT_EQ(At({"Files", "web"}), nullptr);
    EXPECT_EQ(Document().GetFilesFolder()->FindByName("deep.html", TRUE), nullptr);
    EXPECT_NE(At({"Files", "lib"}), nullptr);
    EXPECT_EQ(Saved().find("about.html"), std::string::npos);
}

// The root selected, every road to removal is closed: before, the tree's own Delete key asked
// and then removed every item of the project.
TEST_F(ProjectViewRemove, TheRootSelectedNothingAsksAndNothingGoes) {
    // Taken before the attempts, so one comparison after all four of them shows whether anything
    // went.
    const int before = Document().GetFilesFolder()->CountDescendants();
    Select({Root()});
    Tree().SetFocus();
    view->SendMessage(WM_GRIDLIST_DELETE, 0, 0);
    Command(ID_EDIT_CLEAR);
    Command(ID_PROJECT_REMOVE);
    app->GetBroadcast().Broadcast(kBroadcastWorkspace6005, 0, FALSE);
    EXPECT_EQ(Document().GetFilesFolder()->CountDescendants(), before);
    // An unchanged count could also come from a question answered with No, so the absence of a
    // question is checked by itself.
    EXPECT_TRUE(Boxes("remove the selected").empty());

    // With a file selected the same key asks and removes.
    Select({At({"Files", "index.html"})});
    corvane::modal::ExpectMessageBox("remove the selected item(s)", IDYES);
    view->SendMessage(WM_GRIDLIST_DELETE, 0, 0);
    EXPECT_EQ(At({"Files", "index.html"}), nullptr);
}

TEST_F(ProjectViewRemove, EditDeleteActsOnlyWithTheKeyboardInTheTab) {
    Select({At({"Files", "lib", "notes.txt"})});
    frame->SetFocus();
    // The file is selected, but the frame has the keyboard, so the command must neither ask nor
    // remove.
    Command(ID_EDIT_CLEAR);  // no question
    EXPECT_NE(At({"Files", "lib", "notes.txt"}), nullptr);
    Tree().SetFocus();
    corvane::modal::ExpectMessageBox("remove the selected item(s)", IDYES);
    Command(ID_EDIT_CLEAR);
    EXPECT_EQ(At({"Files", "lib", "notes.txt"}), nullptr);

    // The Delete key in the tree is Edit > Delete's key.
    Select({At({"Files", "index.html"})});
    Tree().SetFocus();
    corvane::modal::ExpectMessageBox("remove the selected item(s)", IDYES);
    // A real key event at the tree's widget, where the steps above sent the command itself: this
    // covers the way from the key to the command.
    QTest::keyClick(Tree().GetClientWidget(), Qt::Key_Delete);
    EXPECT_EQ(At({"Files", "index.html"}), nullptr);
}

TEST_F(ProjectViewRemove, APresentationPageLeavesThePagesFirstThenTheProject) {
    const HTREEITEM hAbout = At({"Files", "web", "about.html"});
    // Kept across the first removal and read after it. That is valid because the removal takes
    // only the twin and leaves this item in the project; after the second removal it must not be
    // used.
    auto* about = static_cast<CProjectItemFile*>(view->GetItemObject(hAbout));
    Select({hAbout});
    Command(ID_PROJECT_PRESENTATION_PAGE);
    ASSERT_NE(At({"Presentation Pages", "about.html"}), nullptr);
    EXPECT_NE(about->m_dwPresentationPage, 0u);
    // The twin is an item of its own with the same path. Both have a value other than 0 in
    // m_dwPresentationPage while the file is a page.
    auto* twin = static_cast<CProjectItemFile*>(Item({"Presentation Pages", "about.html"}));
    EXPECT_NE(twin->m_dwPresentationPage, 0u);
    EXPECT_EQ(twin->m_strPath, about->m_strPath);

    // The entry in the Files branch is selected, yet the first Remove takes the file out of the
    // pages and keeps it here. A second Remove is needed to take it out of the project.
    Select({At({"Files", "web", "about.html"})});
    corvane::modal::ExpectMessageBox("remove the selected item(s)", IDYES);
    Command(ID_PROJECT_REMOVE);
    EXPECT_EQ(At({"Presentation Pages", "about.html"}), nullptr);
    ASSERT_NE(At({"Files", "web", "about.html"}), nullptr) << "only the twin went";
    EXPECT_EQ(about->m_dwPresentationPage, 0u);

    Select({At({"Files", "web", "about.html"})});
    corvane::modal::ExpectMessageBox("remove the selected item(s)", IDYES);
    Command(ID_PROJECT_REMOVE);
    EXPECT_EQ(At({"Files", "web", "about.html"}), nullptr);

    // Toggled twice the page comes and goes; the twin and its file selected together go in one
    // removal without either being removed twice.
    Select({At({"Files", "web", "index.html"})});
    Command(ID_PROJECT_PRESENTATION_PAGE);
    // Removing the file also concerns its twin, so the selection holds two items that are tied to
    // each other. One question covers both.
    Select({At({"Files", "web", "index.html"}), At({"Presentation Pages", "index.html"})});
    corvane::modal::ExpectMessageBox("remove the selected item(s)", IDYES);
    Command(ID_PROJECT_REMOVE);
    EXPECT_EQ(At({"Presentation Pages", "index.html"}), nullptr);
}

TEST_F(ProjectViewRemove, DownloadedFilesRemovedByPathLeaveTheProject) {
    const auto* notes = static_cast<CProjectItemFile*>(Item({"Files", "lib", "notes.txt"}));
    CStringList paths;
    // The list holds its own copy of the path, so it stays good when the item it came from is
    // removed.
    paths.AddTail(notes->m_strPath);
    // Works by path, without a question and without a look at the selection.
    view->RemoveItemsByPath(paths);
    EXPECT_EQ(At({"Files", "lib", "notes.txt"}), nullptr);
    EXPECT_EQ(Saved().find("notes.txt"), std::string::npos);
}

// ---- Drag and drop ------------------------------------------------------------------------------

TEST_F(ProjectViewDragDrop, TheTargetTestFollowsFoldersKindsAndAncestry) {
    const HTREEITEM hWeb = At({"Files", "web"});
    const HTREEITEM hSub = At({"Files", "web", "sub"});
    const HTREEITEM hLib = At({"Files", "lib"});
    const HTREEITEM hIndex = At({"Files", "web", "index.html"});
    const HTREEITEM hClass = At({"Files", "lib", "two_classes.zcf"});
    const HTREEITEM hPages = At({"Presentation Pages"});
    struct Case {
        const char* what;
        std::vector<HTREEITEM> dragged;
        HTREEITEM over;
        bool accepted;
    };
    // A folder cannot go into itself or below itself, as that would cut it off from the tree. A
    // file is no target here, unlike in a drop from a file manager, where it stands for its
    // folder.
    const Case cases[] = {
        {"a file onto a folder", {hIndex}, hLib, true},
        {"a folder onto another", {hWeb}, hLib, true},
        {"a folder onto its own sub-folder", {hWeb}, hSub, false},
        {"a folder onto itself", {hWeb}, hWeb, false},
        {"a text file onto the pages", {hIndex}, hPages, true},
        {"a class file onto the pages", {hClass}, hPages, false},
        {"a file onto a file", {hIndex}, At({"Files", "lib", "notes.txt"}), false},
        {"a file onto the Sites folder", {hIndex}, At({"Sites"}), false},
        {"a file onto the Data Sources", {hIndex}, At({"Data Sources"}), false},
        {"the Files folder onto a folder", {At({"Files"})}, hLib, false},
    };
    for (const Case& c : cases) {
        Select(c.dragged);
        const HTREEITEM target = DropTarget(c.dragged, c.over);
        // Only the yes or no is compared at first. An accepted drop must also name the very item
        // under the pointer, not its parent.
        EXPECT_EQ(target != nullptr, c.accepted) << c.what;
        if (c.accepted) {
            EXPECT_EQ(target, c.over) << c.what;
        }
    }
}

TEST_F(ProjectViewDragDrop, MovedItemsTakeANumberedNameBesideATwinName) {
    listener.Listen({kBroadcastProjectItemChanged});
    // Kept to show that the move hangs the same item elsewhere and makes no new one.
    CProjectItem* top = Item({"Files", "index.html"});
    Drop({At({"Files", "index.html"})}, At({"Files", "web"}));
    EXPECT_EQ(At({"Files", "index.html"}), nullptr);
    // web has an index.html of its own, so the one coming in takes the first free number, #2. Only
    // the shown name changes; the file on disk keeps its name.
    EXPECT_EQ(view->GetItemObject(At({"Files", "web", "index.html #2"})), top);
    EXPECT_EQ(top->m_pParent, Folder({"Files", "web"}));
    EXPECT_EQ(listener.Count(kBroadcastProjectItemChanged), 1);
    EXPECT_EQ(Selected(), std::set<std::string>{"index.html #2"});

    // A folder moves with its whole subtree; a folder onto its own sub-folder moves nothing.
    Drop({At({"Files", "web"})}, At({"Files", "web", "sub"}));
    EXPECT_NE(At({"Files", "web", "sub", "deep.html"}), nullptr);
    Drop({At({"Files", "web", "sub"})}, At({"Files", "lib"}));
    EXPECT_EQ(At({"Files", "web", "sub"}), nullptr);
    EXPECT_NE(At({"Files", "lib", "sub", "deep.html"}), nullptr);
    // The parent link is checked below the moved folder too, since deep.html must still hang from
    // sub after sub itself has moved.
    EXPECT_EQ(Item({"Files", "lib", "sub", "deep.html"})->m_pParent,
              Folder({"Files", "lib", "sub"}));
    // Standard folders dragged along stay where they are.
    Drop({At({"Sites"}), At({"Files", "lib", "notes.txt"})}, At({"Files", "web"}));
    EXPECT_NE(At({"Sites"}), nullptr);
    EXPECT_NE(At({"Files", "web", "notes.txt"}), nullptr);

    // Saved at once: the moves read back.
    const std::string saved = Saved();
    const size_t web = saved.find("#Begin Folder \"web\"");
    ASSERT_NE(web, std::string::npos);
    EXPECT_GT(saved.find("SOURCE=:index.html"), web);
    EXPECT_LT(saved.find("#Begin Folder \"sub\""), web) << "sub went into lib, before web";
}

TEST_F(ProjectViewDragDrop, TextFilesBecomePresentationPagesAndComeBackOut) {
    auto* index = static_cast<CProjectItemFile*>(Item({"Files", "web", "index.html"}));
    // The class file cannot be a page and is passed over, without holding up the text file dragged
    // with it.
    Drop({At({"Files", "web", "index.html"}), At({"Files", "lib", "two_classes.zcf"})},
         At({"Presentation Pages"}));
    ASSERT_NE(At({"Presentation Pages", "index.html"}), nullptr);
    EXPECT_EQ(At({"Presentation Pages", "two_classes.zcf"}), nullptr);
    EXPECT_NE(At({"Files", "web", "index.html"}), nullptr) << "the file stays where it was";
    // The file's own item is marked, not just the new entry under the pages, so the pointer taken
    // at the start can be checked after each drag.
    EXPECT_NE(index->m_dwPresentationPage, 0u);

    // The page dragged back into the Files branch is taken out of the pages, not moved.
    Drop({At({"Presentation Pages", "index.html"})}, At({"Files", "lib"}));
    EXPECT_EQ(At({"Presentation Pages", "index.html"}), nullptr);
    // The target folder gets nothing: the drag only ends the file's time as a page, and the file
    // is still in web.
    EXPECT_EQ(At({"Files", "lib", "index.html"}), nullptr);
    EXPECT_EQ(index->m_dwPresentationPage, 0u);

    // A presentation page of the Files branch dragged to another folder leaves the pages and
    // stays where it was.
    Drop({At({"Files", "web", "index.html"})}, At({"Presentation Pages"}));
    // The first drag has made the file a page again, so this one takes it out of the pages and
    // does no more. A second drag would be needed to move it to lib.
    Drop({At({"Files", "web", "index.html"})}, At({"Files", "lib"}));
    EXPECT_EQ(At({"Presentation Pages", "index.html"}), nullptr);
    EXPECT_NE(At({"Files", "web", "index.html"}), nullptr);
    EXPECT_EQ(index->m_dwPresentationPage, 0u);
}

}  // namespace
}  // namespace projectviewtest
