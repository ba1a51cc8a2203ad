// The SQL result grid: the rows of a real SELECT run through unixODBC on SQLite, ragged rows,
// columns replaced for each result, and nothing of the editable grid's handling: no editing,
// no drag, no drop, no Delete, no context menu.

#include "studio/controls/grids/sql_query_grid.h"

#include <gtest/gtest.h>

#include <QMouseEvent>
#include <QTest>
#include <QTreeView>
#include <string>
#include <vector>

#include "platform/gui_test_env.h"
#include "platform/win32/gdi_overlay.h"
#include "platform/win32/system_metrics.h"
#include "studio/workspace/core/ds_clipboard.h"

// After the window layer's headers.
#include "data/odbc_test_support_with_windows.h"

namespace {

namespace modal = corvane::modal;

// A result row as the query tool keeps it.
class ResultRow : public CQueryResultRow {
public:
    explicit ResultRow(std::vector<std::string> texts) : m_texts(std::move(texts)) {}
    BOOL GetString(int index, CString& text) const override {
        // A row answers for the strings it has. With {"4"}, index 0 passes and index 1 fails
        // because 1 >= 1: the caller gets FALSE and its text is left untouched. Testing for a
        // negative index first keeps the cast to size_t meaningful.
        if (index < 0 || static_cast<size_t>(index) >= m_texts.size())
            return FALSE;
        text = m_texts[static_cast<size_t>(index)].c_str();
        return TRUE;
    }

private:
    std::vector<std::string> m_texts;
};

// Stands in for the grid's parent window and counts the messages an editable grid would send it.
// Other messages go on to CWnd, so creation, painting and destruction work as usual.
class SqlQueryOwner : public CWnd {
public:
    int queries = 0;
    int dropped = 0;

protected:
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override {
        if (message == WM_ACTIONEDIT_QUERY) {
            ++queries;
            return 1;
        }
        if (message == WM_DRAGDROP_DATA) {
            ++dropped;
            return 0;
        }
        return CWnd::WindowProc(message, wParam, lParam);
    }
};

// The window, grid and row list shared by both fixtures below. Call Open first, then SetColumns,
// AddRow and FillRows, and Close last. The grid holds just a pointer to the list; the records are
// created and deleted here.
class ResultGridWindow {
public:
    void Open() {
        // Comes before any window is made, since Qt widgets cannot be built without an application
        // object.
        corvane::test::GuiApp();
        ASSERT_TRUE(owner.CreateEx(0, nullptr, "Query", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 640,
                                   320, nullptr, nullptr));
        ASSERT_TRUE(
            grid.Create(WS_CHILD | WS_VISIBLE | WS_TABSTOP | LVS_REPORT | LVS_OWNERDRAWFIXED,
                        CRect(10, 10, 610, 290), &owner, 1801));
        // The grid reads its records through this pointer. Adding to the list later does not need
        // it set again, but the grid shows the change after FillRows.
        grid.m_pRowRecords = &rows;
    }
    // Destroying the owner destroys the grid's window with it. The records are deleted afterwards,
    // so no living grid window can reach a deleted row.
    void Close() {
        owner.DestroyWindow();
        ClearRows();
    }
    void ClearRows() {
        POSITION pos = rows.GetHeadPosition();
        // GetNext returns the current record and moves pos on before the delete, so the walk never
        // depends on a deleted object. The nodes themselves go in RemoveAll.
        while (pos != nullptr)
            delete static_cast<CObject*>(rows.GetNext(pos));
        rows.RemoveAll();
    }
    void AddRow(std::vector<std::string> texts) {
        // The list stores void pointers, so a record must go in as the CObject* that ClearRows and
        // the grid take out. Storing a ResultRow* directly would break if the base were not at the
        // same address.
        rows.AddTail(static_cast<CObject*>(new ResultRow(std::move(texts))));
    }
    void SetColumns(const std::vector<std::string>& headings) {
        CStringArray texts;
        CUIntArray widths;
        for (const std::string& h : headings) {
            texts.Add(h.c_str());
            // RowPoint in the second fixture computes with the same 120 pixels per column; change
            // both together.
            widths.Add(120);
        }
        ASSERT_TRUE(grid.SetColumnsWithDefaultFormats(texts, widths));
    }
    // Reads what the grid displays, not the records. Each inner vector is as wide as the grid has
    // columns, so a short record comes back padded with empty strings.
    std::vector<std::vector<std::string>> Cells() {
        std::vector<std::vector<std::string>> cells;
        for (int r = 0; r < grid.GetItemCount(); ++r) {
            std::vector<std::string> row;
            for (int c = 0; c < grid.GetColumnCount(); ++c)
                row.emplace_back(static_cast<LPCSTR>(grid.GetItemText(r, c)));
            cells.push_back(row);
        }
        return cells;
    }

    SqlQueryOwner owner;
    CSQLQueryGridListCtrl grid;
    CPtrList rows;
};

// Runs once for each driver it is instantiated with, against a real database.
class ResultGridQueryTest : public corvane::test::ODBCDriverTest, public ResultGridWindow {
public:
    void SetUp() override {
        PrepareDriver();
        // A skip inside PrepareDriver leaves just that function, so SetUp has to stop by itself.
        // GoogleTest still calls TearDown after a skip, which is why the same check stands there:
        // no window was opened to close.
        if (IsSkipped())
            return;
        // Failures the modal layer reports become test failures. Set before Open, so it is in
        // force for the window's whole life.
        modal::EnableScripting([](const std::string& failure) { ADD_FAILURE() << failure; });
        Open();
    }
    void TearDown() override {
        if (IsSkipped())
            return;
        Close();
        modal::VerifyAndClear();
    }
};

TEST_P(ResultGridQueryTest, ShowsTheRowsOfARealSelect) {
    // Fits the varchar(1200) column and is long enough to show a cell text cut short on its way
    // from the driver to the grid.
    const std::string longName(1000, 'n');
    {
        // The inner block ends admin's scope before the reader opens its own connection, so the
        // select reads what another connection wrote.
        auto admin = corvane::test::MakeSource(login_);
        ASSERT_EQ(admin->OpenConnection(0, 0), 0);
        // Removes a table left by an earlier run, which would make the create fail.
        corvane::test::Exec(*admin, "drop table if exists grid_results");
        ASSERT_EQ(corvane::test::Exec(*admin,
                                      "create table grid_results (id integer, "
                                      "name varchar(1200), city varchar(20))"),
                  0);
        // One plain row, one with a long text and a NULL, one with an empty string. NULL and ''
        // both end up as an empty cell in the expected table below.
        for (const std::string& values :
             {std::string("1, 'ann', 'Oslo'"), std::string("2, '") + longName + "', NULL",
              std::string("3, '', 'Rome'")}) {
            ASSERT_EQ(
                corvane::test::Exec(*admin, "insert into grid_results values (" + values + ")"), 0);
        }
    }
    auto reader = corvane::test::MakeSource(login_);
    ASSERT_EQ(reader->OpenConnection(0, 0), 0);
    // The order by matters: the cells are compared by position.
    const corvane::test::FetchedResult result =
        corvane::test::Query(*reader, "select id, name, city from grid_results order by id");
    ASSERT_EQ(result.rows.size(), 3u);

    // As the query window does for each result: old columns out, new ones in, rows filled.
    EXPECT_TRUE(grid.DeleteAllColumns());
    SetColumns(result.headings);
    for (const auto& row : result.rows)
        AddRow(row);
    // AddRow touches just the list; this call turns the records into grid items.
    grid.FillRows();
    EXPECT_EQ(grid.GetColumnCount(), 3);
    const std::vector<std::vector<std::string>> expected = {
        {"1", "ann", "Oslo"}, {"2", longName, ""}, {"3", "", "Rome"}};
    EXPECT_EQ(Cells(), expected);

    // Ragged rows: missing cells stay empty, extra strings are not shown; a row without strings
    // is still a row.
    AddRow({"4"});
    // Three columns ask for indexes 0 to 2, so "surplus" at index 3 is never shown.
    AddRow({"5", "eve", "Bern", "surplus"});
    AddRow({});
    // Filling again starts over: the result is 6 rows, not the 3 old ones plus 6.
    grid.FillRows();
    ASSERT_EQ(grid.GetItemCount(), 6);
    EXPECT_EQ(Cells()[3], (std::vector<std::string>{"4", "", ""}));
    EXPECT_EQ(Cells()[4], (std::vector<std::string>{"5", "eve", "Bern"}));
    EXPECT_EQ(Cells()[5], (std::vector<std::string>{"", "", ""}));
    // Grid row and list position run in step, both counted from 0, so row 4 is the fifth record,
    // the one with "eve".
    EXPECT_EQ(grid.GetRowRecord(4), grid.m_pRowRecords->GetAt(grid.m_pRowRecords->FindIndex(4)));

    // The next result replaces the columns.
    EXPECT_TRUE(grid.DeleteAllColumns());
    EXPECT_EQ(grid.GetColumnCount(), 0);
    // The header control is checked beside the grid's own count, because a heading left behind
    // would stand in front of the next result's columns.
    EXPECT_EQ(grid.GetHeaderCtrl()->GetItemCount(), 0);
    SetColumns({"count"});
    EXPECT_EQ(grid.GetHeaderCtrl()->GetItemCount(), 1);
}

INSTANTIATE_TEST_SUITE_P(Sqlite, ResultGridQueryTest,
                         ::testing::Values(corvane::test::kSqliteDriver),
                         [](const ::testing::TestParamInfo<corvane::test::ODBCDriver>& info) {
                             // The label becomes part of the test name, so it may hold just
                             // letters, digits and underscores.
                             return info.param.label;
                         });

// The same grid without a database: four handmade rows, "r0", "v0" to "r3", "v3".
class ResultGridTest : public corvane::test::GuiTest, public ResultGridWindow {
public:
    void SetUp() override {
        GuiTest::SetUp();
        Open();
        SetColumns({"a", "b"});
        for (int i = 0; i < 4; ++i)
            AddRow({"r" + std::to_string(i), "v" + std::to_string(i)});
        grid.FillRows();
        // Lets pending events run, so the layout is settled before row positions are asked for.
        QTest::qWait(1);
    }
    void TearDown() override {
        Close();
        GuiTest::TearDown();
    }
    // A QTreeView gets its mouse events on the viewport, so clicks must be sent there and not to
    // the view.
    QWidget* Rows() { return grid.GetWidget()->findChild<QTreeView*>()->viewport(); }
    // A point 30 pixels into the column, halfway down the row. For column 1 that is bounds.left +
    // 150. It is then translated from the grid's coordinates to the viewport's.
    QPoint RowPoint(int row, int column = 1) {
        CRect bounds;
        EXPECT_TRUE(grid.GetItemRect(row, &bounds, LVIR_BOUNDS));
        return Rows()->mapFrom(grid.GetWidget(),
                               QPoint(bounds.left + 120 * column + 30, bounds.CenterPoint().y));
    }
    // The button is the one that changed, buttons are those held afterwards: a move passes
    // NoButton with the left one held, a release passes the left one with none held.
    void Mouse(QEvent::Type type, QPoint at, Qt::MouseButton button, Qt::MouseButtons buttons) {
        QMouseEvent e(type, QPointF(at), QPointF(Rows()->mapToGlobal(at)), button, buttons,
                      Qt::NoModifier);
        QCoreApplication::sendEvent(Rows(), &e);
    }
    std::vector<int> Selected() {
        std::vector<int> selected;
        for (int i = 0; i < grid.GetItemCount(); ++i)
            if (grid.GetItemState(i, LVIS_SELECTED) != 0)
                selected.push_back(i);
        return selected;
    }
};

TEST_F(ResultGridTest, ClicksOnlySelectAndNothingIsEditedDraggedDroppedOrDeleted) {
    // Two clicks on a cell select its row and open nothing.
    corvane::test::ClickAt(Rows(), RowPoint(1));
    // This click lands on a row already selected, the gesture that opens the in-place edit in the
    // value grid.
    corvane::test::ClickAt(Rows(), RowPoint(1));
    QTest::qWait(1);
    EXPECT_EQ(Selected(), (std::vector<int>{1}));
    EXPECT_EQ(grid.m_editor.GetSafeHwnd(), nullptr);
    EXPECT_EQ(grid.m_combo.GetSafeHwnd(), nullptr);
    QTest::mouseDClick(Rows(), Qt::LeftButton, Qt::NoModifier, RowPoint(1));
    EXPECT_EQ(grid.m_editor.GetSafeHwnd(), nullptr);

    // Delete asks nothing and deletes nothing; an unexpected question would fail the test.
    grid.SetFocus();
    QTest::keyClick(grid.GetWidget(), Qt::Key_Delete);
    QTest::keyClick(grid.GetWidget(), Qt::Key_Return);
    EXPECT_EQ(grid.GetItemCount(), 4);
    // Grid and list are both counted, since a row could vanish from one and stay in the other.
    EXPECT_EQ(rows.GetCount(), 4);
    EXPECT_EQ(grid.SendMessage(WM_COMMAND, ID_EDIT_CLEAR, 0), 0);
    EXPECT_EQ(grid.GetItemCount(), 4);

    // No context menu: an unexpected popup would fail the test.
    grid.SendMessage(WM_CONTEXTMENU, reinterpret_cast<WPARAM>(grid.GetSafeHwnd()),
                     MAKELPARAM(-1, -1));

    // A row dragged onto another stays where it was.
    const QPoint start = RowPoint(3);
    Mouse(QEvent::MouseButtonPress, start, Qt::LeftButton, Qt::LeftButton);
    // The first move goes past the system's drag threshold; a shorter one would count as a click
    // and prove nothing about dragging.
    Mouse(QEvent::MouseMove, start + QPoint(::GetSystemMetrics(SM_CXDRAG) + 4, 0), Qt::NoButton,
          Qt::LeftButton);
    Mouse(QEvent::MouseMove, RowPoint(0), Qt::NoButton, Qt::LeftButton);
    Mouse(QEvent::MouseButtonRelease, RowPoint(0), Qt::LeftButton, Qt::NoButton);
    QTest::qWait(5);
    EXPECT_FALSE(grid.m_bDragging);
    EXPECT_EQ(grid.GetItemText(3, 0), "r3");
    EXPECT_EQ(owner.queries, 0);

    // Dragging over it shows no drop marker, and a drop inserts nothing.
    CPoint over(50, 60);
    // The drag messages carry screen coordinates packed into the LPARAM.
    grid.ClientToScreen(&over);
    EXPECT_EQ(grid.SendMessage(WM_DRAGDROP_ENTER, kDragDataDataSource, MAKELPARAM(over.x, over.y)),
              0);
    // Sent although entering was answered with 0, to show that no marker appears even then.
    EXPECT_EQ(grid.SendMessage(WM_DRAGDROP_OVER, 0, MAKELPARAM(over.x, over.y)), 0);
    for (const auto& shape : corvane::gdi::OverlayShapes(grid.GetSafeHwnd()))
        EXPECT_NE(shape.kind, corvane::gdi::OverlayKind::kFocusRect);
    EXPECT_FALSE(grid.m_bMarkerShown);
    TDSInfoClipboard& clipboard = GetDSInfoClipboard();
    clipboard.Clear();
    CTableInfo table;
    table.SetName("t");
    CColumnInfo column;
    column.SetColumnName("c");
    // A proper column is on the clipboard, so the refusal comes from the grid and not from an
    // empty drop.
    clipboard.AddColumn(&table, &column, static_cast<CTableInfo*>(nullptr));
    grid.SendMessage(WM_DRAGDROP_DATA, 0, reinterpret_cast<LPARAM>(&clipboard));
    EXPECT_EQ(grid.GetItemCount(), 4);
    EXPECT_FALSE(grid.CanAcceptDSClipboard(&clipboard));
    // The clipboard is shared and outlives this test, so it is emptied before the local table and
    // column go away.
    clipboard.Clear();
}

TEST_F(ResultGridTest, RowCellsNeedARowListAndARecord) {
    CStringArray cells;
    EXPECT_FALSE(grid.GetRowCells(nullptr, cells));
    // This record is not in the grid's list. GetRowCells needs a list to be set, not the record to
    // be in it.
    ResultRow row({"x", "y"});
    EXPECT_TRUE(grid.GetRowCells(static_cast<CObject*>(&row), cells));
    ASSERT_EQ(cells.GetSize(), 2);
    EXPECT_EQ(cells[1], "y");
    grid.m_pRowRecords = nullptr;
    // Emptied first, so that size 0 below proves the failing call added nothing.
    cells.RemoveAll();
    EXPECT_FALSE(grid.GetRowCells(static_cast<CObject*>(&row), cells));
    EXPECT_EQ(cells.GetSize(), 0);
    grid.m_pRowRecords = &rows;
}

}  // namespace
