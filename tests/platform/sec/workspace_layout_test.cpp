// The workspace manager and the whole frame flow: a frame with a menu, two toolbars, a docking
// bar with a tab window, a floating bar and a floating dialog bar is rearranged, its layout saved
// under a login name, the frame closed, a second frame made, the layout opened, and the second
// frame shows the same bars in the same places, sizes and visibility, also in a screenshot.

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <QApplication>
#include <QDockWidget>
#include <QMainWindow>
#include <QMouseEvent>
#include <QTabBar>
#include <QTabWidget>
#include <QToolBar>

#include "platform/gui_test_env.h"
#include "platform/registry/locations.h"
#include "platform/sec/sec_workspace_manager.h"
#include "sec_test_frame.h"
#include "support/corvane_home.h"

namespace {

using namespace corvane::sectest;
using corvane::test::GuiTest;

bool FileExists(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0;
}

// The point of a widget's centre in the frame's screenshot.
QPoint CentreIn(QWidget* widget, QWidget* frame) {
    return widget->mapTo(frame, widget->rect().center());
}

class WorkspaceLayoutTest : public GuiTest {};

TEST_F(WorkspaceLayoutTest, LayoutComesBackInASecondFrame) {
    const char* login = "tester";
    SECWorkspaceManager workspaces;
    ASSERT_FALSE(workspaces.WorkspaceExists(login));

    // First run: the user works with the bars, then closes the program.
    auto* first = new SecTestFrame;
    ASSERT_TRUE(first->Build());
    workspaces.SetFrameWnd(first);
    QTabBar* tabBar = first->tabs.GetTabWidget()->tabBar();
    const QPoint browserTab = tabBar->tabRect(1).center();
    QMouseEvent press(QEvent::MouseButtonPress, QPointF(browserTab),
                      tabBar->mapToGlobal(QPointF(browserTab)), Qt::LeftButton, Qt::LeftButton,
                      Qt::NoModifier);
    QCoreApplication::sendEvent(tabBar, &press);
    EXPECT_EQ(first->tabs.GetActiveWnd(), first->tabs.GetTabWnd(1));

    first->FloatControlBar(&first->workspace, CPoint(40, 40));
    first->ShowControlBar(&first->workspace, FALSE, FALSE);
    first->ShowControlBar(&first->workspace, TRUE, FALSE);
    first->DockControlBarEx(&first->workspace, AFX_IDW_DOCKBAR_LEFT, 0, 0, 1.0f, 220);
    first->ShowControlBar(first->manager.GetToolBar(ID_BAR_FORMAT), FALSE, FALSE);
    first->properties.m_nStateFlags &= ~SECControlBar::tempHide;
    first->ShowControlBar(&first->properties, TRUE, FALSE);
    first->GetDockWidget(&first->properties)->move(300, 200);
    QApplication::processEvents();
    const int width = first->GetDockWidget(&first->workspace)->width();
    EXPECT_EQ(width, 220);
    ASSERT_TRUE(workspaces.SaveWorkspace(login));
    EXPECT_TRUE(FileExists(SECWorkspaceManager::WorkspaceFile(login)));
    EXPECT_TRUE(first->DestroyWindow());

    // Second run: the frame comes up with its own defaults, then opens the user's layout.
    auto* second = new SecTestFrame;
    ASSERT_TRUE(second->Build());
    workspaces.SetFrameWnd(second);
    EXPECT_EQ(second->GetBarDockSide(&second->workspace), AFX_IDW_DOCKBAR_RIGHT);
    EXPECT_FALSE(second->properties.IsWindowVisible());
    ASSERT_TRUE(workspaces.WorkspaceExists(login));
    ASSERT_TRUE(workspaces.OpenWorkspace(login));
    QApplication::processEvents();
    EXPECT_STREQ(workspaces.GetCurrentWorkspace().GetString(), login);

    EXPECT_EQ(second->GetBarDockSide(&second->workspace), AFX_IDW_DOCKBAR_LEFT);
    EXPECT_EQ(second->GetDockWidget(&second->workspace)->width(), width);
    EXPECT_TRUE(second->workspace.IsWindowVisible());
    SECCustomToolBar* standard = second->manager.GetToolBar(ID_BAR_STANDARD);
    SECCustomToolBar* format = second->manager.GetToolBar(ID_BAR_FORMAT);
    EXPECT_TRUE(standard->IsWindowVisible());
    EXPECT_FALSE(format->IsWindowVisible());
    EXPECT_TRUE(second->properties.IsWindowVisible());
    EXPECT_TRUE(second->properties.IsFloating());
    CMiniDockFrameWnd* mini = second->GetFloatingFrame(&second->properties);
    ASSERT_NE(mini, nullptr);
    EXPECT_TRUE(mini->IsKindOf(RUNTIME_CLASS(SECMiniDockFrameWnd)));
    EXPECT_EQ(second->properties.GetParent(), mini);
    EXPECT_EQ(second->GetDockWidget(&second->properties)->pos(), QPoint(300, 200));
    EXPECT_EQ(second->properties.GetWidget()->size(), QSize(150, 90));
    EXPECT_TRUE(second->dialogBar.IsFloating());
    EXPECT_TRUE(second->dialogBar.IsWindowVisible());
    EXPECT_NE(second->GetFloatingFrame(&second->dialogBar), nullptr);
    EXPECT_NE(second->dialogBar.GetDlgItem(1002), nullptr);

    // The screenshot shows the workspace bar on the left in its colour and the standard
    // toolbar's first picture; the hidden toolbar's pictures appear nowhere.
    QWidget* frameWidget = second->GetWidget();
    const QImage shot = frameWidget->grab().toImage();
    const QPoint bar = CentreIn(second->workspace.GetWidget(), frameWidget);
    EXPECT_LT(bar.x(), shot.width() / 2);
    EXPECT_EQ(shot.pixelColor(bar), kWorkspaceColour);
    QWidget* openButton = qobject_cast<QToolBar*>(standard->GetWidget())
                              ->widgetForAction(standard->GetButtonAction(0));
    EXPECT_EQ(shot.pixelColor(CentreIn(openButton, frameWidget)), kButtonColours[0]);
    bool hiddenPictureSeen = false;
    for (int y = 0; y < shot.height(); ++y) {
        for (int x = 0; x < shot.width(); ++x)
            hiddenPictureSeen |= shot.pixelColor(x, y) == kButtonColours[3];
    }
    EXPECT_FALSE(hiddenPictureSeen);
    // The floating bar is a window of its own.
    const QImage floating = second->GetDockWidget(&second->properties)->grab().toImage();
    EXPECT_EQ(floating.pixelColor(CentreIn(second->properties.GetWidget(),
                                           second->GetDockWidget(&second->properties))),
              kPropertiesColour);
    EXPECT_TRUE(second->DestroyWindow());
}

// Adding makes an empty layout that opens without changing anything; a damaged file is
// refused and leaves the bars where they are.
TEST_F(WorkspaceLayoutTest, EmptyAndDamagedLayouts) {
    auto* frame = new SecTestFrame;
    ASSERT_TRUE(frame->Build());
    SECWorkspaceManager workspaces;
    workspaces.SetFrameWnd(frame);
    EXPECT_TRUE(workspaces.AddWorkspace("fresh"));
    EXPECT_FALSE(workspaces.AddWorkspace("fresh"));
    EXPECT_TRUE(workspaces.OpenWorkspace("fresh"));
    EXPECT_EQ(frame->GetBarDockSide(&frame->workspace), AFX_IDW_DOCKBAR_RIGHT);
    EXPECT_FALSE(workspaces.OpenWorkspace("nobody"));

    struct Damage {
        const char* name;
        std::string bytes;
    };
    const Damage damages[] = {
        {"empty file", ""},
        {"other header", "Something else\n"},
        {"header and junk", std::string("CorvaneWorkspace 1\n") + "\x01\x02junk"},
    };
    for (const Damage& d : damages) {
        SCOPED_TRACE(d.name);
        ASSERT_TRUE(
            corvane::test::WriteFile(SECWorkspaceManager::WorkspaceFile("broken"), d.bytes));
        EXPECT_FALSE(workspaces.OpenWorkspace("broken"));
        EXPECT_EQ(frame->GetBarDockSide(&frame->workspace), AFX_IDW_DOCKBAR_RIGHT);
        EXPECT_TRUE(frame->workspace.IsWindowVisible());
    }
    EXPECT_STREQ(workspaces.GetCurrentWorkspace().GetString(), "fresh");
    EXPECT_TRUE(frame->DestroyWindow());
}

// Login names become file names inside the layout folder: distinct names stay distinct and
// none reaches outside the folder.
TEST_F(WorkspaceLayoutTest, LayoutFileNames) {
    const std::string folder = corvane::ConfigDir() + "/workspaces/";
    const struct {
        const char* name;
        const char* file;
    } cases[] = {
        {"jdoe", "jdoe.layout"},
        {"j.doe", "j%2Edoe.layout"},
        {"j%2Edoe", "j%252Edoe.layout"},
        {"../../etc/passwd", "%2E%2E%2F%2E%2E%2Fetc%2Fpasswd.layout"},
        {"D\xE9sir\xE9"
         "e",
         "D%E9sir%E9e.layout"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(SECWorkspaceManager::WorkspaceFile(c.name), folder + c.file);
    }
    EXPECT_EQ(SECWorkspaceManager::WorkspaceFile(""), "");
    SECWorkspaceManager workspaces;
    EXPECT_FALSE(workspaces.AddWorkspace(""));
    EXPECT_FALSE(workspaces.SaveWorkspace("nobody's frame"));
}

}  // namespace
