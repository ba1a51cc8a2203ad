// The editable grid's rows: Delete (asked, or not with Control), Insert, the special rows with
// their dialogs, editing a custom text, the context menu, and the data-source side: columns of a
// real SQLite catalogue (read through unixODBC) dropped at a row, a second table or another data
// source refused with the user's message, and rows dragged out looked up in that catalogue.

#include <gtest/gtest.h>

#include <QMouseEvent>
#include <QTest>
#include <QTreeView>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/afx/menu.h"
#include "platform/gui_test_env.h"
#include "platform/win32/keyboard.h"
#include "platform/win32/message_box.h"
#include "studio/controls/edits/smart_edit.h"
#include "studio/controls/grids/grid_list_ctrl.h"
#include "studio/controls/grids/grid_list_host.h"
#include "studio/services/dialog_layout.h"
#include "studio/services/shell_menus.h"
#include "studio/shell/core/sql_names.h"
#include "studio/workspace/core/ds_clipboard.h"
#include "studio/workspace/core/query_records.h"
#include "studio/workspace/core/table_column_info.h"

#include "studio/controls/catalogue_test_support.h"
#include "studio/controls/controls_test_support.h"
#include "studio/controls/grid_test_support.h"

namespace {

using corvane::test::ExpectPopup;

namespace cc = corvane::controls;
namespace modal = corvane::modal;
using corvane::test::WaitFor;

using corvane::test::ExpectTextDialog;
using corvane::test::kCustomColumnDialogId;
using corvane::test::kMetaTagDialogId;
using corvane::test::SqliteCatalogue;

// A criteria grid as the Delete and Update editors use it: conjunction, column (table.name or
// the special row's text), value.
class CriteriaGrid : public CGridListCtrl {
public:
    // The three special-row commands are on from the start, so the context menu lists them. The
    // mouse half of the menu test clears them again to see the items disappear.
    CriteriaGrid() {
        m_bMenuMetaTag = TRUE;
        m_bMenuCustomColumn = TRUE;
        m_bMenuSeparator = TRUE;
    }
    // Turns a column description into a row of this grid. A null column or a nameless one gives
    // null, meaning no row. A separator is let through, since an empty name is its normal state.
    CObject* CreateRowRecord(CColumnInfo* column) override {
        if (column == nullptr)
            return nullptr;
        if (column->GetType() != cc::kCellKindSeparator && column->GetColumnName().IsEmpty())
            return nullptr;
        // CopyFrom runs before the conjunction is set, so the copied column cannot overwrite it.
        // The record comes from new and belongs to the list that ends up holding it. The tests
        // free that list, not the grid's window.
        auto* record = new CCriteriaInfo;
        record->CopyFrom(column);
        record->SetConjunction("and ");
        return record;
    }
    // Appends the texts in column order: conjunction, column, value. Table "t" with column "a"
    // shows as "t.a". A record without a table shows its bare text, as "<@CGI NAME=id>" does.
    BOOL GetRowCells(void* record, CStringArray& cells) override {
        auto* c = dynamic_cast<CCriteriaInfo*>(static_cast<CObject*>(record));
        // Nothing has been added to cells when this returns FALSE, so a refused record leaves no
        // half-filled row behind.
        if (m_pRowRecords == nullptr || c == nullptr)
            return FALSE;
        cells.Add(c->GetConjunction());
        cells.Add(c->GetTableName().IsEmpty() ? c->GetColumnName()
                                              : c->GetTableName() + "." + c->GetColumnName());
        cells.Add(c->GetValue());
        return TRUE;
    }
    // The value column alone takes typing. The context menu test relies on this: its Edit item is
    // grey in column 1 and enabled in column 2.
    BOOL IsCellEditable(int column, int) override { return column == 2; }
    int GetCustomTextColumn() override { return 1; }
    BOOL CanInsertRow() override { return canInsert; }
    // Counts the call and adds no row, so a test can tell that the Insert command got through
    // while the cells stay as they were.
    void InsertNewRow() override { ++newRows; }

    BOOL canInsert = TRUE;
    int newRows = 0;
};

// Parent window that counts the grid's two notices. Other messages go on to ChangeOwner, which
// supplies allowChanges and modified.
class GridRowsOwner : public corvane::test::ChangeOwner {
public:
    int deletedNotices = 0;
    int tableSet = 0;

protected:
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override {
        switch (message) {
            case WM_GRIDLIST_DELETE:
                ++deletedNotices;
                // This answers the notice sent to the owner. The tests also send the same message
                // number to the grid itself, where it is the request to delete.
                return 1;
            case WM_GRIDLIST_TABLESET:
                ++tableSet;
                return 0;
            default:
                return ChangeOwner::WindowProc(message, wParam, lParam);
        }
    }
};

// The grid in a window, with the hosts installed. Used by the plain fixture and by the one
// that runs on the SQLite data source.
class RowsGridWindow {
public:
    // The application object has to exist before any window, and both hosts are installed before
    // the grid is created. ASSERT_TRUE needs a function returning void, which is why this returns
    // nothing.
    void Open() {
        corvane::test::GuiApp();
        RegisterContextMenus();
        cc::SetGridListHost(&host);
        cc::SetSmartEditHost(&smartHost);
        ASSERT_TRUE(owner.CreateEx(0, nullptr, "Owner", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 640,
                                   320, nullptr, nullptr));
        corvane::test::OpenGrid(grid, owner, CRect(10, 10, 560, 290), 1701,
                                {" ", "Column", "Value"}, 150, &records);
    }
    // The window goes first, because the grid's rows refer to the records freed next. The hosts
    // are then withdrawn, as they are members of this object and the global pointers must not
    // outlive it. The clipboard is shared between tests and is emptied last.
    void Close() {
        owner.DestroyWindow();
        corvane::test::DeleteRecords(records);
        cc::SetGridListHost(nullptr);
        cc::SetSmartEditHost(nullptr);
        GetDSInfoClipboard().Clear();
    }
    // Rows named by their texts ("" a separator), of table t unless special.
    void MakeRows(std::vector<std::string> texts, const char* table = "t") {
        // New records go behind those already in the list, so a test that wants a fresh start has
        // to empty the list first.
        for (const std::string& text : texts) {
            auto* c = new CCriteriaInfo;
            c->SetColumnName(text.c_str());
            // Empty text, a leading "<@" or a leading "=" marks a special row. "a" therefore gets
            // table t and shows as "t.a", while "=1" gets no table and shows as it stands.
            const bool special = text.empty() || text.rfind("<@", 0) == 0 || text[0] == '=';
            if (!special)
                c->SetTableName(table);
            // The list stores void pointers, and the readers cast them back to CObject first. The
            // cast here keeps both directions on the same type, without which a derived pointer
            // could come back at the wrong address.
            records.AddTail(static_cast<CObject*>(c));
        }
        // The list was changed behind the grid's back, so the rows are rebuilt from it. The short
        // wait lets queued events run before a test looks at the grid.
        grid.FillRows();
        QTest::qWait(1);
    }
    std::vector<std::string> Cells(int column = 1) {
        std::vector<std::string> cells;
        for (int i = 0; i < grid.GetItemCount(); ++i)
            cells.emplace_back(static_cast<LPCSTR>(grid.GetItemText(i, column)));
        return cells;
    }
    // Reads the record list and not the grid. Compared alongside Cells, it shows whether the rows
    // on screen and the stored records still agree.
    std::vector<std::string> RecordTexts() {
        std::vector<std::string> texts;
        POSITION pos = records.GetHeadPosition();
        while (pos != nullptr) {
            auto* c = static_cast<CCriteriaInfo*>(static_cast<CObject*>(records.GetNext(pos)));
            texts.emplace_back(static_cast<LPCSTR>(c->GetColumnName()));
        }
        return texts;
    }
    // Null when the row has no record or the record is of another class. The callers use it on
    // rows they have just checked.
    CCriteriaInfo* Record(int row) {
        return dynamic_cast<CCriteriaInfo*>(static_cast<CObject*>(grid.GetRowRecord(row)));
    }
    std::vector<int> Selected() {
        std::vector<int> rows;
        for (int i = 0; i < grid.GetItemCount(); ++i)
            if (grid.GetItemState(i, LVIS_SELECTED) != 0)
                rows.push_back(i);
        return rows;
    }
    void Select(std::vector<int> rows) { corvane::test::SelectRows(grid, rows); }
    CPoint RowScreenPoint(int row) {
        CRect bounds;
        // EXPECT and not ASSERT, because a fatal assertion cannot be used in a function that
        // returns a value.
        EXPECT_TRUE(grid.GetItemRect(row, &bounds, LVIR_BOUNDS));
        // Twenty pixels in from the left and halfway down the row, then converted to the screen
        // coordinates in which drops are posted.
        CPoint p(bounds.left + 20, bounds.CenterPoint().y);
        grid.ClientToScreen(&p);
        return p;
    }

    // Members are destroyed in reverse order, so the two hosts, declared first, outlive the owner
    // and the grid that use them.
    corvane::test::TestGridHost host;
    corvane::test::QuietSmartEditHost smartHost;
    GridRowsOwner owner;
    CriteriaGrid grid;
    CPtrList records;
};

class GridRowsTest : public corvane::test::GuiTest, public RowsGridWindow {
public:
    void SetUp() override {
        GuiTest::SetUp();
        Open();
    }
    // Mirrors SetUp: the window and its records go before the base fixture is taken down.
    void TearDown() override {
        Close();
        GuiTest::TearDown();
    }
};

TEST_F(GridRowsTest, DeleteAsksUnlessControlIsHeldAndDestroysTheRecords) {
    struct Case {
        const char* name;
        std::vector<int> selected;
        bool control;
        int answer;  // 0: no question expected
        std::vector<std::string> remaining;
        int notices;
    };
    // Rows are selected by index: {1, 3} picks b and d, so a and c remain. Control with {0, 1, 2}
    // leaves d without a question. A notice is expected just where rows really go.
    const Case cases[] = {
        {"nothing selected", {}, false, 0, {"a", "b", "c", "d"}, 0},
        {"answered yes", {1, 3}, false, IDYES, {"a", "c"}, 1},
        {"answered no", {1, 3}, false, IDNO, {"a", "b", "c", "d"}, 0},
        {"control held", {0, 1, 2}, true, 0, {"d"}, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The window is kept from case to case, so the last case's records are freed by hand.
        // Until MakeRows refills the grid, its rows still refer to freed records, so nothing may
        // touch the grid in between.
        POSITION pos = records.GetHeadPosition();
        while (pos != nullptr)
            delete static_cast<CObject*>(records.GetNext(pos));
        records.RemoveAll();
        MakeRows({"a", "b", "c", "d"});
        Select(c.selected);
        // The owner lives through all the cases, so its count is set back before the key is
        // pressed.
        owner.deletedNotices = 0;
        // The answer is queued before the key press, because the question runs modally while the
        // key is being handled. Zero pending expectations afterwards shows that the question was
        // really asked.
        if (c.answer != 0)
            modal::ExpectMessageBox("Do you want to delete all of the selected rows?", c.answer);
        // Delete is refused while the grid lacks the focus, as the end of this test shows.
        grid.SetFocus();
        QTest::keyClick(grid.GetWidget(), Qt::Key_Delete,
                        c.control ? Qt::ControlModifier : Qt::NoModifier);
        QTest::qWait(1);
        EXPECT_EQ(modal::PendingExpectations(), 0u);
        // The case lists bare names, so the table prefix is added here: {"a", "c"} becomes {"t.a",
        // "t.c"}. The record list is compared with the bare names.
        EXPECT_EQ(Cells(), [&] {
            std::vector<std::string> expected;
            for (const std::string& s : c.remaining)
                expected.push_back("t." + s);
            return expected;
        }());
        EXPECT_EQ(RecordTexts(), c.remaining);
        EXPECT_EQ(owner.deletedNotices, c.notices);
    }

    // Refused: by the owners, or while the grid does not have the focus.
    Select({0});
    // Row d is what the last case left over. The owner's refusal makes the grid answer 0 and keep
    // the row.
    owner.allowChanges = 0;
    EXPECT_EQ(grid.SendMessage(WM_GRIDLIST_DELETE, 0, 0), 0);
    owner.allowChanges = 1;
    owner.SetFocus();
    EXPECT_EQ(grid.SendMessage(WM_GRIDLIST_DELETE, 0, 0), 0);
    EXPECT_EQ(RecordTexts(), (std::vector<std::string>{"d"}));
    // With deletion switched off the question never comes and nothing goes.
    grid.SetFocus();
    // The answer is 1 here although the row stays, so the return value does not tell a caller
    // whether rows were deleted.
    grid.m_bDeleteAllowed = FALSE;
    EXPECT_EQ(grid.SendMessage(WM_GRIDLIST_DELETE, 0, 0), 1);
    EXPECT_EQ(RecordTexts(), (std::vector<std::string>{"d"}));
}

TEST_F(GridRowsTest, SpecialRowsComeFromTheirCommandsAndDialogs) {
    struct Case {
        const char* name;
        std::vector<int> selected;
        UINT command;
        UINT dialog;        // 0: none
        const char* typed;  // null: the dialog is cancelled
        std::vector<std::string> cells;
        DWORD kind;  // of the row at the insertion point
    };
    const std::vector<std::string> start = {"t.a", "t.b", "t.c"};
    // A new row goes in before the selected one, or at the end when nothing is selected. Kind 0
    // marks the cases in which no row may appear: a separator above the first row, and a cancelled
    // dialog.
    const Case cases[] = {
        {"separator on the first row", {0}, ID_INSERT_SEPARATOR, 0, nullptr, start, 0},
        {"separator at the selection",
         {2},
         ID_INSERT_SEPARATOR,
         0,
         nullptr,
         {"t.a", "t.b", "", "t.c"},
         cc::kCellKindSeparator},
        {"custom column cancelled", {}, ID_INSERT_CUSTOM_COLUMN, 217, nullptr, start, 0},
        {"custom column appended",
         {},
         ID_INSERT_CUSTOM_COLUMN,
         217,
         "price * 2",
         {"t.a", "t.b", "t.c", "price * 2"},
         cc::kCellKindCustom},
        {"meta tag at the selection",
         {1},
         ID_INSERT_META_TAG,
         166,
         "<@CGI NAME=id>",
         {"t.a", "<@CGI NAME=id>", "t.b", "t.c"},
         cc::kCellKindVariable},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case gets a new window and an empty list, so the current row and the selection of
        // the case before have no influence.
        Close();
        Open();
        MakeRows({"a", "b", "c"});
        Select(c.selected);
        owner.modified = 0;
        // The dialog's answer is queued first, since the command below does not return until the
        // dialog has closed.
        if (c.dialog != 0) {
            if (c.typed != nullptr)
                ExpectTextDialog(c.dialog, c.typed);
            else
                modal::ExpectDialog(c.dialog, IDCANCEL);
        }
        grid.SendMessage(WM_COMMAND, c.command, 0);
        EXPECT_EQ(modal::PendingExpectations(), 0u);
        EXPECT_EQ(Cells(), c.cells);
        EXPECT_EQ(static_cast<size_t>(records.GetCount()), c.cells.size());
        if (c.kind != 0) {
            // With no selection the row is appended after three rows, at index 3. With {1}
            // selected it takes index 1, and t.b moves down to 2.
            const int at = c.selected.empty() ? 3 : c.selected[0];
            // The kind is asked twice, from the record and through the grid, because the two must
            // not disagree about a special row.
            EXPECT_EQ(Record(at)->GetKind(), c.kind);
            EXPECT_EQ(grid.GetCellKind(grid.GetRowRecord(at)), c.kind);
            EXPECT_EQ(grid.m_nCurrentRow, at);
            EXPECT_EQ(owner.modified, 1);
        } else {
            // A command that adds nothing must not report a change to the owner either.
            EXPECT_EQ(owner.modified, 0);
        }
    }
    // An empty grid takes no separator.
    Close();
    Open();
    grid.SendMessage(WM_COMMAND, ID_INSERT_SEPARATOR, 0);
    EXPECT_EQ(grid.GetItemCount(), 0);
    EXPECT_EQ(records.GetCount(), 0);
}

TEST_F(GridRowsTest, InsertAndCustomTextEditing) {
    // Row 0 becomes the column row t.a and row 1 the custom text "=1". The rest of the test
    // depends on that order.
    MakeRows({"a", "=1"});
    grid.SendMessage(WM_COMMAND, ID_EDIT_INSERT, 0);
    EXPECT_EQ(grid.newRows, 1);
    EXPECT_EQ(owner.modified, 1);
    // Two refusals in turn: first the grid says that it cannot insert, then the owner forbids the
    // change. newRows staying at 1 covers both.
    grid.canInsert = FALSE;
    grid.SendMessage(WM_COMMAND, ID_EDIT_INSERT, 0);
    owner.allowChanges = 0;
    grid.canInsert = TRUE;
    grid.SendMessage(WM_COMMAND, ID_EDIT_INSERT, 0);
    owner.allowChanges = 1;
    EXPECT_EQ(grid.newRows, 1);

    // A column row has no custom text to edit.
    Select({0});
    grid.EditCustomText();
    // No dialog has been shown at all up to here, not even one that was cancelled.
    EXPECT_EQ(modal::Records().size(), 0u);
    // A double-click on a custom text opens the dialog with its text; it is renamed everywhere.
    Select({});
    ExpectTextDialog(kCustomColumnDialogId, "\"=2\"");
    // In a Qt item view the viewport receives the mouse events, not the view itself. The point is
    // therefore mapped from the grid's widget to the viewport.
    QWidget* rows = grid.GetWidget()->findChild<QTreeView*>()->viewport();
    CRect bounds;
    ASSERT_TRUE(grid.GetItemRect(1, &bounds, LVIR_BOUNDS));
    // As Qt delivers a double click: press, release, double-click press, release.
    const QPoint at =
        rows->mapFrom(grid.GetWidget(), QPoint(bounds.left + 200, bounds.CenterPoint().y));
    // ClickAt supplies the first press and release. The loop sends the remaining two events of the
    // double click.
    corvane::test::ClickAt(rows, at);
    for (QEvent::Type type : {QEvent::MouseButtonDblClick, QEvent::MouseButtonRelease}) {
        // On the release the button is already up, so it is named as the event's button but
        // missing from the buttons still held.
        QMouseEvent event(type, QPointF(at), QPointF(rows->mapToGlobal(at)), Qt::LeftButton,
                          type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton,
                          Qt::NoModifier);
        QCoreApplication::sendEvent(rows, &event);
    }
    QTest::qWait(1);
    EXPECT_EQ(modal::PendingExpectations(), 0u);
    // The cell shows the text as typed, quotes included, while the record holds it without them. A
    // change to either side has to keep this difference.
    EXPECT_EQ(grid.GetItemText(1, 1), "\"=2\"");
    EXPECT_EQ(Record(1)->GetColumnName(), "=2");  // stored without its quotes
    // One rename is passed to the host, with the owner and both texts. The new text still has its
    // quotes there.
    ASSERT_EQ(host.renames.size(), 1u);
    EXPECT_EQ(host.renames[0].first, &owner);
    EXPECT_EQ(host.renames[0].second, "=1->\"=2\"");
    // One change came from the accepted insertion and one from this edit. The two refused
    // insertions added none.
    EXPECT_EQ(owner.modified, 2);
    // An empty answer changes nothing.
    ExpectTextDialog(kCustomColumnDialogId, "");
    // Nothing was selected since the double click, so row 1 is still the one being edited.
    grid.EditCustomText();
    EXPECT_EQ(Record(1)->GetColumnName(), "=2");
}

TEST_F(GridRowsTest, ContextMenuGreysWhatCannotBeDoneAndAppendsTheSpecialRows) {
    MakeRows({"a", "b", "c"});
    Select({0, 2});
    std::vector<std::pair<UINT, UINT>> states;
    // The callback runs while the menu is up and its return value is the command chosen. The
    // states are copied out because they are checked after the menu has gone.
    ExpectPopup([&](CMenu* menu) {
        for (UINT i = 0; i < menu->GetMenuItemCount(); ++i)
            states.emplace_back(menu->GetMenuItemID(static_cast<int>(i)),
                                menu->GetMenuState(i, MF_BYPOSITION));
        return static_cast<int>(ID_EDIT_INSERT);
    });
    // From the keyboard: at the last selected row, whose column 1 cannot be edited.
    grid.SendMessage(WM_CONTEXTMENU, reinterpret_cast<WPARAM>(grid.GetSafeHwnd()),
                     MAKELPARAM(-1, -1));
    // Of the selected rows 0 and 2 the last one becomes current.
    EXPECT_EQ(grid.m_nCurrentRow, 2);
    EXPECT_FALSE(grid.m_bContextCellValid);
    std::vector<UINT> ids;
    for (const auto& [id, state] : states) {
        // Menu separators have no command and report id 0. They are left out, so the list compares
        // commands and their order.
        if (id != 0)
            ids.push_back(id);
        const bool grey = (state & MF_GRAYED) != 0;
        if (id == ID_GRID_EDIT_CELL) {
            EXPECT_TRUE(grey);
        } else if (id == ID_EDIT_INSERT || id == ID_EDIT_CLEAR) {
            EXPECT_FALSE(grey) << id;
        }
    }
    EXPECT_EQ(
        ids, (std::vector<UINT>{ID_GRID_EDIT_CELL, ID_EDIT_INSERT, ID_EDIT_CLEAR,
                                ID_INSERT_META_TAG, ID_INSERT_CUSTOM_COLUMN, ID_INSERT_SEPARATOR}));
    // The chosen command reaches the grid.
    EXPECT_TRUE(WaitFor([&] { return grid.newRows == 1; }));

    // With the mouse on an editable cell, nothing selected, no insertion and no extra items.
    Select({});
    // With the extra items off, insertion refused and nothing selected, Insert and Delete must be
    // grey and the separator command missing.
    grid.m_bMenuMetaTag = grid.m_bMenuCustomColumn = grid.m_bMenuSeparator = FALSE;
    grid.canInsert = FALSE;
    states.clear();
    ExpectPopup([&](CMenu* menu) {
        // The order of these ids fixes the indexes used in the checks below, from 0 for Edit to 3
        // for the separator.
        for (UINT id : {ID_GRID_EDIT_CELL, ID_EDIT_INSERT, ID_EDIT_CLEAR, ID_INSERT_SEPARATOR})
            states.emplace_back(id, menu->GetMenuState(id, MF_BYCOMMAND));
        // Zero closes the menu without a command.
        return 0;
    });
    CRect bounds;
    grid.GetItemRect(1, &bounds, LVIR_BOUNDS);
    // The 320 pixels reach into column 2, the editable one, as the check of m_nCurrentColumn
    // confirms.
    CPoint p(bounds.left + 300 + 20, bounds.CenterPoint().y);
    grid.ClientToScreen(&p);
    grid.SendMessage(WM_CONTEXTMENU, reinterpret_cast<WPARAM>(grid.GetSafeHwnd()),
                     MAKELPARAM(p.x, p.y));
    EXPECT_EQ(grid.m_nCurrentRow, 1);
    EXPECT_EQ(grid.m_nCurrentColumn, 2);
    EXPECT_TRUE(grid.m_bContextCellValid);
    ASSERT_EQ(states.size(), 4u);
    EXPECT_EQ(states[0].second & MF_GRAYED, 0u);  // Edit
    EXPECT_NE(states[1].second & MF_GRAYED, 0u);  // Insert
    EXPECT_NE(states[2].second & MF_GRAYED, 0u);  // Delete
    EXPECT_EQ(states[3].second, 0xFFFFFFFFu);     // not appended
}

// ---- Drops from a real catalogue --------------------------------------------------------

class GridDropTest : public corvane::test::CatalogueGuiTest, public RowsGridWindow {
public:
    void SetUp() override {
        // When the GUI or the catalogue cannot be used, nothing is opened. TearDown tests
        // IsSkipped for the same reason, so that Close never runs without a matching Open.
        if (!StartGui())
            return;
        Open();
        // The tables are dropped and created anew, so leftovers of an earlier run do no harm. They
        // are read in the order named: tables[0] is grid_people and tables[1] is grid_orders.
        catalogue.Read(login_,
                       {"drop table if exists grid_people", "drop table if exists grid_orders",
                        "create table grid_people (id integer primary key, "
                        "name varchar(30), city varchar(20))",
                        "create table grid_orders (no integer, amount integer)"},
                       {"grid_people", "grid_orders"}, tables);
        corvane::test::UseSqliteDataSource(dataSource);
        corvane::shell::SetCurrentDataSourceCatalog(&catalogue);
    }
    void TearDown() override {
        if (IsSkipped())
            return;
        // The catalogue is a member of this fixture, so the global pointer to it is withdrawn
        // before the fixture goes.
        corvane::shell::SetCurrentDataSourceCatalog(nullptr);
        Close();
        modal::VerifyAndClear();
    }
    // Puts the table's columns (all, or the named ones) on the clipboard and drops them on the
    // row (-1: below the rows) as the data-source tree does: posted, to the grid and up.
    void Drop(std::vector<CTableInfo*> from, int row, std::vector<std::string> only = {},
              CDSPref* source = nullptr) {
        TDSInfoClipboard& clipboard = GetDSInfoClipboard();
        // The columns of the drop before would otherwise be dropped again with the new ones.
        clipboard.Clear();
        // Without a source of its own the drop comes from the fixture's data source. The clipboard
        // keeps just the pointer, so a test's own CDSPref has to live until the drop is done.
        clipboard.m_pDataSource = source != nullptr ? source : &dataSource;
        corvane::test::AddTableColumns(clipboard, from, only);
        corvane::test::PostDrop(
            grid, clipboard, row >= 0 ? RowScreenPoint(row) : corvane::test::BelowRowsPoint(grid));
    }

    SqliteCatalogue catalogue;
    // Owns the table descriptions. The tests hand plain pointers to Drop and free nothing.
    std::vector<std::unique_ptr<CTableInfo>> tables;
    CDSPref dataSource;
};

TEST_P(GridDropTest, ColumnsLandAtTheDropRowSelected) {
    // The first drop on an empty grid binds it to the table and tells the parent.
    Drop({tables[0].get()}, -1, {"name"});
    EXPECT_EQ(Cells(), (std::vector<std::string>{"grid_people.name"}));
    EXPECT_EQ(grid.m_strCurrentTable, "grid_people");
    EXPECT_EQ(grid.m_strDataSourceName, corvane::test::kSqliteDsn);
    // The notice may come after the drop itself has been handled, so the test waits for it and
    // does not read the count at once.
    EXPECT_TRUE(WaitFor([&] { return owner.tableSet == 1; }));
    EXPECT_EQ(host.current, (std::vector<std::string>{corvane::test::kSqliteDsn}));
    EXPECT_EQ(Record(0)->GetKind(), kColumnVarChar);

    Drop({tables[0].get()}, -1, {"id", "city"});
    ASSERT_EQ(grid.GetItemCount(), 3);
    // Three columns dropped on row 1 land at rows 1, 2 and 3, exactly they selected.
    owner.modified = 0;
    Drop({tables[0].get()}, 1);
    // Before the drop the rows are name, id, city. The block id, name, city goes in at row 1,
    // which pushes the old id and city to rows 4 and 5. Columns already present are accepted
    // again.
    EXPECT_EQ(Cells(),
              (std::vector<std::string>{"grid_people.name", "grid_people.id", "grid_people.name",
                                        "grid_people.city", "grid_people.id", "grid_people.city"}));
    EXPECT_EQ(RecordTexts(),
              (std::vector<std::string>{"name", "id", "name", "city", "id", "city"}));
    EXPECT_EQ(Selected(), (std::vector<int>{1, 2, 3}));
    // Three columns in one drop count as one change.
    EXPECT_EQ(owner.modified, 1);
    // The table was set by the first drop, so the later drops of the same table send no further
    // notice.
    EXPECT_EQ(owner.tableSet, 1);
}

TEST_P(GridDropTest, AnotherTableOrDataSourceIsRefusedWithItsMessage) {
    Drop({tables[0].get()}, -1, {"id"});
    ASSERT_EQ(grid.GetItemCount(), 1);

    // The second message is for a drop that mixes both tables. It is refused as a whole, although
    // one of them is the grid's own table.
    modal::ExpectMessageBox("This action may be performed on only one table at a time.", IDOK);
    Drop({tables[1].get()}, 0);
    modal::ExpectMessageBox("This action may be performed on only one table at a time.", IDOK);
    Drop({tables[0].get(), tables[1].get()}, 0);

    CDSPref other;
    other.m_dwKind = MakeTypeCode("odbc");
    other.m_strName = "warehouse";
    other.m_strHost = "warehouse";
    // The message names the grid's data source first and the dropped one second. The table is the
    // same one, so the data source alone causes the refusal.
    modal::ExpectMessageBox(
        std::string("Cannot make a join from the two different data sources \"") +
            corvane::test::kSqliteDsn + "\" and \"warehouse\".",
        IDOK);
    Drop({tables[0].get()}, 0, {"name"}, &other);
    EXPECT_EQ(modal::PendingExpectations(), 0u);
    EXPECT_EQ(grid.GetItemCount(), 1);
    EXPECT_EQ(records.GetCount(), 1);

    // The data source's name in another case is the same data source.
    CDSPref sameInCapitals;
    // A full copy with the name in capitals differs from the original in nothing but letter case.
    sameInCapitals.CopyFrom(&dataSource);
    sameInCapitals.m_strName.MakeUpper();
    Drop({tables[0].get()}, -1, {"city"}, &sameInCapitals);
    EXPECT_EQ(grid.GetItemCount(), 2);
    // Drops the owners refuse change nothing.
    owner.allowChanges = 0;
    // The same drop went through a moment ago, so the owner's refusal is the one thing that can
    // stop it now.
    Drop({tables[0].get()}, -1, {"city"});
    EXPECT_EQ(grid.GetItemCount(), 2);
}

TEST_P(GridDropTest, DraggedRowsCarryTheirCatalogueColumns) {
    // All columns give the rows id, name and city. The special row added next becomes row 3.
    Drop({tables[0].get()}, -1);
    auto* special = new CCriteriaInfo;
    special->SetColumnName("<@CGI NAME=x>");
    records.AddTail(static_cast<CObject*>(special));
    grid.FillRows();
    // Rows 0, 2 and 3 are id, city and the special row. The gap at name shows that the selection
    // decides what travels, not a range.
    Select({0, 2, 3});
    // The aggregate exists in the grid's record and not in the catalogue, so it has to be carried
    // over onto the column looked up there.
    Record(2)->SetAggregate("MAX");
    auto* clipboard = static_cast<TDSInfoClipboard*>(grid.PrepareDragData(CPoint(300, 400), 0));
    // The result is the shared clipboard itself, so the caller must not delete it, and the next
    // drag or drop replaces its content.
    ASSERT_EQ(clipboard, &GetDSInfoClipboard());
    // The data source pointer leads into the grid, so it is valid as long as the grid exists.
    EXPECT_EQ(clipboard->m_pDataSource, &grid.m_dataSource);
    EXPECT_EQ(clipboard->m_nDropX, 300);
    ASSERT_EQ(clipboard->GetCount(), 1);
    CTableInfo* table = clipboard->GetAt(0);
    EXPECT_EQ(table->GetName(), "grid_people");
    // The special row has no table of its own and still travels in the list of grid_people, which
    // makes three columns in one table.
    ASSERT_EQ(table->GetColumnCount(), 3);
    auto column = [&](int i) {
        return static_cast<CColumnInfo*>(
            table->m_lstColumns.GetAt(table->m_lstColumns.FindIndex(i)));
    };
    EXPECT_EQ(column(0)->GetColumnName(), "id");
    EXPECT_EQ(column(0)->GetType(), kColumnLong);
    EXPECT_TRUE(column(0)->m_bKey);  // from the catalogue
    EXPECT_EQ(column(1)->GetColumnName(), "city");
    EXPECT_EQ(column(1)->GetAggregate(), "MAX");
    EXPECT_EQ(column(1)->m_nLength > 0 || column(1)->GetType() == kColumnVarChar, true);
    // A special row is no catalogue column: it travels as it is.
    EXPECT_EQ(column(2)->GetColumnName(), "<@CGI NAME=x>");
    EXPECT_EQ(column(2)->GetType(), kColumnTypeUnknown);

    // The dragged columns dropped back on the grid land again.
    grid.SetFocus();
    const LRESULT result = grid.InsertFromDSClipboard(0, clipboard);
    // Zero is the answer for a successful insertion. Four rows and the three dragged ones make
    // seven.
    EXPECT_EQ(result, 0);
    EXPECT_EQ(grid.GetItemCount(), 7);

    Select({});
    // Without a selection there is nothing to drag, and null says so.
    EXPECT_EQ(grid.PrepareDragData(CPoint(0, 0), 0), nullptr);
}

TEST_P(GridDropTest, RowsOfOtherGridsAreNoColumns) {
    // What expression and assignment grids put on the clipboard: a pseudo-table whose
    // "columns" hold a row's texts ("and " x = 1; a Session variable).
    struct Case {
        TDSInfoClipboard::Content content;
        const char* table;
        const char* text;
    };
    const Case cases[] = {
        {TDSInfoClipboard::Content::kExpressionRows, "ExpressionInfo", "and "},
        {TDSInfoClipboard::Content::kAssignmentRows, "Session", "user"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.table);
        TDSInfoClipboard& clipboard = GetDSInfoClipboard();
        clipboard.Clear();
        clipboard.m_content = c.content;
        clipboard.m_pDataSource = &dataSource;
        CTableInfo table;
        table.SetName(c.table);
        CColumnInfo row;
        row.SetColumnName(c.text);
        row.SetValue("x");
        clipboard.AddColumn(&table, &row, static_cast<CTableInfo*>(nullptr));
        // The owner is shared by both cases, so its count is set back to judge this drop alone.
        owner.modified = 0;
        // The source posts the drop whatever the grid answered when the drag entered.
        corvane::test::PostDrop(grid, clipboard,
                                corvane::test::ScreenPointOf(grid, CPoint(20, 20)));
        EXPECT_EQ(grid.GetItemCount(), 0);
        EXPECT_EQ(records.GetCount(), 0);
        // The refused drop must not bind the grid to the pseudo-table, or the real table dropped
        // further down would be turned away as a second one.
        EXPECT_TRUE(grid.m_strCurrentTable.IsEmpty());
        EXPECT_EQ(owner.modified, 0);
    }

    // A grid's own drag holds catalogue columns again, and they land.
    Drop({tables[0].get()}, -1, {"name"});
    Select({0});
    auto* clipboard = static_cast<TDSInfoClipboard*>(grid.PrepareDragData(CPoint(0, 0), 0));
    ASSERT_NE(clipboard, nullptr);
    EXPECT_EQ(clipboard->m_content, TDSInfoClipboard::Content::kCatalogColumns);
    // Sets the wrong content on purpose. The next PrepareDragData has to put the right one back
    // and not trust what an earlier drag left on the shared clipboard.
    clipboard->m_content = TDSInfoClipboard::Content::kExpressionRows;
    clipboard = static_cast<TDSInfoClipboard*>(grid.PrepareDragData(CPoint(0, 0), 0));
    EXPECT_EQ(clipboard->m_content, TDSInfoClipboard::Content::kCatalogColumns);
    grid.SetFocus();
    EXPECT_EQ(grid.InsertFromDSClipboard(0, clipboard), 0);
    // The column dropped back onto its own grid appears twice, since a duplicate is accepted.
    EXPECT_EQ(Cells(), (std::vector<std::string>{"grid_people.name", "grid_people.name"}));
}

INSTANTIATE_TEST_SUITE_P(Sqlite, GridDropTest, ::testing::Values(corvane::test::kSqliteDriver),
                         [](const ::testing::TestParamInfo<corvane::test::ODBCDriver>& info) {
                             // The driver's label becomes the end of each test's name. GoogleTest
                             // takes letters, digits and underscores there, and the labels must
                             // differ from one another.
                             return info.param.label;
                         });

}  // namespace
