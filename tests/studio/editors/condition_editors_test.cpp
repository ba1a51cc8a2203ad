// The If / Else If / Else and While Loop editors on the actions of a real application file: the
// view each stored condition opens in, changes reaching the action and the tree at once, the
// kind box turning one conditional into another (class, containers, pictures, and what every
// action keeps), the advanced view and its question, operands refused rather than cut, the text
// the grid writes against the builders' for the same rows, and files that save, pass xmllint and
// read back equal (byte for byte when nothing changed).

#include "studio/editors/condition_editors.h"

#include <gtest/gtest.h>

#include <QTest>
#include <memory>
#include <string>
#include <vector>

#include "model/action_harness.h"
#include "model/block_actions.h"
#include "model/loop_actions.h"
#include "platform/win32/messages.h"
#include "platform/win32/resources.h"
#include "platform/win32/window_api.h"
#include "studio/builders/core/action_factories.h"
#include "studio/controls/trees/destination_tree_ctrl.h"
#include "studio/editors/core/editor_records.h"
#include "studio/editors/editor_frames.h"
#include "studio/editors/window_probes.h"
#include "studio/shell/core/window_messages.h"
#include "support/text_string.h"

namespace {

using corvane::test::Str;
namespace modal = corvane::modal;
using IfElse = CIfElseActionWindow;
using While = CWhileLoopActionWindow;

using RowTexts = std::vector<std::vector<std::string>>;  // conjunction, left, operator, right

// Each inner vector must hold four texts in the order given at RowTexts, because r[0] to r[3] are
// read without a check. An empty RowTexts gives an empty array, which SetCondition uses for an
// action without rows.
TExpressionInfoArray MakeRows(const RowTexts& rows) {
    TExpressionInfoArray out;
    for (const auto& r : rows) {
        TExpressionRec record{};
        StoreFixedField(record.conjunction, TExpressionRec::kFieldSize, CText(r[0].c_str()));
        StoreFixedField(record.expLeft, TExpressionRec::kFieldSize, CText(r[1].c_str()));
        StoreFixedField(record.operatorCode, TExpressionRec::kFieldSize, CText(r[2].c_str()));
        StoreFixedField(record.expRight, TExpressionRec::kFieldSize, CText(r[3].c_str()));
        out.AppendRow(record);
    }
    return out;
}

// Gives the rows in the column order MakeRows takes, so what an action stores can be compared
// directly with a RowTexts literal. The conjunction comes back with its padding, as in "or  ".
RowTexts RowsOf(const TConditionAction& action) {
    TExpressionInfoArray rows;
    action.GetExpressionInfo(rows);
    RowTexts out;
    for (uint32_t i = 0; i < rows.GetCount(); ++i) {
        TExpressionRec r{};
        rows.GetRow(i, r);
        out.push_back({r.conjunction, r.expLeft, r.operatorCode, r.expRight});
    }
    return out;
}

// Opens a copy of the example application for each test and holds the four conditional actions the
// tests work on: the If, Else If and Else of one group and a While Loop. The helpers either store
// a condition straight into an action or drive an open editor as a user would, so a test can set
// up one side and check the other.
class ConditionEditors : public EditorFramesStudio {
protected:
    void SetUp() override {
        EditorFramesStudio::SetUp();
        path = CopyExample("every_action.zaf", "conditions.zaf");
        // Read before Open, so these are the file's bytes from before the studio loaded it; the
        // byte-for-byte test compares its saved file with them.
        original = corvane::test::ReadFile(path);
        Open(path);
        ASSERT_NE(window, nullptr);
        anyFound = Item("AnyFound");
        fewFound = Item("FewFound");
        noneFound = Item("NoneFound");
        retry = Item("Retry");
        ASSERT_NE(anyFound, nullptr);
        ASSERT_NE(fewFound, nullptr);
        ASSERT_NE(noneFound, nullptr);
        ASSERT_NE(retry, nullptr);
    }
    // The message box records are not part of the fixture object, so they are cleared here to keep
    // one test's boxes out of the next test's checks.
    void TearDown() override {
        modal::ClearRecords();
        EditorFramesStudio::TearDown();
    }

    // Looks the specification up on each call instead of keeping it, because a change of kind puts
    // an object of another class behind the same item. The result is null when that object is not
    // a TConditionAction.
    static TConditionAction* Condition(CActionItem* item) {
        return dynamic_cast<TConditionAction*>(item->GetSpecification());
    }
    // Stores the rows and the text separately and does not check that they agree, which lets a
    // test set up a hand-written text or rows without a text. The tests call it before opening the
    // editor. A failed assertion here leaves only this helper, not the calling test.
    static void SetCondition(CActionItem* item, const RowTexts& rows, const char* expression) {
        TConditionAction* action = Condition(item);
        ASSERT_NE(action, nullptr);
        const TExpressionInfoArray stored = MakeRows(rows);
        action->SetExpressionInfo(&stored);
        action->SetExpression(CText(expression));
    }
    static void Click(CWnd& form, UINT id) {
        CWnd* button = form.GetDlgItem(static_cast<int>(id));
        ASSERT_NE(button, nullptr);
        // The click goes through the Qt widget, so the button's own handling produces the command.
        // The pump after it lets posted messages arrive before the caller checks anything.
        QTest::mouseClick(button->GetWidget(), Qt::LeftButton);
        corvane::win::PumpMessages();
    }
    // The index is the position in the kind box: 0 for If, 1 for Else If, 2 for Else.
    static void ChooseKind(IfElse& editor, int index) {
        editor.GetKindBox().SetCurSel(index);
        // SetCurSel changes the selection without notifying the parent, so the selection-change
        // command is sent by hand; without it the editor would not learn of the new kind.
        editor.SendMessage(WM_COMMAND, MAKEWPARAM(IfElse::IDC_KIND, CBN_SELCHANGE),
                           reinterpret_cast<LPARAM>(editor.GetKindBox().m_hWnd));
        corvane::win::PumpMessages();
    }
    // Types into a cell of the grid as the user does and leaves the cell.
    static void TypeInCell(CConditionActionWindow& editor, int row, int column, const char* text) {
        // Grid columns count as in RowTexts: 0 the conjunction, 1 the left operand, 2 the
        // operator, 3 the right operand.
        CExpressionGridListCtrl& grid = editor.GetGrid();
        ASSERT_TRUE(grid.BeginEdit(row, column));
        // Selecting the whole text first makes the typed keys replace the old operand instead of
        // being added to it.
        grid.m_editor.SetSel(0, -1);
        QTest::keyClicks(grid.m_editor.GetWidget(), text);
        corvane::win::PumpMessages();
    }
    // Replaces the whole expression by typing: the edit needs the focus and a full selection
    // before the keys are sent.
    static void TypeExpression(CConditionActionWindow& editor, const char* text) {
        CSmartEdit& edit = editor.GetExpressionEdit();
        edit.SetFocus();
        edit.SetSel(0, -1);
        QTest::keyClicks(edit.GetWidget(), text);
        corvane::win::PumpMessages();
    }
    std::string Details(CActionItem* item) {
        return std::string(Tree().GetItemText(item->GetTreeEntry(1), 2));
    }
    // Gives the picture of the unselected state only; the selected one is fetched because
    // GetItemImage returns both.
    int Image(CActionItem* item) {
        int image = -1;
        int selected = -1;
        Tree().GetItemImage(item->GetTreeEntry(1), image, selected);
        return image;
    }

    std::string path;
    std::string original;
    // The items stay the same objects when their kind changes; only the specification behind them
    // is replaced, so the tests can hold on to these pointers.
    CActionItem* anyFound = nullptr;
    CActionItem* fewFound = nullptr;
    CActionItem* noneFound = nullptr;
    CActionItem* retry = nullptr;
};

// The view follows from comparing the stored text with the one composed from the rows, ignoring
// letter case. The row a, iseq, 1 composes to ('a'='1'), so a stored ('A'='1') opens in the grid
// while "@@numberOfRows > 10" opens advanced. Rows with an empty text count as different; no rows
// and no text open the grid.
TEST_F(ConditionEditors, EachStoredConditionOpensInItsView) {
    struct Case {
        const char* what;
        RowTexts rows;
        const char* expression;
        bool advanced;
        const char* edit;  // the edit's text in the advanced view
        int gridRows;
    };
    // The last case has to stay last: the checks after the loops read what its editor left in the
    // action.
    const Case cases[] = {
        {"the composed text",
         {{"", "a", "iseq", "1"}, {"or  ", "b", "nemp", ""}},
         "('a'='1') or (LEN('b'))",
         false,
         "",
         2},
        {"the composed text in other letters", {{"", "a", "iseq", "1"}}, "('A'='1')", false, "", 1},
        {"a hand-written text",
         {{"", "a", "iseq", "1"}},
         "@@numberOfRows > 10",
         true,
         "@@numberOfRows > 10",
         1},
        {"rows and no text", {{"", "a", "iseq", "1"}}, "", true, "", 1},
        {"nothing: a default row", {}, "", false, "", 1},
    };
    for (const Case& c : cases) {
        // The If and the While Loop editors share CConditionActionWindow, so one set of
        // expectations must hold for both.
        for (CActionItem* item : {anyFound, retry}) {
            SetCondition(item, c.rows, c.expression);
            CActionWindow* editor = OpenEditor(item);
            auto* condition = dynamic_cast<CConditionActionWindow*>(editor);
            ASSERT_NE(condition, nullptr) << c.what;
            EXPECT_EQ(condition->IsAdvancedView(), c.advanced) << c.what << " " << item->GetName();
            // The grid and the expression edit take turns: exactly one of them is visible in
            // either view. Comparing with FALSE turns the BOOL into a bool that can be set against
            // the flag.
            EXPECT_EQ(condition->GetGrid().IsWindowVisible() != FALSE, !c.advanced) << c.what;
            EXPECT_EQ(condition->GetExpressionEdit().IsWindowVisible() != FALSE, c.advanced)
                << c.what;
            // In the grid view the edit stays empty even though the action has a text.
            EXPECT_EQ(WindowText(condition->GetExpressionEdit()), c.edit) << c.what;
            // The rows are loaded in the advanced view too, only hidden: the hand-written case
            // still has its one row in the grid.
            EXPECT_EQ(condition->GetGrid().GetItemCount(), c.gridRows) << c.what;
            Close(editor);
        }
    }
    // The default row, written when the editor goes: empty operands compared with "=".
    EXPECT_EQ(RowsOf(*Condition(anyFound)), (RowTexts{{"", "", "iseq", ""}}));
    // Two empty operands are still quoted, so iseq between them composes to (''='').
    EXPECT_EQ(Str(Condition(anyFound)->GetExpression()), "(''='')");
}

// A cell typed in the grid and a typed expression reach the action and the tree's Details
// column at once, and an "Is empty" row is written without its right operand.
TEST_F(ConditionEditors, ChangesReachTheActionAndTheTreeAtOnce) {
    // The stored text is what this row composes to, since iemp ignores the right operand. That
    // makes the editor open in the grid, which the typing below needs.
    SetCondition(anyFound, {{"", "<@ARG x>", "iemp", "kept on screen"}}, "(!LEN('<@ARG x>'))");
    auto* editor = OpenAs<IfElse>(anyFound);
    ASSERT_NE(editor, nullptr);
    ASSERT_FALSE(editor->IsAdvancedView());
    TypeInCell(*editor, 0, 1, "qty");
    EXPECT_EQ(Str(Condition(anyFound)->GetExpression()), "(!LEN('qty'))");
    EXPECT_EQ(RowsOf(*Condition(anyFound)), (RowTexts{{"", "qty", "iemp", ""}}));
    EXPECT_NE(Details(anyFound).find("!LEN('qty')"), std::string::npos) << Details(anyFound);
    EXPECT_TRUE(document->IsModified());
    Close(editor);

    // Nothing is stored into this action first: the condition it has in the example file already
    // opens advanced, as the assertion below confirms.
    auto* loop = OpenAs<While>(retry);
    ASSERT_NE(loop, nullptr);
    ASSERT_TRUE(loop->IsAdvancedView());
    TypeExpression(*loop, "@@tries < 3");
    EXPECT_EQ(Str(Condition(retry)->GetExpression()), "@@tries < 3");
    EXPECT_NE(Details(retry).find("@@tries < 3"), std::string::npos) << Details(retry);
    Close(loop);
}

// If to Else If to Else and back: the class, the containers, the tree's picture and the frame's
// icon follow the kind; the name, comments, outputs and flags stay; the rows come back.
TEST_F(ConditionEditors, TheKindBoxTurnsOneConditionalIntoAnother) {
    SetCondition(anyFound, {{"", "a", "iseq", "1"}}, "('a'='1')");
    // Valid only for the setup before the editor opens. After the first change of kind the item
    // has another specification, which is why the loop fetches it afresh each time.
    TQuerySpecification* before = anyFound->GetSpecification();
    const CText errorHtml("<p>failed & <@VAR x></p>");
    before->SetErrorOutput(&errorHtml);
    before->SetPushResults(true);
    before->SetExpanded(true);
    auto* editor = OpenAs<IfElse>(anyFound);
    ASSERT_NE(editor, nullptr);
    ASSERT_EQ(anyFound->GetContainerCount(), 2);
    // Kept as a copy to compare after each change: the first container's name must survive all
    // five, while the second container is dropped by Else and made again afterwards.
    const std::string firstContainer = Str(anyFound->GetContainerAt(0)->GetName());

    struct Case {
        int index, type;
        ActionKind kind;
        int containers;
        UINT icon;
    };
    // Starting from If, the sequence enters Else from both other kinds and leaves it to both, so
    // the rows must come back twice. It has to end with Else If, because the checks on the saved
    // file look for that element and class. Else has one container, the other two kinds have two.
    const Case cases[] = {
        {1, 19, kKindElseIf, 2, 406}, {2, 20, kKindElse, 1, 408},   {0, 18, kKindIf, 2, 144},
        {2, 20, kKindElse, 1, 408},   {1, 19, kKindElseIf, 2, 406},
    };
    for (const Case& c : cases) {
        ChooseKind(*editor, c.index);
        TQuerySpecification* now = anyFound->GetSpecification();
        ASSERT_NE(now, nullptr) << c.type;
        EXPECT_EQ(anyFound->GetType(), c.type);
        EXPECT_EQ(now->GetKind(), c.kind) << c.type;
        // Taken with the next line, type 19 must pass both casts, so the Else If class is also an
        // If; type 18 passes only the second and type 20 neither.
        EXPECT_EQ(dynamic_cast<TElseifSpecification*>(now) != nullptr, c.type == 19) << c.type;
        EXPECT_EQ(dynamic_cast<TIfSpecification*>(now) != nullptr, c.type != 20) << c.type;
        EXPECT_EQ(anyFound->GetContainerCount(), c.containers) << c.type;
        EXPECT_EQ(Str(anyFound->GetContainerAt(0)->GetName()), firstContainer) << c.type;
        EXPECT_EQ(Image(anyFound), corvane::controls::ActionItemImage(c.type, now)) << c.type;
        // The icon belongs to the frame around the editor, hence the parent. The check compares
        // handles, so it relies on LoadIcon giving the same handle for the same resource each
        // time.
        const auto icon =
            reinterpret_cast<HICON>(editor->GetParent()->SendMessage(WM_GETICON, ICON_BIG, 0));
        EXPECT_EQ(icon, ::LoadIcon(AfxGetResourceHandle(), MAKEINTRESOURCE(c.icon))) << c.type;
        EXPECT_EQ(Str(now->GetName()), "AnyFound") << c.type;
        // The comments were not set by this test; they come from the example file. The error
        // output was set above, before the editor opened.
        CText comments, error;
        now->GetComments(comments);
        now->GetErrorOutput(error);
        EXPECT_EQ(Str(comments), "Chooses what to show") << c.type;
        EXPECT_EQ(Str(error), "<p>failed & <@VAR x></p>") << c.type;
        EXPECT_TRUE(now->GetPushResults()) << c.type;
        EXPECT_TRUE(now->GetExpanded()) << c.type;
        const bool isElse = c.type == 20;
        // Else has no condition, so its grid is emptied and disabled; the rows shown earlier must
        // reappear when the kind changes away from it.
        EXPECT_EQ(editor->GetGrid().GetItemCount(), isElse ? 0 : 1) << c.type;
        EXPECT_EQ(editor->GetGrid().IsWindowEnabled() != FALSE, !isElse) << c.type;
        if (!isElse) {
            // The rows shown before Else are written into the new action.
            EXPECT_EQ(RowsOf(*Condition(anyFound)), (RowTexts{{"", "a", "iseq", "1"}}));
            EXPECT_EQ(Str(Condition(anyFound)->GetExpression()), "('a'='1')");
        }
    }
    // The last step went from Else with one container to Else If with two, so this second
    // container is a new one. Its name must start with the generated prefix, which rfind at
    // position 0 tests, and must not repeat the first container's name.
    const std::string second = Str(anyFound->GetContainerAt(1)->GetName());
    EXPECT_EQ(second.rfind("ContainerSpecif__", 0), 0u) << second;
    EXPECT_NE(second, firstContainer);

    // Saved while the editor is still open, so the file shows what the changes of kind themselves
    // wrote, not what closing the editor might add.
    const std::string saved = Save(path);
    EXPECT_EQ(modeltest::RunXmllint(saved), 0);
    EXPECT_NE(saved.find("<ElseIfAction ID=\"AnyFound\""), std::string::npos);
    std::unique_ptr<TZeltaFile> model = Read(path);
    auto* read = dynamic_cast<TElseifSpecification*>(FindAction(*model, "AnyFound"));
    ASSERT_NE(read, nullptr);
    CText error;
    read->GetErrorOutput(error);
    EXPECT_EQ(Str(error), "<p>failed & <@VAR x></p>");
    Close(editor);
}

TEST_F(ConditionEditors, TheAdvancedViewAndItsQuestion) {
    for (CActionItem* item : {anyFound, retry}) {
        // Sets the condition anew for each action, with a text equal to the composed one, so that
        // both editors start in the grid view.
        SetCondition(item, {{"", "a", "iseq", "1"}}, "('a'='1')");
        CActionWindow* opened = OpenEditor(item);
        auto* editor = dynamic_cast<CConditionActionWindow*>(opened);
        ASSERT_NE(editor, nullptr);
        const UINT button = item == retry ? While::IDC_VIEW_BUTTON : IfElse::IDC_VIEW_BUTTON;
        ASSERT_FALSE(editor->IsAdvancedView());
        // To the advanced view and back without a text of one's own: no question.
        modal::ClearRecords();
        Click(*editor, button);
        EXPECT_TRUE(editor->IsAdvancedView());
        EXPECT_EQ(WindowText(editor->GetExpressionEdit()), "('a'='1')");
        // The text is still the composed one, so switching back loses nothing and no message box
        // may be recorded.
        Click(*editor, button);
        EXPECT_FALSE(editor->IsAdvancedView());
        EXPECT_TRUE(modal::Records().empty());

        Click(*editor, button);
        TypeExpression(*editor, "@@rows > 1");
        EXPECT_EQ(Str(Condition(item)->GetExpression()), "@@rows > 1");
        // The answer has to be queued before the click, because the box is modal and is answered
        // while the click is still being handled.
        modal::ExpectMessageBox("will be lost if you switch back", IDNO);
        Click(*editor, button);
        EXPECT_TRUE(modal::VerifyAndClear());
        // Answering No must leave both the view and the typed text as they were.
        EXPECT_TRUE(editor->IsAdvancedView());
        EXPECT_EQ(WindowText(editor->GetExpressionEdit()), "@@rows > 1");

        modal::ExpectMessageBox("will be lost if you switch back", IDYES);
        Click(*editor, button);
        EXPECT_TRUE(modal::VerifyAndClear());
        EXPECT_FALSE(editor->IsAdvancedView());
        // If writes the composed text at once; While when it next writes back.
        EXPECT_EQ(Str(Condition(item)->GetExpression()),
                  item == retry ? "@@rows > 1" : "('a'='1')");
        // After this edit both editors agree again: the changed cell makes the grid's text replace
        // whatever expression the action still held.
        TypeInCell(*editor, 0, 3, "2");
        EXPECT_EQ(Str(Condition(item)->GetExpression()), "('a'='2')");
        Close(editor);
        EXPECT_EQ(Str(Condition(item)->GetExpression()), "('a'='2')");
    }
}

// An operand longer than the action's field holds stops typing at the field's width; a longer
// one put in whole (replaced, dropped) keeps the editor open with a message naming the row, and
// the action keeps its rows uncut until the user shortens it.
TEST_F(ConditionEditors, OverlongOperandsAreRefusedNotCut) {
    for (CActionItem* item : {anyFound, retry}) {
        // The text matches the rows, so both editors open in the grid, where the cells can be
        // edited.
        SetCondition(item, {{"", "a", "iseq", "1"}, {"and ", "b", "isnt", "2"}},
                     "('a'='1') and ('b'!='2')");
        auto* editor = dynamic_cast<CConditionActionWindow*>(OpenEditor(item));
        ASSERT_NE(editor, nullptr);
        CExpressionGridListCtrl& grid = editor->GetGrid();
        ASSERT_TRUE(grid.BeginEdit(1, 3));
        // This limit holds for typing only. An edit control does not apply it to text set by the
        // program, so the next step must reach the refusal by another way.
        EXPECT_EQ(grid.m_editor.SendMessage(EM_GETLIMITTEXT), 127);
        grid.EndEdit(FALSE);

        const std::string overlong(200, 'x');
        grid.SetCellText(1, 3, overlong.c_str());
        editor->SetModified();
        // The refusal covers the whole write: the rows still hold the 2, and the text checked next
        // still compares with it, so the two stay in step.
        EXPECT_EQ(RowsOf(*Condition(item))[1][3], "2");
        EXPECT_EQ(Str(Condition(item)->GetExpression()), "('a'='1') and ('b'!='2')");
        // The message counts rows from one, so grid row 1 is "row 2", and column 3 is the "right
        // value".
        modal::ExpectMessageBox("right value in row 2", IDOK);
        // The editor answers a leave request with 0 to stay open and 1 to let go; the same request
        // succeeds below once the operand fits.
        EXPECT_EQ(editor->SendMessage(kEditorLeaveRequest), 0);
        EXPECT_TRUE(modal::VerifyAndClear());

        grid.SetCellText(1, 3, "3");
        editor->SetModified();
        EXPECT_EQ(editor->SendMessage(kEditorLeaveRequest), 1);
        EXPECT_EQ(Str(Condition(item)->GetExpression()), "('a'='1') and ('b'!='3')");
        Close(editor);
    }
}

// The If editor and the builders write one condition text for the same rows.
TEST_F(ConditionEditors, TheGridAndTheBuildersWriteTheSameCondition) {
    // Between them the rows cover nine operator codes, quotes of both kinds, markup, a line break,
    // an empty operand, and right operands that iemp and nemp must ignore.
    const RowTexts table[] = {
        {{"", "<@ARG _function>", "iseq", "nrform"}, {"or  ", "<@ARG _function>", "iemp", ""}},
        {{"", "O'Neil", "isnt", "say \"hi\""}, {"and ", "'quoted'", "lthn", "\"dq\""}},
        {{"", "", "iseq", ""}, {"and ", "a & b", "gteq", "<@VAR x>"}},
        {{"", "x", "nemp", "ignored"}, {"or  ", "line\r\nbreak", "cont", "y"}},
        {{"", "@@rows", "gthn", "10"}, {"and ", "b", "lteq", "c"}, {"or  ", "d", "iemp", "e"}},
    };
    for (const RowTexts& rows : table) {
        CObList list;
        // The CObList holds plain pointers and does not delete its elements, so this vector owns
        // the rows and keeps them alive while the builder reads the list.
        std::vector<std::unique_ptr<CExpressionInfo>> owned;
        for (const auto& r : rows) {
            owned.push_back(std::make_unique<CExpressionInfo>());
            owned.back()->m_strConjunction = r[0].c_str();
            owned.back()->m_strLeft = r[1].c_str();
            owned.back()->m_strOperator = r[2].c_str();
            owned.back()->m_strRight = r[3].c_str();
            list.AddTail(owned.back().get());
        }
        // The builder returns a new action that the caller has to delete.
        std::unique_ptr<TIfSpecification> built(
            corvane::builders::NewConditionActionFromRows("Built", kKindIf, list));
        ASSERT_NE(built, nullptr);
        const std::string expected = Str(built->GetExpression());
        // Row by row, the builders' condition of each row is what the expression holds.
        std::string joined;
        // The loop must take each row by reference: the address comparison below recognises the
        // first row by its place in the vector, and a copy would never match it.
        for (const auto& r : rows) {
            CString conjunction(r[0].c_str());
            // Conjunctions are padded to four characters, so "or  " has to become "or" before it
            // is joined with one space on each side, as in (...) or (...).
            conjunction.TrimRight();
            if (!conjunction.IsEmpty() && &r != &rows.front())
                joined += " " + std::string(conjunction) + " ";
            joined += "(" +
                      std::string(corvane::builders::ConditionText(r[1].c_str(), r[2].c_str(),
                                                                   r[3].c_str())) +
                      ")";
        }
        EXPECT_EQ(joined, expected);

        // Storing the builder's text with the same rows makes the view a first check, since the
        // grid opens only if the editor composes a matching text. That comparison ignores letter
        // case, so the grid's text is then compared exactly.
        SetCondition(anyFound, rows, expected.c_str());
        auto* editor = OpenAs<IfElse>(anyFound);
        ASSERT_NE(editor, nullptr);
        EXPECT_FALSE(editor->IsAdvancedView()) << expected;
        EXPECT_EQ(std::string(editor->GetGrid().GetExpressionText()), expected);
        Close(editor);
        EXPECT_EQ(Str(Condition(anyFound)->GetExpression()), expected);
    }
}

// One If editor is moved from an If to an Else If and then to an Else. Each time the kind box, the
// expression and the grid must show the new action, with nothing left over from the one before.
TEST_F(ConditionEditors, AnEditorTakesAnotherActionOfItsKindInPlace) {
    auto* editor = dynamic_cast<IfElse*>(OpenEditor(anyFound, true));
    ASSERT_NE(editor, nullptr);
    EXPECT_TRUE(editor->CanRebind());
    // The items' links to the pane editor are moved by hand: the new action must point to the
    // editor before SetAction binds it. The old link may be cleared before that, as here, or after
    // the new one is set, as further down.
    anyFound->SetPaneEditor(nullptr);
    fewFound->SetPaneEditor(editor);
    editor->SetAction(fewFound, window->GetActionItemList());
    EXPECT_EQ(editor->GetKindBox().GetCurSel(), 1);
    EXPECT_EQ(WindowText(editor->GetExpressionEdit()), "@@numberOfRows > 0");
    noneFound->SetPaneEditor(editor);
    fewFound->SetPaneEditor(nullptr);
    editor->SetAction(noneFound, window->GetActionItemList());
    EXPECT_EQ(editor->GetKindBox().GetCurSel(), 2);
    EXPECT_EQ(editor->GetGrid().GetItemCount(), 0);
    EXPECT_FALSE(editor->GetGrid().IsWindowEnabled());
    Close(editor);
}

// Each of the four actions is opened both ways and the file is saved once at the end, so a change
// made by any of the eight openings would show up in the comparison.
TEST_F(ConditionEditors, EditorsClosedUnchangedLeaveTheFileByteForByte) {
    for (CActionItem* item : {anyFound, fewFound, noneFound, retry}) {
        Close(OpenEditor(item));
        Close(OpenEditor(item, true));
    }
    EXPECT_EQ(Save(path), original);
}

TEST_F(ConditionEditors, ValuesWithMarkupSaveAndReadBackEqual) {
    // Combines what XML must escape, both kinds of quotes and a CR LF in one value.
    const char* expression = "'<@VAR a>' & \"b\"\r\n< 'c'";
    auto* editor = OpenAs<IfElse>(fewFound);
    ASSERT_NE(editor, nullptr);
    ASSERT_TRUE(editor->IsAdvancedView());
    editor->GetExpressionEdit().SetWindowText(expression);
    corvane::win::PumpMessages();
    Close(editor);

    // The empty text makes the editor open advanced, although the rows are there.
    SetCondition(retry, {{"", "<@ARG a>", "iseq", "x & \"y\""}, {"or  ", "it's", "nemp", ""}}, "");
    auto* loop = OpenAs<While>(retry);
    ASSERT_NE(loop, nullptr);
    // Rows without a text open advanced; back to the basic view the rows make the text.
    Click(*loop, While::IDC_VIEW_BUTTON);
    ASSERT_FALSE(loop->IsAdvancedView());
    Close(loop);
    // Read after closing, because the While editor does not write the composed text at the moment
    // the view is switched.
    const std::string composed = Str(Condition(retry)->GetExpression());
    // Quotes inside operands are replaced so they cannot end the quoted text: x & "y" becomes x &
    // <@DQ>y<@DQ>, and it's becomes it<@SQ>s. The ampersand stays as it is. Only the composed text
    // is changed in this way; the rows keep the plain quotes, as the last check shows.
    EXPECT_EQ(composed, "('<@ARG a>'='x & <@DQ>y<@DQ>') or (LEN('it<@SQ>s'))");

    const std::string saved = Save(path);
    EXPECT_EQ(modeltest::RunXmllint(saved), 0);
    std::unique_ptr<TZeltaFile> model = Read(path);
    auto* elseIf = dynamic_cast<TConditionAction*>(FindAction(*model, "FewFound"));
    auto* whileLoop = dynamic_cast<TWhileSpecification*>(FindAction(*model, "Retry"));
    ASSERT_NE(elseIf, nullptr);
    ASSERT_NE(whileLoop, nullptr);
    // The line break is a case of its own: a conforming XML parser turns a bare CR LF into a
    // single LF, so equality here also shows that the pair survives the file.
    EXPECT_EQ(Str(elseIf->GetExpression()), expression);
    EXPECT_EQ(Str(whileLoop->GetExpression()), composed);
    EXPECT_EQ(RowsOf(*whileLoop),
              (RowTexts{{"", "<@ARG a>", "iseq", "x & \"y\""}, {"or  ", "it's", "nemp", ""}}));
}

}  // namespace
