// The summary-column grid on a selection page: new columns summed up with "MAX", the function
// chosen from a list ("NONE" clears it, hidden while the page says so), every change offered to
// the owners and told to the page, drops approved by the editor's sheet. The sheet and the page
// are small real windows implementing what the grid asks of them.

#include "studio/controls/grids/summary_column_grid.h"

#include <gtest/gtest.h>

#include <QTest>
#include <memory>
#include <string>
#include <vector>

#include "platform/gui_test_env.h"
#include "platform/win32/window_api.h"
#include "studio/controls/controls_test_support.h"
#include "studio/controls/grid_test_support.h"
#include "studio/controls/grids/search_pages.h"
#include "studio/services/dialog_layout.h"
#include "studio/workspace/core/ds_clipboard.h"
#include "studio/workspace/core/query_records.h"
#include "studio/workspace/core/table_column_info.h"

namespace {

namespace cc = corvane::controls;

// Plays the editor's sheet: accept is the answer to every drop, whatever the clipboard holds, and
// refreshed counts the requests to renew the joins page.
class SummarySheet : public CWnd, public cc::ISearchSheetGrids {
public:
    BOOL AcceptDroppedData(TDSInfoClipboard*) override { return accept; }
    void RefreshJoinsPage() override { ++refreshed; }
    BOOL accept = TRUE;
    int refreshed = 0;
};

// Plays the selection page. What the grid tells it is kept as text in the order it came, for
// example "removed amount", "changed note SUM" or "source sales", so one comparison checks kind,
// order and content. The base class supplies allowChanges and modified.
class SummaryPage : public corvane::test::ChangeOwner, public cc::ISelectionPageGrids {
public:
    // Knows no function for any column; with this answer new rows come out as "MAX".
    CString GetColumnFunction(const CString&, const CString&) override { return CString(); }
    void ColumnFunctionRemoved(CSearchColumnInfo* record) override {
        notices.push_back("removed " + record->GetColumnName().Str());
    }
    void ColumnFunctionChanged(CSearchColumnInfo* record) override {
        notices.push_back("changed " + record->GetColumnName().Str() + " " +
                          record->GetAggregate().Str());
    }
    void SetDataSourceName(const CString& name) override {
        notices.push_back("source " + name.Str());
    }

    std::vector<std::string> notices;
};

// The grid is a child of the page and reaches the sheet through m_pOwningSheet. Its records live
// in the list here and are deleted in TearDown.
class SummaryGridTest : public corvane::test::GuiTest {
public:
    void SetUp() override {
        GuiTest::SetUp();
        ASSERT_TRUE(page.CreateEx(0, nullptr, "Page", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 700,
                                  400, nullptr, nullptr));
        ASSERT_TRUE(sheet.CreateEx(0, nullptr, "Sheet", WS_OVERLAPPEDWINDOW, 0, 0, 100, 100,
                                   nullptr, nullptr));
        // A fatal failure inside the helper returns from the helper alone; this macro stops SetUp
        // as well.
        ASSERT_NO_FATAL_FAILURE(corvane::test::OpenGrid(
            grid, page, CRect(10, 10, 680, 380), 2001, {"Function", "Column"}, 200, &records,
            WS_CHILD | WS_VISIBLE | LVS_REPORT | LVS_OWNERDRAWFIXED));
        grid.m_pOwningSheet = &sheet;
        orders.SetName("orders");
        for (const char* name : {"amount", "note"}) {
            auto* column = new CColumnInfo;
            // Table and column name together make the text of the grid's second column,
            // "orders.amount".
            column->SetTableName("orders");
            column->SetColumnName(name);
            column->SetType(kColumnLong);
            orders.AddColumn(column);
        }
        dataSource.m_dwKind = MakeTypeCode("odbc");
        dataSource.m_strName = "sales";
        dataSource.m_strHost = "sales";
    }
    // The windows go before the records they show. The clipboard is cleared because it is shared
    // and still points at dataSource, which dies with the fixture.
    void TearDown() override {
        page.DestroyWindow();
        sheet.DestroyWindow();
        corvane::test::DeleteRecords(records);
        GetDSInfoClipboard().Clear();
        GuiTest::TearDown();
    }
    // Drops the whole table, both columns at once, below the last row. The clipboard is cleared
    // first so that repeated calls do not pile up tables.
    void DropOrders() {
        TDSInfoClipboard& clipboard = GetDSInfoClipboard();
        clipboard.Clear();
        clipboard.m_pDataSource = &dataSource;
        clipboard.AddTable(&orders);
        corvane::test::PostDrop(grid, clipboard, corvane::test::BelowRowsPoint(grid));
    }
    std::vector<std::string> Column(int column) {
        std::vector<std::string> cells;
        for (int i = 0; i < grid.GetItemCount(); ++i)
            cells.emplace_back(static_cast<LPCSTR>(grid.GetItemText(i, column)));
        return cells;
    }
    // The list holds void pointers that went in as CObject*, so they must come out as that type
    // before the dynamic cast. A record of another class gives null.
    CSearchColumnInfo* Record(int row) {
        return dynamic_cast<CSearchColumnInfo*>(static_cast<CObject*>(grid.GetRowRecord(row)));
    }
    void Select(std::vector<int> rows) { corvane::test::SelectRows(grid, rows); }
    // Opens the function cell, reads its list and cancels, so the record keeps its function. The
    // row is selected first because the cell is editable just for a single selected row. Mind the
    // argument order: IsCellEditable takes the column first, BeginEdit the row.
    std::vector<std::string> Offered(int row) {
        Select({row});
        EXPECT_TRUE(grid.IsCellEditable(0, row));
        EXPECT_TRUE(grid.BeginEdit(row, 0));
        std::vector<std::string> items;
        for (int i = 0; i < grid.m_combo.GetCount(); ++i) {
            CString text;
            grid.m_combo.GetLBText(i, text);
            items.push_back(text.Str());
        }
        grid.EndEdit(FALSE);
        return items;
    }
    // Opens the function cell, chooses the item with an arrow key and commits, as Enter does.
    void Choose(int row, const char* function) {
        Select({row});
        ASSERT_TRUE(grid.IsCellEditable(0, row));
        ASSERT_EQ(grid.m_dwComboStyle, cc::kGridComboDropList);
        ASSERT_TRUE(grid.BeginEdit(row, 0));
        const int index = grid.m_combo.FindStringExact(-1, function);
        // FindStringExact gives a negative index when the text is not in the list.
        ASSERT_GE(index, 0) << function;
        // Selecting by code sends no change notice, so a neighbour is selected and a key press
        // makes the last step. "NONE" at index 6 is reached from 5 with Down; "MAX" at index 0 has
        // nothing above it and is reached from 1 with Up.
        grid.m_combo.SetCurSel(index == 0 ? 1 : index - 1);
        QTest::keyClick(grid.m_combo.GetWidget(), index == 0 ? Qt::Key_Up : Qt::Key_Down);
        grid.EndEdit(TRUE);
    }

    SummaryPage page;
    SummarySheet sheet;
    CSelSumColumnListCtrl grid;
    CPtrList records;
    CTableInfo orders;
    CDSPref dataSource;
};

TEST_F(SummaryGridTest, NewColumnsGetMaxAndNoneClearsTheFunction) {
    DropOrders();
    EXPECT_EQ(Column(0), (std::vector<std::string>{"MAX", "MAX"}));
    EXPECT_EQ(Column(1), (std::vector<std::string>{"orders.amount", "orders.note"}));
    EXPECT_EQ(Record(0)->GetAggregate(), "MAX");
    // One refresh for the drop, not one for each of its two columns.
    EXPECT_EQ(sheet.refreshed, 1);

    // Forgets what the drop caused, so the checks below see just the two choices.
    page.notices.clear();
    page.modified = 0;
    Choose(0, "NONE");
    // "NONE" is display text: the record stores an empty function and the cell shows the word.
    EXPECT_EQ(Record(0)->GetAggregate(), "");
    EXPECT_EQ(grid.GetItemText(0, 0), "NONE");
    Choose(1, "SUM");
    EXPECT_EQ(Record(1)->GetAggregate(), "SUM");
    // Clearing a function and setting one reach the page through different calls.
    EXPECT_EQ(page.notices, (std::vector<std::string>{"removed amount", "changed note SUM"}));
    // At least one notice per choice; the exact number is left open.
    EXPECT_GE(page.modified, 2);
    // Rebuilds the cells from the records, which proves that "NONE" comes from the empty function
    // and was not just left in the cell.
    grid.FillRows();
    EXPECT_EQ(Column(0), (std::vector<std::string>{"NONE", "SUM"}));

    // Refused by the owners: function and cell stay.
    page.allowChanges = 0;
    // Writes past the editor, so the refusal is shown to sit in SetCellText itself.
    EXPECT_FALSE(grid.SetCellText(1, 0, "AVG"));
    page.allowChanges = 1;
    EXPECT_EQ(Record(1)->GetAggregate(), "SUM");
    EXPECT_EQ(grid.GetItemText(1, 0), "SUM");
}

TEST_F(SummaryGridTest, OnlyTheFunctionIsEditedAndNoneMayBeHidden) {
    DropOrders();
    EXPECT_EQ(Offered(0), (std::vector<std::string>{"MAX", "MIN", "AVG", "SUM", "COUNT",
                                                    "COUNT DISTINCT", "NONE"}));
    // Takes effect the next time the cell is opened, which Offered does.
    grid.m_bHideNone = TRUE;
    EXPECT_EQ(Offered(0),
              (std::vector<std::string>{"MAX", "MIN", "AVG", "SUM", "COUNT", "COUNT DISTINCT"}));
    // A function already empty still reads "NONE".
    Record(1)->SetAggregate("");
    grid.FillRows();
    EXPECT_EQ(grid.GetItemText(1, 0), "NONE");

    Select({0});
    EXPECT_FALSE(grid.IsCellEditable(1, 0));
    Select({0, 1});
    // Two selected rows lock even the function cell.
    EXPECT_FALSE(grid.IsCellEditable(0, 0));

    // No separators here; special texts are welcome.
    CColumnInfo separator;
    separator.SetType(cc::kCellKindSeparator);
    EXPECT_EQ(grid.CreateRowRecord(&separator), nullptr);
    CColumnInfo unnamed;
    EXPECT_EQ(grid.CreateRowRecord(&unnamed), nullptr);
    CColumnInfo custom;
    custom.SetType(cc::kCellKindCustom);
    custom.SetColumnName("1");
    // The new record is in no list yet, so the caller owns it and must free it.
    std::unique_ptr<CObject> made(grid.CreateRowRecord(&custom));
    ASSERT_NE(dynamic_cast<CSearchColumnInfo*>(made.get()), nullptr);
    EXPECT_EQ(static_cast<CSearchColumnInfo*>(made.get())->GetAggregate(), "MAX");

    EXPECT_EQ(grid.SendMessage(WM_DRAGDROP_ENTER, kDragDataDataSource, 0), 1);
    EXPECT_EQ(grid.SendMessage(WM_DRAGDROP_ENTER, kDragDataRows, 0), 0);
}

TEST_F(SummaryGridTest, AnEmptyGridTakesTheDataSourceNameOfTheFirstDrop) {
    // The sheet refuses, yet the page is told the source name: the notice does not depend on the
    // drop being accepted.
    sheet.accept = FALSE;
    DropOrders();
    EXPECT_EQ(grid.GetItemCount(), 0);
    EXPECT_EQ(page.notices, (std::vector<std::string>{"source sales"}));

    sheet.accept = TRUE;
    DropOrders();
    EXPECT_EQ(grid.GetItemCount(), 2);
    // Once it has rows, drops no longer name the data source.
    page.notices.clear();
    DropOrders();
    // The same two columns again make 2 + 2 rows; this grid does not reject duplicates.
    EXPECT_EQ(grid.GetItemCount(), 4);
    EXPECT_TRUE(page.notices.empty());

    // Without a sheet nothing is taken.
    grid.m_pOwningSheet = nullptr;
    DropOrders();
    EXPECT_EQ(grid.GetItemCount(), 4);
}

TEST_F(SummaryGridTest, RenamingACustomTextRewritesItsRows) {
    auto add = [&](const char* text, DWORD kind, const char* table) {
        auto* c = new CSearchColumnInfo;
        c->SetColumnName(text);
        c->SetKind(kind);
        c->SetTableName(table);
        c->SetAggregate("MAX");
        records.AddTail(static_cast<CObject*>(c));
    };
    // Two rows share the text "total", one custom and one a real column of "orders"; the third is
    // a tag stored with the kind of a column and no table.
    add("total", cc::kCellKindCustom, "");
    add("total", kColumnLong, "orders");
    add("<@var>", cc::kCellKindColumn, "");  // a meta tag as old actions stored it
    grid.FillRows();
    // The old text is matched without regard to case, and the new one loses its enclosing quotes:
    // 'sum' is stored as sum. The column "orders.total" keeps its name.
    grid.RenameCustomText("TOTAL", "'sum'");
    grid.RenameCustomText("<@VAR>", "<@VAR x>");
    EXPECT_EQ(Column(1), (std::vector<std::string>{"sum", "orders.total", "<@VAR x>"}));
    EXPECT_EQ(Record(0)->GetColumnName(), "sum");
    EXPECT_EQ(Record(1)->GetColumnName(), "total");
}

}  // namespace
