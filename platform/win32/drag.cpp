#include "platform/win32/drag.h"

#include <QApplication>
#include <QEventLoop>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QTimer>
#include <cstdlib>

#include "platform/win32/keyboard.h"
#include "platform/win32/system_metrics.h"
#include "platform/win32/window_api.h"

namespace corvane::win {

bool BeyondDragDistance(POINT start, POINT now) {
    const int halfWidth = GetSystemMetrics(SM_CXDRAG) / 2;
    const int halfHeight = GetSystemMetrics(SM_CYDRAG) / 2;
    return std::abs(now.x - start.x) > halfWidth || std::abs(now.y - start.y) > halfHeight;
}

namespace {

// Watches the input of the whole application while DragDetect waits, and takes the mouse and
// Escape events it decides on, as DragDetect removes them from the queue on Windows. It is
// installed after the layer's own filter, so it sees each event first and keeps the key-state
// table up to date itself.
class DragWatcher : public QObject {
public:
    DragWatcher(POINT start, QEventLoop* loop) : start_(start), loop_(loop) {}

    bool decided() const { return decided_; }
    bool dragging() const { return dragging_; }

    bool eventFilter(QObject*, QEvent* event) override {
        if (decided_)
            return false;
        switch (event->type()) {
            case QEvent::MouseMove: {
                auto* me = static_cast<QMouseEvent*>(event);
                const QPoint at = me->globalPosition().toPoint();
                if (BeyondDragDistance(start_, POINT{at.x(), at.y()}))
                    decide(true);
                return true;
            }
            case QEvent::MouseButtonRelease: {
                auto* me = static_cast<QMouseEvent*>(event);
                if (me->button() != Qt::LeftButton)
                    return true;
                SetKeyDown(VK_LBUTTON, false);
                decide(false);
                return true;
            }
            case QEvent::KeyPress:
                if (static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape) {
                    decide(false);
                    return true;
                }
                return false;
            default:
                return false;
        }
    }

    // The window went away or the capture was taken by someone else.
    void abandon() { decide(false); }

private:
    void decide(bool dragging) {
        decided_ = true;
        dragging_ = dragging;
        loop_->quit();
    }

    POINT start_;
    QEventLoop* loop_;
    bool decided_ = false;
    bool dragging_ = false;
};

}  // namespace
}  // namespace corvane::win

BOOL DragDetect(HWND hWnd, POINT pt) {
    auto* app = QCoreApplication::instance();
    if (app == nullptr || !IsWindow(hWnd) || GetKeyState(VK_LBUTTON) >= 0)
        return FALSE;
    SetCapture(hWnd);
    QEventLoop loop;
    corvane::win::DragWatcher watcher(pt, &loop);
    app->installEventFilter(&watcher);
    // The window going away, or another window taking the capture, ends the wait.
    QTimer watch;
    QObject::connect(&watch, &QTimer::timeout, &loop, [&watcher, hWnd] {
        if (!IsWindow(hWnd) || GetCapture() != hWnd)
            watcher.abandon();
    });
    watch.start(20);
    if (!watcher.decided())
        loop.exec();
    app->removeEventFilter(&watcher);
    if (IsWindow(hWnd) && GetCapture() == hWnd)
        ReleaseCapture();
    return watcher.dragging() ? TRUE : FALSE;
}
