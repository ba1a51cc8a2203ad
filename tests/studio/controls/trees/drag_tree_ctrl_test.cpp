// The drag tree: the window-free rules (drag distance, press area, the sort's rule), then a
// real tree in an owner window with a second window beside it, driven by mouse and key input:
// when a drag starts, the protocol messages in order with their item arrays, the drag image
// and the no-drop cursor, cancelling, deferred clicks, and the tree utilities on big trees.

#include "studio/controls/trees/drag_tree_ctrl.h"

#include <gtest/gtest.h>

#include <QImage>
#include <QTest>
#include <functional>
#include <string>
#include <vector>

#include "platform/gui_test_env.h"
#include "platform/win32/gdi_overlay.h"
#include "platform/win32/messages.h"
#include "platform/win32/resources.h"
#include "studio/controls/grid_test_support.h"

namespace {

using corvane::controls::DragPressArea;
using corvane::controls::IsBeyondDragDistance;
using corvane::controls::SortMovesForward;
using corvane::test::GuiTest;
using corvane::win::MessageSpy;

// ---- Window-free rules ------------------------------------------------------------------

TEST(DragTreeRulesTest, DragDistancePressAreaAndSortRule) {
    // Each case moves from (50, 50) by dx and dy.
    struct Move {
        int dx;
        int dy;
        bool beyond;
    };
    // The two axes are judged separately, not by the length of the move: (3, 3) is about 4.2
    // pixels long and still no drag, while 4 pixels along either axis, in either direction, are
    // enough.
    const Move moves[] = {{0, 0, false}, {3, 3, false}, {-3, -3, false}, {4, 0, true},
                          {0, 4, true},  {-4, 0, true}, {0, -4, true},   {3, 4, true}};
    for (const Move& m : moves) {
        EXPECT_EQ(IsBeyondDragDistance(CPoint(50, 50), CPoint(50 + m.dx, 50 + m.dy)), m.beyond)
            << m.dx << "," << m.dy;
    }

    // The area runs from five pixels left of the icon to the right edge of the label: 40 - 5 = 35
    // up to 120. The gap between icon and label, 56 to 58, belongs to it. PtInRect leaves out the
    // right edge, so x = 120 is already outside.
    const CRect area = DragPressArea(CRect(40, 10, 56, 28), CRect(58, 10, 120, 28));
    EXPECT_EQ(area, CRect(35, 10, 120, 28));
    EXPECT_TRUE(area.PtInRect(CPoint(35, 12)));
    EXPECT_FALSE(area.PtInRect(CPoint(34, 12)));
    EXPECT_FALSE(area.PtInRect(CPoint(120, 12)));

    struct Answer {
        int answer;
        bool ascending;
        bool moves;
    };
    // The sign of the comparison counts and the direction turns it round. An answer of 0 moves
    // nothing in either direction, which is what keeps equal items in their order.
    const Answer answers[] = {{1, true, true},   {-1, true, false}, {0, true, false},
                              {1, false, false}, {-1, false, true}, {0, false, false}};
    for (const Answer& a : answers)
        EXPECT_EQ(SortMovesForward(a.answer, a.ascending), a.moves)
            << a.answer << " ascending " << a.ascending;
}

// ---- The tree in a window ---------------------------------------------------------------

std::vector<HTREEITEM> ItemsOf(LPARAM array) {
    // The array ends with a null handle and carries no count. A null pointer gives an empty list,
    // and the handles are copied out so that the tests can look at them after the message has
    // returned.
    std::vector<HTREEITEM> items;
    for (auto* p = reinterpret_cast<HTREEITEM*>(array); p != nullptr && *p != nullptr; ++p)
        items.push_back(*p);
    return items;
}

// The tree's owner: answers the drag protocol as a test sets it and keeps what it was given.
class DragTreeOwner : public CWnd {
public:
    // Zero refuses the drag at its start; the tree then stays idle.
    LRESULT beginAnswer = 1;
    LRESULT enterAnswer = 1;
    // Takes the pointer in screen coordinates. Zero refuses the position, -1 accepts it without
    // naming an item, and an item handle accepts it and makes that item the drop highlight.
    std::function<LRESULT(CPoint)> overAnswer = [](CPoint) { return LRESULT(-1); };
    // Zero means the owner did not carry out the move, and the tree then runs its own OnDragMove.
    LRESULT moveAnswer = 1;
    std::vector<HTREEITEM> begun;
    std::vector<HTREEITEM> moved;
    HTREEITEM moveTarget = nullptr;
    // Gets one entry for each WM_DRAGDROP_OVER, so its size also counts those messages.
    std::vector<std::vector<HTREEITEM>> overArrays;
    std::vector<HWND> dropWindows;

protected:
    // The protocol messages end here with the answer the test has set and do not reach CWnd;
    // everything else takes the normal way.
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override {
        switch (message) {
            case WM_DRAGDROP_BEGIN:
                begun = ItemsOf(lParam);
                return beginAnswer;
            case WM_DRAGDROP_ENTER:
                return enterAnswer;
            case WM_DRAGDROP_OVER:
                // This message carries the item array in wParam because lParam holds the point;
                // begin and move carry the array in lParam.
                overArrays.push_back(ItemsOf(static_cast<LPARAM>(wParam)));
                // Each coordinate is a signed 16-bit half of lParam. The casts to short keep the
                // sign, so 0xFFFB becomes -5 and not 65531, as happens left of or above the
                // primary screen.
                return overAnswer(
                    CPoint(static_cast<short>(LOWORD(lParam)), static_cast<short>(HIWORD(lParam))));
            case WM_DRAGDROP_MOVE:
                moveTarget = reinterpret_cast<HTREEITEM>(wParam);
                moved = ItemsOf(lParam);
                return moveAnswer;
            case WM_DRAGDROP_DROP:
                dropWindows.push_back(reinterpret_cast<HWND>(lParam));
                return 0;
            default:
                return CWnd::WindowProc(message, wParam, lParam);
        }
    }
};

// A window beside the tree that accepts or refuses what is dragged over it.
class Target : public CWnd {
public:
    // Answers both the entering and the moving over; zero refuses the data.
    LRESULT accept = 1;

protected:
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override {
        if (message == WM_DRAGDROP_ENTER || message == WM_DRAGDROP_OVER)
            return accept;
        if (message == WM_DRAGDROP_LEAVE)
            return 0;
        return CWnd::WindowProc(message, wParam, lParam);
    }
};

// Records the calls of the tree's two inside drop handlers and then runs the base versions, so the
// behaviour under test stays the same.
class TestTree : public CDragTreeCtrl {
public:
    std::vector<CPoint> dragMoves;
    std::vector<CPoint> dragDrops;

    // Reached for a plain drop inside the tree that the owner did not take. The point is in client
    // coordinates, unlike the one OnDragDrop gets.
    BOOL OnDragMove(int x, int y) override {
        dragMoves.emplace_back(x, y);
        return CDragTreeCtrl::OnDragMove(x, y);
    }
    // Reached for a drop inside the tree with Ctrl held. The point is in screen coordinates.
    BOOL OnDragDrop(int x, int y) override {
        dragDrops.emplace_back(x, y);
        return CDragTreeCtrl::OnDragDrop(x, y);
    }
};

// a and b are item handles here, not the items' data words that the common tree control hands to
// its callback. The tree itself comes in as the third argument, from the lParam of TVSORTCB.
int CompareTexts(LPARAM a, LPARAM b, LPARAM tree) {
    auto* t = reinterpret_cast<CTreeCtrl*>(tree);
    return t->GetItemText(reinterpret_cast<HTREEITEM>(a))
        .Compare(t->GetItemText(reinterpret_cast<HTREEITEM>(b)));
}

// Item data holds a number; equal numbers compare equal, so stability shows.
int CompareNumbers(LPARAM a, LPARAM b, LPARAM tree) {
    auto* t = reinterpret_cast<CTreeCtrl*>(tree);
    // The division puts ten neighbouring numbers into one group: 40 to 49 all give 4 and so
    // compare equal.
    const auto x = static_cast<long>(t->GetItemData(reinterpret_cast<HTREEITEM>(a)) / 10);
    const auto y = static_cast<long>(t->GetItemData(reinterpret_cast<HTREEITEM>(b)) / 10);
    return x < y ? -1 : (x > y ? 1 : 0);
}

// Builds the owner with the tree on its left and the target window on its right. Mouse input goes
// to the tree's client widget, so points over the other window are also given in the tree's client
// coordinates.
class DragTreeTest : public GuiTest, public corvane::test::ClientMouse {
public:
    void SetUp() override {
        GuiTest::SetUp();
        ASSERT_TRUE(owner.CreateEx(0, nullptr, "Owner", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 560,
                                   320, nullptr, nullptr));
        ASSERT_TRUE(tree.Create(WS_CHILD | WS_VISIBLE | TVS_HASBUTTONS | TVS_LINESATROOT,
                                CRect(10, 10, 300, 290), &owner, 1600));
        ASSERT_TRUE(other.CreateEx(0, nullptr, "Target", WS_CHILD | WS_VISIBLE, 320, 10, 200, 280,
                                   owner.GetSafeHwnd(), nullptr));
        owner.GetWidget()->activateWindow();
        // The tests rely on this order: items[0] is "alpha" and items[3] is "delta", from top to
        // bottom.
        for (const char* text : {"alpha", "beta", "gamma", "delta"})
            items.push_back(tree.InsertItem(text));
        // Lets the event loop run once so that pending window events are handled before the first
        // input.
        QTest::qWait(1);
    }
    void TearDown() override {
        // A test may end in the middle of a drag, on purpose or after a failed assertion. The drag
        // has to end and the capture has to go while the windows still exist.
        if (tree.m_bDragging)
            tree.EndDrag();
        ::ReleaseCapture();
        // Destroying the owner also destroys the tree and the target, which are its children.
        owner.DestroyWindow();
        GuiTest::TearDown();
    }
    QWidget* Client() override { return tree.GetClientWidget(); }
    // Six pixels into the label at half its height, so the point hits the item and lies inside its
    // press area.
    CPoint LabelPoint(HTREEITEM item) {
        CRect r;
        EXPECT_TRUE(tree.GetItemRect(item, TVXIR_LABEL, &r));
        return CPoint(r.left + 6, r.CenterPoint().y);
    }
    // A drag as the user makes it: press, move past the threshold, on to the end point.
    void DragTo(HTREEITEM from, CPoint end, Qt::KeyboardModifiers mods = Qt::NoModifier) {
        // The first move goes 6 pixels to the side, which is beyond the limit of 3, so it starts
        // the drag while still over the pressed item. The second move then carries a running drag
        // to the end point. The button stays down: the caller has to release it or end the drag.
        // The modifiers apply to the moves, not to the press.
        const CPoint start = LabelPoint(from);
        Press(start);
        MoveTo(CPoint(start.x + 6, start.y), mods);
        MoveTo(end, mods);
    }
    // A point of the other window in the tree's client coordinates.
    CPoint OtherPoint() { return corvane::test::ClientPointOf(tree, other, CPoint(40, 40)); }
    // Lists the selection in the order the tree walks it; the tests compare it with items written
    // from top to bottom.
    std::vector<HTREEITEM> Selected() {
        std::vector<HTREEITEM> out;
        for (HTREEITEM h = tree.GetFirstSelectedItem(); h != nullptr;
             h = tree.GetNextSelectedItem(h))
            out.push_back(h);
        return out;
    }
    // Replaces the selection: it is cleared first, then each item is added to it.
    void Select(std::initializer_list<HTREEITEM> list) {
        tree.ClearSelection(nullptr, TRUE);
        for (HTREEITEM h : list)
            tree.SelectItem(h, TVXSEL_SELECT);
    }
    // Looks at the overlay of the owner, the main window, because the drag image is drawn there
    // and not in the tree. Only image shapes count.
    int DragImagesOnOverlay() {
        int n = 0;
        for (const auto& s : corvane::gdi::OverlayShapes(owner.GetSafeHwnd()))
            n += s.kind == corvane::gdi::OverlayKind::kImage ? 1 : 0;
        return n;
    }
    // Lists direct children only; TVI_ROOT gives the top level.
    std::vector<std::string> Texts(HTREEITEM parent) {
        std::vector<std::string> out;
        for (HTREEITEM h = tree.GetChildItem(parent); h != nullptr; h = tree.GetNextSiblingItem(h))
            out.emplace_back(static_cast<LPCSTR>(tree.GetItemText(h)));
        return out;
    }

    DragTreeOwner owner;
    TestTree tree;
    Target other;
    std::vector<HTREEITEM> items;
};

TEST_F(DragTreeTest, DragStartsOnlyPastThreeActualPixelsFromAPressOnTheItem) {
    struct Case {
        const char* what;
        int pressDx;  // from the label's left edge
        int moveDx;
        int moveDy;
        Qt::KeyboardModifiers mods;
        bool starts;
    };
    // The distance from icon to label depends on the layout, so it is measured. A press at
    // -iconToLabel - 5 then lands exactly on the left edge of the press area, and -iconToLabel - 6
    // one pixel outside it.
    CRect icon;
    CRect label;
    tree.GetItemRect(items[1], TVXIR_ICON, &icon);
    tree.GetItemRect(items[1], TVXIR_LABEL, &label);
    const int iconToLabel = label.left - icon.left;
    const Case cases[] = {
        {"3 and 3", 4, 3, 3, Qt::NoModifier, false},
        {"4 right", 4, 4, 0, Qt::NoModifier, true},
        {"4 down", 4, 0, 4, Qt::NoModifier, true},
        {"4 up", 4, 0, -4, Qt::NoModifier, true},
        {"with Shift", 4, 10, 0, Qt::ShiftModifier, false},
        {"5 left of the icon", -iconToLabel - 5, 10, 0, Qt::NoModifier, true},
        {"6 left of the icon", -iconToLabel - 6, 10, 0, Qt::NoModifier, false},
        {"right of the label", label.Width() + 2, 10, 0, Qt::NoModifier, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case needs the same selection and an empty record, since the press and release of
        // the case before may have changed both.
        Select({items[1]});
        owner.begun.clear();
        const CPoint start(label.left + c.pressDx, label.CenterPoint().y);
        Press(start, c.mods);
        MoveTo(CPoint(start.x + c.moveDx, start.y + c.moveDy), c.mods);
        EXPECT_EQ(tree.m_bDragging != FALSE, c.starts);
        EXPECT_EQ(owner.begun.empty(), !c.starts);
        if (c.starts) {
            // The array sent at the start holds the whole selection, not just the pressed item.
            EXPECT_EQ(owner.begun, Selected());
        }
        // The drag ends before the button comes up, so that the release does not count as a drop.
        if (tree.m_bDragging)
            tree.EndDrag();
        Release(CPoint(start.x + c.moveDx, start.y + c.moveDy), c.mods);
    }
}

TEST_F(DragTreeTest, DropOnAnotherWindowTellsEveryWindowInOrder) {
    MessageSpy ownerSpy(owner.GetSafeHwnd());
    MessageSpy otherSpy(other.GetSafeHwnd());
    // The drag starts on the second of two selected items and must still carry both, in tree
    // order.
    Select({items[0], items[2]});
    DragTo(items[2], OtherPoint());
    // The first move over a window brings its ENTER and the next one an OVER. DragTo made the
    // first, so this extra move is what gives the target its single OVER.
    MoveTo(CPoint(OtherPoint().x + 5, OtherPoint().y));
    Release(CPoint(OtherPoint().x + 5, OtherPoint().y));

    EXPECT_FALSE(tree.m_bDragging);
    EXPECT_EQ(owner.begun, (std::vector<HTREEITEM>{items[0], items[2]}));
    // The owner hears what the tree itself does not answer: the drag entering the tree, its
    // leaving, the drop; the other window the entering, moving and leaving over it.
    EXPECT_EQ(ownerSpy.Numbers(WM_DRAGDROP_MOVE, WM_DRAGDROP_GETDATA),
              (std::vector<UINT>{WM_DRAGDROP_BEGIN, WM_DRAGDROP_GETDATA, WM_DRAGDROP_ENTER,
                                 WM_DRAGDROP_GETDATA, WM_DRAGDROP_LEAVE, WM_DRAGDROP_LEAVE,
                                 WM_DRAGDROP_LEAVE, WM_DRAGDROP_DROP}));
    EXPECT_EQ(otherSpy.Numbers(WM_DRAGDROP_MOVE, WM_DRAGDROP_GETDATA),
              (std::vector<UINT>{WM_DRAGDROP_ENTER, WM_DRAGDROP_OVER, WM_DRAGDROP_LEAVE}));
    // The drop message names the window under the pointer. No WM_DRAGDROP_MOVE is sent, because
    // that one is for drops inside the tree.
    EXPECT_EQ(owner.dropWindows, std::vector<HWND>{other.GetSafeHwnd()});
    EXPECT_TRUE(owner.moved.empty());
    EXPECT_EQ(DragImagesOnOverlay(), 0);
    EXPECT_EQ(Selected(), (std::vector<HTREEITEM>{items[0], items[2]}));
}

TEST_F(DragTreeTest, AcceptedDropInsideReportsTheItemUnderThePoint) {
    // Answers like a real owner, with the item under the pointer. The point arrives in screen
    // coordinates and HitTest wants client ones. Off any item the handle is null, which is the
    // same as refusing.
    owner.overAnswer = [this](CPoint screen) {
        tree.ScreenToClient(&screen);
        return reinterpret_cast<LRESULT>(tree.HitTest(screen, nullptr, nullptr));
    };
    Select({items[0], items[1]});
    DragTo(items[0], LabelPoint(items[3]));
    MoveTo(CPoint(LabelPoint(items[3]).x + 2, LabelPoint(items[3]).y));
    EXPECT_EQ(tree.GetDropHilightItem(), items[3]);
    EXPECT_EQ(owner.overArrays.back(), (std::vector<HTREEITEM>{items[0], items[1]}));
    EXPECT_EQ(DragImagesOnOverlay(), 1);
    Release(LabelPoint(items[3]));
    EXPECT_EQ(owner.moveTarget, items[3]);
    EXPECT_EQ(owner.moved, (std::vector<HTREEITEM>{items[0], items[1]}));
    // The owner took the move by answering nonzero, so the tree's own handler must stay out of it.
    EXPECT_TRUE(tree.dragMoves.empty());
    EXPECT_EQ(tree.GetDropHilightItem(), nullptr);

    // Onto one of the dragged items, with an owner that does not take it: the tree's own
    // inside drop runs with client coordinates and names the tree as the window there.
    owner.moveAnswer = 0;
    // Cleared so that the check at the end sees the second drop alone.
    owner.dropWindows.clear();
    DragTo(items[0], LabelPoint(items[1]));
    MoveTo(LabelPoint(items[1]));
    Release(LabelPoint(items[1]));
    EXPECT_EQ(owner.moveTarget, items[1]);
    EXPECT_EQ(tree.dragMoves, std::vector<CPoint>{LabelPoint(items[1])});
    EXPECT_EQ(owner.dropWindows, std::vector<HWND>{tree.GetSafeHwnd()});
}

TEST_F(DragTreeTest, CtrlDropInsideGoesToDragDropWithScreenPoint) {
    Select({items[1]});
    DragTo(items[1], LabelPoint(items[2]));
    // Ctrl is pressed only after the drag has started; what counts is its state at the drop.
    MoveTo(LabelPoint(items[2]), Qt::ControlModifier);
    Release(LabelPoint(items[2]), Qt::ControlModifier);
    CPoint screen = LabelPoint(items[2]);
    tree.ClientToScreen(&screen);
    // With Ctrl the tree goes straight to OnDragDrop and the owner is not asked to move anything,
    // so its record of moved items stays empty.
    EXPECT_EQ(tree.dragDrops, std::vector<CPoint>{screen});
    EXPECT_TRUE(owner.moved.empty());
    EXPECT_EQ(owner.dropWindows, std::vector<HWND>{tree.GetSafeHwnd()});
}

TEST_F(DragTreeTest, RefusedPositionShowsTheNoDropCursorAndDropsNothing) {
    owner.overAnswer = [](CPoint) { return LRESULT(0); };
    Select({items[0]});
    DragTo(items[0], LabelPoint(items[2]));
    MoveTo(LabelPoint(items[3]));
    // DragTo's first move starts the drag and enters the tree, its second brings the first OVER,
    // and the move to items[3] brings the other. A refusal does not end the drag; each new
    // position is asked about again.
    EXPECT_EQ(owner.overArrays.size(), 2u);
    EXPECT_TRUE(tree.m_bDragging);
    EXPECT_TRUE(tree.m_bNoDropShown);
    EXPECT_EQ(::GetCursor(), ::LoadCursor(AfxGetResourceHandle(), MAKEINTRESOURCE(106)));
    // The cursor takes the place of the drag image; the two are not shown together.
    EXPECT_EQ(DragImagesOnOverlay(), 0);

    // Back to a position that accepts: the image returns, the cursor goes.
    owner.overAnswer = [](CPoint) { return LRESULT(-1); };
    MoveTo(LabelPoint(items[2]));
    EXPECT_FALSE(tree.m_bNoDropShown);
    EXPECT_EQ(DragImagesOnOverlay(), 1);
    // The answer -1 accepts the position but names no item, so nothing is highlighted.
    EXPECT_EQ(tree.GetDropHilightItem(), nullptr);

    owner.overAnswer = [](CPoint) { return LRESULT(0); };
    MoveTo(LabelPoint(items[3]));
    // Released over a refused position, the drag ends without a move or a drop message, and the
    // no-drop state is taken back.
    Release(LabelPoint(items[3]));
    EXPECT_TRUE(owner.moved.empty());
    EXPECT_TRUE(tree.dragMoves.empty());
    EXPECT_TRUE(owner.dropWindows.empty());
    EXPECT_FALSE(tree.m_bNoDropShown);

    // A window that refuses the data shows the same (its parent, the owner, refuses too:
    // every window up the chain is asked).
    other.accept = 0;
    owner.enterAnswer = 0;
    DragTo(items[0], OtherPoint());
    EXPECT_TRUE(tree.m_bNoDropShown);
    EXPECT_EQ(DragImagesOnOverlay(), 0);
}

TEST_F(DragTreeTest, DragImageShowsOneOrSeveralItems) {
    struct Case {
        std::vector<HTREEITEM> selected;
        bool several;
    };
    // Both cases start on items[1], so only the number of selected items can make the images
    // differ.
    const Case cases[] = {{{items[1]}, false}, {{items[1], items[2]}, true}};
    for (const Case& c : cases) {
        tree.ClearSelection(nullptr, TRUE);
        for (HTREEITEM h : c.selected)
            tree.SelectItem(h, TVXSEL_SELECT);
        DragTo(items[1], LabelPoint(items[3]));
        CPoint at;
        // The drag image is shared state of CImageList, not a member of the tree. The call gives
        // null when nothing is being dragged, hence the assertion before the image is used.
        CImageList* drag = CImageList::GetDragImage(&at, nullptr);
        ASSERT_NE(drag, nullptr);
        // The stack of sheets of the second image reaches a corner the single sheet leaves
        // transparent.
        const QImage picture = drag->ImageAt(0);
        EXPECT_EQ(qAlpha(picture.pixel(14, 1)) != 0, c.several) << c.selected.size();
        // The image follows the pointer in the main window, moved by the offset.
        CPoint expected = LabelPoint(items[3]);
        // The image position is in the owner's client coordinates, so the point goes from the tree
        // to the screen and from there to the owner. A pointer at (100, 80) there puts the image
        // at (112, 140).
        tree.ClientToScreen(&expected);
        owner.ScreenToClient(&expected);
        EXPECT_EQ(at, CPoint(expected.x + 12, expected.y + 60));
        EXPECT_EQ(DragImagesOnOverlay(), 1);
        // Ended before the release so that neither case drops anything and the second starts
        // without an old image.
        tree.EndDrag();
        Release(LabelPoint(items[3]));
        EXPECT_EQ(DragImagesOnOverlay(), 0);
    }
}

TEST_F(DragTreeTest, EscapeAndRightButtonCancelWithoutDropping) {
    for (int way = 0; way < 2; ++way) {
        SCOPED_TRACE(way == 0 ? "Escape" : "right button");
        // A new spy for each round starts its count at zero, so each way of cancelling must send
        // exactly one LEAVE.
        MessageSpy otherSpy(other.GetSafeHwnd());
        owner.dropWindows.clear();
        Select({items[0]});
        DragTo(items[0], OtherPoint());
        ASSERT_TRUE(tree.m_bDragging);
        if (way == 0) {
            QTest::keyClick(tree.GetWidget(), Qt::Key_Escape);
        } else {
            // The right button goes down while the left one is still held, so the button state has
            // both on the press and only the left one after the release.
            Mouse(QEvent::MouseButtonPress, OtherPoint(), Qt::RightButton,
                  Qt::LeftButton | Qt::RightButton);
            Mouse(QEvent::MouseButtonRelease, OtherPoint(), Qt::RightButton, Qt::LeftButton);
        }
        EXPECT_FALSE(tree.m_bDragging);
        EXPECT_EQ(otherSpy.Count(WM_DRAGDROP_LEAVE), 1);
        EXPECT_EQ(DragImagesOnOverlay(), 0);
        // The left button comes up only after the drag was cancelled, and that late release must
        // not drop anything.
        Release(OtherPoint());
        EXPECT_TRUE(owner.dropWindows.empty());
        EXPECT_TRUE(owner.moved.empty());
    }
}

TEST_F(DragTreeTest, RefusedBeginLeavesTheTreeIdle) {
    owner.beginAnswer = 0;
    Select({items[1]});
    DragTo(items[1], LabelPoint(items[3]));
    EXPECT_FALSE(tree.m_bDragging);
    // Both moves of DragTo are over by now and the button is still down, yet nothing is left
    // behind: no pending item, no image and no capture.
    EXPECT_EQ(tree.m_hPendingDragItem, nullptr);
    EXPECT_EQ(CImageList::GetDragImage(nullptr, nullptr), nullptr);
    EXPECT_EQ(DragImagesOnOverlay(), 0);
    EXPECT_EQ(CWnd::GetCapture(), nullptr);
    Release(LabelPoint(items[3]));
}

TEST_F(DragTreeTest, ClickOnOneOfSeveralSelectedSelectsItAloneOnRelease) {
    Select({items[0], items[1], items[2]});
    // The press may be the start of a drag of all three items, so it must leave the selection
    // alone. Only a release without a drag shows that it was a click, and then the one item is
    // selected.
    Press(LabelPoint(items[1]));
    EXPECT_EQ(Selected(), (std::vector<HTREEITEM>{items[0], items[1], items[2]}));
    EXPECT_FALSE(tree.m_bItemNotSelectedAtPress);
    Release(LabelPoint(items[1]));
    EXPECT_EQ(Selected(), std::vector<HTREEITEM>{items[1]});

    // A press on an unselected item selects at once.
    Press(LabelPoint(items[3]));
    EXPECT_TRUE(tree.m_bItemNotSelectedAtPress);
    EXPECT_EQ(Selected(), std::vector<HTREEITEM>{items[3]});
    Release(LabelPoint(items[3]));

    // Releasing on the empty part below the items clears the selection.
    CRect client;
    tree.GetClientRect(&client);
    const CPoint empty(40, client.bottom - 5);
    Press(empty);
    Release(empty);
    EXPECT_TRUE(Selected().empty());
    EXPECT_EQ(tree.GetFocusedItem(), nullptr);
}

TEST_F(DragTreeTest, DeleteKeepsSelectionsOutsideTheBranchAndExpandBranchWalksIt) {
    const HTREEITEM child = tree.InsertItem("child", items[1]);
    const HTREEITEM grandchild = tree.InsertItem("grandchild", child);
    tree.InsertItem("leaf", grandchild);
    // The selection covers the branch about to go, at three levels, and one item on either side of
    // it.
    Select({items[0], items[1], child, grandchild, items[3]});
    // The whole branch goes with its selected items, and items[1], child and grandchild must not
    // be used afterwards. The items outside keep their selection.
    tree.DeleteItemKeepSelection(items[1]);
    EXPECT_EQ(Selected(), (std::vector<HTREEITEM>{items[0], items[3]}));
    EXPECT_EQ(Texts(TVI_ROOT), (std::vector<std::string>{"alpha", "gamma", "delta"}));

    const HTREEITEM a = tree.InsertItem("a", items[2]);
    const HTREEITEM b = tree.InsertItem("b", a);
    tree.InsertItem("c", b);
    // The call works on the items below the given one and leaves that item's own state alone: a
    // and b open while items[2] stays closed.
    tree.ExpandBranch(items[2], TRUE);
    EXPECT_FALSE(tree.IsExpanded(items[2]));
    EXPECT_TRUE(tree.IsExpanded(a));
    EXPECT_TRUE(tree.IsExpanded(b));
    EXPECT_TRUE(tree.IsItemInBranch(b, items[2]));
    // An item counts as part of its own branch, but a parent is not in the branch of its child.
    EXPECT_TRUE(tree.IsItemInBranch(items[2], items[2]));
    EXPECT_FALSE(tree.IsItemInBranch(items[2], b));
    tree.ExpandBranch(items[2], FALSE);
    EXPECT_FALSE(tree.IsExpanded(a));
    EXPECT_FALSE(tree.IsExpanded(b));
}

TEST_F(DragTreeTest, SortChildrenByTextBothWaysAndOneLevelDeeper) {
    // This makes the handles kept in the fixture's items invalid, so the test uses only those it
    // creates itself.
    tree.DeleteAllItems();
    const HTREEITEM b = tree.InsertItem("b");
    tree.InsertItem("a");
    tree.InsertItem("c");
    for (const char* text : {"z", "x", "y"})
        tree.InsertItem(text, b);
    // A null parent stands for the top level here.
    TVSORTCB sort{nullptr, &CompareTexts, reinterpret_cast<LPARAM>(&tree)};
    // The focus is put on "b" to show that it stays with the item when sorting moves it.
    tree.SelectItem(b, TVXSEL_SELECT | TVXSEL_CARET);

    // The second argument asks for one level deeper, the third for ascending order. Without the
    // deeper level the children of "b" keep their insertion order z, x, y.
    EXPECT_TRUE(tree.SortChildren(&sort, FALSE, TRUE));
    EXPECT_EQ(Texts(TVI_ROOT), (std::vector<std::string>{"a", "b", "c"}));
    EXPECT_EQ(Texts(b), (std::vector<std::string>{"z", "x", "y"}));
    EXPECT_EQ(tree.GetFocusedItem(), b);

    EXPECT_TRUE(tree.SortChildren(&sort, TRUE, FALSE));
    EXPECT_EQ(Texts(TVI_ROOT), (std::vector<std::string>{"c", "b", "a"}));
    EXPECT_EQ(Texts(b), (std::vector<std::string>{"z", "y", "x"}));

    // With a parent given, only its children are sorted; the top level is left as it was.
    sort.hParent = b;
    EXPECT_TRUE(tree.SortChildren(&sort, FALSE, TRUE));
    EXPECT_EQ(Texts(b), (std::vector<std::string>{"x", "y", "z"}));
}

TEST_F(DragTreeTest, FiftyThousandItemsFillSortAndKeepTheirDataAndEqualOrder) {
    tree.DeleteAllItems();
    const int n = 50000;
    std::vector<HTREEITEM> made;
    made.reserve(n);
    // Data n-1 ... 0: tens compare equal, so each group of ten must keep its insertion order.
    for (int i = 0; i < n; ++i) {
        const std::string text = std::to_string(i);
        TVINSERTSTRUCT insert{};
        insert.hParent = TVI_ROOT;
        // Appending keeps the insertion order, which the check for stability below depends on.
        insert.hInsertAfter = TVI_LAST;
        insert.item.mask = TVIF_TEXT | TVIF_PARAM;
        insert.item.pszText = const_cast<LPSTR>(text.c_str());
        // Text and data always add up to 49999: the first item has text "0" and data 49999, the
        // last has text "49999" and data 0.
        insert.item.lParam = n - 1 - i;
        made.push_back(tree.InsertItem(&insert));
    }
    TVSORTCB sort{TVI_ROOT, &CompareNumbers, reinterpret_cast<LPARAM>(&tree)};
    EXPECT_TRUE(tree.SortChildren(&sort, FALSE, TRUE));
    // Below every real group, so the first item passes the order check and is not compared with a
    // previous one.
    long previousGroup = -1;
    DWORD_PTR previousData = 0;
    int count = 0;
    for (HTREEITEM h = tree.GetChildItem(TVI_ROOT); h != nullptr; h = tree.GetNextSiblingItem(h)) {
        const DWORD_PTR data = tree.GetItemData(h);
        const long group = static_cast<long>(data / 10);
        ASSERT_GE(group, previousGroup);
        // The data were inserted in falling order, so a stable sort leaves them falling inside a
        // group: 49, 48 and so on down to 40 in group 4.
        if (group == previousGroup) {
            ASSERT_LT(data, previousData) << "equal items changed their order";
        }
        // The data word is the one the item was given.
        ASSERT_EQ(std::to_string(n - 1 - static_cast<int>(data)),
                  std::string(static_cast<LPCSTR>(tree.GetItemText(h))));
        previousGroup = group;
        previousData = data;
        ++count;
    }
    // Shows that the sort neither lost items nor cut the chain of siblings.
    EXPECT_EQ(count, n);
    // The tree stays usable: a click selects, deleting keeps other selections.
    tree.EnsureVisible(made[5]);
    Select({made[5], made[7]});
    tree.DeleteItemKeepSelection(made[6]);
    EXPECT_EQ(Selected().size(), 2u);
}

}  // namespace
