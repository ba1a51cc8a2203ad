// The column value grid: its duplicate rule as a plain function, and the grid itself over a real
// SQLite catalogue read through unixODBC: columns dropped with quotes by the driver's kinds,
// duplicates told once per drop, separators and other grids' rows refused, cells edited in place
// and rows dragged into another value grid with their values.

#include "studio/controls/grids/value_grid.h"

#include <gtest/gtest.h>

#include <QTest>
#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "platform/win32/message_box.h"
#include "platform/win32/window_api.h"
#include "studio/controls/grids/criteria_grid.h"
#include "studio/services/dialog_layout.h"
#include "studio/shell/core/sql_names.h"
#include "studio/workspace/core/ds_clipboard.h"
#include "studio/workspace/core/query_records.h"
#include "studio/workspace/core/table_column_info.h"

#include "platform/gui_test_env.h"
#include "studio/controls/catalogue_test_support.h"
#include "studio/controls/controls_test_support.h"
#include "studio/controls/grid_test_support.h"

namespace {

namespace cc = corvane::controls;
namespace modal = corvane::modal;

using Texts = std::vector<std::string>;

// Checks the rule alone, without a window or database. Names are compared without regard to case.
// The owner counts just when both sides have one: "main" against "" is the same column, "main"
// against "other" is not. The last case shows that a custom text without a table follows the same
// rule.
TEST(ValueRules, SameColumn) {
    struct Case {
        const char *table, *text, *owner, *otherTable, *otherText, *otherOwner;
        bool same;
    };
    const Case cases[] = {
        {"items", "name", "", "items", "name", "", true},
        {"items", "name", "", "ITEMS", "Name", "", true},
        {"items", "name", "main", "items", "name", "", true},
        {"items", "name", "", "items", "name", "main", true},
        {"items", "name", "main", "items", "name", "MAIN", true},
        {"items", "name", "main", "items", "name", "other", false},
        {"items", "name", "", "orders", "name", "", false},
        {"items", "name", "", "items", "id", "", false},
        {"", "<@VAR x>", "", "", "<@var X>", "", true},
    };
    for (const Case& c : cases) {
        // Names the failing case, since every case fails on the same source line.
        SCOPED_TRACE(std::string(c.table) + "." + c.text + "/" + c.owner + " vs " + c.otherTable +
                     "." + c.otherText + "/" + c.otherOwner);
        EXPECT_EQ(cc::IsSameValueColumn(c.table, c.text, c.owner, c.otherTable, c.otherText,
                                        c.otherOwner),
                  c.same);
    }
}

using Owner = corvane::test::ChangeOwner;

using corvane::test::CellPressPoint;
using corvane::test::DeleteRecords;
using corvane::test::DragRowTo;
using corvane::test::RowsOf;
using corvane::test::SelectRows;

CString Text(UINT id) {
    CString text;
    text.LoadString(id);
    return text;
}

// Two value grids under one owner window, over a table read from a real SQLite catalogue. Each
// grid has its own record list, while the owner and its modified count are shared, as is the
// clipboard through which drops travel.
class ValueGridTest : public corvane::test::CatalogueGuiTest {
public:
    void SetUp() override {
        if (!StartGui())
            return;
        // The host is registered globally and is a member of this fixture, so TearDown takes it
        // back before the fixture dies. The same goes for the catalogue set further down.
        cc::SetGridListHost(&host);
        ASSERT_TRUE(owner.CreateEx(0, nullptr, "Owner", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 900,
                                   640, nullptr, nullptr));
        OpenGrid(grid, records, CRect(10, 10, 880, 300), 1821);
        OpenGrid(other, otherRecords, CRect(10, 320, 880, 610), 1822);
        std::vector<std::unique_ptr<CTableInfo>> read;
        // Creates the table and reads it back, so the column kinds and the key flag come from the
        // driver and not from the test. The three types cover a number, a text and a bit, the
        // cases the quote rule tells apart.
        catalogue.Read(login_,
                       {"drop table if exists val_items",
                        "create table val_items (id integer primary key, name varchar(30), "
                        "active bit)"},
                       {"val_items"}, read);
        // Checked before front(), which must not be called on an empty vector.
        ASSERT_EQ(read.size(), 1u);
        // The table must outlive SetUp: Column returns pointers into it and Drop hands it to the
        // clipboard.
        items = std::move(read.front());
        ASSERT_EQ(items->GetColumnCount(), 3);
        corvane::shell::SetCurrentDataSourceCatalog(&catalogue);
        corvane::test::UseSqliteDataSource(dataSource);
    }
    void TearDown() override {
        if (IsSkipped())
            return;
        corvane::shell::SetCurrentDataSourceCatalog(nullptr);
        cc::SetGridListHost(nullptr);
        // The windows go first, then the records they display. The modal check comes last, so that
        // anything shown while closing is still counted.
        owner.DestroyWindow();
        DeleteRecords(records);
        DeleteRecords(otherRecords);
        GetDSInfoClipboard().Clear();
        modal::VerifyAndClear();
    }

    void OpenGrid(CValueGridListCtrl& g, CPtrList& list, const CRect& rect, UINT id) {
        corvane::test::OpenGrid(g, owner, rect, id, {"Column", "Value", "Quote Value"}, 200, &list);
    }

    // Returns the catalogue's own column, not a copy, so a test that wants another spelling or
    // owner must copy it first. The name has to match exactly, letter case included.
    CColumnInfo* Column(const char* name) {
        for (POSITION pos = items->m_lstColumns.GetHeadPosition(); pos != nullptr;) {
            auto* c = static_cast<CColumnInfo*>(items->m_lstColumns.GetNext(pos));
            if (c->GetColumnName() == name)
                return c;
        }
        ADD_FAILURE() << name;
        return nullptr;
    }
    void PostDrop(CValueGridListCtrl& g) {
        corvane::test::PostDrop(g, GetDSInfoClipboard(), corvane::test::BelowRowsPoint(g));
    }
    // Drops the columns, all of the catalogue's table, in one drop.
    void Drop(CValueGridListCtrl& g, std::vector<CColumnInfo*> columns) {
        // All columns go into a single drop, which matters for the rule that duplicates are told
        // once per drop. To make two drops, call this twice.
        TDSInfoClipboard& clipboard = GetDSInfoClipboard();
        clipboard.Clear();
        clipboard.m_pDataSource = &dataSource;
        for (CColumnInfo* c : columns)
            clipboard.AddColumn(items.get(), c, static_cast<CTableInfo*>(nullptr));
        PostDrop(g);
    }
    Texts Cells(CValueGridListCtrl& g, int column) {
        Texts cells;
        for (int i = 0; i < g.GetItemCount(); ++i)
            cells.emplace_back(static_cast<LPCSTR>(g.GetItemText(i, column)));
        return cells;
    }
    CValueInfo* Record(CValueGridListCtrl& g, int row) {
        return dynamic_cast<CValueInfo*>(static_cast<CObject*>(g.GetRowRecord(row)));
    }
    // Where the user presses the cell, in the coordinates of the rows' widget.
    QPoint CellPoint(CValueGridListCtrl& g, int row, int column) {
        // The press point is given in the grid's coordinates, but the click goes to the rows'
        // widget, which has its own origin.
        const CPoint p = CellPressPoint(g, row, column);
        return RowsOf(g)->mapFrom(g.GetWidget(), QPoint(p.x, p.y));
    }
    void EditCell(int row, int column, const char* text) {
        corvane::test::EditCell(grid, row, column, text);
    }
    // The message boxes shown since the records were cleared: text and icon.
    std::vector<std::pair<std::string, UINT>> Messages() {
        // Reading also clears, so each call reports the boxes shown since the last one. Dialogs
        // are passed over here but cleared as well. The caption of every box is checked on the
        // way.
        std::vector<std::pair<std::string, UINT>> shown;
        for (const modal::Record& r : modal::Records()) {
            if (r.kind != modal::Kind::kMessageBox)
                continue;
            EXPECT_EQ(r.caption, std::string(Text(cc::IDS_APPLICATION_TITLE)));
            // The mask drops the button flags and leaves the icon, such as MB_ICONSTOP.
            shown.emplace_back(r.text, r.flags & MB_ICONMASK);
        }
        modal::ClearRecords();
        return shown;
    }

    corvane::test::TestGridHost host;
    Owner owner;
    CValueGridListCtrl grid;
    CValueGridListCtrl other;
    CPtrList records;
    CPtrList otherRecords;
    corvane::test::SqliteCatalogue catalogue;
    std::unique_ptr<CTableInfo> items;
    CDSPref dataSource;
};

// Spelled out and not loaded from the resources, so that a changed wording shows up as a failure.
const char* const kUnique = "Columns dragged into the list must be unique in the list.";
const char* const kRefused = "Columns of this type may not be dragged into the values list.";

TEST_P(ValueGridTest, DroppedColumnsAreQuotedByTheDriversKind) {
    Drop(grid, {Column("id"), Column("name"), Column("active")});
    EXPECT_EQ(Cells(grid, 0), (Texts{"id", "name", "active"}));
    EXPECT_EQ(Cells(grid, 1), (Texts{"", "", ""}));
    // Text columns are quoted, numbers and bits are not: "id" false, "name" true, "active" false.
    EXPECT_EQ(Cells(grid, 2), (Texts{"false", "true", "false"}));
    EXPECT_EQ(Record(grid, 0)->GetKind(), kColumnLong);
    EXPECT_EQ(Record(grid, 1)->GetKind(), kColumnVarChar);
    EXPECT_EQ(Record(grid, 2)->GetKind(), kColumnBit);
    EXPECT_EQ(Record(grid, 2)->GetTableName(), "val_items");
    EXPECT_EQ(Record(grid, 1)->GetQuoteValue(), "true");
    // Three columns in one drop count as one change.
    EXPECT_EQ(owner.modified, 1);
    EXPECT_EQ(Messages().size(), 0u);

    // Which cells open which editor: the quote of the bit column none, column 0 never.
    struct Case {
        int row, column;
        bool editable, readOnly, combo;
    };
    // The bit's quote cell (2, 2) is the odd one: it is read-only, while the same column can be
    // edited in rows 0 and 2's neighbours of other kinds. Column 3 lies past the last column and
    // must not be editable either.
    const Case cases[] = {
        {0, 0, false, false, true}, {0, 1, true, false, false}, {0, 2, true, false, true},
        {2, 1, true, false, false}, {2, 2, false, true, true},  {1, 3, false, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.row) + "," + std::to_string(c.column));
        SelectRows(grid, {c.row});
        // The column comes first here and the row second, the reverse of IsCellReadOnly. The row
        // is passed as -1, so the answer rests on the selected row, which is why SelectRows runs
        // first.
        EXPECT_EQ(grid.IsCellEditable(c.column, -1) != FALSE, c.editable);
        EXPECT_EQ(grid.IsCellReadOnly(c.row, c.column) != FALSE, c.readOnly);
        EXPECT_EQ(grid.UsesComboForColumn(c.column) != FALSE, c.combo);
    }
    // A click on the grey quote cell of the selected bit row opens nothing; on its value cell
    // the in-place edit.
    SelectRows(grid, {2});
    corvane::test::ClickAt(RowsOf(grid), CellPoint(grid, 2, 2));
    EXPECT_FALSE(grid.IsEditing());
    // Selected afresh, so the second click starts from the same state as the first whatever that
    // one did to the selection.
    SelectRows(grid, {2});
    corvane::test::ClickAt(RowsOf(grid), CellPoint(grid, 2, 1));
    EXPECT_TRUE(grid.IsEditing());
    EXPECT_EQ(grid.m_nCurrentColumn, 1);
    EXPECT_EQ(grid.m_editor.m_nTextLimit, cc::kValueTextLimit);
    // Cancels the edit; the next BeginEdit then starts with no editor open.
    grid.EndEdit(FALSE);

    // The quote list of another row: "false" and "true".
    SelectRows(grid, {1});
    ASSERT_TRUE(grid.BeginEdit(1, 2));
    ASSERT_EQ(grid.m_combo.GetCount(), 2);
    CString item;
    grid.m_combo.GetLBText(0, item);
    EXPECT_EQ(item, "false");
    grid.m_combo.GetLBText(1, item);
    EXPECT_EQ(item, "true");
    EXPECT_EQ(grid.m_combo.m_nTextLimit, cc::kValueTextLimit);
    grid.EndEdit(FALSE);

    // Value and quote are stored apart: setting the quote to "false" leaves "Smith" as it is.
    EditCell(1, 1, "Smith");
    EditCell(1, 2, "false");
    EXPECT_EQ(Record(grid, 1)->GetValue(), "Smith");
    EXPECT_EQ(Record(grid, 1)->GetQuoteValue(), "false");

    // The Insert command adds nothing.
    EXPECT_FALSE(grid.CanInsertRow());
    grid.SetFocus();
    // Sent as a command even though CanInsertRow says no, to show that the handler refuses too.
    // Grid and record list are both counted.
    grid.SendMessage(WM_COMMAND, ID_EDIT_INSERT, 0);
    EXPECT_EQ(grid.GetItemCount(), 3);
    EXPECT_EQ(records.GetCount(), 3);
}

TEST_P(ValueGridTest, DuplicatesAreToldOncePerDrop) {
    Drop(grid, {Column("name")});
    ASSERT_EQ(grid.GetItemCount(), 1);

    // The same column in other letter cases, twice in one drop beside a new one.
    CColumnInfo upper(Column("name"));
    // Copies with changed names; the catalogue's own column stays as it was read.
    upper.SetColumnName("NAME");
    CColumnInfo mixed(Column("name"));
    mixed.SetColumnName("Name");
    mixed.SetTableName("VAL_ITEMS");
    // The answer must be scripted before the drop, because the box appears while the drop is being
    // handled.
    modal::ExpectMessageBox(kUnique, IDOK);
    // "NAME" matches the row already there and is left out, "id" is new and is added, "Name"
    // matches again. Two duplicates, one box, and the new column between them is still taken.
    Drop(grid, {&upper, Column("id"), &mixed});
    EXPECT_EQ(Cells(grid, 0), (Texts{"name", "id"}));
    EXPECT_EQ(Messages(),
              (std::vector<std::pair<std::string, UINT>>{{kUnique, MB_ICONINFORMATION}}));

    // A second drop tells it again; an owner on one side only still is the same column.
    CColumnInfo owned(Column("id"));
    owned.SetOwner("main");
    modal::ExpectMessageBox(kUnique, IDOK);
    // The row "id" has no owner and the dropped one has "main"; an owner on one side does not make
    // them different.
    Drop(grid, {&owned});
    EXPECT_EQ(Cells(grid, 0), (Texts{"name", "id"}));
    EXPECT_EQ(Messages().size(), 1u);

    // A custom text entered twice is told as well.
    SelectRows(grid, {});
    corvane::test::ExpectTextDialog(corvane::test::kCustomColumnDialogId, "count(*)");
    grid.SendMessage(WM_COMMAND, ID_INSERT_CUSTOM_COLUMN, 0);
    // Differs from the first text in letter case alone, so it counts as the same.
    corvane::test::ExpectTextDialog(corvane::test::kCustomColumnDialogId, "COUNT(*)");
    modal::ExpectMessageBox(kUnique, IDOK);
    grid.SendMessage(WM_COMMAND, ID_INSERT_CUSTOM_COLUMN, 0);
    EXPECT_EQ(Cells(grid, 0), (Texts{"name", "id", "count(*)"}));
    EXPECT_EQ(Record(grid, 2)->GetKind(), cc::kCellKindCustom);
    EXPECT_EQ(Record(grid, 2)->GetQuoteValue(), "true");
    // Both text dialogs and both boxes must really have appeared; a scripted answer left over
    // would mean one did not.
    EXPECT_EQ(modal::PendingExpectations(), 0u);
}

TEST_P(ValueGridTest, SeparatorsAndOtherGridsRowsAreRefused) {
    // A criteria separator dragged out of a criteria grid.
    CCriteriaGridListCtrl criteria;
    CPtrList criteriaRecords;
    ASSERT_TRUE(criteria.Create(WS_CHILD | WS_VISIBLE | LVS_REPORT | LVS_OWNERDRAWFIXED,
                                CRect(10, 320, 880, 610), &owner, 1823));
    CStringArray headings;
    CUIntArray widths;
    for (const char* h : {" ", "Column", "Oper.", "Value", "Incl. Empty", "Quote Value"}) {
        headings.Add(h);
        widths.Add(100);
    }
    ASSERT_TRUE(criteria.SetColumnsWithDefaultFormats(headings, widths));
    criteria.m_pRowRecords = &criteriaRecords;
    // The separator is the grid's single record, so the drag below carries nothing else.
    auto* separator = new CCriteriaInfo;
    separator->SetKind(cc::kCellKindSeparator);
    criteriaRecords.AddTail(static_cast<CObject*>(separator));
    criteria.FillRows();
    criteria.SetRowSelected(0, TRUE);
    // Fills the shared clipboard as a real drag would; PostDrop then hands that content to the
    // value grid.
    ASSERT_NE(criteria.PrepareDragData(CPoint(0, 0), 0), nullptr);
    modal::ExpectMessageBox(kRefused, IDOK);
    PostDrop(grid);
    EXPECT_EQ(grid.GetItemCount(), 0);
    EXPECT_EQ(records.GetCount(), 0);
    EXPECT_EQ(Messages(), (std::vector<std::pair<std::string, UINT>>{{kRefused, MB_ICONSTOP}}));
    EXPECT_EQ(owner.modified, 0);
    // The criteria grid and its list are locals, so the window is destroyed and the record deleted
    // here and not left to TearDown.
    criteria.DestroyWindow();
    DeleteRecords(criteriaRecords);

    // Rows of an expression grid are no columns.
    TDSInfoClipboard& clipboard = GetDSInfoClipboard();
    clipboard.Clear();
    // The content mark is set by hand. The entry below looks like an ordinary table with a column,
    // and the mark is what tells the grid that it is not.
    clipboard.m_content = TDSInfoClipboard::Content::kExpressionRows;
    CTableInfo rows;
    rows.SetName("ExpressionInfo");
    CColumnInfo row;
    row.SetColumnName("and ");
    row.SetValue("x");
    clipboard.AddColumnEntry(clipboard.AddTableEntry(&rows), &row);
    PostDrop(grid);
    EXPECT_EQ(grid.GetItemCount(), 0);
    EXPECT_EQ(owner.modified, 0);

    // A column without a name makes no row, silently.
    CColumnInfo unnamed;
    unnamed.SetTableName("val_items");
    EXPECT_EQ(grid.CreateRowRecord(&unnamed), nullptr);
    EXPECT_EQ(grid.CreateRowRecord(nullptr), nullptr);
    // Messages was emptied after the separator's box, so this covers both the expression rows and
    // the unnamed column: neither shows a box.
    EXPECT_EQ(Messages().size(), 0u);

    // Only data-source items are accepted when they enter.
    EXPECT_EQ(grid.SendMessage(WM_DRAGDROP_ENTER, kDragDataDataSource, 0), 1);
    EXPECT_EQ(grid.SendMessage(WM_DRAGDROP_ENTER, kDragDataRows, 0), 0);
    EXPECT_EQ(grid.SendMessage(WM_DRAGDROP_ENTER, kDragDataVariables, 0), 0);
}

TEST_P(ValueGridTest, RowsDragOutWithValueAndQuote) {
    Drop(grid, {Column("id"), Column("name")});
    EditCell(0, 1, "7");
    EditCell(1, 1, "Smith");
    EditCell(1, 2, "false");
    // Set on the record alone, to prove further down that the function does not travel with a
    // drag.
    Record(grid, 1)->SetAggregate("MAX");

    // What travels: the catalogue's columns with the rows' values and quotes.
    SelectRows(grid, {0, 1});
    auto* clipboard = static_cast<TDSInfoClipboard*>(grid.PrepareDragData(CPoint(1, 2), 0));
    // The drag data is the shared clipboard itself, not a new object, so nobody has to free it.
    ASSERT_EQ(clipboard, &GetDSInfoClipboard());
    // Both rows belong to "val_items" and are gathered under one table entry with two columns.
    ASSERT_EQ(clipboard->GetCount(), 1);
    CTableInfo* entry = clipboard->GetAt(0);
    EXPECT_EQ(entry->GetName(), "val_items");
    ASSERT_EQ(entry->GetColumnCount(), 2);
    auto* id = static_cast<CColumnInfo*>(entry->m_lstColumns.GetHead());
    auto* name = static_cast<CColumnInfo*>(entry->m_lstColumns.GetTail());
    EXPECT_TRUE(id->m_bKey);
    EXPECT_EQ(id->GetValue(), "7");
    EXPECT_EQ(id->GetQuote(), "false");
    EXPECT_EQ(name->GetValue(), "Smith");
    EXPECT_EQ(name->GetQuote(), "false");
    EXPECT_EQ(name->GetAggregate(), "");

    // The selection is cleared so that each drag carries just the row pressed and not the two
    // selected above.
    SelectRows(grid, {});
    DragRowTo(grid, 0, 0, other, CPoint(40, 200));
    SelectRows(grid, {});
    DragRowTo(grid, 1, 0, other, CPoint(40, 200));
    ASSERT_EQ(Cells(other, 0), (Texts{"id", "name"}));
    EXPECT_EQ(Cells(other, 1), (Texts{"7", "Smith"}));
    // "name" is a text column and would be quoted "true" when dropped afresh; "false" proves that
    // the edited quote came along.
    EXPECT_EQ(Cells(other, 2), (Texts{"false", "false"}));
    EXPECT_EQ(Record(other, 1)->GetKind(), kColumnVarChar);
    EXPECT_EQ(Record(other, 1)->GetValue(), "Smith");
    // Dragging copies: the source grid keeps both rows.
    EXPECT_EQ(grid.GetItemCount(), 2);
    // Dragged again: the other grid has it already.
    SelectRows(grid, {});
    modal::ExpectMessageBox(kUnique, IDOK);
    DragRowTo(grid, 1, 0, other, CPoint(40, 200));
    EXPECT_EQ(other.GetItemCount(), 2);
    EXPECT_EQ(modal::PendingExpectations(), 0u);
}

TEST_P(ValueGridTest, ALongStoredValueIsKeptWholeUnlessEdited) {
    // Longer than what can be typed into the cell, as a value stored in some other way may be.
    const std::string longValue(200, 'v');
    auto* value = new CValueInfo;
    value->SetColumnName("name");
    value->SetTableName("val_items");
    value->SetKind(kColumnVarChar);
    value->SetValue(longValue.c_str());
    auto* flag = new CValueInfo;
    flag->SetColumnName("active");
    flag->SetTableName("val_items");
    flag->SetKind(kColumnBit);
    flag->SetQuoteValue("false");
    // The list now owns both records and TearDown deletes them; the local pointers stay good for
    // the checks until then.
    records.AddTail(static_cast<CObject*>(value));
    records.AddTail(static_cast<CObject*>(flag));
    grid.FillRows();
    // The first record was given no quote and shows "true", which fits its text kind; the second
    // shows the "false" it was given.
    EXPECT_EQ(Cells(grid, 2), (Texts{"true", "false"}));

    SelectRows(grid, {0});
    ASSERT_TRUE(grid.BeginEdit(0, 1));
    // Commits without any typing. The editor's limit must not cut the 200 characters down.
    grid.EndEdit(TRUE);
    EXPECT_EQ(std::string(value->GetValue()), longValue);
    EXPECT_EQ(std::string(grid.GetItemText(0, 1)), longValue);
    EditCell(0, 1, "short");
    EXPECT_EQ(value->GetValue(), "short");

    // Typing stops at the limit.
    SelectRows(grid, {0});
    ASSERT_TRUE(grid.BeginEdit(0, 1));
    // Emptied first, so the limit is measured from the first key typed. Of the 140 keys just as
    // many as kValueTextLimit are kept.
    grid.m_editor.SetWindowText("");
    QTest::keyClicks(grid.m_editor.GetWidget(), QString(140, 'k'));
    grid.EndEdit(TRUE);
    EXPECT_EQ(value->GetValue().GetLength(), cc::kValueTextLimit);

    // A name written into column 0 loses one pair of enclosing quotes.
    EXPECT_TRUE(grid.SetCellText(0, 0, "'label'"));
    EXPECT_EQ(value->GetColumnName(), "label");
}

INSTANTIATE_TEST_SUITE_P(Sqlite, ValueGridTest, ::testing::Values(corvane::test::kSqliteDriver),
                         [](const ::testing::TestParamInfo<corvane::test::ODBCDriver>& info) {
                             // Used as the suffix of the test names, where GoogleTest allows just
                             // letters, digits and underscores.
                             return info.param.label;
                         });

}  // namespace
