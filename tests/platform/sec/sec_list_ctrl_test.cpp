// SECListCtrl: the kit's style value on the list view, and a subclass that runs the left
// button's selection on a right press (the studio's property list).

#include "platform/sec/sec_list_ctrl.h"

#include <gtest/gtest.h>

#include <QTest>
#include <QTreeView>
#include <vector>

#include "platform/gui_test_env.h"

namespace {

using corvane::test::GuiTest;

class CRightSelectsList : public SECListCtrl {
public:
    std::vector<UINT> codes;

protected:
    // Hands the press to the left button's handler and does not call the kit's own right button
    // handler.
    void OnRButtonDown(UINT nFlags, CPoint point) { SECListCtrl::OnLButtonDown(nFlags, point); }
    DECLARE_MESSAGE_MAP()
};

// OnRButtonDown is reached through this map; without the entry the right press would go to the
// base class.
BEGIN_MESSAGE_MAP(CRightSelectsList, SECListCtrl)
ON_WM_RBUTTONDOWN()
END_MESSAGE_MAP()

class NotifyLog : public CWnd {
public:
    std::vector<UINT> codes;

protected:
    // Logs the codes in order of arrival and returns TRUE, which marks the notification as
    // handled; the base class, and with it any reflection back to the list, is left out.
    BOOL OnNotify(WPARAM, LPARAM lParam, LRESULT* pResult) override {
        codes.push_back(reinterpret_cast<const NMHDR*>(lParam)->code);
        *pResult = 0;
        return TRUE;
    }
};

class SECListCtrlTest : public GuiTest {
public:
    void SetUp() override {
        GuiTest::SetUp();
        ASSERT_TRUE(parent.CreateEx(0, nullptr, "Parent", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0,
                                    300, 200, nullptr, nullptr));
        ASSERT_TRUE(list.Create(WS_CHILD | WS_VISIBLE | WS_TABSTOP, CRect(0, 0, 280, 150),
                                &parent, 1731));
        list.InsertColumn(0, "Attribute");
        list.InsertColumn(1, "Value");
        list.SetColumnWidth(0, 80);
        list.SetColumnWidth(1, 150);
        for (int i = 0; i < 3; ++i) {
            list.InsertItem(i, "name");
            list.SetItemText(i, 1, "value");
        }
        // Filling the list may already have notified the parent; clearing leaves only the codes a
        // test causes itself.
        parent.codes.clear();
    }
    void TearDown() override {
        // Destroying the parent window takes the list's window with it, while both C++ objects
        // live on as members until the fixture goes.
        parent.DestroyWindow();
        GuiTest::TearDown();
    }
    NotifyLog parent;
    CRightSelectsList list;
};

TEST_F(SECListCtrlTest, KitStyleValueMapsOntoTheListView) {
    // Create was given no list view type, so report view has to come from the class itself.
    EXPECT_EQ(list.GetStyle() & LVS_TYPEMASK, LVS_REPORT);
    list.SetListCtrlStyle(0x2D00000);
    EXPECT_EQ(list.GetListCtrlStyle(), 0x2D00000u);
    EXPECT_EQ(list.GetExtendedStyle() & (LVS_EX_FULLROWSELECT | LVS_EX_GRIDLINES),
              LVS_EX_FULLROWSELECT | LVS_EX_GRIDLINES);
    EXPECT_TRUE(list.GetStyle() & LVS_SHOWSELALWAYS);
    // The new value replaces the old one: LVS_SHOWSELALWAYS, set by the first call, must be gone
    // again.
    list.SetListCtrlStyle(SECLVS_FULLROWSELECT, FALSE);
    EXPECT_EQ(list.GetListCtrlStyle(), SECLVS_FULLROWSELECT);
    EXPECT_FALSE(list.GetStyle() & LVS_SHOWSELALWAYS);
}

TEST_F(SECListCtrlTest, RightPressRunsTheLeftSelection) {
    list.SetListCtrlStyle(0x2D00000);
    CRect row;
    ASSERT_TRUE(list.GetItemRect(2, &row, LVIR_BOUNDS));
    QWidget* rows = list.GetWidget()->findChild<QTreeView*>()->viewport();
    // With row.left at 0 this is x = 100, past the 80 pixels of the first column and inside
    // "Value". A press there selects the row only because the style set above includes full-row
    // selection. The viewport receives the mouse events, so the point is mapped to it.
    const QPoint at = rows->mapFrom(list.GetWidget(), QPoint(row.left + 100, row.CenterPoint().y));
    QTest::mouseClick(rows, Qt::RightButton, {}, at);
    // The search from -1 starts at the top, so getting 2 also shows that rows 0 and 1 are not
    // selected.
    EXPECT_EQ(list.GetNextItem(-1, LVNI_SELECTED), 2);
    EXPECT_EQ(list.GetNextItem(-1, LVNI_FOCUSED), 2);
    // Selected as by the left button; the right button's own click is not told.
    ASSERT_FALSE(parent.codes.empty());
    // A click notice sent after the selection change would be the last code instead.
    EXPECT_EQ(parent.codes.back(), LVN_ITEMCHANGED);
}

}  // namespace
