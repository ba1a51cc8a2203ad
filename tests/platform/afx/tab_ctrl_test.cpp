// CTabCtrl: items through the members and the TCM_* messages, and which changes of the
// selection the parent hears about (only the user's, and it may refuse them).

#include <gtest/gtest.h>

#include <QMouseEvent>
#include <QTabBar>
#include <vector>

#include "platform/afx/tab_ctrl.h"
#include "platform/gui_test_env.h"

namespace {

using corvane::test::ClickAt;
using corvane::test::GuiTest;

// The parent: records TCN_* codes and may refuse a change.
class TabParent : public CWnd {
public:
    std::vector<int> codes;
    bool refuse = false;

protected:
    BOOL OnNotify(WPARAM, LPARAM lParam, LRESULT* pResult) override {
        const auto* nm = reinterpret_cast<const NMHDR*>(lParam);
        const int code = static_cast<int>(nm->code);
        codes.push_back(code);
        *pResult = (code == TCN_SELCHANGING && refuse) ? 1 : 0;
        return TRUE;
    }
};

class TabCtrlTest : public GuiTest {
public:
    void SetUp() override {
        GuiTest::SetUp();
        ASSERT_TRUE(parent.CreateEx(0, nullptr, "Parent", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0,
                                    400, 200, nullptr, nullptr));
        ASSERT_TRUE(tabs.Create(WS_CHILD | WS_VISIBLE, CRect(0, 0, 400, 30), &parent, 1200));
        tabs.InsertItem(0, "One");
        tabs.InsertItem(TCIF_TEXT | TCIF_PARAM, 1, "Two", 0, 0x1234);
        tabs.InsertItem(2, "Three", 5);
    }
    void TearDown() override {
        parent.DestroyWindow();
        GuiTest::TearDown();
    }
    void Click(int index) {
        QTabBar* bar = qobject_cast<QTabBar*>(tabs.GetWidget());
        ClickAt(bar, bar->tabRect(index).center());
    }
    TabParent parent;
    CTabCtrl tabs;
};

TEST_F(TabCtrlTest, ItemsThroughMembersAndMessages) {
    EXPECT_EQ(tabs.SendMessage(TCM_GETITEMCOUNT), 3);
    char text[4] = {};
    TCITEM item{};
    item.mask = TCIF_TEXT | TCIF_PARAM | TCIF_IMAGE;
    item.pszText = text;
    item.cchTextMax = sizeof text;
    ASSERT_TRUE(tabs.SendMessage(TCM_GETITEM, 2, reinterpret_cast<LPARAM>(&item)));
    EXPECT_STREQ(text, "Thr");  // cut to the buffer, terminated
    EXPECT_EQ(item.iImage, 5);
    ASSERT_TRUE(tabs.GetItem(1, &item));
    EXPECT_EQ(item.lParam, 0x1234);

    TCITEM change{};
    change.mask = TCIF_PARAM;
    change.lParam = -7;
    ASSERT_TRUE(tabs.SendMessage(TCM_SETITEM, 0, reinterpret_cast<LPARAM>(&change)));
    item.mask = TCIF_PARAM | TCIF_TEXT;
    ASSERT_TRUE(tabs.GetItem(0, &item));
    EXPECT_EQ(item.lParam, -7);
    EXPECT_STREQ(text, "One");  // the text was not in the mask: kept

    EXPECT_FALSE(tabs.GetItem(3, &item));
    EXPECT_FALSE(tabs.DeleteItem(3));
    CRect first, second;
    ASSERT_TRUE(tabs.GetItemRect(0, &first));
    ASSERT_TRUE(tabs.SendMessage(TCM_GETITEMRECT, 1, reinterpret_cast<LPARAM>(&second)));
    EXPECT_LE(first.right, second.left);

    // AdjustRect: the display area lies inside the window rectangle, and back again.
    CRect rect(0, 0, 300, 200);
    tabs.AdjustRect(FALSE, &rect);
    EXPECT_GT(rect.top, 0);
    EXPECT_LT(rect.Width(), 300);
    tabs.AdjustRect(TRUE, &rect);
    EXPECT_EQ(rect, CRect(0, 0, 300, 200));
}

// The program's own changes are silent; the user's ask first and then tell.
TEST_F(TabCtrlTest, OnlyTheUsersChoiceIsNotified) {
    struct Step {
        const char* name;
        void (*act)(TabCtrlTest&);
        bool refuse;
        int selectedAfter;
        std::vector<int> codes;
    };
    const Step steps[] = {
        {"first item selected on insert", [](TabCtrlTest&) {}, false, 0, {}},
        {"SetCurSel", [](TabCtrlTest& t) { EXPECT_EQ(t.tabs.SetCurSel(2), 0); }, false, 2, {}},
        {"user click",
         [](TabCtrlTest& t) { t.Click(1); },
         false,
         1,
         {TCN_SELCHANGING, TCN_SELCHANGE}},
        {"refused click", [](TabCtrlTest& t) { t.Click(0); }, true, 1, {TCN_SELCHANGING}},
        {"item inserted before the selection",
         [](TabCtrlTest& t) { t.tabs.InsertItem(0, "Z"); },
         false,
         2,
         {}},
        {"selected item deleted", [](TabCtrlTest& t) { t.tabs.DeleteItem(2); }, false, -1, {}},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.name);
        parent.codes.clear();
        parent.refuse = s.refuse;
        s.act(*this);
        EXPECT_EQ(parent.codes, s.codes);
        EXPECT_EQ(tabs.GetCurSel(), s.selectedAfter);
        EXPECT_EQ(tabs.SendMessage(TCM_GETCURSEL), s.selectedAfter);
    }
}

}  // namespace
