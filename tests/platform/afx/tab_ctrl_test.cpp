// CTabCtrl: items through the members and the TCM_* messages, and which changes of the
// selection the parent hears about (only the user's, and it may refuse them).

#include <gtest/gtest.h>

#include <QMouseEvent>
#include <QTabBar>
#include <QTest>
#include <vector>

#include "platform/afx/dialog.h"
#include "platform/afx/image_list.h"
#include "platform/afx/tab_ctrl.h"
#include "platform/gui_test_env.h"
#include "platform/win32/resources.h"

namespace {

using corvane::test::ClickAt;
using corvane::test::GuiTest;

// The parent: records TCN_* codes and may refuse a change.
class TabParent : public CWnd {
public:
    std::vector<int> codes;
    std::vector<int> selectionSeen;  // the control's selection as each notification arrived
    bool refuse = false;

protected:
    BOOL OnNotify(WPARAM, LPARAM lParam, LRESULT* pResult) override {
        const auto* nm = reinterpret_cast<const NMHDR*>(lParam);
        const int code = static_cast<int>(nm->code);
        codes.push_back(code);
        selectionSeen.push_back(static_cast<int>(::SendMessage(nm->hwndFrom, TCM_GETCURSEL, 0, 0)));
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
    QTabBar* Bar() { return qobject_cast<QTabBar*>(tabs.GetWidget()); }
    void Click(int index) { ClickAt(Bar(), Bar()->tabRect(index).center()); }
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
        // Qt still shows a current tab (the one after the deleted); it is no selection.
        {"click on the tab Qt shows as current",
         [](TabCtrlTest& t) {
             EXPECT_EQ(t.Bar()->currentIndex(), 2);
             t.Click(2);
         },
         false,
         2,
         {TCN_SELCHANGING, TCN_SELCHANGE}},
        {"arrow key",
         [](TabCtrlTest& t) { QTest::keyClick(t.Bar(), Qt::Key_Left); },
         false,
         1,
         {TCN_SELCHANGING, TCN_SELCHANGE}},
        {"refused arrow key",
         [](TabCtrlTest& t) { QTest::keyClick(t.Bar(), Qt::Key_Left); },
         true,
         1,
         {TCN_SELCHANGING}},
        {"TCM_SETCURFOCUS picks as the user does",
         [](TabCtrlTest& t) { t.tabs.SetCurFocus(2); },
         false,
         2,
         {TCN_SELCHANGING, TCN_SELCHANGE}},
        {"SetCurSel out of range",
         [](TabCtrlTest& t) { EXPECT_EQ(t.tabs.SetCurSel(7), -1); },
         false,
         2,
         {}},
        {"DeleteAllItems", [](TabCtrlTest& t) { t.tabs.DeleteAllItems(); }, false, -1, {}},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.name);
        parent.codes.clear();
        parent.refuse = s.refuse;
        s.act(*this);
        EXPECT_EQ(parent.codes, s.codes);
        EXPECT_EQ(tabs.GetCurSel(), s.selectedAfter);
        EXPECT_EQ(tabs.SendMessage(TCM_GETCURSEL), s.selectedAfter);
        if (s.selectedAfter >= 0) {
            EXPECT_EQ(Bar()->currentIndex(), s.selectedAfter);  // Qt shows the selection
        }
    }
}

// While the parent decides on TCN_SELCHANGING the old tab is still the selection (property
// sheets hide the old page then); by TCN_SELCHANGE it is the new one.
TEST_F(TabCtrlTest, TheParentSeesTheOldSelectionWhileAsked) {
    Click(2);
    EXPECT_EQ(parent.codes, (std::vector<int>{TCN_SELCHANGING, TCN_SELCHANGE}));
    EXPECT_EQ(parent.selectionSeen, (std::vector<int>{0, 2}));
}

// A subclass that swallows the button press keeps the click from the control, as on Windows.
TEST_F(TabCtrlTest, ASubclassMayKeepTheClick) {
    class CNoClicks : public CTabCtrl {
    protected:
        LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override {
            if (message == WM_LBUTTONDOWN)
                return 0;
            return CTabCtrl::WindowProc(message, wParam, lParam);
        }
    } swallowing;
    ASSERT_TRUE(swallowing.SubclassWindow(tabs.GetSafeHwnd()));
    Click(1);
    EXPECT_TRUE(parent.codes.empty());
    EXPECT_EQ(swallowing.GetCurSel(), 0);
    swallowing.UnsubclassWindow();
}

constexpr UINT kTabDialog = 9801;
constexpr UINT kTabId = 1300;
const corvane::res::DialogItemTemplate kTabItems[] = {
    {WC_TABCONTROL, kTabId, "", 4, 4, 200, 80, WS_CHILD | WS_VISIBLE | TCS_FIXEDWIDTH, 0},
};
const corvane::res::DialogTemplate kTabTemplate{0, 0,      220,     100, WS_POPUP | WS_CAPTION,
                                                0, "Tabs", nullptr, 0,   kTabItems};

class CTabDialog : public CDialog {
public:
    CTabDialog() : CDialog(kTabDialog) {}
    std::vector<int> codes;
    BOOL OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* pResult) override {
        codes.push_back(static_cast<int>(reinterpret_cast<NMHDR*>(lParam)->code));
        return CDialog::OnNotify(wParam, lParam, pResult);
    }
};

// A tab control of a dialog template, worked through the wrapper cast from GetDlgItem: items,
// states, images of an image list, hit tests, fixed item sizes and the user's picks.
TEST_F(TabCtrlTest, TemplateControlThroughACastWrapper) {
    corvane::res::RegisterDialog(kTabDialog, &kTabTemplate);
    CTabDialog dialog;
    ASSERT_TRUE(dialog.Create(kTabDialog));
    dialog.ShowWindow(SW_SHOW);
    auto* tabs = static_cast<CTabCtrl*>(dialog.GetDlgItem(kTabId));
    ASSERT_NE(tabs, nullptr);
    auto* bar = qobject_cast<QTabBar*>(tabs->GetWidget());
    ASSERT_NE(bar, nullptr);

    CImageList images;
    ASSERT_TRUE(images.Create(16, 16, ILC_COLOR32, 3, 1));
    ASSERT_TRUE(images.SetImageCount(3));
    EXPECT_EQ(tabs->SetImageList(&images), nullptr);
    EXPECT_EQ(tabs->GetImageList()->GetSafeHandle(), images.GetSafeHandle());
    EXPECT_EQ(tabs->InsertItem(TCIF_TEXT | TCIF_IMAGE | TCIF_PARAM, 0, "Alpha", 0, 10), 0);
    EXPECT_EQ(tabs->InsertItem(TCIF_TEXT | TCIF_IMAGE | TCIF_PARAM, 9, "Beta", 2, 20), 1);
    EXPECT_EQ(tabs->InsertItem(1, "Gamma"), 1);  // between them, without an image
    EXPECT_EQ(tabs->GetItemCount(), 3);
    EXPECT_FALSE(bar->tabIcon(0).isNull());
    EXPECT_TRUE(bar->tabIcon(1).isNull());
    EXPECT_FALSE(bar->tabIcon(2).isNull());

    // Removing an image drops it from its item and renumbers the ones after it.
    tabs->RemoveImage(0);
    TCITEM item{};
    item.mask = TCIF_IMAGE | TCIF_PARAM;
    ASSERT_TRUE(tabs->GetItem(0, &item));
    EXPECT_EQ(item.iImage, -1);
    EXPECT_EQ(item.lParam, 10);
    EXPECT_TRUE(bar->tabIcon(0).isNull());
    ASSERT_TRUE(tabs->GetItem(2, &item));
    EXPECT_EQ(item.iImage, 1);
    EXPECT_EQ(item.lParam, 20);

    // States: only the masked bits change and are read.
    EXPECT_TRUE(tabs->SetItemState(1, TCIS_HIGHLIGHTED, TCIS_HIGHLIGHTED | TCIS_BUTTONPRESSED));
    EXPECT_EQ(tabs->GetItemState(1, TCIS_HIGHLIGHTED | TCIS_BUTTONPRESSED), TCIS_HIGHLIGHTED);
    EXPECT_TRUE(tabs->HighlightItem(1, FALSE));
    EXPECT_EQ(tabs->GetItemState(1, TCIS_HIGHLIGHTED), 0u);
    EXPECT_FALSE(tabs->HighlightItem(5));

    // Fixed-width items take the width asked for; hit tests find them.
    tabs->SetItemSize(CSize(70, 0));
    for (int i = 0; i < 3; ++i) {
        CRect rect;
        ASSERT_TRUE(tabs->GetItemRect(i, &rect));
        EXPECT_EQ(rect.Width(), 70) << i;
    }
    CRect second;
    ASSERT_TRUE(tabs->GetItemRect(1, &second));
    TCHITTESTINFO hit{{second.CenterPoint().x, second.CenterPoint().y}, 0};
    EXPECT_EQ(tabs->HitTest(&hit), 1);
    EXPECT_EQ(hit.flags, TCHT_ONITEMLABEL);
    hit.pt = POINT{second.left + 2000, second.top};
    EXPECT_EQ(tabs->HitTest(&hit), -1);
    EXPECT_EQ(hit.flags, TCHT_NOWHERE);
    EXPECT_EQ(tabs->GetRowCount(), 1);

    // The dialog hears of the user's pick, not of the program's.
    tabs->SetCurSel(1);
    EXPECT_TRUE(dialog.codes.empty());
    ClickAt(bar, bar->tabRect(2).center());
    EXPECT_EQ(dialog.codes, (std::vector<int>{TCN_SELCHANGING, TCN_SELCHANGE}));
    EXPECT_EQ(tabs->GetCurSel(), 2);
    EXPECT_EQ(tabs->GetCurFocus(), 2);
    tabs->SetImageList(nullptr);
    EXPECT_TRUE(bar->tabIcon(2).isNull());
    dialog.DestroyWindow();
}

}  // namespace
