// CTreeCtrl's geometry between a change and the view's next layout: the view lays its rows out
// lazily, yet the scroll range and position, item rectangles, hit tests and the first visible
// item read right after an expansion, a collapse or an insertion are already what they are once
// the view has caught up.

#include <gtest/gtest.h>

#include <QAbstractItemModel>
#include <QCoreApplication>
#include <QTreeView>
#include <algorithm>
#include <vector>

#include "platform/afx/tree_ctrl.h"
#include "platform/gui_test_env.h"

namespace tree_ctrl_layout_test {
namespace {

using corvane::test::GuiTest;

constexpr int kFolders = 30;
constexpr int kItems = 4;

struct Geometry {
    int pos = 0;
    int max = 0;
    UINT page = 0;
    HTREEITEM first = nullptr;
    CRect firstRect;
    CRect probeRect;
    BOOL probeShown = FALSE;
    HTREEITEM hit = nullptr;

    bool operator==(const Geometry& o) const {
        return pos == o.pos && max == o.max && page == o.page && first == o.first &&
               firstRect == o.firstRect && probeShown == o.probeShown &&
               (!probeShown || probeRect == o.probeRect) && hit == o.hit;
    }
};

class TreeCtrlLayoutTest : public GuiTest {
public:
    void SetUp() override {
        GuiTest::SetUp();
        ASSERT_TRUE(parent.CreateEx(0, nullptr, "Parent", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0,
                                    300, 300, nullptr, nullptr));
        ASSERT_TRUE(tree.Create(WS_CHILD | WS_VISIBLE | TVS_HASBUTTONS | TVS_LINESATROOT,
                                CRect(0, 0, 280, 120), &parent, 1300));
        for (int f = 0; f < kFolders; ++f) {
            HTREEITEM folder = tree.InsertItem("Folder");
            folders.push_back(folder);
            for (int i = 0; i < kItems; ++i)
                lasts.push_back(tree.InsertItem("Item", folder));
        }
        Settle();
    }
    void TearDown() override {
        parent.DestroyWindow();
        GuiTest::TearDown();
    }
    HTREEITEM LastOf(int folder) { return lasts[static_cast<size_t>(folder * kItems + 3)]; }

    Geometry Read(HTREEITEM probe) {
        Geometry g;
        SCROLLINFO si{};
        si.cbSize = sizeof si;
        tree.GetScrollInfo(SB_VERT, &si, SIF_ALL);
        g.pos = si.nPos;
        g.max = si.nMax;
        g.page = si.nPage;
        g.first = tree.GetFirstVisibleItem();
        if (g.first != nullptr)
            tree.GetItemRect(g.first, &g.firstRect, FALSE);
        g.probeShown = tree.GetItemRect(probe, &g.probeRect, TRUE);
        g.hit = tree.HitTest(CPoint(g.probeRect.CenterPoint().x, 5));
        return g;
    }
    // Lets the view lay its rows out, as it does when it next paints.
    void Settle() {
        QCoreApplication::processEvents();
        if (auto* view = dynamic_cast<QTreeView*>(tree.GetWidget()))
            view->doItemsLayout();
        QCoreApplication::processEvents();
    }
    // What is read right after a change equals what is read once the view has caught up, and
    // the rows shown are the ones the scroll position names.
    void ExpectCurrent(HTREEITEM probe, const char* step) {
        SCOPED_TRACE(step);
        const Geometry now = Read(probe);
        Settle();
        const Geometry later = Read(probe);
        EXPECT_TRUE(now == later) << "pos " << now.pos << "/" << later.pos << " max " << now.max
                                  << "/" << later.max << " rect top " << now.probeRect.top << "/"
                                  << later.probeRect.top;
        EXPECT_EQ(now.firstRect.top, 0);
        EXPECT_EQ(now.hit, now.first);
        // The range leaves no empty rows at the end: the last page is full.
        const int rows = now.max + 1;
        EXPECT_LE(now.pos + static_cast<int>(now.page), std::max(rows, static_cast<int>(now.page)));
    }

    CWnd parent;
    CTreeCtrl tree;
    std::vector<HTREEITEM> folders;
    std::vector<HTREEITEM> lasts;
};

TEST_F(TreeCtrlLayoutTest, GeometryIsCurrentRightAfterEachChange) {
    CRect client;
    tree.GetClientRect(&client);
    // Folder after folder, each brought into view with its last item, as a program opens them.
    for (int f = 0; f < kFolders; ++f) {
        ASSERT_TRUE(tree.Expand(folders[static_cast<size_t>(f)], TVE_EXPAND));
        ASSERT_TRUE(tree.EnsureVisible(LastOf(f)));
        CRect last;
        ASSERT_TRUE(tree.GetItemRect(LastOf(f), &last, FALSE));
        EXPECT_GE(last.top, 0) << f;
        EXPECT_LE(last.bottom, client.bottom) << f;
        if (f % 7 == 0)
            ExpectCurrent(LastOf(f), "opening");
    }
    EXPECT_GT(tree.GetScrollPos(SB_VERT), 0);
    // Closing from the end: the position falls back at once so the last page stays full.
    for (int f = kFolders - 1; f >= kFolders - 6; --f) {
        ASSERT_TRUE(tree.Expand(folders[static_cast<size_t>(f)], TVE_COLLAPSE));
        ExpectCurrent(folders[static_cast<size_t>(f)], "closing");
    }
    // Items coming under an open folder and going again.
    HTREEITEM extra = tree.InsertItem("Extra", folders[0], TVI_FIRST);
    ExpectCurrent(extra, "inserted");
    ASSERT_TRUE(tree.DeleteItem(folders[static_cast<size_t>(kFolders - 7)]));
    ExpectCurrent(extra, "deleted");
    ASSERT_TRUE(tree.SelectSetFirstVisible(folders[1]));
    ExpectCurrent(folders[1], "first visible set");
    EXPECT_EQ(tree.GetFirstVisibleItem(), folders[1]);
}

// An item may be inserted already expanded; its children then show as they come, in the view's
// rows as in the control's answers.
TEST_F(TreeCtrlLayoutTest, ItemInsertedExpandedShowsItsChildren) {
    TVINSERTSTRUCT is{};
    is.hParent = TVI_ROOT;
    is.hInsertAfter = TVI_FIRST;
    is.item.mask = TVIF_TEXT | TVIF_STATE;
    is.item.pszText = const_cast<LPSTR>("Open");
    is.item.state = TVIS_EXPANDED;
    is.item.stateMask = TVIS_EXPANDED;
    HTREEITEM open = tree.InsertItem(&is);
    HTREEITEM child = nullptr;
    for (int i = 0; i < 10; ++i)
        child = tree.InsertItem("Child", open);
    EXPECT_EQ(tree.GetNextVisibleItem(open), tree.GetChildItem(open));
    ASSERT_TRUE(tree.EnsureVisible(child));
    ExpectCurrent(child, "children shown");
    auto* view = dynamic_cast<QTreeView*>(tree.GetWidget());
    ASSERT_NE(view, nullptr);
    EXPECT_TRUE(view->isExpanded(view->model()->index(0, 0)));
    SCROLLINFO si{};
    si.cbSize = sizeof si;
    tree.GetScrollInfo(SB_VERT, &si, SIF_ALL);
    EXPECT_EQ(si.nMax + 1, kFolders + 11);  // every folder, the open item and its children
}

}  // namespace
}  // namespace tree_ctrl_layout_test
