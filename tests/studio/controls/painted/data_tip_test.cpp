// The data tip over a real owner window: the show delay and the tip's place beside the anchor,
// the moves, keys and clicks that hide it (the click still reaching the owner), one tip on
// screen at a time, the keyboard hook's lifetime, a tip destroyed while shown, and the lines as
// painted.

#include "studio/controls/painted/data_tip.h"

#include <gtest/gtest.h>

#include <QImage>
#include <QWidget>
#include <QtTest/QTest>
#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "platform/afx/dc.h"
#include "platform/afx/gdi_objects.h"
#include "platform/gui_test_env.h"
#include "platform/manual_timer_clock.h"
#include "platform/win32/gdi.h"
#include "platform/win32/system_metrics.h"

namespace {

using corvane::test::GuiTest;
using corvane::test::WaitFor;
namespace cs = corvane::studio;

TEST(DataTipRules, NearnessExcludesTheRightAndBottomEdges) {
    const POINT centre{100, 100};
    const struct {
        POINT point;
        SIZE surround;
        bool near;
    } cases[] = {
        {{100, 100}, {2, 2}, true},  {{98, 98}, {2, 2}, true},    {{101, 101}, {2, 2}, true},
        {{102, 100}, {2, 2}, false}, {{100, 102}, {2, 2}, false}, {{97, 100}, {2, 2}, false},
        {{100, 100}, {0, 0}, true},  {{101, 100}, {0, 0}, false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(cs::IsNearPoint(c.point, centre, c.surround), c.near)
            << c.point.x << "," << c.point.y << " within " << c.surround.cx;
    }
}

TEST(DataTipRules, TheRectangleSitsBelowRightOfTheAnchorOrMovesLeftAtTheEdge) {
    const struct {
        const char* what;
        POINT anchor;
        SIZE text;
        int screen;
        CRect expected;
    } cases[] = {
        {"room enough", {100, 50}, {60, 30}, 800, CRect(108, 60, 176, 94)},
        {"ends on the edge", {724, 50}, {60, 30}, 800, CRect(732, 60, 800, 94)},
        {"past the edge", {760, 50}, {60, 30}, 800, CRect(700, 60, 768, 94)},
        {"no text", {0, 0}, {0, 0}, 800, CRect(8, 10, 16, 14)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(cs::DataTipRect(c.anchor, c.text, c.screen), c.expected);
    }
}

// The owner: records the mouse buttons that reach it, with their points.
class TipOwner : public CWnd {
public:
    struct Button {
        UINT message;
        CPoint point;
    };
    std::vector<Button> buttons;

protected:
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override {
        if (message >= WM_LBUTTONDOWN && message <= WM_MBUTTONDBLCLK && message != WM_MOUSEMOVE) {
            buttons.push_back(
                {message, CPoint(static_cast<short>(LOWORD(lParam)), static_cast<short>(HIWORD(lParam)))});
        }
        return CWnd::WindowProc(message, wParam, lParam);
    }
};

// The tip's font as the tip makes it, to measure lines with.
void MakeTipFont(CFont& font) {
    LOGFONT lf{};
    ::GetObject(::GetStockObject(ANSI_VAR_FONT), sizeof(lf), &lf);
    font.CreateFontIndirect(&lf);
}

class DataTipTest : public GuiTest {
protected:
    void SetUp() override {
        GuiTest::SetUp();
        ASSERT_TRUE(owner.CreateEx(0, nullptr, "Properties", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0,
                                   0, 500, 400, nullptr, nullptr));
        QApplication::processEvents();
    }
    void TearDown() override {
        tips.clear();
        if (::IsWindow(owner.m_hWnd))
            owner.DestroyWindow();
        ::ReleaseCapture();
        GuiTest::TearDown();
    }
    TFXDataTip& NewTip(const char* line = "C:\\projects\\orders\\main.tpl") {
        tips.push_back(std::make_unique<TFXDataTip>());
        TFXDataTip& tip = *tips.back();
        EXPECT_TRUE(tip.Create(&owner));
        tip.On(TRUE);
        tip.AddLine(line);
        return tip;
    }
    CPoint ToScreen(CPoint client) {
        owner.ClientToScreen(&client);
        return client;
    }
    // Rests the mouse on the owner's point and asks for the tip there.
    UINT_PTR RestAt(TFXDataTip& tip, CPoint client) {
        const CPoint screen = ToScreen(client);
        ::SetCursorPos(screen.x, screen.y);
        QApplication::processEvents();
        return tip.SetAnchor(client);
    }
    static bool Shown(TFXDataTip& tip) { return tip.IsWindowVisible() != FALSE; }
    void MoveCursorTo(CPoint screen) {
        ::SetCursorPos(screen.x, screen.y);
        QApplication::processEvents();
    }
    QWidget* OwnerWidget() { return owner.GetClientWidget(); }
    // Lets the show delay pass; whether the tip came up.
    bool ShownAfterTheDelay(TFXDataTip& tip) {
        clock.Advance(TFXDataTip::kShowDelay);
        return Shown(tip);
    }

    // The tips' timers run on it: installed before any tip, removed after the last.
    corvane::test::ManualTimerClock clock;
    TipOwner owner;
    std::vector<std::unique_ptr<TFXDataTip>> tips;
};

TEST_F(DataTipTest, ShownHalfASecondAfterTheLastAnchorBelowRightOfIt) {
    TFXDataTip& tip = NewTip();
    EXPECT_EQ(RestAt(tip, CPoint(40, 30)), TFXDataTip::kShowTimerEvent);
    clock.Advance(100);
    ASSERT_FALSE(Shown(tip));
    // A second anchor starts the delay again.
    const int64_t start = clock.Now();
    EXPECT_EQ(RestAt(tip, CPoint(60, 50)), TFXDataTip::kShowTimerEvent);
    // The delay is half a second from the second anchor, not the first anchor's.
    clock.Advance(TFXDataTip::kShowDelay - 1);
    EXPECT_FALSE(Shown(tip));
    clock.Advance(1);
    ASSERT_TRUE(Shown(tip));
    EXPECT_EQ(clock.Now() - start, static_cast<int64_t>(TFXDataTip::kShowDelay));
    EXPECT_EQ(TFXDataTip::Current(), &tip);

    CRect window;
    tip.GetWindowRect(&window);
    EXPECT_EQ(window.TopLeft(), ToScreen(CPoint(60, 50)) + CPoint(8, 10));
    CClientDC dc(&tip);
    CFont font;
    MakeTipFont(font);
    CFont* old = dc.SelectObject(&font);
    const CSize text = dc.GetTextExtent("C:\\projects\\orders\\main.tpl");
    dc.SelectObject(old);
    EXPECT_EQ(window.Size(), CSize(text.cx + 8, text.cy + 4));
}

TEST_F(DataTipTest, AnchorsAreIgnoredWhileOffOrOutsideTheOwner) {
    TFXDataTip& tip = NewTip();
    tip.On(FALSE);
    EXPECT_EQ(RestAt(tip, CPoint(40, 30)), 0u);
    tip.On(TRUE);
    CRect client;
    owner.GetClientRect(&client);
    EXPECT_EQ(tip.SetAnchor(CPoint(client.right, 10)), 0u);
    EXPECT_EQ(tip.SetAnchor(CPoint(-1, 10)), 0u);
    clock.Advance(700);
    EXPECT_FALSE(Shown(tip));

    // A tip with no lines is never shown.
    tip.Clear();
    EXPECT_NE(RestAt(tip, CPoint(40, 30)), 0u);
    clock.Advance(700);
    EXPECT_FALSE(Shown(tip));
    EXPECT_EQ(TFXDataTip::Current(), nullptr);
}

TEST_F(DataTipTest, StaysHiddenWhenTheMouseLeftBeforeTheDelay) {
    TFXDataTip& tip = NewTip();
    RestAt(tip, CPoint(40, 30));
    MoveCursorTo(ToScreen(CPoint(140, 130)));
    clock.Advance(700);
    EXPECT_FALSE(Shown(tip));
}

TEST_F(DataTipTest, MovedLeftByItsWidthAtTheScreensRightEdge) {
    TFXDataTip& tip = NewTip();
    const int screenWidth = ::GetSystemMetrics(SM_CXSCREEN);
    ASSERT_GT(screenWidth, 0);
    // The owner reaches past the screen's right edge; the anchor is close to it.
    owner.MoveWindow(screenWidth - 300, 0, 500, 400);
    QApplication::processEvents();
    const CPoint anchor(screenWidth - 20 - ToScreen(CPoint(0, 0)).x, 30);
    RestAt(tip, anchor);
    ASSERT_TRUE(ShownAfterTheDelay(tip));
    CRect window;
    tip.GetWindowRect(&window);
    const CPoint screenAnchor = ToScreen(anchor);
    // Its right edge is where its left edge would have been.
    EXPECT_EQ(window.right, screenAnchor.x + 8);
    EXPECT_EQ(window.top, screenAnchor.y + 10);
}

TEST_F(DataTipTest, MovingTwoPixelsRightOrDownHidesLeftOrUpDoesNot) {
    const struct {
        const char* what;
        CPoint step;
        bool hides;
    } cases[] = {
        {"left", {-2, 0}, false}, {"up", {0, -2}, false}, {"one right", {1, 1}, false},
        {"right", {2, 0}, true},  {"down", {0, 2}, true},
    };
    TFXDataTip& tip = NewTip();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const CPoint rest = ToScreen(CPoint(80, 60));
        RestAt(tip, CPoint(80, 60));
        ASSERT_TRUE(ShownAfterTheDelay(tip));
        MoveCursorTo(rest + c.step);
        WaitFor([&] { return !Shown(tip); }, c.hides ? 2000 : 100);
        EXPECT_EQ(!Shown(tip), c.hides);
        EXPECT_EQ(TFXDataTip::Current() == nullptr, c.hides);
        tip.Hide();
        MoveCursorTo(rest);
    }
}

TEST_F(DataTipTest, AClickReachesTheOwnerAndHidesTheTipAfterTheDoubleClickTime) {
    TFXDataTip& tip = NewTip();
    RestAt(tip, CPoint(80, 60));
    ASSERT_TRUE(ShownAfterTheDelay(tip));
    EXPECT_EQ(::GetCapture(), tip.m_hWnd);

    const int64_t clicked = clock.Now();
    corvane::test::ClickAt(OwnerWidget(), QPoint(81, 61));
    QApplication::processEvents();
    ASSERT_EQ(owner.buttons.size(), 2u);
    EXPECT_EQ(owner.buttons[0].message, static_cast<UINT>(WM_LBUTTONDOWN));
    EXPECT_EQ(owner.buttons[0].point, CPoint(81, 61));
    EXPECT_EQ(owner.buttons[1].message, static_cast<UINT>(WM_LBUTTONUP));
    EXPECT_EQ(owner.buttons[1].point, CPoint(81, 61));
    // Still there for a second click of a double-click.
    EXPECT_TRUE(Shown(tip));

    const int64_t hideDelay = ::GetDoubleClickTime() + 100;
    clock.Advance(hideDelay - 1);
    EXPECT_TRUE(Shown(tip));
    clock.Advance(1);
    ASSERT_FALSE(Shown(tip));
    EXPECT_EQ(clock.Now() - clicked, hideDelay);
    EXPECT_EQ(TFXDataTip::Current(), nullptr);
    EXPECT_EQ(::GetCapture(), nullptr);
}

TEST_F(DataTipTest, AnyKeyHidesTheTip) {
    TFXDataTip& tip = NewTip();
    for (const Qt::Key key : {Qt::Key_A, Qt::Key_Shift, Qt::Key_F5}) {
        SCOPED_TRACE(key);
        RestAt(tip, CPoint(80, 60));
        ASSERT_TRUE(ShownAfterTheDelay(tip));
        QTest::keyClick(OwnerWidget(), key);
        QApplication::processEvents();
        EXPECT_FALSE(Shown(tip));
        EXPECT_EQ(TFXDataTip::Current(), nullptr);
    }
}

TEST_F(DataTipTest, ShowingASecondTipHidesTheFirst) {
    TFXDataTip& first = NewTip("first");
    TFXDataTip& second = NewTip("second");
    RestAt(first, CPoint(80, 60));
    ASSERT_TRUE(ShownAfterTheDelay(first));
    RestAt(second, CPoint(200, 100));
    ASSERT_TRUE(ShownAfterTheDelay(second));
    EXPECT_FALSE(Shown(first));
    EXPECT_EQ(TFXDataTip::Current(), &second);
}

TEST_F(DataTipTest, TheKeyboardHookGoesWithTheLastTip) {
    ASSERT_TRUE(tips.empty());
    EXPECT_FALSE(TFXDataTip::HookInstalled());
    auto first = std::make_unique<TFXDataTip>();
    EXPECT_TRUE(TFXDataTip::HookInstalled());
    auto second = std::make_unique<TFXDataTip>();
    first.reset();
    EXPECT_TRUE(TFXDataTip::HookInstalled());
    second.reset();
    EXPECT_FALSE(TFXDataTip::HookInstalled());
    TFXDataTip again;
    EXPECT_TRUE(TFXDataTip::HookInstalled());
}

// A tip destroyed while on screen must not be left as the current tip for the next key or the
// next tip shown to reach.
TEST_F(DataTipTest, ATipDestroyedWhileShownIsNoLongerCurrent) {
    TFXDataTip& survivor = NewTip("survivor");
    for (const bool byDestroyWindow : {false, true}) {
        SCOPED_TRACE(byDestroyWindow ? "DestroyWindow" : "destructor");
        auto doomed = std::make_unique<TFXDataTip>();
        ASSERT_TRUE(doomed->Create(&owner));
        doomed->On(TRUE);
        doomed->AddLine("doomed");
        RestAt(*doomed, CPoint(80, 60));
        ASSERT_TRUE(ShownAfterTheDelay(*doomed));
        ASSERT_EQ(TFXDataTip::Current(), doomed.get());

        if (byDestroyWindow) {
            EXPECT_TRUE(doomed->DestroyWindow());
            EXPECT_EQ(TFXDataTip::Current(), nullptr);
            EXPECT_EQ(::GetCapture(), nullptr);
            // A destroyed tip asks for no more timers.
            EXPECT_EQ(doomed->SetAnchor(CPoint(80, 60)), 0u);
        }
        doomed.reset();
        EXPECT_EQ(TFXDataTip::Current(), nullptr);

        // The survivor's hook sees the key, and a new tip comes up over nothing stale.
        QTest::keyClick(OwnerWidget(), Qt::Key_B);
        RestAt(survivor, CPoint(120, 90));
        ASSERT_TRUE(ShownAfterTheDelay(survivor));
        EXPECT_EQ(TFXDataTip::Current(), &survivor);
        survivor.Hide();
    }
}

// Where the row band [top, bottom) of the image holds ink: the leftmost and rightmost columns.
std::pair<int, int> InkColumns(const QImage& image, int top, int bottom, QRgb background) {
    int left = image.width();
    int right = -1;
    for (int y = std::max(top, 0); y < std::min(bottom, image.height()); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            if ((image.pixel(x, y) & 0xFFFFFF) != (background & 0xFFFFFF)) {
                left = std::min(left, x);
                right = std::max(right, x);
            }
        }
    }
    return {left, right};
}

TEST_F(DataTipTest, LinesAreDrawnCentredOneUnderTheOther) {
    const char* const lines[] = {"mid length", "W", "the widest line of the three"};
    TFXDataTip& tip = NewTip(lines[0]);
    tip.AddLine(lines[1]);
    tip.AddLine(lines[2]);
    RestAt(tip, CPoint(20, 20));
    ASSERT_TRUE(ShownAfterTheDelay(tip));

    CClientDC dc(&tip);
    CFont font;
    MakeTipFont(font);
    CFont* old = dc.SelectObject(&font);
    std::vector<CSize> sizes;
    for (const char* line : lines)
        sizes.push_back(dc.GetTextExtent(line));
    dc.SelectObject(old);
    CRect window;
    tip.GetWindowRect(&window);
    EXPECT_EQ(window.Width(), sizes[2].cx + 8);

    CRect client;
    tip.GetClientRect(&client);
    const QImage image = tip.GetClientWidget()->grab().toImage();
    const COLORREF infoBk = GetSysColor(COLOR_INFOBK);
    const QRgb background = qRgb(GetRValue(infoBk), GetGValue(infoBk), GetBValue(infoBk));
    EXPECT_EQ(image.pixel(0, image.height() - 1) & 0xFFFFFF, background & 0xFFFFFF);

    int top = 1;
    for (size_t i = 0; i < std::size(lines); ++i) {
        SCOPED_TRACE(lines[i]);
        const auto [left, right] = InkColumns(image, top, top + sizes[i].cy, background);
        ASSERT_LE(left, right);
        // Centred on the middle, about as wide as the line measures.
        EXPECT_NEAR((left + right + 1) / 2.0, client.Width() / 2, 2.0);
        EXPECT_LE(right - left + 1, sizes[i].cx);
        EXPECT_GE(right - left + 1, sizes[i].cx / 2);
        top += sizes[i].cy;
    }
}

}  // namespace
