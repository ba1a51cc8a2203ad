// The assignment grid: its rules (value cells, scopes of dropped rows, the shared scope tables)
// as plain functions, and the grid in a real window: loaded rows, name and value edits, text
// dropped as Qt drag events, rows dragged to another assignment grid, the announcement of the
// selected assignment to the properties window and the commands it answers its own way.

#include "studio/controls/grids/assign_grid.h"

#include <gtest/gtest.h>

#include <QMimeData>
#include <QTest>
#include <memory>
#include <string>
#include <vector>

#include "platform/gui_test_env.h"
#include "platform/win32/keyboard.h"
#include "platform/win32/window_api.h"
#include "studio/controls/controls_test_support.h"
#include "studio/controls/grid_test_support.h"
#include "studio/services/broadcast.h"
#include "studio/services/dialog_layout.h"
#include "studio/workspace/core/ds_clipboard.h"
#include "studio/workspace/core/project_item_action.h"
#include "studio/workspace/core/table_column_info.h"

namespace {

namespace cc = corvane::controls;
using corvane::test::WaitFor;
using Item = CAssignGridListCtrl::CAssignItem;

// ---- Rules ------------------------------------------------------------------------------

TEST(AssignGridRules, ValueCellsShowLineBreaksAsBlanks) {
    // Each break or tab character becomes a blank of its own and runs are not collapsed: in
    // "a\r\nb\tc d" the CR and the LF give two blanks after "a", the tab gives one after "b", and
    // the existing blank stays.
    EXPECT_EQ(std::string(cc::ValueCellText("a\r\nb\tc d")), "a  b c d");
    EXPECT_EQ(std::string(cc::ValueCellText("a\rb")), "a b");
    // Two bytes above 0x7F come back unchanged, so the replacement must not touch bytes outside
    // the control characters.
    EXPECT_EQ(std::string(cc::ValueCellText("\xB4\xA0")), "\xB4\xA0");
}

// A dragged row carries its scope in the table name, and DroppedScope decides what the receiving
// grid makes of it. The match is exact in case: "Cookie" is kept, while "cookie" falls back to the
// default scope.
TEST(AssignGridRules, ScopesOfDroppedRows) {
    struct Case {
        const char* table;
        BOOL classMethod;
        const char* scope;
    };
    // The six names at the top are kept whatever the class-method flag says, so "Default" stays
    // "Default" even with TRUE. The rest, the empty name included, give "Default" for FALSE and
    // "Instance" for TRUE.
    const Case cases[] = {
        {"Cookie", FALSE, "Cookie"},
        {"Cookie", TRUE, "Cookie"},
        {"Local", FALSE, "Local"},
        {"System", TRUE, "System"},
        {"Default", TRUE, "Default"},
        {"User", FALSE, "User"},
        {"Domain", FALSE, "Domain"},
        // The others fall back to the default scope of new rows.
        {"Application", FALSE, "Default"},
        {"Application", TRUE, "Instance"},
        {"Request", FALSE, "Default"},
        {"Method", TRUE, "Instance"},
        {"Instance", FALSE, "Default"},
        {"cookie", FALSE, "Default"},
        {"", TRUE, "Instance"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(std::string(cc::DroppedScope(c.table, c.classMethod)), c.scope)
            << c.table << " " << c.classMethod;
    }
}

// One scope table is current for the whole process, and IsOfferedScope asks that table and no
// particular grid. The test switches it both ways and checks the same names against each.
TEST(AssignGridRules, ScopeTablesAreSharedAndDecideWhatADropMayName) {
    struct Case {
        const char* scope;
        bool ordinary;
        bool classMethod;
    };
    // An empty scope counts as offered, and upper and lower case are not told apart, as "request"
    // and "COOKIE" show. The whole name has to match: "Request>" is refused although it begins
    // with an offered scope.
    const Case cases[] = {
        {"", true, true},          {"Default", true, true},     {"request", true, true},
        {"COOKIE", true, true},    {"Application", true, true}, {"Method", false, true},
        {"Instance", false, true}, {"Session", false, false},   {"Request>", false, false},
    };
    for (BOOL classMethod : {FALSE, TRUE}) {
        cc::UseClassMethodScopeTable(classMethod);
        const cc::ScopeTable table = cc::CurrentScopeTable();
        // The class-method table has two entries more than the ordinary one, Method and Instance,
        // hence 9 against 7.
        EXPECT_EQ(table.count, classMethod ? 9 : 7);
        for (const Case& c : cases)
            EXPECT_EQ(cc::IsOfferedScope(c.scope), classMethod ? c.classMethod : c.ordinary)
                << c.scope << " " << classMethod;
    }
    // The loop ends with the class-method table current. It is process-wide state, so without this
    // call later tests would start with the wrong table.
    cc::UseClassMethodScopeTable(FALSE);
    // DefaultScope goes by its argument and not by the current table: the ordinary table is set
    // here, yet TRUE still gives "Instance".
    EXPECT_EQ(std::string(cc::DefaultScope(FALSE)), "Default");
    EXPECT_EQ(std::string(cc::DefaultScope(TRUE)), "Instance");
}

// ---- The grid ---------------------------------------------------------------------------

using corvane::test::DragRowTo;
using corvane::test::SelectRows;

// The owner: answers the change question, counts changes, keeps the context-menu requests.
class AssignGridOwner : public corvane::test::ChangeOwner {
public:
    // The points as they came in lParam, in order of arrival. A request that carries (-1, -1) is
    // kept as that pair.
    std::vector<CPoint> menus;

protected:
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override {
        if (message != WM_CONTEXTMENU)
            return ChangeOwner::WindowProc(message, wParam, lParam);
        // These macros read the halves of lParam as signed numbers; LOWORD and HIWORD would turn
        // -1 into 65535 and the comparison with CPoint(-1, -1) would fail.
        menus.emplace_back(GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam));
        return 0;
    }
};

// What the properties window learns: each announced item's texts.
struct Announced {
    // Holds what IsFormB answered for the item. The tests expect it true for a row of scope Cookie
    // and false for one of scope Request.
    bool cookie;
    // The member order matters, because PropertiesWindow fills the struct by position from the
    // texts GetFormB returns.
    std::string name, value, scope, expiry, path, domain;
    int secure;
    int row;
};

// Stands in the role of the properties window: SetUp registers it for the broadcast code, and it
// copies the texts out while the message is handled, so a test can inspect them later without
// needing the sender's list.
class PropertiesWindow : public CWnd {
public:
    std::vector<Announced> items;

protected:
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override {
        // Both the message and the action code have to match. Other broadcasts and ordinary window
        // messages take the default path.
        if (message != BroadcastMessage || wParam != kBroadcastActionCurrent)
            return CWnd::WindowProc(message, wParam, lParam);
        // The broadcast passes the list as a pointer inside lParam, so this cast is right for this
        // action code alone, which the check above ensures.
        auto* list = reinterpret_cast<CProjectItemList*>(lParam);
        POSITION pos = list->GetHeadPosition();
        while (pos != nullptr) {
            // The list may hold other kinds of project items; dynamic_cast gives null for those
            // and they are skipped. GetNext has already moved pos on, so the continue cannot loop
            // for ever.
            auto* item = dynamic_cast<CProjectItemAction*>(list->GetNext(pos));
            if (item == nullptr)
                continue;
            CString t[6];
            BYTE secure = 0;
            // Starts at -1, which is no valid row, so a call that left the row unset would show up
            // in the comparison.
            int row = -1;
            item->GetFormB(t[0], t[1], t[2], t[3], t[4], t[5], secure, row);
            // BYTE secure widens to int without loss, whereas IsFormB's BOOL is compared with
            // FALSE because a braced list does not allow narrowing an int to bool.
            items.push_back({item->IsFormB() != FALSE, t[0].GetString(), t[1].GetString(),
                             t[2].GetString(), t[3].GetString(), t[4].GetString(), t[5].GetString(),
                             secure, row});
        }
        return 0;
    }
};

class BroadcastingHost : public corvane::test::QuietSmartEditHost {
public:
    // The grid reaches the broadcast list through the installed host. Handing out this member lets
    // the fixture register its own properties window there.
    CBroadcastNotify* GetBroadcastNotify() override { return &broadcasts; }
    CBroadcastNotify broadcasts;
};

class PropertyWindowHost : public cc::AssignGridHost {
public:
    BOOL visible = TRUE;
    // Counts the calls that hide the window. Calls that show it change visible and leave this
    // number alone.
    int hidden = 0;
    BOOL IsPropertyWindowVisible() override { return visible; }
    void ShowPropertyWindow(BOOL show) override {
        // The new state is stored, so a later IsPropertyWindowVisible answers in line with the
        // last call.
        visible = show;
        if (!show)
            ++hidden;
    }
};

// Two grids share one owner window and the process-wide scope table, but each has its own record
// list. The fixture owns the records through those lists and frees them in TearDown.
class AssignGridTest : public corvane::test::GuiTest {
public:
    void SetUp() override {
        GuiTest::SetUp();
        // The hosts are installed before a window exists, so whatever the grids ask of them during
        // creation already reaches the test's objects.
        cc::SetSmartEditHost(&host);
        cc::SetAssignGridHost(&propertyHost);
        // Key state is shared between tests. A Shift or Ctrl left down by an earlier one would
        // change what the clicks and keys here mean.
        corvane::win::ResetKeyState();
        ASSERT_TRUE(owner.CreateEx(0, nullptr, "Owner", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 700,
                                   560, nullptr, nullptr));
        ASSERT_TRUE(properties.CreateEx(0, nullptr, "Properties", WS_OVERLAPPEDWINDOW, 0, 0, 50, 50,
                                        nullptr, nullptr));
        // The call passes no separate count; the 0 closes the list of codes.
        static const UINT codes[] = {kBroadcastActionCurrent, 0};
        host.broadcasts.RegisterCodes(&properties, codes);
        // The grids lie one above the other, with client rows 10 to 250 and 270 to 520, so a drop
        // point belongs to exactly one of them.
        OpenGrid(grid, records, CRect(10, 10, 680, 250), 1429);
        OpenGrid(other, otherRecords, CRect(10, 270, 680, 520), 1430);
        // Key events and focus changes in the tests need an active top-level window.
        owner.GetWidget()->activateWindow();
    }
    void TearDown() override {
        // The child grids go with their owner. This comes before DeleteRecords because the rows
        // refer to the records, and a live grid could still read one that had been freed.
        owner.DestroyWindow();
        properties.DestroyWindow();
        corvane::test::DeleteRecords(records);
        corvane::test::DeleteRecords(otherRecords);
        GetDSInfoClipboard().Clear();
        // A test may have left the class-method table current; the next one expects the ordinary
        // table.
        cc::UseClassMethodScopeTable(FALSE);
        // The hosts are members of the fixture, so the global pointers have to be cleared before
        // the fixture is destroyed or they would dangle.
        cc::SetAssignGridHost(nullptr);
        cc::SetSmartEditHost(nullptr);
        GuiTest::TearDown();
    }

    void OpenGrid(CAssignGridListCtrl& g, CPtrList& list, const CRect& rect, UINT id) {
        // A fatal failure in a helper ends the helper alone. This macro carries it over and leaves
        // here, so no drop target is registered for a grid that did not open.
        ASSERT_NO_FATAL_FAILURE(
            corvane::test::OpenGrid(g, owner, rect, id, {"Scope", "Name", "Value"}, 200, &list));
        g.RegisterDropTarget();
        // This sets the grid's own flag and the shared table as well, so the grid opened last
        // decides the table that is current.
        g.SetClassMethodScopes(FALSE);
    }
    // The caller gets a bare pointer and has to put it into a record list, since DeleteRecords on
    // that list is what frees it.
    static Item* MakeItem(const char* scope, const char* name, const char* value) {
        auto* item = new Item;
        item->m_strScope = scope;
        item->m_strName = name;
        item->m_strValue = value;
        return item;
    }
    void Load(std::vector<Item*> items) {
        // The list stores untyped pointers. Converting to CObject* first fixes which base address
        // goes in, and readers have to cast back through the same type.
        for (Item* item : items)
            records.AddTail(static_cast<CObject*>(item));
        // Appending to the list does not touch the window; FillRows builds the rows from the
        // records.
        grid.FillRows();
    }
    static std::vector<std::string> Column(CAssignGridListCtrl& g, int column) {
        std::vector<std::string> cells;
        for (int i = 0; i < g.GetItemCount(); ++i)
            cells.emplace_back(g.GetItemText(i, column).GetString());
        return cells;
    }
    // A text dragged from another program over the grid and dropped: whether the move over
    // the grid was accepted and whether the drop was.
    std::pair<bool, bool> DropText(const QString& text) {
        // The events go to the client widget, the surface that receives drags, with positions in
        // its coordinates.
        QWidget* surface = grid.GetClientWidget();
        // The Qt events keep just a pointer to the data. A local is enough because sendEvent
        // returns after the event has been handled.
        QMimeData data;
        data.setText(text);
        const QPoint at(40, 40);
        // The sequence is enter, move, drop, as Qt delivers a drag, so state the grid sets up on
        // entering exists when the move is judged.
        QDragEnterEvent enter(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(surface, &enter);
        QDragMoveEvent move(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(surface, &move);
        // Acceptance alone is not enough: the offered action has to remain a copy, as a move would
        // ask the source program to remove its text.
        const bool moveAccepted = move.isAccepted() && move.dropAction() == Qt::CopyAction;
        // The drop is sent even when the move was refused, so the drop handler's own refusal is
        // tested too.
        QDropEvent drop(QPointF(at), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(surface, &drop);
        return {moveAccepted, drop.isAccepted()};
    }

    // Members are destroyed in reverse order, so the hosts declared first outlive the windows and
    // grids that may call them.
    BroadcastingHost host;
    PropertyWindowHost propertyHost;
    AssignGridOwner owner;
    PropertiesWindow properties;
    CAssignGridListCtrl grid;
    CAssignGridListCtrl other;
    CPtrList records;
    CPtrList otherRecords;
};

TEST_F(AssignGridTest, RowsShowScopeNameAndOneLineValue) {
    // The records cover a value with a line break, an empty scope, and a scope in lower case. The
    // cells show "1  2" with two blanks, "Default" for the empty scope, and "default" exactly as
    // stored.
    Load({MakeItem("Request", "total", "1\r\n2"), MakeItem("", "blank", ""),
          MakeItem("default", "fresh", "x")});
    EXPECT_EQ(Column(grid, 0), (std::vector<std::string>{"Request", "Default", "default"}));
    EXPECT_EQ(Column(grid, 1), (std::vector<std::string>{"total", "blank", "fresh"}));
    EXPECT_EQ(Column(grid, 2), (std::vector<std::string>{"1  2", "", "x"}));
    // The record keeps its line break, and the editor shows it again.
    EXPECT_EQ(std::string(grid.RecordAt(0)->m_strValue), "1\r\n2");
    ASSERT_TRUE(grid.BeginEdit(0, 2));
    CString shown;
    grid.m_valueEdit.GetWindowText(shown);
    EXPECT_EQ(std::string(shown), "1\r\n2");
    // FALSE discards the edit, so the record still holds "1\r\n2". Were the one-line cell text
    // written back, the break would be lost.
    grid.EndEdit(FALSE);
    EXPECT_EQ(std::string(grid.RecordAt(0)->m_strValue), "1\r\n2");

    // Every cell can be edited; the Insert command adds no row here.
    EXPECT_TRUE(grid.IsCellEditable(0, 2));
    // The column comes first here and the row second, the reverse of BeginEdit. Row -1 is accepted
    // with a valid column.
    EXPECT_TRUE(grid.IsCellEditable(2, -1));
    // Columns and rows both run from 0 to 2, so column 3 here and row 3 in the next check are just
    // outside.
    EXPECT_FALSE(grid.IsCellEditable(3, 0));
    EXPECT_FALSE(grid.IsCellEditable(1, 3));
    grid.SendMessage(WM_COMMAND, ID_EDIT_INSERT, 0);
    EXPECT_EQ(grid.GetItemCount(), 3);
}

TEST_F(AssignGridTest, EditsKeepTheOldTextWhenEmptiedAndReturnEndsThem) {
    Load({MakeItem("Request", "total", "1")});
    struct Case {
        int column;
        const char* typed;
        const char* kept;
    };
    // The cases run in order on the same record. An emptied cell falls back to the text it had,
    // "total" or "1"; the last two really change it and leave "sum" and "a\r\nb" for the steps
    // below.
    const Case cases[] = {
        {1, "", "total"},
        {2, "", "1"},
        {1, "sum", "sum"},
        {2, "a\r\nb", "a\r\nb"},
    };
    for (const Case& c : cases) {
        ASSERT_TRUE(grid.BeginEdit(0, c.column));
        // The two editors have different types. Casting one to CWnd& gives the conditional
        // expression a common type to bind to.
        CWnd& editor = c.column == 1 ? static_cast<CWnd&>(grid.m_nameEdit) : grid.m_valueEdit;
        editor.SetWindowText(c.typed);
        grid.EndEdit(TRUE);
        const Item* item = grid.RecordAt(0);
        EXPECT_EQ(std::string(c.column == 1 ? item->m_strName : item->m_strValue), c.kept)
            << c.column << " " << c.typed;
    }

    // Return ends the edit of a name and of a value alike; in the value editor Shift+Return is
    // the line break.
    ASSERT_TRUE(grid.BeginEdit(0, 1));
    QTest::keyClick(grid.m_nameEdit.GetWidget(), Qt::Key_Return);
    EXPECT_FALSE(grid.IsEditing());
    // The editor's window is destroyed when the edit ends and not merely hidden, so no handle to
    // it may be kept across edits.
    EXPECT_FALSE(::IsWindow(grid.m_nameEdit.GetSafeHwnd()));
    ASSERT_TRUE(grid.BeginEdit(0, 2));
    // Puts the caret at the start with nothing selected, so the line break is inserted and does
    // not replace the value.
    grid.m_valueEdit.SetSel(0, 0);
    QTest::keyClick(grid.m_valueEdit.GetWidget(), Qt::Key_Return, Qt::ShiftModifier);
    EXPECT_TRUE(grid.IsEditing());
    // Escape leaves the value as it was.
    QTest::keyClick(grid.m_valueEdit.GetWidget(), Qt::Key_Escape);
    EXPECT_FALSE(grid.IsEditing());
    EXPECT_EQ(std::string(grid.RecordAt(0)->m_strValue), "a\r\nb");
    ASSERT_TRUE(grid.BeginEdit(0, 2));
    // No selection is made first, yet the result is exactly "30" and nothing of "a\r\nb" remains:
    // typing into a freshly opened value editor replaces the old text.
    QTest::keyClicks(grid.m_valueEdit.GetWidget(), "30");
    QTest::keyClick(grid.m_valueEdit.GetWidget(), Qt::Key_Return);
    EXPECT_FALSE(grid.IsEditing());
    EXPECT_EQ(std::string(grid.RecordAt(0)->m_strValue), "30");
    // The commit has to reach both places, the record and the visible cell.
    EXPECT_EQ(std::string(grid.GetItemText(0, 2)), "30");
}

TEST_F(AssignGridTest, ScopeComboOffersTheCurrentTableOfEveryGrid) {
    Load({MakeItem("Request", "total", "1")});
    // Reads the combo as the running edit has filled it, so it is called between BeginEdit and
    // EndEdit.
    const auto offered = [this] {
        std::vector<std::string> texts;
        for (int i = 0; i < grid.m_combo.GetCount(); ++i) {
            CString text;
            grid.m_combo.GetLBText(i, text);
            texts.emplace_back(text.GetString());
        }
        return texts;
    };
    ASSERT_TRUE(grid.BeginEdit(0, 0));
    EXPECT_EQ(grid.m_dwComboStyle, cc::kGridComboDropDown);
    EXPECT_EQ(offered(), (std::vector<std::string>{"Default", "Request", "User", "Cookie",
                                                   "Application", "Domain", "System"}));
    grid.EndEdit(FALSE);
    // The other grid's choice decides for this one too.
    other.SetClassMethodScopes(TRUE);
    // This grid's own flag is still FALSE, although the list below has Method and Instance: the
    // offer comes from the shared table and not from the flag.
    EXPECT_FALSE(grid.m_bClassMethod);
    ASSERT_TRUE(grid.BeginEdit(0, 0));
    EXPECT_EQ(offered(),
              (std::vector<std::string>{"Default", "Method", "Instance", "Request", "User",
                                        "Cookie", "Application", "Domain", "System"}));
    grid.EndEdit(FALSE);
    // A stored scope longer than the editors' limits comes back whole.
    const std::string longScope(200, 's');
    // The record and the cell are both set by hand because FillRows is not run again.
    grid.RecordAt(0)->m_strScope = longScope.c_str();
    grid.SetItemText(0, 0, longScope.c_str());
    ASSERT_TRUE(grid.BeginEdit(0, 0));
    // A commit without typing has to keep the stored 200 characters, even if the editor could not
    // hold that many.
    grid.EndEdit(TRUE);
    EXPECT_EQ(std::string(grid.RecordAt(0)->m_strScope), longScope);
    // A typed scope lands in the record.
    ASSERT_TRUE(grid.BeginEdit(0, 0));
    // "Session" is in neither scope table. Typing it is allowed, while a drop that names it is
    // refused, as the drop test shows.
    grid.m_combo.SetWindowText("Session");
    grid.EndEdit(TRUE);
    EXPECT_EQ(std::string(grid.RecordAt(0)->m_strScope), "Session");
    EXPECT_EQ(std::string(grid.GetItemText(0, 0)), "Session");
}

TEST_F(AssignGridTest, DroppedTextAddsAnAssignment) {
    struct Case {
        const char* text;
        bool accepted;
        const char* scope;
        const char* name;
        const char* value;
        // Whether the value editor is expected to be open once the drop has been handled.
        bool valueEdited;
    };
    // The tag around the attributes is optional, and attribute names match in either case. A
    // missing scope becomes "Default", and a given one keeps its spelling, as "request" does.
    // Refused are a text without NAME, a quote that is not closed, and a scope the current table
    // lacks, here Session and, in an ordinary grid, Instance.
    const Case cases[] = {
        {"<@ASSIGN NAME=total VALUE=\"1 2\" SCOPE=\"User\">", true, "User", "total", "1 2", false},
        {"NAME=count", true, "Default", "count", "", false},
        {"name=\"x\" scope=request", true, "request", "x", "", false},
        {"NAME=sel VALUE=\xC2\xB4", true, "Default", "sel", "", true},
        {"VALUE=1 SCOPE=User", false, "", "", "", false},
        {"NAME=\"open", false, "", "", "", false},
        {"NAME=x SCOPE=Session", false, "", "", "", false},
        {"NAME=x SCOPE=Instance", false, "", "", "", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        const int before = grid.GetItemCount();
        properties.items.clear();
        // One text holds a character of two UTF-8 bytes, so the conversion has to be named.
        const auto [moveAccepted, dropAccepted] = DropText(QString::fromUtf8(c.text));
        EXPECT_EQ(moveAccepted, c.accepted);
        EXPECT_EQ(dropAccepted, c.accepted);
        if (!c.accepted) {
            EXPECT_EQ(grid.GetItemCount(), before);
            continue;
        }
        ASSERT_EQ(grid.GetItemCount(), before + 1);
        // New rows go to the end, so the count before the drop is also the index of the new row.
        const Item* item = grid.RecordAt(before);
        EXPECT_EQ(std::string(item->m_strScope), c.scope);
        EXPECT_EQ(std::string(item->m_strName), c.name);
        EXPECT_EQ(std::string(item->m_strValue), c.value);
        EXPECT_EQ(grid.GetSelectedCount(), 1u);
        EXPECT_EQ(grid.GetNextItem(-1, LVNI_SELECTED), before);
        ASSERT_FALSE(properties.items.empty());
        EXPECT_EQ(properties.items.back().name, c.name);
        EXPECT_EQ(grid.IsEditing() != FALSE, c.valueEdited);
        if (c.valueEdited) {
            EXPECT_EQ(grid.m_nCurrentColumn, 2);
            // A drop is refused while a cell is edited, so the editor this case opened has to
            // close before the next case starts.
            grid.EndEdit(FALSE);
        }
    }
    // A class-method grid names Instance new rows and takes the Instance scope.
    grid.SetClassMethodScopes(TRUE);
    EXPECT_EQ(DropText("NAME=a"), std::make_pair(true, true));
    EXPECT_EQ(std::string(grid.RecordAt(grid.GetItemCount() - 1)->m_strScope), "Instance");
    // The scope is compared without regard to case, so "instance" passes once the class-method
    // table is current.
    EXPECT_EQ(DropText("NAME=b SCOPE=instance"), std::make_pair(true, true));
    // No drop while a cell is edited.
    ASSERT_TRUE(grid.BeginEdit(0, 1));
    const int rows = grid.GetItemCount();
    EXPECT_FALSE(DropText("NAME=c").first);
    EXPECT_EQ(grid.GetItemCount(), rows);
}

TEST_F(AssignGridTest, RowsDraggedToAnotherGridKeepTheirScopesByTheRule) {
    // The name is stored with its quotes and arrives in the other grid as plain sid.
    Load({MakeItem("Cookie", "\"sid\"", "42"), MakeItem("Application", "hits", "1"),
          MakeItem("User", "who", "a\r\nb")});
    other.SetClassMethodScopes(TRUE);
    SelectRows(grid, {0, 1, 2});
    // Set back to 0 so that the count below covers the drop alone: three rows arriving together
    // make one change.
    owner.modified = 0;
    CRect client;
    other.GetClientRect(&client);
    // A point near the lower edge lies in the empty part of the target grid. The press starts on
    // row 1, which belongs to the selection, so the three rows travel together.
    DragRowTo(grid, 1, 1, other, CPoint(40, client.bottom - 10));
    ASSERT_TRUE(WaitFor([&] { return other.GetItemCount() == 3; }));
    // The receiving grid applies the scope rule: Cookie and User are kept, and Application becomes
    // Instance because the target holds class-method scopes.
    EXPECT_EQ(Column(other, 0), (std::vector<std::string>{"Cookie", "Instance", "User"}));
    EXPECT_EQ(Column(other, 1), (std::vector<std::string>{"sid", "hits", "who"}));
    EXPECT_EQ(std::string(other.RecordAt(2)->m_strValue), "a\r\nb");
    EXPECT_EQ(other.GetSelectedCount(), 3u);
    EXPECT_EQ(owner.modified, 1);
    EXPECT_EQ(GetDSInfoClipboard().m_content, TDSInfoClipboard::Content::kAssignmentRows);
    // The source keeps its rows.
    EXPECT_EQ(grid.GetItemCount(), 3);

    // Two rows of the same name and scope both travel.
    grid.m_bClassMethod = FALSE;
    SelectRows(grid, {1});
    auto* clipboard = static_cast<TDSInfoClipboard*>(grid.PrepareDragData(CPoint(0, 0), 0));
    ASSERT_NE(clipboard, nullptr);
    // The drag carries the stored scope as it is; turning it into another one is left to the grid
    // that receives it.
    EXPECT_EQ(std::string(clipboard->GetAt(0)->GetName()), "Application");
    records.AddTail(static_cast<CObject*>(MakeItem("Application", "hits", "2")));
    grid.FillRows();
    SelectRows(grid, {1, 3});
    clipboard = static_cast<TDSInfoClipboard*>(grid.PrepareDragData(CPoint(0, 0), 0));
    ASSERT_NE(clipboard, nullptr);
    // Rows of one scope share an entry. The second "hits" is added to it as a column of its own
    // and not dropped as a duplicate, so the entry has two.
    EXPECT_EQ(clipboard->GetAt(0)->m_lstColumns.GetCount(), 2);
}

TEST_F(AssignGridTest, OnlyAssignmentRowsAndVariablesAreTaken) {
    // Variables (drag-data word 8) are welcome while dragging; anything else is not.
    EXPECT_EQ(grid.SendMessage(WM_DRAGDROP_ENTER, cc::kDragDataVariables, 0), 1);
    // The reply is 1 when the drag is welcome and 0 when it is not.
    for (WPARAM word : {0, 0x80, 4})
        EXPECT_EQ(grid.SendMessage(WM_DRAGDROP_ENTER, word, 0), 0) << word;
    // Ends the simulated drag, so nothing from the enter messages carries over into the drops
    // below.
    grid.SendMessage(WM_DRAGDROP_LEAVE, 0, 0);

    struct Case {
        TDSInfoClipboard::Content content;
        UINT message;
        // For assignment rows this name is the scope of the dropped variable; for the other
        // contents it is just the source's table name.
        const char* table;
        int rows;
    };
    // Content decides and not the message: catalogue columns and expression rows add nothing, and
    // assignment rows are taken by either message. The row dropped as "Request" ends up with the
    // scope "Default", by the rule for dropped rows.
    const Case cases[] = {
        {TDSInfoClipboard::Content::kCatalogColumns, WM_DRAGDROP_DATA, "people", 0},
        {TDSInfoClipboard::Content::kCatalogColumns, WM_ASSIGN_DROPDATA, "people", 0},
        {TDSInfoClipboard::Content::kExpressionRows, WM_ASSIGN_DROPDATA, "ExpressionInfo", 0},
        // A class-file variable with its scope, as the instance-variable tree gives it.
        {TDSInfoClipboard::Content::kAssignmentRows, WM_ASSIGN_DROPDATA, "Request", 1},
        {TDSInfoClipboard::Content::kAssignmentRows, WM_DRAGDROP_DATA, "Cookie", 1},
    };
    int expected = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.table);
        TDSInfoClipboard& clipboard = GetDSInfoClipboard();
        // The clipboard is one shared object, so it is emptied before each case or the columns
        // would pile up.
        clipboard.Clear();
        clipboard.m_content = c.content;
        CTableInfo table;
        table.SetName(c.table);
        CColumnInfo column;
        column.SetColumnName("name");
        column.SetTableName(c.table);
        column.SetValue("v");
        clipboard.AddColumn(&table, &column, static_cast<CTableInfo*>(nullptr));
        owner.modified = 0;
        corvane::test::PostDrop(grid, clipboard, corvane::test::ScreenPointOf(grid, CPoint(20, 20)),
                                c.message);
        // Rows stay in the grid between cases, so the expected count is a running total: 0, 0, 0,
        // 1, 2.
        expected += c.rows;
        EXPECT_EQ(grid.GetItemCount(), expected);
        EXPECT_EQ(records.GetCount(), expected);
        EXPECT_EQ(owner.modified, c.rows);
        // No modal window about data sources or tables either (scripting would fail).
    }
    // The second drop landed on the first row, before it.
    EXPECT_EQ(Column(grid, 0), (std::vector<std::string>{"Cookie", "Default"}));

    // A drop the owners refuse changes nothing.
    owner.allowChanges = 0;
    // The clipboard still holds the Cookie row that was accepted a moment ago, so the owner's
    // refusal is the one difference.
    PostMessageToAncestors(grid.GetSafeHwnd(), WM_ASSIGN_DROPDATA, 0,
                           reinterpret_cast<LPARAM>(&GetDSInfoClipboard()));
    // The message was posted and has to be handled before the check. There is no change to wait
    // for, so the event loop simply runs for a moment.
    QTest::qWait(5);
    EXPECT_EQ(grid.GetItemCount(), 2);
}

TEST_F(AssignGridTest, TheSelectedAssignmentIsAnnounced) {
    Load({MakeItem("Request", "total", "1"), MakeItem("Cookie", "sid", "42")});
    Item* cookie = grid.RecordAt(1);
    // The attributes are set on the record directly and the cells are not refreshed, so the
    // announcement has to take them from the record.
    cookie->m_strCookieExpiry = "+1d";
    cookie->m_strCookiePath = "/app";
    cookie->m_strCookieDomain = "example.test";
    cookie->m_bCookieSecure = 1;

    properties.items.clear();
    SelectRows(grid, {1});
    ASSERT_FALSE(properties.items.empty());
    const Announced& c = properties.items.back();
    EXPECT_TRUE(c.cookie);
    EXPECT_EQ(c.name, "sid");
    EXPECT_EQ(c.value, "42");
    EXPECT_EQ(c.scope, "Cookie");
    EXPECT_EQ(c.expiry, "+1d");
    EXPECT_EQ(c.path, "/app");
    EXPECT_EQ(c.domain, "example.test");
    EXPECT_EQ(c.secure, 1);
    EXPECT_EQ(c.row, 1);

    properties.items.clear();
    SelectRows(grid, {0});
    ASSERT_FALSE(properties.items.empty());
    EXPECT_FALSE(properties.items.back().cookie);
    EXPECT_EQ(properties.items.back().scope, "Request");
    EXPECT_EQ(properties.items.back().row, 0);
    // A committed edit announces the row anew.
    properties.items.clear();
    ASSERT_TRUE(grid.BeginEdit(0, 2));
    grid.m_valueEdit.SetWindowText("7");
    grid.EndEdit(TRUE);
    ASSERT_FALSE(properties.items.empty());
    EXPECT_EQ(properties.items.back().value, "7");

    // Two rows selected: the property window goes when it is shown.
    propertyHost.visible = TRUE;
    propertyHost.hidden = 0;
    // Row 0 is still selected, so this adds a second row to the selection. One hide call is
    // expected.
    grid.SetRowSelected(1, TRUE);
    EXPECT_EQ(propertyHost.hidden, 1);
    EXPECT_FALSE(propertyHost.visible);

    // The properties window's own list takes a copy it then owns, with the class-method flag.
    grid.SetClassMethodScopes(TRUE);
    CProjectItemList list;
    // Two rows are selected at this point, yet one item is appended, and it describes row 0.
    grid.AppendSelectedItem(list);
    ASSERT_EQ(list.GetCount(), 1);
    // The list holds bare pointers and does not free them, so the test takes the copy over and
    // releases it.
    std::unique_ptr<CProjectItemAction> item(dynamic_cast<CProjectItemAction*>(list.GetHead()));
    ASSERT_NE(item, nullptr);
    EXPECT_TRUE(item->m_bClassMethod);
    CString name, value, scope;
    int row = -1;
    item->GetFormA(name, value, scope, row);
    EXPECT_EQ(std::string(name), "total");
    EXPECT_EQ(row, 0);
}

TEST_F(AssignGridTest, NewAssignmentsOpenTheirName) {
    // An empty name opens the name cell, column 1, for typing at once.
    grid.AddNewAssignment("");
    ASSERT_EQ(grid.GetItemCount(), 1);
    EXPECT_EQ(std::string(grid.RecordAt(0)->m_strScope), "Default");
    EXPECT_TRUE(grid.IsEditing());
    EXPECT_EQ(grid.m_nCurrentColumn, 1);
    grid.m_nameEdit.SetWindowText("typed");
    // The switch happens while the first row's name is still being edited. It affects the scope of
    // the row added next, which becomes Instance.
    grid.SetClassMethodScopes(TRUE);
    grid.AddNewAssignment("counter");
    ASSERT_EQ(grid.GetItemCount(), 2);
    // The running edit was committed first.
    EXPECT_EQ(std::string(grid.RecordAt(0)->m_strName), "typed");
    EXPECT_EQ(std::string(grid.RecordAt(1)->m_strName), "counter");
    EXPECT_EQ(std::string(grid.RecordAt(1)->m_strScope), "Instance");
    EXPECT_EQ(grid.m_nCurrentRow, 1);
    EXPECT_EQ(grid.GetNextItem(-1, LVNI_SELECTED), 1);

    // Without a record list nothing happens.
    CAssignGridListCtrl lone;
    // This grid has neither a window nor a record list. Both calls have to return without touching
    // either, and getting past them is the check.
    lone.AddNewAssignment("x");
    lone.AddAssignment("x", "", "");
}

TEST_F(AssignGridTest, DeleteDeletesTextWhileEditingAndTheMenuIsTheOwners) {
    Load({MakeItem("Request", "total", "1"), MakeItem("User", "who", "2")});
    SelectRows(grid, {0});
    ASSERT_TRUE(grid.BeginEdit(0, 1));
    // Selects the first character, so the command turns "total" into "otal" and leaves the row
    // alone.
    grid.m_nameEdit.SetSel(0, 1);
    grid.SendMessage(WM_COMMAND, ID_EDIT_CLEAR, 0);
    CString text;
    grid.m_nameEdit.GetWindowText(text);
    EXPECT_EQ(std::string(text), "otal");
    // No selection: the character after the caret.
    grid.m_nameEdit.SetSel(3, 3);
    // The caret stands after the third character of "otal", so the "l" behind it goes and "ota" is
    // left.
    grid.SendMessage(WM_COMMAND, ID_EDIT_CLEAR, 0);
    grid.m_nameEdit.GetWindowText(text);
    EXPECT_EQ(std::string(text), "ota");
    EXPECT_EQ(grid.GetItemCount(), 2);
    grid.EndEdit(TRUE);
    EXPECT_EQ(std::string(grid.RecordAt(0)->m_strName), "ota");

    // With no editor open the rows go (after the question).
    grid.SetFocus();
    SelectRows(grid, {1});
    // The expected answer has to be registered beforehand, because the command does not return
    // until the question has been answered.
    corvane::modal::ExpectMessageBox("delete", IDYES);
    grid.SendMessage(WM_COMMAND, ID_EDIT_CLEAR, 0);
    EXPECT_EQ(grid.GetItemCount(), 1);
    EXPECT_EQ(records.GetCount(), 1);

    grid.SendMessage(WM_CONTEXTMENU, reinterpret_cast<WPARAM>(grid.GetSafeHwnd()),
                     MAKELPARAM(-1, -1));
    // The grid opens no menu of its own; the request reaches the owner once, with its coordinates
    // unchanged.
    ASSERT_EQ(owner.menus.size(), 1u);
    EXPECT_EQ(owner.menus[0], CPoint(-1, -1));
}

TEST_F(AssignGridTest, TheDropTargetGoesWithTheWindow) {
    ASSERT_NE(grid.m_pDropTarget, nullptr);
    // The handle is saved first, as GetSafeHwnd gives null once the window is gone and the
    // registration could no longer be looked up.
    const HWND window = grid.GetSafeHwnd();
    EXPECT_EQ(corvane::ole::TargetOf(window), grid.m_pDropTarget);
    grid.DestroyWindow();
    // Both ends have to be cleared: the grid's pointer and the entry kept under the window handle.
    // Either one left over would refer to a target that has gone.
    EXPECT_EQ(grid.m_pDropTarget, nullptr);
    EXPECT_EQ(corvane::ole::TargetOf(window), nullptr);
}

}  // namespace
