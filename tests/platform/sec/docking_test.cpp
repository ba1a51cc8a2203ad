// Docking bars: docked on a side, floated in the toolkit's mini frame, hidden and shown, docked
// again; the sides a frame and a bar allow.

#include <gtest/gtest.h>

#include <QApplication>
#include <QDockWidget>
#include <QMainWindow>
#include <QMdiArea>

#include "platform/gui_test_env.h"
#include "platform/sec/sec_control_bar.h"
#include "platform/sec/sec_frame_wnd.h"
#include "sec_test_frame.h"

// The definitions of the toolkit tests' shared frame (sec_test_frame.h).
namespace corvane::sectest {
IMPLEMENT_DYNCREATE(ColourView, CView)

BEGIN_MESSAGE_MAP(CommandFrame, SECFrameWnd)
ON_COMMAND_RANGE(ID_TOOL_OPEN, ID_TOOL_BOLD, &CommandFrame::OnTool)
ON_UPDATE_COMMAND_UI(ID_TOOL_SAVE, &CommandFrame::OnUpdateSave)
ON_MESSAGE(WM_SETMESSAGESTRING, &CommandFrame::OnSetMessageString)
END_MESSAGE_MAP()
}  // namespace corvane::sectest

namespace {

using corvane::sectest::SecTestFrame;
using corvane::test::GuiTest;

class DockingTest : public GuiTest {};

// The studio's workspace bar: docked right, floated, hidden, shown and docked back. While it
// floats its parent is the mini frame (what the property window looks for), the frame still
// finds it by id, and the mini frame's caption follows its window text.
TEST_F(DockingTest, BarFloatsInAMiniFrameAndDocksBack) {
    auto* frame = new SecTestFrame;
    ASSERT_TRUE(frame->Build());
    QApplication::processEvents();
    SECControlBar& bar = frame->workspace;
    QMainWindow* window = frame->GetMainWindow();

    EXPECT_EQ(frame->GetBarDockSide(&bar), AFX_IDW_DOCKBAR_RIGHT);
    EXPECT_EQ(window->dockWidgetArea(frame->GetDockWidget(&bar)), Qt::RightDockWidgetArea);
    EXPECT_EQ(frame->GetDockWidget(&bar)->width(), 180);
    EXPECT_EQ(bar.GetParent(), frame);
    EXPECT_EQ(bar.GetParentFrame(), frame);
    EXPECT_FALSE(bar.IsFloating());

    frame->FloatControlBar(&bar, CPoint(120, 80), CBRS_ALIGN_TOP);
    CMiniDockFrameWnd* mini = frame->GetFloatingFrame(&bar);
    ASSERT_NE(mini, nullptr);
    const HWND miniHandle = mini->m_hWnd;
    EXPECT_TRUE(mini->IsKindOf(RUNTIME_CLASS(SECMiniDockFrameWnd)));
    EXPECT_TRUE(bar.IsFloating());
    EXPECT_EQ(bar.GetParent(), mini);
    EXPECT_EQ(bar.GetParentFrame(), mini);
    EXPECT_EQ(frame->GetBarDockSide(&bar), 0u);
    EXPECT_EQ(frame->GetControlBar(corvane::sectest::ID_BAR_WORKSPACE), &bar);
    CString caption;
    mini->GetWindowText(caption);
    EXPECT_STREQ(caption.GetString(), "Workspace");
    mini->SetWindowText("Renamed");
    EXPECT_EQ(frame->GetDockWidget(&bar)->windowTitle(), QString("Renamed"));
    EXPECT_TRUE(bar.IsWindowVisible());

    frame->ShowControlBar(&bar, FALSE, FALSE);
    EXPECT_FALSE(bar.IsWindowVisible());
    frame->ShowControlBar(&bar, TRUE, TRUE);
    EXPECT_TRUE(bar.IsWindowVisible());
    EXPECT_TRUE(bar.IsFloating());

    ASSERT_TRUE(frame->DockControlBar(&bar, AFX_IDW_DOCKBAR_RIGHT));
    EXPECT_FALSE(bar.IsFloating());
    EXPECT_FALSE(::IsWindow(miniHandle));
    EXPECT_EQ(bar.GetParent(), frame);
    EXPECT_TRUE(bar.IsWindowVisible());
    // The views of the tab window inside went along unharmed.
    EXPECT_EQ(frame->tabs.GetTabCount(), 2);
    EXPECT_TRUE(::IsWindow(frame->tabs.GetTabWnd(1)->m_hWnd));

    EXPECT_TRUE(frame->DestroyWindow());
}

// The standard bar context menu's commands reach the bar: "Hide" hides it through its frame
// (the frame's state, not just the widget), "Allow Docking" is checked while any side is allowed
// and, switched off, floats the bar; switched on again, the bar may dock back.
TEST_F(DockingTest, StandardContextMenuCommandsActOnTheBar) {
    auto* frame = new SecTestFrame;
    ASSERT_TRUE(frame->Build());
    QApplication::processEvents();
    SECControlBar& bar = frame->workspace;
    bar.m_dwDockStyle = CBRS_ALIGN_ANY;

    struct Probe : CCmdUI {
        int checked = -1;
        void SetCheck(int nCheck) override { checked = nCheck; }
    } probe;
    probe.m_nID = SECControlBar::kCommandAllowDocking;
    ASSERT_TRUE(bar.OnCmdMsg(probe.m_nID, CN_UPDATE_COMMAND_UI, &probe, nullptr));
    EXPECT_EQ(probe.checked, 1);

    bar.SendMessage(WM_COMMAND, SECControlBar::kCommandAllowDocking, 0);
    EXPECT_EQ(bar.m_dwDockStyle & CBRS_ALIGN_ANY, 0u);
    EXPECT_TRUE(bar.IsFloating());
    ASSERT_TRUE(bar.OnCmdMsg(probe.m_nID, CN_UPDATE_COMMAND_UI, &probe, nullptr));
    EXPECT_EQ(probe.checked, 0);

    bar.SendMessage(WM_COMMAND, SECControlBar::kCommandAllowDocking, 0);
    EXPECT_EQ(bar.m_dwDockStyle & CBRS_ALIGN_ANY, CBRS_ALIGN_ANY);
    ASSERT_TRUE(frame->DockControlBar(&bar, AFX_IDW_DOCKBAR_RIGHT));
    EXPECT_FALSE(bar.IsFloating());

    bar.SendMessage(WM_COMMAND, SECControlBar::kCommandHide, 0);
    EXPECT_FALSE(bar.IsWindowVisible());
    EXPECT_TRUE(frame->DestroyWindow());
}

// A floating bar belongs to the frame: destroying the frame destroys it and its mini frame.
TEST_F(DockingTest, FloatingBarGoesWithItsFrame) {
    auto* frame = new SecTestFrame;
    ASSERT_TRUE(frame->Build());
    const HWND bar = frame->properties.m_hWnd;
    CMiniDockFrameWnd* mini = frame->GetFloatingFrame(&frame->properties);
    ASSERT_NE(mini, nullptr);
    const HWND miniHandle = mini->m_hWnd;
    EXPECT_TRUE(frame->DestroyWindow());
    EXPECT_FALSE(::IsWindow(bar));
    EXPECT_FALSE(::IsWindow(miniHandle));
}

// Where DockControlBar puts a bar: on the side asked for when both the frame and the bar allow
// it, on the first allowed side (top, bottom, left, right) for side 0, nowhere otherwise.
TEST_F(DockingTest, SidesFollowTheFrameAndTheBar) {
    struct Case {
        const char* name;
        DWORD frameSides;
        DWORD barSides;
        UINT asked;
        UINT expected;  // 0: refused
    };
    const Case cases[] = {
        {"allowed side", CBRS_ALIGN_ANY, CBRS_ALIGN_ANY, AFX_IDW_DOCKBAR_LEFT,
         AFX_IDW_DOCKBAR_LEFT},
        {"first allowed side", CBRS_ALIGN_LEFT | CBRS_ALIGN_RIGHT, CBRS_ALIGN_ANY, 0,
         AFX_IDW_DOCKBAR_LEFT},
        {"bar narrows the sides", CBRS_ALIGN_ANY, CBRS_ALIGN_BOTTOM | CBRS_ALIGN_RIGHT, 0,
         AFX_IDW_DOCKBAR_BOTTOM},
        {"frame refuses the side", CBRS_ALIGN_LEFT, CBRS_ALIGN_ANY, AFX_IDW_DOCKBAR_TOP, 0},
        {"bar refuses the side", CBRS_ALIGN_ANY, CBRS_ALIGN_LEFT, AFX_IDW_DOCKBAR_RIGHT, 0},
        {"floating-only bar", CBRS_ALIGN_ANY, 0, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto* frame = new SECFrameWnd;
        ASSERT_TRUE(frame->Create(nullptr, "Frame"));
        frame->EnableDocking(c.frameSides);
        SECControlBar bar;
        ASSERT_TRUE(bar.Create(frame, "Bar", WS_CHILD | WS_VISIBLE, 0, 0xE900 + 40));
        bar.EnableDocking(c.barSides);
        EXPECT_EQ(frame->DockControlBar(&bar, c.asked) != FALSE, c.expected != 0);
        EXPECT_EQ(frame->GetBarDockSide(&bar), c.expected);
        EXPECT_TRUE(frame->DestroyWindow());
    }
}

// The MDI frame docks around its MDI client, which stays the client area however the bars move.
TEST_F(DockingTest, MdiFrameDocksAroundItsClient) {
    corvane::sectest::RegisterSecResources();
    auto* frame = new SECMDIFrameWnd;
    ASSERT_TRUE(frame->LoadFrame(corvane::sectest::IDR_SECFRAME));
    frame->EnableDocking(CBRS_ALIGN_ANY);
    SECControlBar bar;
    ASSERT_TRUE(bar.Create(frame, "Workspace", WS_CHILD | WS_VISIBLE, 0, 0xE900 + 60));
    bar.EnableDocking(CBRS_ALIGN_ANY);
    frame->DockControlBarEx(&bar, AFX_IDW_DOCKBAR_RIGHT, 0, 0, 0.95f, 180);
    frame->FloatControlBar(&bar, CPoint(10, 10));
    EXPECT_TRUE(bar.GetParent()->IsKindOf(RUNTIME_CLASS(SECMiniDockFrameWnd)));
    ASSERT_TRUE(frame->DockControlBar(&bar, AFX_IDW_DOCKBAR_BOTTOM));
    EXPECT_EQ(frame->GetBarDockSide(&bar), AFX_IDW_DOCKBAR_BOTTOM);
    EXPECT_EQ(frame->GetMainWindow()->centralWidget(), frame->GetMdiArea());
    EXPECT_TRUE(frame->DestroyWindow());
}

// Two bars in one column of a side share its length; a second column sits beside the first.
TEST_F(DockingTest, ColumnsAndRowsOfASide) {
    auto* frame = new SECFrameWnd;
    ASSERT_TRUE(frame->Create(nullptr, "Frame", WS_OVERLAPPEDWINDOW, CRect(0, 0, 800, 600)));
    CWnd client;
    ASSERT_TRUE(client.Create(nullptr, "Client", WS_CHILD | WS_VISIBLE, CRect(0, 0, 0, 0), frame,
                              AFX_IDW_PANE_FIRST));
    frame->RecalcLayout();
    frame->EnableDocking(CBRS_ALIGN_ANY);
    SECControlBar first, second, third;
    const struct {
        SECControlBar* bar;
        int col;
        int row;
    } placements[] = {{&first, 0, 0}, {&second, 0, 1}, {&third, 1, 0}};
    UINT id = 0xE900 + 50;
    for (const auto& p : placements) {
        ASSERT_TRUE(p.bar->Create(frame, "Bar", WS_CHILD | WS_VISIBLE, 0, ++id));
        p.bar->EnableDocking(CBRS_ALIGN_ANY);
        frame->DockControlBarEx(p.bar, AFX_IDW_DOCKBAR_LEFT, p.col, p.row, 0.5f, 120);
    }
    frame->ShowWindow(SW_SHOW);
    QApplication::processEvents();
    const QRect a = frame->GetDockWidget(&first)->geometry();
    const QRect b = frame->GetDockWidget(&second)->geometry();
    const QRect c = frame->GetDockWidget(&third)->geometry();
    EXPECT_EQ(a.left(), b.left());  // same column, one above the other
    EXPECT_LT(a.bottom(), b.top());
    EXPECT_GT(c.left(), a.right());  // the next column
    for (SECControlBar* bar : {&first, &second, &third})
        EXPECT_EQ(frame->GetBarDockSide(bar), AFX_IDW_DOCKBAR_LEFT);
    EXPECT_TRUE(frame->DestroyWindow());
}

}  // namespace
