// The External action editor on the External, Apple-event and Java actions of a real application
// file: the pane of each action's kind, values and parameters carried across a change of kind,
// each change in the action and the tree's Details column at once, typing limits, edits that save
// into a well-formed file and read back equal, and editors opened and closed unchanged that leave
// the file byte for byte.

#include "studio/editors/external_editor.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <QTest>
#include <memory>
#include <string>
#include <vector>

#include "model/action_harness.h"
#include "model/external_actions.h"
#include "model/java_action.h"
#include "model/property_search.h"
#include "platform/win32/messages.h"
#include "studio/editors/core/editor_records.h"
#include "studio/editors/editor_frames.h"
#include "studio/editors/window_probes.h"
#include "support/text_string.h"

namespace {

using corvane::test::Str;
using ExternalWindow = CExternalActionWindow;

// Drives the External editor with keystrokes, clicks and window messages on a copy of an example
// file, then compares what the panes show with the action's specification, the tree's Details
// column and the saved file. SetUp must have opened the copy before Item() or OpenAs() can find
// anything. Changing the type can give the item a specification of another class, so tests fetch
// it again with GetSpecification() after ChooseType instead of keeping an earlier pointer.
class ExternalEditor : public EditorFramesStudio {
protected:
    void SetUp() override {
        EditorFramesStudio::SetUp();
        path = CopyExample("every_action.zaf", "external.zaf");
        // Read before the studio opens the copy, so later comparisons are against bytes that
        // nothing has loaded or saved.
        original = corvane::test::ReadFile(path);
        Open(path);
        // Open() reports a missing window with EXPECT and carries on; the fatal check here keeps
        // the test body from running and using a null window.
        ASSERT_NE(window, nullptr);
    }

    // Picks a type as a user would. The index is one of the pane constants, since the combo box
    // lists the types in pane order.
    static void ChooseType(ExternalWindow& editor, int index) {
        auto* box = static_cast<CComboBox*>(editor.GetDlgItem(ExternalWindow::IDC_TYPE));
        box->SetCurSel(index);
        // SetCurSel does not notify the parent, so the selection change is sent by hand; without
        // it the box would show the new type while the editor kept the old pane and action.
        editor.SendMessage(WM_COMMAND, MAKEWPARAM(ExternalWindow::IDC_TYPE, CBN_SELCHANGE),
                           reinterpret_cast<LPARAM>(box->GetSafeHwnd()));
        corvane::win::PumpMessages();
    }
    // Keys typed into an edit of a pane, replacing its text.
    static void Type(CWnd& pane, UINT id, const char* keys) {
        CWnd* edit = pane.GetDlgItem(static_cast<int>(id));
        // A fatal assertion in a helper returns from the helper alone; the calling test goes on
        // and fails at its next check.
        ASSERT_NE(edit, nullptr);
        edit->SetFocus();
        // Selects the whole text so that Delete empties the edit first; the result then holds
        // nothing of the old value, even when the keys are an empty string.
        edit->SendMessage(EM_SETSEL, 0, -1);
        QTest::keyClick(edit->GetWidget(), Qt::Key_Delete);
        QTest::keyClicks(edit->GetWidget(), QString::fromLatin1(keys));
        corvane::win::PumpMessages();
    }
    // A row added to the pane's grid and its cells typed as the user does.
    static void AddRow(CExternalActionView& pane, const char* name, const char* value) {
        // Pass a null name for the library and Java panes, whose first column shows a row number
        // and whose first editable cell is the value. The value's cell is left open on return:
        // callers see the value in the action without ending the edit, which shows that typing
        // alone carries it there.
        CExternalActionListCtrl* grid = pane.GetListCtrl();
        ASSERT_NE(grid, nullptr);
        grid->SetFocus();
        // The new row's first editable cell is open.
        grid->InsertNewRow();
        const int row = grid->GetItemCount() - 1;
        if (name != nullptr) {
            QTest::keyClicks(grid->m_editor.GetWidget(), name);
            // The name has to be committed before the value's cell, column 1, can be opened in the
            // same row.
            grid->EndEdit(TRUE);
            ASSERT_TRUE(grid->BeginEdit(row, 1));
        }
        QTest::keyClicks(grid->m_editor.GetWidget(), value);
        corvane::win::PumpMessages();
    }
    // Reads the text the grid shows, which can differ from what the action stores; Parameters()
    // gives the stored side.
    static std::vector<std::string> Rows(CExternalActionView& pane, int column) {
        std::vector<std::string> rows;
        CExternalActionListCtrl* grid = pane.GetListCtrl();
        for (int row = 0; row < grid->GetItemCount(); ++row)
            rows.emplace_back(grid->GetItemText(row, column));
        return rows;
    }
    std::string Details(CActionItem* item) {
        return std::string(Tree().GetItemText(item->GetTreeEntry(1), 2));
    }
    // The name and value pairs stored in an external action. A null or a specification of another
    // class, such as a Java action, gives an empty list, because the loop tests the cast before it
    // asks for a count.
    static std::vector<std::pair<std::string, std::string>> Parameters(TQuerySpecification* spec) {
        std::vector<std::pair<std::string, std::string>> out;
        auto* external = dynamic_cast<TExternalQuerySpecification*>(spec);
        for (uint32_t i = 0; external != nullptr && i < external->Parameters().GetCount(); ++i)
            out.emplace_back(Str(external->Parameters().GetRecord(i).first),
                             Str(external->Parameters().GetRecord(i).second));
        return out;
    }

    // The working copy in the test's folder, which Save() overwrites; the example itself is never
    // written.
    std::string path;
    std::string original;
};

using Pairs = std::vector<std::pair<std::string, std::string>>;
using Strings = std::vector<std::string>;

// Each pane constant serves three times here: as index into the array of panes, as the one pane
// expected visible and enabled, and as the combo box's selection. Reordering the constants, the
// array or the box's entries alone breaks the match.
TEST_F(ExternalEditor, EachActionShowsThePaneOfItsKindAlone) {
    const struct {
        const char* action;
        int pane;
    } cases[] = {
        {"RunCommand", corvane::editors::kExternalCommandPane},
        // Stored as an Apple event of the library-call class: the event decides.
        {"CallLibrary", corvane::editors::kExternalCommandPane},
        {"RunJava", corvane::editors::kExternalJavaPane},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.action);
        ExternalWindow* editor = OpenAs<ExternalWindow>(Item(c.action));
        ASSERT_NE(editor, nullptr);
        CExternalActionView* panes[] = {&editor->GetDllPane(), &editor->GetCommandPane(),
                                        &editor->GetJavaPane()};
        EXPECT_EQ(editor->GetCurrentPane(), panes[c.pane]);
        for (int i = 0; i < 3; ++i) {
            EXPECT_EQ(panes[i]->IsWindowVisible() != FALSE, i == c.pane) << i;
            EXPECT_EQ(panes[i]->IsWindowEnabled() != FALSE, i == c.pane) << i;
        }
        EXPECT_EQ(
            static_cast<CComboBox*>(editor->GetDlgItem(ExternalWindow::IDC_TYPE))->GetCurSel(),
            c.pane);
        Close(editor);
    }
    // Showing an action must not write to it: the document stays unmodified and saving reproduces
    // the file exactly.
    EXPECT_FALSE(document->IsModified());
    EXPECT_EQ(Save(path), original);
}

// Typed in one pane, the target and the parameters are there in the next; each change is in the
// action and the Details column at once.
TEST_F(ExternalEditor, PaneSwitchesKeepTargetAndParameters) {
    CActionItem* item = Item("RunCommand");
    ExternalWindow* editor = OpenAs<ExternalWindow>(item);
    ASSERT_NE(editor, nullptr);
    CExternalUnixView& command = editor->GetCommandPane();
    Type(command, CExternalUnixView::IDC_COMMAND, "/bin/echo hi");
    // Leaving the edit puts its text into the pane's value.
    command.GetListCtrl()->SetFocus();
    corvane::win::PumpMessages();
    EXPECT_EQ(std::string(command.m_strTarget), "/bin/echo hi");
    // The value reached the specification without the editor being closed or the document saved.
    EXPECT_EQ(
        Str(dynamic_cast<TExternalQuerySpecification*>(item->GetSpecification())->GetTarget()),
        "/bin/echo hi");
    EXPECT_EQ(Details(item), "/bin/echo hi");
    AddRow(command, "LANG", "C");
    EXPECT_EQ(Rows(command, 0), Strings{"LANG"});
    EXPECT_EQ(Parameters(item->GetSpecification()), (Pairs{{"LANG", "C"}}));
    // Still an Apple event: its keywords are 4 characters.
    AddRow(command, "VERBOSE", "1");
    // "LANG" has exactly four characters and passes whole, while "VERBOSE" is stored as "VERB".
    // The grid keeps the full name, which is why it can come back after the change of kind below.
    EXPECT_EQ(Parameters(item->GetSpecification()), (Pairs{{"LANG", "C"}, {"VERB", "1"}}));
    EXPECT_TRUE(document->IsModified());

    ChooseType(*editor, corvane::editors::kExternalDllPane);
    CExternalWinView& dll = editor->GetDllPane();
    EXPECT_TRUE(dll.IsWindowVisible());
    EXPECT_FALSE(command.IsWindowVisible());
    EXPECT_EQ(WindowText(dll.GetDlgItem(CExternalWinView::IDC_DLL)), "/bin/echo hi");
    // The library pane numbers its rows in place of the names. The names are still carried along,
    // as the return to the command pane shows.
    EXPECT_EQ(Rows(dll, 0), (Strings{"1", "2"}));
    EXPECT_EQ(Rows(dll, 1), (Strings{"C", "1"}));
    // Fetched anew, since the item now holds a specification of the library class.
    auto* library = dynamic_cast<TNTQuerySpecification*>(item->GetSpecification());
    ASSERT_NE(library, nullptr);
    EXPECT_EQ(library->GetKind(), kKindExternalDLL);
    EXPECT_EQ(library->GetExternalKind(), kExternalLibraryCall);

    Type(dll, CExternalWinView::IDC_DLL, "libm.so");
    EXPECT_EQ(Details(item), "libm.so");
    ChooseType(*editor, corvane::editors::kExternalCommandPane);
    EXPECT_EQ(WindowText(command.GetDlgItem(CExternalUnixView::IDC_COMMAND)), "libm.so");
    // Made a command line, the names go as typed.
    EXPECT_EQ(Rows(command, 0), (Strings{"LANG", "VERBOSE"}));
    // Coming back to the command pane does not bring back the Apple event the action started as:
    // it is now a command line, so "VERBOSE" is no longer cut to four characters.
    auto* line = dynamic_cast<TExternalQuerySpecification*>(item->GetSpecification());
    ASSERT_NE(line, nullptr);
    EXPECT_EQ(line->GetExternalKind(), kExternalCommandLine);
    EXPECT_EQ(Parameters(line), (Pairs{{"LANG", "C"}, {"VERBOSE", "1"}}));

    ChooseType(*editor, corvane::editors::kExternalJavaPane);
    CExternalJavaView& java = editor->GetJavaPane();
    // The target, whichever pane it was typed in, becomes the Java pane's path, and the values
    // become its arguments.
    EXPECT_EQ(WindowText(java.GetDlgItem(CExternalJavaView::IDC_PATH)), "libm.so");
    EXPECT_EQ(Rows(java, 1), (Strings{"C", "1"}));
    EXPECT_EQ(Details(item), "Java");
    auto* call = dynamic_cast<TJavaQuerySpecification*>(item->GetSpecification());
    ASSERT_NE(call, nullptr);
    // The action keeps its name although its specification has changed class twice over.
    EXPECT_EQ(Str(call->GetName()), "RunCommand");
    Close(editor);
}

TEST_F(ExternalEditor, JavaFieldsReachTheActionAndTakeNoMoreThanTheirLimits) {
    CActionItem* item = Item("RunJava");
    ExternalWindow* editor = OpenAs<ExternalWindow>(item);
    ASSERT_NE(editor, nullptr);
    CExternalJavaView& java = editor->GetJavaPane();
    EXPECT_EQ(WindowText(java.GetDlgItem(CExternalJavaView::IDC_SERVER)), "localhost");
    EXPECT_EQ(java.IsDlgButtonChecked(CExternalJavaView::IDC_CLASS), BST_CHECKED);
    EXPECT_FALSE(document->IsModified());
    // The class already chosen, clicked again, still marks the action.
    QTest::mouseClick(java.GetDlgItem(CExternalJavaView::IDC_CLASS)->GetWidget(), Qt::LeftButton);
    corvane::win::PumpMessages();
    EXPECT_TRUE(document->IsModified());
    Type(java, CExternalJavaView::IDC_PORT, "12345678901234567890");
    // This pointer is used through the rest of the test, which works because the edits that follow
    // change the Java action in place and none of them changes its kind.
    auto* call = dynamic_cast<TJavaQuerySpecification*>(item->GetSpecification());
    ASSERT_NE(call, nullptr);
    // Twenty digits were typed and the first sixteen are kept; the port is held as text, so the
    // limit counts characters and not a numeric range.
    EXPECT_EQ(Str(call->port), "1234567890123456");
    QTest::mouseClick(java.GetDlgItem(CExternalJavaView::IDC_BEAN)->GetWidget(), Qt::LeftButton);
    corvane::win::PumpMessages();
    EXPECT_EQ(call->type, kJavaTypeBean);
    AddRow(java, nullptr, "<@ARG x>");
    EXPECT_EQ(Rows(java, 0), Strings{"1"});
    // Fatal, so that the argument is not read by index from an empty list.
    ASSERT_EQ(call->GetArgumentCount(), 1u);
    EXPECT_EQ(Str(call->GetArgument(0)), "<@ARG x>");
    Close(editor);
}

// Find starts where the user was: the server before any field had the focus, the argument row
// in the grid; a replacement found in an argument rewrites that row's value.
TEST_F(ExternalEditor, FindAndReplaceFollowTheFocusedField) {
    CActionItem* item = Item("RunJava");
    ExternalWindow* editor = OpenAs<ExternalWindow>(item);
    ASSERT_NE(editor, nullptr);
    CExternalJavaView& java = editor->GetJavaPane();
    CActionMatch match;
    // FALSE asks for the place where the user is; TRUE, used further down, asks for the start of
    // the action whatever has the focus.
    ASSERT_TRUE(editor->GetFindStart(match, FALSE));
    EXPECT_EQ(match.GetPropertyId(), TJavaQuerySpecification::kPropertyHost);
    EXPECT_EQ(match.GetStart(), 0);

    Type(java, CExternalJavaView::IDC_PATH, "shop.Reports");
    // Puts the caret after "shop.", five characters in, so the search is expected to start at 5 in
    // the class name.
    java.GetDlgItem(CExternalJavaView::IDC_PATH)->SendMessage(EM_SETSEL, 5, 5);
    ASSERT_TRUE(editor->GetFindStart(match, FALSE));
    EXPECT_EQ(match.GetPropertyId(), TJavaQuerySpecification::kPropertyClassName);
    EXPECT_EQ(match.GetStart(), 5);

    AddRow(java, nullptr, "first");
    AddRow(java, nullptr, "second");
    // Commits the open cell of the second row. The focus stays with the grid, so the search starts
    // at item 1, counted from zero.
    java.GetListCtrl()->EndEdit(TRUE);
    corvane::win::PumpMessages();
    ASSERT_TRUE(editor->GetFindStart(match, FALSE));
    EXPECT_EQ(match.GetPropertyId(), TJavaQuerySpecification::kPropertyArgument);
    EXPECT_EQ(match.GetItem(), 1);
    ASSERT_TRUE(editor->GetFindStart(match, TRUE));
    EXPECT_EQ(match.GetPropertyId(), TJavaQuerySpecification::kPropertyHost);

    // Points the match at the first row while the user is in the second: the replacement has to
    // follow the match and not the focus.
    match.SetLocation(TJavaQuerySpecification::kPropertyArgument, 0);
    editor->ReplaceMatch(match, 0, "replaced");
    EXPECT_EQ(Rows(java, 1), (Strings{"replaced", "second"}));
    Close(editor);
    auto* call = dynamic_cast<TJavaQuerySpecification*>(item->GetSpecification());
    ASSERT_NE(call, nullptr);
    EXPECT_EQ(Str(call->className), "shop.Reports");
    ASSERT_EQ(call->GetArgumentCount(), 2u);
    EXPECT_EQ(Str(call->GetArgument(0)), "replaced");
    EXPECT_EQ(Str(call->GetArgument(1)), "second");
}

// Edits one action of each kind, saves once, and checks the result three ways: as XML, through
// storage's own loader, and in the editor after reopening.
TEST_F(ExternalEditor, EditsSaveWellFormedAndReadBackEqual) {
    ExternalWindow* editor = OpenAs<ExternalWindow>(Item("CallLibrary"));
    ASSERT_NE(editor, nullptr);
    ChooseType(*editor, corvane::editors::kExternalDllPane);
    // These characters have a meaning in XML: a bare < or & would break the file, and the "]]>"
    // added below would end a CDATA section early.
    Type(editor->GetDllPane(), CExternalWinView::IDC_DLL, "lib<shop> & co.so");
    AddRow(editor->GetDllPane(), nullptr, "a&b");
    AddRow(editor->GetDllPane(), nullptr, "]]>");
    Close(editor);
    editor = OpenAs<ExternalWindow>(Item("RunJava"));
    ASSERT_NE(editor, nullptr);
    Type(editor->GetJavaPane(), CExternalJavaView::IDC_SERVER, "java.example");
    AddRow(editor->GetJavaPane(), nullptr, "one");
    Close(editor);
    editor = OpenAs<ExternalWindow>(Item("RunCommand"));
    ASSERT_NE(editor, nullptr);
    // The command pane is already showing, but choosing its type again is not idle: it turns the
    // stored Apple event into a command line, which the kind read back below confirms.
    ChooseType(*editor, corvane::editors::kExternalCommandPane);
    AddRow(editor->GetCommandPane(), "HOME", "/tmp");
    Close(editor);

    const std::string saved = Save(path);
    EXPECT_EQ(modeltest::RunXmllint(saved), 0);
    std::unique_ptr<TZeltaFile> model = Read(path);
    auto* library = dynamic_cast<TNTQuerySpecification*>(FindAction(*model, "CallLibrary"));
    ASSERT_NE(library, nullptr);
    EXPECT_EQ(library->GetExternalKind(), kExternalLibraryCall);
    EXPECT_EQ(Str(library->GetTarget()), "lib<shop> & co.so");
    // Rows added in the library pane have no names, so both pairs are saved with an empty first
    // part.
    EXPECT_EQ(Parameters(library), (Pairs{{"", "a&b"}, {"", "]]>"}}));
    CText comments;
    // The comment was never touched in the editor and must survive the change from Apple event to
    // library call.
    library->GetComments(comments);
    EXPECT_EQ(Str(comments), "Calls a library function");
    auto* java = dynamic_cast<TJavaQuerySpecification*>(FindAction(*model, "RunJava"));
    ASSERT_NE(java, nullptr);
    EXPECT_EQ(Str(java->host), "java.example");
    // Only the server and an argument were edited; the port and class name must come back as the
    // example had them.
    EXPECT_EQ(Str(java->port), "8100");
    EXPECT_EQ(Str(java->className), "shop.Report");
    ASSERT_EQ(java->GetArgumentCount(), 1u);
    EXPECT_EQ(Str(java->GetArgument(0)), "one");
    auto* line = dynamic_cast<TExternalQuerySpecification*>(FindAction(*model, "RunCommand"));
    ASSERT_NE(line, nullptr);
    EXPECT_EQ(line->GetKind(), kKindExternal);
    EXPECT_EQ(line->GetExternalKind(), kExternalCommandLine);
    EXPECT_EQ(Str(line->GetTarget()), "/usr/bin/logger");
    EXPECT_EQ(Parameters(line), (Pairs{{"HOME", "/tmp"}}));

    // Shown again from the saved file, the library call is in its own pane with its values.
    document->OnCloseDocument();
    // Open() replaces the document and window members, so the item and the editor are looked up
    // again; pointers taken before the close are of no use.
    Open(path);
    editor = OpenAs<ExternalWindow>(Item("CallLibrary"));
    ASSERT_NE(editor, nullptr);
    // Before the edit this action opened in the command pane; saved as a library call, it now
    // opens in the library pane.
    EXPECT_EQ(editor->GetCurrentPane(), &editor->GetDllPane());
    EXPECT_EQ(Rows(editor->GetDllPane(), 1), (Strings{"a&b", "]]>"}));
    Close(editor);
    EXPECT_FALSE(document->IsModified());
}

// A file that may not be written makes every control of every pane read-only, and back.
TEST_F(ExternalEditor, AReadOnlyFileDisablesTheTypeAndEveryPane) {
    ExternalWindow* editor = OpenAs<ExternalWindow>(Item("RunJava"));
    ASSERT_NE(editor, nullptr);
    // Controls of the two hidden panes are listed too. Those panes are themselves disabled, but
    // IsWindowEnabled answers for the control's own state, so their controls are still expected
    // enabled when the file can be written.
    const std::vector<std::pair<CWnd*, UINT>> controls = {
        {editor, ExternalWindow::IDC_TYPE},
        {&editor->GetDllPane(), CExternalWinView::IDC_DLL},
        {&editor->GetDllPane(), CExternalActionView::IDC_GRID},
        {&editor->GetCommandPane(), CExternalUnixView::IDC_COMMAND},
        {&editor->GetJavaPane(), CExternalJavaView::IDC_PORT},
        {&editor->GetJavaPane(), CExternalJavaView::IDC_BEAN},
        {&editor->GetJavaPane(), CExternalActionView::IDC_GRID},
    };
    // Read-only comes first, so the second pass proves that the controls come back and leaves the
    // file writable.
    for (mode_t mode : {mode_t(0444), mode_t(0644)}) {
        ASSERT_EQ(::chmod(path.c_str(), mode), 0);
        // The mode was changed outside the studio, so the document has to look at the file again
        // before the editor is refreshed from it.
        document->UpdateFileStamp();
        editor->RefreshEditable(TRUE);
        for (const auto& [parent, id] : controls)
            EXPECT_EQ(parent->GetDlgItem(static_cast<int>(id))->IsWindowEnabled() != FALSE,
                      mode == 0644)
                << id << " " << std::oct << mode;
    }
    Close(editor);
}

// The limits hold typing back only: a longer stored command is written back whole.
TEST_F(ExternalEditor, AStoredTargetLongerThanItsLimitIsKeptWhole) {
    CActionItem* item = Item("RunCommand");
    const std::string command(CExternalUnixView::kTargetLimit + 40, 'c');
    // Set directly on the action, past the edit and its limit, as a loaded file could do.
    dynamic_cast<TExternalQuerySpecification*>(item->GetSpecification())
        ->SetTarget(CText(command.c_str()));
    ExternalWindow* editor = OpenAs<ExternalWindow>(item);
    ASSERT_NE(editor, nullptr);
    // Adding a row makes the pane write the action back, target included. Had the edit cut the
    // text on loading, the stored command would come out 40 characters short.
    AddRow(editor->GetCommandPane(), "A", "1");
    Close(editor);
    auto* written = dynamic_cast<TExternalQuerySpecification*>(item->GetSpecification());
    ASSERT_NE(written, nullptr);
    EXPECT_EQ(Str(written->GetTarget()), command);
    EXPECT_EQ(Parameters(written), (Pairs{{"A", "1"}}));
}

// Each action is opened both ways, first as its frame editor and then as the editor beside the
// markup pane's tree, because either could write something while loading.
TEST_F(ExternalEditor, EditorsClosedUnchangedLeaveTheFileByteForByte) {
    for (const char* action : {"RunCommand", "CallLibrary", "RunJava"}) {
        Close(OpenAs<ExternalWindow>(Item(action)));
        Close(OpenAs<ExternalWindow>(Item(action), true));
    }
    EXPECT_FALSE(document->IsModified());
    EXPECT_EQ(Save(path), original);
}

// Opened as the tree opens it, in a frame that shows after the editor made its controls, the
// action's pane is on the screen.
TEST_F(ExternalEditor, TheTreeOpensItWithItsPaneShown) {
    CActionItem* item = Item("RunJava");
    // Takes the studio's own route instead of the fixture's OpenEditor(), so the editor has to be
    // asked from the item afterwards.
    window->OpenItemEditor(item);
    corvane::win::PumpMessages();
    auto* editor = dynamic_cast<ExternalWindow*>(item->GetFrameEditor());
    ASSERT_NE(editor, nullptr);
    EXPECT_TRUE(editor->GetDlgItem(ExternalWindow::IDC_TYPE)->IsWindowVisible());
    EXPECT_TRUE(editor->GetJavaPane().IsWindowVisible());
    // IsWindowVisible is true only when every parent is visible too, so this one check covers the
    // edit, its pane and the frame around them.
    EXPECT_TRUE(editor->GetJavaPane().GetDlgItem(CExternalJavaView::IDC_PATH)->IsWindowVisible());
    EXPECT_FALSE(editor->GetDllPane().IsWindowVisible());
}

}  // namespace
