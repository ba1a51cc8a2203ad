// Tab windows: tabs added by view class or as windows, activated by clicks and calls, enabled,
// inserted and removed, with the tab-activated notice (0x7E8) their parent receives.

#include <gtest/gtest.h>

#include <QApplication>
#include <QMouseEvent>
#include <QTabBar>
#include <QTabWidget>
#include <memory>
#include <vector>

#include "platform/afx/gdi_objects.h"
#include "platform/gui_test_env.h"
#include "platform/sec/sec_tab_wnd.h"
#include "sec_test_frame.h"

namespace {

using corvane::sectest::ColourView;
using corvane::test::ClickAt;
using corvane::test::GuiTest;

// The tab window's parent: records every tab-activated notice.
class TabHost : public CWnd {
public:
    struct Notice {
        int index;
        int previous;
        CWnd* window;
        bool operator==(const Notice&) const = default;
    };
    std::vector<Notice> notices;

protected:
    LRESULT OnTabActivated(WPARAM wParam, LPARAM lParam) {
        const auto* info = reinterpret_cast<const SECTabNotify*>(lParam);
        notices.push_back({static_cast<int>(wParam), info->nPrevTab, info->pWndNew});
        EXPECT_EQ(info->nNewTab, static_cast<int>(wParam));
        return 0;
    }
    DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(TabHost, CWnd)
ON_MESSAGE(TWM_TABACTIVATED, &TabHost::OnTabActivated)
END_MESSAGE_MAP()

class TabWindowTest : public GuiTest {
protected:
    void SetUp() override {
        GuiTest::SetUp();
        ASSERT_TRUE(host.CreateEx(0, nullptr, "Host", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 400,
                                  300, nullptr, nullptr));
    }
    void TearDown() override {
        host.DestroyWindow();
        GuiTest::TearDown();
    }
    static void ClickTab(SECTabWndBase& tabs, int index) {
        QTabBar* bar = tabs.GetTabWidget()->tabBar();
        ClickAt(bar, bar->tabRect(index).center());
    }
    TabHost host;
};

// Both looks run the same flow; the strip sits above the windows in the 3-D look and below
// them in the 2-D look.
TEST_F(TabWindowTest, TabsActivateAndTellTheParent) {
    struct Look {
        const char* name;
        std::unique_ptr<SECTabWndBase> (*make)();
        bool tabsOnTop;
    };
    const Look looks[] = {
        {"3-D", [] { return std::unique_ptr<SECTabWndBase>(new SEC3DTabWnd); }, true},
        {"2-D", [] { return std::unique_ptr<SECTabWndBase>(new SECTabWnd); }, false},
    };
    for (const Look& look : looks) {
        SCOPED_TRACE(look.name);
        host.notices.clear();
        std::unique_ptr<SECTabWndBase> tabs = look.make();
        ASSERT_TRUE(tabs->Create(&host, WS_CHILD | WS_VISIBLE | 0x20, AFX_IDW_PANE_FIRST));
        tabs->MoveWindow(0, 0, 400, 300);
        CWnd* actions = tabs->AddTab(RUNTIME_CLASS(ColourView), "Actions");
        CWnd* browser = tabs->AddTab(RUNTIME_CLASS(ColourView), "Browser");
        ASSERT_NE(actions, nullptr);
        ASSERT_NE(browser, nullptr);
        EXPECT_EQ(actions->GetParent(), tabs.get());
        EXPECT_NE(actions->GetDlgCtrlID(), browser->GetDlgCtrlID());
        CWnd notes;
        ASSERT_TRUE(
            notes.Create(nullptr, "Notes", WS_CHILD | WS_VISIBLE, CRect(0, 0, 10, 10), &host, 77));
        tabs->AddTab(&notes, "Notes");
        EXPECT_EQ(notes.GetParent(), tabs.get());
        ASSERT_EQ(tabs->GetTabCount(), 3);
        // The first tab became active as it came, with no tab active before; those behind it
        // are hidden, a window that came visible too.
        EXPECT_EQ(host.notices, (std::vector<TabHost::Notice>{{0, -1, actions}}));
        EXPECT_TRUE(actions->IsWindowVisible());
        EXPECT_FALSE(browser->IsWindowVisible());
        EXPECT_FALSE(notes.IsWindowVisible());
        host.notices.clear();
        QApplication::processEvents();

        CRect tabRect, viewRect;
        ASSERT_TRUE(tabs->GetTabRect(1, &tabRect));
        actions->GetWindowRect(&viewRect);
        tabs->ScreenToClient(&viewRect);
        if (look.tabsOnTop)
            EXPECT_LE(tabRect.bottom, viewRect.top);
        else
            EXPECT_GE(tabRect.top, viewRect.bottom);

        ClickTab(*tabs, 1);
        tabs->ActivateTab(&notes);
        tabs->ActivateTab(2);  // already active: no notice
        EXPECT_EQ(host.notices, (std::vector<TabHost::Notice>{{1, 0, browser}, {2, 1, &notes}}));
        EXPECT_EQ(tabs->GetActiveWnd(), &notes);
        EXPECT_TRUE(notes.IsWindowVisible());
        EXPECT_FALSE(actions->IsWindowVisible());
        host.notices.clear();

        // A disabled tab cannot be reached, by click or by call.
        tabs->EnableTab(actions, FALSE);
        ClickTab(*tabs, 0);
        tabs->ActivateTab(0);
        EXPECT_TRUE(host.notices.empty());
        int active = -1;
        EXPECT_TRUE(tabs->GetActiveTab(active));
        EXPECT_EQ(active, 2);
        tabs->EnableTab(0, TRUE);

        // A tab inserted before the active one moves it without a notice.
        CWnd extra;
        ASSERT_TRUE(extra.Create(nullptr, "Extra", WS_CHILD, CRect(0, 0, 10, 10), &host, 78));
        tabs->InsertTab(&extra, 0, "Extra");
        EXPECT_TRUE(host.notices.empty());
        EXPECT_FALSE(extra.IsWindowVisible());
        EXPECT_TRUE(tabs->GetActiveTab(active));
        EXPECT_EQ(active, 3);
        int found = -1;
        EXPECT_TRUE(tabs->FindTab(browser, found));
        EXPECT_EQ(found, 2);

        // Removing the active tab activates another with no previous tab; the window stays.
        tabs->RemoveTab(&notes);
        ASSERT_EQ(host.notices.size(), 1u);
        EXPECT_EQ(host.notices[0].previous, -1);
        EXPECT_EQ(host.notices[0].window, tabs->GetActiveWnd());
        EXPECT_TRUE(::IsWindow(notes.m_hWnd));
        EXPECT_FALSE(notes.IsWindowVisible());
        EXPECT_EQ(notes.GetParent(), tabs.get());
        EXPECT_FALSE(tabs->FindTab(&notes, found));
        EXPECT_EQ(tabs->GetTabCount(), 3);
        EXPECT_EQ(tabs->GetTabWnd(3), nullptr);
        EXPECT_STREQ(tabs->GetTabLabel(2).GetString(), "Browser");
        tabs->DestroyWindow();
    }
}

TEST_F(TabWindowTest, IconsAndFontsOfTheTabs) {
    SEC3DTabWnd tabs;
    ASSERT_TRUE(tabs.Create(&host));
    CWnd page;
    ASSERT_TRUE(page.Create(nullptr, "Page", WS_CHILD, CRect(0, 0, 10, 10), &host, 79));
    tabs.AddTab(&page, "Page");
    corvane::sectest::RegisterSecResources();
    tabs.SetTabIcon(0, corvane::sectest::IDI_SECTAB);
    QTabWidget* widget = tabs.GetTabWidget();
    EXPECT_FALSE(widget->tabIcon(0).isNull());
    EXPECT_EQ(widget->iconSize(), QSize(16, 16));
    tabs.SetTabIcon(0, static_cast<HICON>(nullptr));
    EXPECT_TRUE(widget->tabIcon(0).isNull());

    CFont inactive;
    ASSERT_TRUE(inactive.CreateFont(-11, 0, 0, 0, 400, 0, 0, 0, 0, 0, 0, 0, 0, "Courier New"));
    tabs.SetFontInactiveTab(&inactive);
    tabs.SetFontActiveTab(&inactive);
    EXPECT_EQ(tabs.GetFontInactiveTab(), &inactive);
    EXPECT_EQ(widget->tabBar()->font().pixelSize(), 11);
    tabs.DestroyWindow();
}

}  // namespace
