/*
 * Keeps a list of shapes for each window handle and paints it on a transparent child of the
 * window's client widget. AddOverlayShape stores or cancels a shape, then Repaint creates the
 * widget if there is none yet and schedules a paint. The widget holds only a pointer to the list
 * in the map entry and reads it at paint time, so changes to the list need an update() but no
 * copying. Map entries do not move when others are added, which keeps that pointer good until the
 * entry is erased.
 */
#include "platform/win32/gdi_overlay.h"

#include <QAbstractScrollArea>
#include <QEvent>
#include <QPainter>
#include <QPointer>
#include <QWidget>
#include <map>

#include "platform/win32/gdi.h"
#include "platform/win32/internal/gdi_shape.h"
#include "platform/win32/internal/window_record.h"
#include "platform/win32/window_api.h"

namespace corvane::gdi {

namespace {

// Paints a window's overlay shapes; follows the size of the widget it covers.
class OverlayLayer : public QWidget {
public:
    OverlayLayer(QWidget* target, std::vector<Shape>* shapes) : QWidget(target), shapes_(shapes) {
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setAttribute(Qt::WA_NoSystemBackground);
        setAttribute(Qt::WA_TranslucentBackground);
        setFocusPolicy(Qt::NoFocus);
        setGeometry(target->rect());
        target->installEventFilter(this);
        show();
        raise();
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched == parent() && event->type() == QEvent::Resize) {
            setGeometry(parentWidget()->rect());
        }
        // A child added later would be stacked above this layer and hide the shapes.
        if (watched == parent() && event->type() == QEvent::ChildAdded) {
            raise();
        }
        // The target must still handle its own events, so none is swallowed here.
        return false;
    }
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        for (const Shape& shape : *shapes_) {
            Render(painter, shape);
        }
    }

private:
    std::vector<Shape>* shapes_;
};

struct Overlay {
    std::vector<Shape> shapes;
    // The layer is a child of the client widget and Qt deletes it along with that; the pointer
    // then reads null and Repaint makes a new layer.
    QPointer<OverlayLayer> layer;
};

std::map<HWND, Overlay>& Overlays() {
    static std::map<HWND, Overlay> overlays;
    return overlays;
}

// Converts by number, so both enums must keep the same order.
OverlayKind KindOf(ShapeKind kind) {
    return static_cast<OverlayKind>(static_cast<int>(kind));
}

COLORREF MainColor(const Shape& s) {
    switch (s.kind) {
        case ShapeKind::kText:
            return ColorRefOf(s.textColor);
        case ShapeKind::kFill:
        case ShapeKind::kFrame:
        case ShapeKind::kPattern:
            return ColorRefOf(s.brush.color());
        default:
            return ColorRefOf(s.pen.color());
    }
}

// Without a client widget the shapes stay recorded, and the next call tries again to create the
// layer.
void Repaint(Overlay& overlay, HWND hWnd) {
    if (!hWnd) {
        return;
    }
    if (!overlay.layer) {
        QWidget* target = ClientWidgetOf(hWnd);
        if (!target) {
            return;
        }
        overlay.layer = new OverlayLayer(target, &overlay.shapes);
    }
    overlay.layer->raise();
    overlay.layer->update();
}

}  // namespace

QWidget* ClientWidgetOf(HWND hWnd) {
    corvane::win::WindowRecord* rec = corvane::win::FindRecord(hWnd);
    return rec != nullptr ? rec->client.data() : nullptr;
}

void RemoveOverlay(HWND hWnd) {
    auto it = Overlays().find(hWnd);
    if (it == Overlays().end()) {
        return;
    }
    if (it->second.layer) {
        // deleteLater() leaves the widget alive until the event loop runs, but its list goes with
        // the erase below. Hiding it first keeps it from painting in between.
        it->second.layer->hide();
        it->second.layer->deleteLater();
    }
    Overlays().erase(it);
}

std::vector<OverlayShape> OverlayShapes(HWND hWnd) {
    std::vector<OverlayShape> out;
    auto it = Overlays().find(hWnd);
    if (it == Overlays().end()) {
        return out;
    }
    for (const Shape& s : it->second.shapes) {
        const QRect r = s.Bounds();
        std::string text;
        for (const std::string& line : s.lines) {
            text += text.empty() ? line : "\n" + line;
        }
        // QRect's right() and bottom() are the last pixels inside, while RECT ends one past them:
        // left 10 and width 5 give right() 14 and a RECT right of 15.
        out.push_back(OverlayShape{KindOf(s.kind),
                                   RECT{r.left(), r.top(), r.right() + 1, r.bottom() + 1},
                                   s.ExclusiveOr(), MainColor(s), text});
    }
    return out;
}

void ClearOverlay(HWND hWnd) {
    auto it = Overlays().find(hWnd);
    if (it == Overlays().end()) {
        return;
    }
    it->second.shapes.clear();
    if (it->second.layer) {
        it->second.layer->update();
    }
}

QWidget* OverlayWidget(HWND hWnd) {
    auto it = Overlays().find(hWnd);
    return it == Overlays().end() ? nullptr : it->second.layer.data();
}

void AddOverlayShape(HWND hWnd, const Shape& shape) {
    // A window that has gone takes its overlay with it.
    if (hWnd && !IsWindow(hWnd)) {
        Overlays().erase(hWnd);
        return;
    }
    Overlay& overlay = Overlays()[hWnd];
    if (shape.ExclusiveOr()) {
        for (auto it = overlay.shapes.rbegin(); it != overlay.shapes.rend(); ++it) {
            if (it->ExclusiveOr() && it->SameAs(shape)) {
                // A reverse iterator's base() is one element further on, so it is advanced first:
                // for the last of three shapes, base() is the end and next(it).base() is index 2.
                overlay.shapes.erase(std::next(it).base());
                Repaint(overlay, hWnd);
                return;
            }
        }
    }
    overlay.shapes.push_back(shape);
    Repaint(overlay, hWnd);
}

void DropOpaqueOverlayShapes(HWND hWnd) {
    auto it = Overlays().find(hWnd);
    if (it == Overlays().end()) {
        return;
    }
    auto& shapes = it->second.shapes;
    const size_t before = shapes.size();
    std::erase_if(shapes, [](const Shape& s) { return !s.ExclusiveOr(); });
    // Updates only if a shape went, so a call with nothing to drop schedules no further paint.
    if (shapes.size() != before && it->second.layer) {
        it->second.layer->update();
    }
}

}  // namespace corvane::gdi
