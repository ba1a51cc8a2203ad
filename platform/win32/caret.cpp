/*
 * Keeps one caret record per thread and mirrors it in a small child widget of the owner's client
 * widget. The calls change the record first and then go through Place, where position, size,
 * visibility and stacking reach the widget. Showing, hiding, moving and querying fetch the record
 * through Live, which drops it once the owner is no longer a window, so a stale owner reads as no
 * caret. A timer owned by the record flips the blink phase; the blink time is shared by all
 * threads, unlike the caret.
 */
#include "platform/win32/caret.h"

#include <QImage>
#include <QPainter>
#include <QPointer>
#include <QTimer>
#include <QWidget>
#include <memory>

#include "platform/win32/gdi.h"
#include "platform/win32/gdi_overlay.h"
#include "platform/win32/window_api.h"

namespace {

// Milliseconds per phase, not per full cycle: at 530 the caret is on for 530 ms, then off for 530
// ms.
UINT g_blinkTime = 530;

// The caret's picture on the owner's client widget.
class CaretWidget : public QWidget {
public:
    explicit CaretWidget(QWidget* client) : QWidget(client) {
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setAttribute(Qt::WA_NoSystemBackground);
        setFocusPolicy(Qt::NoFocus);
    }
    bool gray = false;
    QImage picture;

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        if (!picture.isNull())
            p.drawImage(0, 0, picture);
        else
            p.fillRect(rect(), gray ? QColor(128, 128, 128) : QColor(Qt::black));
    }
};

struct Caret {
    HWND owner = nullptr;
    // Place shows the widget only at 0, so starting at 1 makes one ShowCaret enough.
    int hideCount = 1;
    bool gray = false;
    bool bitmap = false;
    POINT pos{0, 0};
    SIZE size{1, 1};
    // Becomes null when Qt deletes the widget along with its parent client, so Reset does not
    // delete it twice.
    QPointer<CaretWidget> widget;
    std::unique_ptr<QTimer> blink;
    bool blinkOn = true;
};

thread_local std::unique_ptr<Caret> t_caret;

// The caret, when its owner still exists (a caret whose window went is gone too).
Caret* Live() {
    if (t_caret && !IsWindow(t_caret->owner))
        t_caret.reset();
    return t_caret.get();
}

void Place(Caret* c) {
    CaretWidget* w = c->widget;
    if (w == nullptr)
        return;
    w->setGeometry(c->pos.x, c->pos.y, c->size.cx, c->size.cy);
    w->setVisible(c->hideCount == 0 && c->blinkOn);
    w->raise();
}

// The record does not own the widget, so a widget that is still alive must be deleted here before
// the record goes.
void Reset(std::unique_ptr<Caret>& caret) {
    if (caret && caret->widget)
        delete caret->widget.data();
    caret.reset();
}

}  // namespace

BOOL CreateCaret(HWND hWnd, HBITMAP bitmap, int width, int height) {
    if (!IsWindow(hWnd))
        return FALSE;
    Reset(t_caret);
    auto caret = std::make_unique<Caret>();
    caret->owner = hWnd;
    // The value 1 is a marker, not a bitmap handle, so it is told apart before ImageOf could be
    // asked about it.
    caret->gray = bitmap == reinterpret_cast<HBITMAP>(1);
    QImage picture;
    if (bitmap != nullptr && !caret->gray) {
        if (const QImage* image = corvane::gdi::ImageOf(bitmap)) {
            picture = *image;
            caret->bitmap = true;
            width = picture.width();
            height = picture.height();
        }
    }
    caret->size = SIZE{width > 0 ? width : 1, height > 0 ? height : 1};
    if (QWidget* client = corvane::gdi::ClientWidgetOf(hWnd)) {
        caret->widget = new CaretWidget(client);
        caret->widget->gray = caret->gray;
        caret->widget->picture = picture;
    }
    caret->blink = std::make_unique<QTimer>();
    // The raw pointer stays valid in the timer's callback: the timer is destroyed with the record,
    // and moving the unique_ptr into t_caret does not move the record itself.
    Caret* raw = caret.get();
    QObject::connect(caret->blink.get(), &QTimer::timeout, [raw]() {
        if (!IsWindow(raw->owner)) {
            raw->blink->stop();
            return;
        }
        raw->blinkOn = !raw->blinkOn;
        Place(raw);
    });
    caret->blink->start(static_cast<int>(g_blinkTime));
    t_caret = std::move(caret);
    Place(t_caret.get());
    return TRUE;
}

BOOL DestroyCaret() {
    if (!t_caret)
        return FALSE;
    Reset(t_caret);
    return TRUE;
}

BOOL ShowCaret(HWND hWnd) {
    Caret* c = Live();
    if (c == nullptr || (hWnd != nullptr && hWnd != c->owner))
        return FALSE;
    // Surplus shows are not saved up: at 0 the count stays 0, so the next HideCaret hides at once.
    if (c->hideCount > 0)
        --c->hideCount;
    c->blinkOn = true;
    Place(c);
    return TRUE;
}

BOOL HideCaret(HWND hWnd) {
    Caret* c = Live();
    if (c == nullptr || (hWnd != nullptr && hWnd != c->owner))
        return FALSE;
    ++c->hideCount;
    Place(c);
    return TRUE;
}

BOOL SetCaretPos(int x, int y) {
    Caret* c = Live();
    if (c == nullptr)
        return FALSE;
    c->pos = POINT{x, y};
    c->blinkOn = true;  // a moved caret shows at once
    Place(c);
    return TRUE;
}

BOOL GetCaretPos(LPPOINT point) {
    Caret* c = Live();
    if (c == nullptr || point == nullptr)
        return FALSE;
    *point = c->pos;
    return TRUE;
}

UINT GetCaretBlinkTime() {
    return g_blinkTime;
}

BOOL SetCaretBlinkTime(UINT milliseconds) {
    if (milliseconds == 0)
        return FALSE;
    g_blinkTime = milliseconds;
    if (Caret* c = Live())
        c->blink->start(static_cast<int>(g_blinkTime));
    return TRUE;
}

namespace corvane::win {

CaretState CurrentCaret() {
    CaretState state;
    if (Caret* c = Live()) {
        state.owner = c->owner;
        state.hideCount = c->hideCount;
        state.gray = c->gray;
        state.bitmap = c->bitmap;
        // Right and bottom are exclusive: position (10, 20) with size 2 by 16 gives {10, 20, 12,
        // 36}.
        state.rect = RECT{c->pos.x, c->pos.y, c->pos.x + c->size.cx, c->pos.y + c->size.cy};
    }
    return state;
}

}  // namespace corvane::win
