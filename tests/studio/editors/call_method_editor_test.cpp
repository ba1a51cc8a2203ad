// The Call Method editor on a real application file, with the methods of the calculator plug-in
// (listed in handlers.ini) dropped on it: what it shows of a call, each change written at once and
// shown in the tree, the parameter cells, a dropped method re-targeting the action, identities no
// handler answers, and files that save well-formed, read back equal and stay byte for byte when
// the editor changed nothing; a find match selected in its box alone or on its parameter's row,
// and its replace written into the action.

#include "studio/editors/call_method_editor.h"

#include <gtest/gtest.h>

#include <QTest>
#include <string>
#include <utility>
#include <vector>

#include "built_paths.h"
#include "metaobj/handler.h"
#include "model/action_harness.h"
#include "model/object_actions.h"
#include "model/property_search.h"
#include "platform/registry/registry.h"
#include "platform/win32/messages.h"
#include "studio/controls/control_messages.h"
#include "studio/editors/action_tree_ctrl.h"
#include "studio/editors/editor_frames.h"
#include "studio/services/application_services.h"
#include "studio/services/broadcast.h"
#include "studio/shell/core/broadcast_codes.h"
#include "studio/workspace/core/object_container.h"
#include "studio/workspace/item_view.h"
#include "support/handler_config.h"

namespace {

using CallMethodWindow = CCallMethodView;

// Hears the studio's broadcasts of written-back actions, as the action trees do.
class WrittenBackListener : public CWnd {
public:
    std::vector<LPARAM> heard;

protected:
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override {
        if (message == BroadcastMessage && wParam == kBroadcastActionWrittenBack) {
            heard.push_back(lParam);
            return 0;
        }
        return CWnd::WindowProc(message, wParam, lParam);
    }
};

std::string StringOf(const CString& text) {
    return std::string(text.GetString(), static_cast<size_t>(text.GetLength()));
}

std::string Narrow(const CWideString& text) {
    return text.GetNarrow() != nullptr ? text.GetNarrow() : "";
}

class CallMethodEditor : public EditorFramesStudio {
protected:
    void BeforeStart() override {
        const std::string config = corvane::test::MakeTempDir("config");
        ASSERT_TRUE(corvane::test::WriteFile(config + "/handlers.ini",
                                             "[Handlers]\nGOOD=\n\n"
                                             "[GOOD]\n"
                                             "ServerPath=" EDITORS_TEST_CALCULATOR_PLUGIN "\n"
                                             "ShortName=Calculator Objects\n"));
        ASSERT_TRUE(corvane::test::SetHandlerConfigFolder(config));
        pluginsInstalled = true;
    }
    void SetUp() override {
        EditorFramesStudio::SetUp();
        container = GetApplicationObjectContainer();
        ASSERT_NE(container, nullptr);
        path = CopyExample("every_action.zaf", "calls.zaf");
        original = corvane::test::ReadFile(path);
        Open(path);
        ASSERT_NE(window, nullptr);
        call = Item("AddToCart");
        ASSERT_NE(call, nullptr);
    }
    void TearDown() override {
        if (container != nullptr)
            container->RemoveAllItems();
        EditorFramesStudio::TearDown();
        corvane::test::SetHandlerConfigFolder("");
    }

    TCallMethodSpecification& Call() {
        return *dynamic_cast<TCallMethodSpecification*>(call->GetSpecification());
    }
    CProjectItemObject* Workbench() {
        MetaObj::CAddObjectInfo info;
        info.SetIdentity("GOOD://Workbench?Wait=1");
        info.SetDevPath("/home/dev/calc");
        info.SetObjectName("Work bench.2");
        return container->AddObjectFromInfo(&info);
    }
    // Drops the workbench's method on the editor as the Objects view does.
    void DropMethod(CallMethodWindow& editor, const char* method) {
        CProjectItemObject* bench = Workbench();
        ASSERT_NE(bench, nullptr);
        CItemViewNode node(kItemNodeMethod, bench, CWideString(method), 0);
        CObList nodes;
        nodes.AddTail(&node);
        EXPECT_EQ(editor.SendMessage(WM_ITEMVIEW_DROPNODES, 0, reinterpret_cast<LPARAM>(&nodes)),
                  1);
        corvane::win::PumpMessages();
    }
    static std::string Label(CallMethodWindow& editor) {
        CString text;
        editor.GetDlgItemText(CallMethodWindow::IDC_METHOD_LABEL, text);
        return StringOf(text);
    }
    static CComboBox& Combo(CallMethodWindow& editor, UINT id) {
        return *static_cast<CComboBox*>(editor.GetDlgItem(static_cast<int>(id)));
    }
    static std::string Text(CWnd& window) {
        CString text;
        window.GetWindowText(text);
        return StringOf(text);
    }
    // The rows' texts, column by column joined by "|".
    static std::vector<std::string> Rows(CallMethodWindow& editor) {
        std::vector<std::string> rows;
        CTreeCtrlDlx& grid = editor.GetParameterGrid();
        for (HTREEITEM row = grid.GetRootItem(); row != nullptr;
             row = grid.GetNextSiblingItem(row)) {
            std::string line;
            for (int column = 0; column < 5; ++column)
                line += (column > 0 ? "|" : "") + StringOf(grid.GetItemText(row, column));
            rows.push_back(line);
        }
        return rows;
    }
    static HTREEITEM Row(CallMethodWindow& editor, int index) {
        CTreeCtrlDlx& grid = editor.GetParameterGrid();
        HTREEITEM row = grid.GetRootItem();
        for (int i = 0; i < index && row != nullptr; ++i)
            row = grid.GetNextSiblingItem(row);
        return row;
    }
    // A committed cell edit, as the grid reports it.
    static void Commit(CallMethodWindow& editor, int index, int column, const char* first,
                       const char* second = nullptr) {
        HTREEITEM row = Row(editor, index);
        CTreeCtrlDlx& grid = editor.GetParameterGrid();
        if (!grid.SelectCellText(row, column, FALSE, first))
            grid.SetCellTexts(row, column, first, second);
        else if (second != nullptr)
            grid.SetCellTexts(row, column, first, second);
        editor.SendMessage(WM_TREEDLX_CELLCHANGED, static_cast<WPARAM>(column),
                           reinterpret_cast<LPARAM>(row));
    }
    static std::vector<std::string> Choices(CallMethodWindow& editor, int index, int column) {
        std::vector<std::string> texts;
        CCellInfo* cell = editor.GetParameterGrid().GetCell(Row(editor, index), column);
        if (cell != nullptr && cell->m_pFirstChoices != nullptr) {
            for (int i = 0; i < cell->m_pFirstChoices->GetCount(); ++i)
                texts.push_back(StringOf(cell->m_pFirstChoices->m_texts[i]));
        }
        return texts;
    }
    std::string Details() { return StringOf(Tree().GetItemText(call->GetTreeEntry(1), 2)); }

    CObjectContainer* container = nullptr;
    std::string path;
    std::string original;
    CActionItem* call = nullptr;
};

// Each typed change is in the action at once and announced, so the trees redraw its entry.
TEST_F(CallMethodEditor, EachChangeReachesTheActionAndTheDetailsColumn) {
    WrittenBackListener listener;
    ASSERT_TRUE(listener.CreateEx(0, "STATIC", "listener", WS_CHILD, CRect(0, 0, 1, 1), frame, 0));
    app->GetBroadcast().Register(&listener, kBroadcastActionWrittenBack);
    CallMethodWindow* editor = OpenAs<CallMethodWindow>(call);
    ASSERT_NE(editor, nullptr);
    EXPECT_FALSE(document->IsModified());
    EXPECT_EQ(Text(Combo(*editor, CallMethodWindow::IDC_OBJECT_NAME)), "cart");
    EXPECT_EQ(Text(Combo(*editor, CallMethodWindow::IDC_OBJECT_SCOPE)), "user");
    EXPECT_EQ(Details(), "user$cart");
    CWnd& name = Combo(*editor, CallMethodWindow::IDC_OBJECT_NAME);
    name.SetFocus();
    QTest::keyClick(name.GetWidget(), Qt::Key_End);
    QTest::keyClicks(name.GetWidget(), "s");
    corvane::win::PumpMessages();
    EXPECT_EQ(std::string(Call().instanceName.GetString()), "carts");
    EXPECT_EQ(listener.heard, std::vector<LPARAM>{reinterpret_cast<LPARAM>(call)});
    EXPECT_EQ(Details(), "user$carts");
    EXPECT_TRUE(document->IsModified());
    Close(editor);
    app->GetBroadcast().Unregister(&listener);
    listener.DestroyWindow();
}

TEST_F(CallMethodEditor, ClosedUnchangedTheFileStaysByteIdentical) {
    CallMethodWindow* editor = OpenAs<CallMethodWindow>(call);
    ASSERT_NE(editor, nullptr);
    // A call that names no method keeps its result variable.
    EXPECT_FALSE(editor->HasNoResult());
    EXPECT_EQ(Text(Combo(*editor, CallMethodWindow::IDC_RESULT_NAME)), "itemCount");
    EXPECT_EQ(Label(*editor), "  --- Drag a method from the workspace ---");
    Close(editor);
    EXPECT_EQ(Save(path), original);
}

// The calculator's methods, dropped on the editor, give rows of every kind; the result variable
// survives each drop.
TEST_F(CallMethodEditor, ADroppedMethodRetargetsTheActionAndShowsItsParameters) {
    CallMethodWindow* editor = OpenAs<CallMethodWindow>(call);
    ASSERT_NE(editor, nullptr);
    DropMethod(*editor, "Settle");
    EXPECT_EQ(Label(*editor), "Workbench2.Settle");
    // A Void result without a second name leaves nothing to put into a variable.
    EXPECT_TRUE(editor->HasNoResult());
    EXPECT_FALSE(Combo(*editor, CallMethodWindow::IDC_RESULT_NAME).IsWindowEnabled());
    EXPECT_EQ(Text(Combo(*editor, CallMethodWindow::IDC_RESULT_NAME)), "");
    EXPECT_EQ(Narrow(Call().methodId), "Settle");
    EXPECT_EQ(Rows(*editor), (std::vector<std::string>{
                                 "first|Bool|Value||true", "second|Colour|Value|Red|true",
                                 "third|Int|Value||false", "fourth|Structure|Fields||true"}));
    EXPECT_EQ(Choices(*editor, 0, CallMethodWindow::kColumnValue),
              (std::vector<std::string>{"true", "false"}));
    EXPECT_EQ(Choices(*editor, 1, CallMethodWindow::kColumnValue),
              (std::vector<std::string>{"Red", "Green", "Blue"}));
    EXPECT_EQ(Choices(*editor, 2, CallMethodWindow::kColumnIncluded),
              (std::vector<std::string>{"true", "false"}));
    // The required parameter's Incl. Empty cell and the structure's cells cannot be edited.
    EXPECT_EQ(
        editor->GetParameterGrid().GetCell(Row(*editor, 0), CallMethodWindow::kColumnIncluded),
        nullptr);
    EXPECT_EQ(editor->GetParameterGrid().GetCell(Row(*editor, 3), CallMethodWindow::kColumnFormat),
              nullptr);
    EXPECT_EQ(StringOf(Tree().GetItemText(call->GetTreeEntry(1), 3)), "Work bench.2");

    // The result variable stays through a drop; an Int result takes one.
    DropMethod(*editor, "Twice");
    EXPECT_EQ(Rows(*editor), (std::vector<std::string>{"first|Int|Variable|Request|true"}));
    EXPECT_EQ(Choices(*editor, 0, CallMethodWindow::kColumnFormat),
              (std::vector<std::string>{"Variable"}));
    EXPECT_FALSE(editor->HasNoResult());
    EXPECT_EQ(Text(Combo(*editor, CallMethodWindow::IDC_RESULT_NAME)), "");
    CString caption;
    editor->GetDlgItemText(CallMethodWindow::IDC_RESULT_GROUP, caption);
    EXPECT_EQ(StringOf(caption), "&Put result into variable (Int)");
    Combo(*editor, CallMethodWindow::IDC_RESULT_NAME).SetWindowText("doubled");
    Combo(*editor, CallMethodWindow::IDC_RESULT_SCOPE).SetWindowText("Cookie");
    editor->SaveAction();
    DropMethod(*editor, "Sum");
    EXPECT_EQ(Rows(*editor), (std::vector<std::string>{"first|int array|Variable|Request|true"}));
    EXPECT_EQ(std::string(Call().resultName.GetString()), "doubled");
    EXPECT_EQ(std::string(Call().resultScope.GetString()), "Cookie");
    EXPECT_EQ(Text(Combo(*editor, CallMethodWindow::IDC_RESULT_NAME)), "doubled");
    Close(editor);
}

// The cells of each row write their argument at once: values, variables with scope and name,
// Bool, enumeration members, omission and a variant's kind; the file saves well-formed and reads
// back equal, markup and line breaks included.
TEST_F(CallMethodEditor, CellsWriteTheArgumentsAndTheFileReadsBackEqual) {
    CallMethodWindow* editor = OpenAs<CallMethodWindow>(call);
    ASSERT_NE(editor, nullptr);
    DropMethod(*editor, "Settle");
    Commit(*editor, 0, CallMethodWindow::kColumnValue, "true");
    Commit(*editor, 1, CallMethodWindow::kColumnValue, "Blue");
    Commit(*editor, 2, CallMethodWindow::kColumnIncluded, "true");
    Commit(*editor, 2, CallMethodWindow::kColumnFormat, "Variable");
    Commit(*editor, 2, CallMethodWindow::kColumnValue, "User", "count");
    const char* const expected[] = {"true", "-2", "<@VARPARAM NAME=\"count\" SCOPE=\"User\">"};
    for (uint32_t i = 0; i < 3; ++i)
        EXPECT_EQ(Narrow(Call().GetParameter(i)->GetValueExpression()), expected[i]) << i;
    EXPECT_FALSE(Call().GetParameter(2)->IsOmitted());
    Commit(*editor, 2, CallMethodWindow::kColumnIncluded, "false");
    EXPECT_TRUE(Call().GetParameter(2)->IsOmitted());
    EXPECT_EQ(Rows(*editor)[2], "third|Int|Variable|User     count|false");

    // The old first value goes to the new first parameter; typed on through the cell's editor.
    DropMethod(*editor, "Store");
    EXPECT_EQ(Rows(*editor), (std::vector<std::string>{"first|Text|Value|true|true"}));
    EXPECT_EQ(Choices(*editor, 0, CallMethodWindow::kColumnType),
              (std::vector<std::string>{"Int", "Float", "Text", "Bool", "Char", "Currency", "Date",
                                        "Object"}));
    CTreeCtrlDlx& grid = editor->GetParameterGrid();
    grid.BeginEdit(Row(*editor, 0), CallMethodWindow::kColumnValue, FALSE);
    corvane::win::PumpMessages();
    ASSERT_NE(grid.GetFirstEditor(), nullptr);
    QTest::keyClick(grid.GetFirstEditor()->GetWidget(), Qt::Key_End);
    QTest::keyClicks(grid.GetFirstEditor()->GetWidget(), " typed");
    grid.EndEditing(TRUE);
    corvane::win::PumpMessages();
    EXPECT_EQ(Narrow(Call().GetParameter(0)->GetValueExpression()), "true typed");
    Commit(*editor, 0, CallMethodWindow::kColumnType, "Date");
    EXPECT_EQ(Call().GetParameter(0)->GetTypeDesc().GetKind(), MetaObj::kTypeDate);
    const char* const hard = "a & b <@VAR who> \"quoted\" 'single'\r\nnext line";
    Commit(*editor, 0, CallMethodWindow::kColumnValue, hard);
    EXPECT_EQ(Narrow(Call().GetParameter(0)->GetValueExpression()), hard);
    Close(editor);

    const std::string saved = Save(path);
    EXPECT_EQ(modeltest::RunXmllint(saved), 0);
    std::unique_ptr<TZeltaFile> model = Read(path);
    auto* read = dynamic_cast<TCallMethodSpecification*>(FindAction(*model, "AddToCart"));
    ASSERT_NE(read, nullptr);
    EXPECT_EQ(Narrow(read->methodId), "Store");
    ASSERT_EQ(read->GetParameterCount(), 1u);
    EXPECT_EQ(Narrow(read->GetParameter(0)->GetValueExpression()), hard);
    EXPECT_EQ(read->GetParameter(0)->GetTypeDesc().GetKind(), MetaObj::kTypeDate);
    EXPECT_TRUE(read->GetParameter(0)->IsVariant());
}

// A match in a box is that box's only selection and leaves the others none; a name's replace
// goes in place of the match, a scope's is the whole scope; a parameter's match selects its row
// and its replace is that parameter's value, or the scope of the variable it passes.
TEST_F(CallMethodEditor, AMatchIsSelectedAloneAndItsReplaceReachesTheAction) {
    using Spec = TCallMethodSpecification;
    Call().resultScope = CText("Cookie");
    CallMethodWindow* editor = OpenAs<CallMethodWindow>(call);
    ASSERT_NE(editor, nullptr);
    const UINT boxes[] = {CallMethodWindow::IDC_OBJECT_SCOPE, CallMethodWindow::IDC_OBJECT_NAME,
                          CallMethodWindow::IDC_RESULT_SCOPE, CallMethodWindow::IDC_RESULT_NAME};
    const auto selection = [editor](UINT id) {
        int start = -1;
        int end = -1;
        CWnd* edit = Combo(*editor, id).GetDlgItem(1001);
        edit->SendMessage(EM_GETSEL, reinterpret_cast<WPARAM>(&start),
                          reinterpret_cast<LPARAM>(&end));
        return std::make_pair(start, end);
    };
    const struct {
        int property;
        UINT id;
        int start, length;
        const char* replacement;
        CText Spec::*stored;
        const char* expected;
    } cases[] = {
        {Spec::kPropertyInstanceScope, CallMethodWindow::IDC_OBJECT_SCOPE, 1, 2, "Application",
         &Spec::instanceScope, "Application"},
        {Spec::kPropertyInstanceName, CallMethodWindow::IDC_OBJECT_NAME, 1, 2, "o",
         &Spec::instanceName, "cot"},
        {Spec::kPropertyResultScope, CallMethodWindow::IDC_RESULT_SCOPE, 0, 3, "Domain",
         &Spec::resultScope, "Domain"},
        {Spec::kPropertyResultName, CallMethodWindow::IDC_RESULT_NAME, 4, 5, "Total",
         &Spec::resultName, "itemTotal"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.property);
        for (UINT id : boxes)
            Combo(*editor, id).GetDlgItem(1001)->SendMessage(EM_SETSEL, 0, -1);
        CActionMatch match;
        match.SetLocation(c.property, -1);
        match.SetRange(c.start, c.length);
        editor->ShowMatch(match);
        for (UINT id : boxes) {
            const auto [start, end] = selection(id);
            if (id == c.id)
                EXPECT_EQ(std::make_pair(start, end), std::make_pair(c.start, c.start + c.length));
            else
                EXPECT_EQ(start, end) << id;
        }
        editor->ReplaceMatch(match, 0, c.replacement);
        corvane::win::PumpMessages();
        EXPECT_EQ(std::string((Call().*c.stored).GetString()), c.expected);
    }

    DropMethod(*editor, "Settle");
    CActionMatch value;
    value.SetLocation(Spec::kPropertyParameterValue, 2);
    value.SetRange(0, 0);
    editor->ShowMatch(value);
    EXPECT_EQ(editor->GetParameterGrid().GetSelectedItem(), Row(*editor, 2));
    for (UINT id : boxes) {
        const auto [start, end] = selection(id);
        EXPECT_EQ(start, end) << id;
    }
    editor->ReplaceMatch(value, 0, "7");
    EXPECT_EQ(Narrow(Call().GetParameter(2)->GetValueExpression()), "7");
    EXPECT_EQ(Rows(*editor), (std::vector<std::string>{
                                 "first|Bool|Value||true", "second|Colour|Value|Red|true",
                                 "third|Int|Value|7|false", "fourth|Structure|Fields||true"}));
    Commit(*editor, 2, CallMethodWindow::kColumnFormat, "Variable");
    Commit(*editor, 2, CallMethodWindow::kColumnValue, "User", "count");
    CActionMatch scope;
    scope.SetLocation(Spec::kPropertyParameterScope, 2);
    scope.SetRange(0, 4);
    editor->GetParameterGrid().SelectItem(Row(*editor, 0));
    editor->ShowMatch(scope);
    EXPECT_EQ(editor->GetParameterGrid().GetSelectedItem(), Row(*editor, 2));
    editor->ReplaceMatch(scope, 0, "Cookie");
    EXPECT_EQ(Narrow(Call().GetParameter(2)->GetValueExpression()),
              "<@VARPARAM NAME=\"count\" SCOPE=\"Cookie\">");
    EXPECT_EQ(Rows(*editor)[2], "third|Int|Variable|Cookie     count|false");
    Close(editor);
}

// Identities no registered handler answers name no method; none at all asks for a drop.
TEST_F(CallMethodEditor, IdentitiesNoHandlerAnswersShowAnUnknownMethod) {
    Call().SetObjectName(CText("Calc.Objects"));
    Call().methodId = CWideString("Add");
    struct Case {
        std::string identity;
        const char* label;
    };
    const Case cases[] = {
        {"GOOD://Calculator", "CalcObjects.Add"},
        {"NOSUCH://Calculator", "CalcObjects.<Unknown Method>"},
        {std::string(EDITORS_TEST_CALCULATOR_PLUGIN) + "://Calculator",
         "CalcObjects.<Unknown Method>"},
        {"", "  --- Drag a method from the workspace ---"},
    };
    for (const Case& c : cases) {
        Call().SetIdentityText(c.identity.c_str());
        CallMethodWindow* editor = OpenAs<CallMethodWindow>(call);
        ASSERT_NE(editor, nullptr);
        EXPECT_EQ(Label(*editor), c.label) << c.identity;
        Close(editor);
    }
}

// A call without an instance variable takes the nearest Create Object's of the same object; a
// pane editor bound to another call shows that one.
TEST_F(CallMethodEditor, DefaultInstanceVariableAndRebinding) {
    auto* create = dynamic_cast<TCreateObjectSpecification*>(Item("MakeCart")->GetSpecification());
    ASSERT_NE(create, nullptr);
    create->SetIdentityText("GOOD://Workbench?Wait=1?DevPath=/home/dev/calc");
    Call().SetIdentityText("GOOD://Workbench?Wait=1");
    Call().instanceName = CText("");
    CallMethodWindow* editor = OpenAs<CallMethodWindow>(call, true);
    ASSERT_NE(editor, nullptr);
    corvane::win::PumpMessages();
    EXPECT_EQ(Text(Combo(*editor, CallMethodWindow::IDC_OBJECT_NAME)), "cart");

    // A second call, made by a drop on the tree, shown by the same editor.
    CProjectItemObject* bench = Workbench();
    ASSERT_NE(bench, nullptr);
    CItemViewNode node(kItemNodeMethod, bench, CWideString("Echo"), 0);
    CObList nodes;
    nodes.AddTail(&node);
    EXPECT_EQ(Tree().DropObjects(&nodes, CPoint(5, 5), TRUE), 1);
    CActionItem* echo = Item("Echo");
    ASSERT_NE(echo, nullptr);
    EXPECT_TRUE(editor->CanRebind());
    editor->ReleaseAction();
    echo->SetPaneEditor(editor);
    editor->SetAction(echo, window->GetActionItemList());
    EXPECT_EQ(Label(*editor), "Workbench2.Echo");
    EXPECT_EQ(Rows(*editor), (std::vector<std::string>{"first|Text|Value||true"}));
    Close(editor);
}

}  // namespace
