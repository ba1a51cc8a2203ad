// CTreeCtrl over the "SysTreeView32" control: items through the members, the notifications
// the parent receives (in order, with vetoes), expansion, mouse and keys on the real widget,
// label editing with Enter and Escape, drag start, and the control of a dialog template.

#include "platform/afx/tree_ctrl.h"

#include <gtest/gtest.h>

#include <QAbstractScrollArea>
#include <QGuiApplication>
#include <QImage>
#include <QLineEdit>
#include <QScreen>
#include <QScrollBar>
#include <QTest>
#include <QWidget>
#include <functional>
#include <string>
#include <vector>

#include "platform/afx/dialog.h"
#include "platform/afx/edit_ctrl.h"
#include "platform/afx/image_list.h"
#include "platform/gui_test_env.h"
#include "platform/win32/messages.h"
#include "platform/win32/resources.h"
#include "platform/win32/system_metrics.h"
#include "platform/win32/tree_view_control.h"

namespace {

using corvane::test::GuiTest;

// Runs a tree control under a parent window that logs its notifications, and checks both the
// control's answers and the order of the log. The parent copies what it needs from each record
// into a Note, then calls the test's answer function, whose result can veto or accept the step.
// The fixture builds the same five items for each test, and inserting them logs nothing. Tests
// change the tree through members, raw messages or simulated Qt input, and clear the log when they
// want to look at one step alone. The later tests also cover sorting, scrolling, painting of the
// scroll bar and a tree made from a dialog template.
struct Note {
    UINT code;
    HTREEITEM item;  // itemNew (or the item of a display-info record)
    HTREEITEM old;
    UINT action;
    std::string text;
    bool nullText;
    POINT pt;
};

// The parent: records every WM_NOTIFY of the tree and lets a test answer.
class TreeParent : public CWnd {
public:
    std::vector<Note> notes;
    // While this is empty the parent answers 0, which lets changes go ahead but rejects an edited
    // label.
    std::function<LRESULT(NMHDR*)> answer;

    std::vector<UINT> Codes() const {
        std::vector<UINT> out;
        for (const Note& n : notes)
            out.push_back(n.code);
        return out;
    }

protected:
    // Each record is read during the call and its values copied, because the control owns the
    // record only for as long as the notification lasts.
    BOOL OnNotify(WPARAM, LPARAM lParam, LRESULT* pResult) override {
        auto* hdr = reinterpret_cast<NMHDR*>(lParam);
        *pResult = 0;
        // Focus notices come and go with the edit window; the tests look at the rest.
        if (hdr->code == NM_SETFOCUS || hdr->code == NM_KILLFOCUS)
            return TRUE;
        Note n{hdr->code, nullptr, nullptr, 0, {}, false, {}};
        switch (hdr->code) {
            case TVN_SELCHANGING:
            case TVN_SELCHANGED:
            case TVN_ITEMEXPANDING:
            case TVN_ITEMEXPANDED:
            case TVN_DELETEITEM:
            case TVN_BEGINDRAG:
            case TVN_BEGINRDRAG: {
                auto* nm = reinterpret_cast<NMTREEVIEW*>(lParam);
                n.item = nm->itemNew.hItem;
                n.old = nm->itemOld.hItem;
                n.action = nm->action;
                n.pt = nm->ptDrag;
                // A delete notice names its item in itemOld, so the value taken from itemNew above
                // is replaced.
                if (hdr->code == TVN_DELETEITEM)
                    n.item = nm->itemOld.hItem;
                break;
            }
            case TVN_BEGINLABELEDIT:
            case TVN_ENDLABELEDIT:
            case TVN_GETDISPINFO: {
                auto* di = reinterpret_cast<NMTVDISPINFO*>(lParam);
                n.item = di->item.hItem;
                // Kept apart from the text because an empty string and a null pointer mean
                // different things at the end of an edit: the null one says it was cancelled.
                n.nullText = di->item.pszText == nullptr;
                // In TVN_GETDISPINFO the text pointer is for the handler to fill, so there is
                // nothing in it to read yet.
                if (!n.nullText && hdr->code != TVN_GETDISPINFO)
                    n.text = di->item.pszText;
                break;
            }
            default:
                break;
        }
        // Logged before the answer runs, because an answer may call back into the tree and cause
        // further notices. Those then follow their cause in the log.
        notes.push_back(n);
        *pResult = answer ? answer(hdr) : 0;
        // The return value only says that the notice was handled; the verdict itself goes back
        // through pResult.
        return TRUE;
    }
};

// The tests lean on these styles: TVS_EDITLABELS for EditLabel, TVS_HASBUTTONS for clicks on the
// button, and the absence of TVS_DISABLEDRAGDROP for the first half of the drag test.
constexpr DWORD kStyle =
    WS_CHILD | WS_VISIBLE | TVS_HASBUTTONS | TVS_HASLINES | TVS_LINESATROOT | TVS_EDITLABELS;

class TreeCtrlTest : public GuiTest {
public:
    void SetUp() override {
        GuiTest::SetUp();
        ASSERT_TRUE(parent.CreateEx(0, nullptr, "Parent", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0,
                                    300, 300, nullptr, nullptr));
        ASSERT_TRUE(tree.Create(kStyle, CRect(0, 0, 280, 200), &parent, 1300));
        // The keyboard and label tests need the focus, which a widget gets only in an active
        // window.
        parent.GetWidget()->activateWindow();
        // The result is Root with Alpha (holding Alpha one) and Beta, followed by Other at the top
        // level. Nothing is expanded, so only Root and Other show at first.
        root = tree.InsertItem("Root");
        a = tree.InsertItem("Alpha", root);
        a1 = tree.InsertItem("Alpha one", a);
        b = tree.InsertItem("Beta", root);
        other = tree.InsertItem("Other");
    }
    void TearDown() override {
        // The tree is a child window and goes with its parent, so it is not destroyed separately.
        parent.DestroyWindow();
        GuiTest::TearDown();
    }
    QWidget* Viewport() { return tree.GetClientWidget(); }
    // Works only for an item that has a row on show. For one under a collapsed parent GetItemRect
    // fails, and so does the expectation.
    QPoint LabelCenter(HTREEITEM item) {
        CRect r;
        EXPECT_TRUE(tree.GetItemRect(item, &r, TRUE));
        return QPoint(r.CenterPoint().x, r.CenterPoint().y);
    }
    // The button sits in the indent step just before the label, so its middle is half an indent to
    // the left. With an indent of 20 and a label starting at 40, x is 30. No image list is set in
    // this fixture, so no icon comes between.
    QPoint ButtonCenter(HTREEITEM item) {
        CRect label;
        tree.GetItemRect(item, &label, TRUE);
        return QPoint(label.left - static_cast<int>(tree.GetIndent()) / 2, label.CenterPoint().y);
    }
    TreeParent parent;
    CTreeCtrl tree;
    HTREEITEM root, a, a1, b, other;
};

TEST_F(TreeCtrlTest, ItemsThroughTheMembers) {
    EXPECT_EQ(tree.GetCount(), 5u);
    EXPECT_EQ(tree.GetRootItem(), root);
    EXPECT_EQ(tree.GetChildItem(root), a);
    EXPECT_EQ(tree.GetNextSiblingItem(a), b);
    EXPECT_EQ(tree.GetPrevSiblingItem(b), a);
    EXPECT_EQ(tree.GetParentItem(a1), a);
    // A top-level item reports a null parent, not TVI_ROOT.
    EXPECT_EQ(tree.GetParentItem(root), nullptr);
    EXPECT_EQ(tree.GetNextSiblingItem(root), other);
    EXPECT_TRUE(tree.ItemHasChildren(root));
    EXPECT_FALSE(tree.ItemHasChildren(b));
    EXPECT_EQ(tree.GetItemText(a1), CString("Alpha one"));

    // Texts are cut to the caller's buffer, terminated.
    char small[4] = {'x', 'x', 'x', 'x'};
    TVITEM item{};
    item.mask = TVIF_TEXT;
    item.hItem = a1;
    item.pszText = small;
    // The size counts the terminator, so four bytes leave room for "Alp" and the NUL.
    item.cchTextMax = sizeof small;
    ASSERT_TRUE(tree.GetItem(&item));
    EXPECT_STREQ(small, "Alp");

    EXPECT_TRUE(tree.SetItemData(b, 0x1234));
    EXPECT_EQ(tree.GetItemData(b), 0x1234u);
    EXPECT_TRUE(tree.SetItemImage(b, 3, 4));
    int image = 0;
    int selected = 0;
    EXPECT_TRUE(tree.GetItemImage(b, image, selected));
    EXPECT_EQ(image, 3);
    EXPECT_EQ(selected, 4);
    // The mask names the bits to change, here the bold bit and the state image field. The image
    // index is shifted into its own bits, so both can be set in one call.
    EXPECT_TRUE(tree.SetItemState(b, TVIS_BOLD | INDEXTOSTATEIMAGEMASK(2),
                                  TVIS_BOLD | TVIS_STATEIMAGEMASK));
    EXPECT_EQ(tree.GetItemState(b, TVIS_BOLD | TVIS_STATEIMAGEMASK),
              TVIS_BOLD | INDEXTOSTATEIMAGEMASK(2));
    EXPECT_TRUE(tree.SetItemText(b, "Gamma"));
    EXPECT_EQ(tree.GetItemText(b), CString("Gamma"));

    // A stale handle answers the failure values.
    tree.DeleteItem(b);
    // The variable b still holds the old handle value, so the control has to find out that the
    // item is gone before it uses the handle.
    EXPECT_FALSE(tree.SetItemText(b, "x"));
    EXPECT_EQ(tree.GetItemText(b), CString());
    EXPECT_FALSE(tree.DeleteItem(b));
    EXPECT_FALSE(tree.Expand(b, TVE_EXPAND));
    EXPECT_EQ(tree.GetNextSiblingItem(b), nullptr);

    tree.SetIndent(24);
    EXPECT_EQ(tree.GetIndent(), 24u);
    tree.SetItemHeight(21);
    EXPECT_EQ(tree.GetItemHeight(), 20);  // even heights without TVS_NONEVENHEIGHT
    // The value -1 stands for no colour set so far, which is different from any real RGB value.
    EXPECT_EQ(tree.SetBkColor(RGB(1, 2, 3)), static_cast<COLORREF>(-1));
    EXPECT_EQ(tree.GetBkColor(), RGB(1, 2, 3));

    EXPECT_TRUE(tree.DeleteAllItems());
    EXPECT_EQ(tree.GetCount(), 0u);
    EXPECT_EQ(tree.GetRootItem(), nullptr);
}

TEST_F(TreeCtrlTest, SelectionNotifiesAndMayBeRefused) {
    ASSERT_TRUE(tree.SelectItem(root));
    EXPECT_EQ(parent.Codes(), (std::vector<UINT>{TVN_SELCHANGING, TVN_SELCHANGED}));
    EXPECT_EQ(parent.notes[0].item, root);
    EXPECT_EQ(parent.notes[0].old, nullptr);
    // A selection made by the program carries TVC_UNKNOWN; the mouse and the keyboard have codes
    // of their own, checked in a later test.
    EXPECT_EQ(parent.notes[1].action, TVC_UNKNOWN);
    EXPECT_EQ(tree.GetSelectedItem(), root);
    EXPECT_TRUE(tree.GetItemState(root, TVIS_SELECTED) & TVIS_SELECTED);

    // Selecting it again says nothing.
    parent.notes.clear();
    EXPECT_TRUE(tree.SelectItem(root));
    EXPECT_TRUE(parent.notes.empty());

    // A refused change leaves the selection.
    parent.answer = [](NMHDR* hdr) { return hdr->code == TVN_SELCHANGING ? 1 : 0; };
    // The veto stops the change after the first notice: TVN_SELCHANGED does not follow, and the
    // call itself returns false.
    EXPECT_FALSE(tree.SelectItem(other));
    EXPECT_EQ(parent.Codes(), (std::vector<UINT>{TVN_SELCHANGING}));
    EXPECT_EQ(tree.GetSelectedItem(), root);
    parent.answer = nullptr;

    // Selecting a hidden item opens its parents first.
    parent.notes.clear();
    EXPECT_TRUE(tree.SelectItem(a1));
    // The log holds the selection pair first and then one expansion pair for each collapsed
    // ancestor, Root and Alpha.
    EXPECT_EQ(parent.Codes(),
              (std::vector<UINT>{TVN_SELCHANGING, TVN_SELCHANGED, TVN_ITEMEXPANDING,
                                 TVN_ITEMEXPANDED, TVN_ITEMEXPANDING, TVN_ITEMEXPANDED}));
    EXPECT_TRUE(tree.GetItemState(a, TVIS_EXPANDED) & TVIS_EXPANDED);

    // Deleting the selected branch moves the selection first, then tells children first.
    parent.notes.clear();
    // The selected item is Alpha one, inside the branch being deleted. The selection has to leave
    // before its item goes, and it lands on Beta, the next sibling of the deleted Alpha.
    EXPECT_TRUE(tree.DeleteItem(a));
    EXPECT_EQ(parent.Codes(),
              (std::vector<UINT>{TVN_SELCHANGING, TVN_SELCHANGED, TVN_DELETEITEM, TVN_DELETEITEM}));
    EXPECT_EQ(parent.notes[1].item, b);  // the next sibling
    EXPECT_EQ(parent.notes[2].item, a1);
    EXPECT_EQ(parent.notes[3].item, a);
    EXPECT_EQ(tree.GetSelectedItem(), b);
}

TEST_F(TreeCtrlTest, ExpansionNotifiesAndMayBeRefused) {
    // Nothing changes: nothing is said.
    EXPECT_FALSE(tree.Expand(root, TVE_COLLAPSE));
    EXPECT_FALSE(tree.Expand(b, TVE_EXPAND));  // no children
    EXPECT_TRUE(parent.notes.empty());

    parent.answer = [](NMHDR* hdr) { return hdr->code == TVN_ITEMEXPANDING ? 1 : 0; };
    // A refused expansion returns false, leaves the state bit clear and sends no TVN_ITEMEXPANDED.
    EXPECT_FALSE(tree.Expand(root, TVE_EXPAND));
    EXPECT_EQ(parent.Codes(), (std::vector<UINT>{TVN_ITEMEXPANDING}));
    EXPECT_EQ(tree.GetItemState(root, TVIS_EXPANDED), 0u);

    // Children asked for: the display-info answer, then the handler fills the item.
    TVINSERTSTRUCT is{};
    is.hParent = TVI_ROOT;
    is.hInsertAfter = TVI_LAST;
    is.item.mask = TVIF_TEXT | TVIF_CHILDREN;
    is.item.pszText = const_cast<LPSTR>("Lazy");
    // The control does not store a child count for this item; it asks the parent when it needs
    // one, and so the item can be expanded while it is still empty.
    is.item.cChildren = I_CHILDRENCALLBACK;
    HTREEITEM lazy = tree.InsertItem(&is);
    HTREEITEM filled = nullptr;
    parent.notes.clear();
    parent.answer = [&](NMHDR* hdr) -> LRESULT {
        if (hdr->code == TVN_GETDISPINFO) {
            reinterpret_cast<NMTVDISPINFO*>(hdr)->item.cChildren = 1;
        } else if (hdr->code == TVN_ITEMEXPANDING) {
            auto* nm = reinterpret_cast<NMTREEVIEW*>(hdr);
            // Collapsing sends the same code with another action. Without this test the later
            // collapse would insert a second child.
            if (nm->action == TVE_EXPAND)
                filled = tree.InsertItem("Filled", nm->itemNew.hItem);
        }
        return 0;
    };
    EXPECT_TRUE(tree.ItemHasChildren(lazy));  // I_CHILDRENCALLBACK counts as some
    EXPECT_TRUE(tree.Expand(lazy, TVE_EXPAND));
    // The child inserted by the handler arrives between the two expansion notices, so the row is
    // there when the item opens. Both calls above together cost one TVN_GETDISPINFO.
    EXPECT_EQ(parent.Codes(),
              (std::vector<UINT>{TVN_GETDISPINFO, TVN_ITEMEXPANDING, TVN_ITEMEXPANDED}));
    EXPECT_EQ(parent.notes[1].action, TVE_EXPAND);
    EXPECT_EQ(tree.GetChildItem(lazy), filled);
    EXPECT_EQ(tree.GetNextVisibleItem(lazy), filled);
    EXPECT_EQ(tree.GetItemState(lazy, TVIS_EXPANDED | TVIS_EXPANDEDONCE),
              TVIS_EXPANDED | TVIS_EXPANDEDONCE);

    // A reset drops the children and the "expanded once" mark.
    parent.notes.clear();
    EXPECT_TRUE(tree.Expand(lazy, TVE_COLLAPSE | TVE_COLLAPSERESET));
    // The delete notice for the dropped child comes between the two collapse notices, so when
    // TVN_ITEMEXPANDED arrives the item is already empty.
    EXPECT_EQ(parent.Codes(),
              (std::vector<UINT>{TVN_ITEMEXPANDING, TVN_DELETEITEM, TVN_ITEMEXPANDED}));
    EXPECT_EQ(tree.GetChildItem(lazy), nullptr);
    EXPECT_EQ(tree.GetItemState(lazy, TVIS_EXPANDED | TVIS_EXPANDEDONCE), 0u);
}

TEST_F(TreeCtrlTest, GeometryAndHitTestsAgree) {
    // Gives four rows: Root, Alpha, Beta and Other. Alpha stays closed, so Alpha one has no
    // rectangle.
    tree.Expand(root, TVE_EXPAND);
    CRect row;
    CRect label;
    ASSERT_TRUE(tree.GetItemRect(a, &row, FALSE));
    ASSERT_TRUE(tree.GetItemRect(a, &label, TRUE));
    EXPECT_EQ(row.left, 0);
    EXPECT_EQ(row.top, label.top);
    EXPECT_GT(label.left, static_cast<int>(tree.GetIndent()));  // indented one level + root
    EXPECT_FALSE(tree.GetItemRect(a1, &row, FALSE));            // collapsed away
    struct Case {
        CPoint pt;
        UINT flags;
        HTREEITEM item;
    };
    const int indent = static_cast<int>(tree.GetIndent());
    // Four points walk along Alpha's row: on the label, half an indent before it, near the left
    // edge, and past the label's end. The point at y 190 is below the last row but inside the 200
    // high control, and x -5 is outside it.
    const Case cases[] = {
        {label.CenterPoint(), TVHT_ONITEMLABEL, a},
        {CPoint(label.left - indent / 2, label.CenterPoint().y), TVHT_ONITEMBUTTON, a},
        {CPoint(2, label.CenterPoint().y), TVHT_ONITEMINDENT, a},
        {CPoint(label.right + 10, label.CenterPoint().y), TVHT_ONITEMRIGHT, a},
        {CPoint(10, 190), TVHT_NOWHERE, nullptr},
        {CPoint(-5, 10), TVHT_TOLEFT, nullptr},
    };
    for (const Case& c : cases) {
        UINT flags = 0;
        EXPECT_EQ(tree.HitTest(c.pt, &flags), c.item) << c.pt.x << "," << c.pt.y;
        // Compared for equality, not by mask, so a hit has to report this one flag and no other.
        EXPECT_EQ(flags, c.flags) << c.pt.x << "," << c.pt.y;
    }
    EXPECT_EQ(tree.GetFirstVisibleItem(), root);
    EXPECT_EQ(tree.GetNextVisibleItem(root), a);
    EXPECT_EQ(tree.GetNextItem(nullptr, TVGN_LASTVISIBLE), other);
    // Counts the rows that fit into the control's height, not the ones in use: only four rows show
    // here, yet at least five must fit.
    EXPECT_GE(tree.GetVisibleCount(), 5u);
}

TEST_F(TreeCtrlTest, MouseAndKeys) {
    QTest::mouseClick(Viewport(), Qt::LeftButton, Qt::NoModifier, LabelCenter(root));
    EXPECT_EQ(tree.GetSelectedItem(), root);
    // Stops the test before the fixed indexes below could run past the end of the log. The
    // expected order is the selection pair and then the click.
    ASSERT_GE(parent.notes.size(), 3u);
    EXPECT_EQ(parent.notes[0].code, TVN_SELCHANGING);
    EXPECT_EQ(parent.notes[0].action, TVC_BYMOUSE);
    EXPECT_EQ(parent.notes[2].code, NM_CLICK);

    // A click on the button toggles without selecting.
    parent.notes.clear();
    QTest::mouseClick(Viewport(), Qt::LeftButton, Qt::NoModifier, ButtonCenter(root));
    EXPECT_TRUE(tree.GetItemState(root, TVIS_EXPANDED) & TVIS_EXPANDED);
    EXPECT_EQ(parent.Codes()[0], TVN_ITEMEXPANDING);
    EXPECT_EQ(tree.GetSelectedItem(), root);

    // Keys: down, right (expands), right (to the child), left (to the parent), left (collapses).
    QWidget* w = tree.GetWidget();
    parent.notes.clear();
    // Keys go to the control's widget, while the mouse events above go to its viewport. Root is
    // open at this point, so one step down reaches Alpha.
    QTest::keyClick(w, Qt::Key_Down);
    EXPECT_EQ(tree.GetSelectedItem(), a);
    EXPECT_EQ(parent.notes[0].code, TVN_KEYDOWN);
    EXPECT_EQ(parent.notes[1].code, TVN_SELCHANGING);
    EXPECT_EQ(parent.notes[1].action, TVC_BYKEYBOARD);
    // The first Right only opens Alpha and leaves the selection alone; the second moves into the
    // child. Left undoes the two steps in reverse.
    QTest::keyClick(w, Qt::Key_Right);
    EXPECT_TRUE(tree.GetItemState(a, TVIS_EXPANDED) & TVIS_EXPANDED);
    QTest::keyClick(w, Qt::Key_Right);
    EXPECT_EQ(tree.GetSelectedItem(), a1);
    QTest::keyClick(w, Qt::Key_Left);
    EXPECT_EQ(tree.GetSelectedItem(), a);
    QTest::keyClick(w, Qt::Key_Left);
    EXPECT_EQ(tree.GetItemState(a, TVIS_EXPANDED), 0u);
    // End goes to the last row on show, which is Other, a top-level item, not the last child of
    // Root.
    QTest::keyClick(w, Qt::Key_End);
    EXPECT_EQ(tree.GetSelectedItem(), other);
    QTest::keyClick(w, Qt::Key_Home);
    EXPECT_EQ(tree.GetSelectedItem(), root);
    // Type-ahead finds the next row starting with the letters.
    QTest::keyClicks(w, "be");
    // Both letters have to be taken together as one prefix, and without regard to case, to match
    // "Beta".
    EXPECT_EQ(tree.GetSelectedItem(), b);

    // A double click on a label tells the parent, then toggles.
    parent.notes.clear();
    QTest::mouseDClick(Viewport(), Qt::LeftButton, Qt::NoModifier, LabelCenter(root));
    EXPECT_EQ(tree.GetItemState(root, TVIS_EXPANDED), 0u);
    // A double click also produces other notices, so the log is searched for this one and not
    // compared as a whole.
    bool sawDblClk = false;
    for (const Note& n : parent.notes)
        sawDblClk = sawDblClk || n.code == NM_DBLCLK;
    EXPECT_TRUE(sawDblClk);
}

TEST_F(TreeCtrlTest, DragStartsBeyondTheSystemDistance) {
    const QPoint start = LabelCenter(other);
    // The system distance is the full width of a zone centred on the press, so half of it may be
    // covered without a drag. With a width of 4, moving 2 pixels does nothing and moving 3 starts
    // the drag.
    const int dx = GetSystemMetrics(SM_CXDRAG) / 2;
    QTest::mousePress(Viewport(), Qt::LeftButton, Qt::NoModifier, start);
    QTest::mouseMove(Viewport(), start + QPoint(dx, 0));
    for (const Note& n : parent.notes)
        EXPECT_NE(n.code, TVN_BEGINDRAG);
    QTest::mouseMove(Viewport(), start + QPoint(dx + 1, 0));
    // Checked first because back() needs a log that is not empty.
    ASSERT_FALSE(parent.notes.empty());
    // This is a reference into the log, so its fields have to be compared before the log is
    // cleared below.
    const Note& drag = parent.notes.back();
    EXPECT_EQ(drag.code, TVN_BEGINDRAG);
    EXPECT_EQ(drag.item, other);
    // The drag notice reports where the button went down, not where the pointer was when the
    // distance was passed.
    EXPECT_EQ(drag.pt.x, start.x());
    EXPECT_EQ(drag.pt.y, start.y());
    parent.notes.clear();
    QTest::mouseRelease(Viewport(), Qt::LeftButton, Qt::NoModifier, start + QPoint(dx + 1, 0));
    EXPECT_TRUE(parent.notes.empty());  // no click after a drag

    // With TVS_DISABLEDRAGDROP the tree never starts one.
    tree.ModifyStyle(0, TVS_DISABLEDRAGDROP);
    QTest::mousePress(Viewport(), Qt::LeftButton, Qt::NoModifier, start);
    QTest::mouseMove(Viewport(), start + QPoint(40, 0));
    QTest::mouseRelease(Viewport(), Qt::LeftButton, Qt::NoModifier, start + QPoint(40, 0));
    for (const Note& n : parent.notes)
        EXPECT_NE(n.code, TVN_BEGINDRAG);
}

TEST_F(TreeCtrlTest, LabelEditingEndsWithEnterOrEscape) {
    // Beta needs a row on show before it can be edited. The expansion logs notices of its own,
    // which are dropped so that the begin notice is the only one counted.
    tree.Expand(root, TVE_EXPAND);
    parent.notes.clear();
    CEdit* edit = tree.EditLabel(b);
    ASSERT_NE(edit, nullptr);
    EXPECT_EQ(tree.GetEditControl(), edit);
    EXPECT_NE(qobject_cast<QLineEdit*>(edit->GetWidget()), nullptr);  // a real "Edit" window
    CString shown;
    edit->GetWindowText(shown);
    EXPECT_EQ(shown, CString("Beta"));
    ASSERT_EQ(parent.notes.size(), 1u);
    EXPECT_EQ(parent.notes[0].code, TVN_BEGINLABELEDIT);
    EXPECT_EQ(parent.notes[0].text, "Beta");

    // Enter with an accepting parent stores the text.
    parent.answer = [](NMHDR* hdr) { return hdr->code == TVN_ENDLABELEDIT ? 1 : 0; };
    edit->SetWindowText("Bravo");
    // Ending the edit closes its window, so the old edit pointer is not used again; the variable
    // is assigned anew before the next edit.
    QTest::keyClick(edit->GetWidget(), Qt::Key_Return);
    EXPECT_EQ(parent.notes.back().code, TVN_ENDLABELEDIT);
    EXPECT_EQ(parent.notes.back().text, "Bravo");
    EXPECT_EQ(tree.GetItemText(b), CString("Bravo"));
    EXPECT_EQ(tree.GetEditControl(), nullptr);

    // Escape cancels: the end notice carries no text.
    edit = tree.EditLabel(b);
    ASSERT_NE(edit, nullptr);
    edit->SetWindowText("Nope");
    QTest::keyClick(edit->GetWidget(), Qt::Key_Escape);
    // The parent still answers 1 here, so it is the cancelled edit and not a refusal that keeps
    // "Bravo".
    EXPECT_TRUE(parent.notes.back().nullText);
    EXPECT_EQ(tree.GetItemText(b), CString("Bravo"));

    // A parent that answers 0 rejects the new text and may start the edit again.
    int restarts = 0;
    parent.answer = [&](NMHDR* hdr) -> LRESULT {
        // The counter is raised only for end notices, because the code is compared first. The
        // first one restarts the edit and later ones do not, so the edits cannot go on for ever.
        if (hdr->code == TVN_ENDLABELEDIT && restarts++ == 0)
            tree.EditLabel(reinterpret_cast<NMTVDISPINFO*>(hdr)->item.hItem);
        return 0;
    };
    edit = tree.EditLabel(b);
    ASSERT_NE(edit, nullptr);
    edit->SetWindowText("Bad name");
    QTest::keyClick(edit->GetWidget(), Qt::Key_Return);
    EXPECT_EQ(tree.GetItemText(b), CString("Bravo"));
    // This edit was opened from inside the end notice of the previous one, so it has to survive
    // the rest of that shutdown.
    CEdit* again = tree.GetEditControl();
    ASSERT_NE(again, nullptr);
    // Runs whatever the closed edit left queued, such as late focus events, which could otherwise
    // reach the new edit after the check.
    corvane::win::PumpMessages();
    EXPECT_EQ(tree.GetEditControl(), again);  // the old edit's end did not close the new one
    // TRUE cancels the edit. The counter is already above zero, so an end notice at this point
    // opens no third edit.
    EXPECT_TRUE(tree.EndEditLabelNow(TRUE));
    EXPECT_EQ(tree.GetEditControl(), nullptr);

    // A vetoed begin shows no edit.
    parent.answer = [](NMHDR* hdr) { return hdr->code == TVN_BEGINLABELEDIT ? 1 : 0; };
    EXPECT_EQ(tree.EditLabel(b), nullptr);
    EXPECT_EQ(tree.GetEditControl(), nullptr);
}

// Integer division makes values with the same tens equal: 31 and 33 both give 3 and compare as 0.
// If the sort value 42 did not arrive, all pairs would compare equal and the order would stay as
// inserted.
int ByParam(LPARAM a, LPARAM b, LPARAM sort) {
    return sort == 42 ? static_cast<int>(a / 10 - b / 10) : 0;
}

TEST_F(TreeCtrlTest, TheDirectReadsAnswerAsTheMessagesAndTheChangeCountSeesEveryChange) {
    namespace tv = corvane::win::tree;
    const HWND hwnd = tree.GetSafeHwnd();
    tree.SetItemData(a1, 77);
    EXPECT_EQ(tv::ItemData(hwnd, a1), 77);
    EXPECT_EQ(tv::ItemData(hwnd, nullptr), 0);
    for (HTREEITEM item : {root, a, a1, b, other}) {
        for (UINT code : {TVGN_CHILD, TVGN_NEXT, TVGN_PREVIOUS, TVGN_PARENT})
            EXPECT_EQ(tv::FamilyItem(hwnd, item, code), tree.GetNextItem(item, code)) << code;
    }
    // With no item given, the first child is the first top-level item.
    EXPECT_EQ(tv::FamilyItem(hwnd, nullptr, TVGN_CHILD), root);

    struct Case {
        const char* what;
        std::function<void()> change;
        bool counted;
    };
    // Set by the first case and used by later ones through the reference capture, so the order of
    // the table matters.
    HTREEITEM added = nullptr;
    // The count follows items, their data and their order, but not text or expansion. The new item
    // starts with data 0, so writing 0 again changes nothing. Before the sort Root holds Alpha,
    // Delta, Beta, so sorting really moves an item.
    const Case cases[] = {
        {"insert", [&] { added = tree.InsertItem("Gamma", root, a); }, true},
        {"same data", [&] { tree.SetItemData(added, 0); }, false},
        {"new data", [&] { tree.SetItemData(added, 5); }, true},
        {"text", [&] { tree.SetItemText(added, "Delta"); }, false},
        {"expand", [&] { tree.Expand(a, TVE_EXPAND); }, false},
        {"sort", [&] { tree.SortChildren(root); }, true},
        {"delete", [&] { tree.DeleteItem(added); }, true},
        {"delete all", [&] { tree.DeleteAllItems(); }, true},
    };
    for (const Case& c : cases) {
        const uint64_t before = tv::ChangeCount(hwnd);
        c.change();
        // Asks only whether the count moved, not by how much, since one call such as the delete of
        // all items may raise it more than once.
        EXPECT_EQ(tv::ChangeCount(hwnd) != before, c.counted) << c.what;
    }
    // The parent is not a tree, so there is no count to read and the answer is 0.
    EXPECT_EQ(tv::ChangeCount(parent.GetSafeHwnd()), 0u);
}

TEST_F(TreeCtrlTest, SortScrollAndDragImage) {
    HTREEITEM p = tree.InsertItem("Parent");
    const LPARAM params[] = {31, 12, 33, 14, 25};
    for (LPARAM param : params)
        tree.InsertItem(TVIF_TEXT | TVIF_PARAM, "x", 0, 0, 0, 0, param, p, TVI_LAST);
    // The members are the parent whose children are sorted, the comparison, and the value passed
    // to it as its third argument.
    TVSORTCB sort{p, ByParam, 42};
    EXPECT_TRUE(tree.SortChildrenCB(&sort));
    std::vector<DWORD_PTR> order;
    for (HTREEITEM c = tree.GetChildItem(p); c != nullptr; c = tree.GetNextSiblingItem(c))
        order.push_back(tree.GetItemData(c));
    // The inserted 31, 12, 33, 14, 25 have the tens 3, 1, 3, 1, 2. Within one group the insertion
    // order holds, so 12 stays before 14 and 31 before 33.
    EXPECT_EQ(order, (std::vector<DWORD_PTR>{12, 14, 25, 31, 33}));  // stable by tens

    // Enough rows to scroll; the scroll position is the top row, restorable by WM_VSCROLL.
    for (int i = 0; i < 40; ++i)
        tree.InsertItem("Row", p);
    HTREEITEM last = tree.InsertItem("Last", p);
    // The parent item is still collapsed here, so this call has to open it as well as scroll.
    EXPECT_TRUE(tree.EnsureVisible(last));
    const int pos = tree.GetScrollPos(SB_VERT);
    EXPECT_GT(pos, 0);
    CRect r;
    ASSERT_TRUE(tree.GetItemRect(last, &r, FALSE));
    EXPECT_GE(r.top, 0);
    // 200 is the height the fixture gave the tree, so the row has to be inside it as a whole.
    EXPECT_LE(r.bottom, 200);
    tree.SendMessage(WM_VSCROLL, SB_TOP);
    EXPECT_EQ(tree.GetScrollPos(SB_VERT), 0);
    EXPECT_EQ(tree.GetFirstVisibleItem(), root);
    // The position goes into the high word of wParam, next to the scroll code in the low word, so
    // this message can carry 16 bits of it.
    tree.SendMessage(WM_VSCROLL, MAKEWPARAM(SB_THUMBPOSITION, pos));
    EXPECT_EQ(tree.GetScrollPos(SB_VERT), pos);
    // Works because many rows follow this item. Near the end of the list the last page stays full,
    // and such an item could not reach the top.
    EXPECT_TRUE(tree.SelectSetFirstVisible(p));
    EXPECT_EQ(tree.GetFirstVisibleItem(), p);

    // Back to the top so that Other, the second row, is on show again and has a label rectangle to
    // compare with.
    tree.SendMessage(WM_VSCROLL, SB_TOP);
    CImageList* drag = tree.CreateDragImage(other);
    ASSERT_NE(drag, nullptr);
    EXPECT_EQ(drag->GetImageCount(), 1);
    int cx = 0;
    int cy = 0;
    drag->GetIconSize(&cx, &cy);
    CRect label;
    ASSERT_TRUE(tree.GetItemRect(other, &label, TRUE));
    EXPECT_EQ(cx, label.Width());
    // CreateDragImage hands over a new image list that the caller has to delete.
    delete drag;
}

// The control as a dialog template's item, reached through GetDlgItem.
constexpr UINT kTreeDialog = 30911;
// The id 3001 is what the last test passes to GetDlgItem, so the two have to change together.
const corvane::res::DialogItemTemplate kTreeItems[] = {
    {"SysTreeView32", 3001, "", 5, 5, 120, 80,
     WS_CHILD | WS_VISIBLE | WS_TABSTOP | TVS_HASBUTTONS | TVS_LINESATROOT, 0}};
const corvane::res::DialogTemplate kTreeTemplate = {0, 0,      140,     100, WS_POPUP | WS_CAPTION,
                                                    0, "Tree", nullptr, 0,   kTreeItems};
// Only the template's address is passed on, and the template in turn refers to the item table;
// both sit at namespace scope and so last for the whole run.
const corvane::res::Registrar kRegisterTree([] {
    corvane::res::RegisterDialog(kTreeDialog, &kTreeTemplate);
});

// A scroll repaints only part of the bar: what the window shows of it is what a whole repaint
// draws, whether the slider moved or not and whether an arrow turned on or off.
TEST_F(TreeCtrlTest, TheScrollBarShowsItsPositionAfterEachScroll) {
    // With about three thousand rows one row is far less than a pixel of slider travel, which
    // makes scrolls that leave the slider in place possible.
    for (int i = 0; i < 3000; ++i)
        tree.InsertItem("Row", b);
    tree.Expand(root, TVE_EXPAND);
    tree.Expand(b, TVE_EXPAND);
    auto* view = qobject_cast<QAbstractScrollArea*>(tree.GetWidget());
    ASSERT_NE(view, nullptr);
    QScrollBar* bar = view->verticalScrollBar();
    QWidget* top = bar->window();
    // Lets the first paint happen, so that each step below is judged on what its own scroll
    // repainted.
    QCoreApplication::processEvents();
    struct Step {
        const char* what;
        WPARAM code;
        int times;
    };
    // Each step starts where the one before it stopped, so the order matters: the first leaves
    // position 0, three rows down come before the long run of 90, and the row up needs the bottom
    // reached just before.
    const Step steps[] = {
        {"a row down turns the up arrow on", SB_LINEDOWN, 1},
        {"rows that leave the slider where it is", SB_LINEDOWN, 2},
        {"rows that move the slider", SB_LINEDOWN, 90},
        {"a page down", SB_PAGEDOWN, 1},
        {"the bottom turns the down arrow off", SB_BOTTOM, 1},
        {"a row up from the bottom", SB_LINEUP, 1},
        {"the top", SB_TOP, 1},
    };
    for (const Step& step : steps) {
        const int before = tree.GetScrollPos(SB_VERT);
        for (int i = 0; i < step.times; ++i)
            tree.SendMessage(WM_VSCROLL, step.code);
        QCoreApplication::processEvents();
        // Guards the comparison: a step that did not scroll would show an unchanged bar and match
        // without testing anything.
        EXPECT_NE(tree.GetScrollPos(SB_VERT), before) << step.what;
        // The screen is grabbed by the top-level window's id, so the bar's place has to be
        // expressed in that window's coordinates.
        const QRect at(bar->mapTo(top, QPoint(0, 0)), bar->size());
        const QImage shown = QGuiApplication::primaryScreen()
                                 ->grabWindow(top->winId(), at.x(), at.y(), at.width(), at.height())
                                 .toImage()
                                 .convertToFormat(QImage::Format_RGB32);
        // grab() draws the whole bar afresh, while the image above holds what the partial repaints
        // left on the screen. Both are brought to one format, because images of different formats
        // do not compare equal.
        const QImage whole = bar->grab().toImage().convertToFormat(QImage::Format_RGB32);
        EXPECT_EQ(shown, whole) << step.what;
    }
}

TEST_F(TreeCtrlTest, DialogItemThroughGetDlgItem) {
    CDialog dialog;
    ASSERT_TRUE(dialog.Create(kTreeDialog, &parent));
    // The dialog made this control from its template and the test has no CTreeCtrl object for it,
    // so the members have to work through the pointer that GetDlgItem returns.
    auto* t = static_cast<CTreeCtrl*>(dialog.GetDlgItem(3001));
    ASSERT_NE(t, nullptr);
    HTREEITEM x = t->InsertItem("x");
    HTREEITEM y = t->InsertItem("y", x);
    // Counts the dialog's tree alone; the five items of the fixture belong to another window.
    EXPECT_EQ(t->GetCount(), 2u);
    EXPECT_EQ(t->GetChildItem(x), y);
    EXPECT_TRUE(t->Expand(x, TVE_EXPAND));
    EXPECT_TRUE(t->SelectItem(y));
    EXPECT_EQ(t->GetSelectedItem(), y);
    // Closed here because the dialog object is local and ends before TearDown destroys the parent
    // window.
    dialog.DestroyWindow();
}

}  // namespace
