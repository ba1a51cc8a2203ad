// The method-definition windows of a class file (two_classes.zcf) as the studio's template makes
// them: the signature shown, every change written into the method and marking the file, saved
// through the class file (xmllint, python's xml.etree, reopened equal); fixed signatures
// read-only, a starter row, windows closed with their method, find and replace on one row,
// characters outside the code page refused. And the method editor beside the action tree: what
// it holds uncommitted reaches the saved file.

#include "studio/editors/zcf_method_params_view.h"

#include <gtest/gtest.h>

#include <QProcess>
#include <QTest>
#include <memory>
#include <string>
#include <vector>

#include "model/property_search.h"
#include "model/query_specification.h"
#include "platform/afx/button_ctrl.h"
#include "platform/afx/combo_box.h"
#include "platform/afx/doc_template.h"
#include "platform/win32/message_box.h"
#include "platform/win32/messages.h"
#include "storage/class_definitions.h"
#include "storage/zelta_file.h"
#include "studio/editors/action_item.h"
#include "studio/editors/editor_frames.h"
#include "studio/editors/method_editor.h"
#include "studio/editors/zcf_action_view.h"
#include "studio/editors/zcf_document.h"
#include "studio/editors/zcf_frames.h"
#include "studio/services/broadcast.h"

#include "studio/controls/grid_test_support.h"
#include "support/text_string.h"

namespace {

using corvane::test::Str;
namespace ed = corvane::editors;
using View = CZCFMethodParamsView;

// Every parameter of the class's methods as python's xml.etree reads the file, one method a
// line: "name(param:type:direction:comments ...)".
std::string ParametersAsRead(const std::string& path) {
    // The script runs in a python process of its own, so the saved file is judged by a reader that
    // shares no code with the class file. Its find('ClassDef') takes the first class only, and
    // each print ends its method with a newline, which is why the expected texts end in
    // "\nTotal()\n".
    QProcess python;
    python.start("python3",
                 {"-c",
                  "import sys, xml.etree.ElementTree as ET\n"
                  "c = ET.parse(sys.argv[1]).getroot().find('Classes').find('ClassDef')\n"
                  "for m in c.find('Methods').findall('MethodDef'):\n"
                  "    ps = m.find('MethodParameterList')\n"
                  "    print(m.findtext('Name') + '(' + ' '.join(p.findtext('Name') + ':' + "
                  "p.get('DataType') + ':' + p.get('Direction') + ':' + "
                  "(p.findtext('Comments') or '') for p in ps) + ')')\n",
                  QString::fromStdString(path)});
    python.waitForFinished();
    // Standard error is appended so that a python traceback lands in the compared text and shows
    // in the failure message instead of being lost.
    return (python.readAllStandardOutput() + python.readAllStandardError()).toStdString();
}

// The method's parameters as the model holds them, in the same form.
std::string Params(const TMethodDef& method) {
    // The layout must match the python script's character for character, because the tests compare
    // both results with the same expected text. The space goes in front of each parameter but the
    // first, so a method without parameters gives "Total()".
    std::string text;
    for (const TParamDef& p : method.parameters) {
        // Type and direction are compared as the file's words, not the grid's: a parameter the
        // grid shows as "DOM" comes out here as "Document".
        CText type, direction;
        FormatParamType(p.type, type);
        FormatParamDirection(p.direction, direction);
        text += (text.empty() ? "" : " ") + Str(p.name) + ":" + Str(type) + ":" + Str(direction) +
                ":" + Str(p.comments);
    }
    return Str(method.name) + "(" + text + ")";
}

// Shared by the tests below: it opens class files and their windows, drives the controls with real
// mouse and key events, and closes what was opened afterwards. A test reads the model through
// Method() and the screen through Row(), Text() and TypeShown(), so both sides of a change can be
// compared.
class MethodParamsView : public EditorFramesStudio {
protected:
    // The class files close while the action items still exist, because open editors were handed
    // pointers to those items. The base class goes last, after everything that was opened inside
    // its frame.
    void TearDown() override {
        for (CZCFDocument* classFile : opened)
            classFile->OnCloseDocument();
        for (CActionItem* item : items)
            delete item;
        EditorFramesStudio::TearDown();
    }

    CZCFDocument* OpenClassFile(const std::string& path) {
        CZCFDocument* classFile = OpenClassFileInFrame(path);
        // Remembered for TearDown, so a test must not close the document itself.
        opened.push_back(classFile);
        return classFile;
    }
    // The method's window through the studio's template, bound as the class file binds it.
    View* OpenWindow(CZCFDocument* classFile, const char* method) {
        CMethodDefinitionDoc* doc = classFile->OpenMethodDefinition(method);
        auto* view = dynamic_cast<View*>(CZCFDocument::GetMethodParamsView(doc));
        // A view of another class leaves the cast null. It is then returned unbound, and the
        // caller's ASSERT_NE stops the test.
        if (view != nullptr)
            view->SetMethod(doc->GetMethod(), nullptr);
        return view;
    }
    // The method editor the action tree shows for a method's root entry, owned by the file.
    CZCFMethodBrowseView* OpenMethodEditor(CZCFDocument* classFile, const char* method) {
        auto* item = new CActionItem(CActionItem::kRootType, method);
        items.push_back(item);
        // The list only refers to the item; ownership stays with the items vector, which TearDown
        // deletes.
        itemList.AddTail(item);
        // No document template is involved here, so the context tells the child frame which view
        // class to create and which document to attach it to.
        CCreateContext context;
        auto* editorDocument = new CActionWindowDoc;
        context.m_pCurrentDoc = editorDocument;
        context.m_pNewViewClass = RUNTIME_CLASS(CZCFMethodBrowseView);
        auto* child = new CMDIChildActionWnd;
        if (!child->Create(nullptr, "method", WS_CHILD | WS_VISIBLE | WS_OVERLAPPEDWINDOW,
                           CRect(10, 10, 560, 420), frame, &context))
            return nullptr;
        // The view has to be created and given its initial update before GetActiveView can return
        // it and an item can be attached.
        child->InitialUpdateFrame(editorDocument, TRUE);
        auto* view = dynamic_cast<CZCFMethodBrowseView*>(child->GetActiveView());
        if (view == nullptr)
            return nullptr;
        view->AttachToItem(nullptr, item, &itemList);
        // The editor's own document is editorDocument, not the class file. This call ties the two
        // together, so that saving the class file can reach the editor.
        view->SetOwnerDocument(classFile);
        return view;
    }
    // Returns the model's own object, so a reference taken before a change shows the new values
    // afterwards. The name must be one the class has, since the result is dereferenced directly.
    static TMethodDef& Method(CZCFDocument* classFile, const char* name) {
        return *classFile->GetClassDef()->FindMethod(CText(name));
    }
    static CButton& Button(View& v, UINT id) { return *static_cast<CButton*>(v.GetDlgItem(id)); }
    static CComboBox& Type(View& v) {
        return *static_cast<CComboBox*>(v.GetDlgItem(ed::IDC_SIGNATURE_RETURN_TYPE));
    }
    static CEdit& Variable(View& v) {
        return *static_cast<CEdit*>(v.GetDlgItem(ed::IDC_SIGNATURE_VARIABLE_NAME));
    }
    static std::string Text(CWnd& w) {
        CString text;
        w.GetWindowText(text);
        return text.GetString();
    }
    // With nothing selected GetCurSel is negative and the result is an empty string, so a
    // comparison with a type name fails cleanly.
    static std::string TypeShown(View& v) {
        CString text;
        if (Type(v).GetCurSel() >= 0)
            Type(v).GetLBText(Type(v).GetCurSel(), text);
        return text.GetString();
    }
    // The cells come in column order: 0 direction, 1 name, 2 type, 3 comments. BeginEdit and
    // Choose take the same numbers.
    static std::vector<std::string> Row(CZCFMethodParamListCtrl& grid, int row) {
        std::vector<std::string> cells;
        for (int c = 0; c < 4; ++c)
            cells.emplace_back(grid.GetItemText(row, c).GetString());
        return cells;
    }
    static void Click(CWnd& control) {
        QTest::mouseClick(control.GetWidget(), Qt::LeftButton, Qt::NoModifier, QPoint(5, 5));
    }
    // Picks a list entry the way a user does with the keyboard and leaves the edit open; the
    // caller commits it with EndEdit(TRUE) or tests it uncommitted.
    static void Choose(CZCFMethodParamListCtrl& grid, int row, int column, const char* text) {
        corvane::test::SelectRows(grid, {row});
        ASSERT_TRUE(grid.BeginEdit(row, column));
        const int index = grid.m_combo.FindStringExact(-1, text);
        // The entry is reached from the one above it, so the first entry (index 0) cannot be
        // chosen this way.
        ASSERT_GE(index, 1) << text;
        // Setting the selection from code sends no change notification, while a key press does.
        // For an entry at index 3 the list is set to 2 and Down moves it to 3, so the grid hears
        // of the change.
        grid.m_combo.SetCurSel(index - 1);
        QTest::keyClick(grid.m_combo.GetWidget(), Qt::Key_Down);
    }

    std::vector<CZCFDocument*> opened;
    std::vector<CActionItem*> items;
    CPtrList itemList;
};

TEST_F(MethodParamsView, EachChangeReachesTheMethodAndTheSavedFile) {
    const std::string path = CopyExample("two_classes.zcf", "cart.zcf");
    CZCFDocument* classFile = OpenClassFile(path);
    View* view = OpenWindow(classFile, "Add");
    ASSERT_NE(view, nullptr);
    TMethodDef& add = Method(classFile, "Add");
    // The window edits the model's method itself rather than a copy, which is what lets every
    // later check read add directly.
    EXPECT_EQ(view->GetMethod(), &add);

    // Shown as stored.
    EXPECT_EQ(Button(*view, ed::IDC_SIGNATURE_METHOD_VARIABLE).GetCheck(), BST_CHECKED);
    EXPECT_EQ(Text(Variable(*view)), "itemCount");
    EXPECT_EQ(TypeShown(*view), "Text");
    CZCFMethodParamListCtrl& grid = view->GetGrid();
    EXPECT_EQ(Row(grid, 0),
              (std::vector<std::string>{"In", "product", "Text", "The product's code"}));
    EXPECT_EQ(Row(grid, 1), (std::vector<std::string>{"In", "quantity", "Any", "How many"}));
    const std::string title = view->GetDocument()->GetTitle().GetString();
    EXPECT_EQ(title, std::string(classFile->GetTitle().GetString()) + " : Add : Method Definition");
    EXPECT_EQ(Text(*view), title);
    // Opening and filling the window must not count as a change.
    EXPECT_FALSE(classFile->IsModified());

    // Results HTML: stored at once, the file marked, the variable disabled; and back.
    Click(Button(*view, ed::IDC_SIGNATURE_RESULTS_HTML));
    EXPECT_TRUE(add.useReturnValue);
    EXPECT_TRUE(classFile->IsModified());
    EXPECT_FALSE(Variable(*view).IsWindowEnabled());
    EXPECT_FALSE(Type(*view).IsWindowEnabled());
    Click(Button(*view, ed::IDC_SIGNATURE_METHOD_VARIABLE));
    EXPECT_FALSE(add.useReturnValue);
    EXPECT_TRUE(Type(*view).IsWindowEnabled());

    // The variable and its type: the last entry is DOM, stored as Document.
    Variable(*view).SetSel(0, -1);
    QTest::keyClicks(Variable(*view).GetWidget(), "count");
    EXPECT_EQ(Str(add.returnValueName), "count");
    Type(*view).SetFocus();
    QTest::keyClick(Type(*view).GetWidget(), Qt::Key_End);
    EXPECT_EQ(TypeShown(*view), "DOM");
    EXPECT_EQ(add.returnValueType, kParamTypeDocument);

    // Edit > Insert, a name, a direction, a type and comments typed over two lines.
    grid.SetFocus();
    // Sent as the command the menu entry carries. The new row follows the two existing ones, so
    // its index is 2, and its name cell is already being edited when the typing starts.
    view->SendMessage(WM_COMMAND, ID_EDIT_INSERT, 0);
    ASSERT_EQ(grid.GetItemCount(), 3);
    ASSERT_TRUE(grid.IsEditing());
    EXPECT_EQ(grid.m_nCurrentRow, 2);
    QTest::keyClicks(grid.m_editor.GetWidget(), "doc");
    QTest::keyClick(grid.m_editor.GetWidget(), Qt::Key_Return);
    Choose(grid, 2, 0, "In/Out");
    // Choose leaves the list open, and passing TRUE commits it. It has to end before the next cell
    // is opened.
    grid.EndEdit(TRUE);
    Choose(grid, 2, 2, "DOM");
    grid.EndEdit(TRUE);
    ASSERT_TRUE(grid.BeginEdit(2, 3));
    QTest::keyClicks(grid.m_commentsEdit.GetWidget(), "a page");
    // Shift+Return breaks the line inside the cell instead of ending the edit. On commit two
    // spaces stand in for the break, so "a page", break, "to fill" is stored as "a page  to fill".
    QTest::keyClick(grid.m_commentsEdit.GetWidget(), Qt::Key_Return, Qt::ShiftModifier);
    QTest::keyClicks(grid.m_commentsEdit.GetWidget(), "to fill");
    grid.EndEdit(TRUE);
    EXPECT_EQ(Row(grid, 2), (std::vector<std::string>{"In/Out", "doc", "DOM", "a page  to fill"}));
    EXPECT_EQ(Params(add),
              "Add(product:Text:In:The product's code quantity:Any:In:How many "
              "doc:Document:In/Out:a page  to fill)");

    // Saved through the class file: well-formed, read in grid order, reopened equal.
    ASSERT_TRUE(classFile->OnSaveDocument(path.c_str()));
    EXPECT_EQ(QProcess::execute("xmllint", {"--noout", QString::fromStdString(path)}), 0);
    // Only Add and Total are listed: the constructor and destructor, though they have windows of
    // their own, do not appear among the file's MethodDef elements.
    EXPECT_EQ(ParametersAsRead(path),
              "Add(product:Text:In:The product's code quantity:Any:In:How many "
              "doc:Document:In/Out:a page  to fill)\nTotal()\n");
    // Held by the unique_ptr and kept out of opened, so TearDown does not close it. The reference
    // back is valid only as long as this document lives.
    auto reopened = std::make_unique<CZCFDocument>();
    ASSERT_TRUE(reopened->OnOpenDocument(path.c_str()));
    TMethodDef& back = Method(reopened.get(), "Add");
    EXPECT_EQ(Params(back), Params(add));
    EXPECT_EQ(Str(back.returnValueName), "count");
    EXPECT_EQ(back.returnValueType, kParamTypeDocument);
    EXPECT_FALSE(back.useReturnValue);

    // The window's title never shows the file's mark of a change, and follows a new name.
    classFile->SetModifiedAndRefresh(TRUE);
    ASSERT_NE(classFile->GetTitle().Find(" *"), -1);
    CBroadcastNotify::SendToWindow(view, kBroadcastDocumentSaved, 0, FALSE);
    EXPECT_EQ(std::string(view->GetDocument()->GetTitle().GetString()), title);
    classFile->SetModifiedAndRefresh(FALSE);
    // Only the document's path changes; nothing is moved on disk. FALSE keeps the path out of the
    // recent file list.
    classFile->SetPathName((folder + "/renamed.zcf").c_str(), FALSE);
    CBroadcastNotify::SendToWindow(view, kBroadcastDocumentSaved, 0, FALSE);
    const std::string renamed = view->GetDocument()->GetTitle().GetString();
    EXPECT_EQ(renamed,
              std::string(classFile->GetTitle().GetString()) + " : Add : Method Definition");
    // The comparison above takes its expected value from the class file's title, so this check
    // makes sure that the new name really arrived there.
    EXPECT_NE(renamed.find("renamed.zcf"), std::string::npos) << renamed;
}

TEST_F(MethodParamsView, FixedSignaturesStarterRowsAndUnnamedRows) {
    CZCFDocument* classFile = OpenClassFile(CopyExample("two_classes.zcf", "fixed.zcf"));
    struct Case {
        const char* method;
        bool enabled;
        int rows;
    };
    // The constructor and destructor are read-only without a row; a method without parameters
    // gets an unnamed In/Any row with the caret in its name.
    const Case cases[] = {{"On_Create", false, 0}, {"On_Destroy", false, 0}, {"Total", true, 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.method);
        View* view = OpenWindow(classFile, c.method);
        ASSERT_NE(view, nullptr);
        // Comparing with FALSE turns the BOOL into a bool, so that it can be compared with
        // c.enabled.
        for (UINT id : {ed::IDC_SIGNATURE_RESULTS_HTML, ed::IDC_SIGNATURE_METHOD_VARIABLE,
                        ed::IDC_SIGNATURE_PARAMETERS})
            EXPECT_EQ(view->GetDlgItem(id)->IsWindowEnabled() != FALSE, c.enabled) << id;
        EXPECT_EQ(view->GetGrid().GetItemCount(), c.rows);
        EXPECT_EQ(view->GetGrid().IsEditing() != FALSE, c.rows == 1);
        if (c.rows == 1) {
            EXPECT_EQ(Row(view->GetGrid(), 0), (std::vector<std::string>{"In", "", "Any", ""}));
            EXPECT_EQ(view->GetGrid().m_nCurrentColumn, 1);
        }
    }
    // The starter row in Total's grid exists on screen only; adding it must leave the file
    // unmarked.
    EXPECT_FALSE(classFile->IsModified());
    // The unnamed row is no parameter when the method is written.
    View* total = dynamic_cast<View*>(
        CZCFDocument::GetMethodParamsView(classFile->FindMethodDefinition("Total")));
    ASSERT_NE(total, nullptr);
    // The click makes the window write its method while the unnamed row is still in the grid, so
    // the count of 0 below shows that the row was skipped.
    Click(Button(*total, ed::IDC_SIGNATURE_METHOD_VARIABLE));
    EXPECT_FALSE(Method(classFile, "Total").useReturnValue);
    EXPECT_EQ(Method(classFile, "Total").GetParameterCount(), 0u);
    EXPECT_TRUE(classFile->IsModified());

    // Deleting the method closes its window; another method's stays.
    CBroadcastNotify* broadcast = AfxGetBroadcast();
    ASSERT_NE(broadcast, nullptr);
    // The notice identifies the method by its address. Nothing is removed from the class here, so
    // the address stays valid while windows compare it with their own.
    broadcast->Broadcast(kBroadcastMethodDeleted,
                         reinterpret_cast<LPARAM>(&Method(classFile, "Total")), FALSE);
    // Queued messages are run before looking, so that a window closing through the queue is gone
    // by the time of the check.
    corvane::win::PumpMessages();
    EXPECT_EQ(classFile->FindMethodDefinition("Total"), nullptr);
    EXPECT_NE(classFile->FindMethodDefinition("On_Create"), nullptr);
}

TEST_F(MethodParamsView, FindReplaceOnOneRowAndCharactersOutsideTheCodePage) {
    CZCFDocument* classFile = OpenClassFile(CopyExample("two_classes.zcf", "find.zcf"));
    View* view = OpenWindow(classFile, "Add");
    ASSERT_NE(view, nullptr);
    TMethodDef& add = Method(classFile, "Add");
    CZCFMethodParamListCtrl& grid = view->GetGrid();

    // The row a match shows is the row its replacement changes.
    struct Replace {
        int property, row;
        const char* text;
        const char* params;
    };
    // The entries run in order on the same method, so each expected text includes the replacements
    // before it. The last one equals its predecessor because "AMOUNT" for row 0 collides with
    // "amount" in row 1.
    const Replace replaces[] = {
        {ed::kSignaturePropertyParamName, 1, "amount",
         "Add(product:Text:In:The product's code amount:Any:In:How many)"},
        {ed::kSignaturePropertyParamComments, 0, "Code",
         "Add(product:Text:In:Code amount:Any:In:How many)"},
        {ed::kSignaturePropertyParamComments, 1, "Pieces",
         "Add(product:Text:In:Code amount:Any:In:Pieces)"},
        // Another row's name in any letter case is refused.
        {ed::kSignaturePropertyParamName, 0, "AMOUNT",
         "Add(product:Text:In:Code amount:Any:In:Pieces)"},
    };
    for (const Replace& r : replaces) {
        CActionMatch match;
        // No range is set, so the replacement takes the place of the whole value: "quantity"
        // becomes "amount", not a part of it.
        match.SetLocation(r.property, r.row);
        view->ShowMatch(match);
        EXPECT_EQ(grid.GetNextItem(-1, LVNI_SELECTED), r.row) << r.text;
        view->ReplaceMatch(match, r.text, 0);
        EXPECT_EQ(Params(add), r.params) << r.text;
    }
    CActionMatch variable;
    variable.SetLocation(ed::kSignaturePropertyVariable, 0);
    // The range is a start and a length. In "itemCount" position 4 with length 5 covers "Count",
    // which gives "itemTotal".
    variable.SetRange(4, 5);
    view->ShowMatch(variable);
    view->ReplaceMatch(variable, "Total", 0);
    EXPECT_EQ(Str(add.returnValueName), "itemTotal");

    // A character the code page lacks is refused with a beep wherever it is typed; one it has is
    // taken.
    struct Typed {
        const char* where;
        // A plain function pointer, so each edit is opened only when its turn comes in the loop.
        CWnd* (*open)(View&);
    };
    const auto nameCell = [](View& v) -> CWnd* {
        v.GetGrid().BeginEdit(0, 1);
        // Leaves nothing selected and the caret after the text, so an accepted character is
        // appended, as the check against before + "\x80" needs.
        v.GetGrid().m_editor.SetSel(-1, -1);
        return &v.GetGrid().m_editor;
    };
    const auto commentsCell = [](View& v) -> CWnd* {
        v.GetGrid().BeginEdit(0, 3);
        v.GetGrid().m_commentsEdit.SetSel(-1, -1);
        return &v.GetGrid().m_commentsEdit;
    };
    const auto variableEdit = [](View& v) -> CWnd* {
        Variable(v).SetSel(-1, -1);
        return &Variable(v);
    };
    // The unary plus converts each lambda, which captures nothing, to the function pointer that
    // Typed holds.
    const Typed typed[] = {
        {"name", +nameCell}, {"comments", +commentsCell}, {"variable", +variableEdit}};
    for (const Typed& t : typed) {
        CWnd* edit = t.open(*view);
        ASSERT_NE(edit->GetSafeHwnd(), nullptr) << t.where;
        edit->SetFocus();
        const std::string before = Text(*edit);
        ::ResetBeepCount();
        // U+03A9 is the Greek capital omega, which has no byte in Windows-1252. The event carries
        // it as text, since no key code fits it.
        QTest::sendKeyEvent(QTest::Click, edit->GetWidget(), Qt::Key_unknown, QString(QChar(0x3a9)),
                            Qt::NoModifier);
        EXPECT_EQ(::BeepCount(), 1) << t.where;
        EXPECT_EQ(Text(*edit), before) << t.where;
        QTest::sendKeyEvent(QTest::Click, edit->GetWidget(), Qt::Key_unknown,
                            QString(QChar(0x20ac)), Qt::NoModifier);
        // U+20AC, the euro sign, is the single byte 0x80 in Windows-1252. The control returns text
        // in the code page, so one byte is added, not the three of UTF-8.
        EXPECT_EQ(Text(*edit), before + "\x80") << t.where;
        // Drops the open cell without committing, so the next entry starts from a closed grid. The
        // variable's edit lies outside the grid and has nothing to end.
        if (grid.IsEditing())
            grid.EndEdit(FALSE);
    }
}

// The method editor beside the action tree: a type moved to in a cell's list and comments typed
// into a cell, neither edit ended, are in the file the class file saves.
TEST_F(MethodParamsView, SavingTakesTheMethodEditorsOpenEdit) {
    struct Case {
        const char* what;
        int column;
        const char* typed;
        const char* saved;
    };
    // Both cases change row 1, "quantity". Each expected text alters one field and keeps the other
    // as stored, so a wrong column would show. The type case types nothing, hence the null.
    const Case cases[] = {
        {"type", 2, nullptr, "Add(product:Text:In:The product's code quantity:Text:In:How many)"},
        {"comments", 3, "pieces", "Add(product:Text:In:The product's code quantity:Any:In:pieces)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The copy is made anew for each case: the second expects the type Any again, although the
        // first saved Text under the same name.
        const std::string path = CopyExample("two_classes.zcf", "editor.zcf");
        CZCFDocument* classFile = OpenClassFile(path);
        CZCFMethodBrowseView* editor = OpenMethodEditor(classFile, "Add");
        ASSERT_NE(editor, nullptr);
        CZCFMethodParamListCtrl& grid = editor->GetGrid();
        grid.SetFocus();
        if (c.column == 2) {
            Choose(grid, 1, 2, "Text");
        } else {
            ASSERT_TRUE(grid.BeginEdit(1, 3));
            grid.m_commentsEdit.SetSel(0, -1);
            QTest::keyClicks(grid.m_commentsEdit.GetWidget(), c.typed);
        }
        // Without an edit still open at this point, the save below would prove nothing about
        // uncommitted input.
        ASSERT_TRUE(grid.IsEditing());
        ASSERT_TRUE(classFile->OnSaveDocument(path.c_str()));
        EXPECT_EQ(QProcess::execute("xmllint", {"--noout", QString::fromStdString(path)}), 0);
        EXPECT_EQ(ParametersAsRead(path), std::string(c.saved) + "\nTotal()\n");
        auto reopened = std::make_unique<CZCFDocument>();
        ASSERT_TRUE(reopened->OnOpenDocument(path.c_str()));
        // The model must have taken the open edit too, not just the written file.
        EXPECT_EQ(Params(Method(reopened.get(), "Add")), Params(Method(classFile, "Add")));
        // Works whether or not the save ended the edit; a remaining one is discarded, as its
        // content has already been checked.
        if (grid.IsEditing())
            grid.EndEdit(FALSE);
        // The editor lives in a child frame of its own, which is destroyed here so that the next
        // case starts without it. The class file stays open until TearDown.
        if (CFrameWnd* child = editor->GetParentFrame())
            child->DestroyWindow();
    }
}

}  // namespace
