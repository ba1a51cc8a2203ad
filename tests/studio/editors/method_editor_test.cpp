// The editor of a class-file method's signature over the classes of two_classes.zcf, hosted in
// an editor frame of its own with a document that says it is the class file: the signature is
// shown, every change is written through to the method (return value, parameters in grid
// order), and the saved class file passes xmllint and reads back with python's xml.etree. The
// constructor's fixed signature, a method without parameters, the variable's typing limit and
// find and replace inside the view.

#include "studio/editors/method_editor.h"

#include <gtest/gtest.h>

#include <QProcess>
#include <QTest>
#include <cstdio>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "model/property_search.h"
#include "model/query_specification.h"
#include "platform/afx/button_ctrl.h"
#include "platform/afx/combo_box.h"
#include "storage/atomic_save.h"
#include "storage/class_definitions.h"
#include "storage/zelta_file.h"
#include "studio/editors/action_window_doc.h"
#include "studio/editors/core/editor_table.h"
#include "studio/editors/core/method_rules.h"
#include "studio/editors/editor_frames.h"
#include "studio/services/action_windows.h"
#include "studio/shell/child_frames.h"

#include "studio/controls/grid_test_support.h"
#include "support/text_string.h"

namespace {

using corvane::test::Str;
using MethodWindow = CZCFMethodBrowseView;

// A class-file document over the first class of a loaded class file.
class MethodClassFile : public CZeltaActionDocument, public corvane::shell::CClassFileMethods {
public:
    BOOL IsZcfDocument() override { return TRUE; }
    int GetMethodName(int, CString& name) override {
        name = method;
        return 0;
    }
    TClassDef* GetClassDef() override { return classDef; }
    void SetMethodBrowseView(CView* pView) override { browseView = pView; }
    void MethodChanged(TMethodDef* pMethod, BOOL bParameters) override {
        changes.emplace_back(pMethod, bParameters);
    }

    TClassDef* classDef = nullptr;
    CString method;
    CView* browseView = nullptr;
    std::vector<std::pair<TMethodDef*, BOOL>> changes;
};

// Each MethodDef of the first class as python's xml.etree reads it: "name(param:type:direction
// ...)".
std::string MethodsAsRead(const std::string& file) {
    const std::string command =
        "python3 -c \"\n"
        "import sys, xml.etree.ElementTree as ET\n"
        "c = ET.parse(sys.argv[1]).getroot().find('Classes').find('ClassDef')\n"
        "for m in c.find('Methods').findall('MethodDef'):\n"
        "    ps = m.find('MethodParameterList')\n"
        "    print(m.findtext('Name') + '(' + ' '.join(p.findtext('Name') + ':' + "
        "p.get('DataType') + ':' + p.get('Direction') for p in ps) + ')')\n"
        "\" '" +
        file + "' 2>&1";
    std::string out;
    if (FILE* pipe = popen(command.c_str(), "r")) {
        char buffer[4096];
        while (fgets(buffer, sizeof buffer, pipe) != nullptr)
            out += buffer;
        pclose(pipe);
    }
    return out;
}

class MethodEditor : public EditorFramesStudio {
protected:
    void SetUp() override {
        EditorFramesStudio::SetUp();
        path = CopyExample("two_classes.zcf", "classes.zcf");
        std::unique_ptr<TZeltaFile> model = Read(path);
        ASSERT_NE(model, nullptr);
        ASSERT_FALSE(model->GetClassList().empty());
        classFile.classDef = &model->GetClassList().front();
        classFile.SetZeltaFile(model.release());
    }
    void TearDown() override {
        for (MethodWindow* editor : opened)
            Close(editor);
        for (CActionItem* item : items)
            delete item;
        EditorFramesStudio::TearDown();
    }

    // The editor of the method as the dispatch makes it: created from the table's class, bound
    // to the method's item, then given its owner.
    MethodWindow* OpenMethod(const char* name) {
        auto* item = new CActionItem(CActionItem::kRootType, name);
        items.push_back(item);
        itemList.AddTail(item);
        classFile.method = name;
        CCreateContext context;
        auto* editorDocument = new CActionWindowDoc;
        context.m_pCurrentDoc = editorDocument;
        context.m_pNewViewClass = corvane::editors::EditorViewClass(30);
        auto* child = new CMDIChildActionWnd;
        if (!child->Create(nullptr, "method", WS_CHILD | WS_VISIBLE | WS_OVERLAPPEDWINDOW,
                           CRect(10, 10, 560, 420), frame, &context))
            return nullptr;
        child->InitialUpdateFrame(editorDocument, TRUE);
        auto* editor = dynamic_cast<MethodWindow*>(child->GetActiveView());
        if (editor == nullptr)
            return nullptr;
        editor->AttachToItem(nullptr, item, &itemList);
        editor->SetOwnerDocument(&classFile);
        opened.push_back(editor);
        return editor;
    }
    TMethodDef& Method(const char* name) {
        TMethodDef* method = classFile.classDef->FindMethod(CText(name));
        EXPECT_NE(method, nullptr) << name;
        return *method;
    }
    static std::string Params(const TMethodDef& method) {
        std::string text;
        for (const TParamDef& p : method.parameters) {
            CText type, direction;
            FormatParamType(p.type, type);
            FormatParamDirection(p.direction, direction);
            text +=
                (text.empty() ? "" : " ") + Str(p.name) + ":" + Str(type) + ":" + Str(direction);
        }
        return text;
    }
    static CButton& Button(MethodWindow& e, UINT id) {
        return *static_cast<CButton*>(e.GetDlgItem(id));
    }
    static CComboBox& Type(MethodWindow& e) {
        return *static_cast<CComboBox*>(e.GetDlgItem(MethodWindow::IDC_RETURN_TYPE));
    }
    static CEdit& Variable(MethodWindow& e) {
        return *static_cast<CEdit*>(e.GetDlgItem(MethodWindow::IDC_VARIABLE_NAME));
    }
    static std::string Text(CWnd& w) {
        CString text;
        w.GetWindowText(text);
        return text.GetString();
    }
    static std::string TypeShown(MethodWindow& e) {
        CString text;
        if (Type(e).GetCurSel() >= 0)
            Type(e).GetLBText(Type(e).GetCurSel(), text);
        return text.GetString();
    }
    static std::vector<std::string> Row(MethodWindow& e, int row) {
        std::vector<std::string> cells;
        for (int c = 0; c < 4; ++c)
            cells.emplace_back(e.GetGrid().GetItemText(row, c).GetString());
        return cells;
    }
    static void Click(CWnd& control) {
        QTest::mouseClick(control.GetWidget(), Qt::LeftButton, Qt::NoModifier, QPoint(5, 5));
    }

    std::string path;
    MethodClassFile classFile;
    CPtrList itemList;
    std::vector<CActionItem*> items;
    std::vector<MethodWindow*> opened;
};

TEST_F(MethodEditor, WritesReturnValueAndParametersThrough) {
    MethodWindow* editor = OpenMethod("Add");
    ASSERT_NE(editor, nullptr);
    EXPECT_EQ(classFile.browseView, editor);
    TMethodDef& add = Method("Add");

    // Shown as stored: a method variable of type Text, two parameters.
    EXPECT_EQ(Button(*editor, MethodWindow::IDC_METHOD_VARIABLE).GetCheck(), BST_CHECKED);
    EXPECT_EQ(Button(*editor, MethodWindow::IDC_RESULTS_HTML).GetCheck(), BST_UNCHECKED);
    EXPECT_EQ(Text(Variable(*editor)), "itemCount");
    EXPECT_EQ(TypeShown(*editor), "Text");
    EXPECT_TRUE(Variable(*editor).IsWindowVisible());
    EXPECT_TRUE(Variable(*editor).IsWindowEnabled());
    EXPECT_EQ(Row(*editor, 0),
              (std::vector<std::string>{"In", "product", "Text", "The product's code"}));
    EXPECT_EQ(Row(*editor, 1), (std::vector<std::string>{"In", "quantity", "Any", "How many"}));
    // Results HTML disables the variable and is stored as 1; Method Variable takes it back.
    Click(Button(*editor, MethodWindow::IDC_RESULTS_HTML));
    EXPECT_TRUE(add.useReturnValue);
    EXPECT_FALSE(Variable(*editor).IsWindowEnabled());
    EXPECT_FALSE(Type(*editor).IsWindowEnabled());
    Click(Button(*editor, MethodWindow::IDC_METHOD_VARIABLE));
    EXPECT_FALSE(add.useReturnValue);
    EXPECT_TRUE(Type(*editor).IsWindowEnabled());
    EXPECT_GE(editor->GetDocument()->GetTitle().Find("Method Definition"), 0)
        << editor->GetDocument()->GetTitle().GetString();
    ASSERT_FALSE(classFile.changes.empty());
    EXPECT_EQ(classFile.changes.back(), std::make_pair(&add, BOOL(TRUE)));

    // The variable and its type, chosen with the keyboard: Text, Object, DOM is Document.
    Variable(*editor).SetSel(0, -1);
    QTest::keyClicks(Variable(*editor).GetWidget(), "count");
    EXPECT_EQ(Str(add.returnValueName), "count");
    Type(*editor).SetFocus();
    QTest::keyClick(Type(*editor).GetWidget(), Qt::Key_Down);
    QTest::keyClick(Type(*editor).GetWidget(), Qt::Key_Down);
    EXPECT_EQ(TypeShown(*editor), "DOM");
    EXPECT_EQ(add.returnValueType, kParamTypeDocument);

    // Insert a parameter from the Edit menu, name it and make it Out of type Array.
    CZCFMethodParamListCtrl& grid = editor->GetGrid();
    grid.SetFocus();
    editor->SendMessage(WM_COMMAND, ID_EDIT_INSERT, 0);
    ASSERT_TRUE(grid.IsEditing());
    EXPECT_EQ(grid.m_nCurrentRow, 2);
    QTest::keyClicks(grid.m_editor.GetWidget(), "total");
    QTest::keyClick(grid.m_editor.GetWidget(), Qt::Key_Return);
    EXPECT_EQ(Params(add), "product:Text:In quantity:Any:In total:Any:In");
    for (auto [column, text] : {std::pair{0, "Out"}, std::pair{2, "Array"}}) {
        corvane::test::SelectRows(grid, {2});
        ASSERT_TRUE(grid.BeginEdit(2, column));
        const int index = grid.m_combo.FindStringExact(-1, text);
        ASSERT_GE(index, 0) << text;
        grid.m_combo.SetCurSel(index - 1);
        QTest::keyClick(grid.m_combo.GetWidget(), Qt::Key_Down);
        grid.EndEdit(TRUE);
    }
    EXPECT_EQ(Params(add), "product:Text:In quantity:Any:In total:Array:Out");

    // The last row moved to the top: the method's order follows.
    corvane::test::SelectRows(grid, {});
    corvane::test::DragInRows(grid, corvane::test::CellPressPoint(grid, 2, 1),
                              corvane::test::CellPressPoint(grid, 0, 1));
    EXPECT_EQ(Params(add), "total:Array:Out product:Text:In quantity:Any:In");

    // A name cleared takes its parameter out at once.
    ASSERT_TRUE(grid.BeginEdit(2, 1));
    grid.m_editor.SetSel(0, -1);
    QTest::keyClick(grid.m_editor.GetWidget(), Qt::Key_Delete);
    EXPECT_EQ(Params(add), "total:Array:Out product:Text:In");
    grid.EndEdit(TRUE);

    // Saved through storage: well-formed, and every method's parameters in grid order.
    const std::string saved = folder + "/saved.zcf";
    ASSERT_EQ(SaveZeltaFileAtomically(*classFile.GetZeltaFile(), saved, false, true), 0);
    EXPECT_EQ(QProcess::execute("xmllint", {"--noout", QString::fromStdString(saved)}), 0);
    EXPECT_EQ(MethodsAsRead(saved), "Add(total:Array:Out product:Text:In)\nTotal()\n");
    std::unique_ptr<TZeltaFile> back = Read(saved);
    TMethodDef* reread = back->GetClassList().front().FindMethod(CText("Add"));
    ASSERT_NE(reread, nullptr);
    EXPECT_EQ(Str(reread->returnValueName), "count");
    EXPECT_EQ(reread->returnValueType, kParamTypeDocument);
    EXPECT_FALSE(reread->useReturnValue);

    // A change made elsewhere reaches the editor through the document's reload, rows not doubled.
    add.AddParameter(CText("extra"));
    editor->ReloadMethod();
    ASSERT_EQ(grid.GetItemCount(), 3);
    EXPECT_EQ(Row(*editor, 2)[1], "extra");
    EXPECT_EQ(editor->GetParameterItems().GetCount(), 3);
}

TEST_F(MethodEditor, FixedSignaturesAndMethodsWithoutParameters) {
    struct Case {
        const char* method;
        bool enabled;
        int rows;
    };
    // The constructor's and destructor's controls are disabled and get no starter row; a method
    // without parameters shows one empty In/Any row.
    const Case cases[] = {{"On_Create", false, 0}, {"On_Destroy", false, 0}, {"Total", true, 1}};
    const std::string before = folder + "/before.zcf";
    ASSERT_EQ(SaveZeltaFileAtomically(*classFile.GetZeltaFile(), before, false, true), 0);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.method);
        MethodWindow* editor = OpenMethod(c.method);
        ASSERT_NE(editor, nullptr);
        for (UINT id : {MethodWindow::IDC_RESULTS_HTML, MethodWindow::IDC_METHOD_VARIABLE,
                        MethodWindow::IDC_PARAMETERS})
            EXPECT_EQ(editor->GetDlgItem(id)->IsWindowEnabled() != FALSE, c.enabled) << id;
        // The variable follows the choice of Results HTML as well.
        const bool variable = c.enabled && !Method(c.method).useReturnValue;
        for (UINT id : {MethodWindow::IDC_RETURN_TYPE, MethodWindow::IDC_VARIABLE_NAME})
            EXPECT_EQ(editor->GetDlgItem(id)->IsWindowEnabled() != FALSE, variable) << id;
        EXPECT_EQ(editor->GetGrid().GetItemCount(), c.rows);
        if (c.rows == 1) {
            EXPECT_EQ(Row(*editor, 0), (std::vector<std::string>{"In", "", "Any", ""}));
        }
    }
    // Showing a method changes nothing of it.
    const std::string shown = folder + "/shown.zcf";
    ASSERT_EQ(SaveZeltaFileAtomically(*classFile.GetZeltaFile(), shown, false, true), 0);
    EXPECT_EQ(corvane::test::ReadFile(shown), corvane::test::ReadFile(before));
    EXPECT_TRUE(classFile.changes.empty());
    // The unnamed row gives no parameter when the method is written.
    MethodWindow* total = opened.back();
    EXPECT_EQ(Button(*total, MethodWindow::IDC_RESULTS_HTML).GetCheck(), BST_CHECKED);
    Click(Button(*total, MethodWindow::IDC_METHOD_VARIABLE));
    EXPECT_FALSE(Method("Total").useReturnValue);
    EXPECT_EQ(Method("Total").GetParameterCount(), 0u);
}

TEST_F(MethodEditor, VariableTypingLimitAndFindReplace) {
    MethodWindow* editor = OpenMethod("Add");
    ASSERT_NE(editor, nullptr);
    TMethodDef& add = Method("Add");
    Variable(*editor).SetSel(0, -1);
    QTest::keyClicks(Variable(*editor).GetWidget(), QString(130, 'v'));
    EXPECT_EQ(Text(Variable(*editor)).size(), size_t(MethodWindow::kVariableNameLimit));
    EXPECT_EQ(Str(add.returnValueName).size(), size_t(MethodWindow::kVariableNameLimit));

    CActionMatch match;
    ASSERT_TRUE(editor->GetFindStart(match, TRUE));
    EXPECT_EQ(match.GetPropertyId(), MethodWindow::kPropertyVariable);
    corvane::test::SelectRows(editor->GetGrid(), {1});
    ASSERT_TRUE(editor->GetFindStart(match, FALSE));
    EXPECT_EQ(match.GetPropertyId(), MethodWindow::kPropertyParamName);
    EXPECT_EQ(match.GetItem(), 1);

    // A replacement changes the cell the match showed, and the method with it.
    struct Case {
        int property, row;
        const char* text;
        const char* params;
        const char* comments;
    };
    const Case cases[] = {
        {MethodWindow::kPropertyParamName, 1, "amount", "product amount", "How many"},
        {MethodWindow::kPropertyParamComments, 1, "Pieces", "product amount", "Pieces"},
        {MethodWindow::kPropertyParamComments, 0, "Code", "product amount", "Pieces"},
    };
    for (const Case& c : cases) {
        match.SetLocation(c.property, c.row);
        editor->ShowMatch(match);
        EXPECT_EQ(editor->GetGrid().GetNextItem(-1, LVNI_SELECTED), c.row);
        editor->ReplaceMatch(match, 0, c.text);
        const int column = c.property == MethodWindow::kPropertyParamName ? 1 : 3;
        EXPECT_EQ(Row(*editor, c.row)[size_t(column)], c.text);
        std::string names;
        for (const TParamDef& p : add.parameters)
            names += (names.empty() ? "" : " ") + Str(p.name);
        EXPECT_EQ(names, c.params);
        EXPECT_EQ(Str(add.parameters[1].comments), c.comments);
    }
    EXPECT_EQ(Str(add.parameters[0].comments), "Code");
    EXPECT_EQ(add.parameters[1].type, kParamTypeAny);

    // Inside the constructor's editor nothing is selected or replaced.
    MethodWindow* create = OpenMethod("On_Create");
    ASSERT_NE(create, nullptr);
    Variable(*create).SetSel(0, 0);
    match.SetLocation(MethodWindow::kPropertyVariable, 0);
    match.SetRange(0, 3);
    create->ShowMatch(match);
    int start = -1, end = -1;
    Variable(*create).GetSel(start, end);
    EXPECT_EQ(end - start, 0);
    create->ReplaceMatch(match, 0, "xyz");
    EXPECT_EQ(Str(Method("On_Create").returnValueName).find("xyz"), std::string::npos);
}

}  // namespace
