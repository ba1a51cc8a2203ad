// The small cell grid: its counts and fixed cells, texts that stay readable after the window is
// gone, and editing in place from the keyboard (a typed key replaces, Escape keeps the old text,
// Delete empties a cell, fixed cells are never edited).

#include "studio/controls/grids/grid_ctrl.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QTableWidget>
#include <QTest>
#include <memory>
#include <string>

#include "platform/gui_test_env.h"

namespace {

using corvane::controls::GV_ITEM;
using corvane::controls::GVIF_FORMAT;
using corvane::controls::GVIF_TEXT;

class GridCtrl : public corvane::test::GuiTest {
protected:
    void SetUp() override {
        GuiTest::SetUp();
        ASSERT_TRUE(owner.CreateEx(0, nullptr, "Owner", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 400,
                                   300, nullptr, nullptr));
        owner.GetWidget()->activateWindow();
        grid = std::make_unique<CGridCtrl>();
        ASSERT_TRUE(grid->Create(CRect(10, 10, 380, 280), &owner, 1861));
        grid->SetColumnCount(2);
        grid->SetRowCount(3);
        grid->SetFixedRowCount(1);
        grid->SetItemText(0, 0, "Name");
        grid->SetItemText(1, 0, "old");
    }
    void TearDown() override {
        if (::IsWindow(owner.m_hWnd))
            owner.DestroyWindow();
        GuiTest::TearDown();
    }
    QTableWidget* Table() { return grid->GetTable(); }
    void Key(int row, int col, Qt::Key key) {
        Table()->setFocus();
        Table()->setCurrentCell(row, col);
        QTest::keyClick(Table(), key);
        QApplication::processEvents();
    }

    CWnd owner;
    std::unique_ptr<CGridCtrl> grid;
};

TEST_F(GridCtrl, CellsOutsideTheTableRefuseTextsAndTextsOutliveTheWindow) {
    EXPECT_EQ(grid->GetRowCount(), 3);
    EXPECT_EQ(grid->GetFixedRowCount(), 1);
    for (const auto& [row, col] : {std::pair{3, 0}, {0, 2}, {-1, 0}, {0, -1}}) {
        EXPECT_FALSE(grid->SetItemText(row, col, "x")) << row << "," << col;
        EXPECT_EQ(std::string(grid->GetItemText(row, col)), "") << row << "," << col;
    }
    GV_ITEM item;
    item.mask = GVIF_TEXT | GVIF_FORMAT;
    item.row = 2;
    item.col = 1;
    item.nFormat = DT_SINGLELINE | DT_VCENTER;
    item.strText = "value";
    EXPECT_TRUE(grid->SetItem(&item));
    EXPECT_EQ(grid->GetItemFormat(2, 1), UINT(DT_SINGLELINE | DT_VCENTER));
    EXPECT_EQ(Table()->item(2, 1)->text(), "value");
    owner.DestroyWindow();
    EXPECT_EQ(grid->GetTable(), nullptr);
    EXPECT_EQ(std::string(grid->GetItemText(2, 1)), "value");
    EXPECT_EQ(std::string(grid->GetItemText(0, 0)), "Name");
}

TEST_F(GridCtrl, EditingInPlaceFromTheKeyboard) {
    int edits = 0;
    grid->SetEditedHandler([&edits](int, int) { ++edits; });
    // A typed key replaces the text; Enter keeps it.
    Key(1, 0, Qt::Key_N);
    QTest::keyClicks(QApplication::focusWidget(), "ew");
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    QApplication::processEvents();
    EXPECT_EQ(std::string(grid->GetItemText(1, 0)), "new");
    EXPECT_EQ(edits, 1);
    // Escape keeps the old text.
    Key(1, 0, Qt::Key_X);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
    QApplication::processEvents();
    EXPECT_EQ(std::string(grid->GetItemText(1, 0)), "new");
    // Delete empties the cell.
    Key(1, 0, Qt::Key_Delete);
    EXPECT_EQ(std::string(grid->GetItemText(1, 0)), "");
    // The heading is never edited.
    Key(0, 0, Qt::Key_Delete);
    Key(0, 0, Qt::Key_Z);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    QApplication::processEvents();
    EXPECT_EQ(std::string(grid->GetItemText(0, 0)), "Name");
    // Without the editable flag no cell is.
    grid->SetEditable(FALSE);
    Key(2, 1, Qt::Key_Q);
    EXPECT_EQ(std::string(grid->GetItemText(2, 1)), "");
}

}  // namespace
