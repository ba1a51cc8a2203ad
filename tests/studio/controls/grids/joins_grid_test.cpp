// The joins grid: its rules (operator labels, the column a side takes, the catalogue lookup, the
// size of an open list) as plain functions, and the grid itself over a real SQLite catalogue read
// through unixODBC and offered in the driver's order: lists, default joins, side swaps, drops of
// columns and joins dragged into another joins grid.

#include "studio/controls/grids/joins_grid.h"
#include "studio/controls/controls_test_support.h"

#include <gtest/gtest.h>

#include <QTest>
#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "platform/win32/message_box.h"
#include "platform/win32/window_api.h"
#include "studio/controls/grids/joins_pages.h"
#include "studio/services/dialog_layout.h"
#include "studio/shell/core/sql_names.h"
#include "studio/workspace/core/ds_clipboard.h"
#include "studio/workspace/core/query_records.h"
#include "studio/workspace/core/table_column_info.h"

#include "platform/gui_test_env.h"
#include "studio/controls/catalogue_test_support.h"
#include "studio/controls/grid_test_support.h"

namespace {

namespace cc = corvane::controls;
namespace modal = corvane::modal;

using Texts = std::vector<std::string>;

// ---- The rules --------------------------------------------------------------------------

TEST(JoinsRules, OperatorLabelsAndCodes) {
    struct Case {
        DWORD code;
        const char* cell;
    };
    const Case cells[] = {
        {kJoinOperatorEqual, " ="},
        {cc::kJoinOperatorLeftOuter, "*=(Left Outer)"},
        {cc::kJoinOperatorRightOuter, "=*(Right Outer)"},
        {MakeTypeCode("isnt"),
         "Standard join chosen. Only records matching the join criterion "
         "will be returned."},
        {0, "Standard join chosen. Only records matching the join criterion will be returned."},
    };
    for (const Case& c : cells) {
        SCOPED_TRACE(c.cell);
        EXPECT_EQ(cc::JoinOperatorCellText(c.code), c.cell);
        // The length of the expected text stands in for a third column in the table. The three
        // labels are 2, 14 and 15 characters long, while the sentence shown for an unknown code is
        // far longer than 20, so the comparison gives true for exactly the three operators. A new
        // label of 20 characters or more would break this.
        EXPECT_EQ(cc::IsJoinOperator(c.code), std::string(c.cell).size() < 20);
    }
    struct Label {
        const char* text;
        DWORD code;
    };
    // Labels compare exactly; anything else is the inner join.
    const Label labels[] = {
        {" =", kJoinOperatorEqual},
        {"*=(Left Outer)", cc::kJoinOperatorLeftOuter},
        {"=*(Right Outer)", cc::kJoinOperatorRightOuter},
        {"*=(left outer)", kJoinOperatorEqual},
        {"=", kJoinOperatorEqual},
        {"", kJoinOperatorEqual},
    };
    // Both " =" and "=" give the inner join, but by different routes: the first matches its label,
    // leading space included, and the second falls through to the default. The lower-case outer
    // label falls through in the same way.
    for (const Label& l : labels)
        EXPECT_EQ(cc::JoinOperatorFromLabel(l.text), l.code) << "'" << l.text << "'";
}

TEST(JoinsRules, ColumnChoiceAndCatalogueLookup) {
    // Builds a table in memory, without a database. The columns are added in the order given, and
    // that order matters below, because the fallback choice is a table's first column.
    auto table = [](const char* name, const char* owner, Texts columns) {
        auto t = std::make_unique<CTableInfo>();
        t->SetName(name);
        t->SetOwner(owner);
        for (const std::string& c : columns) {
            auto* column = new CColumnInfo;
            column->SetColumnName(c.c_str());
            column->SetTableName(name);
            t->AddColumn(column);
        }
        return t;
    };
    // The unique pointers own the tables. The cases and the CObList further down hold plain
    // pointers to them, so these three must stay in scope until the end of the test.
    const auto orders = table("orders", "", {"id", "customer_id", "note"});
    const auto empty = table("empty", "", {});
    const auto audit = table("audit", "sales", {"entry"});
    struct Case {
        const CTableInfo* table;
        const char* other;
        bool chosen;
        const char* column;
    };
    // For orders, "note" yields the third column, which shows that the search goes by name and not
    // by position. A name without a match yields "id", the first column. With no columns, or no
    // table at all, the function returns false.
    const Case cases[] = {
        {orders.get(), "customer_id", true, "customer_id"},
        {orders.get(), "note", true, "note"},
        {orders.get(), "Customer_ID", true, "id"},  // the name compares exactly
        {orders.get(), "", true, "id"},
        {orders.get(), "elsewhere", true, "id"},
        {empty.get(), "id", false, "kept"},
        {nullptr, "id", false, "kept"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.other);
        // The starting text tells a column left alone from a column that was set: when nothing can
        // be chosen, the caller's value must still read "kept".
        CString column = "kept";
        EXPECT_EQ(cc::ChooseSideColumn(c.table, c.other, column), c.chosen);
        EXPECT_EQ(column, c.column);
    }

    // Table names are found regardless of case, unlike the column names above. A bare "audit"
    // finds the table although it has the owner "sales", and "Sales.Audit" finds it with the owner
    // given. A wrong owner, an empty name or a null list finds nothing.
    CObList tables;
    tables.AddTail(orders.get());
    tables.AddTail(empty.get());
    tables.AddTail(audit.get());
    EXPECT_EQ(cc::FindCatalogTable(&tables, "ORDERS"), orders.get());
    EXPECT_EQ(cc::FindCatalogTable(&tables, "audit"), audit.get());
    EXPECT_EQ(cc::FindCatalogTable(&tables, "Sales.Audit"), audit.get());
    EXPECT_EQ(cc::FindCatalogTable(&tables, "other.audit"), nullptr);
    EXPECT_EQ(cc::FindCatalogTable(&tables, ""), nullptr);
    EXPECT_EQ(cc::FindCatalogTable(nullptr, "orders"), nullptr);
}

TEST(JoinsRules, AnOpenListShowsAtMostTenItems) {
    const CRect cell(10, 40, 110, 58);
    struct Case {
        int items;
        bool multibyte;
        int extra;
    };
    const Case cases[] = {
        {0, false, 0},        {1, false, 17},       {3, false, 3 * 17}, {10, false, 10 * 17},
        {11, false, 10 * 17}, {40, false, 10 * 17}, {4, true, 4 * 19},  {25, true, 10 * 19},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.items) + (c.multibyte ? " multibyte" : ""));
        // With 13 passed in, an item takes 17 pixels, or 19 in the multibyte case, and the height
        // stops growing at ten items. So 11 items end at 58 + 170 = 228, just as 10 do, and 25
        // multibyte items end at 58 + 190 = 248. The list only extends the cell downwards; the
        // other three edges stay put.
        const CRect place = cc::JoinComboRect(cell, c.items, 13, c.multibyte);
        EXPECT_EQ(place.left, cell.left);
        EXPECT_EQ(place.right, cell.right);
        EXPECT_EQ(place.top, cell.top);
        EXPECT_EQ(place.bottom, cell.bottom + c.extra);
    }
}

// ---- The grid over a real catalogue -----------------------------------------------------

using corvane::test::SqliteCatalogue;

using Owner = corvane::test::ChangeOwner;

// The data-source view's catalogue: the tables read from the driver, in the driver's order.
class ViewCatalogue : public cc::IDataSourceViewCatalogue {
public:
    // Clearing the flag makes the view answer null while its tables stay in the list. A test can
    // thus take the catalogue away from the grid and still use the tables itself.
    const CObList* GetCatalogTables() override { return open ? &tables : nullptr; }
    CObList tables;
    bool open = true;
};

using corvane::test::DeleteRecords;
using corvane::test::DragRowTo;
using corvane::test::SelectRows;

// Makes an inner join unless another code is given. The join is allocated here and released by
// nobody in this function; the tests put it into a record list through Load, and TearDown hands
// that list to DeleteRecords.
CJoinInfo* Join(const char* firstTable, const char* firstColumn, const char* secondTable,
                const char* secondColumn, DWORD code = kJoinOperatorEqual) {
    auto* join = new CJoinInfo;
    join->SetFirstTable(firstTable);
    join->SetFirstColumn(firstColumn);
    join->SetSecondTable(secondTable);
    join->SetSecondColumn(secondColumn);
    join->SetOperator(code);
    return join;
}

// Eleven small tables besides the three joined ones, so that the table list is longer than ten.
std::vector<std::string> FillerTables() {
    std::vector<std::string> names;
    // Adding 100 and cutting off the first digit pads the number to two places: 1 gives "101" and
    // then "01", 11 gives "111" and then "11".
    for (int i = 1; i <= 11; ++i)
        names.push_back("jn_filler" + std::to_string(100 + i).substr(1));
    return names;
}

// Two joins grids share one owner window and one catalogue. Tests edit and drop into the first
// grid, while the second receives joins dragged out of it. The owner counts reported changes and
// can refuse them, and the record lists let a test compare what a row shows with what is stored
// behind it.
class JoinsGridTest : public corvane::test::CatalogueGuiTest {
public:
    void SetUp() override {
        // When the GUI or the driver cannot be started, nothing below is created. TearDown has a
        // matching early return, so it does not undo a set-up that never ran.
        if (!StartGui())
            return;
        ASSERT_TRUE(owner.CreateEx(0, nullptr, "Owner", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 900,
                                   640, nullptr, nullptr));
        OpenGrid(grid, records, CRect(10, 10, 880, 300), 1811);
        OpenGrid(other, otherRecords, CRect(10, 320, 880, 610), 1812);
        // The windows exist by now, but the catalogue is filled before its address is registered
        // on the next lines, so a grid that asks for it finds the complete list of tables.
        ReadCatalogue();
        corvane::shell::SetCurrentDataSourceCatalog(&catalogue);
        cc::SetDataSourceViewCatalogue(&view);
    }
    void TearDown() override {
        if (IsSkipped())
            return;
        // The registered pointers refer to members of this fixture, so they are reset before those
        // members go away. The window is destroyed before the records are deleted, because the
        // grids work on the same record lists.
        cc::SetDataSourceViewCatalogue(nullptr);
        corvane::shell::SetCurrentDataSourceCatalog(nullptr);
        owner.DestroyWindow();
        DeleteRecords(records);
        DeleteRecords(otherRecords);
        GetDSInfoClipboard().Clear();
        modal::VerifyAndClear();
    }

    void OpenGrid(CJoinsGridListCtrl& g, CPtrList& list, const CRect& rect, UINT id) {
        corvane::test::OpenGrid(g, owner, rect, id, {"Table", "Column", "Oper.", "Table", "Column"},
                                160, &list);
    }

    void ReadCatalogue() {
        // The columns are picked for the cases below. Orders and customers share customer_id,
        // which is the second column in one and the first in the other. Audit has id, but not as
        // its first column. The customers column isin is spelled like an operator code. Dropping
        // first lets the creation succeed when the tables are left over from an earlier run.
        std::vector<std::string> statements = {
            "drop table if exists jn_orders",
            "drop table if exists jn_customers",
            "drop table if exists jn_audit",
            "create table jn_orders (id integer primary key, customer_id integer, "
            "note varchar(40), shipped bit)",
            "create table jn_customers (customer_id integer primary key, name varchar(30), "
            "isin varchar(12))",
            "create table jn_audit (entry varchar(20), id integer)",
        };
        std::vector<std::string> names = {"jn_orders", "jn_customers", "jn_audit"};
        for (const std::string& filler : FillerTables()) {
            statements.push_back("drop table if exists " + filler);
            statements.push_back("create table " + filler + " (code integer)");
            names.push_back(filler);
        }
        catalogue.Read(login_, statements, names, read);
        // The tables in read stand in the same order as names. The loop below relies on this: it
        // looks a reported name up in names and uses its position as the index into read.
        ASSERT_EQ(read.size(), names.size());
        // The view lists the tables as the driver reported them.
        for (uint32_t i = 0; i < catalogue.tables.GetCount(); ++i) {
            const std::string name = catalogue.tables.RecordAt(i)->table;
            const auto at = std::find(names.begin(), names.end(), name);
            ASSERT_NE(at, names.end());
            view.tables.AddTail(read[static_cast<size_t>(at - names.begin())].get());
            driverOrder.push_back(name);
        }
        // The driver must have reported all 14 tables, the three joined ones and the eleven
        // fillers, or the expected lists in the tests would be incomplete.
        ASSERT_EQ(driverOrder.size(), names.size());
        corvane::test::UseSqliteDataSource(dataSource);
    }
    CTableInfo* Table(const char* name) { return cc::FindCatalogTable(&view.tables, name); }
    // An unknown column records a test failure and returns null, so a mistyped name shows up with
    // its table in the output. The table itself must exist in the view.
    CColumnInfo* Column(const char* table, const char* name) {
        CTableInfo* t = Table(table);
        for (POSITION pos = t->m_lstColumns.GetHeadPosition(); pos != nullptr;) {
            auto* c = static_cast<CColumnInfo*>(t->m_lstColumns.GetNext(pos));
            if (c->GetColumnName() == name)
                return c;
        }
        ADD_FAILURE() << table << "." << name;
        return nullptr;
    }
    Texts ColumnNames(const char* table) {
        Texts names;
        CTableInfo* t = Table(table);
        for (POSITION pos = t->m_lstColumns.GetHeadPosition(); pos != nullptr;)
            names.emplace_back(
                static_cast<CColumnInfo*>(t->m_lstColumns.GetNext(pos))->GetColumnName());
        return names;
    }

    // Posts the clipboard to the grid and up, dropped at the client point (below the rows when
    // none is given), as the data-source tree does.
    void PostDrop(CJoinsGridListCtrl& g, CPoint at = CPoint(-1, -1)) {
        // A negative x asks for the default place. That point is used as it comes, while a point
        // given by the test is in client coordinates and has to be converted to screen coordinates
        // first.
        if (at.x < 0)
            at = corvane::test::BelowRowsPoint(g);
        else
            g.ClientToScreen(&at);
        corvane::test::PostDrop(g, GetDSInfoClipboard(), at);
    }
    // Columns dragged from the data-source tree, each of another table in an entry of its own.
    void DropColumns(CJoinsGridListCtrl& g, std::vector<CColumnInfo*> columns,
                     CPoint at = CPoint(-1, -1)) {
        // The clipboard is shared by the whole program, so whatever an earlier drag left in it is
        // cleared first. The data source is set after that, and it is the one the grid compares
        // when it decides whether a join can be made.
        TDSInfoClipboard& clipboard = GetDSInfoClipboard();
        clipboard.Clear();
        clipboard.m_pDataSource = &dataSource;
        for (CColumnInfo* c : columns)
            clipboard.AddColumn(Table(c->GetTableName()), c, static_cast<CTableInfo*>(nullptr));
        PostDrop(g, at);
    }

    void Load(std::vector<CJoinInfo*> joins) {
        // The list stores untyped pointers, so the joins go in as CObject pointers and must be
        // read back as CObject before they are cast down, as Fields does. FillRows then builds the
        // rows from the list.
        for (CJoinInfo* j : joins)
            records.AddTail(static_cast<CObject*>(j));
        grid.FillRows();
    }
    Texts Row(CJoinsGridListCtrl& g, int row) {
        Texts cells;
        for (int c = 0; c < 5; ++c)
            cells.emplace_back(static_cast<LPCSTR>(g.GetItemText(row, c)));
        return cells;
    }
    Texts Fields(CJoinsGridListCtrl& g, int row) {
        // A row without a join behind it gives an empty result. Shown compares that with five
        // cells and therefore fails, instead of reading through a null pointer.
        auto* j = dynamic_cast<CJoinInfo*>(static_cast<CObject*>(g.GetRowRecord(row)));
        if (j == nullptr)
            return {};
        return {static_cast<LPCSTR>(j->GetFirstTable()), static_cast<LPCSTR>(j->GetFirstColumn()),
                static_cast<LPCSTR>(cc::JoinOperatorCellText(j->GetOperator())),
                static_cast<LPCSTR>(j->GetSecondTable()),
                static_cast<LPCSTR>(j->GetSecondColumn())};
    }
    // The row's cells, which its record must say as well.
    Texts Shown(CJoinsGridListCtrl& g, int row) {
        Texts cells = Row(g, row);
        EXPECT_EQ(cells, Fields(g, row)) << "row " << row;
        return cells;
    }
    Texts Items() {
        Texts items;
        for (int i = 0; i < grid.m_combo.GetCount(); ++i) {
            CString text;
            grid.m_combo.GetLBText(i, text);
            items.emplace_back(static_cast<LPCSTR>(text));
        }
        return items;
    }
    std::string Chosen() {
        // Having no selection is reported as a text that no table or column here is called, so a
        // comparison with an expected name fails and says why.
        const int sel = grid.m_combo.GetCurSel();
        if (sel < 0)
            return "<none>";
        CString text;
        grid.m_combo.GetLBText(sel, text);
        return static_cast<LPCSTR>(text);
    }
    std::vector<int> Selected(CJoinsGridListCtrl& g) {
        std::vector<int> rows;
        // Starts before the first row and continues from the last hit until no selected row is
        // left, so the rows come out in ascending order.
        for (int r = g.GetNextItem(-1, LVNI_SELECTED); r >= 0; r = g.GetNextItem(r, LVNI_SELECTED))
            rows.push_back(r);
        return rows;
    }
    // Opens the cell's list, takes the item with an arrow key and commits, as Enter does.
    void Choose(int row, int column, const char* item) {
        SelectRows(grid, {row});
        ASSERT_TRUE(grid.BeginEdit(row, column));
        // With fewer than two items there would be no neighbouring item for the arrow key to come
        // from, and the choice could not be made as a user makes it.
        ASSERT_GE(grid.m_combo.GetCount(), 2);
        corvane::test::ChooseInList(grid.m_combo, item);
        grid.EndEdit(TRUE);
    }
    Owner owner;
    CJoinsGridListCtrl grid;
    CJoinsGridListCtrl other;
    // These lists are the grids' own storage, not copies: inserting or deleting a row changes
    // their count, which several tests check next to the row count.
    CPtrList records;
    CPtrList otherRecords;
    SqliteCatalogue catalogue;
    ViewCatalogue view;
    // Owns the tables that the view lists by plain pointer. The view has them in the driver's
    // order, this vector in the order of creation.
    std::vector<std::unique_ptr<CTableInfo>> read;
    Texts driverOrder;
    CDSPref dataSource;
};

TEST_P(JoinsGridTest, ListsOfferTheCatalogueSortedTablesAndOrderedColumns) {
    Load({Join("jn_orders", "customer_id", "jn_customers", "customer_id")});
    Texts sorted = driverOrder;
    std::sort(sorted.begin(), sorted.end());

    struct Case {
        int column;
        Texts items;
        std::string chosen;
    };
    const Case cases[] = {
        {0, sorted, "jn_orders"},
        {1, ColumnNames("jn_orders"), "customer_id"},
        {2, {" =", "*=(Left Outer)", "=*(Right Outer)"}, " ="},
        {3, sorted, "jn_customers"},
        {4, ColumnNames("jn_customers"), "customer_id"},
    };
    std::vector<int> extra;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.column);
        SelectRows(grid, {0});
        ASSERT_TRUE(grid.BeginEdit(0, c.column));
        EXPECT_TRUE(grid.IsEditing());
        EXPECT_EQ(Items(), c.items);
        EXPECT_EQ(Chosen(), c.chosen);
        if (c.column != 2) {
            // The list is as tall as its items need, never taller than ten of them.
            CRect cell;
            ASSERT_TRUE(grid.GetCellRect(&cell, 0, c.column));
            EXPECT_EQ(grid.m_joinComboRect.TopLeft(), cell.TopLeft());
            // Once the posted placements have run, the combo still covers the cell.
            QTest::qWait(20);
            ASSERT_TRUE(grid.IsEditing());
            CRect now;
            grid.m_combo.GetWindowRect(&now);
            grid.ScreenToClient(&now);
            EXPECT_EQ(now.TopLeft(), cell.TopLeft());
            EXPECT_EQ(now.Width(), cell.Width());
            // Works out the height of one item from the open list. At 17 pixels an item, 14 tables
            // give 170 / 10, four columns 68 / 4 and three columns 51 / 3, all 17. The remainder
            // is checked as well, since whole-number division would hide a few stray pixels.
            extra.push_back((grid.m_joinComboRect.Height() - cell.Height()) /
                            std::min<int>(static_cast<int>(c.items.size()), 10));
            EXPECT_EQ((grid.m_joinComboRect.Height() - cell.Height()) %
                          std::min<int>(static_cast<int>(c.items.size()), 10),
                      0);
        }
        grid.EndEdit(FALSE);
        EXPECT_EQ(Shown(grid, 0),
                  (Texts{"jn_orders", "customer_id", " =", "jn_customers", "customer_id"}));
    }
    ASSERT_EQ(extra.size(), 4u);
    // The real height depends on the font, so the lists are compared with one another and not with
    // a constant. An item is taller than its text by 4 pixels, or 6 in the multibyte case, so a
    // height of 4 or less would mean that the text had not been measured.
    EXPECT_GT(extra[0], 4);
    for (int e : extra)
        EXPECT_EQ(e, extra[0]);
    // The column lists keep the driver's order, which is not the sorted one.
    EXPECT_EQ(ColumnNames("jn_orders"), (Texts{"id", "customer_id", "note", "shipped"}));
    EXPECT_EQ(ColumnNames("jn_audit"), (Texts{"entry", "id"}));
}

TEST_P(JoinsGridTest, AJoinColumnNamedLikeAnOperatorKeepsItsName) {
    Load({Join("jn_customers", "isin", "jn_orders", "note")});
    for (int column = 0; column < 5; ++column) {
        SCOPED_TRACE(column);
        SelectRows(grid, {0});
        ASSERT_TRUE(grid.BeginEdit(0, column));
        // The flag stays off in the operator column too. If it were on, the combo would turn the
        // text isin into "Is In", and committing an untouched cell would rename the column. The
        // joins grid has its own operator labels and does not need that translation.
        EXPECT_FALSE(grid.m_combo.m_bOperatorColumn);
        grid.EndEdit(TRUE);
        EXPECT_EQ(Shown(grid, 0), (Texts{"jn_customers", "isin", " =", "jn_orders", "note"}));
    }
    SelectRows(grid, {0});
    ASSERT_TRUE(grid.BeginEdit(0, 1));
    EXPECT_EQ(Chosen(), "isin");
    EXPECT_EQ(grid.m_combo.GetText(), "isin");
    grid.EndEdit(TRUE);
}

TEST_P(JoinsGridTest, InsertMakesDefaultJoinsInTheDriversOrder) {
    const std::string first = driverOrder[0];
    const std::string second = driverOrder[1];
    // The expected join is worked out from what the driver reported, because the order of the
    // tables is not known in advance.
    const Texts firstColumns = ColumnNames(first.c_str());
    const Texts secondColumns = ColumnNames(second.c_str());
    grid.SetFocus();
    grid.SendMessage(WM_COMMAND, ID_EDIT_INSERT, 0);
    ASSERT_EQ(grid.GetItemCount(), 1);
    // The second side takes the first side's column name when its table has one.
    const std::string secondColumn = std::find(secondColumns.begin(), secondColumns.end(),
                                               firstColumns[0]) != secondColumns.end()
                                         ? firstColumns[0]
                                         : secondColumns[0];
    EXPECT_EQ(Shown(grid, 0), (Texts{first, firstColumns[0], " =", second, secondColumn}));
    EXPECT_TRUE(grid.IsEditing());
    EXPECT_EQ(grid.m_nCurrentColumn, 0);
    EXPECT_EQ(owner.modified, 1);
    grid.EndEdit(FALSE);

    // With rows: from the first join's first table to the next other table of the catalogue.
    Choose(0, 0, "jn_audit");
    // The new join skips the table already on its first side: with jn_audit in front, the second
    // table reported is taken, otherwise the first. Row 0 starts with jn_audit in either case,
    // since choosing the table of the other side swaps the two sides.
    const std::string next = driverOrder[0] == "jn_audit" ? driverOrder[1] : driverOrder[0];
    grid.SendMessage(WM_COMMAND, ID_EDIT_INSERT, 0);
    ASSERT_EQ(grid.GetItemCount(), 2);
    EXPECT_EQ(Row(grid, 1)[0], "jn_audit");
    EXPECT_EQ(Row(grid, 1)[1], "entry");
    EXPECT_EQ(Row(grid, 1)[3], next);
    // Called only for its check that the cells and the record agree. The second side's column
    // depends on which table came next, so it is not spelled out.
    Shown(grid, 1);
    EXPECT_EQ(Selected(grid), (std::vector<int>{1}));
    EXPECT_EQ(grid.m_nCurrentRow, 1);
    EXPECT_EQ(grid.m_nCurrentColumn, 0);
    grid.EndEdit(FALSE);

    // A page's join names the two tables; the editor opens on the second table.
    auto* named = new CJoinInfo;
    // Only the tables are given, and AddJoin fills in the columns. The first side gets
    // customer_id, the first column of jn_customers; jn_orders has a column of that name, so the
    // second side takes it instead of its own first column, id.
    named->SetFirstTable("jn_customers");
    named->SetSecondTable("jn_orders");
    grid.AddJoin(named);
    ASSERT_EQ(grid.GetItemCount(), 3);
    EXPECT_EQ(Shown(grid, 2),
              (Texts{"jn_customers", "customer_id", " =", "jn_orders", "customer_id"}));
    EXPECT_EQ(grid.m_nCurrentColumn, 3);
    EXPECT_EQ(Selected(grid), (std::vector<int>{2}));
    grid.EndEdit(FALSE);

    // A refused change inserts nothing.
    owner.allowChanges = 0;
    grid.SendMessage(WM_COMMAND, ID_EDIT_INSERT, 0);
    EXPECT_EQ(grid.GetItemCount(), 3);
    EXPECT_EQ(records.GetCount(), 3);
}

TEST_P(JoinsGridTest, ChoosingTablesSwapsSidesAndPicksColumns) {
    // The second join has a code that is none of the three operators, so its cell shows the
    // sentence. It stays that way until the end of the test, where choosing a label replaces the
    // code.
    Load({Join("jn_orders", "note", "jn_customers", "name"),
          Join("jn_orders", "customer_id", "jn_customers", "customer_id", MakeTypeCode("abcd"))});
    EXPECT_EQ(Row(grid, 1)[2],
              "Standard join chosen. Only records matching the join criterion will be returned.");

    struct Step {
        int column;
        const char* item;
        Texts after;
    };
    // The steps build on one another, so their order matters. A swap moves the columns along with
    // their tables. Choosing jn_customers while the other side reads note falls back to
    // customer_id, its first column; choosing jn_orders while the other side reads customer_id
    // takes that column, although it stands second.
    const Step steps[] = {
        // The other side's table: the sides change places rather than join a table to itself.
        {0, "jn_customers", {"jn_customers", "name", " =", "jn_orders", "note"}},
        {3, "jn_customers", {"jn_orders", "note", " =", "jn_customers", "name"}},
        // A table without the other side's column name: its first column.
        {3, "jn_audit", {"jn_orders", "note", " =", "jn_audit", "entry"}},
        {4, "id", {"jn_orders", "note", " =", "jn_audit", "id"}},
        {3, "jn_customers", {"jn_orders", "note", " =", "jn_customers", "customer_id"}},
        {0, "jn_audit", {"jn_audit", "entry", " =", "jn_customers", "customer_id"}},
        // A table with it: that column, wherever it stands.
        {0, "jn_orders", {"jn_orders", "customer_id", " =", "jn_customers", "customer_id"}},
        {2,
         "*=(Left Outer)",
         {"jn_orders", "customer_id", "*=(Left Outer)", "jn_customers", "customer_id"}},
        {2,
         "=*(Right Outer)",
         {"jn_orders", "customer_id", "=*(Right Outer)", "jn_customers", "customer_id"}},
        // The same table again changes nothing.
        {0,
         "jn_orders",
         {"jn_orders", "customer_id", "=*(Right Outer)", "jn_customers", "customer_id"}},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(std::to_string(s.column) + " " + s.item);
        Choose(0, s.column, s.item);
        EXPECT_EQ(Shown(grid, 0), s.after);
    }
    auto* join = static_cast<CJoinInfo*>(static_cast<CObject*>(grid.GetRowRecord(0)));
    EXPECT_EQ(join->GetOperator(), cc::kJoinOperatorRightOuter);
    // A chosen inner join replaces an unknown operator.
    Choose(1, 2, " =");
    EXPECT_EQ(static_cast<CJoinInfo*>(static_cast<CObject*>(grid.GetRowRecord(1)))->GetOperator(),
              kJoinOperatorEqual);

    // A table the catalogue does not know keeps the side's column and offers no columns.
    EXPECT_TRUE(grid.SetCellText(0, 3, "jn_nowhere"));
    const Texts unknown = {"jn_orders", "customer_id", "=*(Right Outer)", "jn_nowhere",
                           "customer_id"};
    EXPECT_EQ(Shown(grid, 0), unknown);
    SelectRows(grid, {0});
    // The table is unknown, so there are no columns to list and nothing is selected. Committing
    // this empty list must leave the cell as it was. Without any catalogue the list behaves
    // differently and holds the cell's own text, as the next test shows.
    ASSERT_TRUE(grid.BeginEdit(0, 4));
    EXPECT_EQ(Items(), Texts{});
    grid.EndEdit(TRUE);
    EXPECT_EQ(Shown(grid, 0), unknown);
}

TEST_P(JoinsGridTest, WithoutACatalogueNothingIsMadeAndListsKeepTheCell) {
    Load({Join("jn_orders", "customer_id", "jn_customers", "customer_id")});
    // Only the view closes; the shell's catalogue stays registered. The helpers Table and Column
    // read the view's list directly, so the drop at the end of this test can still be put
    // together.
    view.open = false;
    EXPECT_FALSE(grid.CanInsertRow());
    EXPECT_EQ(grid.MakeDefaultJoin(), nullptr);
    grid.SetFocus();
    grid.SendMessage(WM_COMMAND, ID_EDIT_INSERT, 0);
    EXPECT_EQ(grid.GetItemCount(), 1);
    // Column 2 is left out because its list holds operator labels and not names from the
    // catalogue.
    for (int column : {0, 1, 3, 4}) {
        SCOPED_TRACE(column);
        SelectRows(grid, {0});
        ASSERT_TRUE(grid.BeginEdit(0, column));
        EXPECT_EQ(Items(), Texts{Row(grid, 0)[static_cast<size_t>(column)]});
        EXPECT_EQ(Chosen(), Row(grid, 0)[static_cast<size_t>(column)]);
        grid.EndEdit(TRUE);
    }
    EXPECT_EQ(Shown(grid, 0),
              (Texts{"jn_orders", "customer_id", " =", "jn_customers", "customer_id"}));

    // The count starts afresh, so that the zero expected below speaks for the drop alone and not
    // for the edits before it.
    owner.modified = 0;
    DropColumns(grid, {Column("jn_orders", "id"), Column("jn_audit", "id")});
    EXPECT_EQ(grid.GetItemCount(), 1);
    EXPECT_EQ(records.GetCount(), 1);
    EXPECT_EQ(owner.modified, 0);
}

TEST_P(JoinsGridTest, DroppedColumnsBecomeJoinsPairwise) {
    // Three columns of three tables: the first two joined, the third to the first join's first
    // side.
    DropColumns(grid, {Column("jn_orders", "customer_id"), Column("jn_customers", "customer_id"),
                       Column("jn_audit", "id")});
    ASSERT_EQ(grid.GetItemCount(), 2);
    EXPECT_EQ(Shown(grid, 0),
              (Texts{"jn_orders", "customer_id", " =", "jn_customers", "customer_id"}));
    EXPECT_EQ(Shown(grid, 1), (Texts{"jn_audit", "id", " =", "jn_orders", "customer_id"}));
    EXPECT_EQ(Selected(grid), (std::vector<int>{0, 1}));
    // Two new rows are selected, and neither becomes the current one. A drop that makes a single
    // row does set it, as the next drop shows. Both rows together count as one change for the
    // owner.
    EXPECT_EQ(grid.m_nCurrentRow, -1);
    EXPECT_EQ(owner.modified, 1);

    // A column of the first join's first table joins to its second side; dropped onto row 0 it
    // goes before it and is the current row.
    CRect cell;
    ASSERT_TRUE(grid.GetCellRect(&cell, 0, 1));
    DropColumns(grid, {Column("jn_orders", "note")}, cell.CenterPoint());
    // The dropped jn_orders column cannot pair with the first side, which is jn_orders as well, so
    // it takes customer_id from the second. Its row is now the first join, and the next drop pairs
    // with that one.
    ASSERT_EQ(grid.GetItemCount(), 3);
    EXPECT_EQ(Shown(grid, 0), (Texts{"jn_orders", "note", " =", "jn_customers", "customer_id"}));
    EXPECT_EQ(Selected(grid), (std::vector<int>{0}));
    EXPECT_EQ(grid.m_nCurrentRow, 0);

    // Two columns of one table: the second side comes from the first join as well.
    DropColumns(grid, {Column("jn_customers", "name"), Column("jn_customers", "isin")});
    // Two columns make only one row here. They belong to the same table and cannot be joined to
    // each other, so name pairs with jn_orders.note from the first join, and isin yields no join.
    ASSERT_EQ(grid.GetItemCount(), 4);
    EXPECT_EQ(Shown(grid, 3), (Texts{"jn_customers", "name", " =", "jn_orders", "note"}));

    // Refused by the owner, from another data source, or rows of another grid: nothing.
    owner.modified = 0;
    owner.allowChanges = 0;
    DropColumns(grid, {Column("jn_orders", "id"), Column("jn_audit", "id")});
    owner.allowChanges = 1;
    CDSPref elsewhere;
    elsewhere.m_dwKind = MakeTypeCode("odbc");
    elsewhere.m_strName = "elsewhere";
    elsewhere.m_strHost = "elsewhere";
    TDSInfoClipboard& clipboard = GetDSInfoClipboard();
    clipboard.Clear();
    clipboard.m_pDataSource = &elsewhere;
    clipboard.AddColumn(Table("jn_orders"), Column("jn_orders", "id"),
                        static_cast<CTableInfo*>(nullptr));
    // The answer has to be queued before the drop, because the message box comes up while the drop
    // is being handled. The check for zero pending expectations further down proves that the box
    // did appear.
    modal::ExpectMessageBox("Cannot make a join from the two different data sources", IDOK);
    PostDrop(grid);
    clipboard.Clear();
    clipboard.m_content = TDSInfoClipboard::Content::kExpressionRows;
    CTableInfo rows;
    rows.SetName("ExpressionInfo");
    CColumnInfo row;
    row.SetColumnName("and ");
    // The row claims to belong to jn_orders, a table that the catalogue knows, and still no join
    // may come of it.
    row.SetTableName("jn_orders");
    clipboard.AddColumnEntry(clipboard.AddTableEntry(&rows), &row);
    PostDrop(grid);
    EXPECT_EQ(grid.GetItemCount(), 4);
    EXPECT_EQ(records.GetCount(), 4);
    EXPECT_EQ(owner.modified, 0);
    EXPECT_EQ(modal::PendingExpectations(), 0u);

    // Only data-source items are accepted when they enter.
    EXPECT_EQ(grid.SendMessage(WM_DRAGDROP_ENTER, kDragDataDataSource, 0), 1);
    EXPECT_EQ(grid.SendMessage(WM_DRAGDROP_ENTER, kDragDataRows, 0), 0);
    EXPECT_EQ(grid.SendMessage(WM_DRAGDROP_ENTER, kDragDataVariables, 0), 0);
}

TEST_P(JoinsGridTest, JoinsDraggedIntoAnotherGridKeepTheirOperators) {
    // The first two joins carry outer operators, which must survive the drag. The third refers to
    // a table that the catalogue lacks, so one of its sides has to travel by name alone.
    Load({Join("jn_orders", "customer_id", "jn_customers", "customer_id",
               cc::kJoinOperatorLeftOuter),
          Join("jn_audit", "id", "jn_orders", "id", cc::kJoinOperatorRightOuter),
          Join("jn_orders", "note", "jn_missing", "gone")});

    // What travels: two entries per join, each with the side's catalogue column and operator.
    SelectRows(grid, {0, 2});
    auto* clipboard = static_cast<TDSInfoClipboard*>(grid.PrepareDragData(CPoint(1, 2), 0));
    // The drag data is the shared clipboard itself and not an object of its own, so a later drag
    // or drop overwrites it.
    ASSERT_EQ(clipboard, &GetDSInfoClipboard());
    EXPECT_EQ(clipboard->m_content, TDSInfoClipboard::Content::kCatalogColumns);
    ASSERT_EQ(clipboard->GetCount(), 4);
    struct Entry {
        const char* table;
        const char* column;
        DWORD code;
        bool fromCatalogue;
    };
    const Entry entries[] = {
        {"jn_orders", "customer_id", cc::kJoinOperatorLeftOuter, true},
        {"jn_customers", "customer_id", cc::kJoinOperatorLeftOuter, true},
        {"jn_orders", "note", kJoinOperatorEqual, true},
        {"jn_missing", "gone", kJoinOperatorEqual, false},
    };
    for (int i = 0; i < 4; ++i) {
        SCOPED_TRACE(i);
        const Entry& e = entries[i];
        CTableInfo* entry = clipboard->GetAt(i);
        EXPECT_EQ(entry->GetName(), e.table);
        // In these entries the owner field holds the name of the column, not a database owner, so
        // code that reads them must not use it to qualify the table.
        EXPECT_EQ(entry->GetOwner(), e.column);
        ASSERT_EQ(entry->GetColumnCount(), 1);
        auto* column = static_cast<CColumnInfo*>(entry->m_lstColumns.GetHead());
        EXPECT_EQ(column->GetColumnName(), e.column);
        EXPECT_EQ(column->GetTableName(), e.table);
        EXPECT_EQ(column->m_dwOperator, e.code);
        // The type shows where a column came from. Columns found in the catalogue have a known
        // one; jn_missing.gone was made from the join's two names, so its type stays unknown.
        EXPECT_EQ(column->GetType() != kColumnTypeUnknown, e.fromCatalogue);
    }
    SelectRows(grid, {});
    EXPECT_EQ(grid.PrepareDragData(CPoint(1, 2), 0), nullptr);

    // Dragged with the mouse, row by row, into the other grid.
    DragRowTo(grid, 0, 2, other, CPoint(40, 40));
    // Clears the selection so that the second drag carries row 1 alone.
    SelectRows(grid, {});
    DragRowTo(grid, 1, 2, other, CPoint(40, 200));
    ASSERT_EQ(other.GetItemCount(), 2);
    EXPECT_EQ(Shown(other, 0),
              (Texts{"jn_orders", "customer_id", "*=(Left Outer)", "jn_customers", "customer_id"}));
    EXPECT_EQ(Shown(other, 1), (Texts{"jn_audit", "id", "=*(Right Outer)", "jn_orders", "id"}));
    // Dragging copies the joins: the source grid still has all three.
    EXPECT_EQ(grid.GetItemCount(), 3);

    // Deleted with the Delete key, after the question.
    other.SetFocus();
    SelectRows(other, {0});
    owner.modified = 0;
    modal::ExpectMessageBox("Do you want to delete all of the selected rows?", IDYES);
    QTest::keyClick(other.GetWidget(), Qt::Key_Delete);
    ASSERT_EQ(other.GetItemCount(), 1);
    // The record must leave the list together with its row, and the deletion is reported to the
    // owner once.
    EXPECT_EQ(otherRecords.GetCount(), 1);
    EXPECT_EQ(Shown(other, 0), (Texts{"jn_audit", "id", "=*(Right Outer)", "jn_orders", "id"}));
    EXPECT_EQ(owner.modified, 1);
}

INSTANTIATE_TEST_SUITE_P(Sqlite, JoinsGridTest, ::testing::Values(corvane::test::kSqliteDriver),
                         [](const ::testing::TestParamInfo<corvane::test::ODBCDriver>& info) {
                             return info.param.label;
                         });

}  // namespace
