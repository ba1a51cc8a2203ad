// The row list: the window-free rules (drop marker, edge scrolling, row and record moves,
// headings from string resources) and the control in a real window, driven by mouse and key
// input: columns, rows from records, drag reordering and drops on other windows, the marker,
// Delete and the focus frame. Long cell texts must survive selection and moves whole.

#include "studio/controls/grids/drag_list_ctrl.h"

#include <gtest/gtest.h>

#include <QTest>
#include <memory>
#include <string>
#include <vector>

#include "platform/gui_test_env.h"
#include "platform/win32/gdi_overlay.h"
#include "platform/win32/keyboard.h"
#include "platform/win32/messages.h"
#include "platform/win32/resources.h"
#include "platform/win32/system_metrics.h"
#include "studio/controls/controls_test_support.h"
#include "studio/controls/grid_test_support.h"

namespace {

using corvane::controls::DragOverResult;
using corvane::controls::DragOverStep;
using corvane::controls::DropMarkerRect;
using corvane::controls::EdgeRowToReveal;
using corvane::controls::InDragScrollZone;
using corvane::controls::LoadHeadingTexts;
using corvane::controls::MoveRecordBefore;
using corvane::controls::MoveRowInsertIndex;
using corvane::test::GuiTest;
using corvane::test::SendMouse;

constexpr UINT IDS_HEADING_NAME = 48710;
constexpr UINT IDS_HEADING_TYPE = 48711;
// No string is registered under this id, so looking it up shows what a heading does when its
// resource is absent.
constexpr UINT IDS_MISSING = 48719;

// Several tests call this in one process. The static flag lets the strings go to the resource
// table once, and the entry array is static too, so it outlives the call whether or not the table
// keeps its address.
void RegisterDragListResources() {
    static bool done = false;
    if (done)
        return;
    done = true;
    static const corvane::res::StringEntry strings[] = {
        {IDS_HEADING_NAME, "Name"},
        {IDS_HEADING_TYPE, "Type"},
    };
    corvane::res::RegisterStrings(strings);
}

// ---- Window-free rules ------------------------------------------------------------------

TEST(DropMarkerRectTest, StripAtTheHitRowOrBelowTheLastRow) {
    // The two rectangles are 18 pixels high and stand for the row under the pointer and the last
    // row. DropMarkerRect gets them as plain values, so no window is needed.
    const CRect hit(0, 40, 300, 58);
    const CRect last(0, 94, 300, 112);
    struct Case {
        int y;
        int hitRow;
        int rowCount;
        CRect expected;
    };
    // The header ends at y 16 and 17 is the first y that can show a marker. Over a row the strip
    // covers two pixels from the row's top, 40 to 42. Below the rows it straddles the last bottom
    // edge: 112 gives 111 to 113. An empty result means no marker.
    const Case cases[] = {
        {16, 0, 5, CRect(0, 0, 0, 0)},          // header strip
        {10, -1, 5, CRect(0, 0, 0, 0)},         // header strip, no row
        {17, 1, 5, CRect(0, 40, 300, 42)},      // just below the header
        {50, 1, 5, CRect(0, 40, 300, 42)},      // top edge of the hit row
        {150, -1, 5, CRect(0, 111, 300, 113)},  // empty area: around the last row's bottom
        {150, -1, 0, CRect(0, 0, 0, 0)},        // empty list
    };
    for (const Case& c : cases) {
        EXPECT_EQ(DropMarkerRect(c.y, c.hitRow, c.rowCount, hit, last), c.expected)
            << "y " << c.y << " hit " << c.hitRow << " rows " << c.rowCount;
    }
}

TEST(DragScrollRulesTest, ZonesAndEdgeRows) {
    struct Zone {
        int y;
        bool inZone;
    };
    // With a height of 200 the upper zone is y 0 to 39 and the lower one starts at 176, that is 24
    // pixels above the bottom. The pairs 39/40 and 175/176 pin both borders.
    const Zone zones[] = {{0, true}, {39, true}, {40, false}, {175, false}, {176, true}};
    for (const Zone& z : zones)
        EXPECT_EQ(InDragScrollZone(z.y, 200), z.inZone) << z.y;

    struct Edge {
        int hit;
        int rows;
        int top;
        bool rowBelow;
        int reveal;
    };
    // The result is the row to bring into view, or -1 for none. A hit row with nothing visible
    // below it asks for hit + 1, unless it is the last row. A hit on the top row asks for hit - 1,
    // unless it is row 0.
    const Edge edges[] = {
        {5, 20, 0, false, 6},     // last visible row with more below: next row
        {19, 20, 10, false, -1},  // the very last row: nothing below to show
        {5, 20, 0, true, -1},     // a middle row
        {10, 20, 10, true, 9},    // top row: the one before it
        {0, 20, 0, false, -1},    // row 0 never scrolls
        {-1, 20, 0, false, -1},   // no row under the point
    };
    for (const Edge& e : edges) {
        EXPECT_EQ(EdgeRowToReveal(e.hit, e.rows, e.top, e.rowBelow), e.reveal)
            << "hit " << e.hit << " top " << e.top;
    }
}

// DragOverStep takes the marker state of the previous step and returns the new one, so the caller
// has to carry it along. While the pointer rests on an edge row, a step with the marker up hides
// it and scrolls, and the next one only puts the marker back. This halves the scrolling speed.
TEST(DragScrollRulesTest, RestingOnTheEdgeRowScrollsEverySecondStep) {
    // A list of 30 rows showing 10: the pointer rests on the last visible row.
    int top = 0;
    bool shown = true;
    std::vector<int> tops;
    for (int step = 0; step < 6; ++step) {
        // The pointer stays still while the list moves under it, so the row it hits grows with
        // top. In step 0 it hits row 9, row 10 is revealed and top becomes 1. In step 1 it hits
        // row 10 and nothing scrolls.
        const int hit = top + 9;
        // The callback stands in for the control's scrolling. It returns false when the row is
        // already in view, and otherwise makes it the last of the ten visible rows and returns
        // true.
        const DragOverResult r = DragOverStep(shown, hit, 30, top, false, [&](int row) {
            if (row <= top + 9)
                return false;
            top = row - 9;
            return true;
        });
        // A step either scrolls or shows the marker, not both.
        EXPECT_EQ(r.scrolled, !r.markerShown) << step;
        shown = r.markerShown;
        tops.push_back(top);
    }
    EXPECT_EQ(tops, (std::vector<int>{1, 1, 2, 2, 3, 3}));
    // A row in the middle shows the marker again after a scroll hid it.
    const DragOverResult middle = DragOverStep(false, top + 4, 30, top, true, [](int) {
        ADD_FAILURE() << "a middle row scrolls nothing";
        return false;
    });
    EXPECT_TRUE(middle.markerShown);
    EXPECT_FALSE(middle.scrolled);
}

// A row is moved by deleting it and inserting it again, so a target below the source has shifted
// up by one by the time of the insert. A target of -1 means the end, which after the removal is
// index rows - 1: with 5 rows, 4.
TEST(RowMoveRulesTest, InsertIndexAfterTheRowWasTakenOut) {
    struct Case {
        int from;
        int to;
        int rows;
        int at;
    };
    const Case cases[] = {
        {1, 3, 5, 2},   // downwards: before old row 3, which moved up one
        {3, 1, 5, 1},   // upwards: before row 1
        {4, -1, 5, 4},  // after the last row: where the last row was
        {0, -1, 5, 4},
    };
    for (const Case& c : cases)
        EXPECT_EQ(MoveRowInsertIndex(c.from, c.to, c.rows), c.at) << c.from << "->" << c.to;
}

// Records are moved by list index, but the place to put them is named by the anchor's pointer,
// which stays valid while positions shift. An index outside the list leaves the order alone, and
// an anchor that cannot be found counts as none.
TEST(RowMoveRulesTest, RecordsMoveBeforeTheAnchorOrToTheTail) {
    int a = 0, b = 1, c = 2, d = 3;
    auto listOf = [](CPtrList& list) {
        std::vector<int> values;
        POSITION pos = list.GetHeadPosition();
        while (pos != nullptr)
            values.push_back(*static_cast<int*>(list.GetNext(pos)));
        return values;
    };
    struct Case {
        int index;
        int* anchor;
        std::vector<int> expected;
    };
    int stranger = 9;
    // In the first case the record at index 3 is taken out, leaving 0, 1, 2, and goes in before b,
    // whose value is 1. The result is 0, 3, 1, 2.
    const Case cases[] = {
        {3, &b, {0, 3, 1, 2}},         // before the anchor
        {0, nullptr, {1, 2, 3, 0}},    // no anchor: tail
        {1, &stranger, {0, 2, 3, 1}},  // anchor not in the list: tail
        {-1, &a, {0, 1, 2, 3}},        // nothing
        {4, &a, {0, 1, 2, 3}},         // past the list: nothing
    };
    for (const Case& k : cases) {
        CPtrList list;
        for (int* p : {&a, &b, &c, &d})
            list.AddTail(p);
        MoveRecordBefore(list, k.index, k.anchor);
        EXPECT_EQ(listOf(list), k.expected) << "index " << k.index;
    }
    // A null entry is not moved. Had it gone before a, the tail would now be a, and had it been
    // dropped, the count would be 1.
    CPtrList withNull;
    withNull.AddTail(&a);
    withNull.AddTail(static_cast<void*>(nullptr));
    MoveRecordBefore(withNull, 1, &a);
    EXPECT_EQ(withNull.GetCount(), 2);
    EXPECT_EQ(withNull.GetTail(), nullptr);
}

TEST(HeadingTextsTest, ZeroAndMissingIdsGiveEmptyHeadings) {
    RegisterDragListResources();
    CUIntArray ids;
    // The zero is written as 0u because the braced list needs one common type, and the ids are
    // UINT.
    for (UINT id : {IDS_HEADING_NAME, 0u, IDS_MISSING, IDS_HEADING_TYPE})
        ids.Add(id);
    CStringArray headings;
    LoadHeadingTexts(ids, headings);
    // Ids without a text still take their place in the result. If they were skipped, "Type" would
    // move to index 1 and the headings would no longer match the column widths.
    ASSERT_EQ(headings.GetSize(), 4);
    EXPECT_EQ(headings[0], "Name");
    EXPECT_EQ(headings[1], "");
    EXPECT_EQ(headings[2], "");
    EXPECT_EQ(headings[3], "Type");
}

// ---- The control in a window ------------------------------------------------------------

// A row record as the owners' records are: a class-library object with its texts.
class Row : public CObject {
public:
    explicit Row(std::vector<CString> c) : cells(std::move(c)) {}
    // The list control asks for these through TestList::GetRowCells. An empty vector stands for a
    // record that wants no row.
    std::vector<CString> cells;
};

// The owner: answers the change question as told and records what the list tells it.
class DragListCtrlOwner : public corvane::test::ChangeOwner {
public:
    int queries = 0;
    int reordered = 0;
    std::vector<LPARAM> dropped;
    std::vector<std::pair<WPARAM, LPARAM>> commands;
    std::vector<UINT> keyNotices;

protected:
    // Cases that break are recorded and then passed on to ChangeOwner, which still has to answer
    // them. The reorder and data messages end here with a fixed result and do not reach the base
    // class.
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override {
        switch (message) {
            case WM_NOTIFY:
                if (reinterpret_cast<const NMHDR*>(lParam)->code == LVN_KEYDOWN)
                    keyNotices.push_back(reinterpret_cast<const NMLVKEYDOWN*>(lParam)->wVKey);
                break;
            case WM_ACTIONEDIT_QUERY:
                ++queries;
                break;
            case WM_DRAGDROP_REORDERED:
                ++reordered;
                return 1;
            // The value is kept as a bare number to be compared with the address of
            // TestList::dragData. It is not dereferenced or owned.
            case WM_DRAGDROP_DATA:
                dropped.push_back(lParam);
                return 0;
            case WM_COMMAND:
                commands.emplace_back(wParam, lParam);
                break;
            default:
                break;
        }
        return ChangeOwner::WindowProc(message, wParam, lParam);
    }
};

using DropTarget = corvane::test::DragDropTarget;

// The list as the grids make it: records give their texts, a drag carries fixed data.
class TestList : public CDragListCtrl {
public:
    int deleteRequests = 0;
    int dragData = 7;
    std::vector<UINT> prepared;

    // Returning FALSE makes FillRows leave the record out. The cells are appended in column order,
    // and there may be more of them than the list has columns.
    BOOL GetRowCells(void* record, CStringArray& cells) override {
        // Records are put into the pointer list as CObject*, so the void* has to go back to that
        // same type first and only then down to Row. A direct cast to Row* would rest on both
        // having the same address.
        auto* row = static_cast<Row*>(static_cast<CObject*>(record));
        if (row->cells.empty())
            return FALSE;
        for (const CString& c : row->cells)
            cells.Add(c);
        return TRUE;
    }
    // The returned pointer travels in a message that can arrive after the drag is over, so it
    // points to a member that lives as long as the list. The flags are noted to show both that
    // data was asked for and whether Ctrl was held.
    void* PrepareDragData(CPoint, UINT controlFlag) override {
        prepared.push_back(controlFlag);
        return &dragData;
    }

protected:
    // The delete request stops here, so the tests see that it was made without the control acting
    // on it.
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override {
        if (message == WM_GRIDLIST_DELETE) {
            ++deleteRequests;
            return 1;
        }
        return CDragListCtrl::WindowProc(message, wParam, lParam);
    }
};

class DragListTest : public GuiTest {
public:
    // The owner must exist first because the other two windows are its children. The list spans x
    // 10 to 410 and the target starts at 430, so they do not overlap and a point in one is outside
    // the other.
    void SetUp() override {
        GuiTest::SetUp();
        RegisterDragListResources();
        ASSERT_TRUE(owner.CreateEx(0, nullptr, "Owner", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 640,
                                   300, nullptr, nullptr));
        ASSERT_TRUE(list.Create(WS_CHILD | WS_VISIBLE | WS_TABSTOP | LVS_REPORT,
                                CRect(10, 10, 410, 250), &owner, 1501));
        ASSERT_TRUE(other.CreateEx(0, nullptr, "Target", WS_CHILD | WS_VISIBLE, 430, 10, 180, 240,
                                   owner.GetSafeHwnd(), nullptr));
    }
    // Capture is released first in case a test ended in the middle of a drag. The windows go
    // before the rows, because the list holds pointers to these records and must not be alive when
    // they are freed.
    void TearDown() override {
        ::ReleaseCapture();
        owner.DestroyWindow();
        for (void* r : ownedRows)
            delete static_cast<Row*>(static_cast<CObject*>(r));
        GuiTest::TearDown();
    }
    // A failed ASSERT in here ends only this helper, not the test that called it.
    void MakeColumns() {
        CStringArray headings;
        headings.Add("Name");
        headings.Add("Value");
        CUIntArray widths;
        widths.Add(150);
        widths.Add(150);
        ASSERT_TRUE(list.SetColumnsWithDefaultFormats(headings, widths));
    }
    // Rows "r0".."rN" with values "v0".., one record each.
    void MakeRows(int n, int longRow = -1) {
        MakeColumns();
        for (int i = 0; i < n; ++i) {
            CString value = i == longRow ? CString(std::string(1000, 'x').c_str())
                                         : CString(("v" + std::to_string(i)).c_str());
            auto* row = new Row({CString(("r" + std::to_string(i)).c_str()), value});
            records.AddTail(static_cast<CObject*>(row));
            ownedRows.push_back(static_cast<CObject*>(row));
        }
        list.m_pRowRecords = &records;
        list.FillRows();
        // Lets the event loop run, so that pending events are handled before positions are asked
        // for or mouse input is sent.
        QTest::qWait(1);
    }
    std::vector<std::string> Names() {
        std::vector<std::string> names;
        for (int i = 0; i < list.GetItemCount(); ++i)
            names.emplace_back(static_cast<LPCSTR>(list.GetItemText(i, 0)));
        return names;
    }
    // Reads the order from the records, where Names() reads it from the window. Comparing the two
    // shows whether a move kept them in step. Each record must be non-null and have at least one
    // cell.
    std::vector<std::string> RecordNames() {
        std::vector<std::string> names;
        POSITION pos = records.GetHeadPosition();
        while (pos != nullptr) {
            auto* row = static_cast<Row*>(static_cast<CObject*>(records.GetNext(pos)));
            names.emplace_back(static_cast<LPCSTR>(row->cells[0]));
        }
        return names;
    }
    std::vector<int> Selected() {
        std::vector<int> rows;
        for (int i = 0; i < list.GetItemCount(); ++i)
            if (list.GetItemState(i, LVIS_SELECTED) != 0)
                rows.push_back(i);
        return rows;
    }
    void Select(std::initializer_list<int> rows) { corvane::test::SelectRows(list, rows); }
    QWidget* Rows() { return corvane::test::RowsOf(list); }
    // Mouse events are sent to the inner widget that holds the rows, while the control's own
    // positions are in client coordinates of the whole list, so points have to be mapped before
    // SendMouse.
    QPoint ToRows(QPoint client) { return Rows()->mapFrom(list.GetWidget(), client); }
    // Gives a point 10 pixels into the label and halfway down the row, clear of the borders to the
    // neighbouring rows. The row must exist, or the rectangle has no meaning.
    CPoint RowPoint(int item) {
        CRect r;
        EXPECT_TRUE(list.GetItemRect(item, &r, LVIR_LABEL));
        return CPoint(r.left + 10, r.CenterPoint().y);
    }
    // A drag as the user makes it from the row to the end point (client coordinates of the list).
    void Drag(int fromRow, CPoint end, Qt::KeyboardModifiers mods = Qt::NoModifier) {
        corvane::test::DragInRows(list, RowPoint(fromRow), end, mods, 1);
    }
    // A point of the other window in the list's client coordinates.
    CPoint OtherPoint() { return corvane::test::ClientPointOf(list, other, CPoint(40, 40)); }
    // Shapes are picked by kind alone and keep their drawing order, which the tests rely on when
    // they look at index 0 or 1.
    std::vector<corvane::gdi::OverlayShape> XorShapes(HWND hwnd, corvane::gdi::OverlayKind kind) {
        std::vector<corvane::gdi::OverlayShape> found;
        for (const auto& s : corvane::gdi::OverlayShapes(hwnd))
            if (s.kind == kind)
                found.push_back(s);
        return found;
    }

    DragListCtrlOwner owner;
    TestList list;
    DropTarget other;
    // The list gets the address of this object in MakeRows and follows it from then on. It holds
    // pointers only, so RemoveAll frees no rows.
    CPtrList records;
    // The rows are owned here and deleted in TearDown, whatever a test has done to the order or
    // content of records.
    std::vector<void*> ownedRows;
};

TEST_F(DragListTest, ColumnsFromArraysAndStringResources) {
    CStringArray two;
    two.Add("A");
    two.Add("B");
    CUIntArray widths2;
    widths2.Add(50);
    widths2.Add(60);
    CUIntArray widths1;
    widths1.Add(50);
    CDWordArray formats1;
    formats1.Add(static_cast<DWORD>(-1));
    CStringArray none;
    CUIntArray noWidths;
    CDWordArray noFormats;
    // Mismatched or empty arrays change nothing.
    EXPECT_FALSE(list.SetColumns(two, widths1, formats1));
    EXPECT_FALSE(list.SetColumns(none, noWidths, noFormats));
    EXPECT_FALSE(list.SetColumnsWithDefaultFormats(two, widths1));
    CUIntArray ids1;
    ids1.Add(IDS_HEADING_NAME);
    // One id against two widths: the lengths are compared before any column is made, as the empty
    // header below shows.
    EXPECT_FALSE(list.LoadColumnHeadings(ids1, widths2));
    EXPECT_EQ(list.GetHeaderCtrl()->GetItemCount(), 0);
    EXPECT_EQ(list.GetColumnCount(), 0);

    CUIntArray ids;
    for (UINT id : {IDS_HEADING_NAME, 0u, IDS_MISSING})
        ids.Add(id);
    CUIntArray widths3;
    for (UINT w : {70u, 80u, 90u})
        widths3.Add(w);
    ASSERT_TRUE(list.LoadColumnHeadings(ids, widths3));
    EXPECT_EQ(list.GetColumnCount(), 3);
    EXPECT_EQ(corvane::test::ColumnHeadings(list), (std::vector<std::string>{"Name", "", ""}));
    EXPECT_EQ(list.GetColumnWidth(2), 90);
    // LoadColumnHeadings takes no formats, and each column then reports -1, the value that stands
    // for the default.
    EXPECT_EQ(list.GetColumnFormat(1), static_cast<DWORD>(-1));

    // A second set-up goes in front of the old columns and counts only the new ones.
    CDWordArray formats2;
    formats2.Add(static_cast<DWORD>(-1));
    formats2.Add(0);
    ASSERT_TRUE(list.SetColumns(two, widths2, formats2));
    EXPECT_EQ(list.GetColumnCount(), 2);
    // Three old columns and two new ones remain in the header, while GetColumnCount gives 2. Code
    // that walks the header must not take the two numbers for the same thing.
    EXPECT_EQ(list.GetHeaderCtrl()->GetItemCount(), 5);
    EXPECT_EQ(corvane::test::ColumnHeadings(list, 3),
              (std::vector<std::string>{"A", "B", "Name"}));
    // A format of 0 is stored as given and not replaced by the default.
    EXPECT_EQ(list.GetColumnFormat(1), 0u);

    // The map goes from cell text to image index for one column. A text that is not in the map, or
    // a column without a map, gives image 0.
    list.SetColumnImageMap(1, {{"yes", 3}, {"no", 4}});
    EXPECT_EQ(list.GetCellImage(1, "no"), 4);
    EXPECT_EQ(list.GetCellImage(1, "maybe"), 0);
    EXPECT_EQ(list.GetCellImage(0, "no"), 0);
}

TEST_F(DragListTest, RowsMirrorRecordsWithoutGaps) {
    MakeColumns();
    auto* a = new Row({"a", "1", "beyond the columns"});
    auto* silent = new Row({});
    auto* b = new Row({"b", "2"});
    for (Row* r : {a, silent, b}) {
        records.AddTail(static_cast<CObject*>(r));
        ownedRows.push_back(static_cast<CObject*>(r));
    }
    // This makes four entries, of which two give rows: one record has no cells and this one is
    // null.
    records.AddTail(static_cast<void*>(nullptr));
    // No record list: nothing happens.
    list.FillRows();
    EXPECT_EQ(list.GetItemCount(), 0);
    // The records are filled by now, but the list has not been given them yet, so there is nothing
    // to look up.
    EXPECT_EQ(list.GetRowRecord(0), nullptr);

    list.m_pRowRecords = &records;
    list.FillRows();
    EXPECT_EQ(Names(), (std::vector<std::string>{"a", "b"}));
    EXPECT_EQ(list.GetItemText(1, 1), "2");
    // The first record has three cells and the list two columns, so the third text is dropped.
    EXPECT_EQ(list.GetItemText(0, 2), "");
    EXPECT_EQ(list.GetRowRecord(0), static_cast<CObject*>(a));
    // GetRowRecord counts records, not visible rows. Index 1 is the record without a row, although
    // row 1 of the window shows "b". The two numbers agree only while no record is skipped.
    EXPECT_EQ(list.GetRowRecord(1), static_cast<CObject*>(silent));
    EXPECT_EQ(list.GetRowRecord(-1), nullptr);
    EXPECT_EQ(list.GetRowRecord(4), nullptr);
    // Filling again replaces the rows.
    list.FillRows();
    EXPECT_EQ(list.GetItemCount(), 2);
}

TEST_F(DragListTest, LongCellsSurviveSelectionAndMoves) {
    MakeRows(4, 1);
    const CString longText(std::string(1000, 'x').c_str());
    // This makes the first column long as well, in the window only; the record still says "r1".
    list.SetItemText(1, 0, CString(std::string(1000, 'n').c_str()));
    list.SetRowSelected(1, TRUE);
    EXPECT_EQ(Selected(), (std::vector<int>{1}));
    EXPECT_EQ(list.GetItemText(1, 0).GetLength(), 1000);
    EXPECT_EQ(list.GetItemText(1, 1), longText);
    // Row -1 stands for all rows, both for selecting and for clearing.
    list.SetRowSelected(-1, TRUE);
    EXPECT_EQ(Selected(), (std::vector<int>{0, 1, 2, 3}));
    list.SetRowSelected(-1, FALSE);
    EXPECT_TRUE(Selected().empty());
    EXPECT_EQ(list.GetItemText(1, 1), longText);

    // The target is the row to go in front of, counted before the move. Going from 1 to 3
    // therefore ends at index 2, where the next lines look for it.
    ASSERT_TRUE(list.MoveRow(1, 3));
    EXPECT_EQ(list.GetItemText(2, 1), longText);
    EXPECT_EQ(list.GetItemText(2, 0).GetLength(), 1000);
    // The result is still true, so it cannot be used to tell whether a row was moved.
    EXPECT_TRUE(list.MoveRow(9, 0));  // past the rows: nothing
    EXPECT_EQ(list.GetItemCount(), 4);

    // And through a drag.
    Select({2});
    Drag(2, RowPoint(0));
    EXPECT_EQ(list.GetItemText(0, 1), longText);
    EXPECT_EQ(list.GetItemText(0, 0).GetLength(), 1000);
}

// Calls the move directly, without a mouse, to check the order for several selected rows. They end
// up together in front of the target in their old order, and target -1 means the end.
TEST_F(DragListTest, MovingSelectedRowsKeepsRowsAndRecordsInStep) {
    struct Case {
        const char* name;
        std::vector<int> selected;
        int source;
        int target;
        std::vector<std::string> expected;
    };
    // In the second case r0 and r2 are taken out, leaving r1, r3, r4, r5, and go in before r4.
    // Target 4 is the row number from before the move.
    const Case cases[] = {
        {"three above the first", {2, 3, 4}, 2, 0, {"r2", "r3", "r4", "r0", "r1", "r5"}},
        {"scattered downwards", {0, 2}, 0, 4, {"r1", "r3", "r0", "r2", "r4", "r5"}},
        {"last to the end", {5}, 5, -1, {"r0", "r1", "r2", "r3", "r4", "r5"}},
        {"first to the end", {0}, 0, -1, {"r1", "r2", "r3", "r4", "r5", "r0"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The pointers and the visible rows are cleared before the objects are deleted, so neither
        // the list nor the records refer to freed rows.
        records.RemoveAll();
        list.DeleteAllItems();
        for (void* r : ownedRows)
            delete static_cast<Row*>(static_cast<CObject*>(r));
        ownedRows.clear();
        list.m_nColumns = 0;
        MakeRows(6);
        Select({});
        for (int r : c.selected)
            list.SetRowSelected(r, TRUE);
        owner.modified = 0;
        // A real drag sets this when it starts. MoveSelectedRowsTo is called without one here, so
        // the test has to supply it.
        list.m_nDragSourceRow = c.source;
        list.MoveSelectedRowsTo(c.target);
        EXPECT_EQ(Names(), c.expected);
        EXPECT_EQ(RecordNames(), c.expected);
        EXPECT_TRUE(Selected().empty());
        // The owner hears of one change for each move, however many rows it took, and also when
        // the last row is sent to the end and the order stays the same.
        EXPECT_EQ(owner.modified, 1);
    }
}

TEST_F(DragListTest, DragReordersWithinTheList) {
    MakeRows(6);
    Select({4});
    Drag(4, RowPoint(1));
    EXPECT_EQ(Names(), (std::vector<std::string>{"r0", "r4", "r1", "r2", "r3", "r5"}));
    EXPECT_EQ(RecordNames(), Names());
    // One drop asks the owner once, reports one modification and sends one reorder message.
    EXPECT_EQ(owner.queries, 1);
    EXPECT_EQ(owner.modified, 1);
    EXPECT_EQ(owner.reordered, 1);
    EXPECT_FALSE(list.m_bDragging);
    EXPECT_EQ(CWnd::GetFocus(), &list);
    // The drag rectangle is gone from the screen.
    EXPECT_TRUE(XorShapes(owner.GetSafeHwnd(), corvane::gdi::OverlayKind::kFocusRect).empty());
}

TEST_F(DragListTest, FeedbackFollowsTheDragAndStacksForSeveralRows) {
    MakeRows(5);
    // This program has no main window: the outline goes to the list's parent instead.
    list.m_dragRect.m_bInMainWindow = FALSE;
    Select({1, 2});
    const QPoint start = ToRows(QPoint(RowPoint(1).x, RowPoint(1).y));
    SendMouse(Rows(), QEvent::MouseButtonPress, start, Qt::LeftButton, Qt::LeftButton);
    // The move has to exceed the system's drag distance before it counts as a drag. It goes
    // sideways, so the pointer stays in the row it was pressed on.
    const QPoint past = start + QPoint(::GetSystemMetrics(SM_CXDRAG) + 4, 0);
    // A Qt move event names no button as its cause. The held left button is given in the second
    // argument.
    SendMouse(Rows(), QEvent::MouseMove, past, Qt::NoButton, Qt::LeftButton);
    ASSERT_TRUE(list.m_bDragging);
    EXPECT_EQ(list.m_nDragSourceRow, 1);
    EXPECT_TRUE(list.m_dragRect.m_bStacked);
    const auto shown = XorShapes(owner.GetSafeHwnd(), corvane::gdi::OverlayKind::kFocusRect);
    // A stacked outline consists of three rectangles. Here two rows are selected.
    EXPECT_EQ(shown.size(), 3u);
    SendMouse(Rows(), QEvent::MouseMove, past + QPoint(0, 20), Qt::NoButton, Qt::LeftButton);
    const auto moved = XorShapes(owner.GetSafeHwnd(), corvane::gdi::OverlayKind::kFocusRect);
    // Three again and not six: the old outline is taken away before the new one is drawn.
    ASSERT_EQ(moved.size(), 3u);
    EXPECT_EQ(moved[0].rect.top, shown[0].rect.top + 20);
    SendMouse(Rows(), QEvent::MouseButtonRelease, past + QPoint(0, 20), Qt::LeftButton,
              Qt::NoButton);
    EXPECT_FALSE(list.m_bDragging);
    EXPECT_TRUE(XorShapes(owner.GetSafeHwnd(), corvane::gdi::OverlayKind::kFocusRect).empty());
    // With dragging switched off a drag start does nothing.
    list.m_bDragEnabled = FALSE;
    SendMouse(Rows(), QEvent::MouseButtonPress, start, Qt::LeftButton, Qt::LeftButton);
    SendMouse(Rows(), QEvent::MouseMove, past, Qt::NoButton, Qt::LeftButton);
    EXPECT_FALSE(list.m_bDragging);
    SendMouse(Rows(), QEvent::MouseButtonRelease, past, Qt::LeftButton, Qt::NoButton);
    EXPECT_TRUE(XorShapes(owner.GetSafeHwnd(), corvane::gdi::OverlayKind::kFocusRect).empty());
}

TEST_F(DragListTest, DropsThatChangeNothing) {
    struct Case {
        const char* name;
        int targetRow;  // -1: the empty area below the rows
        LRESULT allow;
        int queries;
    };
    // Dropping row 2 on row 3 means putting it before row 3, which is where it already is. The
    // owner is asked in all three cases, so the query comes before the check for an unchanged
    // position.
    const Case cases[] = {
        {"on its own row", 2, 1, 1},
        {"on the row just below", 3, 1, 1},
        {"refused by the owners", 0, 0, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The rows of the earlier cases stay in ownedRows and are deleted in TearDown.
        records.RemoveAll();
        list.DeleteAllItems();
        list.m_nColumns = 0;
        MakeRows(4);
        Select({2});
        owner.allowChanges = c.allow;
        owner.queries = owner.modified = owner.reordered = 0;
        Drag(2, RowPoint(c.targetRow));
        EXPECT_EQ(Names(), (std::vector<std::string>{"r0", "r1", "r2", "r3"}));
        EXPECT_EQ(owner.queries, c.queries);
        EXPECT_EQ(owner.modified, 0);
        EXPECT_EQ(owner.reordered, 0);
        // No drag data was asked for, so a plain drop inside the list is handled as a move even
        // when it ends in nothing.
        EXPECT_TRUE(list.prepared.empty());
    }
}

// A drop below the rows has no hit row and counts as a move to the end. Unlike a drop on the row
// itself, it goes through the whole move: the selection is cleared and the owner is told, though
// the order is unchanged.
TEST_F(DragListTest, LastRowOntoTheEmptyAreaStaysButIsReported) {
    MakeRows(3);
    Select({2});
    CRect last;
    list.GetItemRect(2, &last, LVIR_BOUNDS);
    Drag(2, CPoint(RowPoint(2).x, last.bottom + 40));
    EXPECT_EQ(Names(), (std::vector<std::string>{"r0", "r1", "r2"}));
    EXPECT_TRUE(Selected().empty());
    EXPECT_EQ(owner.modified, 1);
    EXPECT_EQ(owner.reordered, 1);
}

// With Ctrl held, a drop on the list itself is treated as a data drop and not as a move, so the
// rows keep their order and the owner receives the data.
TEST_F(DragListTest, ControlDropOnItselfPostsTheData) {
    MakeRows(4);
    Select({3});
    Drag(3, RowPoint(0), Qt::ControlModifier);
    EXPECT_EQ(list.prepared, (std::vector<UINT>{MK_CONTROL}));
    EXPECT_EQ(Names(), (std::vector<std::string>{"r0", "r1", "r2", "r3"}));
    // The data message is posted, so it arrives only once the message loop has run.
    ASSERT_TRUE(corvane::test::WaitFor([&] { return !owner.dropped.empty(); }));
    EXPECT_EQ(owner.dropped.front(), reinterpret_cast<LPARAM>(&list.dragData));
}

TEST_F(DragListTest, DragToAnotherWindowTellsItAndDeliversTheDrop) {
    MakeRows(4);
    Select({1});
    Drag(1, OtherPoint());
    // Guards front() and back(), which must not be called on an empty vector. Enter has to come
    // first and leave last; what comes between is left open.
    ASSERT_GE(other.heard.size(), 2u);
    EXPECT_EQ(other.heard.front(), WM_DRAGDROP_ENTER);
    EXPECT_EQ(other.heard.back(), WM_DRAGDROP_LEAVE);
    // The flag is 0 because no Ctrl key was held, in contrast to a Ctrl drop.
    EXPECT_EQ(list.prepared, (std::vector<UINT>{0}));
    ASSERT_TRUE(corvane::test::WaitFor([&] { return !other.dropped.empty(); }));
    EXPECT_EQ(other.dropped.front(), reinterpret_cast<LPARAM>(&list.dragData));
    // The drop goes up to the owner too; the rows stay.
    ASSERT_TRUE(corvane::test::WaitFor([&] { return !owner.dropped.empty(); }));
    EXPECT_EQ(Names(), (std::vector<std::string>{"r0", "r1", "r2", "r3"}));
    EXPECT_EQ(owner.reordered, 0);
}

TEST_F(DragListTest, WithoutDropsOnlyTheFeedbackEnds) {
    MakeRows(4);
    list.m_bDropsAccepted = FALSE;
    Select({1});
    Drag(1, OtherPoint());
    Select({1});
    Drag(1, RowPoint(3));
    EXPECT_TRUE(list.prepared.empty());
    EXPECT_EQ(Names(), (std::vector<std::string>{"r0", "r1", "r2", "r3"}));
    // A drop message would be posted, so the loop must run for a while before an empty result
    // proves that none was sent.
    QTest::qWait(5);
    EXPECT_TRUE(other.dropped.empty());
    EXPECT_EQ(owner.queries, 0);
    EXPECT_TRUE(XorShapes(owner.GetSafeHwnd(), corvane::gdi::OverlayKind::kFocusRect).empty());
}

TEST_F(DragListTest, DropMarkerFollowsAndLeaves) {
    MakeRows(4);
    const HWND hwnd = list.GetSafeHwnd();
    // The drag messages carry the pointer in screen coordinates, x in the low word and y in the
    // high word.
    auto screenOf = [&](CPoint p) {
        list.ClientToScreen(&p);
        return MAKELPARAM(p.x, p.y);
    };
    CRect row2;
    list.GetItemRect(2, &row2, LVIR_BOUNDS);
    // The messages are sent straight to the list, as a drag source in another window would do, so
    // no drag has to be running here.
    list.SendMessage(WM_DRAGDROP_ENTER, 0, screenOf(RowPoint(2)));
    auto marks = XorShapes(hwnd, corvane::gdi::OverlayKind::kFocusRect);
    ASSERT_EQ(marks.size(), 2u);
    // The marker is two nested rectangles: the two-pixel strip from DropMarkerRect and the same
    // strip grown by one pixel at the top and bottom. With the row's top at 40 they span 40 to 42
    // and 39 to 43.
    EXPECT_EQ(CRect(marks[0].rect), CRect(row2.left, row2.top, row2.right, row2.top + 2));
    EXPECT_EQ(CRect(marks[1].rect), CRect(row2.left, row2.top - 1, row2.right, row2.top + 3));
    // Exclusive-or drawing means that drawing the same shape again removes it, so the list has to
    // erase at exactly the place where it drew.
    EXPECT_TRUE(marks[0].exclusiveOr);

    // Moving over row 1 moves the marker there; nothing scrolls in a short list.
    CRect row1;
    list.GetItemRect(1, &row1, LVIR_BOUNDS);
    // The result tells whether the list scrolled, and 0 means it did not.
    EXPECT_EQ(list.SendMessage(WM_DRAGDROP_OVER, 0, screenOf(RowPoint(1))), 0);
    marks = XorShapes(hwnd, corvane::gdi::OverlayKind::kFocusRect);
    ASSERT_EQ(marks.size(), 2u);
    EXPECT_EQ(marks[0].rect.top, row1.top);

    // The header strip shows none.
    list.SendMessage(WM_DRAGDROP_OVER, 0, screenOf(CPoint(20, 8)));
    EXPECT_TRUE(XorShapes(hwnd, corvane::gdi::OverlayKind::kFocusRect).empty());
    list.SendMessage(WM_DRAGDROP_OVER, 0, screenOf(RowPoint(1)));
    EXPECT_EQ(XorShapes(hwnd, corvane::gdi::OverlayKind::kFocusRect).size(), 2u);
    EXPECT_EQ(list.SendMessage(WM_DRAGDROP_LEAVE, 0, 0), 0);
    EXPECT_TRUE(XorShapes(hwnd, corvane::gdi::OverlayKind::kFocusRect).empty());

    // A list that takes no drops draws nothing.
    list.m_bDropsAccepted = FALSE;
    list.SendMessage(WM_DRAGDROP_ENTER, 0, screenOf(RowPoint(2)));
    EXPECT_TRUE(XorShapes(hwnd, corvane::gdi::OverlayKind::kFocusRect).empty());
}

TEST_F(DragListTest, DraggingOverTheLastVisibleRowScrolls) {
    MakeRows(40);
    // A height that shows the lowest row in part.
    list.MoveWindow(10, 10, 400, 248);
    QTest::qWait(1);
    const int top = list.GetTopIndex();
    ASSERT_EQ(top, 0);
    const int perPage = list.GetCountPerPage();
    ASSERT_LT(perPage, 40);
    // The pointer rests on the lowest row the client area shows, with rows still below.
    CRect client;
    list.GetClientRect(&client);
    const CPoint p(RowPoint(0).x, client.bottom - 2);
    // GetCountPerPage counts the rows that fit completely. With row 0 on top these are 0 to
    // perPage - 1, so the row cut off at the bottom has the index perPage.
    ASSERT_EQ(list.HitTest(p), perPage);
    CPoint screen = p;
    list.ClientToScreen(&screen);
    list.SendMessage(WM_DRAGDROP_ENTER, 0, MAKELPARAM(screen.x, screen.y));
    std::vector<LRESULT> answers;
    // The same rhythm as in the window-free test: the marker is up after the enter message, so the
    // first step scrolls and answers 1, the next only shows the marker and answers 0. Two scrolls
    // in four steps bring the top row to at least 2.
    for (int i = 0; i < 4; ++i)
        answers.push_back(list.SendMessage(WM_DRAGDROP_OVER, 0, MAKELPARAM(screen.x, screen.y)));
    EXPECT_EQ(answers, (std::vector<LRESULT>{1, 0, 1, 0}));
    EXPECT_GT(list.GetTopIndex(), 1);
    list.SendMessage(WM_DRAGDROP_LEAVE, 0, 0);
}

TEST_F(DragListTest, DeleteKeyAsksTheListItself) {
    MakeRows(3);
    Select({1});
    list.SetFocus();
    QTest::qWait(1);
    QTest::keyClick(list.GetWidget(), Qt::Key_Delete);
    EXPECT_EQ(list.deleteRequests, 1);
    // The key is taken before the control turns it into a key notice, so the owner hears nothing
    // of it.
    EXPECT_TRUE(owner.keyNotices.empty());
    EXPECT_EQ(list.GetItemCount(), 3);
    EXPECT_EQ(Selected(), (std::vector<int>{1}));
    // Other keys still reach the control.
    QTest::keyClick(list.GetWidget(), Qt::Key_Down);
    EXPECT_EQ(owner.keyNotices, (std::vector<UINT>{VK_DOWN}));
    EXPECT_EQ(list.deleteRequests, 1);
}

TEST_F(DragListTest, FocusFrameAroundTheList) {
    MakeRows(2);
    // The focus is put elsewhere first, so that giving it to the list is a real change. Shapes and
    // commands left from the set-up are then cleared so they cannot be mistaken for the result.
    other.SetFocus();
    QTest::qWait(1);
    corvane::gdi::ClearOverlay(owner.GetSafeHwnd());
    owner.commands.clear();
    list.SetFocus();
    CRect expected;
    list.GetWindowRect(&expected);
    // The frame lies outside the list and is drawn on its parent, hence the owner's coordinates.
    // The list at 10, 10 to 410, 250 gives a frame of 8, 8 to 412, 252.
    owner.ScreenToClient(&expected);
    expected.InflateRect(2, 2);
    EXPECT_EQ(list.FrameRect(), expected);
    bool framed = false;
    for (const auto& s : corvane::gdi::OverlayShapes(owner.GetSafeHwnd()))
        framed = framed || (CRect(s.rect) == expected && s.color == RGB(0, 0, 0));
    EXPECT_TRUE(framed);
    ASSERT_TRUE(corvane::test::WaitFor([&] { return !owner.commands.empty(); }));
    // The low word is the control id given in SetUp and the high word the notification code;
    // lParam carries the list's window handle.
    EXPECT_EQ(owner.commands.front().first, MAKEWPARAM(1501, 4));
    EXPECT_EQ(owner.commands.front().second, reinterpret_cast<LPARAM>(list.GetSafeHwnd()));
    // Losing the focus repaints the frame away.
    other.SetFocus();
    // The frame goes away when the owner repaints, not during SetFocus, so the test waits until no
    // shape with that rectangle is left.
    ASSERT_TRUE(corvane::test::WaitFor([&] {
        for (const auto& s : corvane::gdi::OverlayShapes(owner.GetSafeHwnd()))
            if (CRect(s.rect) == expected)
                return false;
        return true;
    }));
}

}  // namespace
