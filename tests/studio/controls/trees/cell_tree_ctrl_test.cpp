// The tree with in-place cells: the window-free rules (part texts, cell geometry, the Tab walk)
// and a real tree in a parent window: cells, parts and choices, editors opened by clicks and
// Tab, every change reaching the parent, and input that must never lose the edit.

#include "studio/controls/controls_test_support.h"
#include "studio/controls/trees/tree_ctrl_dlx.h"

#include <gtest/gtest.h>

#include <QTest>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "platform/afx/edit_ctrl.h"
#include "platform/gui_test_env.h"
#include "platform/win32/keyboard.h"
#include "platform/win32/message_box.h"
#include "platform/win32/messages.h"
#include "platform/win32/modal_service.h"
#include "platform/win32/system_metrics.h"
#include "support/cstring_text.h"
#include "support/clipboard_text.h"

namespace {

namespace cc = corvane::controls;
using corvane::test::ClickAt;
using corvane::test::GuiTest;
using corvane::test::Str;

// ---- Window-free rules ------------------------------------------------------------------

TEST(CellTreeRulesTest, PartTextsSplitOnlyWhereTwoPartsAreShown) {
    // The two parts of a cell share one column text, parted by exactly five blanks. Only the first
    // run of five splits: "a     b     c" gives "a" and "b     c", and of six blanks the sixth
    // stays with the second part as " def".
    struct Case {
        const char* text;
        bool twoParts;
        const char* first;
        const char* second;
    };
    const Case cases[] = {
        {"abc     def", true, "abc", "def"},
        {"abc", true, "abc", ""},
        {"a     b     c", true, "a", "b     c"},
        {"     y", true, "", "y"},
        {"abc      def", true, "abc", " def"},
        // A one-part cell's text is one text, blanks and all.
        {"abc     def", false, "abc     def", ""},
        {"", false, "", ""},
    };
    for (const Case& c : cases) {
        // Both outputs start filled, so a split that leaves one of them untouched shows up as
        // "stale" where an empty text is expected.
        CString first = "stale";
        CString second = "stale";
        cc::SplitCellText(c.text, c.twoParts, first, second);
        EXPECT_EQ(Str(first), c.first) << c.text << " two=" << c.twoParts;
        EXPECT_EQ(Str(second), c.second) << c.text << " two=" << c.twoParts;
    }
    // The five blanks are left out only when the second text is empty. With an empty first text
    // they stay, as "     y" could otherwise not be told from a first part "y" when it is split
    // again.
    EXPECT_EQ(Str(cc::JoinCellTexts("x", "")), "x");
    EXPECT_EQ(Str(cc::JoinCellTexts("", "y")), "     y");
    EXPECT_EQ(Str(cc::JoinCellTexts("abc", "def")), "abc     def");

    struct Shown {
        const char* shown;
        const char* first;
        const char* second;
        bool same;
    };
    // The shown text must equal the joined pair to the last character: four blanks in place of
    // five, one changed letter or a trailing blank already make it a different text.
    const Shown shown[] = {
        {"abc     def", "abc", "def", true},
        {"abc", "abc", "", true},
        {"     y", "", "y", true},
        {"", "", "", true},
        {"abc     def", "abc", "", false},
        {"abc", "abc", "def", false},
        {"abc    def", "abc", "def", false},
        {"abc     deg", "abc", "def", false},
        {"abd     def", "abc", "def", false},
        {"abc     def ", "abc", "def", false},
    };
    for (const Shown& c : shown) {
        EXPECT_EQ(cc::ShowsCellTexts(c.shown, c.first, c.second), c.same)
            << c.shown << " / " << c.first << " / " << c.second;
    }
}

TEST(CellTreeRulesTest, CellGeometry) {
    // The split is the left edge plus a percentage of the width, rounded down: 100 to 201 is 101
    // wide, half is 50.5, so the second part starts at 150. At 100 percent the split is the right
    // edge and the second part has no room.
    EXPECT_EQ(cc::CellPartSplitX(100, 200, 50), 150);
    EXPECT_EQ(cc::CellPartSplitX(100, 201, 50), 150);
    EXPECT_EQ(cc::CellPartSplitX(10, 110, 100), 110);

    struct RectCase {
        const char* name;
        std::vector<int> widths;
        int column;
        int scrollX;
        int clientWidth;
        CRect expected;
    };
    // A cell starts at the sum of the widths before it, less the scroll position: column 1
    // scrolled by 30 runs from 100 - 30 = 70 to 150. A width of -1 reaches to the client's right
    // edge, which scrolling does not move, so that cell grows from 200 to 240 pixels when scrolled
    // by 40.
    const RectCase rects[] = {
        {"first column", {100, 80, 60}, 0, 0, 400, CRect(0, 20, 100, 38)},
        {"after the others", {100, 80, 60}, 2, 0, 400, CRect(180, 20, 240, 38)},
        {"scrolled", {100, 80, 60}, 1, 30, 400, CRect(70, 20, 150, 38)},
        {"clipped to the client", {100, 80, 60}, 2, 0, 200, CRect(180, 20, 200, 38)},
        {"to the edge", {100, -1}, 1, 0, 300, CRect(100, 20, 300, 38)},
        {"to the edge scrolled", {100, -1}, 1, 40, 300, CRect(60, 20, 300, 38)},
    };
    for (const RectCase& c : rects) {
        const CRect got = cc::CellRectangle(c.widths, c.column, 20, 38, c.scrollX, c.clientWidth);
        EXPECT_EQ(got, c.expected) << c.name;
    }

    struct HitCase {
        int x;
        int column;
    };
    const std::vector<int> widths = {100, 80, 60};
    // Columns include their left edge and not their right one: 99 is still column 0 and 100 is
    // column 1. The widths add up to 240, so 240 itself lies on no column.
    const HitCase hits[] = {{0, 0}, {99, 0}, {100, 1}, {179, 1}, {180, 2}, {239, 2}, {240, -1}};
    for (const HitCase& c : hits)
        EXPECT_EQ(cc::ColumnAtX(widths, c.x, 400), c.column) << c.x;
    // The column of width -1 takes whatever is left of the 400 pixel client, so 350 hits it, while
    // 450 lies outside the client and hits nothing.
    EXPECT_EQ(cc::ColumnAtX({100, -1}, 350, 400), 1);
    EXPECT_EQ(cc::ColumnAtX({100, -1}, 450, 400), -1);
}

TEST(CellTreeRulesTest, TabWalksCellsThenLeavesForTheNextTabStop) {
    // Cells in walking order, row by row and then by column. Row 1 has none, so the step from row
    // 0 column 2 goes straight to row 2.
    const std::vector<cc::CellPlace> order = {{0, 1}, {0, 2}, {2, 1}};
    struct Case {
        cc::CellPlace current;
        bool backwards;
        bool found;
        std::optional<cc::CellPlace> next;
    };
    const Case cases[] = {
        {{0, 1}, false, true, cc::CellPlace{0, 2}}, {{0, 2}, false, true, cc::CellPlace{2, 1}},
        {{2, 1}, false, true, std::nullopt},        {{2, 1}, true, true, cc::CellPlace{0, 2}},
        {{0, 1}, true, true, std::nullopt},         {{1, 1}, false, false, std::nullopt},
    };
    for (const Case& c : cases) {
        // Starts as the opposite of the expected answer, so the check below passes only if
        // AdjacentCell writes the flag itself. The flag tells an end of the walk, found but
        // without a next cell, from a current cell that is not in the list at all.
        bool found = !c.found;
        EXPECT_EQ(cc::AdjacentCell(order, c.current, c.backwards, &found), c.next)
            << c.current.row << "," << c.current.column << " back=" << c.backwards;
        EXPECT_EQ(found, c.found);
    }

    struct StopCase {
        // One entry per child window in tab order, true where Tab may stop. The search starts
        // beside self, goes round the ends and never answers self; -1 means that no other child
        // can take the focus.
        std::vector<bool> eligible;
        int self;
        bool backwards;
        int next;
    };
    const StopCase stops[] = {
        {{true, false, false, true}, 1, false, 3}, {{true, false, false, true}, 1, true, 0},
        {{false, false, true}, 2, false, -1},  // only the tree itself: nowhere to go
        {{true, false, false}, 1, false, 0},   // wraps to the first child
        {{false, false, true}, 0, true, 2},    // wraps to the last child
    };
    for (const StopCase& c : stops)
        EXPECT_EQ(cc::NextTabStop(c.eligible, c.self, c.backwards), c.next) << c.self;
}

// ---- A real tree ------------------------------------------------------------------------

using corvane::test::kMetaTagDialogId;

// A parent that keeps the tree's notices in the order they arrive, so tests can check which were
// sent, how often and for which cell.
class CellTreeParent : public CWnd {
public:
    // The message number, then its wParam and lParam. For a changed cell these are the column and
    // the item handle.
    std::vector<std::pair<UINT, std::pair<WPARAM, LPARAM>>> notices;
    int Count(UINT message) const {
        int n = 0;
        for (const auto& notice : notices)
            n += notice.first == message ? 1 : 0;
        return n;
    }

protected:
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override {
        // Recorded notices are answered with 0 and go no further. The editors still open after
        // that answer to WM_TREEDLX_BEGINEDIT, so 0 does not hold an edit back.
        if (message == WM_TREEDLX_CELLCHANGED || message == WM_TREEDLX_BEGINEDIT) {
            notices.push_back({message, {wParam, lParam}});
            return 0;
        }
        if (message == WM_ACTIONEDIT_QUERY || message == WM_ACTIONMODIFIED)
            return 1;
        return CWnd::WindowProc(message, wParam, lParam);
    }
};

// Builds a parent with a three-column tree of three top-level rows and plain edits as siblings
// around it. Tests give cells to the rows they need, then drive the tree by real mouse and key
// events through the helpers below.
class CellTreeTest : public GuiTest {
public:
    void SetUp() override {
        GuiTest::SetUp();
        // The host is a member of this fixture and the tree's side keeps only its address, so it
        // is set before any editor can exist and taken back in TearDown once the windows are gone.
        cc::SetSmartEditHost(&host);
        corvane::win::ResetKeyState();
        ASSERT_TRUE(parent.CreateEx(0, nullptr, "Parent", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0,
                                    600, 400, nullptr, nullptr));
        // Siblings around the tree, in tab order: one tab stop before it; after it a window
        // that is enabled but no tab stop, a disabled and a hidden tab stop, and the one Tab
        // must reach.
        ASSERT_TRUE(before.Create(WS_CHILD | WS_VISIBLE | WS_TABSTOP | WS_BORDER,
                                  CRect(10, 330, 90, 354), &parent, 3001));
        tree = std::make_unique<CTreeCtrlDlx>();
        ASSERT_TRUE(
            tree->Create(WS_CHILD | WS_VISIBLE | WS_TABSTOP, CRect(0, 0, 500, 300), &parent, 3002));
        ASSERT_TRUE(plain.Create(WS_CHILD | WS_VISIBLE | WS_BORDER, CRect(100, 330, 180, 354),
                                 &parent, 3003));
        ASSERT_TRUE(disabled.Create(WS_CHILD | WS_VISIBLE | WS_TABSTOP | WS_BORDER | WS_DISABLED,
                                    CRect(190, 330, 270, 354), &parent, 3004));
        ASSERT_TRUE(hidden.Create(WS_CHILD | WS_TABSTOP | WS_BORDER, CRect(280, 330, 360, 354),
                                  &parent, 3005));
        ASSERT_TRUE(after.Create(WS_CHILD | WS_VISIBLE | WS_TABSTOP | WS_BORDER,
                                 CRect(370, 330, 450, 354), &parent, 3006));
        // The columns cover 0 to 120, 120 to 320 and 320 to 470 of a tree 500 pixels wide, which
        // leaves a strip at the right that belongs to no column. The positions written out in the
        // tests below rest on these widths.
        tree->InsertColumn(0, "Name", LVCFMT_LEFT, 120);
        tree->InsertColumn(1, "Value", LVCFMT_LEFT, 200);
        tree->InsertColumn(2, "Note", LVCFMT_LEFT, 150);
        for (const char* name : {"first", "second", "third"})
            rows.push_back(tree->InsertItem(name, 0, 0));
        // Qt gives keyboard focus only inside the active window, so the parent is activated before
        // the tree asks for the focus.
        parent.GetWidget()->activateWindow();
        tree->SetFocus();
    }
    void TearDown() override {
        // The order matters: the tree's window goes first, while its parent still exists, then the
        // tree object, then the parent. The smart edit host is unset last, as editors may need it
        // until their windows are gone.
        tree->DestroyWindow();
        tree.reset();
        parent.DestroyWindow();
        cc::SetSmartEditHost(nullptr);
        GuiTest::TearDown();
    }

    void Pump() { corvane::win::PumpMessages(); }
    // A point inside a cell at half its height. From zero up, dx counts from 4 pixels right of the
    // left edge; below zero it counts back from 4 pixels left of the right edge. In a cell from
    // 120 to 320, dx 0 gives 124 and dx -10 gives 306.
    CPoint CellPoint(HTREEITEM item, int column, int dx = 0) {
        CRect rect;
        EXPECT_TRUE(tree->GetCellRect(item, column, rect));
        return CPoint(dx >= 0 ? rect.left + 4 + dx : rect.right - 4 + dx, rect.CenterPoint().y);
    }
    void Click(CPoint at) {
        ClickAt(tree->GetClientWidget(), QPoint(at.x, at.y));
        Pump();
    }
    // The key goes to the given window's widget, wherever the focus is. The messages it causes are
    // handled before this returns, so the window may be closed by then: after a key that can end
    // the edit, fetch the editor from the tree again.
    void Key(CWnd* window, Qt::Key key, Qt::KeyboardModifiers mods = Qt::NoModifier) {
        QTest::keyClick(window->GetWidget(), key, mods);
        Pump();
    }
    // The window that takes keys for an editor: a combo's edit part when it has one.
    CWnd* KeyTarget(CWnd* editor) {
        // The cast gives null for text editors, and a combo that only lists its choices has no
        // edit window. In both cases the editor itself takes the keys.
        if (auto* combo = dynamic_cast<CComboInplace*>(editor);
            combo != nullptr && ::IsWindow(combo->m_pEdit->GetSafeHwnd()))
            return combo->m_pEdit;
        return editor;
    }
    void Type(CWnd* editor, const char* text) {
        QTest::keyClicks(KeyTarget(editor)->GetWidget(), text);
        Pump();
    }
    // The two part texts as the cell gives them, in contrast to Shown, which reads the one joined
    // text of the column. Tests compare both, since the parts cannot always be won back from the
    // column text.
    std::pair<std::string, std::string> Texts(HTREEITEM item, int column) {
        CString first;
        CString second;
        tree->GetCellTexts(item, column, first, second);
        return {Str(first), Str(second)};
    }
    std::string Shown(HTREEITEM item, int column) { return Str(tree->GetItemText(item, column)); }
    // A focus in a child counts too, because in a combo that can be typed into, the focus lies in
    // its edit part and not in the combo. A missing window counts as not focused.
    bool HasFocus(CWnd* window) {
        CWnd* focus = CWnd::GetFocus();
        return focus != nullptr && window != nullptr && (focus == window || window->IsChild(focus));
    }

    corvane::test::QuietSmartEditHost host;
    CellTreeParent parent;
    CEdit before;
    CEdit plain;
    CEdit disabled;
    CEdit hidden;
    CEdit after;
    std::unique_ptr<CTreeCtrlDlx> tree;
    std::vector<HTREEITEM> rows;
};

TEST_F(CellTreeTest, CellsPartsAndChoices) {
    const HTREEITEM item = rows[0];
    ASSERT_TRUE(tree->SetCell(item, 1, cc::kCellText));
    CCellInfo* cell = tree->GetCell(item, 1);
    ASSERT_NE(cell, nullptr);
    // The first part's share of the cell width in percent: all of it while there is one part, half
    // once the second SetCell adds another.
    EXPECT_EQ(cell->m_nFirstWidth, 100);
    EXPECT_TRUE(tree->SetCell(item, 1, cc::kCellTrueFalse));
    EXPECT_EQ(cell->m_nFirstWidth, 50);
    // A cell holds two parts at most, so the third call is refused. The second call extended the
    // same cell object, which is why the pointer taken after the first one still serves here.
    EXPECT_FALSE(tree->SetCell(item, 1, cc::kCellText));
    ASSERT_NE(cell->m_pSecondChoices, nullptr);
    EXPECT_EQ(Str(cell->m_pSecondChoices->m_texts[0]), "true");
    EXPECT_EQ(cell->m_pSecondChoices->m_values[0], 1u);
    EXPECT_EQ(Str(cell->m_pSecondChoices->m_texts[1]), "false");
    EXPECT_EQ(cell->m_pSecondChoices->m_values[1], 0u);
    // True-or-false parts take no more choices; text parts none at all.
    EXPECT_FALSE(tree->AddCellChoice(item, 1, TRUE, "maybe", 2));
    EXPECT_FALSE(tree->AddCellChoice(item, 1, FALSE, "x", 2));

    ASSERT_TRUE(tree->SetCell(item, 2, cc::kCellList));
    // A choice with an empty text is refused before anything is built: the part still has no
    // choice list afterwards.
    EXPECT_FALSE(tree->AddCellChoice(item, 2, FALSE, "", 1));
    EXPECT_EQ(tree->GetCell(item, 2)->m_pFirstChoices, nullptr);
    EXPECT_TRUE(tree->AddCellChoice(item, 2, FALSE, "red", 10));
    EXPECT_TRUE(tree->AddCellChoice(item, 2, FALSE, "green", 20));

    // A value no choice has: no current choice, the text stays.
    tree->SetCellTexts(item, 2, "red", nullptr);
    // A failed selection still clears the current choice, so index and text can differ: the index
    // is -1 while the column goes on showing "red".
    EXPECT_FALSE(tree->SelectCellValue(item, 2, FALSE, 99));
    EXPECT_EQ(tree->GetCell(item, 2)->m_pFirstChoices->m_nCurrent, -1);
    EXPECT_EQ(Shown(item, 2), "red");
    EXPECT_TRUE(tree->SelectCellValue(item, 2, FALSE, 20));
    EXPECT_EQ(Shown(item, 2), "green");
    // Choices are found by their exact text, capitals included, so "Green" does not match "green".
    EXPECT_FALSE(tree->SelectCellText(item, 2, FALSE, "Green"));
    EXPECT_TRUE(tree->SelectCellText(item, 2, FALSE, "red"));
    EXPECT_EQ(tree->GetCell(item, 2)->m_pFirstChoices->m_nCurrent, 0);

    // Choosing the second part's value keeps the first part's text.
    tree->SetCellTexts(item, 1, "name", "true");
    // Value 0 is the choice "false". The second text is replaced and the column is joined anew
    // from both parts.
    EXPECT_TRUE(tree->SelectCellValue(item, 1, TRUE, 0));
    EXPECT_EQ(Texts(item, 1), std::make_pair(std::string("name"), std::string("false")));
    EXPECT_EQ(Shown(item, 1), "name     false");

    // Removing the second part leaves one part of full width.
    EXPECT_FALSE(tree->ResetCell(item, 2, 1));
    // The last argument picks the part to remove. Taking part 1 keeps the cell with its first
    // text; taking part 0 from the one-part cell that is left removes the cell itself, and a
    // further call finds nothing and returns false.
    EXPECT_TRUE(tree->ResetCell(item, 1, 1));
    EXPECT_EQ(cell->m_nFirstWidth, 100);
    EXPECT_EQ(cell->m_pSecondChoices, nullptr);
    EXPECT_EQ(Shown(item, 1), "name");
    EXPECT_TRUE(tree->ResetCell(item, 1, 0));
    EXPECT_EQ(tree->GetCell(item, 1), nullptr);
    EXPECT_FALSE(tree->ResetCell(item, 1, 0));

    // Items without rows, columns without cells.
    EXPECT_FALSE(tree->SelectCellValue(rows[1], 1, FALSE, 1));
    // Calls on a row that never had a cell must refuse or do nothing; the text limit call has no
    // result to check, so it only has to return.
    EXPECT_FALSE(tree->AddCellChoice(rows[1], 1, FALSE, "x", 1));
    tree->SetCellTextLimit(rows[1], 1, 5);
    CRect rect;
    EXPECT_FALSE(tree->GetCellRect(rows[1], 1, rect));
    // Column 2 still has its cell at this point, so this shows that deleting a row takes its cells
    // along.
    tree->DeleteRow(item);
    EXPECT_EQ(tree->GetCell(item, 2), nullptr);
}

TEST_F(CellTreeTest, PartTextsComeBackAsTheyWereWritten) {
    const HTREEITEM item = rows[0];
    ASSERT_TRUE(tree->SetCell(item, 1, cc::kCellText));
    ASSERT_TRUE(tree->SetCell(item, 2, cc::kCellText));
    ASSERT_TRUE(tree->SetCell(item, 2, cc::kCellText));
    const std::string longText(5000, 'w');
    struct Case {
        int column;
        std::string first;
        std::string second;
        std::string shown;
    };
    // Texts holding five blanks themselves must come back as given. Splitting "p     q     r"
    // would yield "p" and "q     r", so the right answer "p     q" and "r" can only come from the
    // texts kept with the cell.
    const Case cases[] = {
        {1, "a     b", "", "a     b"}, {2, "p     q", "r", "p     q     r"},
        {2, "", "y", "     y"},        {2, "x", "", "x"},
        {1, longText, "", longText},
    };
    for (const Case& c : cases) {
        tree->SetCellTexts(item, c.column, c.first.c_str(), c.second.c_str());
        // Only the first 40 characters of the column are compared here; the next line compares
        // both parts in full, the one of 5,000 characters included.
        EXPECT_EQ(Shown(item, c.column).substr(0, 40), c.shown.substr(0, 40));
        EXPECT_EQ(Texts(item, c.column), std::make_pair(c.first, c.second)) << c.shown.size();
    }
    // Texts the owner writes into the column itself are split as shown.
    tree->SetItemText(item, 2, "left     right");
    // Once the column no longer shows the joined form of the kept texts, the column counts: its
    // text is split for a two-part cell and stays one text for a one-part cell.
    EXPECT_EQ(Texts(item, 2), std::make_pair(std::string("left"), std::string("right")));
    tree->SetItemText(item, 1, "one     text");
    EXPECT_EQ(Texts(item, 1), std::make_pair(std::string("one     text"), std::string()));
    // A column without a cell reads as a two-part text.
    tree->SetItemText(rows[1], 1, "abc     def");
    EXPECT_EQ(Texts(rows[1], 1), std::make_pair(std::string("abc"), std::string("def")));
}

TEST_F(CellTreeTest, FindsCellsAndColumns) {
    HTREEITEM item = nullptr;
    int column = -1;
    EXPECT_FALSE(tree->FindFirstCell(item, column));
    // The cells are added with the higher column first, yet column 1 must be found: the search
    // goes by column position and not by the order in which cells were made.
    tree->SetCell(rows[1], 2, cc::kCellText);
    tree->SetCell(rows[1], 1, cc::kCellText);
    ASSERT_TRUE(tree->FindFirstCell(item, column));
    EXPECT_EQ(item, rows[1]);
    EXPECT_EQ(column, 1);
    // Only the last top-level item counts.
    EXPECT_FALSE(tree->FindLastCell(item, column));
    // False although the second row has two cells, because the third row, the last one, has none
    // yet.
    tree->SetCell(rows[2], 0, cc::kCellText);
    tree->SetCell(rows[2], 2, cc::kCellText);
    ASSERT_TRUE(tree->FindLastCell(item, column));
    EXPECT_EQ(item, rows[2]);
    EXPECT_EQ(column, 2);

    CRect row;
    ASSERT_TRUE(tree->GetItemRect(rows[0], TVXIR_ROW, &row));
    const int y = row.CenterPoint().y;
    // The columns end at 120, 320 and 470, so 200 is in column 1, 350 in column 2 and 480 is past
    // them all.
    EXPECT_EQ(tree->HitTestColumn(200, y), 1);
    EXPECT_EQ(tree->HitTestColumn(350, y), 2);
    EXPECT_EQ(tree->HitTestColumn(480, y), -1);
    // With pictures, a click on an item's icon is on no column.
    CImageList images;
    // The list lives only in this test, so the tree must let go of it again at the end, before the
    // list is destroyed.
    ASSERT_TRUE(images.Create(cc::IDB_DRAG_TREE_IMAGES, 16, 0, RGB(255, 255, 255)));
    tree->SetImageList(&images, TVSIL_NORMAL);
    CRect icon;
    ASSERT_TRUE(tree->GetItemRect(rows[0], TVXIR_ICON, &icon));
    ASSERT_GT(icon.Width(), 0);
    EXPECT_EQ(tree->HitTestColumn(icon.CenterPoint().x, icon.CenterPoint().y), -1);
    // Two pixels right of the icon the item's own text area begins, which is column 0 again.
    EXPECT_EQ(tree->HitTestColumn(icon.right + 2, icon.CenterPoint().y), 0);
    tree->SetImageList(nullptr, TVSIL_NORMAL);
}

TEST_F(CellTreeTest, ClickOpensTheEditorAndEveryChangeReachesTheParent) {
    const HTREEITEM item = rows[1];
    tree->SetCell(item, 1, cc::kCellText);
    tree->SetCellTexts(item, 1, "old", nullptr);
    // Set up before the click, so that it also sees WM_TREEDLX_BEGINEDIT, which the click itself
    // causes.
    corvane::win::MessageSpy spy(parent.GetSafeHwnd());
    Click(CellPoint(item, 1));
    CWnd* editor = tree->GetFirstEditor();
    ASSERT_NE(editor, nullptr);
    EXPECT_EQ(editor->GetDlgCtrlID(), static_cast<int>(cc::kCellEditId));
    EXPECT_EQ(tree->GetSecondEditor(), nullptr);
    EXPECT_EQ(tree->GetCurrentCell(), tree->GetCell(item, 1));
    // The flag must be down again once the editor stands, or the tree would go on as if it were
    // still building one.
    EXPECT_FALSE(tree->m_bMakingEditors);
    CString text;
    editor->GetWindowText(text);
    EXPECT_EQ(Str(text), "old");
    EXPECT_TRUE(HasFocus(editor));
    // Over the cell: a text editor one pixel higher and taller.
    CRect cell;
    ASSERT_TRUE(tree->GetCellRect(item, 1, cell));
    CRect placed;
    editor->GetWindowRect(&placed);
    tree->ScreenToClient(&placed);
    EXPECT_EQ(placed, CRect(cell.left, cell.top - 1, cell.right, cell.bottom));

    // Select all and type: each change is written at once.
    editor->SendMessage(EM_SETSEL, 0, -1);
    // The selection covers "old", so the first letter replaces it; without the selection the
    // letters would be added to the old text.
    Type(editor, "new");
    EXPECT_EQ(Shown(item, 1), "new");
    // The parent hears once that an edit begins, and from then on only of changes. The number of
    // change notices is left open, at least one being required.
    const std::vector<UINT> order = spy.Numbers(WM_TREEDLX_CELLCHANGED, WM_TREEDLX_BEGINEDIT);
    ASSERT_GE(order.size(), 2u);
    EXPECT_EQ(order.front(), WM_TREEDLX_BEGINEDIT);
    for (size_t i = 1; i < order.size(); ++i)
        EXPECT_EQ(order[i], WM_TREEDLX_CELLCHANGED);
    ASSERT_FALSE(parent.notices.empty());
    EXPECT_EQ(parent.notices.back().second,
              std::make_pair(WPARAM{1}, reinterpret_cast<LPARAM>(item)));

    // Escape closes the editor and keeps what was committed.
    Key(KeyTarget(editor), Qt::Key_Escape);
    EXPECT_EQ(tree->GetFirstEditor(), nullptr);
    EXPECT_EQ(tree->GetCurrentCell(), nullptr);
    EXPECT_EQ(Texts(item, 1).first, "new");

    // Delete works in the editor and is written back like any change.
    Click(CellPoint(item, 1));
    ASSERT_NE(tree->GetFirstEditor(), nullptr);
    // With the caret at the start, Delete takes the "n" and leaves "ew". The editor must survive
    // the key, as Delete belongs to the text here and not to the tree.
    tree->GetFirstEditor()->SendMessage(EM_SETSEL, 0, 0);
    Key(tree->GetFirstEditor(), Qt::Key_Delete);
    ASSERT_NE(tree->GetFirstEditor(), nullptr);
    EXPECT_EQ(Shown(item, 1), "ew");
    // A text set by the program and not typed is kept by Escape too: the column goes from "ew"
    // back to "new".
    tree->GetFirstEditor()->SetWindowText("new");
    Key(tree->GetFirstEditor(), Qt::Key_Escape);
    EXPECT_EQ(Shown(item, 1), "new");

    // Enter after typing keeps the text too.
    Click(CellPoint(item, 1));
    ASSERT_NE(tree->GetFirstEditor(), nullptr);
    // The caret is put behind the three letters of "new", so the typed "er" makes "newer".
    tree->GetFirstEditor()->SendMessage(EM_SETSEL, 3, 3);
    Type(tree->GetFirstEditor(), "er");
    Key(tree->GetFirstEditor(), Qt::Key_Return);
    EXPECT_EQ(tree->GetFirstEditor(), nullptr);
    EXPECT_EQ(Shown(item, 1), "newer");
}

TEST_F(CellTreeTest, WhereAClickOpensWhat) {
    tree->SetCell(rows[0], 1, cc::kCellText);
    tree->SetCell(rows[0], 1, cc::kCellText);
    tree->SetCellTexts(rows[0], 1, "left", "right");
    tree->SetCell(rows[1], 1, cc::kCellList);
    tree->AddCellChoice(rows[1], 1, FALSE, "only", 1);

    // Either side of the middle of a two-part cell.
    CRect rect;
    ASSERT_TRUE(tree->GetCellRect(rows[0], 1, rect));
    // The cell runs from 120 to 320 and is halved at 220, so the clicks land at 210 and 230. Both
    // editors open either way; the side only decides which one gets the focus.
    const int middle = cc::CellPartSplitX(rect.left, rect.right, 50);
    struct Case {
        int x;
        bool second;
    };
    for (const Case& c : {Case{middle - 10, false}, Case{middle + 10, true}}) {
        Click(CPoint(c.x, rect.CenterPoint().y));
        ASSERT_NE(tree->GetFirstEditor(), nullptr);
        ASSERT_NE(tree->GetSecondEditor(), nullptr);
        EXPECT_TRUE(HasFocus(c.second ? tree->GetSecondEditor() : tree->GetFirstEditor())) << c.x;
        CString text;
        tree->GetSecondEditor()->GetWindowText(text);
        EXPECT_EQ(Str(text), "right");
        // Closes the editors without writing, so the second round starts from the same two texts.
        tree->EndEditing(FALSE);
    }

    // A single choice leaves nothing to edit.
    Click(CellPoint(rows[1], 1));
    EXPECT_EQ(tree->GetFirstEditor(), nullptr);

    // A press released as far away as the drag distance is no click.
    const CPoint press = CellPoint(rows[0], 1);
    // Exactly the drag distance, the smallest move that no longer counts as a click. Press and
    // release are sent apart because the click helper does both on one spot.
    const CPoint release(press.x + ::GetSystemMetrics(SM_CXDRAG), press.y);
    QWidget* w = tree->GetClientWidget();
    QTest::mousePress(w, Qt::LeftButton, Qt::NoModifier, QPoint(press.x, press.y));
    QTest::mouseRelease(w, Qt::LeftButton, Qt::NoModifier, QPoint(release.x, release.y));
    Pump();
    EXPECT_EQ(tree->GetFirstEditor(), nullptr);

    // A click on a place without a cell ends the running edit.
    Click(CellPoint(rows[0], 1));
    ASSERT_NE(tree->GetFirstEditor(), nullptr);
    CRect empty;
    ASSERT_TRUE(tree->GetItemRect(rows[2], TVXIR_ROW, &empty));
    // Within column 2, which runs from 320 to 470, on a row that has no cells.
    Click(CPoint(400, empty.CenterPoint().y));
    EXPECT_EQ(tree->GetFirstEditor(), nullptr);
}

TEST_F(CellTreeTest, TabWalksPartsCellsAndOutOfTheTree) {
    tree->SetCell(rows[0], 1, cc::kCellText);
    tree->SetCell(rows[0], 1, cc::kCellText);
    tree->SetCell(rows[2], 2, cc::kCellText);
    tree->SetCellTexts(rows[0], 1, "a", "b");
    // A single choice in between opens nothing and is passed over both ways.
    tree->SetCell(rows[1], 1, cc::kCellList);
    tree->AddCellChoice(rows[1], 1, FALSE, "only", 1);

    // Tab on the tree opens the first cell.
    Key(tree.get(), Qt::Key_Tab);
    // The key went to the tree itself, with no editor open: the walk then starts at the first
    // cell, in its first part.
    ASSERT_EQ(tree->GetCurrentCell(), tree->GetCell(rows[0], 1));
    EXPECT_TRUE(HasFocus(tree->GetFirstEditor()));
    // First part, second part, next cell.
    Key(tree->GetFirstEditor(), Qt::Key_Tab);
    EXPECT_EQ(tree->GetCurrentCell(), tree->GetCell(rows[0], 1));
    EXPECT_TRUE(HasFocus(tree->GetSecondEditor()));
    Key(tree->GetSecondEditor(), Qt::Key_Tab);
    ASSERT_EQ(tree->GetCurrentCell(), tree->GetCell(rows[2], 2));
    // Back: the previous cell opens with the focus in its second part.
    Key(tree->GetFirstEditor(), Qt::Key_Backtab, Qt::ShiftModifier);
    // Qt delivers Shift+Tab as its own key, Key_Backtab, so the helper has to send that key
    // together with Shift.
    ASSERT_EQ(tree->GetCurrentCell(), tree->GetCell(rows[0], 1));
    EXPECT_TRUE(HasFocus(tree->GetSecondEditor()));
    Key(tree->GetSecondEditor(), Qt::Key_Backtab, Qt::ShiftModifier);
    EXPECT_TRUE(HasFocus(tree->GetFirstEditor()));
    // Shift+Tab in the first cell leaves for the tab stop before the tree.
    Key(tree->GetFirstEditor(), Qt::Key_Backtab, Qt::ShiftModifier);
    EXPECT_EQ(tree->GetFirstEditor(), nullptr);
    EXPECT_TRUE(HasFocus(&before));

    // Tab in the last cell skips the sibling that is no tab stop, the disabled and the
    // hidden one.
    tree->BeginEdit(rows[2], 2, FALSE);
    Pump();
    ASSERT_NE(tree->GetFirstEditor(), nullptr);
    Key(tree->GetFirstEditor(), Qt::Key_Tab);
    EXPECT_EQ(tree->GetFirstEditor(), nullptr);
    EXPECT_TRUE(HasFocus(&after));
    // Walking through the cells opened and closed their editors several times and must leave the
    // texts as they were.
    EXPECT_EQ(Texts(rows[0], 1), std::make_pair(std::string("a"), std::string("b")));
}

TEST_F(CellTreeTest, TabBringsARowOutOfSightIntoView) {
    // With 43 rows in a tree 300 pixels high, the last row starts out below the visible part.
    std::vector<HTREEITEM> more;
    for (int i = 0; i < 40; ++i)
        more.push_back(tree->InsertItem("more", 0, 0));
    tree->SetCell(rows[0], 1, cc::kCellText);
    tree->SetCell(more.back(), 1, cc::kCellText);
    tree->BeginEdit(rows[0], 1, FALSE);
    Pump();
    Key(tree->GetFirstEditor(), Qt::Key_Tab);
    ASSERT_EQ(tree->GetCurrentCell(), tree->GetCell(more.back(), 1));
    CRect placed;
    tree->GetFirstEditor()->GetWindowRect(&placed);
    tree->ScreenToClient(&placed);
    CRect client;
    tree->GetClientRect(&client);
    // The two pixels allow for an editor being placed slightly above its cell, as in a cell at the
    // very top of the client area.
    EXPECT_GE(placed.top, client.top - 2);
    EXPECT_LE(placed.bottom, client.bottom);
}

TEST_F(CellTreeTest, TreeWithoutCellsLetsTabThrough) {
    // With no cell to open, the tree is an ordinary tab stop: Tab and Shift+Tab go on to the same
    // siblings that the walk reaches from the last and the first cell.
    tree->SetFocus();
    Key(tree.get(), Qt::Key_Tab);
    EXPECT_TRUE(HasFocus(&after));
    tree->SetFocus();
    Key(tree.get(), Qt::Key_Backtab, Qt::ShiftModifier);
    EXPECT_TRUE(HasFocus(&before));
}

TEST_F(CellTreeTest, ChoicesPickedAndTyped) {
    const HTREEITEM item = rows[0];
    tree->SetCell(item, 1, cc::kCellList);
    tree->AddCellChoice(item, 1, FALSE, "red", 10);
    tree->AddCellChoice(item, 1, FALSE, "green", 20);
    tree->SelectCellValue(item, 1, FALSE, 10);
    Click(CellPoint(item, 1));
    auto* combo = dynamic_cast<CComboInplace*>(tree->GetFirstEditor());
    ASSERT_NE(combo, nullptr);
    EXPECT_EQ(combo->GetDlgCtrlID(), static_cast<int>(cc::kCellComboId));
    EXPECT_EQ(combo->GetCount(), 2);
    EXPECT_EQ(combo->GetCurSel(), 0);
    // Drops the notices from opening the editor, so that the count below covers the one key press
    // alone.
    parent.notices.clear();
    Key(combo, Qt::Key_Down);
    EXPECT_EQ(Shown(item, 1), "green");
    EXPECT_EQ(tree->GetCell(item, 1)->m_pFirstChoices->m_nCurrent, 1);
    EXPECT_EQ(parent.Count(WM_TREEDLX_CELLCHANGED), 1);
    EXPECT_EQ(parent.notices.back().second,
              std::make_pair(WPARAM{1}, reinterpret_cast<LPARAM>(item)));
    Key(combo, Qt::Key_Return);
    EXPECT_EQ(tree->GetFirstEditor(), nullptr);

    // Typing into a combo part adds one choice, whatever the number of keystrokes.
    for (DWORD kind : {cc::kCellCombo, cc::kCellSmartCombo}) {
        const HTREEITEM row = rows[2];
        // In the second round this removes the cell of the first round with its choices, the typed
        // one included. In the first round there is nothing to remove and the result does not
        // matter.
        tree->ResetCell(row, 1, 0);
        tree->SetCell(row, 1, kind);
        tree->AddCellChoice(row, 1, FALSE, "one", 1);
        tree->AddCellChoice(row, 1, FALSE, "two", 2);
        tree->SelectCellValue(row, 1, FALSE, 1);
        Click(CellPoint(row, 1));
        ASSERT_NE(tree->GetFirstEditor(), nullptr) << kind;
        CWnd* field = KeyTarget(tree->GetFirstEditor());
        field->SendMessage(EM_SETSEL, 0, -1);
        Type(tree->GetFirstEditor(), "abc");
        // The list belongs to the cell and not to the combo, so the pointer is still good after
        // the editor has closed, where it is read again below.
        const CComboData* choices = tree->GetCell(row, 1)->m_pFirstChoices;
        ASSERT_EQ(choices->GetCount(), 3) << kind;
        EXPECT_EQ(Str(choices->m_texts[2]), "abc") << kind;
        // A typed choice stands last in the list and has the value 0, as no value was given for
        // it.
        EXPECT_EQ(choices->m_values[2], 0u);
        EXPECT_EQ(choices->m_nCurrent, 2);
        EXPECT_EQ(Shown(row, 1), "abc");
        // Typing back to a choice drops the typed one.
        field->SendMessage(EM_SETSEL, 0, -1);
        // On the way, "t" and "tw" are still typed choices in third place. With "two" the text
        // matches the choice at index 1, so the typed one goes and the count falls back to 2.
        Type(tree->GetFirstEditor(), "two");
        EXPECT_EQ(choices->GetCount(), 2) << kind;
        EXPECT_EQ(choices->m_nCurrent, 1);
        // The caret stands behind "two", so this makes "two!", which matches no choice and becomes
        // the third one again. It stays in the list after Escape.
        Type(tree->GetFirstEditor(), "!");
        Key(field, Qt::Key_Escape);
        EXPECT_EQ(tree->GetFirstEditor(), nullptr);
        ASSERT_EQ(choices->GetCount(), 3) << kind;
        EXPECT_EQ(Str(choices->m_texts[2]), "two!");
    }

    // A combo part without choices keeps what is typed as its first choice.
    tree->SetCell(rows[1], 2, cc::kCellCombo);
    // A combo opens even with no choices, since a text can be typed into it; a list with a single
    // choice does not open.
    Click(CellPoint(rows[1], 2));
    ASSERT_NE(tree->GetFirstEditor(), nullptr);
    Type(tree->GetFirstEditor(), "q");
    const CComboData* typed = tree->GetCell(rows[1], 2)->m_pFirstChoices;
    ASSERT_NE(typed, nullptr);
    ASSERT_EQ(typed->GetCount(), 1);
    EXPECT_EQ(Str(typed->m_texts[0]), "q");
    EXPECT_EQ(Shown(rows[1], 2), "q");
    tree->EndEditing(TRUE);

    // A true-or-false combo keeps a typed text but makes no choice of it.
    tree->ResetCell(rows[2], 1, 0);
    tree->SetCell(rows[2], 1, cc::kCellSmartTrueFalse);
    Click(CellPoint(rows[2], 1));
    ASSERT_NE(tree->GetFirstEditor(), nullptr);
    CWnd* field = KeyTarget(tree->GetFirstEditor());
    // Makes sure that this combo has an edit part. Without one, KeyTarget returns the combo itself
    // and the letters would not be typed as text.
    ASSERT_NE(field, tree->GetFirstEditor());
    field->SendMessage(EM_SETSEL, 0, -1);
    Type(tree->GetFirstEditor(), "maybe");
    const CComboData* choices = tree->GetCell(rows[2], 1)->m_pFirstChoices;
    EXPECT_EQ(choices->GetCount(), 2);
    // No choice fits the typed text, so none is current, yet the column shows it. The list stays
    // at its two fixed choices.
    EXPECT_EQ(choices->m_nCurrent, -1);
    EXPECT_EQ(Shown(rows[2], 1), "maybe");
    tree->EndEditing(TRUE);
}

TEST_F(CellTreeTest, MixedPartsLineUpWithTheCombo) {
    // Text first, choice second: the text editor takes the combo's height.
    tree->SetCell(rows[0], 1, cc::kCellText);
    tree->SetCell(rows[0], 1, cc::kCellTrueFalse);
    tree->SetCellTexts(rows[0], 1, "flag", "true");
    // SetCellTexts writes only text; this call makes the choice of value 1, at index 0, the
    // current one. The combo is expected to open on that index.
    tree->SelectCellValue(rows[0], 1, TRUE, 1);
    Click(CellPoint(rows[0], 1));
    CWnd* text = tree->GetFirstEditor();
    auto* combo = dynamic_cast<CComboInplace*>(tree->GetSecondEditor());
    ASSERT_NE(dynamic_cast<CEditInplace*>(text), nullptr);
    ASSERT_NE(combo, nullptr);
    CRect cell;
    ASSERT_TRUE(tree->GetCellRect(rows[0], 1, cell));
    CRect textRect;
    CRect comboRect;
    text->GetWindowRect(&textRect);
    combo->GetWindowRect(&comboRect);
    tree->ScreenToClient(&textRect);
    tree->ScreenToClient(&comboRect);
    // The cell runs from 120 to 320, so both editors meet at 220 without a gap.
    const int split = cc::CellPartSplitX(cell.left, cell.right, 50);
    EXPECT_EQ(textRect.left, cell.left);
    EXPECT_EQ(textRect.right, split);
    EXPECT_EQ(comboRect.left, split);
    // Next to a combo both editors start two pixels above the cell, where a text editor alone
    // starts one pixel above it.
    EXPECT_EQ(textRect.top, cell.top - 2);
    EXPECT_EQ(comboRect.top, cell.top - 2);
    // The text editor takes its height from the combo, less one pixel, and not from the cell.
    EXPECT_EQ(textRect.Height(), comboRect.Height() - 1);
    EXPECT_EQ(combo->GetCurSel(), 0);
    // Choosing the second part writes only the second text.
    Key(combo, Qt::Key_Down);
    EXPECT_EQ(Texts(rows[0], 1), std::make_pair(std::string("flag"), std::string("false")));
    EXPECT_EQ(tree->GetCell(rows[0], 1)->m_pSecondChoices->m_nCurrent, 1);
    tree->EndEditing(TRUE);
}

TEST_F(CellTreeTest, FocusLeavingTheCellEndsTheEdit) {
    tree->SetCell(rows[0], 1, cc::kCellText);
    tree->SetCell(rows[0], 1, cc::kCellText);
    Click(CellPoint(rows[0], 1));
    ASSERT_NE(tree->GetSecondEditor(), nullptr);
    // Between the parts the edit goes on.
    tree->GetSecondEditor()->SetFocus();
    // The first editor has lost the focus here, but to the other part of the same cell, which must
    // not count as leaving it.
    Pump();
    ASSERT_NE(tree->GetFirstEditor(), nullptr);
    Type(tree->GetSecondEditor(), "z");
    // The focus moves to a sibling of the tree. This ends the edit and keeps the text, so the "z"
    // typed just before must still be there.
    after.SetFocus();
    Pump();
    EXPECT_EQ(tree->GetFirstEditor(), nullptr);
    EXPECT_EQ(Texts(rows[0], 1).second, "z");
}

TEST_F(CellTreeTest, InsertMetaTagKeepsTheEditOpen) {
    const HTREEITEM item = rows[0];
    tree->SetCell(item, 1, cc::kCellSmartText);
    tree->SetCellTexts(item, 1, "ab", nullptr);
    Click(CellPoint(item, 1));
    auto* edit = dynamic_cast<CEditInplace*>(tree->GetFirstEditor());
    ASSERT_NE(edit, nullptr);
    EXPECT_TRUE(edit->m_bSmartEnabled);
    // Puts the caret between "a" and "b", which is where the tag has to appear.
    edit->SetSel(1, 1);
    // The function runs in place of the dialog while the editor is still handling the command.
    // Moving the focus away in it would normally end the edit.
    corvane::modal::ExpectDialog(kMetaTagDialogId, [&](const corvane::modal::Request&) -> int {
        // The dialog takes the focus while it is open.
        after.SetFocus();
        Pump();
        return IDOK;
    });
    edit->SendMessage(WM_COMMAND, ID_INSERT_META_TAG, 0);
    Pump();
    ASSERT_EQ(tree->GetFirstEditor(), edit);
    EXPECT_TRUE(HasFocus(edit));
    // The flag covers the one focus loss that the dialog causes. Left set, it would swallow the
    // next real one and the editor would stay open.
    EXPECT_FALSE(edit->m_bSkipNextFocusLoss);
    EXPECT_EQ(Shown(item, 1), "a<@VAR x>b");
    // A dialog closed without taking the focus leaves no skip behind: the next real focus
    // loss still ends the edit.
    corvane::modal::ExpectDialog(kMetaTagDialogId, IDCANCEL);
    edit->SendMessage(WM_COMMAND, ID_INSERT_META_TAG, 0);
    Pump();
    ASSERT_EQ(tree->GetFirstEditor(), edit);
    after.SetFocus();
    Pump();
    EXPECT_EQ(tree->GetFirstEditor(), nullptr);
    EXPECT_EQ(Shown(item, 1), "a<@VAR x>b");

    // The owner ends the edit while the dialog is open: the editor lives until the dialog
    // returns, then goes.
    Click(CellPoint(item, 1));
    edit = dynamic_cast<CEditInplace*>(tree->GetFirstEditor());
    ASSERT_NE(edit, nullptr);
    edit->SetSel(0, 0);
    // The edit ends while the editor's own command handler is still running. The tree stops naming
    // it as its editor at once, but the object must outlive the handler, which goes on using it
    // when the dialog returns.
    corvane::modal::ExpectDialog(kMetaTagDialogId, [&](const corvane::modal::Request&) -> int {
        EXPECT_TRUE(tree->EndEditing(TRUE));
        EXPECT_EQ(tree->GetFirstEditor(), nullptr);
        return IDOK;
    });
    edit->SendMessage(WM_COMMAND, ID_INSERT_META_TAG, 0);
    Pump();
    EXPECT_EQ(tree->GetFirstEditor(), nullptr);
    // The dialog was confirmed, but the edit was already over, so no second tag reaches the cell.
    EXPECT_EQ(Shown(item, 1), "a<@VAR x>b");
    // The next edit sweeps the retired editor away.
    Click(CellPoint(item, 1));
    EXPECT_NE(tree->GetFirstEditor(), nullptr);
    tree->EndEditing(FALSE);

    // Plain text parts have no smart features.
    tree->SetCell(rows[1], 1, cc::kCellText);
    Click(CellPoint(rows[1], 1));
    ASSERT_NE(dynamic_cast<CEditInplace*>(tree->GetFirstEditor()), nullptr);
    EXPECT_FALSE(dynamic_cast<CEditInplace*>(tree->GetFirstEditor())->m_bSmartEnabled);
}

TEST_F(CellTreeTest, BadInputNeverLosesTheEdit) {
    const HTREEITEM item = rows[0];
    tree->SetCell(item, 1, cc::kCellText);
    // The limit holds for what the user enters and not for what the owner sets: all 16 characters
    // appear in the editor and are written back whole, though the limit is 8.
    tree->SetCellTextLimit(item, 1, 8);
    const std::string longText = "0123456789abcdef";
    tree->SetCellTexts(item, 1, longText.c_str(), nullptr);
    Click(CellPoint(item, 1));
    CWnd* editor = tree->GetFirstEditor();
    ASSERT_NE(editor, nullptr);
    CString text;
    editor->GetWindowText(text);
    EXPECT_EQ(Str(text), longText);
    EXPECT_EQ(editor->SendMessage(EM_GETLIMITTEXT), 8);
    tree->EndEditing(TRUE);
    EXPECT_EQ(Texts(item, 1).first, longText);

    // Pasted control characters.
    Click(CellPoint(item, 1));
    editor = tree->GetFirstEditor();
    ASSERT_NE(editor, nullptr);
    // Zero lifts the limit to the largest size, so the limit of 8 does not cut the pasted text.
    editor->SendMessage(EM_SETLIMITTEXT, 0);
    editor->SendMessage(EM_SETSEL, 0, -1);
    // The text is written as two literals because a hexadecimal escape takes in every hexadecimal
    // digit after it: the "c" would otherwise become part of the 7f.
    corvane::test::PutClipboard(
        std::string("a\tb\x01\x1b\x7f"
                    "c\r\nd"));
    editor->SendMessage(WM_PASTE);
    Pump();
    ASSERT_EQ(tree->GetFirstEditor(), editor);
    editor->GetWindowText(text);
    // How the editor treats the control characters is left open. What counts is that it stays
    // open, that some text arrives and that the cell holds just what the editor shows.
    EXPECT_FALSE(text.IsEmpty());
    EXPECT_EQ(Texts(item, 1).first, Str(text));
    Key(editor, Qt::Key_Return);
    EXPECT_EQ(tree->GetFirstEditor(), nullptr);
    EXPECT_EQ(Texts(item, 1).first, Str(text));
}

TEST_F(CellTreeTest, ScrollingDropsTheEditors) {
    tree->SetCell(rows[0], 1, cc::kCellText);
    tree->SetCellTexts(rows[0], 1, "kept", nullptr);
    for (UINT message : {WM_VSCROLL, WM_HSCROLL}) {
        Click(CellPoint(rows[0], 1));
        ASSERT_NE(tree->GetFirstEditor(), nullptr);
        // The new text is set right before the scroll message, with no messages handled in
        // between. Scrolling closes the editor without writing, so the cell keeps its old text,
        // unlike Escape, Enter or a loss of focus.
        tree->GetFirstEditor()->SetWindowText("dropped");
        tree->SendMessage(message, SB_LINEDOWN, 0);
        Pump();
        EXPECT_EQ(tree->GetFirstEditor(), nullptr) << message;
        EXPECT_EQ(Texts(rows[0], 1).first, "kept") << message;
    }
}

TEST_F(CellTreeTest, OwnerEndsTheEditAndCheckTogglesEndIt) {
    tree->SetCell(rows[0], 1, cc::kCellText);
    // With no edit running there is nothing to end, and the result says so.
    EXPECT_FALSE(tree->EndEditing(TRUE));
    tree->BeginEdit(rows[0], 1, FALSE);
    Pump();
    ASSERT_NE(tree->GetFirstEditor(), nullptr);
    tree->GetFirstEditor()->SetWindowText("kept");
    EXPECT_TRUE(tree->EndEditing(TRUE));
    EXPECT_EQ(Shown(rows[0], 1), "kept");
    // The check tree's toggle notice keeps the text as well.
    tree->BeginEdit(rows[0], 1, FALSE);
    Pump();
    tree->GetFirstEditor()->SetWindowText("toggled");
    // The notice carries the tree's window and the item. It is sent and not posted, so the edit is
    // over when the call returns.
    tree->SendMessage(WM_TREEDLX_ENDEDIT, reinterpret_cast<WPARAM>(tree->GetSafeHwnd()),
                      reinterpret_cast<LPARAM>(rows[0]));
    EXPECT_EQ(tree->GetFirstEditor(), nullptr);
    EXPECT_EQ(Shown(rows[0], 1), "toggled");
    // Deleting the edited cell ends its edit first.
    tree->BeginEdit(rows[0], 1, FALSE);
    Pump();
    ASSERT_NE(tree->GetFirstEditor(), nullptr);
    // The editor points at the cell it edits, so the edit has to be over before the cell is freed;
    // afterwards neither an editor nor a current cell may be left.
    EXPECT_TRUE(tree->ResetCell(rows[0], 1, 0));
    EXPECT_EQ(tree->GetFirstEditor(), nullptr);
    EXPECT_EQ(tree->GetCurrentCell(), nullptr);
    EXPECT_FALSE(tree->CommitEdit());
}

// An owner-made editor: an edit that answers the tree's question for its text.
class OwnerEditor : public CEdit {
protected:
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override {
        // A registered message gets its number at run time from its name, so it is compared here
        // and cannot be an entry in a switch.
        if (message == ::RegisterWindowMessage(kTreeDlxGetTextMessage)) {
            CString text;
            // The message brings the address of a string to fill. The brackets show that the tree
            // took this answer and did not read the window text; returning 1 marks the question as
            // answered.
            GetWindowText(text);
            *reinterpret_cast<CString*>(lParam) = "[" + text + "]";
            return 1;
        }
        return CEdit::WindowProc(message, wParam, lParam);
    }
};

// The factory is a plain function whose address is stored in the cell, so it cannot carry state of
// a test; what it saw is left in these globals. They outlast a test, hence the reset of the
// counter at its start.
int g_factoryCalls = 0;
int g_factoryLimit = 0;

// Called by the tree for each part of the owner-made kind. The editor is made on the heap as a
// child of the tree and handed over, and this test never deletes it. If the window cannot be
// created, the object is freed here and null is returned.
CWnd* MakeOwnerEditor(CTreeCtrlDlx* tree, const CRect& rect, HTREEITEM, int, BOOL second, int limit,
                      CComboData*) {
    ++g_factoryCalls;
    g_factoryLimit = limit;
    auto* edit = new OwnerEditor;
    if (!edit->Create(WS_CHILD | WS_VISIBLE | WS_BORDER, rect, tree, second ? 41 : 40)) {
        delete edit;
        return nullptr;
    }
    return edit;
}

TEST_F(CellTreeTest, OwnerMadeEditors) {
    g_factoryCalls = 0;
    const HTREEITEM item = rows[0];
    // For this kind the extra value holds the factory's address, passed as an integer of pointer
    // size. It must point to a function with exactly the signature of MakeOwnerEditor.
    tree->SetCell(item, 1, cc::kCellCustom, reinterpret_cast<DWORD_PTR>(&MakeOwnerEditor));
    tree->SetCellTextLimit(item, 1, 12);
    ASSERT_EQ(tree->GetCell(item, 1)->m_dwFirstExtra,
              reinterpret_cast<DWORD_PTR>(&MakeOwnerEditor));
    Click(CellPoint(item, 1));
    ASSERT_NE(tree->GetFirstEditor(), nullptr);
    EXPECT_EQ(g_factoryCalls, 1);
    EXPECT_EQ(g_factoryLimit, 12);
    tree->GetFirstEditor()->SetWindowText("v");
    EXPECT_TRUE(tree->EndEditing(TRUE));
    EXPECT_EQ(Shown(item, 1), "[v]");
    // A part of kind 0xFFFF without a factory opens nothing.
    tree->SetCell(rows[1], 1, cc::kCellCustom, 0);
    Click(CellPoint(rows[1], 1));
    EXPECT_EQ(tree->GetFirstEditor(), nullptr);
}

// An application's subclass that maps the messages the tree is filled with: it hears every
// item and cell text, and keeps back the cell texts it refuses.
class ScreenedTree : public CTreeCtrlDlx {
public:
    // Every item and cell text in order of arrival, the refused ones included, since a text is
    // noted before it is judged.
    std::vector<std::string> heard;

protected:
    LRESULT OnInsertItem(WPARAM, LPARAM lParam) {
        // Reads the text straight from the message, so items must be inserted with a real text.
        // Default hands the message on to the tree; without that call no item would be made.
        heard.push_back(std::string("item ") +
                        reinterpret_cast<const TVINSERTSTRUCT*>(lParam)->item.pszText);
        return Default();
    }
    LRESULT OnSetCellText(WPARAM wParam, LPARAM lParam) {
        const std::string text = reinterpret_cast<const TVXCELL*>(lParam)->pszText;
        heard.push_back("cell " + std::to_string(wParam) + " " + text);
        // Returning FALSE without calling Default keeps the text from ever reaching the column,
        // and the caller sees the refusal as its result.
        return text.find("secret") != std::string::npos ? FALSE : Default();
    }
    DECLARE_MESSAGE_MAP()
};

// Naming CTreeCtrlDlx as the base sends every message not listed here on to the tree's own map, so
// its cells and editors keep working.
BEGIN_MESSAGE_MAP(ScreenedTree, CTreeCtrlDlx)
ON_MESSAGE(TVM_INSERTITEM, &ScreenedTree::OnInsertItem)
ON_MESSAGE(TVXM_SETCELLTEXT, &ScreenedTree::OnSetCellText)
END_MESSAGE_MAP()

class CellTreeSubclassTest : public GuiTest {};

TEST_F(CellTreeSubclassTest, HearsTheItemsAndCellTextsAndMayRefuseThem) {
    CellTreeParent parent;
    ASSERT_TRUE(parent.CreateEx(0, nullptr, "Parent", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 600,
                                400, nullptr, nullptr));
    ScreenedTree tree;
    ASSERT_TRUE(
        tree.Create(WS_CHILD | WS_VISIBLE | WS_TABSTOP, CRect(0, 0, 500, 300), &parent, 3002));
    tree.InsertColumn(0, "Name", LVCFMT_LEFT, 120);
    tree.InsertColumn(1, "Value", LVCFMT_LEFT, 200);
    const HTREEITEM item = tree.InsertItem("one", 0, 0);
    ASSERT_NE(item, nullptr);
    ASSERT_TRUE(tree.SetCell(item, 1, cc::kCellText));
    ASSERT_TRUE(tree.SetCell(item, 1, cc::kCellText));
    EXPECT_TRUE(tree.SetCellTexts(item, 1, "a", "b"));
    EXPECT_FALSE(tree.SetCellTexts(item, 1, "secret", nullptr));
    // Both parts arrive as one message with the joined text. Adding the two parts by SetCell wrote
    // nothing into the column, or the list would be longer.
    EXPECT_EQ(tree.heard,
              (std::vector<std::string>{"item one", "cell 1 a     b", "cell 1 secret"}));
    EXPECT_EQ(Str(tree.GetItemText(item)), "one");
    EXPECT_EQ(Str(tree.GetItemText(item, 1)), "a     b");
    // The column still shows the texts before the refused ones, and they are the cell's.
    CString first;
    // The cell may take over new part texts only once the column has accepted them. If it kept
    // "secret" after the refusal, the cell and the column would no longer agree.
    CString second;
    tree.GetCellTexts(item, 1, first, second);
    EXPECT_EQ(Str(first), "a");
    EXPECT_EQ(Str(second), "b");
    tree.DestroyWindow();
    parent.DestroyWindow();
}

}  // namespace
