#pragma once
// The GUI layer's tests: one QApplication for the process, made on first use (never during
// static initialisation), and the modal service scripted so that a modal window nobody
// expected, or an expected one that never came, fails the test that caused it.

#include <gtest/gtest.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QMouseEvent>
#include <QTimer>
#include <QWidget>
#include <string>
#include <vector>

#include "platform/win32/modal_service.h"

namespace corvane::test {

inline QApplication* GuiApp() {
    if (auto* app = qobject_cast<QApplication*>(QCoreApplication::instance())) {
        return app;
    }
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    static int argc = 1;
    static char name[] = "platform_gui_tests";
    static char* argv[] = {name, nullptr};
    // Lives until the process ends: windows and GDI tables may outlive any one test.
    return new QApplication(argc, argv);
}

// A left click as the user makes it: press and release at the point, through the event filters.
inline void ClickAt(QWidget* target, QPoint at, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
    const QPointF global = target->mapToGlobal(QPointF(at));
    QMouseEvent press(QEvent::MouseButtonPress, QPointF(at), global, Qt::LeftButton, Qt::LeftButton,
                      modifiers);
    QCoreApplication::sendEvent(target, &press);
    QMouseEvent release(QEvent::MouseButtonRelease, QPointF(at), global, Qt::LeftButton,
                        Qt::NoButton, modifiers);
    QCoreApplication::sendEvent(target, &release);
}

// Runs the event loop until the condition holds or the time is up; whether it holds, with the
// bound in the failure message of an assertion on it.
template <typename Condition>
::testing::AssertionResult WaitFor(Condition done, int milliseconds = 2000) {
    QElapsedTimer clock;
    clock.start();
    while (!done() && clock.elapsed() < milliseconds) {
        QEventLoop loop;
        QTimer::singleShot(5, &loop, &QEventLoop::quit);
        loop.exec();
    }
    if (done())
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure()
           << "the condition still did not hold after " << milliseconds << " ms";
}

// Fixture of tests that make windows or meet modal windows.
class GuiTest : public ::testing::Test {
protected:
    void SetUp() override {
        GuiApp();
        corvane::modal::EnableScripting(
            [](const std::string& failure) { ADD_FAILURE() << failure; });
        corvane::modal::ClearRecords();
    }
    void TearDown() override { corvane::modal::VerifyAndClear(); }
};

// Collects the modal failures of a block instead of failing the test (for tests of the
// failure reporting itself); the usual handler comes back when it goes.
class CollectModalFailures {
public:
    CollectModalFailures() {
        corvane::modal::EnableScripting(
            [this](const std::string& failure) { failures.push_back(failure); });
    }
    ~CollectModalFailures() {
        corvane::modal::EnableScripting(
            [](const std::string& failure) { ADD_FAILURE() << failure; });
    }
    std::vector<std::string> failures;
};

}  // namespace corvane::test
