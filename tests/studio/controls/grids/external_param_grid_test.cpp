// The External action's parameter grid: what column 0 shows and how its editor is set up for
// each parameter kind (plain functions), and the grid itself in the Windows, Java, Unix and
// short-name kinds: numbering kept after deletion and reordering, names typed as identifiers or
// limited to four characters, Insert opening the right cell, drops of other data refused.

#include "studio/controls/grids/external_param_grid.h"

#include <gtest/gtest.h>

#include <QTest>
#include <string>
#include <vector>

#include "platform/gui_test_env.h"
#include "platform/win32/message_box.h"
#include "platform/win32/window_api.h"
#include "studio/editors/core/editor_records.h"
#include "studio/services/dialog_layout.h"
#include "studio/workspace/core/ds_clipboard.h"
#include "studio/workspace/core/table_column_info.h"

#include "studio/controls/controls_test_support.h"
#include "studio/controls/grid_test_support.h"

namespace {

namespace cc = corvane::controls;
namespace modal = corvane::modal;

// Checks the parameter grid at two levels: table-driven tests call the rule functions without a
// window, and a fixture drives a two-column grid with keys, commands and drags. Load sets the
// kind, hands new records to the shared list and builds the rows from them. The tests then compare
// Cells, what the user sees, with Records, what is stored, because the two may differ on purpose:
// a positional row shows its number while its record keeps its name.
TEST(ExternalParamRules, NameCellByKind) {
    struct Case {
        int kind;
        const char* name;
        const char* shown;
    };
    // Kind and name alone do not give a row number, so positional kinds yield an empty text here.
    // A short name is a plain cut after four characters, blanks included: "a b c d e" becomes "a b
    // " with its trailing blank.
    const Case cases[] = {
        {cc::kExternalParamWindows, "ignored", ""},
        {cc::kExternalParamJava, "ignored", ""},
        {cc::kExternalParamShortName, "abcdef", "abcd"},
        {cc::kExternalParamShortName, "ab", "ab"},
        {cc::kExternalParamShortName, "a b c d e", "a b "},
        {cc::kExternalParamUnix, "my long name", "my_long_name"},
        {cc::kExternalParamUnix, " lead", "_lead"},
        {cc::kExternalParamUnix, "plain_1", "plain_1"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(std::string(cc::ExternalParamNameCell(c.kind, c.name)), c.shown)
            << c.kind << " " << c.name;
    EXPECT_TRUE(cc::IsPositionalParamKind(cc::kExternalParamWindows));
    EXPECT_TRUE(cc::IsPositionalParamKind(cc::kExternalParamJava));
    EXPECT_FALSE(cc::IsPositionalParamKind(cc::kExternalParamShortName));
    EXPECT_FALSE(cc::IsPositionalParamKind(cc::kExternalParamUnix));
}

TEST(ExternalParamRules, EditorStyleByKindAndColumn) {
    struct Case {
        int kind, column;
        bool identifier, noLeadingDigit;
        int limit;
    };
    // A limit of 0 means no limit. Column 1 is the value and has neither identifier rules nor a
    // limit in all four kinds; column 0 of the positional kinds is left out because it is not
    // editable.
    const Case cases[] = {
        {cc::kExternalParamUnix, 0, true, true, 0},
        {cc::kExternalParamUnix, 1, false, false, 0},
        {cc::kExternalParamShortName, 0, false, false, 4},
        {cc::kExternalParamShortName, 1, false, false, 0},
        {cc::kExternalParamWindows, 1, false, false, 0},
        {cc::kExternalParamJava, 1, false, false, 0},
    };
    for (const Case& c : cases) {
        const cc::ExternalParamEditorStyle style =
            cc::ExternalParamEditorStyleFor(c.kind, c.column);
        EXPECT_EQ(style.identifierMode, c.identifier) << c.kind << "," << c.column;
        EXPECT_EQ(style.noLeadingDigit, c.noLeadingDigit) << c.kind << "," << c.column;
        EXPECT_EQ(style.textLimit, c.limit) << c.kind << "," << c.column;
    }
}

// The caller owns the new record until Load puts the pointer itself, not a copy, into the list.
TExternalParam* Param(const char* name, const char* value) {
    auto* param = new TExternalParam;
    param->m_strName = name;
    param->m_strValue = value;
    return param;
}

class ExternalParamGridTest : public corvane::test::SingleGridTest<CExternalActionListCtrl> {
public:
    // The beep counter is global, so it starts at zero here; otherwise a beep from an earlier test
    // would upset an exact count.
    void SetUp() override {
        GuiTest::SetUp();
        ::ResetBeepCount();
        OpenOwnedGrid(1821, {"Name", "Value"}, 200);
    }
    // Empties the grid before the records go, so that no row outlives its record. A test that
    // loads twice needs this in between, since Load appends to the list and would otherwise show
    // the old rows again.
    void ClearRows() {
        if (grid.GetSafeHwnd() != nullptr)
            grid.DeleteAllItems();
        corvane::test::DeleteRecords(records);
    }
    // The kind must be set before FillRows, because it decides what column 0 shows. RenumberRows
    // comes last since it needs the finished rows; for kinds that are not positional it changes
    // nothing.
    void Load(int kind, std::vector<TExternalParam*> params) {
        grid.m_nParamKind = kind;
        for (TExternalParam* p : params)
            records.AddTail(static_cast<CObject*>(p));
        grid.FillRows();
        grid.RenumberRows();
    }
    std::vector<std::string> Cells(int column) {
        std::vector<std::string> cells;
        for (int i = 0; i < grid.GetItemCount(); ++i)
            cells.emplace_back(static_cast<LPCSTR>(grid.GetItemText(i, column)));
        return cells;
    }
    std::vector<std::string> Records() {
        std::vector<std::string> texts;
        for (POSITION pos = records.GetHeadPosition(); pos != nullptr;) {
            // The pointers went into the list as CObject, so they come back through the same type
            // before the downcast.
            auto* p = static_cast<TExternalParam*>(static_cast<CObject*>(records.GetNext(pos)));
            texts.push_back(std::string(p->m_strName) + "=" + std::string(p->m_strValue));
        }
        return texts;
    }
    // Replaces the earlier selection rather than adding to it: Select({0}) right after an insert
    // must leave only row 0 to be deleted.
    void Select(std::vector<int> rows) { corvane::test::SelectRows(grid, rows); }
    // Drags a row within the grid as the user does.
    void DragRow(int row, int toRow) {
        corvane::test::DragInRows(grid, corvane::test::CellPressPoint(grid, row, 1),
                                  corvane::test::CellPressPoint(grid, toRow, 1));
    }
};

TEST_F(ExternalParamGridTest, PositionalKindsNumberTheRows) {
    for (int kind : {cc::kExternalParamWindows, cc::kExternalParamJava}) {
        SCOPED_TRACE(kind);
        Load(kind, {Param("n1", "a"), Param("n2", "b"), Param("n3", "c")});
        EXPECT_EQ(Cells(0), (std::vector<std::string>{"1", "2", "3"}));
        Select({1});
        // IsCellEditable takes the column first, while BeginEdit takes the row first. Here the
        // number column is closed and the value column open.
        EXPECT_FALSE(grid.IsCellEditable(0, -1));
        EXPECT_TRUE(grid.IsCellEditable(1, -1));

        // Deleting the second of three rows leaves 1 and 2.
        grid.SetFocus();
        // The answer has to be queued before the key is pressed, because the box is raised and
        // answered inside that call.
        modal::ExpectMessageBox("Do you want to delete all of the selected rows?", IDYES);
        QTest::keyClick(grid.GetWidget(), Qt::Key_Delete);
        EXPECT_EQ(Cells(0), (std::vector<std::string>{"1", "2"}));
        EXPECT_EQ(Cells(1), (std::vector<std::string>{"a", "c"}));
        EXPECT_EQ(Records(), (std::vector<std::string>{"n1=a", "n3=c"}));

        // Dragging the last row to the top renumbers every row; the names stay as they were.
        Select({});
        DragRow(1, 0);
        EXPECT_EQ(Cells(1), (std::vector<std::string>{"c", "a"}));
        EXPECT_EQ(Cells(0), (std::vector<std::string>{"1", "2"}));
        EXPECT_EQ(Records(), (std::vector<std::string>{"n3=c", "n1=a"}));

        // Insert numbers the new row and opens its value.
        grid.SendMessage(WM_COMMAND, ID_EDIT_INSERT, 0);
        EXPECT_EQ(Cells(0), (std::vector<std::string>{"1", "2", "3"}));
        ASSERT_TRUE(grid.IsEditing());
        // With two rows present the new one is appended at index 2. The edit opens in column 1, as
        // the number in column 0 cannot be typed.
        EXPECT_EQ(grid.m_nCurrentRow, 2);
        EXPECT_EQ(grid.m_nCurrentColumn, 1);
        QTest::keyClicks(grid.m_editor.GetWidget(), "v3");
        grid.EndEdit(TRUE);
        // The new record has an empty name: the 3 shown in column 0 is display only and never
        // reaches m_strName.
        EXPECT_EQ(Records(), (std::vector<std::string>{"n3=c", "n1=a", "=v3"}));
        // Writing column 0 from outside changes no name.
        grid.SetCellText(0, 0, "9");
        EXPECT_EQ(Records().front(), "n3=c");
        // Deleting from the Edit menu renumbers too.
        Select({0});
        modal::ExpectMessageBox("Do you want to delete all of the selected rows?", IDYES);
        grid.SendMessage(WM_COMMAND, ID_EDIT_CLEAR, 0);
        EXPECT_EQ(Cells(0), (std::vector<std::string>{"1", "2"}));
        EXPECT_EQ(Records(), (std::vector<std::string>{"n1=a", "=v3"}));
        ClearRows();
    }
    // Nothing left in the queue proves that both deletions asked for confirmation in each of the
    // two kinds.
    EXPECT_EQ(modal::PendingExpectations(), 0u);
}

TEST_F(ExternalParamGridTest, UnixNamesAreIdentifiers) {
    Load(cc::kExternalParamUnix, {Param("input file", "/tmp/x")});
    // A stored blank is shown and kept as an underscore.
    EXPECT_EQ(Cells(0), (std::vector<std::string>{"input_file"}));
    // Unlike a short name, a Unix name is corrected in the record too, as soon as it is loaded and
    // without any edit.
    EXPECT_EQ(Records(), (std::vector<std::string>{"input_file=/tmp/x"}));

    grid.SetFocus();
    grid.SendMessage(WM_COMMAND, ID_EDIT_INSERT, 0);
    ASSERT_TRUE(grid.IsEditing());
    EXPECT_EQ(grid.m_nCurrentRow, 1);
    // Names are typed in this kind, so Insert opens column 0 instead of the value column.
    EXPECT_EQ(grid.m_nCurrentColumn, 0);
    EXPECT_EQ(Cells(0), (std::vector<std::string>{"input_file", ""}));
    // A leading digit is refused with a beep; a blank between letters becomes '_'.
    QTest::keyClicks(grid.m_editor.GetWidget(), "1");
    EXPECT_EQ(EditorText(), "");
    EXPECT_EQ(::BeepCount(), 1);
    // Only the first character may not be a digit: the 2 is accepted because letters already stand
    // before it.
    QTest::keyClicks(grid.m_editor.GetWidget(), "a b2");
    EXPECT_EQ(EditorText(), "a_b2");
    grid.EndEdit(TRUE);
    EXPECT_EQ(Records(), (std::vector<std::string>{"input_file=/tmp/x", "a_b2="}));

    // The value is free text.
    Select({1});
    ASSERT_TRUE(grid.BeginEdit(1, 1));
    // Both columns share m_editor, so opening a value must switch off the identifier mode left by
    // the name edit. Otherwise "1 2" would lose its leading digit and its blank.
    EXPECT_FALSE(grid.m_editor.m_bIdentifierMode);
    QTest::keyClicks(grid.m_editor.GetWidget(), "1 2");
    grid.EndEdit(TRUE);
    EXPECT_EQ(Records().back(), "a_b2=1 2");
}

TEST_F(ExternalParamGridTest, ShortNamesShowFourCharactersUntilEdited) {
    Load(cc::kExternalParamShortName, {Param("abcdef", "1"), Param("xyzuvw", "2")});
    EXPECT_EQ(Cells(0), (std::vector<std::string>{"abcd", "xyzu"}));
    // Only the display is cut. Loading must not shorten the stored names, or merely opening the
    // dialog would lose data.
    EXPECT_EQ(Records(), (std::vector<std::string>{"abcdef=1", "xyzuvw=2"}));
    // Numbering is no business of this kind.
    grid.RenumberRows();
    EXPECT_EQ(Cells(0), (std::vector<std::string>{"abcd", "xyzu"}));

    Select({0});
    ASSERT_TRUE(grid.BeginEdit(0, 0));
    EXPECT_EQ(grid.m_editor.m_nTextLimit, cc::kExternalShortNameLength);
    // With everything selected the typed keys replace the old name. Of the six typed, the first
    // four fit and "tu" is dropped.
    grid.m_editor.SetSel(0, -1);
    QTest::keyClicks(grid.m_editor.GetWidget(), "pqrstu");
    EXPECT_EQ(EditorText(), "pqrs");
    grid.EndEdit(TRUE);
    // The commit replaces the whole stored name, not just its first four characters, while the row
    // that was never edited keeps all six.
    EXPECT_EQ(Records(), (std::vector<std::string>{"pqrs=1", "xyzuvw=2"}));
    // The value column has no such limit.
    ASSERT_TRUE(grid.BeginEdit(0, 1));
    EXPECT_EQ(grid.m_editor.m_nTextLimit, 0);
    grid.EndEdit(FALSE);
}

TEST_F(ExternalParamGridTest, DropsOfOtherDataMakeNoRows) {
    Load(cc::kExternalParamShortName, {Param("a", "1")});
    EXPECT_EQ(grid.PrepareDragData(CPoint(1, 1), 0), nullptr);
    TDSInfoClipboard& board = GetDSInfoClipboard();
    for (auto content :
         {TDSInfoClipboard::Content::kCatalogColumns, TDSInfoClipboard::Content::kExpressionRows}) {
        corvane::test::PutOneColumn(board, content);
        // Reset for each kind of content, so that the check below counts only changes made by this
        // drop.
        owner.modified = 0;
        corvane::test::PostDrop(grid, board, corvane::test::ScreenPointOf(grid, CPoint(20, 20)));
        EXPECT_EQ(grid.GetItemCount(), 1);
        EXPECT_EQ(records.GetCount(), 1);
        EXPECT_EQ(owner.modified, 0);
        EXPECT_TRUE(gridHost.current.empty());
    }
}

}  // namespace
