// A class file's methods view beside its Actions view, over a copy of examples/two_classes.zcf:
// new methods, renames by a slow second click and by keys, deleting, the fixed rows of the
// constructor and destructor, the command states, and the edited file saved and read again.

#include "studio/editors/zcf_methods_view.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QProcess>
#include <QTest>

#include <string>
#include <vector>

#include "model/property_search.h"
#include "model/query_specification.h"
#include "platform/afx/doc_template.h"
#include "platform/afx/menu.h"
#include "platform/afx/splitter_wnd.h"
#include "platform/afx/view.h"
#include "platform/win32/message_box.h"
#include "platform/win32/messages.h"
#include "storage/class_definitions.h"
#include "studio/controls/grids/assign_grid.h"
#include "studio/editors/editors_fixture.h"
#include "studio/editors/zcf_action_view.h"
#include "studio/editors/zcf_document.h"
#include "studio/editors/zcf_frames.h"
#include "studio/services/application_services.h"
#include "studio/services/broadcast.h"

// The method windows' view is not in the studio yet: the windows show this.
class CMethodsViewStandIn : public CView {
    // Supplies the RUNTIME_CLASS that the document template in the double click test uses to
    // create this view by itself.
    DECLARE_DYNCREATE(CMethodsViewStandIn)
public:
    // CView leaves OnDraw pure virtual, so without this empty override the class could not be
    // instantiated.
    void OnDraw(CDC*) override {}
};
IMPLEMENT_DYNCREATE(CMethodsViewStandIn, CView)

// The methods view on the left, the class file's Actions view on the right.
class CMethodsBesideActionsFrame : public CMDIChildZCFDocWnd {
protected:
    // The splitter has to exist before its panes can be created, and the && chain stops at the
    // first failure, so a half-built frame reports that its creation failed. Both panes get the
    // same context, which is how both views end up attached to one document.
    BOOL OnCreateClient(LPCREATESTRUCT, CCreateContext* pContext) override {
        return m_split.CreateStatic(this, 1, 2) &&
               m_split.CreateView(0, 0, RUNTIME_CLASS(CZCFMethodsView), CSize(180, 300),
                                  pContext) &&
               m_split.CreateView(0, 1, RUNTIME_CLASS(CZCFActionView), CSize(300, 300), pContext);
    }
    CSplitterWnd m_split;
};

namespace {

namespace ed = corvane::editors;

// The two answers in the delete test are registered under this exact text, so a change to the
// question's wording has to be made here as well.
constexpr char kDeleteQuestion[] = "Are you sure you want to delete the selected method(s)?";

// Each test gets its own copy of the example, loaded into a document made by hand instead of by a
// template. Tests drive the list with real mouse and key events, then compare the rows, the class
// definition and the Actions view, which must all agree.
class ZcfMethodsView : public EditorsStudio {
protected:
    void SetUp() override {
        EditorsStudio::SetUp();
        // The tests modify and save the file, so they work on a copy and leave the example as it
        // was.
        path = CopyExample("two_classes.zcf", "cart.zcf");
        classFile = new CZCFDocument;
        ASSERT_TRUE(classFile->OnOpenDocument(path.c_str()));
        // FALSE keeps the temporary path out of the recent file list.
        classFile->SetPathName(path.c_str(), FALSE);
        view = Host(classFile);
        ASSERT_NE(view, nullptr);
        ASSERT_NE(classFile->GetActionView(), nullptr);
        corvane::win::PumpMessages();
    }
    // The document's methods view, in a frame of its own beside the Actions view.
    CZCFMethodsView* Host(CZCFDocument* document) {
        // Only the document is filled in, because the frame names the two view classes itself.
        CCreateContext context;
        context.m_pCurrentDoc = document;
        auto* child = new CMethodsBesideActionsFrame;
        EXPECT_TRUE(child->Create(nullptr, "class file",
                                  WS_CHILD | WS_VISIBLE | WS_OVERLAPPEDWINDOW,
                                  CRect(10, 10, 600, 420), frame, &context));
        // Sends the first OnInitialUpdate to the views, so it has to follow Create, which made
        // them.
        child->InitialUpdateFrame(document, TRUE);
        // GetNextView returns the view at pos and moves pos on. The cast skips the Actions view,
        // which belongs to the same document. Null comes back when the frame built no methods
        // view, and callers assert on that.
        for (POSITION pos = document->GetFirstViewPosition(); pos != nullptr;) {
            if (auto* found = dynamic_cast<CZCFMethodsView*>(document->GetNextView(pos)))
                return found;
        }
        return nullptr;
    }
    void TearDown() override {
        // The pointer is still null when the base SetUp failed early. The document is closed
        // before the base class tears down the main frame that its window lives in.
        if (classFile != nullptr)
            classFile->OnCloseDocument();
        // The scope table is shared by the whole program and selecting a method switches it, so it
        // is put back for the next test.
        corvane::controls::UseClassMethodScopeTable(FALSE);
        EditorsStudio::TearDown();
    }

    CZCFMethodTreeCtrl& List() { return view->GetTreeCtrl(); }
    // Read from the list itself, with the two fixed rows included: the example gives four rows
    // here but two names from Methods().
    std::vector<std::string> Rows() {
        std::vector<std::string> rows;
        for (const CString& name : List().RowNames())
            rows.push_back(name.GetString());
        return rows;
    }
    // The class's ordinary methods, in order.
    std::vector<std::string> Methods() {
        // Read from the document's definitions, not from the list, so a test that checks both
        // notices a rename or deletion that reached just one of them.
        std::vector<std::string> names;
        for (const TMethodDef& method : *classFile->GetMethodList())
            names.push_back(method.name.GetString());
        return names;
    }
    std::string Shown() { return classFile->GetActionView()->GetShownMethod().GetString(); }

    // Finds the middle of a row's text in the coordinates Qt's mouse functions expect. The
    // rectangle is in the list's client coordinates, so the point goes to the screen and from
    // there into the widget that receives the click.
    QPoint LabelPoint(const char* name) {
        CRect label;
        EXPECT_TRUE(List().GetItemRect(view->FindItemByName(name), TVXIR_LABEL, &label));
        CPoint centre = label.CenterPoint();
        List().ClientToScreen(&centre);
        return List().GetClientWidget()->mapFromGlobal(QPoint(centre.x, centre.y));
    }
    void Click(const char* name) {
        QTest::mouseClick(List().GetClientWidget(), Qt::LeftButton, Qt::NoModifier,
                          LabelPoint(name));
        QApplication::processEvents();
    }
    // The key goes to whichever widget has the focus: the list normally, the rename editor while
    // it is open. That is why the same Return key can commit a name. The assertion leaves just
    // this helper, and the test itself runs on.
    void Key(int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
        QWidget* focus = QApplication::focusWidget();
        ASSERT_NE(focus, nullptr);
        QTest::keyClick(focus, Qt::Key(key), modifiers);
        QApplication::processEvents();
    }
    // A plain click replaces an earlier multiple selection, so exactly one row must remain
    // selected.
    void Select(const char* name) {
        Click(name);
        ASSERT_EQ(List().GetSelectedCount(), 1u);
    }
    // Replaces the open editor's text as typing does.
    void Type(const char* text) {
        ASSERT_TRUE(List().IsRenameEditorShown());
        // Selects the whole text, so the first typed character replaces the old name instead of
        // being added to it.
        List().GetRenameEditor().SetSel(0, -1);
        QTest::keyClicks(List().GetRenameEditor().GetWidget(), text);
        QApplication::processEvents();
    }
    // Longer than the double click time, with 80 ms to spare: a setting of 500 gives 580. After
    // this wait a new click counts as a separate one, and a rename that was held back for a
    // possible double click has had time to start.
    static int Wait() { return static_cast<int>(::GetDoubleClickTime()) + 80; }
    // The commands the list's context menu shows grayed, in menu order.
    std::vector<UINT> ContextMenuGrayed() {
        // The menu is modal, so its expectation is registered before the message that opens it.
        // The callback runs while the menu is up and fills this vector through its reference
        // capture.
        std::vector<UINT> grayed;
        corvane::modal::Expect(
            {corvane::modal::Kind::kPopupMenu,
             0,
             "New Method",
             {0, {}, 0, {}, 0, [&](const corvane::modal::Request& request) {
                  auto* menu = static_cast<CMenu*>(request.object);
                  for (UINT i = 0; i < menu->GetMenuItemCount(); ++i) {
                      const UINT id = menu->GetMenuItemID(int(i));
                      // Separators have the id 0 and are skipped.
                      if (id != 0 && (menu->GetMenuState(id, MF_BYCOMMAND) & MF_GRAYED) != 0)
                          grayed.push_back(id);
                  }
                  return 0;
              }}});
        // The menu is asked for over the first selected row, so callers select a row beforehand.
        CRect row;
        List().GetItemRect(List().GetFirstSelectedItem(), TVXIR_LABEL, &row);
        CPoint point = row.CenterPoint();
        List().ClientToScreen(&point);
        // WM_CONTEXTMENU carries screen coordinates, hence the conversion just above.
        view->SendMessage(WM_CONTEXTMENU, reinterpret_cast<WPARAM>(List().GetSafeHwnd()),
                          MAKELPARAM(point.x, point.y));
        // Fails when no menu came up. Without this check an empty result would look like a menu
        // with nothing grayed.
        EXPECT_TRUE(corvane::modal::VerifyAndClear());
        return grayed;
    }
    // Sends the command straight to the view's handlers without asking for its update state, so it
    // also reaches a command that the menu would show grayed. The result is nonzero when a handler
    // took it.
    int Command(UINT id) { return view->OnCmdMsg(id, CN_COMMAND, nullptr, nullptr); }

    std::string path;
    // Starts as null so that TearDown can tell whether SetUp got as far as making the document.
    CZCFDocument* classFile = nullptr;
    CZCFMethodsView* view = nullptr;
};

TEST_F(ZcfMethodsView, ShowsTheFixedRowsThenTheMethodsAndNewMethodsGetFreeNames) {
    EXPECT_EQ(Rows(), (std::vector<std::string>{"On_Create", "On_Destroy", "Add", "Total"}));
    EXPECT_EQ(List().GetCurrentItem(), view->FindItemByName("On_Create"));
    CString name;
    // The index counts from 0 but the result counts from 1, so index 0 answers 1. With four rows,
    // index 4 is past the end: it answers -1 and empties the name.
    EXPECT_EQ(view->GetMethodName(0, name), 1);
    EXPECT_EQ(name, "On_Create");
    EXPECT_EQ(view->GetMethodName(4, name), -1);
    EXPECT_TRUE(name.IsEmpty());
    // Loading the file and selecting the first row must not count as a change.
    EXPECT_FALSE(classFile->IsModified());

    Command(ID_METHOD_NEW);
    // The new method's name is offered for editing; Enter keeps it.
    ASSERT_TRUE(List().IsRenameEditorShown());
    Key(Qt::Key_Return);
    EXPECT_FALSE(List().IsRenameEditorShown());
    Command(ID_METHOD_NEW);
    Key(Qt::Key_Return);
    // The first name was still free. The second New Method found New_Method taken and added a 1.
    EXPECT_EQ(Rows(), (std::vector<std::string>{"On_Create", "On_Destroy", "Add", "Total",
                                                "New_Method", "New_Method1"}));
    EXPECT_EQ(Methods(), (std::vector<std::string>{"Add", "Total", "New_Method", "New_Method1"}));
    EXPECT_EQ(Shown(), "New_Method1");
    EXPECT_TRUE(classFile->IsModified());
}

TEST_F(ZcfMethodsView, ANewClassShowsOnlyTheFixedRows) {
    // Allocated on the heap because closing a document deletes it.
    auto* fresh = new CZCFDocument;
    ASSERT_TRUE(fresh->OnNewDocument());
    CZCFMethodsView* freshView = Host(fresh);
    ASSERT_NE(freshView, nullptr);
    CZCFMethodTreeCtrl& list = freshView->GetTreeCtrl();
    EXPECT_EQ(list.RowNames(), (std::vector<CString>{"On_Create", "On_Destroy"}));
    EXPECT_EQ(list.GetFirstSelectedItem(), list.GetRootItem());
    EXPECT_EQ(list.GetSelectedCount(), 1u);
    // TearDown closes just the fixture's own document, so this one is closed here.
    fresh->OnCloseDocument();
}

TEST_F(ZcfMethodsView, EveryWayOfRenamingRenamesRowDefinitionAndActions) {
    const struct {
        const char* opener;
        const char* typed;
        int commitKey;  // 0: a click on another row
    } cases[] = {
        {"slow second click", "AddItem", Qt::Key_Return},
        {"F2", "PutItem", Qt::Key_Tab},
        {"Ctrl+Enter", "Insert", 0},
        {"Edit > Rename", "Append", Qt::Key_Return},
    };
    // The rounds build on each other: Add becomes AddItem, then PutItem, Insert and Append. Each
    // round has to find the row under the name the previous one gave it.
    std::string current = "Add";
    for (const auto& c : cases) {
        SCOPED_TRACE(c.opener);
        Select(current.c_str());
        // Cleared in each round, so the check at the end proves that this rename marked the file
        // and not an earlier one.
        classFile->SetModifiedFlag(FALSE);
        const std::string opener = c.opener;
        if (opener == "slow second click") {
            QTest::qWait(Wait());
            Click(current.c_str());
            // The editor must not open at once, since this press could still be the first half of
            // a double click. It opens during the wait that follows.
            EXPECT_FALSE(List().IsRenameEditorShown());
            QTest::qWait(Wait());
        } else if (opener == "F2") {
            Key(Qt::Key_F2);
        } else if (opener == "Ctrl+Enter") {
            Key(Qt::Key_Return, Qt::ControlModifier);
        } else {
            EXPECT_EQ(UpdatedState(view, ID_RENAME_SELECTED), 1);
            Command(ID_RENAME_SELECTED);
        }
        Type(c.typed);
        if (c.commitKey != 0) {
            Key(c.commitKey);
        } else {
            // Clicking another row takes the focus from the editor, and that commits the name too.
            Click("Total");
        }
        EXPECT_FALSE(List().IsRenameEditorShown());
        EXPECT_EQ(Rows(), (std::vector<std::string>{"On_Create", "On_Destroy", c.typed, "Total"}));
        EXPECT_EQ(Methods(), (std::vector<std::string>{c.typed, "Total"}));
        // The Actions view must find the method's actions under the new name.
        EXPECT_NE(classFile->GetActionView()->GetMethodContainer(c.typed), nullptr);
        EXPECT_TRUE(classFile->IsModified());
        current = c.typed;
    }
}

TEST_F(ZcfMethodsView, ATakenNameBeepsAndTheEditorStays) {
    Select("Add");
    Key(Qt::Key_F2);
    // Names are compared without regard to case, so "total" clashes with Total, and the fixed
    // rows' names count as taken too.
    for (const char* taken : {"Total", "total", "On_Create"}) {
        SCOPED_TRACE(taken);
        // Reset for each name, so exactly one beep is expected per attempt.
        ResetBeepCount();
        Type(taken);
        Key(Qt::Key_Return);
        EXPECT_EQ(BeepCount(), 1);
        EXPECT_TRUE(List().IsRenameEditorShown());
    }
    // Back to its own name, Enter just closes the editor.
    Type("Add");
    // A method's own name does not count as taken, and keeping it leaves the file unmodified.
    Key(Qt::Key_Return);
    EXPECT_FALSE(List().IsRenameEditorShown());
    EXPECT_EQ(Methods(), (std::vector<std::string>{"Add", "Total"}));
    EXPECT_FALSE(classFile->IsModified());
}

// Esc used to close the editor through the commit's closing step: the definition took the typed
// name while the row kept the old one. Save closes an open rename the same way before it writes.
TEST_F(ZcfMethodsView, EscAndSaveDiscardTheTypedName) {
    for (const char* how : {"Esc", "Save"}) {
        SCOPED_TRACE(how);
        Select("Add");
        Key(Qt::Key_F2);
        Type("Changed");
        if (std::string(how) == "Esc")
            Key(Qt::Key_Escape);
        else
            Command(57603);
        EXPECT_FALSE(List().IsRenameEditorShown());
        EXPECT_EQ(Rows(), (std::vector<std::string>{"On_Create", "On_Destroy", "Add", "Total"}));
        EXPECT_EQ(Methods(), (std::vector<std::string>{"Add", "Total"}));
        EXPECT_FALSE(classFile->IsModified());
    }
    // Looks at the file on disk, because the Save round could have written the typed name even
    // though the list looks right.
    EXPECT_EQ(corvane::test::ReadFile(path).find("Changed"), std::string::npos);
}

TEST_F(ZcfMethodsView, TheFixedRowsAreNeverRenamedOrDeleted) {
    for (const char* special : {"On_Create", "On_Destroy"}) {
        SCOPED_TRACE(special);
        Select(special);
        Key(Qt::Key_F2);
        EXPECT_FALSE(List().IsRenameEditorShown());
        // Long enough for the next click to count as a slow second click, which would open the
        // editor on an ordinary row.
        QTest::qWait(Wait());
        Click(special);
        QTest::qWait(Wait());
        EXPECT_FALSE(List().IsRenameEditorShown());
        // Neither Delete asks: there is nothing to delete.
        Key(Qt::Key_Delete, Qt::ControlModifier);
        Key(Qt::Key_Delete);
        // No message box was announced, so a question from either key would make this fail.
        EXPECT_TRUE(corvane::modal::VerifyAndClear());
        for (UINT id :
             {ID_EDIT_CLEAR, ID_EDIT_CUT, ID_EDIT_COPY, ID_RENAME_SELECTED, ID_METHOD_OPEN})
            EXPECT_EQ(UpdatedState(view, id), 0) << id;
        EXPECT_EQ(UpdatedState(view, ID_METHOD_NEW), 1);
    }
    EXPECT_EQ(Rows(), (std::vector<std::string>{"On_Create", "On_Destroy", "Add", "Total"}));
    // On_Destroy is still selected from the last round of the loop.
    EXPECT_EQ(ContextMenuGrayed(),
              (std::vector<UINT>{ID_METHOD_OPEN, ID_EDIT_CUT, ID_EDIT_COPY, ID_EDIT_PASTE,
                                 ID_EDIT_CLEAR, ID_RENAME_SELECTED, ID_VIEW_PROPERTIES}));
    Select("Add");
    EXPECT_EQ(ContextMenuGrayed(), std::vector<UINT>{ID_EDIT_PASTE});
    // Two methods: Delete, Cut and Copy, but no Rename.
    Select("Add");
    // Ctrl adds Total to the selection and keeps Add selected.
    QTest::mouseClick(List().GetClientWidget(), Qt::LeftButton, Qt::ControlModifier,
                      LabelPoint("Total"));
    QApplication::processEvents();
    ASSERT_EQ(List().GetSelectedCount(), 2u);
    EXPECT_EQ(UpdatedState(view, ID_RENAME_SELECTED), 0);
    for (UINT id : {ID_EDIT_CLEAR, ID_EDIT_CUT, ID_EDIT_COPY})
        EXPECT_EQ(UpdatedState(view, id), 1) << id;
    EXPECT_EQ(UpdatedState(view, ID_EDIT_UNDO), 0);
}

TEST_F(ZcfMethodsView, DeleteAsksCtrlDeleteDoesNot) {
    Select("Add");
    // The box is modal and is answered while the key press is being handled, so the answer has to
    // be registered first.
    corvane::modal::ExpectMessageBox(kDeleteQuestion, IDNO);
    Key(Qt::Key_Delete);
    EXPECT_TRUE(corvane::modal::VerifyAndClear());
    EXPECT_EQ(Methods(), (std::vector<std::string>{"Add", "Total"}));
    EXPECT_FALSE(classFile->IsModified());

    corvane::modal::ExpectMessageBox(kDeleteQuestion, IDYES);
    Key(Qt::Key_Delete);
    EXPECT_TRUE(corvane::modal::VerifyAndClear());
    EXPECT_EQ(Methods(), std::vector<std::string>{"Total"});
    EXPECT_EQ(classFile->GetActionView()->GetMethodContainer("Add"), nullptr);
    // The row before the deleted one is current and shown.
    EXPECT_EQ(List().GetCurrentItem(), view->FindItemByName("On_Destroy"));
    EXPECT_EQ(Shown(), "On_Destroy");
    EXPECT_TRUE(classFile->IsModified());

    Select("Total");
    Key(Qt::Key_Delete, Qt::ControlModifier);
    EXPECT_TRUE(corvane::modal::VerifyAndClear());
    EXPECT_EQ(Rows(), (std::vector<std::string>{"On_Create", "On_Destroy"}));
    EXPECT_TRUE(Methods().empty());
}

TEST_F(ZcfMethodsView, SelectionShowsTheMethodWithClassScopesAndADoubleClickOpensIt) {
    // Opening a method creates a CMethodDefinitionDoc, and the application needs a template for
    // that class to give it a window.
    app->AddDocTemplate(new CMultiDocTemplate(774, RUNTIME_CLASS(CMethodDefinitionDoc),
                                              RUNTIME_CLASS(CMethodDefMDIChild),
                                              RUNTIME_CLASS(CMethodsViewStandIn)));
    // Puts the ordinary table in place before counting, since the selection made in SetUp may have
    // switched it already.
    corvane::controls::UseClassMethodScopeTable(FALSE);
    const int ordinaryScopes = corvane::controls::CurrentScopeTable().count;
    Select("Total");
    EXPECT_EQ(Shown(), "Total");
    EXPECT_GT(corvane::controls::CurrentScopeTable().count, ordinaryScopes);
    CString name;
    // Index -1 asks for the current row. Total is the fourth row, so the answer is 4.
    EXPECT_EQ(view->GetMethodName(-1, name), 4);
    EXPECT_EQ(name, "Total");

    // The second press of a double click opens the method instead of a rename.
    QTest::qWait(Wait());
    QTest::mouseDClick(List().GetClientWidget(), Qt::LeftButton, Qt::NoModifier,
                       LabelPoint("Total"));
    // Gives a rename wrongly started by the double click time to show its editor.
    QTest::qWait(Wait());
    EXPECT_FALSE(List().IsRenameEditorShown());
    EXPECT_NE(classFile->FindMethodDefinition("Total"), nullptr);
    // The constructor has no window of its own.
    Select("On_Create");
    // The command is grayed for this row, but Command() delivers it anyway, so the handler itself
    // has to refuse.
    Command(ID_METHOD_OPEN);
    EXPECT_EQ(classFile->FindMethodDefinition("On_Create"), nullptr);
}

TEST_F(ZcfMethodsView, ReplacingAMethodNameKeepsNamesUnique) {
    // The two refused replacements come first: a name already taken, then a fixed row. The
    // accepted one comes last because it removes the name Add, which the first case selects.
    const struct {
        const char* row;
        const char* replacement;
        std::vector<std::string> rows;
    } cases[] = {
        {"Add", "Total", {"On_Create", "On_Destroy", "Add", "Total"}},
        {"On_Create", "Start", {"On_Create", "On_Destroy", "Add", "Total"}},
        {"Add", "Sum", {"On_Create", "On_Destroy", "Sum", "Total"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.replacement);
        Select(c.row);
        // The match has a location but no range, and the accepted case replaces the whole name:
        // Add becomes Sum, not a mixture of both.
        CActionMatch match;
        match.SetLocation(0, 0);
        view->ReplaceMatch(match, c.replacement, 0);
        EXPECT_EQ(Rows(), c.rows);
        // Skips the two fixed rows, which have no entry among the class's ordinary methods.
        EXPECT_EQ(Methods(), (std::vector<std::string>(c.rows.begin() + 2, c.rows.end())));
    }
    EXPECT_NE(classFile->GetActionView()->GetMethodContainer("Sum"), nullptr);
}

// A method changed elsewhere (its window's signature) marks its own class file only.
TEST_F(ZcfMethodsView, AChangedMethodMarksItsOwnClassFile) {
    // This class and its method carry the same names as the file's own, so the view can tell them
    // apart just by the definition's address, not by name.
    TClassDef stranger(CText("Cart"));
    TMethodDef* foreign = stranger.AddMethod(CText("Add"));
    AfxGetBroadcast()->Broadcast(0x9002, reinterpret_cast<LPARAM>(foreign), FALSE);
    EXPECT_FALSE(classFile->IsModified());
    TMethodDef* own = classFile->GetClassDef()->FindMethod(CText("Add"));
    AfxGetBroadcast()->Broadcast(0x9002, reinterpret_cast<LPARAM>(own), FALSE);
    EXPECT_TRUE(classFile->IsModified());
}

// Added, renamed and deleted methods reach the saved file, which xmllint accepts and which reads
// back with the methods the list showed.
TEST_F(ZcfMethodsView, TheEditedMethodsAreSavedAndReadBack) {
    Command(ID_METHOD_NEW);
    Type("Discount");
    Key(Qt::Key_Return);
    Select("Add");
    Key(Qt::Key_F2);
    Type("AddItem");
    Key(Qt::Key_Return);
    Select("Total");
    Key(Qt::Key_Delete, Qt::ControlModifier);
    // A rename keeps the method's place and a new method goes to the end, so AddItem stands before
    // Discount although it was named later.
    ASSERT_EQ(Methods(), (std::vector<std::string>{"AddItem", "Discount"}));
    ASSERT_TRUE(classFile->OnSaveDocument(path.c_str()));

    // The result is the exit code, or a negative number when the program cannot be started, so the
    // test also fails where xmllint is not installed.
    EXPECT_EQ(QProcess::execute("xmllint", {"--noout", QString::fromStdString(path)}), 0);
    // A second document without any view, so what it holds comes from the file and not from the
    // open window.
    CZCFDocument reopened;
    ASSERT_TRUE(reopened.OnOpenDocument(path.c_str()));
    std::vector<std::string> names;
    for (const TMethodDef& method : *reopened.GetMethodList())
        names.push_back(method.name.GetString());
    EXPECT_EQ(names, Methods());
    // The renamed method kept its actions and signature.
    TMethodDef* added = reopened.GetClassDef()->FindMethod(CText("AddItem"));
    // Stops here on null, because the next check uses the pointer.
    ASSERT_NE(added, nullptr);
    EXPECT_EQ(added->GetParameterCount(), 2u);
    EXPECT_NE(reopened.GetMethodActions("AddItem"), nullptr);
}

}  // namespace
