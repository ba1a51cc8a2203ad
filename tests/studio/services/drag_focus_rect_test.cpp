// The drag outline read from the windows' overlays, where the layer keeps what device contexts
// draw outside painting.

#include "studio/services/drag_focus_rect.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/afx/win_app.h"
#include "platform/afx/wnd.h"
#include "platform/gui_test_env.h"
#include "platform/win32/gdi_overlay.h"
#include "platform/win32/messages.h"
#include "studio/services/window_test_support.h"

namespace {

using corvane::test::GuiTest;
using corvane::test::kVisibleChildStyle;
using corvane::test::RectText;
using Outlines = std::vector<std::string>;

// The focus rectangles on the window, oldest first.
Outlines OutlinesOn(const CWnd& wnd) {
    Outlines out;
    // An overlay may hold shapes of other kinds, so the filter keeps them out of the comparisons.
    // The texts stay in the overlay's order, which the stacked test relies on.
    for (const corvane::gdi::OverlayShape& shape : corvane::gdi::OverlayShapes(wnd.m_hWnd)) {
        if (shape.kind == corvane::gdi::OverlayKind::kFocusRect)
            out.push_back(RectText(shape.rect));
    }
    return out;
}

// main (the main window) > panel at (10, 10) > source at (20, 30) of the panel, so the
// source's client origin is (30, 40) in the main window and (20, 30) in the panel.
class DragFocusRectTest : public GuiTest {
protected:
    void SetUp() override {
        GuiTest::SetUp();
        // The outlines are compared in client coordinates, so the screen position (50, 50) does
        // not enter any expected rectangle.
        ASSERT_TRUE(main.CreateEx(0, nullptr, "main", WS_POPUP | WS_VISIBLE, 50, 50, 400, 300,
                                  nullptr, nullptr));
        ASSERT_TRUE(
            panel.Create(nullptr, "panel", kVisibleChildStyle, CRect(10, 10, 300, 250), &main, 1));
        ASSERT_TRUE(
            source.Create(nullptr, "list", kVisibleChildStyle, CRect(20, 30, 220, 130), &panel, 2));
        // The drag code finds the main window through this pointer: with it cleared,
        // NoMainWindowDrawsNothing expects no outline at all.
        app.m_pMainWnd = &main;
        corvane::win::PumpMessages();
    }
    void TearDown() override {
        // Cleared before the window goes, so that the application does not point at a destroyed
        // window. The panel and the source are descendants of main and are destroyed with it.
        app.m_pMainWnd = nullptr;
        main.DestroyWindow();
        corvane::win::PumpMessages();
        GuiTest::TearDown();
    }
    // All three windows are read, so an outline drawn in or left on the wrong one fails the test
    // too.
    bool NothingDrawn() const {
        return OutlinesOn(main).empty() && OutlinesOn(panel).empty() && OutlinesOn(source).empty();
    }

    CWinApp app;
    CWnd main, panel, source;
};

TEST_F(DragFocusRectTest, StartsAsA40By16RectangleAtTheOrigin) {
    const CDragFocusRect drag;
    EXPECT_EQ(RectText(drag), RectText(CRect(0, 0, 40, 16)));
    EXPECT_FALSE(drag.m_bStacked);
    EXPECT_TRUE(drag.m_bInMainWindow);
    EXPECT_EQ(drag.m_pSource, nullptr);
}

TEST_F(DragFocusRectTest, DrawBeforeBeginDrawsNothing) {
    CDragFocusRect drag;
    // With no source set yet, each of the three calls has to return without a window to draw in.
    drag.Draw();
    drag.MoveTo(CPoint(5, 5));
    drag.End();
    EXPECT_TRUE(NothingDrawn());
}

TEST_F(DragFocusRectTest, BeginShowsTheOutlineInTheMainWindowAndEndRemovesIt) {
    CDragFocusRect drag;
    // The rectangle is in client coordinates of the source: (0, 0, 40, 16) plus the origin (30,
    // 40) gives (30, 40, 70, 56). The mouse point (12, 6) does not shift it; it is the reference
    // for later moves.
    drag.Begin(CPoint(12, 6), &source);
    EXPECT_EQ(drag.m_pSource, &source);
    EXPECT_EQ(OutlinesOn(main), Outlines{"(30, 40, 70, 56)"});
    EXPECT_TRUE(OutlinesOn(panel).empty());
    drag.End();
    EXPECT_EQ(drag.m_pSource, nullptr);
    EXPECT_TRUE(NothingDrawn());
}

TEST_F(DragFocusRectTest, MoveToFollowsTheMouseAndLeavesNothingBehind) {
    CDragFocusRect drag;
    drag.SetRect(2, 3, 52, 23);  // placed by the list before the drag
    drag.Begin(CPoint(10, 10), &source);
    EXPECT_EQ(OutlinesOn(main), Outlines{"(32, 43, 82, 63)"});
    // The mouse went from (10, 10) to (15, 17), so the rectangle shifts by (5, 7). A single entry
    // in the list also shows that the outline at the old place is gone.
    drag.MoveTo(CPoint(15, 17));
    EXPECT_EQ(RectText(drag), RectText(CRect(7, 10, 57, 30)));
    EXPECT_EQ(OutlinesOn(main), Outlines{"(37, 50, 87, 70)"});
    // The step counts from the last point, not from the start: (-5, 0) less (15, 17) is (-20,
    // -17), which takes the left top corner from (7, 10) to (-13, -7), or (17, 33) in the main
    // window.
    drag.MoveTo(CPoint(-5, 0));  // left of and above the source: still drawn, in the main window
    EXPECT_EQ(OutlinesOn(main), Outlines{"(17, 33, 67, 53)"});
    drag.End();
    EXPECT_TRUE(NothingDrawn());
}

TEST_F(DragFocusRectTest, StackedDrawsThreeOutlinesThatMoveAndVanishTogether) {
    CDragFocusRect drag;
    // Set before Begin, which draws at once.
    drag.m_bStacked = TRUE;
    drag.Begin(CPoint(0, 0), &source);
    // The plain outline comes first, then two copies, each 3 further right and 3 higher than the
    // one before.
    EXPECT_EQ(OutlinesOn(main),
              (Outlines{"(30, 40, 70, 56)", "(33, 37, 73, 53)", "(36, 34, 76, 50)"}));
    drag.MoveTo(CPoint(5, 7));
    EXPECT_EQ(OutlinesOn(main),
              (Outlines{"(35, 47, 75, 63)", "(38, 44, 78, 60)", "(41, 41, 81, 57)"}));
    drag.End();
    EXPECT_TRUE(NothingDrawn());
}

TEST_F(DragFocusRectTest, WithoutTheMainWindowFlagDrawsInTheSourcesParent) {
    CDragFocusRect drag;
    drag.m_bInMainWindow = FALSE;
    drag.Begin(CPoint(0, 0), &source);
    // The same rectangle now moves by the source's place in the panel, (20, 30), not by its place
    // in the main window.
    EXPECT_EQ(OutlinesOn(panel), Outlines{"(20, 30, 60, 46)"});
    EXPECT_TRUE(OutlinesOn(main).empty());
    drag.End();
    EXPECT_TRUE(NothingDrawn());

    // A source without a parent takes the outline itself.
    CWnd lone;
    ASSERT_TRUE(lone.CreateEx(0, nullptr, "lone", WS_POPUP | WS_VISIBLE, 500, 60, 120, 80, nullptr,
                              nullptr));
    // The flag is still FALSE from above, so this also shows that one object can serve a second
    // drag after End.
    drag.Begin(CPoint(0, 0), &lone);
    EXPECT_EQ(OutlinesOn(lone), Outlines{"(0, 0, 40, 16)"});
    drag.End();
    EXPECT_TRUE(OutlinesOn(lone).empty());
    // Not a child of main, so TearDown would not destroy it.
    lone.DestroyWindow();
}

TEST_F(DragFocusRectTest, NoMainWindowDrawsNothing) {
    app.m_pMainWnd = nullptr;
    CDragFocusRect drag;
    drag.m_bStacked = TRUE;
    drag.Begin(CPoint(0, 0), &source);
    drag.MoveTo(CPoint(4, 4));
    EXPECT_TRUE(NothingDrawn());
    // In Win32 a null window handle stands for the whole screen when a device context is asked
    // for, so a missing window must stop the drawing before that.
    EXPECT_TRUE(corvane::gdi::OverlayShapes(nullptr).empty());  // nor on the desktop
    drag.End();
    EXPECT_TRUE(NothingDrawn());
}

TEST_F(DragFocusRectTest, BeginAgainRemovesTheUnfinishedOutline) {
    CDragFocusRect drag;
    drag.Begin(CPoint(0, 0), &source);
    // No End in between: the second Begin has to erase the outline at (30, 40) itself. The new one
    // sits at the panel's origin (10, 10), as the rectangle has not moved.
    drag.Begin(CPoint(3, 3), &panel);
    EXPECT_EQ(OutlinesOn(main), Outlines{"(10, 10, 50, 26)"});
    drag.End();
    EXPECT_TRUE(NothingDrawn());
}

}  // namespace
