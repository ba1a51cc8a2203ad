// The parameter grid of a class-file method: row texts from the records, combo choices stored
// back as codes, Insert opening the name of a new In/Any row, duplicate names refused (Enter
// keeps the editor with a beep, a click gives way to the old name or drops an unnamed row),
// comments kept on one line, and the direction images.

#include "studio/controls/grids/method_param_grid.h"

#include <gtest/gtest.h>

#include <QTest>
#include <string>
#include <vector>

#include "platform/gui_test_env.h"
#include "platform/win32/message_box.h"
#include "studio/editors/core/method_rules.h"

#include "studio/controls/controls_test_support.h"
#include "studio/controls/grid_test_support.h"

namespace {

namespace cc = corvane::controls;

class MethodParamGridTest : public corvane::test::SingleGridTest<CZCFMethodParamListCtrl> {
public:
    void SetUp() override {
        GuiTest::SetUp();
        ::ResetBeepCount();
        OpenOwnedGrid(1768, {"In/Out", "Name", "Type", " Comments"}, 120);
        grid.SetupImages();
    }
    void Load(std::vector<CParameterItem*> items) {
        for (CParameterItem* item : items)
            records.AddTail(static_cast<CObject*>(item));
        grid.FillRows();
    }
    std::vector<std::string> Row(int row) {
        std::vector<std::string> cells;
        for (int c = 0; c < 4; ++c)
            cells.emplace_back(static_cast<LPCSTR>(grid.GetItemText(row, c)));
        return cells;
    }
    CParameterItem* Item(int index) {
        POSITION pos = records.FindIndex(index);
        return pos != nullptr
                   ? static_cast<CParameterItem*>(static_cast<CObject*>(records.GetAt(pos)))
                   : nullptr;
    }
    void Choose(int row, int column, const char* text) {
        corvane::test::SelectRows(grid, {row});
        ASSERT_TRUE(grid.IsCellEditable(column, row));
        ASSERT_EQ(grid.m_dwComboStyle, cc::kGridComboDropList);
        ASSERT_TRUE(grid.BeginEdit(row, column));
        const int index = grid.m_combo.FindStringExact(-1, text);
        ASSERT_GE(index, 0) << text;
        grid.m_combo.SetCurSel(index == 0 ? 1 : index - 1);
        QTest::keyClick(grid.m_combo.GetWidget(), index == 0 ? Qt::Key_Up : Qt::Key_Down);
        grid.EndEdit(TRUE);
    }
    void TypeName(int row, const char* text) {
        ASSERT_TRUE(grid.BeginEdit(row, 1));
        grid.m_editor.SetSel(0, -1);
        QTest::keyClicks(grid.m_editor.GetWidget(), text);
    }
};

TEST_F(MethodParamGridTest, RowsShowTheCodesAndChoicesStoreThem) {
    Load({new CParameterItem("doc", 2, 4, "line one\r\nline\ttwo"),
          new CParameterItem("n", 1, 1, "")});
    EXPECT_EQ(Row(0), (std::vector<std::string>{"In/Out", "doc", "DOM", "line one  line two"}));
    EXPECT_EQ(Row(1), (std::vector<std::string>{"Out", "n", "Text", ""}));
    // The records keep what they hold until edited.
    EXPECT_EQ(Item(0)->m_strComments, "line one\r\nline\ttwo");

    struct Case {
        int column;
        const char* text;
        int direction, type;
    };
    const Case cases[] = {{0, "In", 0, 1},    {0, "In/Out", 2, 1}, {2, "DOM", 2, 4},
                          {2, "Array", 2, 2}, {2, "Any", 2, 0},    {0, "Out", 1, 0}};
    for (const Case& c : cases) {
        owner.modified = 0;
        Choose(1, c.column, c.text);
        EXPECT_EQ(std::string(grid.GetItemText(1, c.column)), c.text);
        EXPECT_EQ(Item(1)->m_nDirection, c.direction) << c.text;
        EXPECT_EQ(Item(1)->m_nDataType, c.type) << c.text;
        EXPECT_GE(owner.modified, 1) << c.text;
    }
    // The choices, in their order.
    ASSERT_TRUE(grid.BeginEdit(0, 2));
    std::vector<std::string> types;
    for (int i = 0; i < grid.m_combo.GetCount(); ++i) {
        CString text;
        grid.m_combo.GetLBText(i, text);
        types.emplace_back(text.GetString());
    }
    grid.EndEdit(FALSE);
    EXPECT_EQ(types, (std::vector<std::string>{"Any", "Text", "Array", "Object", "DOM"}));
    // Each direction text has its image.
    EXPECT_EQ(grid.GetCellImage(0, "In"), cc::kMethodParamImageIn);
    EXPECT_EQ(grid.GetCellImage(0, "Out"), cc::kMethodParamImageOut);
    EXPECT_EQ(grid.GetCellImage(0, "In/Out"), cc::kMethodParamImageInOut);
}

TEST_F(MethodParamGridTest, InsertOpensTheNameOfANewRow) {
    Load({new CParameterItem("a", 0, 1, "")});
    grid.SetFocus();
    grid.SendMessage(WM_COMMAND, ID_EDIT_INSERT, 0);
    EXPECT_EQ(Row(1), (std::vector<std::string>{"In", "", "Any", ""}));
    ASSERT_TRUE(grid.IsEditing());
    EXPECT_EQ(grid.m_nCurrentRow, 1);
    EXPECT_EQ(grid.m_nCurrentColumn, 1);
    QTest::keyClicks(grid.m_editor.GetWidget(), "  b ");
    QTest::keyClick(grid.m_editor.GetWidget(), Qt::Key_Return);
    EXPECT_FALSE(grid.IsEditing());
    EXPECT_EQ(Item(1)->m_strName, "b");
    EXPECT_EQ(Item(1)->m_nDirection, 0);
    EXPECT_EQ(Item(1)->m_nDataType, 0);
    // An emptied name leaves the old one.
    TypeName(1, "");
    grid.m_editor.Clear();
    grid.EndEdit(TRUE);
    EXPECT_EQ(Item(1)->m_strName, "b");
}

TEST_F(MethodParamGridTest, DuplicateNamesAreNeverStored) {
    Load({new CParameterItem("product", 0, 1, ""), new CParameterItem("quantity", 0, 0, "")});
    grid.SetFocus();

    // Enter on another row's name: a beep, the editor stays open, the record keeps its name.
    TypeName(1, "product");
    QTest::keyClick(grid.m_editor.GetWidget(), Qt::Key_Return);
    EXPECT_EQ(::BeepCount(), 1);
    EXPECT_TRUE(grid.IsEditing());
    EXPECT_EQ(Item(1)->m_strName, "quantity");
    // Stored from outside, it is refused too.
    EXPECT_FALSE(grid.SetCellText(1, 1, "product"));
    EXPECT_EQ(Item(1)->m_strName, "quantity");
    // The method finds its parameters by name ignoring case: a name differing only in case is
    // another row's name as well, typed or stored.
    for (const char* taken : {"Product", "PRODUCT", "proDuct"}) {
        ::ResetBeepCount();
        grid.m_editor.SetSel(0, -1);
        QTest::keyClicks(grid.m_editor.GetWidget(), taken);
        QTest::keyClick(grid.m_editor.GetWidget(), Qt::Key_Return);
        EXPECT_EQ(::BeepCount(), 1) << taken;
        EXPECT_TRUE(grid.IsEditing()) << taken;
        EXPECT_EQ(Item(1)->m_strName, "quantity") << taken;
        EXPECT_FALSE(grid.SetCellText(1, 1, taken)) << taken;
    }
    // Its own name in another case is no other row's.
    grid.m_editor.SetSel(0, -1);
    QTest::keyClicks(grid.m_editor.GetWidget(), "Quantity");
    QTest::keyClick(grid.m_editor.GetWidget(), Qt::Key_Return);
    EXPECT_FALSE(grid.IsEditing());
    EXPECT_EQ(Item(1)->m_strName, "Quantity");

    // Left by a click, a duplicate gives way to the row's previous name...
    TypeName(1, "product");
    grid.SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(2, 2));
    EXPECT_FALSE(grid.IsEditing());
    EXPECT_EQ(std::string(grid.GetItemText(1, 1)), "Quantity");
    EXPECT_EQ(Item(1)->m_strName, "Quantity");
    // ... and a new row never named goes.
    grid.SendMessage(WM_COMMAND, ID_EDIT_INSERT, 0);
    ASSERT_EQ(grid.GetItemCount(), 3);
    QTest::keyClicks(grid.m_editor.GetWidget(), "product");
    grid.EndEdit(FALSE);
    EXPECT_EQ(grid.GetItemCount(), 2);
    EXPECT_EQ(records.GetCount(), 2);
    // A click on another cell while a duplicate is typed keeps the edit where it is.
    TypeName(0, "QUANTITY");
    grid.EditCellAt(corvane::test::CellPressPoint(grid, 1, 2));
    EXPECT_TRUE(grid.IsEditing());
    EXPECT_EQ(grid.m_nCurrentColumn, 1);
    grid.EndEdit(FALSE);
    EXPECT_EQ(Item(0)->m_strName, "product");
}

TEST_F(MethodParamGridTest, CommentsTakeLineBreaksAndKeepOneLine) {
    Load({new CParameterItem("a", 0, 1, "old")});
    grid.SetFocus();
    ASSERT_TRUE(grid.BeginEdit(0, 3));
    ASSERT_TRUE(grid.IsEditing());
    grid.m_commentsEdit.SetSel(0, -1);
    QTest::keyClicks(grid.m_commentsEdit.GetWidget(), "first");
    // Shift+Enter is a line break in the comments; Enter ends the edit, adding nothing.
    QTest::keyClick(grid.m_commentsEdit.GetWidget(), Qt::Key_Return, Qt::ShiftModifier);
    EXPECT_TRUE(grid.IsEditing());
    QTest::keyClicks(grid.m_commentsEdit.GetWidget(), "second");
    owner.modified = 0;
    QTest::keyClick(grid.m_commentsEdit.GetWidget(), Qt::Key_Return);
    EXPECT_FALSE(grid.IsEditing());
    EXPECT_EQ(Item(0)->m_strComments, "first  second");
    EXPECT_EQ(Row(0)[3], "first  second");
    EXPECT_GE(owner.modified, 1);
}

}  // namespace
