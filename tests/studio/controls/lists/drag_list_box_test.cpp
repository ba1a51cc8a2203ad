// The base list box: the window-free rules (drop position and insertion mark, the order after a
// move, drag outlines, the focus frame) and the list in a real window driven by the mouse and
// keys: clicks, drag reordering of entries with their records, Ctrl copy, drops on another
// window, the outlines, the insertion mark and edge scrolling for drags from elsewhere, Delete
// with its question, the context menu, the focus frame and the data-source rule. A long list
// fills and reorders in one pass.

#include "studio/controls/lists/drag_list_box.h"

#include <gtest/gtest.h>

#include <QTest>
#include <functional>
#include <memory>
#include <numeric>
#include <string>
#include <vector>

#include "platform/afx/menu.h"
#include "platform/gui_test_env.h"
#include "platform/win32/gdi_overlay.h"
#include "platform/win32/keyboard.h"
#include "platform/win32/list_box_control.h"
#include "platform/win32/message_box.h"
#include "platform/win32/messages.h"
#include "studio/controls/controls_test_support.h"
#include "studio/controls/grid_test_support.h"
#include "studio/controls/grids/grid_list_ctrl.h"
#include "studio/controls/grids/grid_list_host.h"
#include "studio/services/shell_menus.h"
#include "studio/workspace/core/ds_pref.h"

namespace {

using corvane::test::ExpectPopup;

namespace cc = corvane::controls;
namespace modal = corvane::modal;
using corvane::gdi::OverlayKind;
using corvane::test::GuiTest;
using corvane::test::WaitFor;

// ---- Window-free rules --------------------------------------------------------------------

// Rows 16 pixels high from the top of a client area 200 x 100.
cc::ListDropSpot Spot(CPoint p, int count, int first, bool belowLast) {
    // The client is 100 pixels high, so six rows of 16 fit whole and row 6 (96..112) is cut by the
    // bottom edge. One case below depends on that cut row.
    const CRect client(0, 0, 200, 100);
    // The callback stands in for the list's own item rectangles. Rows are placed relative to the
    // first visible index, so with first = 3 entry 3 sits at 0..16 and entry 4 at 16..32, as in a
    // scrolled list.
    return cc::FindListDropSpot(p, first, count, client, belowLast, [&](int i, CRect& r) {
        r = CRect(0, (i - first) * 16, 200, (i - first) * 16 + 16);
        return true;
    });
}

TEST(ListDropSpotTest, UpperHalfLowerHalfAndBelowTheLastEntry) {
    struct Case {
        const char* name;
        CPoint point;
        int count;
        int first;
        bool belowLast;
        int index;
        int rectTop;
    };
    // A returned index means "insert in front of this entry". At y = 30 entry 1 (16..32) is hit in
    // its lower half, so the spot is 2 with entry 2's rectangle, top 32. At y = 75 the last entry
    // (64..80) gives 5, the count; there is no entry 5, so the rectangle stays the last entry's,
    // top 64.
    const Case cases[] = {
        {"upper half of entry 0", {10, 3}, 5, 0, false, 0, 0},
        {"middle line belongs to the lower half", {10, 8}, 5, 0, false, 1, 16},
        {"lower half of entry 1", {10, 30}, 5, 0, false, 2, 32},
        {"lower half of the last entry", {10, 75}, 5, 0, false, 5, 64},
        {"below the last entry, counted", {10, 90}, 5, 0, true, 5, 64},
        {"below the last entry, not counted", {10, 90}, 5, 0, false, -1, 0},
        {"outside the client area", {10, 120}, 5, 0, true, -1, 0},
        {"empty list", {10, 3}, 0, 0, true, -1, 0},
        // Entry 6 reaches below the client bottom (96..112): its lower half still gives it.
        {"entry cut by the bottom edge", {10, 99}, 9, 0, false, 6, 96},
        // Scrolled by 3: the first visible entry is 3.
        {"scrolled list", {10, 20}, 9, 3, false, 4, 16},
    };
    for (const Case& c : cases) {
        const cc::ListDropSpot s = Spot(c.point, c.count, c.first, c.belowLast);
        EXPECT_EQ(s.index, c.index) << c.name;
        // A spot of -1 has no rectangle to compare, so the 0 in the last column of those rows is a
        // filler and is not checked.
        if (c.index >= 0) {
            EXPECT_EQ(s.rect.top, c.rectTop) << c.name;
        }
    }
    // An entry whose rectangle cannot be read ends the search.
    const cc::ListDropSpot unreadable = cc::FindListDropSpot(
        CPoint(10, 3), 0, 5, CRect(0, 0, 200, 100), true, [](int, CRect&) { return false; });
    // Point (10, 3) gives spot 0 when rectangles can be read, as the first case above shows, so
    // the -1 here comes from the callback's false return.
    EXPECT_EQ(unreadable.index, -1);
}

TEST(ListDropSpotTest, InsertionMarkIsATwoPixelLine) {
    cc::ListDropSpot spot;
    spot.rect = CRect(0, 32, 200, 48);
    spot.index = 2;
    // Index 2 is in front of an existing entry, so the mark is the top two pixels of that entry's
    // rectangle: 32..34.
    EXPECT_EQ(cc::InsertionMarkRect(spot, 5), CRect(0, 32, 200, 34));
    spot.index = 5;  // the end: around the last entry's bottom edge
    EXPECT_EQ(cc::InsertionMarkRect(spot, 5), CRect(0, 47, 200, 49));
    // The rectangle still holds 32..48 from before, so the empty result must come from the
    // negative index alone.
    spot.index = -1;
    EXPECT_TRUE(cc::InsertionMarkRect(spot, 5).IsRectEmpty());
}

// The destination is given in the numbering before the move. The reported first place equals the
// number of unselected entries that stood in front of the destination, since those stay in front
// of the moved block.
TEST(MoveOrderTest, SelectedEntriesMoveInFrontOfTheDestinationInTheirOrder) {
    struct Case {
        const char* name;
        std::vector<int> selected;
        int destination;
        std::vector<int> order;
        int first;
    };
    // Take {0, 4} moved to 2: the unselected entries are 1, 2 and 3, and one of them (1) lies
    // before 2. The result is 1, then the block 0, 4, then 2, 3, and the block starts at 1. A
    // destination past the end or below zero counts as 5, the end.
    const Case cases[] = {
        {"second and fourth to the top", {1, 3}, 0, {1, 3, 0, 2, 4}, 0},
        {"to the end", {1, 3}, 5, {0, 2, 4, 1, 3}, 3},
        {"past the end", {0}, 9, {1, 2, 3, 4, 0}, 4},
        {"negative means the end", {2}, -1, {0, 1, 3, 4, 2}, 4},
        {"downwards", {0, 1}, 3, {2, 0, 1, 3, 4}, 1},
        {"around the middle", {0, 4}, 2, {1, 0, 4, 2, 3}, 1},
        // The destination is itself selected: the block keeps its order and place.
        {"destination selected", {1, 2, 3}, 2, {0, 1, 2, 3, 4}, 1},
        {"destination selected, later ones pulled up", {0, 2, 4}, 2, {1, 0, 2, 4, 3}, 1},
        {"nothing selected", {}, 2, {0, 1, 2, 3, 4}, 2},
        {"bad and repeated indexes ignored", {7, 1, 1, -2}, 0, {1, 0, 2, 3, 4}, 0},
    };
    for (const Case& c : cases) {
        // No case expects -1, so a call that leaves this output unwritten fails the comparison
        // below.
        int first = -1;
        EXPECT_EQ(cc::MoveOrder(5, c.selected, c.destination, &first), c.order) << c.name;
        EXPECT_EQ(first, c.first) << c.name;
    }
}

TEST(MoveOrderTest, LongListKeepsEveryEntryOnce) {
    const int n = 50000;
    std::vector<int> selected;
    // Not used
    for (int i = 1; i < n; i += 3)
        selected.push_back(i);
    // Not used
    int first = 0;
    // Destination 10 is itself one of the selected entries (1 + 3 * 3), so this also covers a
    // destination that moves with the block.
    const std::vector<int> order = cc::MoveOrder(n, selected, 10, &first);
    ASSERT_EQ(static_cast<int>(order.size()), n);
    // Sorting a copy and comparing it with 0..n-1 shows that the result is a permutation: a lost
    // entry or a doubled one would break the equality even though the size is right.
    std::vector<int> sorted = order;
    std::sort(sorted.begin(), sorted.end());
    std::vector<int> all(n);
    std::iota(all.begin(), all.end(), 0);
    EXPECT_EQ(sorted, all);
    // 0, 2, 3, 5, 6, 8, 9 stay before the block of moved entries.
    EXPECT_EQ(first, 7);
    // The block begins right after the seven entries that stay in front, with the two lowest
    // selected indexes, 1 and 4, in their old order.
    EXPECT_EQ(order[7], 1);
    EXPECT_EQ(order[8], 4);
}

// The step is 3 pixels to the right and 3 up for each further outline, with the size unchanged:
// 10..110 by 50..66 becomes 13..113 by 47..63.
TEST(DragOutlinesTest, UpToThreeStepsRightAndUp) {
    const CRect r(10, 50, 110, 66);
    EXPECT_TRUE(cc::DragOutlines(r, 0).empty());
    EXPECT_EQ(cc::DragOutlines(r, 1), (std::vector<CRect>{r}));
    EXPECT_EQ(cc::DragOutlines(r, 2), (std::vector<CRect>{r, CRect(13, 47, 113, 63)}));
    // A count of 5 gives the same three outlines that a count of 3 would need, so the drawing
    // stays small however many entries are dragged.
    EXPECT_EQ(cc::DragOutlines(r, 5),
              (std::vector<CRect>{r, CRect(13, 47, 113, 63), CRect(16, 44, 116, 60)}));
}

TEST(ListFocusFrameTest, TwoPixelsOutsideButInsideTheParent) {
    const CRect parent(0, 0, 300, 200);
    // There is room on all sides, so the frame is the list's rectangle grown by two pixels each
    // way: 10 becomes 8 and 100 becomes 102.
    EXPECT_EQ(cc::ListFocusFrameRect(CRect(10, 10, 100, 100), parent), CRect(8, 8, 102, 102));
    // Growing this one would give -2, -1, 302, 202, which leaves the parent. The result is held to
    // one pixel inside the parent's edges instead: 1, 1, 299, 199.
    EXPECT_EQ(cc::ListFocusFrameRect(CRect(0, 1, 300, 200), parent), CRect(1, 1, 299, 199));
}

TEST(DragPointTest, PackedAsTwoUnsignedHalves) {
    EXPECT_EQ(cc::UnpackDragPoint(cc::PackDragPoint(CPoint(1234, 567))), CPoint(1234, 567));
    // The x value goes into the low 16 bits and y into the high 16 bits, so (1, 2) becomes
    // 0x00020001.
    EXPECT_EQ(cc::PackDragPoint(CPoint(1, 2)), static_cast<LPARAM>(0x00020001));
}

// ---- The list in a window -----------------------------------------------------------------

class Entry : public CObject {
public:
    // The counter is optional and is not owned. It has to outlive the record, because the
    // destructor writes through it; the fixture passes its own member, and it deletes the records
    // in TearDown while that member still exists.
    explicit Entry(std::string t, int* deaths = nullptr) : text(std::move(t)), deaths(deaths) {}
    // Counting in the destructor lets the tests tell a record that was deleted from one that was
    // merely moved or taken out of the list.
    ~Entry() override {
        if (deaths != nullptr)
            ++*deaths;
    }
    std::string text;
    int* deaths;
};

// Stands in for the window that owns the list. The permission to change and the count of changes
// come from the base class; this class adds counts of the notices the list sends to its parent.
class DragListBoxOwner : public corvane::test::ChangeOwner {
public:
    int reordered = 0;
    int deleted = 0;
    int selChanges = 0;

protected:
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override {
        switch (message) {
            // The notice is answered here with 1 and does not reach the base class, so the counter
            // is the one effect it has.
            case WM_DRAGDROP_REORDERED:
                ++reordered;
                return 1;
            case WM_GRIDLIST_DELETE:
                ++deleted;
                return 1;
            // Selection changes are counted and then passed on, so the base class still sees the
            // command as usual. The notification code is in the high word of wParam.
            case WM_COMMAND:
                if (HIWORD(wParam) == LBN_SELCHANGE)
                    ++selChanges;
                break;
            default:
                break;
        }
        return ChangeOwner::WindowProc(message, wParam, lParam);
    }
};

using DropTarget = corvane::test::DragDropTarget;

// The list as its owners use it: records give their texts, a drag carries fixed data.
class TestListBox : public CDragandDropListBox {
public:
    // Holds the lParam of each WM_DRAGDROP_DATA message the list receives, which shows whether a
    // drag ended as a copy onto the list itself.
    std::vector<LPARAM> droppedOnSelf;
    std::vector<UINT> commands;

    // The cast relies on the record list holding nothing but Entry objects, which Make ensures.
    CString GetItemText(CObject* record) override {
        return static_cast<Entry*>(record)->text.c_str();
    }
    // The length of the text serves as item data, so a test can predict it: "e3" gives 2 and
    // "first" gives 5. A rebuilt entry with stale data would show.
    DWORD_PTR GetRecordItemData(CObject* record) override {
        return static_cast<DWORD_PTR>(static_cast<Entry*>(record)->text.size());
    }
    // A fixed number is enough, because the receivers in these tests compare the delivered value
    // and do not read through it as a pointer.
    DWORD_PTR PrepareDragData(CPoint, BOOL) override { return 7; }
    // Commands are recorded and not carried out, so choosing an insert command from the context
    // menu opens no dialog here.
    void OnListCommand(UINT id) override { commands.push_back(id); }

protected:
    // The message is noted first and then handled by the real class, so recording does not alter
    // the behaviour under test.
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override {
        if (message == WM_DRAGDROP_DATA)
            droppedOnSelf.push_back(lParam);
        return CDragandDropListBox::WindowProc(message, wParam, lParam);
    }
};

class DragListTestHost : public cc::GridListHost {
public:
    // Keeps the names in the order of the calls. The data-source test reads this list to see which
    // definitions were announced and that a refused one was not.
    void SetCurrentDataSource(const CDSPref& definition) override {
        current.emplace_back(static_cast<LPCSTR>(definition.GetName()));
    }
    std::unique_ptr<cc::ICustomColumnTextDialog> CreateCustomColumnDialog() override {
        return nullptr;
    }
    void RenameCustomColumn(CWnd*, const CString&, const CString&) override {}
    std::vector<std::string> current;
};

class DragListBoxTest : public GuiTest, public corvane::test::ClientMouse {
public:
    // Key state is reset at both ends of a test because some tests press Ctrl through the keyboard
    // state. The host pointer refers to a member of this fixture and must therefore be withdrawn
    // in TearDown.
    void SetUp() override {
        GuiTest::SetUp();
        corvane::win::ResetKeyState();
        RegisterContextMenus();
        cc::SetGridListHost(&host);
        ASSERT_TRUE(owner.CreateEx(0, nullptr, "Owner", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 640,
                                   300, nullptr, nullptr));
        // The target starts at x = 430 while the list ends at x = 310, so a point inside one
        // window is outside the other and a drag between them really leaves the list.
        ASSERT_TRUE(other.CreateEx(0, nullptr, "Target", WS_CHILD | WS_VISIBLE, 430, 10, 180, 240,
                                   owner.GetSafeHwnd(), nullptr));
    }
    void TearDown() override {
        ::ReleaseCapture();
        // The windows go before the records: the list holds a pointer to the record list for as
        // long as it exists.
        owner.DestroyWindow();
        corvane::test::DeleteRecords(records);
        cc::SetGridListHost(nullptr);
        corvane::win::ResetKeyState();
        GuiTest::TearDown();
    }
    // Passing 0 for the selection style makes a single-selection list. A smaller height leaves
    // fewer visible entries, which the scrolling tests need.
    void Make(int n, DWORD selection = LBS_EXTENDEDSEL, int height = 160) {
        ASSERT_TRUE(list.Create(WS_CHILD | WS_VISIBLE | WS_VSCROLL | selection,
                                CRect(10, 10, 310, 10 + height), &owner, 1601));
        for (int i = 0; i < n; ++i)
            records.AddTail(new Entry("e" + std::to_string(i), &deaths));
        // The record list has to be attached before Refill, which builds the entries from it and
        // does nothing without it.
        list.m_pItemList = &records;
        list.Refill(0);
        // A short turn of the event loop lets pending window events run before a test starts to
        // press and read.
        QTest::qWait(1);
    }
    std::vector<std::string> Texts() {
        std::vector<std::string> texts;
        for (int i = 0; i < list.GetCount(); ++i) {
            CString t;
            list.GetText(i, t);
            texts.emplace_back(static_cast<LPCSTR>(t));
        }
        return texts;
    }
    // Comparing this with Texts() checks that the records were reordered or removed together with
    // the visible entries.
    std::vector<std::string> RecordTexts() {
        std::vector<std::string> texts;
        POSITION pos = records.GetHeadPosition();
        while (pos != nullptr)
            texts.push_back(static_cast<Entry*>(records.GetNext(pos))->text);
        return texts;
    }
    void Select(std::vector<int> indexes) {
        // Index -1 with FALSE clears the whole selection in a multiple-selection list. The
        // single-selection tests use SetCurSel, since SetSel has no meaning there.
        list.SetSel(-1, FALSE);
        for (int i : indexes)
            list.SetSel(i, TRUE);
    }
    QWidget* Client() override { return corvane::gdi::ClientWidgetOf(list.GetSafeHwnd()); }
    // A point of an entry: its upper (or lower) quarter.
    CPoint EntryPoint(int index, bool lower = false) {
        CRect r;
        EXPECT_NE(list.GetItemRect(index, &r), LB_ERR);
        // Quarter points stay clear of the middle line, where the drop position changes. For an
        // entry at 0..16 the upper point is y = 4 and the lower one y = 16 - 4 - 1 = 11.
        return CPoint(r.left + 30, lower ? r.bottom - r.Height() / 4 - 1 : r.top + r.Height() / 4);
    }
    void Drag(CPoint from, CPoint to, Qt::KeyboardModifiers mods = Qt::NoModifier) {
        corvane::test::DragInList(list, from, to, mods, 1);
    }
    std::vector<RECT> Shapes(HWND hwnd, OverlayKind kind) {
        std::vector<RECT> found;
        for (const auto& s : corvane::gdi::OverlayShapes(hwnd))
            if (s.kind == kind)
                found.push_back(s.rect);
        return found;
    }
    // The drag outlines, told from the list's own insertion mark (a line 2 or 4 pixels high)
    // by their height.
    std::vector<RECT> Outlines(HWND hwnd) {
        std::vector<RECT> found;
        // The insertion mark uses the same kind of focus rectangle, so kind alone cannot separate
        // the two. An entry's outline is taller than 4 pixels, the marks are not.
        for (const RECT& r : Shapes(hwnd, OverlayKind::kFocusRect))
            if (r.bottom - r.top > 4)
                found.push_back(r);
        return found;
    }
    // Drag messages carry screen coordinates. The point is taken by value, so converting it here
    // leaves the caller's point in client coordinates.
    LPARAM ScreenParam(CPoint client) {
        list.ClientToScreen(&client);
        return cc::PackDragPoint(client);
    }

    DragListTestHost host;
    DragListBoxOwner owner;
    DropTarget other;
    TestListBox list;
    CObList records;
    // Raised by each destroyed Entry made in Make. Tests read it to check that a move deletes
    // nothing and that a delete frees its records.
    int deaths = 0;
};

TEST_F(DragListBoxTest, ClickSelectsExactlyTheEntryWithoutDragMessages) {
    Make(5);
    // Two other entries are selected first, so the click has to clear both as well as select entry
    // 3.
    Select({0, 2});
    Press(EntryPoint(3));
    Release(EntryPoint(3));
    EXPECT_EQ(list.SelectedIndexes(), (std::vector<int>{3}));
    EXPECT_TRUE(other.heard.empty());
    // The selection notice may reach the owner after the release has returned, hence the wait.
    EXPECT_TRUE(WaitFor([&] { return owner.selChanges >= 1; }));
    EXPECT_EQ(owner.modified, 0);
    EXPECT_EQ(list.m_nAnchor, 3);

    // Ctrl-click on a selected entry deselects it, on another adds it.
    Select({1, 3});
    Press(EntryPoint(3), Qt::ControlModifier);
    Release(EntryPoint(3), Qt::ControlModifier);
    EXPECT_EQ(list.SelectedIndexes(), (std::vector<int>{1}));
    Press(EntryPoint(4), Qt::ControlModifier);
    Release(EntryPoint(4), Qt::ControlModifier);
    EXPECT_EQ(list.SelectedIndexes(), (std::vector<int>{1, 4}));

    // Nothing selected: -1; the first of several.
    Select({});
    EXPECT_EQ(list.GetFirstSelected(), -1);
    // The indexes are given in reverse to show that "first" means the lowest index in the list,
    // not the first one selected.
    Select({4, 2});
    EXPECT_EQ(list.GetFirstSelected(), 2);
    // Hit testing takes the full height of the entry: the lower quarter of entry 2 is still entry
    // 2, whereas a drop there would be placed at 3.
    EXPECT_EQ(list.ItemFromPoint(EntryPoint(2, true)), 2);
    CRect client;
    list.GetClientRect(&client);
    // Five entries do not fill a list 160 pixels high, so a point just above the bottom edge lies
    // on empty space.
    EXPECT_EQ(list.ItemFromPoint(CPoint(10, client.bottom - 2)), -1);

    // Presses with Shift or on empty space never start a drag.
    Press(EntryPoint(1), Qt::ShiftModifier);
    EXPECT_FALSE(list.m_bTracking);
    Release(EntryPoint(1), Qt::ShiftModifier);
    Press(CPoint(10, client.bottom - 2));
    EXPECT_FALSE(list.m_bTracking);
    Release(CPoint(10, client.bottom - 2));
    EXPECT_TRUE(other.heard.empty());
}

TEST_F(DragListBoxTest, RefillRebuildsFromTheRecordsAndKeepsTheTopEntry) {
    // Thirty entries in 100 pixels cannot all be visible, so the list can scroll and the requested
    // top entry is reachable.
    Make(30, LBS_EXTENDEDSEL, 100);
    static_cast<Entry*>(records.GetHead())->text = "first";
    list.Refill(10);
    EXPECT_EQ(list.GetTopIndex(), 10);
    EXPECT_EQ(Texts().front(), "first");
    // Item data is rebuilt along with the text: "first" has five characters, where the old text
    // "e0" had two.
    EXPECT_EQ(list.GetItemData(0), 5u);
    list.Refill(0);
    EXPECT_EQ(list.GetTopIndex(), 0);
    // Without records nothing is rebuilt.
    list.m_pItemList = nullptr;
    // The extra entry has no record behind it. If the next call rebuilt or cleared the list, the
    // count would no longer be 31.
    list.AddItem("extra", 0);
    list.Refill(3);
    EXPECT_EQ(list.GetCount(), 31);
    list.m_pItemList = &records;
}

TEST_F(DragListBoxTest, DragMovesSelectedEntriesWithTheirRecords) {
    Make(5);
    // The second and fourth, dragged by the fourth, to the top.
    Select({1, 3});
    // The drop point is in the upper half of entry 0, so the destination is 0 and e1 and e3 go in
    // front in their old order, leaving e0, e2, e4 behind them.
    Drag(EntryPoint(3), EntryPoint(0));
    EXPECT_EQ(Texts(), (std::vector<std::string>{"e1", "e3", "e0", "e2", "e4"}));
    EXPECT_EQ(RecordTexts(), Texts());
    EXPECT_EQ(list.SelectedIndexes(), (std::vector<int>{0, 1}));
    EXPECT_EQ(list.GetItemData(1), 2u);  // item data travels with the entry
    EXPECT_EQ(owner.modified, 1);
    EXPECT_EQ(owner.reordered, 1);
    EXPECT_EQ(::GetFocus(), list.GetSafeHwnd());

    // Onto its own place or just below the pressed entry: nothing moves.
    Select({2});
    // The lower half of entry 2 and the upper half of entry 3 both mean "in front of 3". Entry 2
    // already stands there, so neither drag may reorder or notify the owner.
    Drag(EntryPoint(2), EntryPoint(2, true));
    Drag(EntryPoint(2), EntryPoint(3));
    EXPECT_EQ(Texts(), (std::vector<std::string>{"e1", "e3", "e0", "e2", "e4"}));
    EXPECT_EQ(owner.reordered, 1);

    // Below the last entry: to the end.
    CRect client;
    list.GetClientRect(&client);
    Select({0});
    // A point below the last entry counts as the end of the list, destination 5, so e1 goes from
    // the top to the bottom.
    Drag(EntryPoint(0), CPoint(30, client.bottom - 3));
    EXPECT_EQ(Texts(), (std::vector<std::string>{"e3", "e0", "e2", "e4", "e1"}));
    EXPECT_EQ(RecordTexts(), Texts());
    EXPECT_EQ(list.SelectedIndexes(), (std::vector<int>{4}));

    // Refused by the owners: the order stays.
    owner.allowChanges = 0;
    Select({4});
    Drag(EntryPoint(4), EntryPoint(0));
    EXPECT_EQ(Texts(), (std::vector<std::string>{"e3", "e0", "e2", "e4", "e1"}));
    // The two earlier moves account for this count; a refused move does not raise it.
    EXPECT_EQ(owner.modified, 2);
    // The records changed places but none was destroyed on the way.
    EXPECT_EQ(deaths, 0);
}

TEST_F(DragListBoxTest, SingleSelectionListMovesItsCurrentEntry) {
    Make(4, 0);
    // Entry 1 is current beforehand, yet the press on entry 3 makes that one current, and so e3 is
    // what the drag moves.
    list.SetCurSel(1);
    Drag(EntryPoint(3), EntryPoint(0));
    EXPECT_EQ(Texts(), (std::vector<std::string>{"e3", "e0", "e1", "e2"}));
    EXPECT_EQ(RecordTexts(), Texts());
    EXPECT_EQ(list.GetCurSel(), 0);
}

TEST_F(DragListBoxTest, ControlDragCopiesToItselfAndDropsElsewherePostTheData) {
    Make(5);
    Select({1});
    Drag(EntryPoint(1), EntryPoint(4), Qt::ControlModifier);
    // The data message is posted, not sent, so it arrives only after the event loop has run.
    EXPECT_TRUE(WaitFor([&] { return list.droppedOnSelf.size() == 1; }));
    EXPECT_EQ(list.droppedOnSelf[0], 7);
    // A Ctrl drag inside the list delivers data and leaves the order alone. What to insert for
    // that data is left to derived classes, and the one used here merely records it.
    EXPECT_EQ(Texts(), (std::vector<std::string>{"e0", "e1", "e2", "e3", "e4"}));
    EXPECT_EQ(owner.reordered, 0);

    // Out to the other window: it hears the drag and gets the data.
    CPoint there(40, 40);
    // The target's point is converted to screen and then to the list's coordinates, because the
    // list receives the mouse for the whole drag, even outside its own window.
    other.ClientToScreen(&there);
    list.ScreenToClient(&there);
    Select({2});
    Drag(EntryPoint(2), there);
    EXPECT_TRUE(WaitFor([&] { return other.dropped.size() == 1; }));
    EXPECT_EQ(other.dropped[0], 7);
    // There may be move messages in between, so the test fixes the first and last message and a
    // minimum count, not the exact number.
    ASSERT_GE(other.heard.size(), 2u);
    EXPECT_EQ(other.heard.front(), WM_DRAGDROP_ENTER);
    EXPECT_EQ(other.heard.back(), WM_DRAGDROP_LEAVE);
    EXPECT_EQ(Texts(), (std::vector<std::string>{"e0", "e1", "e2", "e3", "e4"}));
}

TEST_F(DragListBoxTest, OutlinesFollowTheDragInTheListOrTheParent) {
    Make(6);
    // Five entries are selected, but the drag shows three outlines, the limit that DragOutlines
    // sets.
    Select({0, 1, 2, 3, 4});
    Press(EntryPoint(1));
    MoveTo(CPoint(EntryPoint(1).x + 10, EntryPoint(1).y + 5));
    std::vector<RECT> outlines = Outlines(list.GetSafeHwnd());
    ASSERT_EQ(outlines.size(), 3u);
    EXPECT_EQ(outlines[1].left - outlines[0].left, 3);
    EXPECT_EQ(outlines[1].top - outlines[0].top, -3);
    EXPECT_EQ(outlines[2].left - outlines[0].left, 6);
    CRect entry;
    list.GetItemRect(1, &entry);
    // The first outline is the pressed entry's rectangle shifted by the pointer's movement: the
    // pointer went 5 pixels down, and so did the outline.
    EXPECT_EQ(outlines[0].top, entry.top + 5);
    Release(CPoint(EntryPoint(1).x + 10, EntryPoint(1).y + 5));
    EXPECT_TRUE(Shapes(list.GetSafeHwnd(), OverlayKind::kFocusRect).empty());

    // With this switched off the outlines are drawn on the parent, so from here on they are looked
    // up in the owner's overlay.
    list.SetDrawDragInSelf(FALSE);
    Select({2});
    Press(EntryPoint(2));
    MoveTo(CPoint(EntryPoint(2).x + 10, EntryPoint(2).y));
    outlines = Outlines(owner.GetSafeHwnd());
    ASSERT_EQ(outlines.size(), 1u);
    list.GetItemRect(2, &entry);
    // The entry's rectangle goes through screen coordinates into the owner's, the system the
    // outline was drawn in. After that the 10 pixels of pointer movement are the remaining
    // difference.
    list.ClientToScreen(&entry);
    owner.ScreenToClient(&entry);
    EXPECT_EQ(outlines[0].left, entry.left + 10);
    Release(CPoint(EntryPoint(2).x + 10, EntryPoint(2).y));
    EXPECT_TRUE(Shapes(owner.GetSafeHwnd(), OverlayKind::kFocusRect).empty());
}

TEST_F(DragListBoxTest, DragsFromElsewhereShowTheMarkAndScrollAtTheEdges) {
    Make(30, LBS_EXTENDEDSEL, 100);
    CRect entry1;
    list.GetItemRect(1, &entry1);
    list.SendMessage(WM_DRAGDROP_ENTER, 0x80, ScreenParam(EntryPoint(1)));
    std::vector<RECT> marks = Shapes(list.GetSafeHwnd(), OverlayKind::kFocusRect);
    // The mark consists of two rectangles: one two pixels high at the entry's top edge and one
    // around it, a pixel taller on both sides.
    ASSERT_EQ(marks.size(), 2u);
    EXPECT_EQ(CRect(marks[0]), CRect(entry1.left, entry1.top, entry1.right, entry1.top + 2));
    EXPECT_EQ(CRect(marks[1]), CRect(entry1.left, entry1.top - 1, entry1.right, entry1.top + 3));

    // Near the bottom: one entry per message.
    CRect client;
    list.GetClientRect(&client);
    // The screen point is computed once and used again after the list has scrolled. The pointer
    // stays where it is while the entries move under it.
    const LPARAM bottom = ScreenParam(CPoint(30, client.bottom - 2));
    EXPECT_EQ(list.SendMessage(WM_DRAGDROP_OVER, 0, bottom), 0);
    EXPECT_EQ(list.GetTopIndex(), 1);
    list.SendMessage(WM_DRAGDROP_OVER, 0, bottom);
    EXPECT_EQ(list.GetTopIndex(), 2);
    // Two rectangles again, not four or six: the old mark is taken away before one is drawn at the
    // new position.
    EXPECT_EQ(Shapes(list.GetSafeHwnd(), OverlayKind::kFocusRect).size(), 2u);
    // Over the upper half of the top entry: back up one.
    list.SendMessage(WM_DRAGDROP_OVER, 0, ScreenParam(CPoint(30, 2)));
    EXPECT_EQ(list.GetTopIndex(), 1);
    list.SendMessage(WM_DRAGDROP_LEAVE, 0, 0);
    EXPECT_TRUE(Shapes(list.GetSafeHwnd(), OverlayKind::kFocusRect).empty());
    // Leaving resets the remembered drop point as well as the picture, so a later drop cannot
    // reuse a position from this drag.
    EXPECT_EQ(list.m_dropPoint.x, cc::kNoDropPoint);

    // A list that takes no drops shows nothing.
    list.m_bAcceptDrop = FALSE;
    list.SendMessage(WM_DRAGDROP_ENTER, 0x80, ScreenParam(EntryPoint(2)));
    EXPECT_TRUE(Shapes(list.GetSafeHwnd(), OverlayKind::kFocusRect).empty());
}

TEST_F(DragListBoxTest, DeleteAsksUnlessControlIsHeldAndDestroysTheRecords) {
    Make(5);
    list.SetFocus();
    Select({1, 3});
    // The expected answer has to be registered before the key is pressed, because the question is
    // modal and opens while the key is being handled.
    modal::ExpectMessageBox("Do you want to delete all of the selected rows?", IDNO);
    QTest::keyClick(list.GetWidget(), Qt::Key_Delete);
    EXPECT_EQ(list.GetCount(), 5);
    EXPECT_EQ(owner.modified, 0);

    modal::ExpectMessageBox("Do you want to delete all of the selected rows?", IDYES);
    QTest::keyClick(list.GetWidget(), Qt::Key_Delete);
    EXPECT_EQ(Texts(), (std::vector<std::string>{"e0", "e2", "e4"}));
    EXPECT_EQ(RecordTexts(), Texts());
    // Both selected records were destroyed, not just unlinked, while the owner was told once for
    // the whole deletion.
    EXPECT_EQ(deaths, 2);
    EXPECT_EQ(owner.modified, 1);
    EXPECT_EQ(owner.deleted, 1);

    // Ctrl held: no question.
    Select({0});
    BYTE keys[256] = {};
    // The high bit of a key's byte means that the key is down. The array replaces the state of the
    // whole keyboard, so the other keys count as released.
    keys[VK_CONTROL] = 0x80;
    ::SetKeyboardState(keys);
    EXPECT_EQ(list.DeleteSelection(0, 0), 0);
    // The simulated Ctrl has to be released here; otherwise the later deletions would also skip
    // the question.
    corvane::win::ResetKeyState();
    EXPECT_EQ(Texts(), (std::vector<std::string>{"e2", "e4"}));

    // Nothing selected: no change, no message.
    Select({});
    // An empty selection counts as success, 0, but the modified count stays at 2 from the two real
    // deletions above.
    EXPECT_EQ(list.DeleteSelection(0, 0), 0);
    EXPECT_EQ(owner.modified, 2);
    // Without the focus, without permission, or refused: -1.
    Select({0});
    // The deletion depends on the focus being in the list, so moving it to the target window is
    // enough to make the call return -1.
    other.SetFocus();
    EXPECT_EQ(list.DeleteSelection(0, 0), -1);
    list.SetFocus();
    list.m_bAllowDelete = FALSE;
    EXPECT_EQ(list.DeleteSelection(0, 0), -1);
    list.m_bAllowDelete = TRUE;
    owner.allowChanges = 0;
    // The command reports itself as handled, 1, even though the owner refuses the change and both
    // entries stay.
    EXPECT_EQ(list.SendMessage(WM_COMMAND, ID_EDIT_CLEAR, 0), 1);
    EXPECT_EQ(list.GetCount(), 2);
    EXPECT_EQ(modal::PendingExpectations(), 0u);
}

TEST_F(DragListBoxTest, DeletingTheLastEntryOfASingleSelectionListSelectsTheNewLast) {
    Make(3, 0);
    list.SetFocus();
    // The last entry is chosen because its index, 2, no longer exists after the deletion; the
    // selection has to fall back to 1.
    list.SetCurSel(2);
    modal::ExpectMessageBox("Do you want to delete all of the selected rows?", IDYES);
    list.SendMessage(WM_COMMAND, ID_EDIT_CLEAR, 0);
    EXPECT_EQ(Texts(), (std::vector<std::string>{"e0", "e1"}));
    EXPECT_EQ(list.GetCurSel(), 1);

    // Without records the owner deletes.
    list.m_pItemList = nullptr;
    // With no record list attached the list removes nothing itself and just notifies the owner,
    // whose count goes from 1 to 2.
    EXPECT_EQ(list.DeleteSelection(0, 0), 0);
    EXPECT_EQ(list.GetCount(), 2);
    EXPECT_EQ(owner.deleted, 2);
    list.m_pItemList = &records;
}

TEST_F(DragListBoxTest, ContextMenuOffersDeleteOnlyForASelectionAndTheInsertCommands) {
    Make(3);
    Select({});
    corvane::test::OfferedMenu offered;
    ExpectPopup([&](CMenu* menu) {
        offered.Read(menu);
        return 0;
    });
    // Coordinates of -1, -1 are how Windows reports a context menu asked for by keyboard, with no
    // mouse position.
    list.SendMessage(WM_CONTEXTMENU, reinterpret_cast<WPARAM>(list.GetSafeHwnd()),
                     MAKELPARAM(-1, -1));
    EXPECT_EQ(offered.ids, (std::vector<UINT>{33088, 33064, 57632}));
    EXPECT_EQ(offered.greyed, (std::vector<bool>{true, true, true}));

    // The two flags add one insert command each at the end of the menu. The selection made next is
    // what enables the third entry, which was grey before.
    list.m_bOfferMetaTag = list.m_bOfferCustomColumn = TRUE;
    Select({1});
    ExpectPopup([&](CMenu* menu) {
        offered.Read(menu);
        return static_cast<int>(ID_INSERT_CUSTOM_COLUMN);
    });
    list.SendMessage(WM_CONTEXTMENU, reinterpret_cast<WPARAM>(list.GetSafeHwnd()),
                     MAKELPARAM(-1, -1));
    EXPECT_EQ(offered.ids, (std::vector<UINT>{33088, 33064, 57632, 32937, 33089}));
    EXPECT_EQ(offered.greyed, (std::vector<bool>{true, true, false, false, false}));
    // The chosen command arrives after the menu has closed, so the test waits for it.
    EXPECT_TRUE(WaitFor([&] { return list.commands.size() == 1; }));
    EXPECT_EQ(list.commands[0], ID_INSERT_CUSTOM_COLUMN);
    EXPECT_EQ(modal::PendingExpectations(), 0u);
}

TEST_F(DragListBoxTest, FocusFrameIsDrawnInTheParentAndErasedOnLeaving) {
    Make(3);
    // The focus is first put elsewhere, so that giving it to the list is a real change and draws
    // the frame. The overlay is then cleared so that one frame can be counted.
    other.SetFocus();
    QTest::qWait(1);
    corvane::gdi::ClearOverlay(owner.GetSafeHwnd());
    // Read at once: the parent's next repaint covers what was drawn on it.
    list.SetFocus();
    const std::vector<RECT> frames = Shapes(owner.GetSafeHwnd(), OverlayKind::kFrame);
    ASSERT_EQ(frames.size(), 1u);
    CRect window, parentClient;
    list.GetWindowRect(&window);
    owner.ScreenToClient(&window);
    owner.GetClientRect(&parentClient);
    // The frame is drawn on the parent, so the list's window rectangle is first put into the
    // parent's coordinates. The expected value then comes from the rule checked on its own above.
    EXPECT_EQ(CRect(frames[0]), cc::ListFocusFrameRect(window, parentClient));
    other.SetFocus();
    EXPECT_TRUE(WaitFor([&] { return Shapes(owner.GetSafeHwnd(), OverlayKind::kFrame).empty(); }));
}

TEST_F(DragListBoxTest, EntryOperationsKeepTextsWhole) {
    // The list starts empty and the entries below are added directly, without records, which is
    // why GetItemRecord gives null at the end.
    Make(0);
    const std::string longText(5000, 'q');
    EXPECT_EQ(list.AddItem("a", 1), 0);
    EXPECT_EQ(list.InsertItem(0, longText.c_str(), 2), 0);
    EXPECT_EQ(list.InsertItem(9, "z", 3), 2);  // past the end: appended
    // The destination is counted before the entry is taken out, so 3, the count, means the end:
    // long, a, z becomes a, z, long.
    list.MoveItem(0, 3);
    EXPECT_EQ(Texts(), (std::vector<std::string>{"a", "z", longText}));
    EXPECT_EQ(list.GetItemData(2), 2u);
    list.MoveItem(2, 0);
    list.MoveItem(7, 0);  // no such entry
    EXPECT_EQ(Texts(), (std::vector<std::string>{longText, "a", "z"}));
    // Item data 1 belongs to "a", so that entry goes. The second call finds no entry with this
    // data and says so with false.
    EXPECT_TRUE(list.RemoveItemByData(1));
    EXPECT_FALSE(list.RemoveItemByData(1));
    EXPECT_EQ(Texts(), (std::vector<std::string>{longText, "z"}));
    list.SelectOnly(1);
    EXPECT_EQ(list.SelectedIndexes(), (std::vector<int>{1}));
    // Index 5 does not exist. The call leaves the old selection as it was and does not clear it.
    list.SelectOnly(5);
    EXPECT_EQ(list.SelectedIndexes(), (std::vector<int>{1}));
    EXPECT_EQ(list.GetItemRecord(0), nullptr);
}

TEST_F(DragListBoxTest, LongListFillsAndReordersInOnePass) {
    Make(50000);
    ASSERT_EQ(list.GetCount(), 50000);
    list.SetTopIndex(0);
    std::vector<int> picked;
    // The 25000 odd entries are picked, the pattern in which moving entries one at a time would
    // shift the most others.
    for (int i = 1; i < 50000; i += 2)
        picked.push_back(i);
    for (int i : picked)
        list.SetSel(i, TRUE);
    list.m_nAnchor = -1;
    list.MoveSelectionTo(0);
    EXPECT_EQ(list.GetCount(), 50000);
    CString text;
    list.GetText(0, text);
    EXPECT_EQ(text, "e1");
    // After the move the odd entries fill 0..24999, so position 24999 holds 2 * 24999 + 1 = 49999,
    // and the even ones start with e0 at 25000.
    list.GetText(24999, text);
    EXPECT_EQ(text, "e49999");
    list.GetText(25000, text);
    EXPECT_EQ(text, "e0");
    EXPECT_EQ(list.GetSelCount(), 25000);
    // Looking up the record behind position 25000 confirms that the record order was changed
    // together with the texts.
    EXPECT_EQ(static_cast<Entry*>(list.GetItemRecord(25000))->text, "e0");

    // And the selection goes in one pass too.
    list.SetFocus();
    BYTE keys[256] = {};
    keys[VK_CONTROL] = 0x80;
    ::SetKeyboardState(keys);
    // With Ctrl down there is no question to answer. The selected odd entries go, their 25000
    // records are destroyed, and e0 is at the top again.
    EXPECT_EQ(list.DeleteSelection(0, 0), 0);
    corvane::win::ResetKeyState();
    EXPECT_EQ(list.GetCount(), 25000);
    EXPECT_EQ(records.GetCount(), 25000);
    EXPECT_EQ(deaths, 25000);
    list.GetText(0, text);
    EXPECT_EQ(text, "e0");
}

TEST_F(DragListBoxTest, DataSourceRuleTakesTheFirstNameAndRefusesAnother) {
    Make(0);
    CDSPref first;
    first.m_strName = "Sales";
    EXPECT_TRUE(list.SetDataSource(&first));
    EXPECT_EQ(list.m_strDataSource, "Sales");
    CDSPref sameInOtherCase;
    sameInOtherCase.m_strName = "SALES";
    // Names are compared without regard to case, so "SALES" counts as the source already in use.
    EXPECT_TRUE(list.SetDataSource(&sameInOtherCase));
    // A null definition is accepted and is announced to the host with an empty name, the third
    // item in the list below.
    EXPECT_TRUE(list.SetDataSource(nullptr));
    EXPECT_EQ(host.current, (std::vector<std::string>{"Sales", "SALES", ""}));

    CDSPref second;
    second.m_strName = "Stock";
    modal::ExpectMessageBox(
        "Cannot make a join from the two different data sources \"Sales\" and \"Stock\".", IDOK);
    EXPECT_FALSE(list.SetDataSource(&second));
    EXPECT_EQ(list.m_strDataSource, "Sales");
    // The refused source was not announced to the host; the count is still that of the three
    // accepted calls.
    EXPECT_EQ(host.current.size(), 3u);
}

}  // namespace
