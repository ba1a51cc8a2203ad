// SECTreeCtrl: an application-style subclass that calls the kit's handlers itself, multiple
// selection with Ctrl and Shift in display order, disabled branches, columns with cell texts
// asked for, owner-drawn cells, moving items and the kit's style.

#include "platform/sec/sec_tree_ctrl.h"

#include <gtest/gtest.h>

#include <QHeaderView>
#include <QImage>
#include <QTest>
#include <QTreeView>
#include <QWidget>
#include <string>
#include <vector>

#include "platform/afx/dc.h"
#include "platform/gui_test_env.h"
#include "platform/win32/gdi.h"
#include "platform/win32/messages.h"

namespace {

using corvane::test::GuiTest;

// As the studio writes them: a press is handled by the kit with a point of its own choice,
// TVN_BEGINDRAG is swallowed by the tree, TVN_ITEMEXPANDING fills items and refuses one.
class CMyTree : public SECTreeCtrl {
public:
    std::vector<CPoint> presses;
    CPoint forcedPoint{-1, -1};
    int beginDrags = 0;
    HTREEITEM refuse = nullptr;
    std::vector<HTREEITEM> filled;
    bool ownerDraw = false;

    BOOL DrawCell(TVXDRAWCELL* pDraw) override {
        if (!ownerDraw || pDraw->iColumn != 1)
            return FALSE;
        CDC* dc = CDC::FromHandle(pDraw->hdc);
        dc->FillSolidRect(&pDraw->rcCell, RGB(255, 0, 0));
        return TRUE;
    }

protected:
    void OnLButtonDown(UINT nFlags, CPoint point) {
        presses.push_back(point);
        SECTreeCtrl::OnLButtonDown(nFlags, forcedPoint.x >= 0 ? forcedPoint : point);
    }
    void OnBeginDrag(NMHDR*, LRESULT* pResult) {
        ++beginDrags;
        *pResult = 0;
    }
    void OnItemExpanding(NMHDR* pNMHDR, LRESULT* pResult) {
        auto* nm = reinterpret_cast<NMTREEVIEW*>(pNMHDR);
        const HTREEITEM item = nm->itemNew.hItem;
        *pResult = item == refuse ? 1 : 0;
        if (item != refuse && nm->action == TVE_EXPAND && GetChildItem(item) == nullptr) {
            filled.push_back(item);
            InsertItem("child 1", item);
            InsertItem("child 2", item);
        }
    }
    DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(CMyTree, SECTreeCtrl)
ON_WM_LBUTTONDOWN()
ON_NOTIFY_REFLECT(TVN_BEGINDRAG, &CMyTree::OnBeginDrag)
ON_NOTIFY_REFLECT(TVN_ITEMEXPANDING, &CMyTree::OnItemExpanding)
END_MESSAGE_MAP()

// The parent records the codes it hears, may refuse selection changes, and answers cell texts.
class KitParent : public CWnd {
public:
    std::vector<UINT> codes;
    bool refuseSelection = false;
    int cellAsks = 0;

protected:
    BOOL OnNotify(WPARAM, LPARAM lParam, LRESULT* pResult) override {
        auto* hdr = reinterpret_cast<NMHDR*>(lParam);
        // What the tree reflects to itself stays there, as the class library does.
        if (CWnd::ReflectLastMsg(hdr->hwndFrom, pResult))
            return TRUE;
        codes.push_back(hdr->code);
        *pResult = 0;
        if (hdr->code == TVN_SELCHANGING && refuseSelection)
            *pResult = 1;
        if (hdr->code == LVN_GETDISPINFO) {
            ++cellAsks;
            auto* di = reinterpret_cast<NMLVDISPINFO*>(lParam);
            auto* tree = static_cast<SECTreeCtrl*>(CWnd::FromHandle(hdr->hwndFrom));
            const CString text = tree->GetItemText(reinterpret_cast<HTREEITEM>(di->item.lParam));
            std::snprintf(di->item.pszText, static_cast<size_t>(di->item.cchTextMax), "%s#%d",
                          static_cast<LPCSTR>(text), di->item.iSubItem);
        }
        return TRUE;
    }
};

class SECTreeCtrlTest : public GuiTest {
public:
    void SetUp() override {
        GuiTest::SetUp();
        ASSERT_TRUE(parent.CreateEx(0, nullptr, "Parent", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0,
                                    320, 300, nullptr, nullptr));
        ASSERT_TRUE(tree.Create(WS_CHILD | WS_VISIBLE | TVS_HASBUTTONS | TVS_LINESATROOT,
                                CRect(0, 0, 300, 260), &parent, 1400));
        parent.GetWidget()->activateWindow();
        tree.SetTreeCtrlStyle(TVXS_MULTISEL, FALSE);
        for (const char* text : {"one", "two", "three", "four", "five"})
            items.push_back(tree.InsertItem(text));
    }
    void TearDown() override {
        parent.DestroyWindow();
        GuiTest::TearDown();
    }
    QPoint At(HTREEITEM item) {
        CRect r;
        EXPECT_TRUE(tree.GetItemRect(item, TVXIR_LABEL, &r));
        return QPoint(r.CenterPoint().x, r.CenterPoint().y);
    }
    void Click(HTREEITEM item, Qt::KeyboardModifiers mods = Qt::NoModifier) {
        QTest::mouseClick(tree.GetClientWidget(), Qt::LeftButton, mods, At(item));
    }
    std::vector<HTREEITEM> Selected() {
        std::vector<HTREEITEM> out;
        for (HTREEITEM h = tree.GetFirstSelectedItem(); h != nullptr;
             h = tree.GetNextSelectedItem(h))
            out.push_back(h);
        return out;
    }
    KitParent parent;
    CMyTree tree;
    std::vector<HTREEITEM> items;
};

TEST_F(SECTreeCtrlTest, ClicksBuildAMultipleSelectionInDisplayOrder) {
    Click(items[3]);
    Click(items[1], Qt::ShiftModifier);
    EXPECT_EQ(Selected(), (std::vector<HTREEITEM>{items[1], items[2], items[3]}));
    EXPECT_EQ(tree.GetFocusedItem(), items[1]);
    EXPECT_EQ(tree.GetAnchorItem(), items[3]);
    Click(items[4], Qt::ControlModifier);
    Click(items[2], Qt::ControlModifier);
    EXPECT_EQ(Selected(), (std::vector<HTREEITEM>{items[1], items[3], items[4]}));
    EXPECT_EQ(tree.GetSelectedCount(), 3u);
    EXPECT_TRUE(tree.IsSelected(items[4]));
    EXPECT_FALSE(tree.IsSelected(items[2]));

    // A refused change keeps everything.
    parent.refuseSelection = true;
    Click(items[0]);
    EXPECT_EQ(tree.GetSelectedCount(), 3u);
    parent.refuseSelection = false;

    // Deleting one keeps the others.
    tree.DeleteItem(items[3]);
    EXPECT_EQ(Selected(), (std::vector<HTREEITEM>{items[1], items[4]}));

    tree.ClearSelection(items[4]);
    EXPECT_EQ(Selected(), (std::vector<HTREEITEM>{items[4]}));
    EXPECT_TRUE(tree.SelectItem(items[0], TVXSEL_SELECT));
    EXPECT_EQ(Selected(), (std::vector<HTREEITEM>{items[0], items[4]}));
    EXPECT_TRUE(tree.SelectItem(items[0], TVXSEL_TOGGLE));
    EXPECT_EQ(Selected(), (std::vector<HTREEITEM>{items[4]}));

    // Leaving multiple selection keeps the caret only; clicks then select one item.
    Click(items[1], Qt::ControlModifier);
    tree.SetTreeCtrlStyle(0, FALSE);
    EXPECT_EQ(tree.GetSelectedCount(), 1u);
    Click(items[2], Qt::ControlModifier);
    EXPECT_EQ(Selected(), (std::vector<HTREEITEM>{items[2]}));
}

TEST_F(SECTreeCtrlTest, SubclassCallsTheKitHandlerWithItsOwnPoint) {
    // The press lands on "five", but the subclass hands the kit the point of "two".
    const QPoint two = At(items[1]);
    tree.forcedPoint = CPoint(two.x(), two.y());
    Click(items[4]);
    ASSERT_EQ(tree.presses.size(), 1u);
    EXPECT_EQ(tree.presses[0].y, At(items[4]).y());
    EXPECT_EQ(Selected(), (std::vector<HTREEITEM>{items[1]}));
    tree.forcedPoint = CPoint(-1, -1);

    // A drag from a press beyond the system distance reaches the reflected handler, not the
    // parent.
    parent.codes.clear();
    const QPoint start = At(items[2]);
    QTest::mousePress(tree.GetClientWidget(), Qt::LeftButton, Qt::NoModifier, start);
    QTest::mouseMove(tree.GetClientWidget(), start + QPoint(30, 0));
    QTest::mouseRelease(tree.GetClientWidget(), Qt::LeftButton, Qt::NoModifier,
                        start + QPoint(30, 0));
    EXPECT_EQ(tree.beginDrags, 1);
    for (UINT code : parent.codes)
        EXPECT_NE(code, TVN_BEGINDRAG);
}

TEST_F(SECTreeCtrlTest, ExpandingFillsOrRefuses) {
    TVINSERTSTRUCT is{};
    is.hParent = TVI_ROOT;
    is.hInsertAfter = TVI_LAST;
    is.item.mask = TVIF_TEXT | TVIF_CHILDREN;
    is.item.pszText = const_cast<LPSTR>("lazy");
    is.item.cChildren = 1;
    HTREEITEM lazy = tree.InsertItem(&is);
    is.item.pszText = const_cast<LPSTR>("locked");
    HTREEITEM locked = tree.InsertItem(&is);
    tree.refuse = locked;

    // The button of the lazy item: filled by the handler, then shown.
    CRect button;
    ASSERT_TRUE(tree.GetItemRect(lazy, TVXIR_BUTTON, &button));
    QTest::mouseClick(tree.GetClientWidget(), Qt::LeftButton, Qt::NoModifier,
                      QPoint(button.CenterPoint().x, button.CenterPoint().y));
    EXPECT_TRUE(tree.IsExpanded(lazy));
    EXPECT_EQ(tree.filled, (std::vector<HTREEITEM>{lazy}));
    HTREEITEM child = tree.GetChildItem(lazy);
    ASSERT_NE(child, nullptr);
    EXPECT_EQ(tree.GetNextVisibleItem(lazy), child);
    EXPECT_EQ(tree.GetItemText(child), CString("child 1"));

    EXPECT_FALSE(tree.Expand(locked, TVE_EXPAND));
    EXPECT_FALSE(tree.IsExpanded(locked));
    EXPECT_EQ(tree.GetChildItem(locked), nullptr);
}

TEST_F(SECTreeCtrlTest, DisabledBranchesRefuseSelection) {
    HTREEITEM child = tree.InsertItem("child", items[0]);
    tree.Expand(items[0], TVE_EXPAND);
    Click(child);
    EXPECT_TRUE(tree.IsSelected(child));
    EXPECT_TRUE(tree.DisableItem(items[0]));
    EXPECT_TRUE(tree.IsItemDisabled(child));  // inherited
    EXPECT_FALSE(tree.IsSelected(child));     // disabled items leave the selection
    Click(child);
    EXPECT_EQ(tree.GetSelectedCount(), 0u);
    EXPECT_FALSE(tree.SelectItem(child, TVXSEL_SELECT));
    // Shift ranges skip disabled items.
    tree.DisableItem(items[2]);
    Click(items[1]);
    Click(items[4], Qt::ShiftModifier);
    EXPECT_EQ(Selected(), (std::vector<HTREEITEM>{items[1], items[3], items[4]}));
    tree.DisableItem(items[0], FALSE);
    EXPECT_FALSE(tree.IsItemDisabled(child));
}

// Selecting everything below an item in one step gives what selecting each item by message
// gives: display order, disabled branches left out, an earlier selection and the caret kept;
// the selection read at once is the one walked item by item.
TEST_F(SECTreeCtrlTest, SelectingABranchAtOnceMatchesSelectingEachItem) {
    HTREEITEM child = tree.InsertItem("child", items[1]);
    HTREEITEM grandchild = tree.InsertItem("grandchild", child);
    HTREEITEM hidden = tree.InsertItem("hidden", items[3]);
    tree.DisableItem(items[2]);
    tree.InsertItem("disabled child", items[2]);
    const auto preorder = [&](HTREEITEM top) {
        std::vector<HTREEITEM> out;
        std::vector<HTREEITEM> pending{tree.GetChildItem(top == nullptr ? TVI_ROOT : top)};
        if (top == nullptr)
            pending = {tree.GetRootItem()};
        while (!pending.empty()) {
            HTREEITEM h = pending.back();
            pending.pop_back();
            if (h == nullptr)
                continue;
            out.push_back(h);
            pending.push_back(tree.GetNextSiblingItem(h));
            pending.push_back(tree.GetChildItem(h));
        }
        return out;
    };
    for (HTREEITEM top : {static_cast<HTREEITEM>(nullptr), items[1], items[2]}) {
        SCOPED_TRACE(top == nullptr ? "whole tree" : tree.GetItemText(top).GetString());
        tree.ClearSelection();
        tree.SelectItem(items[4], TVXSEL_SELECT | TVXSEL_CARET);
        for (HTREEITEM h : preorder(top))
            tree.SelectItem(h, TVXSEL_SELECT);
        const std::vector<HTREEITEM> expected = Selected();

        tree.ClearSelection();
        tree.SelectItem(items[4], TVXSEL_SELECT | TVXSEL_CARET);
        EXPECT_TRUE(corvane::win::tree::SelectBelow(tree.GetSafeHwnd(), top));
        EXPECT_EQ(Selected(), expected);
        EXPECT_EQ(corvane::win::tree::SelectedItems(tree.GetSafeHwnd()), expected);
        EXPECT_EQ(tree.GetFocusedItem(), items[4]);
    }
    // From nothing selected the order is the tree's at once.
    tree.ClearSelection();
    EXPECT_TRUE(corvane::win::tree::SelectBelow(tree.GetSafeHwnd(), nullptr));
    EXPECT_EQ(corvane::win::tree::SelectedItems(tree.GetSafeHwnd()),
              (std::vector<HTREEITEM>{items[0], items[1], child, grandchild, items[3], hidden,
                                      items[4]}));
    // A tree of one selected item takes no such step.
    tree.ClearSelection();
    tree.SetTreeCtrlStyle(0, FALSE);
    EXPECT_FALSE(corvane::win::tree::SelectBelow(tree.GetSafeHwnd(), nullptr));
    EXPECT_TRUE(corvane::win::tree::SelectedItems(tree.GetSafeHwnd()).empty());
}

// Inserting a branch of new items at once gives the tree, the rows, the selection and the
// parent's notices that inserting each item by message gives, and so does taking it back.
TEST_F(SECTreeCtrlTest, InsertingABranchAtOnceMatchesInsertingEachItem) {
    HTREEITEM kid = tree.InsertItem("kid", items[0]);
    tree.Expand(items[0], TVE_EXPAND);
    tree.SelectItem(items[4], TVXSEL_SELECT | TVXSEL_CARET);
    auto* view = parent.GetWidget()->findChild<QTreeView*>();
    ASSERT_NE(view, nullptr);
    // What can be seen of the tree: entries in pre-order with depth and expansion, the rows the
    // control and its view show, the selection with the caret, and the parent's notices.
    const auto state = [&] {
        std::string out;
        std::vector<std::pair<HTREEITEM, int>> pending{{tree.GetRootItem(), 0}};
        while (!pending.empty()) {
            const auto [h, depth] = pending.back();
            pending.pop_back();
            if (h == nullptr)
                continue;
            out += std::to_string(depth) + tree.GetItemText(h).GetString() +
                   (tree.IsExpanded(h) ? "+ " : " ");
            pending.push_back({tree.GetNextSiblingItem(h), depth});
            pending.push_back({tree.GetChildItem(h), depth + 1});
        }
        out += "| rows:";
        for (HTREEITEM h = tree.GetFirstVisibleItem(); h != nullptr; h = tree.GetNextVisibleItem(h))
            out += std::string(" ") + tree.GetItemText(h).GetString();
        int viewRows = 0;
        for (QModelIndex at = view->model()->index(0, 0); at.isValid(); at = view->indexBelow(at))
            ++viewRows;
        out += " | view rows " + std::to_string(viewRows) + " | selected:";
        for (HTREEITEM h : Selected())
            out += std::string(" ") + tree.GetItemText(h).GetString();
        out += std::string(" caret ") + tree.GetItemText(tree.GetFocusedItem()).GetString();
        out += " | notices " + std::to_string(parent.codes.size());
        return out;
    };
    // A(A1(A1a)) B(B1) C: parent indexes into the branch, -1 for the top.
    const std::vector<std::pair<const char*, int>> branch{{"A", -1}, {"A1", 0}, {"A1a", 1},
                                                          {"B", -1}, {"B1", 3}, {"C", -1}};
    const struct {
        const char* name;
        HTREEITEM parent;
        HTREEITEM after;
        bool expandA;
    } cases[] = {
        {"at the end of the top level", TVI_ROOT, TVI_LAST, false},
        {"after a top item, A expanded", TVI_ROOT, items[1], true},
        {"first under a collapsed item", items[2], TVI_FIRST, true},
        {"after a child of an expanded item", items[0], kid, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto fields = [&](size_t i) {
            TVITEM item{};
            item.mask = TVIF_TEXT | TVIF_STATE;
            item.pszText = const_cast<LPSTR>(branch[i].first);
            item.state = c.expandA && i == 0 ? TVIS_EXPANDED : 0;
            item.stateMask = TVIS_EXPANDED;
            return item;
        };
        parent.codes.clear();
        const std::string before = state();
        const HWND hwnd = tree.GetSafeHwnd();
        const uint64_t unchanged = corvane::win::tree::ChangeCount(hwnd);

        std::vector<HTREEITEM> made;
        std::vector<HTREEITEM> tops;
        HTREEITEM after = c.after;
        for (size_t i = 0; i < branch.size(); ++i) {
            TVINSERTSTRUCT insert{};
            const bool top = branch[i].second < 0;
            insert.hParent = top ? c.parent : made[static_cast<size_t>(branch[i].second)];
            insert.hInsertAfter = top ? after : TVI_LAST;
            insert.item = fields(i);
            made.push_back(tree.InsertItem(&insert));
            if (top)
                tops.push_back(after = made.back());
        }
        const std::string oneByOne = state();
        const uint64_t changes = corvane::win::tree::ChangeCount(hwnd) - unchanged;
        for (HTREEITEM h : tops)
            tree.DeleteItem(h);
        const std::string takenBackOneByOne = state();
        const uint64_t takenBack = corvane::win::tree::ChangeCount(hwnd);

        parent.codes.clear();
        std::vector<TVITEM> items;
        std::vector<int> parents;
        for (size_t i = 0; i < branch.size(); ++i) {
            items.push_back(fields(i));
            parents.push_back(branch[i].second);
        }
        const std::vector<HTREEITEM> handles =
            corvane::win::tree::InsertBranch(hwnd, c.parent, c.after, items, parents);
        ASSERT_EQ(handles.size(), branch.size());
        EXPECT_EQ(state(), oneByOne);
        EXPECT_EQ(corvane::win::tree::ChangeCount(hwnd) - takenBack, changes);
        EXPECT_EQ(tree.GetParentItem(handles[2]), handles[1]);
        ASSERT_TRUE(corvane::win::tree::DeleteSiblings(hwnd, handles[0], handles[5]));
        EXPECT_EQ(state(), takenBackOneByOne);
        parent.codes.clear();
        EXPECT_EQ(state(), before);
    }
    // A parent index that is not an earlier item inserts nothing.
    TVITEM item{};
    item.mask = TVIF_TEXT;
    item.pszText = const_cast<LPSTR>("X");
    const UINT count = tree.GetCount();
    EXPECT_TRUE(corvane::win::tree::InsertBranch(tree.GetSafeHwnd(), TVI_ROOT, TVI_LAST,
                                                 {item, item}, {-1, 1})
                    .empty());
    EXPECT_TRUE(
        corvane::win::tree::InsertBranch(tree.GetSafeHwnd(), TVI_ROOT, TVI_LAST, {item}, {0})
            .empty());
    EXPECT_EQ(tree.GetCount(), count);
}

// Owners set their column widths again at every resize: the rows stay expanded and scrolled
// where they were, and a width set goes to the header even after the user dragged it.
TEST_F(SECTreeCtrlTest, ColumnWidthsLeaveTheRowsWhereTheyAre) {
    tree.InsertColumn(0, "Name", LVCFMT_LEFT, 120);
    tree.InsertColumn(1, "Value", LVCFMT_LEFT, 80);
    for (int i = 0; i < 40; ++i)
        tree.InsertItem("child", items[1]);
    tree.Expand(items[1], TVE_EXPAND);
    QCoreApplication::processEvents();
    HTREEITEM hDeep = tree.GetChildItem(items[1]);
    for (int i = 0; i < 20; ++i)
        hDeep = tree.GetNextSiblingItem(hDeep);
    tree.SelectSetFirstVisible(hDeep);
    QCoreApplication::processEvents();
    ASSERT_EQ(tree.GetFirstVisibleItem(), hDeep);

    auto* view = parent.GetWidget()->findChild<QTreeView*>();
    ASSERT_NE(view, nullptr);
    for (const int width : {80, 95}) {
        SCOPED_TRACE(width);
        EXPECT_TRUE(tree.SetColumnWidth(1, width));
        QCoreApplication::processEvents();
        EXPECT_EQ(tree.GetColumnWidth(1), width);
        EXPECT_EQ(tree.GetFirstVisibleItem(), hDeep);
        EXPECT_TRUE(tree.GetItemState(items[1], TVIS_EXPANDED) & TVIS_EXPANDED);
        EXPECT_TRUE(view->isExpanded(view->model()->index(1, 0)));
    }
    view->header()->resizeSection(1, 60);
    EXPECT_EQ(tree.GetColumnWidth(1), 60);
    EXPECT_TRUE(tree.SetColumnWidth(1, 95));
    EXPECT_EQ(tree.GetColumnWidth(1), 95);
}

TEST_F(SECTreeCtrlTest, ColumnsCellTextsAndOwnerDraw) {
    EXPECT_EQ(tree.InsertColumn(0, "Name", LVCFMT_LEFT, 120), 0);
    EXPECT_EQ(tree.InsertColumn(1, "Value", LVCFMT_LEFT, 80), 1);
    EXPECT_EQ(tree.GetColumnCount(), 2);
    EXPECT_EQ(tree.GetColumnWidth(1), 80);
    EXPECT_TRUE(tree.SetColumnWidth(1, 90));
    EXPECT_EQ(tree.GetColumnWidth(1), 90);

    // A cell never set is asked for, with the item in lParam.
    EXPECT_EQ(tree.GetItemText(items[1], 1), CString("two#1"));
    EXPECT_GE(parent.cellAsks, 1);
    EXPECT_TRUE(tree.SetItemText(items[1], 1, "stored"));
    const int asks = parent.cellAsks;
    EXPECT_EQ(tree.GetItemText(items[1], 1), CString("stored"));
    EXPECT_EQ(parent.cellAsks, asks);
    EXPECT_EQ(tree.GetItemText(items[1], 0), CString("two"));

    CRect label;
    ASSERT_TRUE(tree.GetItemRect(items[1], TVXIR_LABEL, &label));
    UINT flags = 0;
    int column = -2;
    EXPECT_EQ(tree.HitTest(CPoint(150, label.CenterPoint().y), &flags, &column), items[1]);
    EXPECT_EQ(column, 1);
    tree.HitTest(label.CenterPoint(), &flags, &column);
    EXPECT_EQ(column, 0);

    // Owner draw paints the cells of column 1 itself.
    tree.ownerDraw = true;
    tree.ModifyTreeCtrlStyle(0, TVXS_OWNERDRAW);
    const QImage image = tree.GetClientWidget()->grab().toImage();
    EXPECT_EQ(image.pixelColor(160, label.CenterPoint().y), QColor(255, 0, 0));
    EXPECT_NE(image.pixelColor(60, label.CenterPoint().y), QColor(255, 0, 0));
}

TEST_F(SECTreeCtrlTest, MoveItemAndRows) {
    EXPECT_TRUE(tree.MoveItem(items[4], items[0]));
    EXPECT_EQ(tree.GetRootItem(), items[4]);
    EXPECT_EQ(tree.GetNextVisibleItem(items[4]), items[0]);
    CRect first;
    ASSERT_TRUE(tree.GetItemRect(items[4], TVXIR_ROW, &first));
    EXPECT_EQ(first.top, 0);
    EXPECT_TRUE(tree.MoveItem(items[4], nullptr));
    EXPECT_EQ(tree.GetNextItem(nullptr, TVGN_LASTVISIBLE), items[4]);
    HTREEITEM child = tree.InsertItem("child", items[0]);
    EXPECT_FALSE(tree.MoveItem(child, items[1]));  // not siblings

    // The drop target is the kit's highlight; its timer opens a collapsed target.
    EXPECT_TRUE(tree.SelectDropTarget(items[0]));
    EXPECT_EQ(tree.GetDropHilightItem(), items[0]);
    EXPECT_TRUE(corvane::test::WaitFor([&] { return tree.IsExpanded(items[0]) != FALSE; }, 3000));
    tree.SelectDropTarget(nullptr);
    EXPECT_EQ(tree.GetDropHilightItem(), nullptr);
}

}  // namespace
