// CListCtrl on the list view control: items through members and messages, the notifications
// the parent hears (in order, once per change), mouse and key input through an application
// subclass, drag start, label editing and owner-drawn rows.

#include "platform/afx/list_ctrl.h"

#include <gtest/gtest.h>

#include <QImage>
#include <QLineEdit>
#include <QMouseEvent>
#include <QTest>
#include <QTreeView>
#include <string>
#include <vector>

#include "platform/afx/dc.h"
#include "platform/afx/edit_ctrl.h"
#include "platform/afx/dialog.h"
#include "platform/gui_test_env.h"
#include "platform/win32/keyboard.h"
#include "platform/win32/resources.h"
#include "platform/win32/system_metrics.h"

namespace list_ctrl_test {
namespace {

using corvane::test::GuiTest;

// One notification as the parent saw it.
struct Heard {
    // Notification codes are negative numbers held in an unsigned type; LVN_ITEMCHANGED, -101, is
    // stored as 4294967195.
    UINT code;
    // Holds the virtual key for LVN_KEYDOWN, and -1 where no item is concerned.
    int item;
    UINT oldState;
    UINT newState;
    // Compares all four fields, which lets the tests match a whole recorded sequence against a
    // literal list.
    bool operator==(const Heard&) const = default;
};

// GoogleTest prints a mismatch through this operator. The cast to int brings the code back to its
// familiar negative form.
std::ostream& operator<<(std::ostream& os, const Heard& h) {
    return os << "{" << static_cast<int>(h.code) << " item " << h.item << " " << h.oldState
              << "->" << h.newState << "}";
}

// The parent: records list notifications, vetoes on request, answers the label edit.
class ListParent : public CWnd {
public:
    std::vector<Heard> heard;
    // Starts at -2 because -1 already stands for no item; with -2 nothing is refused.
    int vetoChangingOf = -2;
    bool vetoBeginEdit = false;
    // The answer to LVN_ENDLABELEDIT: nonzero takes the new text, zero keeps the old label.
    LRESULT acceptEdit = TRUE;
    std::vector<std::string> endEditTexts;  // "<null>" for a cancelled edit
    // Zero leaves WM_MEASUREITEM to the base class.
    UINT measuredHeight = 0;

    // For tests in which the order of the codes matters but not the items or states.
    std::vector<UINT> Codes() const {
        std::vector<UINT> codes;
        for (const Heard& h : heard)
            codes.push_back(h.code);
        return codes;
    }

protected:
    // Offers the notification to the control first, then records it and sets the answer in
    // *pResult. The struct behind lParam depends on the code, so each branch casts to the type
    // that belongs to its codes.
    BOOL OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* pResult) override {
        // The base class reflects the message to the control that sent it. CMyList takes
        // LVN_BEGINDRAG there, so a drag start returns here and never shows up in heard.
        if (CWnd::OnNotify(wParam, lParam, pResult))
            return TRUE;  // reflected and taken by the control
        const auto* hdr = reinterpret_cast<const NMHDR*>(lParam);
        const UINT code = hdr->code;
        *pResult = 0;
        if (code == LVN_ITEMCHANGING || code == LVN_ITEMCHANGED || code == LVN_DELETEITEM ||
            code == LVN_INSERTITEM || code == LVN_DELETEALLITEMS || code == LVN_BEGINDRAG ||
            code == LVN_COLUMNCLICK) {
            const auto* nm = reinterpret_cast<const NMLISTVIEW*>(lParam);
            // Recorded before the veto is decided, so a refused change still leaves its
            // LVN_ITEMCHANGING in the list.
            heard.push_back({code, nm->iItem, nm->uOldState, nm->uNewState});
            if (code == LVN_ITEMCHANGING && nm->iItem == vetoChangingOf)
                *pResult = TRUE;
        } else if (code == NM_CLICK || code == NM_DBLCLK || code == NM_RCLICK ||
                   code == LVN_ITEMACTIVATE) {
            heard.push_back({code, reinterpret_cast<const NMITEMACTIVATE*>(lParam)->iItem, 0, 0});
        } else if (code == LVN_KEYDOWN) {
            // The key takes the place of the item number, as the notification names no item.
            heard.push_back({code, reinterpret_cast<const NMLVKEYDOWN*>(lParam)->wVKey, 0, 0});
        } else if (code == LVN_BEGINLABELEDIT) {
            // A TRUE answer to this notification forbids the edit, the reverse of what TRUE means
            // when the edit ends.
            heard.push_back({code, reinterpret_cast<const NMLVDISPINFO*>(lParam)->item.iItem, 0, 0});
            *pResult = vetoBeginEdit ? TRUE : FALSE;
        } else if (code == LVN_ENDLABELEDIT) {
            const auto* di = reinterpret_cast<const NMLVDISPINFO*>(lParam);
            heard.push_back({code, di->item.iItem, 0, 0});
            // A cancelled edit arrives with a null text; it is replaced before a std::string is
            // built from it, which must not be done from null.
            endEditTexts.push_back(di->item.pszText ? di->item.pszText : "<null>");
            *pResult = acceptEdit;
        } else {
            // Codes without a branch of their own are recorded too, so an unexpected notification
            // breaks an exact comparison instead of passing unseen.
            heard.push_back({code, -1, 0, 0});
        }
        // Tells the framework that the message was handled and that *pResult is the answer to send
        // back.
        return TRUE;
    }
    // Answers the row height for owner-drawn lists. The question comes while the list is being set
    // up, so measuredHeight has to be set before Make.
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override {
        if (message == WM_MEASUREITEM && measuredHeight != 0) {
            reinterpret_cast<LPMEASUREITEMSTRUCT>(lParam)->itemHeight = measuredHeight;
            return TRUE;
        }
        return CWnd::WindowProc(message, wParam, lParam);
    }
};

// An application's list: may swallow clicks, takes its own drag start, paints owner-drawn
// rows in a colour per row.
class CMyList : public CListCtrl {
public:
    bool swallowClicks = false;
    // Item and action point from each LVN_BEGINDRAG, kept in the control because the parent
    // doesn't hear of it.
    std::vector<std::pair<int, CPoint>> dragStarts;
    int drawn = 0;

protected:
    // With swallowClicks on, the base never sees the press, so neither selection nor click
    // notification can follow.
    void OnLButtonDown(UINT nFlags, CPoint point) {
        if (!swallowClicks)
            CListCtrl::OnLButtonDown(nFlags, point);
    }
    // Receives the list's own notification, reflected by the parent, through the message map.
    // ptAction is copied into a CPoint because the struct belongs to the sender and is only lent
    // for the call.
    void OnBeginDrag(NMHDR* pNMHDR, LRESULT* pResult) {
        const auto* nm = reinterpret_cast<NMLISTVIEW*>(pNMHDR);
        dragStarts.emplace_back(nm->iItem, CPoint(nm->ptAction));
        *pResult = 0;
    }
    // Selection wins over the row colours: a selected row is blue, otherwise odd rows are green
    // and even rows red. One flat fill per row lets the test read the outcome from single pixels.
    void DrawItem(LPDRAWITEMSTRUCT dis) override {
        ++drawn;
        CDC* dc = CDC::FromHandle(dis->hDC);
        const COLORREF color = (dis->itemState & ODS_SELECTED) ? RGB(0, 0, 255)
                                                                : (dis->itemID % 2 ? RGB(0, 200, 0)
                                                                                   : RGB(200, 0, 0));
        dc->FillSolidRect(&dis->rcItem, color);
    }
    DECLARE_MESSAGE_MAP()
};

// Neither handler is declared as an override, so these entries are what connects them to the
// button message and to the reflected drag start.
BEGIN_MESSAGE_MAP(CMyList, CListCtrl)
ON_WM_LBUTTONDOWN()
ON_NOTIFY_REFLECT(LVN_BEGINDRAG, &CMyList::OnBeginDrag)
END_MESSAGE_MAP()

class ListCtrlTest : public GuiTest {
public:
    void SetUp() override {
        GuiTest::SetUp();
        ASSERT_TRUE(parent.CreateEx(0, nullptr, "Parent", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0,
                                    420, 300, nullptr, nullptr));
    }
    // The parent's window takes its child list along, and both must be gone before the base closes
    // the environment.
    void TearDown() override {
        parent.DestroyWindow();
        GuiTest::TearDown();
    }
    // Builds the report list that most tests start from, with row i named "item" plus i, a size of
    // i * 100 and item data 1000 + i. Row 3 thus reads "item3" and "300" and carries 1003.
    void Make(DWORD style, int rows = 5) {
        ASSERT_TRUE(list.Create(WS_CHILD | WS_VISIBLE | WS_TABSTOP | LVS_REPORT | style,
                                CRect(0, 0, 400, 200), &parent, 1500));
        list.InsertColumn(0, "Name", LVCFMT_LEFT, 120);
        list.InsertColumn(1, "Size", LVCFMT_RIGHT, 80, 1);
        for (int i = 0; i < rows; ++i) {
            const std::string name = "item" + std::to_string(i);
            // The texts and data go to the index the control returned, not to i, as the control
            // has the last word on where a row lands.
            const int at = list.InsertItem(i, name.c_str());
            list.SetItemText(at, 1, std::to_string(i * 100).c_str());
            // The offset of 1000 keeps item data and index apart, so a mix-up of the two shows.
            list.SetItemData(at, 1000 + i);
        }
        QTest::qWait(1);
        // Filling the list has notified the parent too; the record is emptied after pending events
        // have run, so each test starts from nothing.
        parent.heard.clear();
    }
    // The centre of a row's label, in client coordinates.
    QPoint RowPoint(int item) {
        CRect r;
        // EXPECT, not ASSERT, because an ASSERT can't be used in a function that returns a value.
        EXPECT_TRUE(list.GetItemRect(item, &r, LVIR_LABEL));
        // Ten pixels in from the label's left edge and halfway down the row, so the point stays on
        // the row's label even if the column is narrowed.
        return QPoint(r.left + 10, r.CenterPoint().y);
    }
    // Mouse input as the user makes it: on the rows' viewport.
    QWidget* Rows() { return qobject_cast<QTreeView*>(list.GetWidget()->findChild<QTreeView*>())->viewport(); }
    // The rows' viewport has its own origin within the control, below the header; a client point
    // used there unconverted would hit a lower row.
    QPoint ToRows(QPoint client) { return Rows()->mapFrom(list.GetWidget(), client); }
    void Click(int item, Qt::KeyboardModifiers mods = Qt::NoModifier) {
        QTest::mouseClick(Rows(), Qt::LeftButton, mods, ToRows(RowPoint(item)));
    }
    // Walks the selection by position: GetNextSelectedItem returns the current item and moves pos
    // on, leaving it null after the last. The items come in ascending order, whatever the order of
    // the clicks.
    std::vector<int> Selected() {
        std::vector<int> items;
        POSITION pos = list.GetFirstSelectedItemPosition();
        while (pos != nullptr)
            items.push_back(list.GetNextSelectedItem(pos));
        return items;
    }
    ListParent parent;
    CMyList list;
};

TEST_F(ListCtrlTest, ItemsColumnsAndTextsThroughMembersAndMessages) {
    // The 0 is the style; the number of rows keeps its default of five.
    Make(0);
    EXPECT_EQ(list.GetItemCount(), 5);
    EXPECT_EQ(list.GetItemText(3, 0), "item3");
    EXPECT_EQ(list.GetItemText(3, 1), "300");
    // A column or row that doesn't exist reads as an empty text, not as an error.
    EXPECT_EQ(list.GetItemText(3, 7), "");
    EXPECT_EQ(list.GetItemText(9, 0), "");
    // Filled with letters, so that a missing terminator would show in the comparison.
    char small[4] = {'x', 'x', 'x', 'x'};
    // Four bytes hold three characters and the terminator; the result counts the characters only.
    EXPECT_EQ(list.GetItemText(2, 0, small, sizeof small), 3);
    EXPECT_STREQ(small, "ite");  // cut to the buffer, terminated
    EXPECT_EQ(list.GetItemData(4), 1004u);
    EXPECT_EQ(list.GetColumnWidth(1), 80);
    LVCOLUMN col{};
    char heading[16] = {};
    // The mask names the fields to be filled. The text goes into the caller's buffer, so its
    // address and size have to be set as well.
    col.mask = LVCF_TEXT | LVCF_FMT | LVCF_WIDTH;
    col.pszText = heading;
    col.cchTextMax = sizeof heading;
    ASSERT_TRUE(list.GetColumn(1, &col));
    EXPECT_STREQ(heading, "Size");
    EXPECT_EQ(col.fmt, LVCFMT_RIGHT);
    EXPECT_FALSE(list.GetColumn(2, &col));
    EXPECT_GT(list.GetStringWidth("wide text"), list.GetStringWidth("w"));
    ASSERT_TRUE(list.SetColumnWidth(0, LVSCW_AUTOSIZE));
    // The width must fit the text and yet be less than the 120 the column was created with, which
    // shows that it was really recalculated.
    EXPECT_GE(list.GetColumnWidth(0), list.GetStringWidth("item0"));
    EXPECT_LT(list.GetColumnWidth(0), 120);

    // Header strip inside the client area: row 0 starts below it.
    CRect row0, row1;
    ASSERT_TRUE(list.GetItemRect(0, &row0, LVIR_BOUNDS));
    ASSERT_TRUE(list.GetItemRect(1, &row1, LVIR_BOUNDS));
    EXPECT_GT(row0.top, 0);
    EXPECT_EQ(row1.top, row0.bottom);
    UINT flags = 0;
    EXPECT_EQ(list.HitTest(CPoint(row1.left + 30, row1.top + 2), &flags), 1);
    EXPECT_EQ(flags, LVHT_ONITEMLABEL);
    // Two pixels from the top is still the header strip, which belongs to the client area but to
    // no item.
    EXPECT_EQ(list.HitTest(CPoint(5, 2)), -1);  // the header
    CRect cell;
    ASSERT_TRUE(list.GetSubItemRect(1, 1, LVIR_LABEL, cell));
    LVHITTESTINFO info{};
    info.pt = cell.CenterPoint();
    // The call returns the row and writes the column into the same struct.
    EXPECT_EQ(list.SubItemHitTest(&info), 1);
    EXPECT_EQ(info.iSubItem, 1);

    LVFINDINFO find{};
    // Searches by item data instead of text; Make gave 1002 to row 2.
    find.flags = LVFI_PARAM;
    find.lParam = 1002;
    EXPECT_EQ(list.FindItem(&find), 2);

    // The DeleteItem notification comes before the item goes; DeleteAllItems asks first.
    ASSERT_TRUE(list.DeleteItem(1));
    // Four rows are left, so 10 is invalid; the failed call adds nothing to the record checked
    // below.
    EXPECT_FALSE(list.DeleteItem(10));
    ASSERT_TRUE(list.DeleteAllItems());
    EXPECT_EQ(list.GetItemCount(), 0);
    // After the single deletion the rows were renumbered 0 to 3, and these are the indexes
    // reported when everything goes. The parent answered LVN_DELETEALLITEMS with 0, which is why
    // the notifications per item follow.
    EXPECT_EQ(parent.heard, (std::vector<Heard>{{LVN_DELETEITEM, 1, 0, 0},
                                                {LVN_DELETEALLITEMS, -1, 0, 0},
                                                {LVN_DELETEITEM, 0, 0, 0},
                                                {LVN_DELETEITEM, 1, 0, 0},
                                                {LVN_DELETEITEM, 2, 0, 0},
                                                {LVN_DELETEITEM, 3, 0, 0}}));
}

// Each state change is told once, changing then changed, in order; a refusal keeps the item.
TEST_F(ListCtrlTest, StateChangesAreNotifiedOncePerItem) {
    Make(LVS_SINGLESEL);
    constexpr UINT kSF = LVIS_SELECTED | LVIS_FOCUSED;
    list.SetItemState(1, kSF, kSF);
    list.SetItemState(3, kSF, kSF);
    // Moving to item 3 first takes both bits from item 1 and then gives them to item 3. Selection
    // and focus change together, so each item has one pair of notifications, not one per bit.
    EXPECT_EQ(parent.heard, (std::vector<Heard>{{LVN_ITEMCHANGING, 1, 0, kSF},
                                                {LVN_ITEMCHANGED, 1, 0, kSF},
                                                {LVN_ITEMCHANGING, 1, kSF, 0},
                                                {LVN_ITEMCHANGED, 1, kSF, 0},
                                                {LVN_ITEMCHANGING, 3, 0, kSF},
                                                {LVN_ITEMCHANGED, 3, 0, kSF}}));
    EXPECT_EQ(Selected(), (std::vector<int>{3}));
    EXPECT_EQ(list.GetNextItem(-1, LVNI_FOCUSED), 3);

    parent.heard.clear();
    // The bits asked for are already set, so there is no change to announce.
    list.SetItemState(3, kSF, kSF);  // no change, nothing said
    EXPECT_TRUE(parent.heard.empty());

    parent.vetoChangingOf = 0;
    list.SetItemState(0, LVIS_CUT, LVIS_CUT);
    // After the refusal no LVN_ITEMCHANGED follows, and the state below is unchanged.
    EXPECT_EQ(parent.Codes(), (std::vector<UINT>{LVN_ITEMCHANGING}));
    EXPECT_EQ(list.GetItemState(0, LVIS_CUT), 0u);
    EXPECT_EQ(list.GetItemState(3, kSF), kSF);
}

TEST_F(ListCtrlTest, ClicksSelectAsTheUserExpects) {
    Make(0);
    Click(1);
    // The state changes come before the click, so a parent handling NM_CLICK already finds the new
    // selection.
    EXPECT_EQ(parent.heard, (std::vector<Heard>{{LVN_ITEMCHANGING, 1, 0, LVIS_SELECTED | LVIS_FOCUSED},
                                                {LVN_ITEMCHANGED, 1, 0, LVIS_SELECTED | LVIS_FOCUSED},
                                                {NM_CLICK, 1, 0, 0}}));
    EXPECT_EQ(::GetFocus(), list.m_hWnd);
    Click(3, Qt::ShiftModifier);
    // The range runs from the row of the last plain click, 1, to the row clicked now.
    EXPECT_EQ(Selected(), (std::vector<int>{1, 2, 3}));
    Click(0, Qt::ControlModifier);
    EXPECT_EQ(Selected(), (std::vector<int>{0, 1, 2, 3}));
    Click(2, Qt::ControlModifier);
    // The Control key toggles: row 0 was added by the click before, row 2 is now removed.
    EXPECT_EQ(Selected(), (std::vector<int>{0, 1, 3}));
    // The mark follows the last click even though that click deselected the row.
    EXPECT_EQ(list.GetSelectionMark(), 2);
    Click(4);
    EXPECT_EQ(Selected(), (std::vector<int>{4}));
    // Empty space below the rows clears the selection and still tells of the click.
    parent.heard.clear();
    // Five rows don't fill the 200-pixel list, so a point three pixels above the viewport's bottom
    // lies on none of them.
    QTest::mouseClick(Rows(), Qt::LeftButton, {}, QPoint(30, Rows()->height() - 3));
    EXPECT_TRUE(Selected().empty());
    ASSERT_FALSE(parent.heard.empty());
    // Only the last entry is checked, since the deselection of row 4 is reported before it.
    EXPECT_EQ(parent.heard.back(), (Heard{NM_CLICK, -1, 0, 0}));

    // A subclass that keeps the button from the base keeps the click from the control.
    list.swallowClicks = true;
    parent.heard.clear();
    // The selection is empty from the step before, so it would show if this click reached the
    // base.
    Click(2);
    EXPECT_TRUE(Selected().empty());
    EXPECT_TRUE(parent.heard.empty());
}

TEST_F(ListCtrlTest, DoubleClickAndRightClick) {
    Make(0);
    QTest::mouseDClick(Rows(), Qt::LeftButton, {}, ToRows(RowPoint(2)));
    const std::vector<UINT> codes = parent.Codes();
    ASSERT_GE(codes.size(), 2u);
    // Only the last two codes are compared, because the first click of the pair has left its own
    // notifications ahead of them.
    EXPECT_EQ(codes[codes.size() - 2], NM_DBLCLK);
    EXPECT_EQ(codes.back(), LVN_ITEMACTIVATE);
    parent.heard.clear();
    // The right button selects the row under it before NM_RCLICK.
    QTest::mouseClick(Rows(), Qt::RightButton, {}, ToRows(RowPoint(4)));
    // The selection moves from row 2 to row 4; a right click on an unselected row replaces what
    // was selected.
    EXPECT_EQ(Selected(), (std::vector<int>{4}));
    ASSERT_FALSE(parent.heard.empty());
    EXPECT_EQ(parent.heard.back(), (Heard{NM_RCLICK, 4, 0, 0}));
}

TEST_F(ListCtrlTest, DragStartsBeyondTheThresholdAndEndsTheClick) {
    Make(0);
    // Two rows are selected, so that the end of the test can tell a drag of the selection from one
    // that has reduced it to the pressed row.
    Click(1);
    Click(2, Qt::ControlModifier);
    parent.heard.clear();
    const QPoint start = ToRows(RowPoint(2));
    // A press without modifiers on a selected row must not yet drop the other one; the list can't
    // know at this point whether a click or a drag will follow.
    QTest::mousePress(Rows(), Qt::LeftButton, {}, start);
    // Half the system's drag width stays within the threshold. With a width of 4, step is 2, and
    // the later move by step + 3 = 5 goes beyond it.
    const int step = ::GetSystemMetrics(SM_CXDRAG) / 2;
    QTest::mouseMove(Rows(), start + QPoint(step, 0));  // inside the drag rectangle
    EXPECT_TRUE(list.dragStarts.empty());
    // Built by hand so that the event says plainly that the left button is held: a move has no
    // changed button, but a drag needs the held one.
    QMouseEvent move(QEvent::MouseMove, start + QPoint(step + 3, 0),
                     Rows()->mapToGlobal(start + QPoint(step + 3, 0)), Qt::NoButton,
                     Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(Rows(), &move);
    ASSERT_EQ(list.dragStarts.size(), 1u);
    EXPECT_EQ(list.dragStarts[0].first, 2);
    // The reported point is where the button went down, not where the threshold was crossed, and
    // it is in the control's client coordinates rather than the viewport's.
    EXPECT_EQ(list.dragStarts[0].second, CPoint(RowPoint(2).x(), RowPoint(2).y()));
    QTest::mouseRelease(Rows(), Qt::LeftButton, {}, start + QPoint(step + 3, 0));
    // Both rows stay selected for the drag, the reflected start never reached the parent and
    // no click follows a drag.
    EXPECT_EQ(Selected(), (std::vector<int>{1, 2}));
    EXPECT_TRUE(parent.heard.empty());
}

TEST_F(ListCtrlTest, KeysTellTheParentFirstThenMove) {
    Make(0);
    list.SetFocus();
    Click(1);
    parent.heard.clear();
    QTest::keyClick(list.GetWidget(), Qt::Key_Down);
    // The key is heard while the old selection still stands. Then row 1 gives up both bits before
    // row 2 receives them, just as when the program moves the selection.
    EXPECT_EQ(parent.heard,
              (std::vector<Heard>{{LVN_KEYDOWN, static_cast<int>(VK_DOWN), 0, 0},
                                  {LVN_ITEMCHANGING, 1, LVIS_SELECTED | LVIS_FOCUSED, 0},
                                  {LVN_ITEMCHANGED, 1, LVIS_SELECTED | LVIS_FOCUSED, 0},
                                  {LVN_ITEMCHANGING, 2, 0, LVIS_SELECTED | LVIS_FOCUSED},
                                  {LVN_ITEMCHANGED, 2, 0, LVIS_SELECTED | LVIS_FOCUSED}}));
    QTest::keyClick(list.GetWidget(), Qt::Key_End, Qt::ShiftModifier);
    // The range starts at row 2, where the Down key had left the selection.
    EXPECT_EQ(Selected(), (std::vector<int>{2, 3, 4}));
    QTest::keyClick(list.GetWidget(), Qt::Key_Home);
    EXPECT_EQ(Selected(), (std::vector<int>{0}));
    QTest::keyClick(list.GetWidget(), Qt::Key_A, Qt::ControlModifier);
    EXPECT_EQ(list.GetSelectedCount(), 5u);
    // Typing finds by the label's start.
    QTest::keyClick(list.GetWidget(), Qt::Key_I);
    // All labels begin with "i" and the focus was on row 0 after Home, so the result 1 shows that
    // the search starts behind the focused row.
    EXPECT_EQ(list.GetNextItem(-1, LVNI_FOCUSED), 1);
}

TEST_F(ListCtrlTest, ScrollingKeepsRectanglesAndHitTestsTogether) {
    // With 200 rows the list has to scroll to reach row 150.
    Make(0, 200);
    const int page = list.GetCountPerPage();
    ASSERT_GT(page, 3);
    EXPECT_EQ(list.GetTopIndex(), 0);
    ASSERT_TRUE(list.EnsureVisible(150, FALSE));
    const int top = list.GetTopIndex();
    // Scrolling down goes only as far as needed, which makes 150 the last full row. With a page of
    // 8 rows the top would be 150 - 8 + 1 = 143.
    EXPECT_EQ(top, 150 - page + 1);
    CRect r;
    ASSERT_TRUE(list.GetItemRect(150, &r, LVIR_BOUNDS));
    EXPECT_EQ(list.HitTest(r.CenterPoint()), 150);
    ASSERT_TRUE(list.GetItemRect(top, &r, LVIR_BOUNDS));
    CRect first;
    ASSERT_TRUE(list.GetItemRect(0, &first, LVIR_BOUNDS));
    // Row 0 has a rectangle even when scrolled out of view, above the visible part. With top 143
    // and rows of 17 pixels it lies 143 * 17 = 2431 pixels higher than the first visible row.
    EXPECT_EQ(r.top, first.top + top * (first.Height()));
    // The distance is in pixels, not rows, and a negative one scrolls up: two row heights bring
    // the top index back by two.
    ASSERT_TRUE(list.Scroll(CSize(0, -2 * first.Height())));
    EXPECT_EQ(list.GetTopIndex(), top - 2);
}

TEST_F(ListCtrlTest, LabelEditVetoEscapeRejectAndRestart) {
    // Label editing has to be allowed by the style before EditLabel can open an edit.
    Make(LVS_EDITLABELS);
    parent.vetoBeginEdit = true;
    // A veto leaves no edit behind, and no end notification follows for an edit that never began.
    EXPECT_EQ(list.EditLabel(1), nullptr);
    EXPECT_EQ(list.GetEditControl(), nullptr);
    parent.vetoBeginEdit = false;

    // Escape: the parent hears of it with no text, the label stays.
    CWnd* edit = list.EditLabel(1);
    ASSERT_NE(edit, nullptr);
    EXPECT_EQ(list.GetEditControl(), edit);
    CString text;
    edit->GetWindowText(text);
    EXPECT_EQ(text, "item1");
    auto* line = qobject_cast<QLineEdit*>(edit->GetWidget());
    ASSERT_NE(line, nullptr);
    line->setText("changed");
    QTest::keyClick(line, Qt::Key_Escape);
    EXPECT_EQ(list.GetEditControl(), nullptr);
    EXPECT_EQ(list.GetItemText(1, 0), "item1");

    // Enter with a refusal keeps the label; with consent the text is taken.
    for (const LRESULT accept : {FALSE, TRUE}) {
        // The same new text is tried twice, refused and then accepted. The order matters: the
        // label can only end up as "renamed" through the second round.
        parent.acceptEdit = accept;
        edit = list.EditLabel(1);
        ASSERT_NE(edit, nullptr);
        // The edit is fetched anew in each round, as the one before has ended and its widget must
        // not be used any more.
        line = qobject_cast<QLineEdit*>(edit->GetWidget());
        line->setText("renamed");
        QTest::keyClick(line, Qt::Key_Return);
        EXPECT_EQ(list.GetEditControl(), nullptr);
    }
    // One entry each for Escape, the refusal and the consent; the vetoed start has left none.
    EXPECT_EQ(parent.endEditTexts, (std::vector<std::string>{"<null>", "renamed", "renamed"}));
    EXPECT_EQ(list.GetItemText(1, 0), "renamed");
    // The focus goes back to the list when the edit closes.
    EXPECT_EQ(::GetFocus(), list.m_hWnd);

    // The parent may start another edit from its end notification's aftermath.
    edit = list.EditLabel(2);
    ASSERT_NE(edit, nullptr);
    CWnd* second = list.EditLabel(3);  // ends the first (keeping its text), starts the next
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(list.GetEditControl(), second);
    // The first edit ended with its text untouched, so the parent was offered the old label
    // "item2" and not a null text: a new edit ends the old one without cancelling it.
    EXPECT_EQ(parent.endEditTexts.back(), "item2");
    // An item of -1 ends the edit without starting another.
    list.SendMessage(LVM_EDITLABEL, static_cast<WPARAM>(-1));
    EXPECT_EQ(list.GetEditControl(), nullptr);
}

TEST_F(ListCtrlTest, OwnerDrawnRowsArePaintedByTheControlsDrawItem) {
    // Set before Make, because the row height is asked for while the list is being created.
    parent.measuredHeight = 20;
    // The list is never given the focus here; LVS_SHOWSELALWAYS keeps the selection visible all
    // the same.
    Make(LVS_OWNERDRAWFIXED | LVS_SHOWSELALWAYS, 4);
    list.SetItemState(1, LVIS_SELECTED, LVIS_SELECTED);
    CRect r0, r1;
    ASSERT_TRUE(list.GetItemRect(0, &r0, LVIR_BOUNDS));
    ASSERT_TRUE(list.GetItemRect(1, &r1, LVIR_BOUNDS));
    EXPECT_EQ(r0.Height(), 20);  // the parent's WM_MEASUREITEM answer
    const QImage image = list.GetWidget()->grab().toImage();
    EXPECT_GT(list.drawn, 0);
    // Row 0 is even and shows its red; row 1 would be green but is selected, so it shows blue.
    EXPECT_EQ(image.pixelColor(r0.left + 5, r0.top + 5), QColor(200, 0, 0));
    EXPECT_EQ(image.pixelColor(r1.left + 5, r1.top + 5), QColor(0, 0, 255));  // selected
    CRect r2;
    ASSERT_TRUE(list.GetItemRect(2, &r2, LVIR_BOUNDS));
    // The far corner of the row has the colour too, so the rectangle given to DrawItem spans all
    // columns and the full height.
    EXPECT_EQ(image.pixelColor(r2.right - 3, r2.bottom - 3), QColor(200, 0, 0));
}

// A list made by a dialog template works through the wrapper cast of GetDlgItem.
constexpr UINT kListDialog = 30801;
// The class name decides which control the dialog creates, and 1600 is the id that the test looks
// up.
const corvane::res::DialogItemTemplate kListItems[] = {
    {"SysListView32", 1600, "", 7, 7, 180, 80,
     WS_CHILD | WS_VISIBLE | WS_TABSTOP | LVS_REPORT | LVS_SINGLESEL, 0},
};
const corvane::res::DialogTemplate kListTemplate = {
    0, 0, 200, 100, WS_POPUP | WS_CAPTION, 0, "Lists", "MS Sans Serif", 8, kListItems};
// Defined at namespace scope, so it is constructed before main runs the tests. What gets
// registered is the template's address, which is why the template and its items have static
// storage.
const corvane::res::Registrar kRegisterList(
    [] { corvane::res::RegisterDialog(kListDialog, &kListTemplate); });

TEST_F(ListCtrlTest, DialogItemThroughGetDlgItem) {
    CDialog dialog(kListDialog, &parent);
    ASSERT_TRUE(dialog.Create(kListDialog, &parent));
    // The dialog made this control from its template, so no CListCtrl was ever declared for it.
    // The cast is unchecked and relies on the id belonging to a list view.
    auto* items = static_cast<CListCtrl*>(dialog.GetDlgItem(1600));
    ASSERT_NE(items, nullptr);
    items->InsertColumn(0, "Only", LVCFMT_LEFT, 100);
    EXPECT_EQ(items->InsertItem(0, "b"), 0);
    EXPECT_EQ(items->InsertItem(0, "a"), 0);
    // The second insertion at index 0 pushed "b" down to row 1.
    EXPECT_EQ(items->GetItemText(1, 0), "b");
    items->SetItemState(1, LVIS_SELECTED, LVIS_SELECTED);
    EXPECT_EQ(items->GetNextItem(-1, LVNI_SELECTED), 1);
    // The window goes before the local dialog object does, and before TearDown destroys the
    // parent.
    dialog.DestroyWindow();
}

}  // namespace
}  // namespace list_ctrl_test
