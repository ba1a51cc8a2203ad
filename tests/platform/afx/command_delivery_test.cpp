// Commands that destroy their own frame, chosen in the frame's menu, on its toolbar or by its
// accelerator: the window goes at once, its objects and Qt widgets once Qt's delivery of the
// click or key has returned.

#include <gtest/gtest.h>

#include <QAction>
#include <QKeyEvent>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QToolButton>
#include <QtTest/QTest>
#include <functional>

#include "platform/afx/edit_ctrl.h"
#include "platform/afx/frame_wnd.h"
#include "platform/afx/menu.h"
#include "platform/afx/tool_bar.h"
#include "platform/gui_test_env.h"
#include "platform/win32/keyboard.h"
#include "platform/win32/resources.h"

namespace command_delivery_test {
namespace {

using corvane::test::ClickAt;
using corvane::test::GuiTest;
using corvane::test::WaitFor;

constexpr UINT kFrameId = 7301;
constexpr UINT kCmdClose = 7302;
constexpr UINT kCmdOther = 7303;

const corvane::res::MenuItemTemplate kMenu[] = {
    {0, MF_POPUP, 0, "&File"},
    {1, MF_STRING, kCmdOther, "&Other"},
    {1, MF_STRING, kCmdClose, "&Close Frame\tCtrl+W"},
};

const ACCEL kAccelerators[] = {
    {FVIRTKEY | FCONTROL, 'W', kCmdClose},
};

const corvane::res::StringEntry kStrings[] = {
    {kFrameId, "Closing Frame"},
};

bool g_frameAlive = false;

class CClosingFrame : public CFrameWnd {
public:
    CToolBar bar;
    CClosingFrame() { g_frameAlive = true; }
    ~CClosingFrame() override { g_frameAlive = false; }

protected:
    void OnClose() { DestroyWindow(); }
    void OnOther() {}
    DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(CClosingFrame, CFrameWnd)
ON_COMMAND(kCmdClose, &CClosingFrame::OnClose)
ON_COMMAND(kCmdOther, &CClosingFrame::OnOther)
END_MESSAGE_MAP()

class CommandDeliveryTest : public GuiTest {
protected:
    void SetUp() override {
        GuiTest::SetUp();
        corvane::res::RegisterStrings(kStrings);
        corvane::res::RegisterMenu(kFrameId, kMenu);
        corvane::res::RegisterAccelerators(kFrameId, kAccelerators);
    }
    void TearDown() override {
        if (frame_ != nullptr && g_frameAlive && ::IsWindow(frame_->GetSafeHwnd()))
            frame_->DestroyWindow();
        corvane::win::PumpMessages();
        GuiTest::TearDown();
    }

    CClosingFrame* MakeFrame() {
        frame_ = new CClosingFrame;  // deletes itself when destroyed
        EXPECT_TRUE(frame_->LoadFrame(kFrameId, WS_OVERLAPPEDWINDOW));
        static const UINT buttons[] = {kCmdOther, kCmdClose};
        EXPECT_TRUE(frame_->bar.CreateEx(frame_, TBSTYLE_FLAT, WS_CHILD | WS_VISIBLE | CBRS_TOP));
        EXPECT_TRUE(frame_->bar.SetButtons(buttons, 2));
        frame_->ShowWindow(SW_SHOW);
        corvane::win::PumpMessages();
        return frame_;
    }

    CClosingFrame* frame_ = nullptr;
};

// The File popup open under the menu bar, as a click on its title leaves it.
QMenu* OpenFileMenu(CFrameWnd* frame) {
    QMenuBar* menuBar = frame->GetMainWindow()->menuBar();
    QAction* title = menuBar->actions().value(0);
    if (title == nullptr || title->menu() == nullptr)
        return nullptr;
    ClickAt(menuBar, menuBar->actionGeometry(title).center());
    QMenu* menu = title->menu();
    return WaitFor([menu] { return menu->isVisible(); }) ? menu : nullptr;
}

TEST_F(CommandDeliveryTest, AFrameClosedByItsOwnCommandGoesAfterTheWidgetDeliveredTheChoice) {
    struct Case {
        const char* name;
        // Chooses the closing command; true when the widget's own listeners of the choice,
        // connected after the frame's, heard of it.
        std::function<bool(CClosingFrame*)> choose;
    };
    const Case cases[] = {
        {"menu item",
         [](CClosingFrame* frame) {
             QMenu* menu = OpenFileMenu(frame);
             if (menu == nullptr)
                 return false;
             QAction* item = menu->actions().value(1);
             bool heard = false;
             QObject::connect(menu, &QMenu::triggered, [&heard](QAction*) { heard = true; });
             ClickAt(menu, menu->actionGeometry(item).center());
             return heard;
         }},
        {"tool button",
         [](CClosingFrame* frame) {
             QToolButton* button = frame->bar.ButtonWidget(1);
             bool heard = false;
             QObject::connect(button, &QToolButton::clicked, [&heard] { heard = true; });
             ClickAt(button, button->rect().center());
             return heard;
         }},
        {"accelerator",
         [](CClosingFrame* frame) {
             QWidget* client = frame->GetClientWidget();
             QKeyEvent ctrlW(QEvent::KeyPress, Qt::Key_W, Qt::ControlModifier, QString(QChar(23)));
             QCoreApplication::sendEvent(client, &ctrlW);
             return true;
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CClosingFrame* frame = MakeFrame();
        const HWND hwnd = frame->GetSafeHwnd();
        EXPECT_TRUE(c.choose(frame));
        // The window went with the command; its object waits for the event loop.
        EXPECT_FALSE(::IsWindow(hwnd));
        corvane::win::PumpMessages();
        EXPECT_FALSE(g_frameAlive);
        frame_ = nullptr;
    }
}

// As on Windows, a click on a bar of a frame takes no focus: the window that had it keeps it,
// and the command of the button the click chose reaches the frame's updates and handlers with
// that window as the focus.
TEST_F(CommandDeliveryTest, AClickOnTheToolbarLeavesTheFocusWhereItWas) {
    CClosingFrame* frame = MakeFrame();
    QWidget* top = frame->GetWidget()->window();
    top->activateWindow();
    QApplication::setActiveWindow(top);
    CEdit edit;
    ASSERT_TRUE(edit.Create(WS_CHILD | WS_VISIBLE | WS_TABSTOP, CRect(0, 40, 120, 60), frame,
                            7304));
    edit.SetFocus();
    corvane::win::PumpMessages();
    ASSERT_EQ(CWnd::GetFocus(), &edit);
    QToolButton* button = frame->bar.ButtonWidget(0);
    ASSERT_NE(button, nullptr);
    // A click as the window system delivers it (a spontaneous event), which Qt would answer by
    // focusing the first window up the parents that takes the focus from a click.
    QTest::mouseClick(button, Qt::LeftButton, Qt::NoModifier, button->rect().center());
    corvane::win::PumpMessages();
    EXPECT_EQ(CWnd::GetFocus(), &edit);
    EXPECT_EQ(QApplication::focusWidget(), edit.GetWidget());
    edit.DestroyWindow();
}

}  // namespace
}  // namespace command_delivery_test
