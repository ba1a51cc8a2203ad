// The editable grid's cells: the window-free rules (shortening, cell kinds, the walk over the
// editable cells, column hits, horizontal scrolling, the context-menu point) and a real grid in
// a window driven by clicks and keys: first click selects, second click edits, Tab, Shift+Tab,
// Enter and Escape, the combo and the edit, grey read-only cells and shortened texts. A cell far
// longer than a path survives selection, editing and commit whole.

#include "studio/controls/grids/grid_list_ctrl.h"

#include <gtest/gtest.h>

#include <QTest>
#include <string>
#include <vector>

#include "platform/afx/dc.h"
#include "platform/gui_test_env.h"
#include "platform/win32/gdi_overlay.h"
#include "platform/win32/keyboard.h"
#include "platform/win32/resources.h"
#include "studio/controls/controls_test_support.h"
#include "studio/controls/grid_test_support.h"
#include "studio/services/dialog_layout.h"
#include "studio/workspace/core/query_records.h"

namespace {

namespace cc = corvane::controls;
using corvane::test::GuiTest;
using corvane::test::WaitFor;

// ---- Window-free rules ------------------------------------------------------------------

// Every character 6 pixels wide.
int SixPixels(const CString& text) {
    return text.GetLength() * 6;
}

TEST(ShortenCellTextTest, PrefixWithEllipsisOnlyWhenTheTextDoesNotFit) {
    const CString thousand(std::string(1000, 'x').c_str());
    struct Case {
        const char* name;
        CString text;
        int width;
        CString expected;
    };
    const Case cases[] = {
        {"fits with the margin", "abcde", 34, "abcde"},
        {"one pixel short", "abcde", 33, "a..."},  // 33 - 18 - 4 = 11: one char fits, two do not
        {"longest prefix", "abcdefghij", 46, "abcd..."},
        {"at least one character", "abcdefghij", 5, "a..."},
        {"too narrow for anything", "abcdefghij", 2, ""},
        {"empty text", "", 0, ""},
        {"a long cell is shortened for display", thousand, 64, "xxxxxxx..."},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(cc::ShortenCellText(c.text, c.width, cc::kCellTextMargin, SixPixels), c.expected)
            << c.name;
    }
    // The text itself is never touched.
    EXPECT_EQ(thousand.GetLength(), 1000);
}

TEST(CellKindTest, SpecialRowsAreKnownByTheirText) {
    struct Case {
        const char* text;
        DWORD kind;
        const char* table;
        DWORD expected;
    };
    const Case cases[] = {
        {"", cc::kCellKindColumn, "", cc::kCellKindSeparator},
        {"<@CGI NAME=x>", cc::kCellKindColumn, "", cc::kCellKindVariable},
        {"<@CGI", cc::kCellKindColumn, "", cc::kCellKindCustom},
        {"<@>", cc::kCellKindColumn, "", cc::kCellKindVariable},
        {"price * 2", cc::kCellKindColumn, "", cc::kCellKindCustom},
        {"name", cc::kCellKindColumn, "people", cc::kCellKindColumn},
        {"", cc::kCellKindColumn, "people", cc::kCellKindColumn},
        {"name", kColumnVarChar, "", kColumnVarChar},
        {"", cc::kCellKindSeparator, "", cc::kCellKindSeparator},
    };
    for (const Case& c : cases)
        EXPECT_EQ(cc::ClassifyCellKind(c.text, c.kind, c.table), c.expected) << c.text;
    EXPECT_EQ(cc::kCellKindVariable, 0x21564152u);
}

TEST(EditableCellWalkTest, StepsRowByRowOverCellsThatAreNotEditable) {
    // Three rows of four columns; column 1 is never editable, nor row 1's column 0.
    const auto editable = [](int column, int row) {
        return column != 1 && !(row == 1 && column == 0);
    };
    struct Case {
        int row, column;
        bool forward;
        bool found;
        int toRow, toColumn;
    };
    const Case cases[] = {
        {0, 0, true, true, 0, 2},    // skips column 1
        {0, 3, true, true, 1, 2},    // next row, skipping its column 0 and 1
        {1, 2, false, true, 0, 3},   // backwards into the row above
        {2, 3, true, false, 2, 3},   // the last cell: nothing further
        {0, 0, false, false, 0, 0},  // the first cell: nothing before
        {0, -1, true, true, 0, 0},   // row mode: the row's first editable cell
    };
    for (const Case& c : cases) {
        int row = c.row;
        int column = c.column;
        EXPECT_EQ(cc::StepToEditableCell(row, column, 3, 4, c.forward, editable), c.found)
            << c.row << "," << c.column;
        EXPECT_EQ(row, c.toRow);
        EXPECT_EQ(column, c.toColumn);
    }
}

TEST(ColumnGeometryTest, HitColumnAndScrollAmount) {
    const std::vector<int> widths = {50, 80, 0, 40};
    struct Hit {
        int x;
        int column;
    };
    // The row starts 10 pixels left of the client (scrolled).
    const Hit hits[] = {{-10, 0}, {39, 0},  {40, 1},   {119, 1},
                        {120, 3}, {159, 3}, {160, -1}, {-11, -1}};
    for (const Hit& h : hits)
        EXPECT_EQ(cc::ColumnAtX(h.x, -10, widths), h.column) << h.x;

    struct Scroll {
        int left, right;
        int amount;
    };
    // Client from 0 to 300.
    const Scroll scrolls[] = {
        {350, 420, 120},  // beyond the right edge: its right edge comes in
        {300, 360, 60},   // starts exactly at the right edge
        {-40, 20, -40},   // left of the client: its left edge comes in
        {0, 50, 0},       // starts at the left edge: scrolls by nothing
        {250, 400, 0},    // starts inside, ends outside: stays
    };
    for (const Scroll& s : scrolls)
        EXPECT_EQ(cc::ScrollIntoViewAmount(s.left, s.right, 0, 300), s.amount) << s.left;
}

TEST(ContextMenuPointTest, KeyboardMenuOpensAtTheLastSelectedRow) {
    const CPoint origin(100, 200);
    EXPECT_EQ(cc::ContextMenuPoint(CPoint(130, 240), origin, CRect(0, 0, 0, 0)), CPoint(130, 240));
    EXPECT_EQ(cc::ContextMenuPoint(CPoint(-1, -1), origin, CRect(0, 0, 0, 0)), CPoint(105, 205));
    EXPECT_EQ(cc::ContextMenuPoint(CPoint(-1, -1), origin, CRect(100, 260, 300, 280)),
              CPoint(200, 270));
    // A mouse point keeps its place even with rows selected.
    EXPECT_EQ(cc::ContextMenuPoint(CPoint(-1, 5), origin, CRect(100, 260, 300, 280)),
              CPoint(-1, 5));
}

// ---- A grid in a window -----------------------------------------------------------------

constexpr UINT IDS_AND = 48801;
constexpr UINT IDS_OR = 48802;
constexpr UINT IDS_FALSE = 48803;
constexpr UINT IDS_TRUE = 48804;
const UINT kConjunctions[] = {IDS_AND, IDS_OR};
const UINT kTruths[] = {IDS_FALSE, IDS_TRUE};

void RegisterGridListResources() {
    static const corvane::res::StringEntry strings[] = {
        {IDS_AND, "and "},
        {IDS_OR, "or  "},
        {IDS_FALSE, "false"},
        {IDS_TRUE, "true"},
    };
    static const bool done = [] {
        corvane::res::RegisterStrings(strings);
        return true;
    }();
    (void)done;
}

// Columns: 0 conjunction (combo), 1 column name (never edited), 2 value (edit), 3 quote value
// (combo; read-only for a value "fixed").
class CriteriaLikeGrid : public CGridListCtrl {
public:
    BOOL GetRowCells(void* record, CStringArray& cells) override {
        auto* c = dynamic_cast<CCriteriaInfo*>(static_cast<CObject*>(record));
        if (m_pRowRecords == nullptr || c == nullptr)
            return FALSE;
        cells.Add(c->GetConjunction());
        cells.Add(c->GetColumnName());
        cells.Add(c->GetValue());
        cells.Add(c->GetQuoteValue());
        return TRUE;
    }
    BOOL IsCellEditable(int column, int) override { return column >= 0 && column != 1; }
    BOOL UsesComboForColumn(int column) override { return column != 2; }
    BOOL IsCellReadOnly(int row, int column) override {
        auto* c = Record(row);
        return column == 3 && c != nullptr && c->GetValue() == "fixed";
    }
    void FillComboItems(int column) override {
        if (column == 0)
            m_combo.SetItemTable(kConjunctions, 2);
        else if (column == 3)
            m_combo.SetItemTable(kTruths, 2);
        else
            m_combo.SetItemTable(nullptr, 0);
    }
    BOOL SetCellText(int row, int column, const CString& text) override {
        CGridListCtrl::SetCellText(row, column, text);
        ++commits;
        if (CCriteriaInfo* c = Record(row)) {
            if (column == 0)
                c->SetConjunction(text);
            else if (column == 2)
                c->SetValue(text);
            else if (column == 3)
                c->SetQuoteValue(text);
        }
        return TRUE;
    }
    CCriteriaInfo* Record(int row) {
        return dynamic_cast<CCriteriaInfo*>(static_cast<CObject*>(GetRowRecord(row)));
    }
    int commits = 0;
};

using Owner = corvane::test::ChangeOwner;

class GridCellsTest : public GuiTest {
public:
    void SetUp() override {
        GuiTest::SetUp();
        RegisterGridListResources();
        ASSERT_TRUE(owner.CreateEx(0, nullptr, "Owner", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 700,
                                   320, nullptr, nullptr));
        corvane::test::OpenGrid(grid, owner, CRect(10, 10, 610, 290), 1601,
                                {" ", "Column", "Value", "Quote Value"}, 120);
    }
    void TearDown() override {
        owner.DestroyWindow();
        corvane::test::DeleteRecords(records);
        GuiTest::TearDown();
    }
    void MakeRows(std::vector<CString> values) {
        int i = 0;
        for (const CString& v : values) {
            auto* c = new CCriteriaInfo;
            c->SetColumnName(CString(("col" + std::to_string(i++)).c_str()));
            c->SetValue(v);
            records.AddTail(static_cast<CObject*>(c));
        }
        grid.m_pRowRecords = &records;
        grid.FillRows();
        QTest::qWait(1);
    }
    QWidget* Rows() { return corvane::test::RowsOf(grid); }
    // The centre of a cell, in the grid's client coordinates.
    CPoint CellPoint(int row, int column) {
        CRect bounds;
        EXPECT_TRUE(grid.GetItemRect(row, &bounds, LVIR_BOUNDS));
        int left = bounds.left;
        for (int c = 0; c < column; ++c)
            left += grid.GetColumnWidth(c);
        return CPoint(left + grid.GetColumnWidth(column) / 2, bounds.CenterPoint().y);
    }
    void Click(int row, int column, Qt::KeyboardModifiers mods = Qt::NoModifier) {
        const CPoint p = CellPoint(row, column);
        corvane::test::ClickAt(Rows(), Rows()->mapFrom(grid.GetWidget(), QPoint(p.x, p.y)), mods);
        QTest::qWait(1);
    }
    // A key as the user presses it on the window that has the focus.
    void Key(Qt::Key key, Qt::KeyboardModifiers mods = Qt::NoModifier) {
        CWnd* focus = CWnd::GetFocus();
        ASSERT_NE(focus, nullptr);
        QTest::keyClick(focus->GetWidget(), key, mods);
        QTest::qWait(1);
    }
    std::vector<int> Selected() {
        std::vector<int> rows;
        for (int i = 0; i < grid.GetItemCount(); ++i)
            if (grid.GetItemState(i, LVIS_SELECTED) != 0)
                rows.push_back(i);
        return rows;
    }
    CString EditorText() {
        CString text;
        grid.m_editor.GetWindowText(text);
        return text;
    }
    std::pair<int, int> Current() { return {grid.m_nCurrentRow, grid.m_nCurrentColumn}; }

    Owner owner;
    CriteriaLikeGrid grid;
    CPtrList records;
};

TEST_F(GridCellsTest, FirstClickSelectsSecondClickEditsAnotherRowCommits) {
    MakeRows({"v0", "v1", "v2"});
    Click(1, 2);
    EXPECT_EQ(Selected(), (std::vector<int>{1}));
    EXPECT_FALSE(grid.IsEditing());
    EXPECT_EQ(grid.m_editor.GetSafeHwnd(), nullptr);

    Click(1, 2);
    ASSERT_TRUE(grid.IsEditing());
    EXPECT_EQ(Current(), std::make_pair(1, 2));
    EXPECT_EQ(EditorText(), "v1");
    EXPECT_EQ(CWnd::GetFocus(), &grid.m_editor);

    grid.m_editor.SetWindowText("typed");
    Click(0, 2);
    EXPECT_FALSE(grid.IsEditing());
    EXPECT_EQ(grid.m_editor.GetSafeHwnd(), nullptr);
    EXPECT_EQ(grid.Record(1)->GetValue(), "typed");
    EXPECT_EQ(grid.GetItemText(1, 2), "typed");
    EXPECT_EQ(Selected(), (std::vector<int>{0}));

    // A click on a cell that is never edited only selects.
    Click(0, 1);
    EXPECT_FALSE(grid.IsEditing());
    EXPECT_EQ(Selected(), (std::vector<int>{0}));
}

TEST_F(GridCellsTest, TabWalksTheEditableCellsEnterAndEscape) {
    MakeRows({"v0", "v1"});
    Click(0, 2);
    Click(0, 2);
    ASSERT_TRUE(grid.IsEditing());

    Key(Qt::Key_Tab);
    EXPECT_EQ(Current(), std::make_pair(0, 3));
    EXPECT_TRUE(grid.IsEditing());
    EXPECT_NE(grid.m_combo.GetSafeHwnd(), nullptr);
    EXPECT_EQ(grid.m_combo.GetText(), "true");
    EXPECT_EQ(grid.m_editor.GetSafeHwnd(), nullptr);

    Key(Qt::Key_Tab);  // next row's first editable cell
    EXPECT_EQ(Current(), std::make_pair(1, 0));
    EXPECT_EQ(Selected(), (std::vector<int>{1}));
    Key(Qt::Key_Tab, Qt::ShiftModifier);
    EXPECT_EQ(Current(), std::make_pair(0, 3));
    EXPECT_EQ(Selected(), (std::vector<int>{0}));

    // Escape throws the typed text away; Enter in cell mode opens the cell again.
    Key(Qt::Key_Tab);
    Key(Qt::Key_Tab);
    EXPECT_EQ(Current(), std::make_pair(1, 2));
    grid.m_editor.SetWindowText("thrown away");
    Key(Qt::Key_Escape);
    EXPECT_FALSE(grid.IsEditing());
    EXPECT_EQ(grid.GetItemText(1, 2), "v1");
    EXPECT_EQ(grid.Record(1)->GetValue(), "v1");
    EXPECT_EQ(CWnd::GetFocus(), &grid);
    Key(Qt::Key_Return);
    ASSERT_TRUE(grid.IsEditing());
    EXPECT_EQ(EditorText(), "v1");
    grid.m_editor.SetWindowText("kept");
    Key(Qt::Key_Return);
    EXPECT_FALSE(grid.IsEditing());
    EXPECT_EQ(grid.Record(1)->GetValue(), "kept");

    // Tab on the last editable cell commits and stays in cell mode without an editor.
    Key(Qt::Key_Return);
    Key(Qt::Key_Tab);
    EXPECT_EQ(Current(), std::make_pair(1, 3));
    grid.m_combo.SetEditorText("false");
    Key(Qt::Key_Tab);
    EXPECT_FALSE(grid.IsEditing());
    EXPECT_EQ(Current(), std::make_pair(1, 3));
    EXPECT_EQ(grid.Record(1)->GetQuoteValue(), "false");

    // Shift+Tab on the first editable cell likewise.
    grid.BeginEdit(0, 0);
    ASSERT_TRUE(grid.IsEditing());
    Key(Qt::Key_Tab, Qt::ShiftModifier);
    EXPECT_FALSE(grid.IsEditing());
    EXPECT_EQ(Current(), std::make_pair(0, 0));
}

TEST_F(GridCellsTest, LongCellSurvivesSelectEditAndCommit) {
    const CString longText(std::string(1000, 'q').c_str());
    MakeRows({"short", longText});
    EXPECT_EQ(grid.GetItemText(1, 2), longText);
    Click(1, 2);
    Click(1, 2);
    ASSERT_TRUE(grid.IsEditing());
    EXPECT_EQ(EditorText(), longText);
    Key(Qt::Key_Return);
    EXPECT_EQ(grid.Record(1)->GetValue(), longText);
    EXPECT_EQ(grid.GetItemText(1, 2), longText);

    // A change at its end arrives whole too.
    Key(Qt::Key_Return);
    ASSERT_TRUE(grid.IsEditing());
    grid.m_editor.SetSel(-1, -1);
    QTest::keyClicks(grid.m_editor.GetWidget(), "!");
    grid.CommitCellEdit();
    EXPECT_TRUE(grid.IsEditing());
    EXPECT_EQ(grid.Record(1)->GetValue(), longText + "!");
    // The combo opens a long cell whole as well.
    grid.Record(1)->SetQuoteValue(longText);
    grid.SetItemText(1, 3, longText);
    ASSERT_TRUE(grid.BeginEdit(1, 3));
    EXPECT_EQ(grid.m_combo.GetText(), longText);
    grid.EndEdit(TRUE);
    EXPECT_EQ(grid.Record(1)->GetQuoteValue(), longText);
}

TEST_F(GridCellsTest, ComboWithoutItemsOpensNoEditorAndDropListSelectsTheText) {
    MakeRows({"v0"});
    grid.SetMode(cc::kGridComboDropList);
    ASSERT_TRUE(grid.BeginEdit(0, 3));
    EXPECT_EQ(grid.m_combo.GetCurSel(), 1);  // "true"
    grid.EndEdit(FALSE);
    // Column 1 has no items: nothing opens.
    EXPECT_FALSE(grid.BeginEdit(0, 1));
    EXPECT_FALSE(grid.IsEditing());
    EXPECT_FALSE(grid.BeginEdit(5, 0));
    EXPECT_FALSE(grid.BeginEdit(0, 4));
}

TEST_F(GridCellsTest, DrawingShortensGreysReadOnlyAndDisabledCells) {
    const CString wide("a value far too wide for a column of one hundred and twenty pixels");
    MakeRows({wide, "fixed"});
    const auto drawRow = [&](int row) {
        corvane::gdi::ClearOverlay(grid.GetSafeHwnd());
        CClientDC dc(&grid);
        DRAWITEMSTRUCT dis{};
        dis.CtlType = ODT_LISTVIEW;
        dis.itemID = static_cast<UINT>(row);
        dis.hDC = dc.GetSafeHdc();
        grid.GetItemRect(row, &dis.rcItem, LVIR_BOUNDS);
        grid.DrawItem(&dis);
        std::vector<corvane::gdi::OverlayShape> texts;
        for (const auto& s : corvane::gdi::OverlayShapes(grid.GetSafeHwnd()))
            // The background fill is recorded as an opaque empty text.
            if (s.kind == corvane::gdi::OverlayKind::kText && !s.text.empty())
                texts.push_back(s);
        return texts;
    };
    auto texts = drawRow(0);
    ASSERT_EQ(texts.size(), 4u);
    EXPECT_EQ(texts[1].text, "col0");
    EXPECT_GT(texts[2].text.size(), 3u);
    EXPECT_EQ(texts[2].text.substr(texts[2].text.size() - 3), "...");
    EXPECT_NE(texts[2].color, cc::kGreyCellText);
    EXPECT_EQ(grid.GetItemText(0, 2), wide);  // the cell itself keeps it all

    texts = drawRow(1);
    ASSERT_EQ(texts.size(), 4u);
    EXPECT_EQ(texts[3].text, "true");
    EXPECT_EQ(texts[3].color, cc::kGreyCellText);  // read-only
    EXPECT_NE(texts[2].color, cc::kGreyCellText);
    // Read-only cells may still be edited when the grid says so.
    EXPECT_TRUE(grid.BeginEdit(1, 3));
    grid.EndEdit(FALSE);

    // A column narrower than 3 pixels shows nothing.
    grid.SetColumnWidth(1, 2);
    texts = drawRow(1);
    ASSERT_EQ(texts.size(), 3u);
    EXPECT_EQ(texts[1].text, "fixed");

    grid.EnableWindow(FALSE);
    for (const auto& t : drawRow(0))
        EXPECT_EQ(t.color, cc::kGreyCellText) << t.text;
}

TEST_F(GridCellsTest, EditorFollowsItsResizedColumn) {
    MakeRows({"v0"});
    ASSERT_TRUE(grid.BeginEdit(0, 2));
    grid.SetColumnWidth(2, 200);
    grid.SetColumnWidth(0, 60);
    grid.Invalidate();
    CRect bounds;
    ASSERT_TRUE(grid.GetItemRect(0, &bounds, LVIR_BOUNDS));
    // Where GetCellRect puts the cell: one pixel up and narrower unless the font is large.
    const int nudge = IsLargeDialogFont() ? 0 : 1;
    const CRect expected(bounds.left + 180, bounds.top - nudge, bounds.left + 380 - nudge,
                         bounds.bottom - nudge);
    EXPECT_TRUE(WaitFor([&] {
        CRect now;
        grid.m_editor.GetWindowRect(&now);
        grid.ScreenToClient(&now);
        return now == expected;
    }));
    EXPECT_TRUE(grid.IsEditing());
}

}  // namespace
