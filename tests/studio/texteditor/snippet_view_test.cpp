/*
 * Drives the snippet tab in a running studio frame and checks each outcome twice where it matters:
 * in the tree, and in the library files on disk. The fixture lays out a temporary program folder
 * and profile, registers the workspace and the text editor, and then starts the frame. The tests
 * act through the view's commands, through window messages and through simulated drags. A message
 * box, dialog or drag is queued with the modal service before the call that raises it. Derived
 * fixtures differ just in what they pass to Begin.
 */
#include "studio/texteditor/snippet_view.h"

#include <gtest/gtest.h>

#include <QDrag>
#include <QDropEvent>
#include <QMimeData>
#include <QPixmap>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "base/paths.h"
#include "model/action_node.h"
#include "model/search_action.h"
#include "model/search_records.h"
#include "platform/afx/edit_ctrl.h"
#include "platform/afx/mdi_wnd.h"
#include "platform/afx/menu.h"
#include "platform/core/global_memory.h"
#include "platform/win32/clipboard.h"
#include "platform/win32/keyboard.h"
#include "platform/win32/modal_service.h"
#include "storage/disk_file.h"
#include "storage/specification_server.h"
#include "storage/zelta_file.h"
#include "studio/builders/core/builder_strings.h"
#include "studio/builders/core/page_models.h"
#include "studio/dialogs/new_snippet_dialog.h"
#include "studio/editors/core/markup_pane_rules.h"
#include "studio/services/editor_services.h"
#include "studio/services/workspace_window.h"
#include "studio/shell/core/registry_profile.h"
#include "studio/shell/shell_fixture.h"
#include "studio/shell/text_document.h"
#include "studio/texteditor/snippet_page.h"
#include "studio/texteditor/syntax_color_edit_view.h"
#include "studio/texteditor/texteditor_registration.h"
#include "studio/workspace/zelta_workspace_wnd.h"
#include "support/child_process.h"
#include "support/corvane_home.h"
#include "support/source_folder.h"
#include "support/unwritable_folder.h"

namespace {

namespace fs = std::filesystem;
namespace te = corvane::texteditor;
using corvane::test::ReadFile;

// The placeholder as the single byte 0xB4, built from its code so that the encoding of this source
// has no say in it. In a snippet it marks where the selection goes on insertion.
const std::string kMark(1, char(0xB4));

// The names, texts and tags of a library file as Python's XML reader sees them, after xmllint
// has accepted it: one line per record, indented by depth, "name" for a folder and
// "name=text" for a snippet (line breaks as \n), tags as " [tag]".
std::string Outline(const std::string& path) {
    std::string output;
    // A file that is not well-formed comes back as a text no expected outline equals, so a failing
    // comparison prints the parser's own complaint. Stderr is folded in for that reason.
    if (corvane::test::RunCommand("xmllint --noout " + corvane::test::Quoted(path) + " 2>&1",
                                  &output) != 0)
        return "xmllint refused: " + output;
    // Standard output is set to Latin-1 so that the placeholder arrives as one byte and compares
    // equal to kMark. Real line breaks are printed as a backslash and a letter, which keeps each
    // record on one line. XML parsers turn CR LF into LF on reading, so an outline shows \n for
    // either and cannot tell them apart.
    const std::string script =
        "import sys, xml.etree.ElementTree as E\n"
        "sys.stdout.reconfigure(encoding='latin-1')\n"
        "def walk(e, d):\n"
        "  for c in e:\n"
        "    if c.tag == 'SnippetFolder':\n"
        "      print('  '*d + c.findtext('SnippetFolderName')); walk(c, d+1)\n"
        "    elif c.tag == 'Snippet':\n"
        "      t = (c.findtext('SnippetText') or '').replace('\\r','\\\\r').replace('\\n','\\\\n')\n"
        "      tag = c.find('SnippetTag')\n"
        "      extra = ' [' + tag.findtext('TagName', '') + ' ' + ','.join(a.findtext('TagAttributeName', '') for a in tag.iter('TagAttribute')) + ']' if tag is not None else ''\n"
        "      print('  '*d + c.findtext('SnippetName') + '=' + t + extra)\n"
        "walk(E.parse(sys.argv[1]).getroot(), 0)\n";
    // The script is written afresh on every call, so Outline needs no preparation by the fixture.
    const std::string scriptPath = corvane::test::Home() + "/outline.py";
    corvane::test::WriteFile(scriptPath, script);
    output.clear();
    corvane::test::RunCommand("python3 " + scriptPath + " " + corvane::test::Quoted(path) + " 2>&1",
                              &output);
    return output;
}

// Fixture for a started studio with the snippet tab in its workspace. SetUp takes the usual
// setting, the shipped libraries with the column library included. A derived class that needs
// another start overrides SetUp and calls Begin itself.
class SnippetTab : public ShellStartup {
protected:
    void SetUp() override { Begin(true); }

    // userLibrary: the user's MySnippets.xml before the start; empty for the shipped default.
    void Begin(bool withColumnsLibrary, const std::string& userLibrary = "") {
        // The order matters: folders and files are laid out first, then made known, then the
        // factories are registered, and Start comes last because the window it brings up already
        // holds the loaded view. A failed ASSERT leaves Begin at once, and GoogleTest then skips
        // the test body, so tests may use frame, workspace and view without a null check.
        ShellStartup::SetUp();
        root = corvane::test::MakeTempDir("snippets");
        program = root + "/program";
        profile = root + "/profile";
        const std::string shipped =
            corvane::test::RepositoryFolder() + "/studio/shell/share/corvane-studio";
        fs::create_directories(profile + "/Corvane");
        fs::create_directories(program);
        // With no library given, nothing is written here and the studio itself has to provide the
        // user's file. The first test relies on that when it compares the file with the shipped
        // one.
        if (!userLibrary.empty())
            corvane::test::WriteFile(profile + "/Corvane/MySnippets.xml", userLibrary);
        fs::copy(shipped + "/Snippets", program + "/Snippets", fs::copy_options::recursive);
        std::string ini = ReadFile(shipped + "/snippets.ini");
        if (!withColumnsLibrary) {
            const size_t key = ini.find("Columns=1");
            ASSERT_NE(key, std::string::npos);
            // Removes the whole line, its line break included. For "Columns=1\n" the break is
            // found 9 characters after key, so 9 + 1 = 10 characters go and the next entry moves
            // up with no blank line left behind.
            ini.erase(key, ini.find('\n', key) + 1 - key);
        }
        corvane::test::WriteFile(program + "/snippets.ini", ini);
        // These folders are process-wide settings, not members of a view, so they must be set
        // before the view is created, and TearDown has to reset them for the next test.
        te::SetSnippetFolders(ToStoredPath(program).c_str(), ToStoredPath(profile).c_str());
        CSnippetpage::ResetRowSize();
        // The workspace holds the snippet tab alone: a test of the assembled studio earlier in
        // the process leaves the program's other tabs registered, and they would take the front.
        for (int kind : {corvane::shell::kWorkspaceProjectView,
                         corvane::shell::kWorkspaceDataSourceView,
                         corvane::shell::kWorkspaceObjectView})
            SetWorkspaceViewFactory(kind, {});
        // Both registrations must precede Start, since the workspace is looked up in the frame and
        // the snippet view in the workspace as soon as the frame is up.
        RegisterWorkspaceWindow();
        te::RegisterTextEditor();
        frame = Start();
        ASSERT_NE(frame, nullptr);
        workspace = dynamic_cast<CZeltaWorkspaceWnd*>(frame->GetWorkspaceWindow());
        ASSERT_NE(workspace, nullptr);
        view = dynamic_cast<CSnippetView*>(workspace->GetView(corvane::shell::kWorkspaceSnippetView));
        ASSERT_NE(view, nullptr);
        userFile = profile + "/Corvane/MySnippets.xml";
        buildersFile = profile + "/Corvane/builders.xml";
    }
    void TearDown() override {
        // The shell is closed first, while the factory, text source and folders its windows use
        // are still in place. Afterwards each is cleared, because they outlive the frame: a text
        // source left behind would have later builders read through a view that no longer exists.
        ShellStartup::TearDown();
        SetWorkspaceViewFactory(kWorkspaceSnippetPage, {});
        corvane::builders::SetSnippetTextSource({});
        te::SetSnippetFolders("", "");
    }

    // Takes the labels from the top level down, joined by backslashes, and gives null when nothing
    // has that path. Tests use the null to show that an item is gone or has been renamed.
    HTREEITEM Item(const char* path) { return view->FindItemByPath(path); }
    // Replaces the selection by the given items. The first one also becomes caret and anchor; the
    // others are added without moving them. For {A, B} the caret thus stays on A. The notify flag
    // lets the view react as it does to a selection made by the user.
    void Select(std::initializer_list<HTREEITEM> items) {
        CDragTreeCtrl& tree = view->GetTree();
        tree.ClearSelection();
        bool first = true;
        for (HTREEITEM h : items) {
            tree.SelectItem(h, TVXSEL_SELECT | TVXSEL_NOTIFY |
                                   (first ? TVXSEL_CARET | TVXSEL_ANCHOR : 0u));
            first = false;
        }
    }
    // The labels directly below parent, in the order the tree shows them, so comparing them checks
    // sorting as well as content. A null parent stands for the top level.
    std::vector<std::string> Children(HTREEITEM parent) {
        std::vector<std::string> labels;
        CDragTreeCtrl& tree = view->GetTree();
        for (HTREEITEM h = tree.GetChildItem(parent != nullptr ? parent : TVI_ROOT); h != nullptr;
             h = tree.GetNextSiblingItem(h))
            labels.emplace_back(tree.GetItemText(h).GetString());
        return labels;
    }
    // Ends the label edit running in the tree with the text typed.
    void Type(const char* text) {
        // A label edit must already be running, started by a rename or by a new item. If there is
        // none, the ASSERT ends this helper alone and the calling test goes on, marked as failed.
        // Passing FALSE to EndEditLabelNow accepts the text; TRUE would cancel the edit.
        CEdit* edit = view->GetTree().GetEditControl();
        ASSERT_NE(edit, nullptr);
        edit->SetWindowText(text);
        view->GetTree().EndEditLabelNow(FALSE);
    }
    // Goes through the rename command, so the name meets the same checks and the same save as one
    // typed by the user. The command works on the selection, hence the Select before it.
    void Rename(HTREEITEM item, const char* text) {
        Select({item});
        view->OnSnippetCommand(ID_SNIPPET_RENAME);
        Type(text);
    }
    // The document of the active editor, or null when none is open. With no active child window an
    // MDI frame returns itself from GetActiveFrame, which is why child is compared with frame.
    CDocument* ActiveDocument() {
        CFrameWnd* child = frame->GetActiveFrame();
        CView* active = child != nullptr && child != frame ? child->GetActiveView() : nullptr;
        return active != nullptr ? active->GetDocument() : nullptr;
    }

    std::string root;
    std::string program;
    std::string profile;
    // The two library files the studio saves to: the user's own snippets, and the builder snippets
    // with the user's edits.
    std::string userFile;
    std::string buildersFile;
    // Borrowed from the running shell and valid from the end of Begin until TearDown. The fixture
    // never deletes them.
    CMainFrame* frame = nullptr;
    CZeltaWorkspaceWnd* workspace = nullptr;
    CSnippetView* view = nullptr;
};

TEST_F(SnippetTab, ShowsTheLibrariesOfTheIniAndSavesThemUnchangedByteForByte) {
    EXPECT_EQ(Children(nullptr),
              (std::vector<std::string>{"Builder Snippets", "Column Snippets", "My Snippets"}));
    EXPECT_EQ(view->GetTree().GetFocusedItem(), view->GetBuilderFolder());
    EXPECT_EQ(Children(Item("My Snippets")), (std::vector<std::string>{"Comment", "Page Skeleton"}));
    EXPECT_TRUE(view->IsSnippetItem(Item("Builder Snippets\\Search\\Form Header")));
    EXPECT_FALSE(view->IsSnippetItem(Item("Builder Snippets\\Search")));

    // The user got the shipped defaults. A library the studio wrote, loaded by another view
    // and saved unchanged, keeps every byte.
    EXPECT_EQ(ReadFile(userFile), ReadFile(program + "/Snippets/MySnippets.xml"));
    // Both libraries are saved once before the reference bytes are read, so the later comparison
    // is between two files the studio wrote. Any item of a library will do as the argument: here a
    // subfolder stands for the builder library, further down its top folder does.
    EXPECT_TRUE(view->SaveLibrary(Item("My Snippets")));
    EXPECT_TRUE(view->SaveLibrary(Item("Builder Snippets\\Search")));
    const std::string savedUser = ReadFile(userFile);
    const std::string savedBuilders = ReadFile(buildersFile);
    EXPECT_EQ(Outline(userFile),
              "My Snippets\n  Comment=<!-- " + kMark +
                  " -->\n  Page Skeleton=<html>\\n<head>\\n<title>" + kMark +
                  "</title>\\n</head>\\n<body>\\n</body>\\n</html>\\n\n");
    // A second view reads the files just written and saves them again. Equal bytes then show that
    // loading and saving lose, add and reorder nothing.
    auto* second = new CSnippetView;
    ASSERT_TRUE(second->CreateInWorkspace(nullptr, frame, 4321));
    EXPECT_TRUE(second->SaveLibrary(second->FindItemByPath("My Snippets")));
    EXPECT_TRUE(second->SaveLibrary(second->FindItemByPath("Builder Snippets")));
    EXPECT_EQ(ReadFile(userFile), savedUser);
    EXPECT_EQ(ReadFile(buildersFile), savedBuilders);
    second->DestroyWindow();
    // The read-only library is never written.
    EXPECT_FALSE(view->SaveLibrary(Item("Column Snippets")));

    // Tree over attributes, two thirds once; the find bar above the tree.
    auto* page = dynamic_cast<CSnippetpage*>(workspace->GetView(kWorkspaceSnippetPage));
    ASSERT_NE(page, nullptr);
    // The tab was sized when the window came up; as for the first size in the program's life:
    CSnippetpage::ResetRowSize();
    // A height of 0 comes first and must not use up the one-time split, which has to be taken from
    // the first real height: two thirds of 600 is 400, allowed to be off by 8 pixels.
    page->SetWindowPos(nullptr, 0, 0, 300, 0, SWP_NOZORDER);
    page->SetWindowPos(nullptr, 0, 0, 300, 600, SWP_NOZORDER);
    int height = 0;
    int minimum = 0;
    page->GetSplitter().GetRowInfo(0, height, minimum);
    EXPECT_NEAR(height, 400, 8);
    page->SetWindowPos(nullptr, 0, 0, 300, 300, SWP_NOZORDER);
    CRect tree;
    view->GetTree().GetWindowRect(&tree);
    CRect box;
    view->GetFindBox().GetWindowRect(&box);
    EXPECT_LT(box.bottom, tree.bottom);
    // Renders the page into a picture without needing it on a screen. The test only requires that
    // there is a picture; the saved file is for looking at by eye.
    const QPixmap shot = page->GetWidget()->grab();
    EXPECT_FALSE(shot.isNull());
    shot.save(QString::fromStdString(corvane::test::Home() + "/snippet_tab.png"));
}

TEST_F(SnippetTab, CommandsAreEnabledByTheLibraryKindOfTheSelection) {
    struct Case {
        const char* path;
        UINT command;
        bool enabled;
    };
    // The rules behind the rows: the user's top folder takes new snippets but can be neither
    // renamed nor deleted, while a snippet in it can be both. A builder snippet can have its text
    // edited and copied, but its name and place are fixed.
    const Case cases[] = {
        {"My Snippets", ID_SNIPPET_NEW, true},
        {"My Snippets", ID_SNIPPET_RENAME, false},
        {"My Snippets", ID_SNIPPET_DELETE, false},
        {"My Snippets\\Comment", ID_SNIPPET_RENAME, true},
        {"My Snippets\\Comment", ID_SNIPPET_DELETE, true},
        {"My Snippets\\Comment", ID_SNIPPET_COPY, true},
        {"My Snippets\\Comment", ID_SNIPPET_EDIT, true},
        {"My Snippets\\Comment", ID_SNIPPET_NEW, true},
        {"My Snippets\\Comment", ID_SNIPPET_INSERT, false},  // no editor is active
        {"Builder Snippets\\Search\\Form Header", ID_SNIPPET_EDIT, true},
        {"Builder Snippets\\Search\\Form Header", ID_SNIPPET_RENAME, false},
        {"Builder Snippets\\Search\\Form Header", ID_SNIPPET_DELETE, false},
        {"Builder Snippets\\Search\\Form Header", ID_SNIPPET_COPY, true},
        {"Builder Snippets", ID_SNIPPET_NEW_FOLDER, false},
        {"Column Snippets", ID_SNIPPET_COPY, false},
    };
    // Each row selects its item anew, because the enabled state depends on the selection.
    // Comparing with FALSE turns the BOOL into a real bool, so any non-zero value counts as
    // enabled.
    for (const Case& c : cases) {
        Select({Item(c.path)});
        EXPECT_EQ(view->IsSnippetCommandEnabled(c.command) != FALSE, c.enabled)
            << c.path << " " << c.command;
    }
    // Selecting a snippet of the user's library and choosing New Snippet creates nothing.
    Select({Item("My Snippets\\Comment")});
    EXPECT_FALSE(view->NewSnippet());
    EXPECT_EQ(Children(Item("My Snippets")), (std::vector<std::string>{"Comment", "Page Skeleton"}));
}

TEST_F(SnippetTab, FoldersAndRenamesReachTheFileAtOnceAndResortCaseSensitively) {
    // New Folder with a read-only item selected goes to My Snippets and starts its rename.
    Select({Item("Builder Snippets\\Search")});
    view->OnSnippetCommand(ID_SNIPPET_NEW_FOLDER);
    // The folder exists under its provisional name while the label edit is still running; typing
    // then renames an item that is already in the tree.
    ASSERT_NE(Item("My Snippets\\Untitled"), nullptr);
    Type("Forms");
    ASSERT_NE(Item("My Snippets\\Forms"), nullptr);
    Select({Item("My Snippets")});
    view->OnSnippetCommand(ID_SNIPPET_NEW_FOLDER);
    // Cancelling the edit does not undo the new folder. It keeps "Untitled" and, as the outline
    // below shows, is in the file as well.
    view->GetTree().EndEditLabelNow(TRUE);
    EXPECT_NE(Item("My Snippets\\Untitled"), nullptr);
    EXPECT_EQ(Outline(userFile),
              "My Snippets\n  Forms\n  Untitled\n  Comment=<!-- " + kMark +
                  " -->\n  Page Skeleton=<html>\\n<head>\\n<title>" + kMark +
                  "</title>\\n</head>\\n<body>\\n</body>\\n</html>\\n\n");

    // A snippet rename replaces the forbidden characters and is saved at once.
    Rename(Item("My Snippets\\Comment"), "a:b");
    EXPECT_NE(Item("My Snippets\\a_b"), nullptr);
    EXPECT_NE(Outline(userFile).find("  a_b=<!-- "), std::string::npos) << Outline(userFile);
    // A sibling's name in another case is refused with the message; the own name silently.
    corvane::modal::ExpectMessageBox("That name is already in use", IDOK);
    Rename(Item("My Snippets\\a_b"), "PAGE SKELETON");
    EXPECT_NE(Item("My Snippets\\a_b"), nullptr);
    Rename(Item("My Snippets\\a_b"), "a_b");
    EXPECT_TRUE(corvane::modal::VerifyAndClear());

    // After a rename the folder is sorted case-sensitively, user folders first.
    Rename(Item("My Snippets\\a_b"), "apple");
    Rename(Item("My Snippets\\Page Skeleton"), "Banana");
    // The names are chosen to tell the two orders apart: "B" is 0x42 and "a" is 0x61, so by
    // character code Banana precedes apple, whereas a sort ignoring case would put apple first.
    // Folders stay ahead of snippets whatever their names.
    view->SortAfterRename();
    EXPECT_EQ(Children(Item("My Snippets")),
              (std::vector<std::string>{"Forms", "Untitled", "Banana", "apple"}));
}

TEST_F(SnippetTab, EditedTextIsSavedAndServesTheBuilders) {
    // The builders read their page texts through the tree, by the paths of ids 9000 to 9012.
    EXPECT_EQ(std::string(corvane::builders::GetSnippetText(corvane::builders::IDS_SNIPPET_NO_MATCHES)),
              "<p>No records match the search.</p>\r\n");
    // Both ends are included, 13 ids in all. The id is added to the failure message, so a broken
    // path can be told from the others.
    for (UINT id = 9000; id <= 9012; ++id) {
        CString text;
        EXPECT_TRUE(view->GetSnippetText(id, text)) << id;
    }

    const HTREEITEM header = Item("Builder Snippets\\Search\\Form Header");
    Select({header});
    view->OnSnippetCommand(ID_SNIPPET_EDIT);
    CSnippetNew* record = view->GetRecord(header);
    ASSERT_NE(record, nullptr);
    // The record holds the link to its open editor. It is what lets a second Edit find the
    // existing window instead of opening another.
    ASSERT_NE(record->editorView, nullptr);
    CDocument* document = ActiveDocument();
    ASSERT_NE(document, nullptr);
    EXPECT_EQ(std::string(document->GetTitle()), "Builder Snippets : Search : Form Header");

    // The editor writes its text back when it saves or closes.
    corvane::shell::Editors().setSnippetText(record, "<h1>Find it</h1>");
    EXPECT_EQ(std::string(corvane::builders::GetSnippetText(corvane::builders::IDS_SNIPPET_SEARCH_HEADER)),
              "<h1>Find it</h1>");
    EXPECT_NE(Outline(buildersFile).find("Form Header=<h1>Find it</h1>"), std::string::npos);

    // The next page a builder writes takes the text edited in the tree.
    CSnippetNew* listHeader = view->GetRecord(Item("Builder Snippets\\Search\\Record List Header"));
    corvane::shell::Editors().setSnippetText(listHeader, "<h2>Products</h2>");
    TRecordsInfo records;
    CString page;
    records.WriteRecordListPage(page);
    // 19 characters are the 17 of "<h2>Products</h2>" plus CR LF. The text set above has no line
    // break, so the page writer adds the one found here.
    EXPECT_EQ(std::string(page.Left(19)), "<h2>Products</h2>\r\n");

    // Edit again activates the same editor.
    const CView* editor = record->editorView;
    view->OnSnippetCommand(ID_SNIPPET_EDIT);
    EXPECT_EQ(record->editorView, editor);
}

TEST_F(SnippetTab, NewSnippetTakesItsNameFromTheDialogAndOpensItsEditor) {
    const HTREEITEM folder = Item("My Snippets");
    Select({folder});
    corvane::modal::ExpectDialog(CNewSnippetDialog::IDD, IDCANCEL);
    // The result is true although the dialog is cancelled, so it does not tell whether a snippet
    // was made. The unchanged list of children does.
    EXPECT_TRUE(view->NewSnippet());
    EXPECT_EQ(Children(folder), (std::vector<std::string>{"Comment", "Page Skeleton"}));

    // The callback plays the user: it types the name and closes the dialog with OK. The request
    // carries its object untyped, for dialogs and drag sources alike, so it is cast to CDialog
    // first and only then down to the dialog's own class.
    corvane::modal::ExpectDialog(CNewSnippetDialog::IDD, [](const corvane::modal::Request& request) {
        auto* dialog = static_cast<CNewSnippetDialog*>(static_cast<CDialog*>(request.object));
        dialog->m_name.SetWindowText("Login");
        dialog->EndDialog(IDOK);
        return IDOK;
    });
    view->OnSnippetCommand(ID_SNIPPET_NEW);
    EXPECT_TRUE(corvane::modal::VerifyAndClear());
    const HTREEITEM made = Item("My Snippets\\Login");
    ASSERT_NE(made, nullptr);
    EXPECT_TRUE(view->GetTree().IsSelected(made));
    // The new snippet takes its sorted place between the two others rather than the end of the
    // list.
    EXPECT_EQ(Children(folder), (std::vector<std::string>{"Comment", "Login", "Page Skeleton"}));
    // The line break straight after the equals sign is part of the check: it shows that the
    // snippet was saved with an empty text.
    EXPECT_NE(Outline(userFile).find("  Login=\n"), std::string::npos) << Outline(userFile);
    ASSERT_NE(view->GetRecord(made)->editorView, nullptr);
    ASSERT_NE(ActiveDocument(), nullptr);
    EXPECT_EQ(std::string(ActiveDocument()->GetTitle()), "My Snippets : Login");
    // With the editor active a snippet may be inserted: the text editor takes it at its caret,
    // the placeholder where the selection goes.
    Select({Item("My Snippets\\Comment")});
    EXPECT_TRUE(view->IsSnippetCommandEnabled(ID_SNIPPET_INSERT));
    view->OnSnippetCommand(ID_SNIPPET_INSERT);
    auto* editor = dynamic_cast<CSyntaxColorEditView*>(view->GetRecord(made)->editorView);
    ASSERT_NE(editor, nullptr);
    // The editor was empty with nothing selected, so the placeholder is replaced by nothing. The
    // blanks on either side of it remain, which gives the two in a row.
    EXPECT_EQ(std::string(editor->GetViewText().GetString()), "<!--  -->");
}

TEST_F(SnippetTab, DoubleClicksOpenAUserSnippetWithCtrlAndLeaveFoldersAlone) {
    CDragTreeCtrl& tree = view->GetTree();
    tree.Expand(Item("My Snippets"), TVE_EXPAND);
    // With Ctrl held, as the mouse messages and the key table say.
    const auto doubleClick = [&](HTREEITEM item) {
        // The item must be scrolled into view before its rectangle is taken, or the clicks would
        // miss it. The rectangle is that of the label alone, and the point lies 4 pixels inside
        // it.
        tree.EnsureVisible(item);
        CRect label;
        tree.GetItemRect(item, &label, TRUE);
        const LPARAM at = MAKELPARAM(label.left + 4, label.CenterPoint().y);
        // Ctrl is set in the key table as well as in the message flags, so it counts whichever of
        // the two is asked. The messages then follow the order of a real double click: down, up,
        // double click, up. The key is released at the end so that it does not affect later steps.
        corvane::win::SetKeyDown(VK_CONTROL, true);
        tree.SendMessage(WM_LBUTTONDOWN, MK_LBUTTON | MK_CONTROL, at);
        tree.SendMessage(WM_LBUTTONUP, MK_CONTROL, at);
        tree.SendMessage(WM_LBUTTONDBLCLK, MK_LBUTTON | MK_CONTROL, at);
        tree.SendMessage(WM_LBUTTONUP, MK_CONTROL, at);
        corvane::win::SetKeyDown(VK_CONTROL, false);
    };
    doubleClick(Item("My Snippets"));
    EXPECT_EQ(ActiveDocument(), nullptr);
    const HTREEITEM comment = Item("My Snippets\\Comment");
    doubleClick(comment);
    ASSERT_NE(ActiveDocument(), nullptr);
    EXPECT_EQ(std::string(ActiveDocument()->GetTitle()), "My Snippets : Comment");
    EXPECT_EQ(view->GetRecord(comment)->editorView, frame->GetActiveFrame()->GetActiveView());
}

TEST_F(SnippetTab, ASnippetWhoseEditorStaysOpenIsNotDeleted) {
    const HTREEITEM comment = Item("My Snippets\\Comment");
    Select({comment});
    view->OnSnippetCommand(ID_SNIPPET_EDIT);
    CSnippetNew* record = view->GetRecord(comment);
    ASSERT_NE(record, nullptr);
    auto* document = dynamic_cast<CTextEditDocument*>(ActiveDocument());
    ASSERT_NE(document, nullptr);
    // The editor asks to save its changes, and the user cancels.
    document->SetSnippet(nullptr);
    // Cut off from its snippet and marked as modified, the document raises the save question when
    // it is to close, and the next line answers that with Cancel.
    document->SetModifiedFlag(TRUE);
    corvane::modal::ExpectMessageBox("", IDCANCEL);
    Select({comment});
    // Called directly, DeleteSelection does not ask whether to delete; that question belongs to
    // the delete broadcast and the Delete key. The one box expected here comes from the editor.
    view->DeleteSelection();
    EXPECT_TRUE(corvane::modal::VerifyAndClear());
    // Comparing the handle and then the record shows that the item was never taken out, as opposed
    // to being removed and put back.
    ASSERT_EQ(Item("My Snippets\\Comment"), comment);
    EXPECT_EQ(view->GetRecord(comment), record);
    EXPECT_NE(Outline(userFile).find("Comment="), std::string::npos);

    // Once the editor lets go, the snippet goes with it.
    document->SetModifiedFlag(FALSE);
    Select({comment});
    // No box is expected this time: an unmodified document closes without asking, and the snippet
    // is then removed from both tree and file.
    view->DeleteSelection();
    EXPECT_EQ(Item("My Snippets\\Comment"), nullptr);
    EXPECT_EQ(Outline(userFile).find("Comment="), std::string::npos);
}

TEST_F(SnippetTab, DeletionAsksFirstAndTakesEachItemOnce) {
    Select({Item("My Snippets")});
    view->NewFolder();
    Type("Outer");
    Select({Item("My Snippets\\Outer")});
    view->NewFolder();
    Type("Inner");
    const HTREEITEM outer = Item("My Snippets\\Outer");
    const HTREEITEM inner = Item("My Snippets\\Outer\\Inner");
    ASSERT_NE(inner, nullptr);

    // The workspace's delete broadcast asks; No keeps everything.
    Select({outer, inner});
    // Inner is selected together with the folder that holds it. Deleting Outer already removes
    // Inner, so the view must not go on to delete Inner through a handle that is no longer valid.
    corvane::modal::ExpectMessageBox("Are you sure you want to delete the selected snippet(s)?",
                                     IDNO);
    AfxGetBroadcast()->Broadcast(kBroadcastWorkspace6005, 0, FALSE);
    EXPECT_TRUE(corvane::modal::VerifyAndClear());
    EXPECT_EQ(Item("My Snippets\\Outer\\Inner"), inner);

    // The Delete key in the tree asks the same; Yes deletes the folder and its selected
    // subfolder once.
    view->GetTree().SetFocus();
    corvane::modal::ExpectMessageBox("Are you sure", IDYES);
    // The key message is built by hand and addressed to the tree, as the view handles Delete there
    // before normal dispatch. A true result from PreTranslateMessage means the key was consumed
    // and goes no further.
    MSG key{};
    key.hwnd = view->GetTree().GetSafeHwnd();
    key.message = WM_KEYDOWN;
    key.wParam = VK_DELETE;
    EXPECT_TRUE(view->PreTranslateMessage(&key));
    EXPECT_TRUE(corvane::modal::VerifyAndClear());
    EXPECT_EQ(Item("My Snippets\\Outer"), nullptr);
    EXPECT_EQ(Outline(userFile).find("Outer"), std::string::npos);

    // The properties window is shown what is selected: folders with their library file.
    Select({Item("My Snippets"), Item("My Snippets\\Comment")});
    CProjectItemList items;
    // The items come in tree order, so the folder is at the head and its snippet at the tail.
    ASSERT_EQ(view->GetSelectedItems(items, kProjectKindAll), 2);
    EXPECT_EQ(std::string(items.GetHead()->m_strName), "My Snippets");
    EXPECT_NE(std::string(items.GetHead()->m_strText2).find("MySnippets.xml"), std::string::npos);
    auto* snippet = dynamic_cast<CProjectItemSnippet*>(items.GetTail());
    ASSERT_NE(snippet, nullptr);
    // The item points at the tree's own record, not at a copy of it.
    EXPECT_EQ(snippet->m_pSnippet, view->GetRecord(Item("My Snippets\\Comment")));
    // The list was filled by the view, and it is handed back to the view to be released.
    view->FreeSelectedItems(items);
}

TEST_F(SnippetTab, AFailedSaveIsShownTheTreeKeepsTheChangeAndTheFileStaysWhole) {
    const std::string before = ReadFile(userFile);
    {
        // The block limits the locked folder to the rename and its message. The checks after it
        // run once the guard is gone.
        corvane::test::UnwritableFolder locked(profile + "/Corvane");
        corvane::modal::ExpectMessageBox("could not be saved", IDOK);
        Rename(Item("My Snippets\\Comment"), "Remark");
        EXPECT_TRUE(corvane::modal::VerifyAndClear());
    }
    EXPECT_NE(Item("My Snippets\\Remark"), nullptr);
    // Tree and file now differ on purpose: the tree shows Remark, while the file keeps every byte
    // it had, Comment included.
    EXPECT_EQ(ReadFile(userFile), before);
}

TEST_F(SnippetTab, CopyAndInsertGiveTheSelectedTextsWithCrLf) {
    // Selected in the reverse of their tree order, yet the text below starts with Comment. The
    // texts are joined in tree order with nothing between them.
    Select({Item("My Snippets\\Page Skeleton"), Item("My Snippets\\Comment")});
    CString text;
    ASSERT_TRUE(view->GetSelectedSnippetsText(text));
    EXPECT_EQ(std::string(text), "<!-- " + kMark + " --><html>\r\n<head>\r\n<title>" + kMark +
                                     "</title>\r\n</head>\r\n<body>\r\n</body>\r\n</html>\r\n");
    view->OnSnippetCommand(ID_SNIPPET_COPY);
    ASSERT_TRUE(::OpenClipboard(nullptr));
    HANDLE data = ::GetClipboardData(CF_TEXT);
    // The memory belongs to the clipboard, so its text is copied into a string before it is
    // unlocked and the clipboard closed. CF_TEXT ends with a zero byte, where the copy stops.
    const std::string copied = data != nullptr ? static_cast<const char*>(::GlobalLock(data)) : "";
    if (data != nullptr)
        ::GlobalUnlock(data);
    ::CloseClipboard();
    EXPECT_EQ(copied, std::string(text));

    // A tool tip shows the start of the text on one line.
    EXPECT_EQ(std::string(view->ToolTipOf(Item("My Snippets\\Page Skeleton"))),
              "<html>  <head>  <title>" + kMark + "</title>  </head>  <body>  </body>  </html>  ");
    // A folder has no text and so gets an empty tip. In the tip above, CR and LF each became a
    // blank, which accounts for the two blanks between the tags.
    EXPECT_EQ(std::string(view->ToolTipOf(Item("My Snippets"))), "");
}

TEST_F(SnippetTab, TheFindBarWalksOnFromItsLastMatchAndRemembersItsTexts) {
    CComboBox& box = view->GetFindBox();
    box.SetWindowText("search");
    view->OnFindTextChanged();
    // The Find Next button is checked right after the view has been told of the new text, before
    // any search has run.
    EXPECT_TRUE(view->GetFindButtons().IsButtonEnabled(int(ID_SNIPPET_FIND_NEXT)));
    // The search ignores case and covers folder names: "search" stops at the folder labelled
    // "Search".
    view->FindFromTop();
    ASSERT_NE(view->GetFoundItem(), nullptr);
    EXPECT_EQ(std::string(view->DisplayPathOf(view->GetFoundItem())),
              "Builder Snippets : Search");
    // Starts after the current match, so it has to land on something other than the folder found
    // first.
    view->FindNext();
    const HTREEITEM second = view->GetFoundItem();
    EXPECT_NE(second, Item("Builder Snippets\\Search"));

    // A text found only in snippet texts; the scope of one library ends the walk there.
    Select({Item("My Snippets")});
    box.SetWindowText("<title>");
    view->OnFindTextChanged();
    view->FindNext();
    EXPECT_EQ(view->GetFoundItem(), Item("My Snippets\\Page Skeleton"));
    // Page Skeleton is the last match within My Snippets. With the scope narrowed to that library,
    // the next search reports the end instead of moving on to another library or starting over.
    view->GetScopeList().SelectString(-1, "My Snippets");
    corvane::modal::ExpectMessageBox("Finished searching for \"<title>\".", IDOK);
    view->FindNext();
    EXPECT_TRUE(corvane::modal::VerifyAndClear());

    // The history is kept in the configuration, most recent first.
    CUserRegistryProfile config(63820);
    CString first;
    CString other;
    config.GetString("SnippetFindString", "String1", "", first);
    config.GetString("SnippetFindString", "String2", "", other);
    // "<title>" was searched for twice, yet "search" is in the second place: repeating a text does
    // not store it again.
    EXPECT_EQ(std::string(first), "<title>");
    EXPECT_EQ(std::string(other), "search");
}

TEST_F(SnippetTab, SnippetsAreDraggedOutAsTextAndTextDroppedInBecomesASnippetWhole) {
    // A drag out offers the selected snippets' text.
    Select({Item("My Snippets\\Comment")});
    std::string offered;
    // The callback runs in place of the mouse-driven drag loop, so the offered data can be
    // examined while the drag source still exists. Its return value is the drop effect the view
    // gets to see.
    corvane::modal::Expectation drag;
    drag.kind = corvane::modal::Kind::kDragDrop;
    drag.answer.callback = [&](const corvane::modal::Request& request) {
        const auto* source = static_cast<const COleDataSource*>(request.object);
        if (source != nullptr && source->CachedBytes(CF_TEXT) != nullptr)
            offered = source->CachedBytes(CF_TEXT)->c_str();
        // Answers as a target that took a copy, so the view has no reason to remove the dragged
        // snippet.
        return int(DROPEFFECT_COPY);
    };
    corvane::modal::Expect(drag);
    view->BeginDragOf(Item("My Snippets\\Comment"));
    EXPECT_TRUE(corvane::modal::VerifyAndClear());
    EXPECT_EQ(offered, "<!-- " + kMark + " -->");

    // Text from elsewhere, longer than the old limit, as a real Qt drop on a user folder.
    const std::string big(40000, 'x');
    CDragTreeCtrl& tree = view->GetTree();
    CRect label;
    tree.GetItemRect(Item("My Snippets"), &label, TRUE);
    QWidget* target = tree.GetClientWidget();
    // The drag events only refer to the MIME data and do not own it. It has to outlive all three
    // events and is deleted by the test after the last one.
    auto* mime = new QMimeData;
    mime->setText(QString::fromStdString(big));
    const QPointF at(label.left + 3, label.top + label.Height() / 2);
    // Qt expects enter, then move, then drop. sendEvent delivers each at once, so the move's
    // acceptance can be read on the following line and the snippet exists when the drop returns.
    // The point is in the coordinates of the widget receiving the events.
    QDragEnterEvent enter(at.toPoint(), Qt::CopyAction, mime, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(target, &enter);
    QDragMoveEvent move(at.toPoint(), Qt::CopyAction, mime, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(target, &move);
    EXPECT_TRUE(move.isAccepted());
    QDropEvent drop(at, Qt::CopyAction, mime, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(target, &drop);
    delete mime;
    const HTREEITEM made = Item("My Snippets\\Untitled");
    ASSERT_NE(made, nullptr);
    // All 40000 characters must arrive. The outline check at the end repeats this for the file,
    // once the new snippet has been named.
    EXPECT_EQ(view->GetRecord(made)->text.GetCharCount(), big.size());
    ASSERT_NE(tree.GetEditControl(), nullptr);
    Type("Big");
    EXPECT_NE(Outline(userFile).find("Big=" + big), std::string::npos);
}

TEST_F(SnippetTab, ASnippetDraggedIntoTheColouringEditorWrapsTheSelection) {
    // The context names the view class, and the child frame creates the view from it. This gives a
    // bare editor that belongs to no snippet.
    CCreateContext context;
    context.m_pNewViewClass = RUNTIME_CLASS(CSyntaxColorEditView);
    auto* child = new CMDIChildWnd;
    ASSERT_TRUE(child->Create(nullptr, "editor", WS_CHILD | WS_VISIBLE | WS_OVERLAPPEDWINDOW,
                              CRect(0, 0, 600, 400), frame, &context));
    child->InitialUpdateFrame(nullptr, TRUE);
    auto* editor = dynamic_cast<CSyntaxColorEditView*>(child->GetActiveView());
    ASSERT_NE(editor, nullptr);
    editor->SetViewText(CString("<p>hello</p>"));
    // Positions 3 up to 8 cover "hello", as "<p>" takes 0 to 2. Character 5 lies inside that
    // range, so the drop point taken from it falls on the selected text.
    editor->SetSel(3, 8);
    const CPoint inside = editor->GetRichEditCtrl().PosFromChar(5);

    Select({Item("My Snippets\\Comment")});
    corvane::modal::Expectation drag;
    drag.kind = corvane::modal::Kind::kDragDrop;
    drag.answer.callback = [&](const corvane::modal::Request& request) {
        // The callback carries out the drop on the editor itself and returns the resulting effect.
        // The offsets of 1 and 2 pixels move the point from the corner of the character into it.
        // The selected word then takes the placeholder's position: "<!-- ", "hello", " -->".
        return int(corvane::ole::DropOnto(editor->GetSafeHwnd(),
                                          static_cast<const COleDataSource*>(request.object),
                                          POINT{inside.x + 1, inside.y + 2}, MK_CONTROL,
                                          DROPEFFECT_COPY | DROPEFFECT_MOVE | DROPEFFECT_LINK));
    };
    corvane::modal::Expect(drag);
    view->BeginDragOf(Item("My Snippets\\Comment"));
    EXPECT_TRUE(corvane::modal::VerifyAndClear());
    EXPECT_EQ(std::string(editor->GetViewText().GetString()), "<p><!-- hello --></p>");
    child->DestroyWindow();
}

TEST_F(SnippetTab, DropsWithinTheTreeMoveCopyAndRefuseAFolderIntoItsOwnBranch) {
    Select({Item("My Snippets")});
    view->NewFolder();
    Type("Outer");
    const HTREEITEM outer = Item("My Snippets\\Outer");
    Select({outer});
    view->NewFolder();
    Type("Inner");
    const HTREEITEM inner = Item("My Snippets\\Outer\\Inner");
    ASSERT_NE(inner, nullptr);

    // Drags the given items onto the label of target and returns the effect the tree chose. A keys
    // value of 0 is a plain drag; MK_CONTROL asks for a copy. The drop runs inside BeginDragOf, so
    // the local variables captured by reference are still alive, and effect stays at NONE if no
    // drop takes place.
    const auto dropOn = [&](std::initializer_list<HTREEITEM> dragged, HTREEITEM target,
                            DWORD keys) {
        Select(dragged);
        CRect label;
        view->GetTree().GetItemRect(target, &label, TRUE);
        DROPEFFECT effect = DROPEFFECT_NONE;
        corvane::modal::Expectation drag;
        drag.kind = corvane::modal::Kind::kDragDrop;
        drag.answer.callback = [&](const corvane::modal::Request& request) {
            effect = corvane::ole::DropOnto(
                view->GetTree().GetSafeHwnd(), static_cast<const COleDataSource*>(request.object),
                POINT{label.left + 3, label.top + label.Height() / 2}, keys,
                DROPEFFECT_COPY | DROPEFFECT_MOVE | DROPEFFECT_LINK);
            return int(effect);
        };
        corvane::modal::Expect(drag);
        view->BeginDragOf(*dragged.begin());
        EXPECT_TRUE(corvane::modal::VerifyAndClear());
        return effect;
    };

    // A folder onto its own descendant is refused; nothing changes.
    EXPECT_EQ(dropOn({outer}, inner, 0), DROPEFFECT_NONE);
    EXPECT_EQ(Children(Item("My Snippets\\Outer")), (std::vector<std::string>{"Inner"}));
    // A user snippet moves; with Ctrl it is copied; a read-only snippet is copied.
    EXPECT_EQ(dropOn({Item("My Snippets\\Comment")}, inner, 0), DROPEFFECT_MOVE);
    EXPECT_EQ(Item("My Snippets\\Comment"), nullptr);
    EXPECT_EQ(dropOn({Item("My Snippets\\Outer\\Inner\\Comment")}, outer, MK_CONTROL),
              DROPEFFECT_COPY);
    EXPECT_EQ(dropOn({Item("Builder Snippets\\Search\\No Matches")}, outer, 0), DROPEFFECT_COPY);
    EXPECT_NE(Item("Builder Snippets\\Search\\No Matches"), nullptr);
    // The copy becomes a user snippet although its source is read-only; otherwise it could not be
    // renamed or deleted in its new place.
    EXPECT_EQ(view->GetRecord(Item("My Snippets\\Outer\\No Matches"))->type, kSnippetKindUser);
    // Dropping onto its own parent does nothing.
    EXPECT_EQ(dropOn({Item("My Snippets\\Outer\\Comment")}, outer, 0), DROPEFFECT_NONE);
    // Copying a folder beside one of its name numbers it.
    EXPECT_EQ(dropOn({inner}, outer, MK_CONTROL), DROPEFFECT_NONE);  // its own parent
    // The copy takes its contents along and keeps the name Inner, because My Snippets has no such
    // folder directly below it. The Inner inside Outer is on another level and does not clash, as
    // the outline shows both.
    EXPECT_EQ(dropOn({inner}, Item("My Snippets"), MK_CONTROL), DROPEFFECT_COPY);
    EXPECT_EQ(Outline(userFile),
              "My Snippets\n  Inner\n    Comment=<!-- " + kMark +
                  " -->\n  Outer\n    Inner\n      Comment=<!-- " + kMark +
                  " -->\n    Comment=<!-- " + kMark +
                  " -->\n    No Matches=<p>No records match the search.</p>\\n"
                  "\n  Page Skeleton=<html>\\n<head>\\n<title>" + kMark +
                  "</title>\\n</head>\\n<body>\\n</body>\\n</html>\\n\n");
}

TEST_F(SnippetTab, ColumnSnippetsFollowTheSearchActionAndLeaveNoFile) {
    // The result columns of FindProducts in the example application.
    auto model = std::make_unique<TZeltaFile>(0);
    TDataFile in;
    const std::string example = corvane::test::RepositoryFolder() + "/examples/every_action.zaf";
    const CText name(example.c_str());
    ASSERT_EQ(in.Open(&name, TDiskFile::kModeReadAll), 0);
    in.SetName(name);
    TQuerySpecificationServer factory;
    ASSERT_EQ(model->Load(&in, &factory, nullptr, false, true), 0);
    in.Close();
    TSearchSpecification* search = nullptr;
    // Walks the action tree from its root, parents before children, and ends at the first action
    // named FindProducts. If its specification were of another type the cast would give null and
    // the ASSERT below would stop the test.
    for (TActionNode* node = model->GetActionTree(); node != nullptr && search == nullptr;
         node = TActionNode::NextPreOrder(node, model->GetActionTree())) {
        if (node->specification != nullptr &&
            std::string(node->specification->GetName().GetString()) == "FindProducts")
            search = dynamic_cast<TSearchSpecification*>(node->specification);
    }
    ASSERT_NE(search, nullptr);
    // The example's search names no result columns yet: the user picks two, as in its editor.
    CSearchColumnArray picked;
    for (const char* column : {"name", "price"}) {
        TSearchColumnRec record = EmptyRecord<TSearchColumnRec>();
        strcpy(record.columnName, column);
        strcpy(record.tableName, "products");
        picked.Append(record);
    }
    search->SetSearchColumns(&picked);
    CStringList columns;
    corvane::editors::CollectSearchColumnSnippets(*search, columns);
    // Without at least one column the comparison below would hold for two empty lists, and
    // expected[0] would not exist.
    ASSERT_GT(columns.GetCount(), 0);

    const std::string userBefore = ReadFile(userFile);
    view->ClearColumnSnippets();
    view->AddColumnSnippets(columns);
    std::vector<std::string> expected;
    for (POSITION pos = columns.GetHeadPosition(); pos != nullptr;)
        expected.emplace_back(columns.GetNext(pos).GetString());
    // The column snippets keep the order of the list they were made from.
    EXPECT_EQ(Children(view->GetColumnFolder()), expected);
    const HTREEITEM first = view->GetTree().GetChildItem(view->GetColumnFolder());
    EXPECT_EQ(view->GetRecord(first)->GetText(),
              CText(ColumnSnippetText(expected[0].c_str()).GetString()));

    CStringList other;
    other.AddTail("\"name\"");
    other.AddTail("O'Brien");
    view->ClearColumnSnippets();
    view->AddColumnSnippets(other);
    // Only the new names are left: clearing has removed the columns of the earlier search before
    // these were added.
    EXPECT_EQ(Children(view->GetColumnFolder()), (std::vector<std::string>{"\"name\"", "O'Brien"}));
    // An apostrophe inside the single-quoted name would end it early, so it is written as <@SQ>:
    // O'Brien becomes 'O<@SQ>Brien'.
    EXPECT_EQ(std::string(TextOrEmpty(view->GetRecord(Item("Column Snippets\\O'Brien"))->text)),
              "<@COLUMN 'O<@SQ>Brien'>");
    EXPECT_EQ(ReadFile(userFile), userBefore);
}

// A user library with one tag snippet whose three attributes cover the cases to tell apart: NAME
// with a single value, SCOPE with two values of which the second is marked as default, and FORMAT
// with none.
constexpr char kTagLibrary[] =
    "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>\n"
    "<!DOCTYPE Cache>\n"
    "<Cache Version=\"1\">\n"
    "<SnippetFolder><SnippetFolderName>My Snippets</SnippetFolderName>"
    "<SnippetFolderType>0</SnippetFolderType>\n"
    "<Snippet><SnippetName>Variable</SnippetName><SnippetType>0</SnippetType>"
    "<SnippetID>0</SnippetID><SnippetText>&lt;@VAR&gt;</SnippetText>\n"
    "<SnippetTag><TagName>&lt;@VAR&gt;</TagName>"
    "<TagDescription>Shows the value of a variable</TagDescription>\n"
    "<TagAttributes>\n"
    "<TagAttribute><TagAttributeName>NAME</TagAttributeName>"
    "<TagAttributeValue>total</TagAttributeValue></TagAttribute>\n"
    "<TagAttribute><TagAttributeName Optional=\"true\">SCOPE</TagAttributeName>"
    "<TagAttributeValue>local</TagAttributeValue>"
    "<TagAttributeValue Default=\"true\">user</TagAttributeValue></TagAttribute>\n"
    "<TagAttribute><TagAttributeName Optional=\"true\">FORMAT</TagAttributeName>"
    "</TagAttribute>\n"
    "</TagAttributes></SnippetTag></Snippet>\n"
    "</SnippetFolder>\n"
    "</Cache>\n";

class SnippetTabWithTags : public SnippetTab {
protected:
    // Calls Begin instead of SnippetTab::SetUp, which would start the shell with the shipped
    // library.
    void SetUp() override { Begin(true, kTagLibrary); }
};

TEST_F(SnippetTabWithTags, ATagSnippetShowsItsRowsInsertsTheTagAndKeepsItWhenSaved) {
    const HTREEITEM variable = Item("My Snippets\\Variable");
    ASSERT_NE(variable, nullptr);
    Select({variable});
    auto* page = dynamic_cast<CSnippetpage*>(workspace->GetView(kWorkspaceSnippetPage));
    auto* rows = dynamic_cast<te::CSnippetAttributeRows*>(page->GetAttributeView());
    ASSERT_NE(rows, nullptr);
    EXPECT_EQ(rows->GetRowCount(), 3);
    CString name;
    CString value;
    // Rows count from 0, so row 1 is SCOPE. It shows "user", the value marked as default, although
    // "local" comes first in the library.
    ASSERT_TRUE(rows->GetRow(1, name, value));
    EXPECT_EQ(std::string(name), "SCOPE");
    EXPECT_EQ(std::string(value), "user");
    CString text;
    // For a tag snippet the text is put together from the rows, not taken from the stored
    // "<@VAR>". FORMAT has no value and is left out.
    ASSERT_TRUE(view->GetSelectedSnippetsText(text));
    // A single stored value is the row's default as the library keeps it, blank first.
    EXPECT_EQ(std::string(text), "<@VAR NAME=\" total\" SCOPE=\"user\">");

    // A rename writes the library again, tag and all.
    Rename(variable, "Var");
    // The text in the file is still the plain "<@VAR>": the values shown in the rows are not
    // written into it. The brackets list the tag with its three attributes, FORMAT included.
    EXPECT_EQ(Outline(userFile), "My Snippets\n  Var=<@VAR> [<@VAR> NAME,SCOPE,FORMAT]\n");
}

class SnippetTabWithoutColumns : public SnippetTab {
protected:
    // Starts without the column library, so the view has no folder to put column snippets into.
    void SetUp() override { Begin(false); }
};

TEST_F(SnippetTabWithoutColumns, TopLevelColumnSnippetsGoAtTheNextClear) {
    ASSERT_EQ(view->GetColumnFolder(), nullptr);
    CStringList columns;
    columns.AddTail("zeta");
    columns.AddTail("alpha");
    view->AddColumnSnippets(columns);
    EXPECT_NE(Item("zeta"), nullptr);
    // With no folder to empty, the view must itself find the column snippets among the top-level
    // items and leave the libraries beside them alone. Otherwise they would pile up with each
    // change of action.
    view->ClearColumnSnippets();
    EXPECT_EQ(Children(nullptr), (std::vector<std::string>{"Builder Snippets", "My Snippets"}));
}

TEST_F(SnippetTab, TheContextMenuCompletesTheWorkspaceEntries) {
    CRect tree;
    view->GetTree().GetWindowRect(&tree);
    // Reads the entries by position, since separators have no command to look them up by. A
    // separator has an empty text and is listed as "-".
    const auto labels = [](CMenu& menu) {
        std::vector<std::string> out;
        for (int i = 0; i < int(menu.GetMenuItemCount()); ++i) {
            CString text;
            menu.GetMenuString(UINT(i), text, MF_BYPOSITION);
            out.emplace_back(text.IsEmpty() ? "-" : text.GetString());
        }
        return out;
    };
    struct Case {
        const char* path;
        std::vector<std::string> entries;
    };
    const std::vector<Case> cases = {
        {"My Snippets",
         {"New &Folder...", "New &Snippet...", "&Delete", "-", "Rena&me", "-", "&Hide", "-",
          "P&roperties"}},
        {"My Snippets\\Comment",
         {"&Edit", "-", "&Copy", "&Insert", "&Delete", "-", "Rena&me", "-", "&Hide", "-",
          "P&roperties"}},
    };
    // The menu handed over already holds a separator and Hide, as the workspace would supply them,
    // and the view adds its entries before and after these. Delete and Rename are listed for the
    // top folder too, where the commands are disabled.
    for (const Case& c : cases) {
        Select({Item(c.path)});
        CMenu menu;
        menu.CreatePopupMenu();
        menu.AppendMenu(MF_SEPARATOR);
        menu.AppendMenu(MF_STRING, 1, "&Hide");
        view->FillContextMenu(&menu, tree.left + 5, tree.top + 5);
        EXPECT_EQ(labels(menu), c.entries) << c.path;
    }
    CMenu outside;
    outside.CreatePopupMenu();
    outside.AppendMenu(MF_SEPARATOR);
    outside.AppendMenu(MF_STRING, 1, "&Hide");
    view->FillContextMenu(&outside, tree.right + 50, tree.bottom + 50);
    // Away from the tree the view adds nothing of its own, and the leading separator goes as well,
    // since it would have nothing above it to set apart.
    EXPECT_EQ(labels(outside), (std::vector<std::string>{"&Hide"}));
}

}  // namespace
