// The drag threshold, and DragDetect deciding on mouse input sent while it waits.

#include "platform/win32/drag.h"

#include <gtest/gtest.h>

#include <QKeyEvent>
#include <QMouseEvent>
#include <QTest>
#include <QTimer>
#include <functional>

#include "platform/afx/wnd.h"
#include "platform/gui_test_env.h"
#include "platform/win32/keyboard.h"
#include "platform/win32/messages.h"
#include "platform/win32/system_metrics.h"

namespace {

using corvane::test::GuiTest;

using DragDistanceTest = GuiTest;

TEST_F(DragDistanceTest, BeyondIsOutsideTheRectangleCentredOnThePress) {
    const int halfX = GetSystemMetrics(SM_CXDRAG) / 2;
    const int halfY = GetSystemMetrics(SM_CYDRAG) / 2;
    // With a half of 0 the case {halfX, 0} would be the same as {0, 0} and would no longer test
    // the edge.
    ASSERT_GT(halfX, 0);
    const POINT start{100, 50};
    struct Case {
        int dx;
        int dy;
        bool beyond;
    };
    // The edge itself still counts as inside, and leaving on one axis is enough. With halfX 2 the
    // press at x 100 keeps 98 to 102 inside, while 97 and 103 are beyond. The corner {halfX,
    // halfY} is inside too, so the area is a rectangle and not a circle.
    const Case cases[] = {
        {0, 0, false},         {halfX, 0, false},     {-halfX, 0, false},
        {halfX + 1, 0, true},  {-halfX - 1, 0, true}, {0, halfY, false},
        {0, -halfY - 1, true}, {halfX, halfY, false}, {halfX + 1, -halfY - 1, true},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(corvane::win::BeyondDragDistance(start, POINT{start.x + c.dx, start.y + c.dy}),
                  c.beyond)
            << c.dx << "," << c.dy;
    }
}

class DragDetectTest : public GuiTest {
protected:
    // Leaves the left button held down on the client area, the state each test starts from.
    void SetUp() override {
        GuiTest::SetUp();
        ASSERT_TRUE(window_.CreateEx(0, nullptr, "Drag", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0,
                                     200, 150, nullptr, nullptr));
        client_ = window_.GetClientWidget();
        // The press that starts it all, as the user makes it.
        QTest::mousePress(client_, Qt::LeftButton, Qt::NoModifier, press_);
        corvane::win::PumpMessages();
        // GetKeyState is negative while the key is down, because the down state is its high bit.
        ASSERT_LT(GetKeyState(VK_LBUTTON), 0);
    }
    // The key state is set without reference to a window, so it is cleared here to keep a held
    // button out of the next test. A test may already have destroyed the window, hence the check.
    void TearDown() override {
        corvane::win::SetKeyDown(VK_LBUTTON, false);
        if (::IsWindow(window_.m_hWnd))
            window_.DestroyWindow();
        GuiTest::TearDown();
    }

    POINT PressOnScreen() const {
        const QPoint global = client_->mapToGlobal(press_);
        return POINT{global.x(), global.y()};
    }
    // A move has no button that caused it, so the held left button appears only in the set of
    // pressed buttons. sendEvent delivers before it returns, so successive calls arrive in order.
    void Move(QPoint to) {
        QMouseEvent move(QEvent::MouseMove, QPointF(to), client_->mapToGlobal(QPointF(to)),
                         Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(client_, &move);
    }
    // Runs the input from a timer, once DragDetect waits.
    void Later(std::function<void()> input) { QTimer::singleShot(10, client_, std::move(input)); }

    CWnd window_;
    // Also the context object of the timers in Later: input still pending when this widget is
    // destroyed never runs.
    QWidget* client_ = nullptr;
    const QPoint press_{60, 40};
};

TEST_F(DragDetectTest, LeavingTheRectangleIsADrag) {
    const int half = GetSystemMetrics(SM_CXDRAG) / 2;
    corvane::win::MessageSpy spy(window_.m_hWnd);
    // Queued before the call, since DragDetect does not return until some input decides it.
    Later([this, half] {
        Move(press_ + QPoint(half, 0));  // still inside
        Move(press_ + QPoint(half + 1, 0));
    });
    EXPECT_TRUE(DragDetect(window_.m_hWnd, PressOnScreen()));
    // It had the capture while it waited, and gave it back.
    EXPECT_EQ(GetCapture(), nullptr);
    // The moves it decided on were its own.
    EXPECT_EQ(spy.Count(WM_MOUSEMOVE), 0);
}

TEST_F(DragDetectTest, ReleasingOrEscapeInsideTheRectangleIsNoDrag) {
    Later([this] {
        Move(press_ + QPoint(1, 1));
        QTest::mouseRelease(client_, Qt::LeftButton, Qt::NoModifier, press_ + QPoint(1, 1));
    });
    EXPECT_FALSE(DragDetect(window_.m_hWnd, PressOnScreen()));
    EXPECT_GE(GetKeyState(VK_LBUTTON), 0);
    EXPECT_EQ(GetCapture(), nullptr);

    // The release above ended the first press, so Escape needs a new one. Its button stays down
    // until TearDown.
    QTest::mousePress(client_, Qt::LeftButton, Qt::NoModifier, press_);
    Later([this] { QTest::keyClick(client_, Qt::Key_Escape); });
    EXPECT_FALSE(DragDetect(window_.m_hWnd, PressOnScreen()));
    EXPECT_EQ(GetCapture(), nullptr);
}

TEST_F(DragDetectTest, NoWaitWithoutAPressedButtonOrAWindow) {
    // No input is queued for the next two calls, so they must return without waiting.
    corvane::win::SetKeyDown(VK_LBUTTON, false);
    EXPECT_FALSE(DragDetect(window_.m_hWnd, PressOnScreen()));
    // With the button down again, the unknown window handle is the only reason left to refuse.
    corvane::win::SetKeyDown(VK_LBUTTON, true);
    EXPECT_FALSE(DragDetect(reinterpret_cast<HWND>(0x7777), PressOnScreen()));
    // The window going away while it waits ends the wait.
    Later([this] { window_.DestroyWindow(); });
    // PressOnScreen is evaluated before DragDetect starts, while the client widget still exists.
    EXPECT_FALSE(DragDetect(window_.m_hWnd, PressOnScreen()));
}

}  // namespace
