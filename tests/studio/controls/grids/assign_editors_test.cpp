// The assignment grid's name and value editors: where the value editor goes, the scope$name
// paste, and the editors in a real grid driven with keys: what they report up the window chain,
// the name's length limit and the value's line breaks.

#include "studio/controls/grids/assign_editors.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QTest>
#include <memory>
#include <string>
#include <vector>

#include "platform/gui_test_env.h"
#include "platform/win32/keyboard.h"
#include "studio/controls/controls_test_support.h"
#include "studio/controls/grid_test_support.h"
#include "studio/controls/grids/assign_grid.h"
#include "support/clipboard_text.h"

namespace {

namespace cc = corvane::controls;
using Item = CAssignGridListCtrl::CAssignItem;

// ---- Rules ------------------------------------------------------------------------------

TEST(AssignEditorRules, ValueEditorGrowsToFiveRowsInsideTheClient) {
    struct Case {
        const char* name;
        CRect cell;
        CRect client;
        CRect expected;
    };
    // The full height is five times the cell's. A cell 20 high at 20..40 gives an editor at
    // 20..120; at 260..280 the same 100 would end at 360, past the client's 300, so the editor
    // shifts up to 200..300. Left and right stay those of the cell.
    const Case cases[] = {
        {"room below", CRect(10, 20, 110, 40), CRect(0, 0, 300, 300), CRect(10, 20, 110, 120)},
        {"last row moves up", CRect(10, 260, 110, 280), CRect(0, 0, 300, 300),
         CRect(10, 200, 110, 300)},
        {"short client: no taller than it", CRect(10, 40, 110, 60), CRect(0, 0, 300, 50),
         CRect(10, 0, 110, 70)},
        {"never above the top", CRect(0, 30, 50, 50), CRect(0, 20, 100, 90), CRect(0, 20, 50, 110)},
    };
    for (const Case& c : cases) {
        const CRect got = cc::ValueEditorRect(c.cell, c.client);
        EXPECT_EQ(got, c.expected) << c.name;
    }
}

TEST(AssignEditorRules, ScopedNames) {
    struct Case {
        const char* text;
        bool split;
        const char* scope;
        const char* name;
    };
    // The split falls at the first "$", and the name keeps that sign: "a$b$c" gives "a" and
    // "$b$c". A leading "$" still counts as a split, with an empty scope.
    const Case cases[] = {
        {"Request$total", true, "Request", "$total"},
        {"$total", true, "", "$total"},
        {"a$b$c", true, "a", "$b$c"},
        {"total", false, "", ""},
    };
    for (const Case& c : cases) {
        // Fresh strings for each case, so the empty results expected for "total" cannot be
        // confused with what "a$b$c" left behind.
        CString scope, name;
        EXPECT_EQ(cc::SplitScopedName(c.text, scope, name), c.split) << c.text;
        EXPECT_EQ(std::string(scope), c.scope) << c.text;
        EXPECT_EQ(std::string(name), c.name) << c.text;
    }
}

// ---- The editors in a grid --------------------------------------------------------------

std::string TextOf(CWnd& wnd) {
    CString text;
    wnd.GetWindowText(text);
    // Built from pointer and length, so the result has exactly the characters the CString holds.
    return std::string(text.GetString(), static_cast<size_t>(text.GetLength()));
}

// Counts the changes and the ended edits that reach it.
class AssignEditorsOwner : public corvane::test::ChangeOwner {
public:
    // Tests set this back to 0 just before the step they measure, so that reports from earlier
    // steps don't count.
    int editsDone = 0;

protected:
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override {
        // Only the edit-done message stops here. The rest goes on to ChangeOwner, which keeps the
        // modified count the tests read.
        if (message != WM_ASSIGN_EDITDONE)
            return ChangeOwner::WindowProc(message, wParam, lParam);
        ++editsDone;
        return 0;
    }
};

// Opens a grid with the columns Scope (0), Name (1) and Value (2) over two records, "first" and
// "second", both with scope "Request" and value "v". The grid works on the fixture's own record
// list, so a test can change a record and see what a commit wrote to it.
class AssignEditorsTest : public corvane::test::GuiTest {
public:
    void SetUp() override {
        GuiTest::SetUp();
        cc::SetSmartEditHost(&host);
        corvane::win::ResetKeyState();
        QGuiApplication::clipboard()->clear();
        ASSERT_TRUE(owner.CreateEx(0, nullptr, "Owner", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 600,
                                   400, nullptr, nullptr));
        // A failed ASSERT inside OpenGrid only returns from OpenGrid; the wrapper makes SetUp stop
        // as well instead of filling a grid that did not open.
        ASSERT_NO_FATAL_FAILURE(corvane::test::OpenGrid(grid, owner, CRect(10, 10, 560, 200), 1429,
                                                        {"Scope", "Name", "Value"}, 150, &records));
        grid.SetClassMethodScopes(FALSE);
        for (const char* name : {"first", "second"}) {
            auto* item = new Item;
            item->m_strScope = "Request";
            item->m_strName = name;
            item->m_strValue = "v";
            // The list stores untyped pointers, so the item goes in as a CObject pointer, the type
            // it must be read back as. TearDown deletes the items.
            records.AddTail(static_cast<CObject*>(item));
        }
        // The list was still empty when OpenGrid attached it, so the rows are made only now.
        grid.FillRows();
        owner.GetWidget()->activateWindow();
    }
    void TearDown() override {
        // The window goes first, while the records and the host it uses still exist; only then are
        // the records deleted and the host unregistered.
        owner.DestroyWindow();
        corvane::test::DeleteRecords(records);
        cc::SetSmartEditHost(nullptr);
        GuiTest::TearDown();
    }
    Item* Record(int row) { return grid.RecordAt(row); }

    corvane::test::QuietSmartEditHost host;
    AssignEditorsOwner owner;
    CAssignGridListCtrl grid;
    CPtrList records;
};

TEST_F(AssignEditorsTest, NameEditorReportsEachChangeButNotTheShownName) {
    ASSERT_TRUE(grid.BeginEdit(0, 1));
    ASSERT_TRUE(::IsWindow(grid.m_nameEdit.GetSafeHwnd()));
    EXPECT_EQ(grid.m_nameEdit.GetDlgCtrlID(), static_cast<int>(cc::kAssignNameEditId));
    EXPECT_EQ(TextOf(grid.m_nameEdit), "first");
    EXPECT_EQ(owner.modified, 0);
    QWidget* w = grid.m_nameEdit.GetWidget();
    // The caret goes behind the five letters of "first", so the X is appended and the Backspace
    // removes just that letter.
    grid.m_nameEdit.SetSel(5, 5);
    QTest::keyClick(w, Qt::Key_X);
    EXPECT_EQ(owner.modified, 1);
    // Back to the text it opened with: a change all the same.
    QTest::keyClick(w, Qt::Key_Backspace);
    EXPECT_EQ(owner.modified, 2);
    EXPECT_EQ(TextOf(grid.m_nameEdit), "first");

    // Losing the focus with a name ends the edit for the owners; an empty name does not.
    owner.editsDone = 0;
    owner.SetFocus();
    // Polls, because the report may arrive after SetFocus has returned.
    EXPECT_TRUE(corvane::test::WaitFor([&] { return owner.editsDone == 1; }));
    // The editor is still open after losing the focus, so the same one is used again for the empty
    // name.
    grid.m_nameEdit.SetFocus();
    grid.m_nameEdit.SetWindowText("");
    owner.editsDone = 0;
    owner.SetFocus();
    // A report that must not come cannot be waited for; the fixed pause gives a wrong one time to
    // arrive.
    QTest::qWait(20);
    EXPECT_EQ(owner.editsDone, 0);
}

TEST_F(AssignEditorsTest, NameLimitStopsTypingButKeepsAStoredName) {
    // The long name must survive both ways: shown whole in the editor and written back whole by
    // the commit, although nothing was typed.
    const std::string stored(300, 'n');
    Record(0)->m_strName = stored.c_str();
    ASSERT_TRUE(grid.BeginEdit(0, 1));
    EXPECT_EQ(TextOf(grid.m_nameEdit), stored);
    grid.EndEdit(TRUE);
    EXPECT_EQ(std::string(Record(0)->m_strName), stored);

    ASSERT_TRUE(grid.BeginEdit(1, 1));
    // Fills the editor exactly to the limit from code, so the single key that follows is the first
    // character too many.
    grid.m_nameEdit.SetWindowText(std::string(cc::kAssignNameLimit, 'a').c_str());
    grid.m_nameEdit.SetSel(cc::kAssignNameLimit, cc::kAssignNameLimit);
    QTest::keyClick(grid.m_nameEdit.GetWidget(), Qt::Key_B);
    EXPECT_EQ(TextOf(grid.m_nameEdit), std::string(cc::kAssignNameLimit, 'a'));
}

TEST_F(AssignEditorsTest, PastingScopeAndNameFillsBothCells) {
    struct Case {
        const char* clipboard;
        const char* scope;
        const char* editor;
    };
    const Case cases[] = {
        {"User$total", "User", "$total"},
        {"$count", "", "$count"},
        // Without "$" the text is pasted over the selection as usual.
        {"plain", "Request", "plain"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.clipboard);
        // Each round changes the scope, so it is put back first: after "$count" it is empty, and
        // "plain" could not show that it leaves "Request" alone.
        Record(1)->m_strScope = "Request";
        // Writing to the record does not change the shown cell, so the cell text is set too.
        grid.SetItemText(1, 0, "Request");
        ASSERT_TRUE(grid.BeginEdit(1, 1));
        // Everything is selected, so "plain" replaces the "$count" committed by the round before
        // instead of being added to it.
        grid.m_nameEdit.SetSel(0, -1);
        corvane::test::PutClipboard(c.clipboard);
        grid.m_nameEdit.SendMessage(WM_COMMAND, 57637, 0);
        EXPECT_EQ(TextOf(grid.m_nameEdit), c.editor);
        EXPECT_EQ(std::string(grid.GetItemText(1, 0)), c.scope);
        // The scope is in the record as soon as the paste is done, before EndEdit; the name is
        // checked there only after the commit.
        EXPECT_EQ(std::string(Record(1)->m_strScope), c.scope);
        // The user's clipboard is left as it was.
        EXPECT_EQ(corvane::test::ClipboardText(), c.clipboard);
        grid.EndEdit(TRUE);
        EXPECT_EQ(std::string(Record(1)->m_strName), c.editor);
    }
}

TEST_F(AssignEditorsTest, ValueEditorTakesLineBreaksAndStaysInsideTheGrid) {
    ASSERT_TRUE(grid.BeginEdit(1, 2));
    ASSERT_TRUE(::IsWindow(grid.m_valueEdit.GetSafeHwnd()));
    EXPECT_EQ(grid.m_valueEdit.GetDlgCtrlID(), static_cast<int>(cc::kAssignValueEditId));
    EXPECT_NE(grid.m_valueEdit.GetStyle() & ES_MULTILINE, 0u);
    // Showing the value is no change.
    EXPECT_EQ(owner.modified, 0);
    CRect cell;
    ASSERT_TRUE(grid.GetCellRect(&cell, 1, 2));
    CRect place;
    grid.m_valueEdit.GetWindowRect(&place);
    // GetWindowRect gives screen coordinates, while the cell is in the grid's client coordinates.
    grid.ScreenToClient(&place);
    EXPECT_EQ(place.top, cell.top);
    EXPECT_EQ(place.Height(), cell.Height() * 5);
    // The editor is one pixel wider than the cell on either side.
    EXPECT_EQ(place.left, cell.left - 1);
    EXPECT_EQ(place.right, cell.right + 1);

    // Shift+Return types the line break; Return ends the edit and leaves no line break of its
    // own in the value.
    QWidget* w = grid.m_valueEdit.GetWidget();
    grid.m_valueEdit.SetSel(1, 1);
    QTest::keyClick(w, Qt::Key_Return, Qt::ShiftModifier);
    QTest::keyClick(w, Qt::Key_W);
    EXPECT_TRUE(grid.IsEditing());
    // A lower bound: the line break and the W are at least two changes, and how many reports the
    // break makes is left open.
    EXPECT_GE(owner.modified, 2);
    EXPECT_EQ(TextOf(grid.m_valueEdit), "v\r\nw");
    QTest::keyClick(w, Qt::Key_Return);
    EXPECT_FALSE(grid.IsEditing());
    EXPECT_FALSE(::IsWindow(grid.m_valueEdit.GetSafeHwnd()));
    EXPECT_EQ(std::string(Record(1)->m_strValue), "v\r\nw");
    // The cell shows the carriage return and the line feed as one space each, hence two between
    // the letters.
    EXPECT_EQ(std::string(grid.GetItemText(1, 2)), "v  w");

    // In the last row of a short grid the editor grows upward.
    grid.MoveWindow(10, 10, 550, 90, TRUE);
    QTest::qWait(5);
    ASSERT_TRUE(grid.BeginEdit(1, 2));
    CRect client;
    grid.GetClientRect(&client);
    grid.m_valueEdit.GetWindowRect(&place);
    grid.ScreenToClient(&place);
    EXPECT_LE(place.bottom, client.bottom);
    EXPECT_GE(place.top, client.top);
    // Read again after the resize; a top strictly above the cell's shows that the editor moved up
    // and did not just shrink.
    ASSERT_TRUE(grid.GetCellRect(&cell, 1, 2));
    EXPECT_LT(place.top, cell.top);
}

// Overwrite mode moves the caret to the next line on Return where a line follows: in a cell
// that would keep the key from the grid.
class OverwriteHost : public corvane::test::QuietSmartEditHost {
public:
    BOOL GetInsertMode() override { return FALSE; }
};

TEST_F(AssignEditorsTest, ReturnEndsTheValueEditInOverwriteModeToo) {
    OverwriteHost overwrite;
    cc::SetSmartEditHost(&overwrite);
    // Two lines, so that a line follows the caret when Return is pressed.
    Record(0)->m_strValue = "a\r\nb";
    ASSERT_TRUE(grid.BeginEdit(0, 2));
    QWidget* w = grid.m_valueEdit.GetWidget();
    grid.m_valueEdit.SetSel(0, 0);
    QTest::keyClick(w, Qt::Key_X);
    QTest::keyClick(w, Qt::Key_Return);
    EXPECT_FALSE(grid.IsEditing());
    // The X replaced the "a"; inserting would have given "xa". The single line break shows that
    // Return added none.
    EXPECT_EQ(std::string(Record(0)->m_strValue), "x\r\nb");
    // Puts the fixture's host back before the local one goes out of scope.
    cc::SetSmartEditHost(&host);
}

}  // namespace
