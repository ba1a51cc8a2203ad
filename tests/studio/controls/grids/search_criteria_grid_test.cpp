// The Search editor's criteria grids: WHERE criteria whose drops the editor's sheet approves,
// and HAVING criteria with an aggregate function per row, on a selection page that knows the
// functions of its columns. The sheet and the page are small real windows implementing what the
// grids ask of them.

#include "studio/controls/grids/search_criteria_grid.h"
#include "studio/controls/controls_test_support.h"
#include "studio/controls/grid_test_support.h"

#include <gtest/gtest.h>

#include <QTest>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/gui_test_env.h"
#include "platform/win32/window_api.h"
#include "studio/controls/grids/search_pages.h"
#include "studio/services/dialog_layout.h"
#include "studio/workspace/core/ds_clipboard.h"
#include "studio/workspace/core/query_records.h"
#include "studio/workspace/core/table_column_info.h"

namespace {

namespace cc = corvane::controls;

class CriteriaSheet : public CWnd, public cc::ISearchSheetGrids {
public:
    BOOL AcceptDroppedData(TDSInfoClipboard* clipboard) override {
        ++asked;
        lastClipboard = clipboard;
        return accept;
    }
    void RefreshJoinsPage() override { ++refreshed; }

    BOOL accept = TRUE;
    int asked = 0;
    int refreshed = 0;
    TDSInfoClipboard* lastClipboard = nullptr;
};

// The selection page: parent of the grids, keeper of the columns' functions.
class CriteriaPage : public corvane::test::ChangeOwner, public cc::ISelectionPageGrids {
public:
    CString GetColumnFunction(const CString& table, const CString& text) override {
        const auto found = functions.find(std::string(table) + "." + std::string(text));
        return found != functions.end() ? CString(found->second.c_str()) : CString();
    }
    void ColumnFunctionRemoved(CSearchColumnInfo*) override {}
    void ColumnFunctionChanged(CSearchColumnInfo*) override {}
    void SetDataSourceName(const CString& name) override { dataSourceNames.push_back(name.Str()); }

    std::map<std::string, std::string> functions;
    std::vector<std::string> dataSourceNames;
};

using corvane::test::DeleteRecords;

// A catalogue column as the data-source view holds it.
CColumnInfo* Column(const char* table, const char* name, DWORD kind) {
    auto* column = new CColumnInfo;
    column->SetTableName(table);
    column->SetColumnName(name);
    column->SetType(kind);
    return column;
}

class SearchCriteriaTest : public corvane::test::GuiTest {
public:
    void SetUp() override {
        GuiTest::SetUp();
        ASSERT_TRUE(page.CreateEx(0, nullptr, "Page", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 1000,
                                  640, nullptr, nullptr));
        ASSERT_TRUE(sheet.CreateEx(0, nullptr, "Sheet", WS_OVERLAPPEDWINDOW, 0, 0, 100, 100,
                                   nullptr, nullptr));
        Open(where, whereRecords, CRect(10, 10, 980, 300), 1901,
             {" ", "Column", "Oper.", "Value", "Incl. Empty", "Quote Value"});
        Open(having, havingRecords, CRect(10, 320, 980, 610), 1902,
             {" ", "Func.", "Column", "Oper.", "Value", "Incl. Empty", "Quote Value"});
        orders.SetName("orders");
        orders.AddColumn(Column("orders", "amount", kColumnLong));
        orders.AddColumn(Column("orders", "note", kColumnVarChar));
        orders.AddColumn(Column("orders", "paid", kColumnBit));
        customers.SetName("customers");
        customers.AddColumn(Column("customers", "city", kColumnVarChar));
        dataSource.m_dwKind = MakeTypeCode("odbc");
        dataSource.m_strName = "sales";
        dataSource.m_strHost = "sales";
    }
    void TearDown() override {
        page.DestroyWindow();
        sheet.DestroyWindow();
        DeleteRecords(whereRecords);
        DeleteRecords(havingRecords);
        GetDSInfoClipboard().Clear();
        GuiTest::TearDown();
    }
    void Open(CCriteriaGridListCtrl& grid, CPtrList& records, const CRect& rect, UINT id,
              std::initializer_list<const char*> headings) {
        corvane::test::OpenGrid(grid, page, rect, id, headings, 130, &records,
                                WS_CHILD | WS_VISIBLE | LVS_REPORT | LVS_OWNERDRAWFIXED);
    }
    // Drops the columns (of one table or several) below the rows, as the data-source tree does.
    void Drop(CCriteriaGridListCtrl& grid, std::vector<CColumnInfo*> columns,
              std::vector<CTableInfo*> tables) {
        TDSInfoClipboard& clipboard = GetDSInfoClipboard();
        clipboard.Clear();
        clipboard.m_pDataSource = &dataSource;
        for (size_t i = 0; i < columns.size(); ++i)
            clipboard.AddColumn(tables[i], columns[i], static_cast<CTableInfo*>(nullptr));
        corvane::test::PostDrop(grid, clipboard, corvane::test::BelowRowsPoint(grid));
    }
    CColumnInfo* OrdersColumn(int i) {
        return static_cast<CColumnInfo*>(
            orders.m_lstColumns.GetAt(orders.m_lstColumns.FindIndex(i)));
    }
    std::vector<std::string> Row(CCriteriaGridListCtrl& grid, int row) {
        std::vector<std::string> cells;
        for (int c = 0; c < grid.GetColumnCount(); ++c)
            cells.emplace_back(static_cast<LPCSTR>(grid.GetItemText(row, c)));
        return cells;
    }
    template <typename Record = CCriteriaInfo>
    Record* RecordAt(CCriteriaGridListCtrl& grid, int row) {
        return dynamic_cast<Record*>(static_cast<CObject*>(grid.GetRowRecord(row)));
    }
    void Select(CCriteriaGridListCtrl& grid, int row) { corvane::test::SelectRows(grid, {row}); }
    // A text of a drop-down list is chosen with an arrow key, as the user does.
    void EditCell(CCriteriaGridListCtrl& grid, int row, int column, const char* text) {
        corvane::test::EditCell(grid, row, column, text,
                                corvane::test::ComboEntry::kChosenInDropList);
    }

    CriteriaPage page;
    CriteriaSheet sheet;
    CSearchCriteriaListCtrl where;
    CSelSumCriteriaListCtrl having;
    CPtrList whereRecords;
    CPtrList havingRecords;
    CTableInfo orders;
    CTableInfo customers;
    CDSPref dataSource;
};

TEST_F(SearchCriteriaTest, WhereDropsNeedTheSheetsApproval) {
    // No sheet set: every drop of tables is refused, without a word.
    Drop(where, {OrdersColumn(0)}, {&orders});
    EXPECT_EQ(where.GetItemCount(), 0);
    // Another window than a Search editor's sheet is not asked.
    where.m_pOwningSheet = &page;
    Drop(where, {OrdersColumn(0)}, {&orders});
    EXPECT_EQ(where.GetItemCount(), 0);

    where.m_pOwningSheet = &sheet;
    sheet.accept = FALSE;
    Drop(where, {OrdersColumn(0)}, {&orders});
    EXPECT_EQ(where.GetItemCount(), 0);
    EXPECT_EQ(sheet.asked, 1);
    EXPECT_EQ(sheet.lastClipboard, &GetDSInfoClipboard());

    sheet.accept = TRUE;
    Drop(where, {OrdersColumn(0), OrdersColumn(1), OrdersColumn(2)}, {&orders, &orders, &orders});
    ASSERT_EQ(where.GetItemCount(), 3);
    // A search keeps empty values unless told: include-if-empty "false"; quotes by kind.
    EXPECT_EQ(Row(where, 0),
              (std::vector<std::string>{"", "orders.amount", "=", "", "false", "false"}));
    EXPECT_EQ(Row(where, 1),
              (std::vector<std::string>{"and ", "orders.note", "=", "", "false", "true"}));
    EXPECT_EQ(Row(where, 2),
              (std::vector<std::string>{"and ", "orders.paid", "=", "", "false", "false"}));
    EXPECT_EQ(RecordAt(where, 0)->GetConjunction(), "none");
    // The joins page learns of every drop the sheet was asked about.
    EXPECT_EQ(sheet.refreshed, 2);

    // The sheet, not the grid, decides about a second table.
    Drop(where, {static_cast<CColumnInfo*>(customers.m_lstColumns.GetHead())}, {&customers});
    EXPECT_EQ(where.GetItemCount(), 4);
    EXPECT_EQ(where.GetItemText(3, 1), "customers.city");

    EXPECT_EQ(where.SendMessage(WM_DRAGDROP_ENTER, kDragDataDataSource, 0), 1);
    EXPECT_EQ(where.SendMessage(WM_DRAGDROP_ENTER, kDragDataRows, 0), 0);
}

TEST_F(SearchCriteriaTest, HavingRowsStartWithAFunctionAndNoCarriedAttributes) {
    having.m_pOwningSheet = &sheet;
    page.functions["orders.amount"] = "SUM";
    // As if dragged out of a criteria grid with its attributes.
    CColumnInfo* amount = OrdersColumn(0);
    amount->SetOperator("gthn");
    amount->SetValue("7");
    amount->SetQuote("true");
    amount->SetIncludeEmpty("true");
    Drop(having, {amount, OrdersColumn(1)}, {&orders, &orders});
    ASSERT_EQ(having.GetItemCount(), 2);
    EXPECT_EQ(Row(having, 0),
              (std::vector<std::string>{"", "SUM", "amount", "=", "", "false", "false"}));
    EXPECT_EQ(Row(having, 1),
              (std::vector<std::string>{"and ", "MAX", "note", "=", "", "false", "true"}));
    auto* first = RecordAt<CGroupCriteriaInfo>(having, 0);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->GetGroupFunction(), "SUM");
    EXPECT_EQ(first->GetOperator(), "iseq");
    EXPECT_EQ(first->GetValue(), "");
    // The sheet approves drops on the HAVING grid but is not asked to refresh its joins page.
    EXPECT_EQ(sheet.refreshed, 0);

    // A separator keeps a new record's values.
    CColumnInfo separator;
    separator.SetType(cc::kCellKindSeparator);
    std::unique_ptr<CObject> made(having.CreateRowRecord(&separator));
    auto* group = dynamic_cast<CGroupCriteriaInfo*>(made.get());
    ASSERT_NE(group, nullptr);
    EXPECT_EQ(group->GetGroupFunction(), "");
    EXPECT_EQ(group->GetOperator(), "iseq");
    EXPECT_EQ(group->GetQuoteValue(), "true");
    CColumnInfo unnamed;
    EXPECT_EQ(having.CreateRowRecord(&unnamed), nullptr);
    EXPECT_EQ(having.CreateRowRecord(nullptr), nullptr);
}

TEST_F(SearchCriteriaTest, HavingFunctionsComeFromTheListOthersMayBeTyped) {
    having.m_pOwningSheet = &sheet;
    Drop(having, {OrdersColumn(0), OrdersColumn(1)}, {&orders, &orders});
    ASSERT_EQ(having.GetItemCount(), 2);

    Select(having, 1);
    ASSERT_TRUE(having.IsCellEditable(1, 1));
    EXPECT_EQ(having.m_dwComboStyle, cc::kGridComboDropList);
    ASSERT_TRUE(having.BeginEdit(1, 1));
    std::vector<std::string> offered;
    for (int i = 0; i < having.m_combo.GetCount(); ++i) {
        CString text;
        having.m_combo.GetLBText(i, text);
        offered.push_back(text.Str());
    }
    EXPECT_EQ(offered, (std::vector<std::string>{"MAX", "MIN", "AVG", "SUM", "COUNT",
                                                 "COUNT DISTINCT", "NONE"}));
    having.EndEdit(FALSE);

    EditCell(having, 1, 1, "NONE");
    EXPECT_EQ(RecordAt<CGroupCriteriaInfo>(having, 1)->GetGroupFunction(), "");
    having.FillRows();
    EXPECT_EQ(having.GetItemText(1, 1), "NONE");
    EditCell(having, 1, 1, "COUNT DISTINCT");
    EXPECT_EQ(RecordAt<CGroupCriteriaInfo>(having, 1)->GetGroupFunction(), "COUNT DISTINCT");

    // Every column from the column on is one place to the right.
    EXPECT_FALSE(having.IsCellEditable(2, 1));
    EditCell(having, 1, 3, "like");
    EXPECT_EQ(having.m_dwComboStyle, cc::kGridComboDropDown);
    EXPECT_EQ(RecordAt(having, 1)->GetOperator(), "like");
    EditCell(having, 0, 3, "Is Null");
    EXPECT_EQ(Row(having, 0),
              (std::vector<std::string>{"", "MAX", "amount", "Is Null", "", "true", "false"}));
    for (int column : {4, 5, 6})
        EXPECT_TRUE(having.IsCellReadOnly(0, column)) << column;
    EXPECT_FALSE(having.IsCellReadOnly(0, 3));
    EXPECT_FALSE(having.IsCellReadOnly(1, 4));
    EditCell(having, 1, 4, "abc");
    EXPECT_EQ(RecordAt(having, 1)->GetValue(), "abc");
    EXPECT_EQ(having.m_editor.m_nTextLimit, cc::kCriteriaTextLimit);

    // The text operators are grey on the integer column's operator cell.
    Select(having, 0);
    ASSERT_TRUE(having.BeginEdit(0, 3));
    const int contains = having.m_combo.FindStringExact(-1, "Contains");
    ASSERT_GE(contains, 0);
    EXPECT_TRUE(having.m_combo.IsItemGrey(contains));
    having.EndEdit(FALSE);
}

TEST_F(SearchCriteriaTest, RenamingACustomTextChangesEveryMatchingSpecialRow) {
    auto add = [&](const char* text, DWORD kind, const char* table) {
        auto* c = new CGroupCriteriaInfo;
        c->SetColumnName(text);
        c->SetKind(kind);
        c->SetTableName(table);
        havingRecords.AddTail(static_cast<CObject*>(c));
    };
    add("Total", cc::kCellKindCustom, "");
    add("total", kColumnLong, "orders");    // a column of that name stays
    add("TOTAL", cc::kCellKindColumn, "");  // a custom text as old actions stored it
    add("<@VAR total>", cc::kCellKindVariable, "");
    add("other", cc::kCellKindCustom, "");
    having.FillRows();
    having.RenameCustomText("total", "\"Grand total\"");
    std::vector<std::string> texts;
    for (int row = 0; row < having.GetItemCount(); ++row) {
        texts.emplace_back(static_cast<LPCSTR>(RecordAt(having, row)->GetColumnName()));
        EXPECT_EQ(having.GetItemText(row, 2), RecordAt(having, row)->GetColumnName()) << row;
    }
    EXPECT_EQ(texts, (std::vector<std::string>{"Grand total", "total", "Grand total",
                                               "<@VAR total>", "other"}));
}

}  // namespace
