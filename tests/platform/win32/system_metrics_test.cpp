// System metrics agree with the widgets and screens the layer really shows.

#include "platform/win32/system_metrics.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QScreen>
#include <QScrollBar>

#include "platform/gui_test_env.h"

namespace {

class SystemMetricsTest : public corvane::test::GuiTest {};

TEST_F(SystemMetricsTest, MetricsMatchTheRealWidgetsAndScreen) {
    QScrollBar vertical(Qt::Vertical);
    QScrollBar horizontal(Qt::Horizontal);
    const QScreen* screen = QGuiApplication::primaryScreen();
    ASSERT_NE(screen, nullptr);
    struct Case {
        const char* name;
        int index;
        int expected;
    };
    const Case cases[] = {
        {"vertical scroll bar width", SM_CXVSCROLL, vertical.sizeHint().width()},
        {"horizontal scroll bar height", SM_CYHSCROLL, horizontal.sizeHint().height()},
        {"screen width", SM_CXSCREEN, screen->geometry().width()},
        {"screen height", SM_CYSCREEN, screen->geometry().height()},
        {"monitors", SM_CMONITORS, static_cast<int>(QGuiApplication::screens().size())},
        // A press moved less than this is a click for the studio and for Qt alike.
        {"drag threshold x", SM_CXDRAG, QApplication::startDragDistance()},
        {"drag threshold y", SM_CYDRAG, QApplication::startDragDistance()},
        // The resources hold icons of these sizes.
        {"icon", SM_CXICON, 32},
        {"small icon", SM_CYSMICON, 16},
        {"index nobody knows", 1000, 0},
        {"negative index", -1, 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(GetSystemMetrics(c.index), c.expected) << c.name;
    EXPECT_GT(GetSystemMetrics(SM_CYCAPTION), 0);
    EXPECT_GT(GetSystemMetrics(SM_CYMENU), 0);
}

}  // namespace
