// The expression grid of the If, Else If and While editors: the condition text and its rules as
// plain functions (the texts without meta tags also read by the engine's own calculator), and
// the grid itself: conjunctions kept right through loading, deletion and reordering, the Insert
// command, the operator cells and rows dragged into another expression grid.

#include "studio/controls/grids/expression_grid.h"
#include "studio/controls/controls_test_support.h"
#include "studio/controls/grid_test_support.h"

#include <gtest/gtest.h>

#include <QTest>
#include <string>
#include <vector>

#include "engine/calc_evaluator.h"
#include "platform/gui_test_env.h"
#include "platform/win32/message_box.h"
#include "platform/win32/window_api.h"
#include "studio/editors/core/editor_records.h"
#include "studio/services/dialog_layout.h"
#include "studio/workspace/core/ds_clipboard.h"
#include "studio/workspace/core/table_column_info.h"

namespace {

namespace cc = corvane::controls;
namespace modal = corvane::modal;

CExpressionInfo* Row(const char* conjunction, const char* left, const char* op, const char* right) {
    auto* row = new CExpressionInfo;
    row->m_strConjunction = conjunction;
    row->m_strLeft = left;
    row->m_strOperator = op;
    row->m_strRight = right;
    return row;
}

// ---- The rules --------------------------------------------------------------------------

TEST(ExpressionRules, RowText) {
    struct Case {
        const char *conjunction, *left, *op, *right, *text;
    };
    const Case cases[] = {
        {"", "x", "iseq", "1", "('x'='1')"},
        {"or  ", "y", "nemp", "ignored", " or (LEN('y'))"},
        {"and ", "y", "iemp", "ignored", " and (!LEN('y'))"},
        {"and ", "a", "isnt", "b", " and ('a'!='b')"},
        {"", "a", "lteq", "", "('a'<='')"},
        {"", "a", "gthn", "b", "('a'>'b')"},
        // Quotes inside an operand become tags, enclosing quotes go.
        {"", "it's", "iseq", "say \"hi\"", "('it<@SQ>s'='say <@DQ>hi<@DQ>')"},
        {"", "'quoted'", "iseq", "\"dq\"", "('quoted'='dq')"},
        // An operand holding a tag keeps its quotes: it is a tag expression.
        {"", "<@VAR x>", "iseq", "<@VAR \"y\">", "('<@VAR x>'='<@VAR \"y\">')"},
        // An operator code the grid does not know is written as it is stored.
        {"", "a", "like", "b", "('a'like'b')"},
        {"   ", "a", "iseq", "b", "('a'='b')"},
    };
    for (const Case& c : cases) {
        std::unique_ptr<CExpressionInfo> row(Row(c.conjunction, c.left, c.op, c.right));
        EXPECT_EQ(std::string(cc::ExpressionRowText(*row)), c.text) << c.left << " " << c.op;
    }
}

// The condition texts the grid writes without meta tags are ones the server's calculator reads,
// and they mean what the rows say.
TEST(ExpressionRules, TextsParseInTheServersCalculator) {
    struct Case {
        std::vector<std::vector<const char*>> rows;  // conjunction, left, operator, right
        const char* text;
        const char* value;
    };
    const Case cases[] = {
        {{{"", "x", "iseq", "1"}, {"or  ", "y", "nemp", ""}}, "('x'='1') or (LEN('y'))", "1"},
        {{{"", "x", "iseq", "1"}, {"and ", "y", "iemp", ""}}, "('x'='1') and (!LEN('y'))", "0"},
        {{{"", "", "iemp", ""}}, "(!LEN(''))", "1"},
        {{{"", "abc", "isnt", "abd"}}, "('abc'!='abd')", "1"},
        {{{"", "2", "lthn", "10"}}, "('2'<'10')", "1"},
        {{{"", "7", "gteq", "7"}, {"and ", "b", "gthn", "a"}}, "('7'>='7') and ('b'>'a')", "1"},
        {{{"", "5", "lteq", "4"}}, "('5'<='4')", "0"},
    };
    for (const Case& c : cases) {
        CPtrList records;
        for (const auto& r : c.rows)
            records.AddTail(static_cast<CObject*>(Row(r[0], r[1], r[2], r[3])));
        CExpressionGridListCtrl grid;
        grid.m_pRowRecords = &records;
        const CString text = grid.GetExpressionText();
        EXPECT_EQ(std::string(text), c.text);
        CText expression(static_cast<LPCSTR>(text));
        TCalcEvaluator::MarkLiterals(expression);
        TCalcEvaluator evaluator(nullptr, "", "", "");
        EXPECT_EQ(evaluator.Evaluate(expression), 0)
            << c.text << ": " << evaluator.GetErrorMessage();
        EXPECT_EQ(std::string(expression.GetString()), c.value) << c.text;
        for (POSITION pos = records.GetHeadPosition(); pos != nullptr;)
            delete static_cast<CObject*>(records.GetNext(pos));
    }
}

TEST(ExpressionRules, ConjunctionsAndEditableCells) {
    EXPECT_EQ(cc::ExpressionConjunction(true, "or  "), "");
    EXPECT_EQ(cc::ExpressionConjunction(false, ""), "and ");
    EXPECT_EQ(cc::ExpressionConjunction(false, "or  "), "or  ");
    EXPECT_FALSE(cc::ExpressionUsesRightOperand("iemp"));
    EXPECT_FALSE(cc::ExpressionUsesRightOperand("nemp"));
    EXPECT_TRUE(cc::ExpressionUsesRightOperand("iseq"));

    struct Case {
        const char* name;
        int column, row, rowCount, selected;
        bool readOnly, editable;
    };
    const Case cases[] = {
        {"left operand", 1, 0, 2, 1, false, true},
        {"first row's conjunction", 0, 0, 2, 1, false, false},
        {"second row's conjunction", 0, 1, 2, 1, false, true},
        {"two rows selected", 1, 1, 2, 2, false, false},
        {"past the columns", 4, 1, 2, 1, false, false},
        {"negative column", -1, 1, 2, 1, false, false},
        {"past the rows", 1, 2, 2, 1, false, false},
        {"no row", 1, -1, 2, 0, false, false},
        {"read-only right operand", 3, 1, 2, 1, true, false},
    };
    for (const Case& c : cases) {
        cc::ExpressionCell cell;
        cell.column = c.column;
        cell.row = c.row;
        cell.rowCount = c.rowCount;
        cell.selectedCount = c.selected;
        cell.readOnly = c.readOnly;
        EXPECT_EQ(cc::IsExpressionCellEditable(cell), c.editable) << c.name;
    }
}

// ---- The grid ---------------------------------------------------------------------------

using Owner = corvane::test::ChangeOwner;

using corvane::test::CellPressPoint;
using corvane::test::DeleteRecords;
using corvane::test::DragRowTo;
using corvane::test::RowsOf;
using corvane::test::SelectRows;

class ExpressionGridTest : public corvane::test::GuiTest {
public:
    void SetUp() override {
        GuiTest::SetUp();
        ASSERT_TRUE(owner.CreateEx(0, nullptr, "Owner", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 800,
                                   600, nullptr, nullptr));
        OpenGrid(grid, records, CRect(10, 10, 780, 280), 1811);
        OpenGrid(other, otherRecords, CRect(10, 300, 780, 580), 1812);
    }
    void TearDown() override {
        owner.DestroyWindow();
        DeleteRecords(records);
        DeleteRecords(otherRecords);
        GetDSInfoClipboard().Clear();
        GuiTest::TearDown();
    }
    void OpenGrid(CExpressionGridListCtrl& g, CPtrList& list, const CRect& rect, UINT id) {
        corvane::test::OpenGrid(g, owner, rect, id, {" ", "Left", "Oper.", "Right"}, 150, &list);
    }
    void Load(std::vector<CExpressionInfo*> rows) {
        for (CExpressionInfo* r : rows)
            records.AddTail(static_cast<CObject*>(r));
        grid.FillRows();
    }
    static std::vector<std::string> Cells(CExpressionGridListCtrl& g, int column) {
        std::vector<std::string> cells;
        for (int i = 0; i < g.GetItemCount(); ++i)
            cells.emplace_back(static_cast<LPCSTR>(g.GetItemText(i, column)));
        return cells;
    }
    // Each record as "conjunction|left|operator|right".
    static std::vector<std::string> Records(CPtrList& list) {
        std::vector<std::string> texts;
        for (POSITION pos = list.GetHeadPosition(); pos != nullptr;) {
            auto* r = static_cast<CExpressionInfo*>(static_cast<CObject*>(list.GetNext(pos)));
            texts.push_back(std::string(r->m_strConjunction) + "|" + std::string(r->m_strLeft) +
                            "|" + std::string(r->m_strOperator) + "|" + std::string(r->m_strRight));
        }
        return texts;
    }
    // Combo texts are chosen as the user does in a closed drop-down list: with an arrow key.
    void EditCell(int row, int column, const char* text) {
        corvane::test::EditCell(grid, row, column, text, corvane::test::ComboEntry::kChosen);
    }

    Owner owner;
    CExpressionGridListCtrl grid;
    CExpressionGridListCtrl other;
    CPtrList records;
    CPtrList otherRecords;
};

TEST_F(ExpressionGridTest, LoadedRowsShowLabelsAndWriteTheCondition) {
    EXPECT_EQ(grid.GetExpressionText(), "");
    Load({Row("or  ", "x", "iseq", "1"), Row("", "y", "nemp", "z"),
          Row("or  ", "it's", "lthn", "<@VAR a>")});
    // The first row never has a conjunction, a later one always.
    EXPECT_EQ(Cells(grid, 0), (std::vector<std::string>{"", "and ", "or  "}));
    EXPECT_EQ(Cells(grid, 2), (std::vector<std::string>{"=", "Is not empty", "<"}));
    EXPECT_EQ(Records(records),
              (std::vector<std::string>{"|x|iseq|1", "and |y|nemp|z", "or  |it's|lthn|<@VAR a>"}));
    EXPECT_EQ(grid.GetExpressionText(), "('x'='1') and (LEN('y')) or ('it<@SQ>s'<'<@VAR a>')");
    // The text is shared by all expression grids, but each caller keeps its own copy.
    const CString mine = grid.GetExpressionText();
    EXPECT_EQ(other.GetExpressionText(), "");
    EXPECT_EQ(mine, "('x'='1') and (LEN('y')) or ('it<@SQ>s'<'<@VAR a>')");

    // The right operand of an emptiness test is grey and never edited.
    EXPECT_TRUE(grid.IsCellReadOnly(1, 3));
    EXPECT_FALSE(grid.IsCellReadOnly(0, 3));
    SelectRows(grid, {1});
    EXPECT_FALSE(grid.IsCellEditable(3, -1));
    EXPECT_TRUE(grid.IsCellEditable(1, -1));
    SelectRows(grid, {0});
    EXPECT_FALSE(grid.IsCellEditable(0, -1));
    // Two rows selected: a click on a cell opens no editor.
    SelectRows(grid, {0, 2});
    const CPoint left = CellPressPoint(grid, 2, 1);
    corvane::test::ClickAt(RowsOf(grid),
                           RowsOf(grid)->mapFrom(grid.GetWidget(), QPoint(left.x, left.y)));
    EXPECT_FALSE(grid.IsEditing());
}

TEST_F(ExpressionGridTest, CellsEditTheRecord) {
    Load({Row("", "x", "iseq", "1"), Row("and ", "y", "iseq", "2")});
    // The combos offer only their lists, in the editors' order.
    ASSERT_TRUE(grid.BeginEdit(1, 2));
    std::vector<std::string> labels;
    for (int i = 0; i < grid.m_combo.GetCount(); ++i) {
        CString label;
        grid.m_combo.GetLBText(i, label);
        labels.emplace_back(static_cast<LPCSTR>(label));
    }
    EXPECT_EQ(labels, (std::vector<std::string>{"=", "!=", "Is empty", "Is not empty", "<", ">",
                                                "<=", ">="}));
    EXPECT_EQ(grid.m_combo.GetText(), "=");
    grid.EndEdit(FALSE);
    ASSERT_TRUE(grid.BeginEdit(1, 0));
    EXPECT_EQ(grid.m_combo.GetCount(), 2);
    grid.EndEdit(FALSE);

    EditCell(1, 0, "or  ");
    EditCell(1, 2, "Is empty");
    EditCell(0, 1, "left side");
    EditCell(0, 3, "it's \"it\"");
    EXPECT_EQ(Records(records),
              (std::vector<std::string>{"|left side|iseq|it's \"it\"", "or  |y|iemp|2"}));
    EXPECT_EQ(grid.GetItemText(1, 2), "Is empty");
    EXPECT_TRUE(grid.IsCellReadOnly(1, 3));
    EXPECT_EQ(grid.GetExpressionText(), "('left side'='it<@SQ>s <@DQ>it<@DQ>') or (!LEN('y'))");
    EditCell(1, 2, "!=");
    EXPECT_FALSE(grid.IsCellReadOnly(1, 3));
    EXPECT_EQ(grid.GetExpressionText(), "('left side'='it<@SQ>s <@DQ>it<@DQ>') or ('y'!='2')");

    // A stored operand longer than the criteria editors' 128 characters stays whole unless
    // edited.
    const std::string longText(300, 'q');
    auto* row = static_cast<CExpressionInfo*>(static_cast<CObject*>(records.GetHead()));
    row->m_strRight = longText.c_str();
    grid.SetItemText(0, 3, row->m_strRight);
    ASSERT_TRUE(grid.BeginEdit(0, 3));
    grid.EndEdit(TRUE);
    EXPECT_EQ(std::string(row->m_strRight), longText);
}

TEST_F(ExpressionGridTest, InsertStartsEditingTheNewRow) {
    grid.SetFocus();
    grid.SendMessage(WM_COMMAND, ID_EDIT_INSERT, 0);
    ASSERT_EQ(grid.GetItemCount(), 1);
    EXPECT_EQ(Records(records), (std::vector<std::string>{"||iseq|"}));
    EXPECT_EQ(Cells(grid, 2), (std::vector<std::string>{"="}));
    ASSERT_TRUE(grid.IsEditing());
    EXPECT_EQ(grid.m_nCurrentRow, 0);
    EXPECT_EQ(grid.m_nCurrentColumn, 1);
    QTest::keyClicks(grid.m_editor.GetWidget(), "x");
    grid.SendMessage(WM_COMMAND, ID_EDIT_INSERT, 0);
    // The running edit was committed first; the second row has a conjunction.
    EXPECT_EQ(Records(records), (std::vector<std::string>{"|x|iseq|", "and ||iseq|"}));
    EXPECT_EQ(Cells(grid, 0), (std::vector<std::string>{"", "and "}));
    EXPECT_TRUE(grid.IsEditing());
    EXPECT_EQ(grid.m_nCurrentRow, 1);
    EXPECT_EQ(grid.m_nCurrentColumn, 1);
    EXPECT_GE(owner.modified, 2);
    grid.EndEdit(FALSE);

    // Refused by the owner: no row.
    owner.allowChanges = 0;
    grid.SendMessage(WM_COMMAND, ID_EDIT_INSERT, 0);
    EXPECT_EQ(grid.GetItemCount(), 2);
    EXPECT_EQ(records.GetCount(), 2);
}

TEST_F(ExpressionGridTest, ConjunctionsFollowDeletionAndMoves) {
    Load({Row("", "a", "iseq", "1"), Row("or  ", "b", "iseq", "2"), Row("and ", "c", "iseq", "3"),
          Row("or  ", "d", "iseq", "4")});
    grid.SetFocus();
    // Deleting the first row with the Delete key: the row that moves up loses its conjunction.
    SelectRows(grid, {0});
    modal::ExpectMessageBox("Do you want to delete all of the selected rows?", IDYES);
    QTest::keyClick(grid.GetWidget(), Qt::Key_Delete);
    EXPECT_EQ(Cells(grid, 1), (std::vector<std::string>{"b", "c", "d"}));
    EXPECT_EQ(Cells(grid, 0), (std::vector<std::string>{"", "and ", "or  "}));
    EXPECT_EQ(Records(records),
              (std::vector<std::string>{"|b|iseq|2", "and |c|iseq|3", "or  |d|iseq|4"}));

    // Dragging the last row to the top: it loses its conjunction, the row it passes gets "and ".
    SelectRows(grid, {});
    DragRowTo(grid, 2, 1, grid, CellPressPoint(grid, 0, 1));
    EXPECT_EQ(Cells(grid, 1), (std::vector<std::string>{"d", "b", "c"}));
    EXPECT_EQ(Cells(grid, 0), (std::vector<std::string>{"", "and ", "and "}));
    EXPECT_EQ(Records(records),
              (std::vector<std::string>{"|d|iseq|4", "and |b|iseq|2", "and |c|iseq|3"}));
    EXPECT_EQ(grid.GetExpressionText(), "('d'='4') and ('b'='2') and ('c'='3')");

    // Deleting from the Edit menu keeps the rule too.
    SelectRows(grid, {0});
    modal::ExpectMessageBox("Do you want to delete all of the selected rows?", IDYES);
    grid.SendMessage(WM_COMMAND, ID_EDIT_CLEAR, 0);
    EXPECT_EQ(Cells(grid, 0), (std::vector<std::string>{"", "and "}));
    EXPECT_EQ(Records(records), (std::vector<std::string>{"|b|iseq|2", "and |c|iseq|3"}));
    EXPECT_EQ(modal::PendingExpectations(), 0u);
}

TEST_F(ExpressionGridTest, RowsDragIntoAnotherExpressionGridOnly) {
    Load({Row("", "x", "iseq", "1"), Row("or  ", "y", "nemp", ""), Row("or  ", "y", "iemp", "")});
    other.SetDataSourceName("shop");
    // Rows that differ only in their operator travel as two rows.
    SelectRows(grid, {1, 2});
    auto* clipboard = static_cast<TDSInfoClipboard*>(grid.PrepareDragData(CPoint(1, 2), 0));
    ASSERT_EQ(clipboard, &GetDSInfoClipboard());
    EXPECT_EQ(clipboard->m_content, TDSInfoClipboard::Content::kExpressionRows);
    ASSERT_EQ(clipboard->GetCount(), 1);
    EXPECT_EQ(clipboard->GetAt(0)->GetName(), cc::kExpressionRowsTable);
    ASSERT_EQ(clipboard->GetAt(0)->GetColumnCount(), 2);
    EXPECT_EQ(
        static_cast<CColumnInfo*>(clipboard->GetAt(0)->m_lstColumns.GetTail())->GetAggregate(),
        "iemp");
    ASSERT_NE(clipboard->m_pDataSource, nullptr);

    // Dragged by the user: the rows arrive where they are dropped, with the conjunction rule.
    SelectRows(grid, {});
    DragRowTo(grid, 0, 1, other, CPoint(40, 40));
    CRect client;
    other.GetClientRect(&client);
    SelectRows(grid, {});
    DragRowTo(grid, 1, 1, other, CPoint(40, client.bottom - 5));
    EXPECT_EQ(Records(otherRecords), (std::vector<std::string>{"|x|iseq|1", "or  |y|nemp|"}));
    EXPECT_EQ(Cells(other, 0), (std::vector<std::string>{"", "or  "}));
    EXPECT_EQ(Cells(other, 2), (std::vector<std::string>{"=", "Is not empty"}));
    EXPECT_EQ(other.GetExpressionText(), "('x'='1') or (LEN('y'))");
    EXPECT_EQ(grid.GetItemCount(), 3);
    // Dropped above the first row, a row gives up its conjunction to the row it displaces.
    SelectRows(grid, {});
    DragRowTo(grid, 1, 1, other, CellPressPoint(other, 0, 1));
    EXPECT_EQ(Records(otherRecords),
              (std::vector<std::string>{"|y|nemp|", "and |x|iseq|1", "or  |y|nemp|"}));
    EXPECT_EQ(Cells(other, 0), (std::vector<std::string>{"", "and ", "or  "}));

    // Catalogue columns and assignment rows dropped on an expression grid make no rows.
    TDSInfoClipboard& board = GetDSInfoClipboard();
    for (auto content :
         {TDSInfoClipboard::Content::kCatalogColumns, TDSInfoClipboard::Content::kAssignmentRows}) {
        corvane::test::PutOneColumn(board, content, cc::kExpressionRowsTable);
        owner.modified = 0;
        corvane::test::PostDrop(other, board, corvane::test::ScreenPointOf(other, CPoint(20, 20)));
        EXPECT_EQ(other.GetItemCount(), 3);
        EXPECT_EQ(otherRecords.GetCount(), 3);
        EXPECT_EQ(owner.modified, 0);
    }
}

}  // namespace
