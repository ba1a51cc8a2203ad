// The caret: one per thread, owned by the window that made it last, hidden until shown with
// nesting hide counts, gone with its window, drawn where the owner puts it and never in the
// way of the mouse.

#include "platform/win32/caret.h"

#include <gtest/gtest.h>

#include <QImage>
#include <QWidget>

#include "platform/afx/gdi_objects.h"
#include "platform/afx/wnd.h"
#include "platform/gui_test_env.h"
#include "platform/win32/gdi.h"

namespace {

using corvane::test::GuiTest;
using corvane::win::CurrentCaret;

// A window that draws its own text and counts the clicks it gets.
class TextWindow : public CWnd {
public:
    int clicks = 0;

protected:
    void OnLButtonDown(UINT, CPoint) { ++clicks; }
    DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(TextWindow, CWnd)
ON_WM_LBUTTONDOWN()
END_MESSAGE_MAP()

class CaretTest : public GuiTest {
public:
    void SetUp() override {
        GuiTest::SetUp();
        ASSERT_TRUE(first.CreateEx(0, nullptr, "First", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0,
                                   200, 150, nullptr, nullptr));
        ASSERT_TRUE(second.CreateEx(0, nullptr, "Second", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0,
                                    200, 150, nullptr, nullptr));
    }
    void TearDown() override {
        DestroyCaret();
        first.DestroyWindow();
        second.DestroyWindow();
        GuiTest::TearDown();
    }
    // The caret's widget on the owner's client area, if one is visible there.
    static QWidget* VisibleCaretOn(CWnd& wnd) {
        for (QWidget* child : wnd.GetClientWidget()->findChildren<QWidget*>())
            if (child->isVisible() && child->testAttribute(Qt::WA_TransparentForMouseEvents))
                return child;
        return nullptr;
    }
    TextWindow first;
    TextWindow second;
};

TEST_F(CaretTest, HiddenUntilShownAndHidingNests) {
    first.CreateSolidCaret(2, 14);
    auto state = CurrentCaret();
    EXPECT_EQ(state.owner, first.m_hWnd);
    EXPECT_EQ(state.hideCount, 1);
    EXPECT_EQ(VisibleCaretOn(first), nullptr);
    first.ShowCaret();
    EXPECT_EQ(CurrentCaret().hideCount, 0);
    ASSERT_NE(VisibleCaretOn(first), nullptr);
    first.ShowCaret();  // never below zero
    first.HideCaret();
    first.HideCaret();
    EXPECT_EQ(CurrentCaret().hideCount, 2);
    EXPECT_EQ(VisibleCaretOn(first), nullptr);
    first.ShowCaret();
    EXPECT_EQ(VisibleCaretOn(first), nullptr);
    first.ShowCaret();
    EXPECT_NE(VisibleCaretOn(first), nullptr);
    // Another window cannot show or hide it; null means the caret wherever it is.
    EXPECT_FALSE(::HideCaret(second.m_hWnd));
    EXPECT_TRUE(::HideCaret(nullptr));
    EXPECT_EQ(CurrentCaret().hideCount, 1);
}

TEST_F(CaretTest, PositionSizeAndKinds) {
    first.CreateSolidCaret(0, 0);  // a pixel
    CWnd::SetCaretPos(CPoint(30, 40));
    EXPECT_EQ(CWnd::GetCaretPos(), CPoint(30, 40));
    auto rect = CurrentCaret().rect;
    EXPECT_EQ(rect.left, 30);
    EXPECT_EQ(rect.right - rect.left, 1);
    EXPECT_EQ(rect.bottom - rect.top, 1);

    first.CreateGrayCaret(3, 12);
    EXPECT_TRUE(CurrentCaret().gray);
    EXPECT_EQ(CWnd::GetCaretPos(), CPoint(0, 0));  // a new caret starts at the origin

    CBitmap bitmap;
    ASSERT_TRUE(bitmap.CreateBitmap(5, 9, 1, 32, nullptr));
    first.CreateCaret(&bitmap);
    rect = CurrentCaret().rect;
    EXPECT_TRUE(CurrentCaret().bitmap);
    EXPECT_EQ(rect.right - rect.left, 5);  // the bitmap's size
    EXPECT_EQ(rect.bottom - rect.top, 9);

    first.SetCaretPos(CPoint(12, 20));
    first.ShowCaret();
    QWidget* caret = VisibleCaretOn(first);
    ASSERT_NE(caret, nullptr);
    EXPECT_EQ(caret->geometry(), QRect(12, 20, 5, 9));
}

TEST_F(CaretTest, OnePerThreadAndGoneWithItsWindow) {
    first.CreateSolidCaret(2, 10);
    first.ShowCaret();
    second.CreateSolidCaret(2, 10);  // takes the caret away from the first window
    EXPECT_EQ(CurrentCaret().owner, second.m_hWnd);
    EXPECT_EQ(VisibleCaretOn(first), nullptr);
    EXPECT_FALSE(::ShowCaret(first.m_hWnd));

    second.DestroyWindow();
    EXPECT_EQ(CurrentCaret().owner, nullptr);
    POINT p{};
    EXPECT_FALSE(::GetCaretPos(&p));
    EXPECT_FALSE(::SetCaretPos(1, 1));
    EXPECT_FALSE(::CreateCaret(second.m_hWnd, nullptr, 1, 1));
    EXPECT_TRUE(::CreateCaret(first.m_hWnd, nullptr, 1, 1));
    EXPECT_TRUE(DestroyCaret());
    EXPECT_FALSE(DestroyCaret());
}

TEST_F(CaretTest, ClicksOnTheCaretReachTheWindow) {
    first.CreateSolidCaret(10, 10);
    first.SetCaretPos(CPoint(20, 20));
    first.ShowCaret();
    ASSERT_NE(VisibleCaretOn(first), nullptr);
    QWidget* target = first.GetClientWidget()->childAt(QPoint(25, 25));
    EXPECT_EQ(target, nullptr);  // nothing but the client area itself takes the point
    corvane::test::ClickAt(first.GetClientWidget(), QPoint(25, 25));
    EXPECT_EQ(first.clicks, 1);
}

TEST_F(CaretTest, BlinkTime) {
    const UINT old = GetCaretBlinkTime();
    EXPECT_TRUE(SetCaretBlinkTime(250));
    EXPECT_EQ(GetCaretBlinkTime(), 250u);
    EXPECT_FALSE(SetCaretBlinkTime(0));
    SetCaretBlinkTime(old);
}

}  // namespace
