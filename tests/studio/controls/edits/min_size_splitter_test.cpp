// The minimum-size splitter: the window-free layout rules (the class library's row and column
// layout, row 1 kept at its minimum, the limits while tracking) and real splitters whose bars
// are dragged with the mouse and whose windows shrink.

#include "studio/controls/edits/min_size_splitter.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QMouseEvent>
#include <QSplitter>
#include <QSplitterHandle>
#include <QTest>
#include <climits>
#include <string>
#include <vector>

#include "platform/gui_test_env.h"

namespace {

namespace cc = corvane::controls;
using corvane::test::GuiTest;

// Tests the splitter's arithmetic on plain pane records, then the same limits on real nested
// splitters. The record tests give each pane a minimum and an ideal size, let a layout function
// write the current sizes in place, and compare those. The window tests build a static splitter
// under an owner, resize it or send mouse events to a bar, and read sizes back through the row and
// column info. Layout must settle before sizes are read, so the resize and drag helpers run the
// event loop briefly.
std::vector<int> Currents(const std::vector<cc::SplitterPaneInfo>& info) {
    std::vector<int> sizes;
    for (const cc::SplitterPaneInfo& pane : info)
        sizes.push_back(pane.current);
    return sizes;
}

// (minimum, ideal) per pane.
std::vector<cc::SplitterPaneInfo> Panes(std::initializer_list<std::pair<int, int>> panes) {
    // Current starts at 0, so a case that needs a present size must set it before calling the
    // function under test.
    std::vector<cc::SplitterPaneInfo> info;
    for (const auto& [minimum, ideal] : panes)
        info.push_back({minimum, ideal, 0});
    return info;
}

// The bar is 7 wide. With an ideal of 100 in 300, the last pane gets 300 - 100 - 7 = 193; three
// panes lose two bars, 300 - 50 - 60 - 14 = 176. An ideal of 280 leaves 13 for the last pane,
// under its minimum of 30, so that pane drops to 0.
TEST(SplitterLayoutTest, RowColLayoutOfTheClassLibrary) {
    struct Case {
        const char* name;
        std::vector<cc::SplitterPaneInfo> panes;
        int size;
        std::vector<int> sizes;
    } cases[] = {
        {"ideal first, the rest last", Panes({{20, 100}, {20, 0}}), 300, {100, 193}},
        {"three panes", Panes({{10, 50}, {10, 60}, {10, 0}}), 300, {50, 60, 176}},
        {"ideal below minimum counts as none", Panes({{50, 40}, {20, 0}}), 300, {0, 293}},
        {"last pane below its minimum vanishes", Panes({{20, 280}, {30, 0}}), 300, {295, 0}},
        {"first pane cut to the size", Panes({{20, 400}, {30, 0}}), 300, {295, 0}},
        {"negative size counts as none", Panes({{20, 100}, {30, 0}}), -5, {0, 0}},
        {"one pane takes all", Panes({{20, 100}}), 300, {300}},
        {"left-over within a bar", Panes({{10, 295}, {0, 0}}), 300, {295, 0}},
    };
    for (Case& c : cases) {
        SCOPED_TRACE(c.name);
        cc::LayoutRowCol(c.panes, c.size, 7);
        EXPECT_EQ(Currents(c.panes), c.sizes);
    }
}

// Row 0 gets height - 80 - 7 but never less than 50. A height of 250 gives 163; a height of 100
// would give 13, so it stays at 50 and the rows together exceed the height. At 287 row 0 keeps
// exactly 200, while row 1 still drops from 150 to 80.
TEST(SplitterLayoutTest, SecondRowKeepsItsMinimumAndTheFirstGivesWayDownToItsOwn) {
    struct Case {
        const char* name;
        std::vector<cc::SplitterPaneInfo> rows;
        int height;
        std::vector<int> sizes;
    } cases[] = {
        {"room enough: unchanged", Panes({{50, 0}, {80, 0}}), 400, {200, 150}},
        {"row 1 short: row 0 gives way", Panes({{50, 0}, {80, 0}}), 250, {163, 80}},
        {"exactly at the edge", Panes({{50, 0}, {80, 0}}), 287, {200, 80}},
        {"row 0 stops at its minimum", Panes({{50, 0}, {80, 0}}), 100, {50, 80}},
        {"one row: nothing to keep", Panes({{50, 0}}), 100, {200}},
    };
    for (Case& c : cases) {
        SCOPED_TRACE(c.name);
        // These present sizes are the input here; the ideals of 0 play no part in the expected
        // results.
        c.rows[0].current = 200;
        if (c.rows.size() > 1)
            c.rows[1].current = 150;
        cc::KeepSecondRowAtMinimum(c.rows, c.height, 7);
        EXPECT_EQ(Currents(c.rows), c.sizes);
    }
    // A huge present size does not wrap around into "fits".
    auto rows = Panes({{50, 0}, {80, 0}});
    // Adding the bar or row 1 to INT_MAX would overflow an int. The expected 213 is 300 - 80 - 7.
    rows[0].current = INT_MAX;
    cc::KeepSecondRowAtMinimum(rows, 300, 7);
    EXPECT_EQ(Currents(rows), (std::vector<int>{213, 80}));
}

// Only panes 0 and 1 are raised by the gap, 50 to 56 and 80 to 86; a third keeps its 10. A single
// pane has no bar to drag, so its minimum stays as it is.
TEST(SplitterLayoutTest, TrackingKeepsTheFirstTwoAGapAboveTheirMinimum) {
    EXPECT_EQ(cc::TrackingMinimums({50, 80}, 6), (std::vector<int>{56, 86}));
    EXPECT_EQ(cc::TrackingMinimums({50, 80, 10}, 6), (std::vector<int>{56, 86, 10}));
    EXPECT_EQ(cc::TrackingMinimums({50}, 6), (std::vector<int>{50}));
    EXPECT_EQ(cc::TrackingMinimums({}, 6), (std::vector<int>{}));
}

// ---- Real splitters ----------------------------------------------------------------------

class MinSizeSplitterTest : public GuiTest {
protected:
    void SetUp() override {
        GuiTest::SetUp();
        ASSERT_TRUE(owner.CreateEx(0, nullptr, "Owner", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 500,
                                   500, nullptr, nullptr));
    }
    void TearDown() override {
        owner.DestroyWindow();
        GuiTest::TearDown();
    }
    // The outer splitter stacks the rows, and each row is itself a splitter holding that row's
    // columns.
    QSplitter* Outer() { return qobject_cast<QSplitter*>(splitter.GetWidget()); }
    QSplitter* Row(int r) { return qobject_cast<QSplitter*>(Outer()->widget(r)); }
    int RowHeight(int r) {
        int current = 0, minimum = 0;
        // The call fills both outputs; the minimum is fetched only because the signature asks for
        // it.
        splitter.GetRowInfo(r, current, minimum);
        return current;
    }
    int ColumnWidth(int c) {
        int current = 0, minimum = 0;
        splitter.GetColumnInfo(c, current, minimum);
        return current;
    }
    void Resize(int cx, int cy) {
        splitter.MoveWindow(0, 0, cx, cy);
        // Gives posted layout events a chance to run before the caller reads sizes.
        QTest::qWait(1);
    }
    // Presses the bar, moves it by (dx, dy) in steps, and lets go.
    static void Drag(QSplitterHandle* bar, QPoint by) {
        // Positions are relative to the bar, while the global position is worked out anew for each
        // event because the bar moves during the drag.
        const QPoint start(bar->width() / 2, bar->height() / 2);
        auto send = [&](QEvent::Type type, QPoint at, Qt::MouseButtons buttons) {
            QMouseEvent event(type, QPointF(at), bar->mapToGlobal(QPointF(at)), Qt::LeftButton,
                              buttons, Qt::NoModifier);
            QApplication::sendEvent(bar, &event);
        };
        send(QEvent::MouseButtonPress, start, Qt::LeftButton);
        for (int step = 1; step <= 4; ++step)
            send(QEvent::MouseMove, start + by * step / 4, Qt::LeftButton);
        // The release reports no button still held, as Qt does for a real one, and ends the
        // tracking.
        send(QEvent::MouseButtonRelease, start + by, Qt::NoButton);
        QTest::qWait(1);
    }
    // Two rows: row 0 ideal 200, minimum 50; row 1 minimum 80.
    void MakeRows() {
        ASSERT_TRUE(splitter.CreateStatic(&owner, 2, 1));
        splitter.SetRowInfo(0, 200, 50);
        // The ideal of 100 does not decide row 1's height: as the last row it takes what row 0 and
        // the bar leave of 400.
        splitter.SetRowInfo(1, 100, 80);
        Resize(300, 400);
        splitter.RecalcLayout();
        QTest::qWait(1);
    }

    CWnd owner;
    CWackyAssSplitter splitter;
};

TEST_F(MinSizeSplitterTest, DraggedBarStopsAGapShortOfEitherMinimum) {
    MakeRows();
    const int gap = Outer()->handleWidth();
    EXPECT_EQ(RowHeight(0), 200);
    // Handle 1 is the bar between widgets 0 and 1; Qt keeps handle 0 hidden. Moving 400 up from
    // about 200 overshoots, so the limit decides where the bar stops.
    Drag(Outer()->handle(1), QPoint(0, -400));
    EXPECT_EQ(RowHeight(0), 50 + gap);
    Drag(Outer()->handle(1), QPoint(0, 800));
    // The stop is the minimum plus one bar width, matching TrackingMinimums.
    EXPECT_EQ(RowHeight(1), 80 + gap);
    EXPECT_EQ(RowHeight(0) + RowHeight(1) + gap, 400);
    // The limits hold during the drag only: the minimums are the set ones again.
    EXPECT_EQ(Row(0)->widget(0)->minimumHeight(), 50);
    // If the raised limits stayed after release, a later shrink could not bring the rows down to
    // 50 and 80.
    EXPECT_EQ(Row(1)->widget(0)->minimumHeight(), 80);
}

TEST_F(MinSizeSplitterTest, ShrinkingKeepsRowOneAtItsMinimumAndTakesFromRowZero) {
    MakeRows();
    const int gap = Outer()->handleWidth();
    Resize(300, 320);  // room still for row 0's 200
    EXPECT_EQ(RowHeight(0), 200);
    EXPECT_EQ(RowHeight(1), 320 - 200 - gap);
    // Now 200 + 80 + gap no longer fits in 250, so row 1 sits at its minimum and row 0 loses the
    // rest.
    Resize(300, 250);
    EXPECT_EQ(RowHeight(1), 80);
    EXPECT_EQ(RowHeight(0), 250 - 80 - gap);
    Resize(300, 100);  // below both minimums: row 0 stops at its own
    EXPECT_EQ(RowHeight(0), 50);
    EXPECT_EQ(RowHeight(1), 80);
    Resize(300, 400);  // growing gives the room to the last row
    // Row 0 does not spring back to its first ideal of 200; the size it was squeezed to is kept.
    EXPECT_EQ(RowHeight(0), 50);
    EXPECT_EQ(RowHeight(1), 400 - 50 - gap);
}

// With one row there is no row bar, so the drag limits must apply to the columns, and the row
// fills the full height of 200.
TEST_F(MinSizeSplitterTest, OneRowSplitterLimitsItsColumns) {
    ASSERT_TRUE(splitter.CreateStatic(&owner, 1, 2));
    splitter.SetColumnInfo(0, 150, 40);
    splitter.SetColumnInfo(1, 100, 60);
    Resize(400, 200);
    splitter.RecalcLayout();
    QTest::qWait(1);
    const int gap = Row(0)->handleWidth();
    EXPECT_EQ(ColumnWidth(0), 150);
    EXPECT_EQ(RowHeight(0), 200);
    // The column bar belongs to the row's inner splitter, not to the outer one.
    Drag(Row(0)->handle(1), QPoint(-400, 0));
    EXPECT_EQ(ColumnWidth(0), 40 + gap);
    Drag(Row(0)->handle(1), QPoint(800, 0));
    EXPECT_EQ(ColumnWidth(1), 60 + gap);
    EXPECT_EQ(Row(0)->widget(0)->minimumWidth(), 40);
}

}  // namespace
