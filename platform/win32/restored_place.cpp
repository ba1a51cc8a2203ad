#include "platform/win32/internal/restored_place.h"

#include <QEvent>
#include <QMdiSubWindow>
#include <QVariant>

namespace corvane::win {
namespace {

constexpr QSize kNoMinimum(0, 0);
constexpr QSize kNoMaximum(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);

// Watches the sub-window's state and size. Qt sets a maximised child's geometry at several
// moments (maximising, showing a child maximised while hidden, the area's resizing) and does not
// report every change of state: the limits are lifted as soon as the child is seen maximised,
// and its geometry put right, and they come back when it is seen restored.
class RestoredPlace : public QObject {
public:
    explicit RestoredPlace(QMdiSubWindow* sub) : QObject(sub), sub_(sub) {
        sub->installEventFilter(this);
        Reconcile(true);
    }

    QSize Minimum() const { return lifted_ ? minimum_ : sub_->minimumSize(); }
    QSize Maximum() const { return lifted_ ? maximum_ : sub_->maximumSize(); }
    void SetLimits(const QSize& minimum, const QSize& maximum) {
        if (lifted_) {
            minimum_ = minimum;
            maximum_ = maximum;
            return;
        }
        sub_->setMinimumSize(minimum);
        sub_->setMaximumSize(maximum);
    }
    QRect Geometry() const { return geometry_.isValid() ? geometry_ : sub_->geometry(); }
    void SetGeometry(const QRect& geometry) { geometry_ = geometry; }
    void ForgetGeometry() {
        geometry_ = QRect();
        pending_ = QRect();
    }

    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched != sub_ || busy_)
            return false;
        switch (event->type()) {
            case QEvent::WindowStateChange:
                // Maximised, the limits go before Qt places the child, as it places it within
                // them. Restored, they come back after: while Qt still counts the child as
                // maximised, a limit that resized it would have it maximised again.
                if (sub_->isMaximized())
                    Reconcile(false);
                ReconcileLater();
                break;
            case QEvent::Show:
            case QEvent::Resize:
                // Qt settles the state of a child it shows or sizes while it handles the event.
                ReconcileLater();
                break;
            default:
                break;
        }
        return false;
    }

private:
    // Once Qt is done with the event at hand.
    void ReconcileLater() {
        if (queued_)
            return;
        queued_ = true;
        QMetaObject::invokeMethod(
            this,
            [this] {
                queued_ = false;
                Reconcile(true);
            },
            Qt::QueuedConnection);
    }

    void Reconcile(bool fit) {
        busy_ = true;
        if (sub_->isMaximized()) {
            if (!lifted_) {
                minimum_ = sub_->minimumSize();
                maximum_ = sub_->maximumSize();
                lifted_ = true;
                sub_->setMinimumSize(kNoMinimum);
                sub_->setMaximumSize(kNoMaximum);
            }
            QWidget* area = sub_->parentWidget();
            if (fit && area != nullptr && sub_->geometry() != area->contentsRect())
                sub_->setGeometry(area->contentsRect());
        } else if (!sub_->isMinimized()) {
            if (lifted_) {
                lifted_ = false;
                sub_->setMinimumSize(minimum_);
                sub_->setMaximumSize(maximum_);
            }
            if (geometry_.isValid()) {
                // After Qt has put the child back where it was before it was maximised.
                pending_ = geometry_;
                geometry_ = QRect();
                QMetaObject::invokeMethod(
                    this,
                    [this] {
                        const QRect asked = pending_;
                        pending_ = QRect();
                        if (asked.isValid() && !sub_->isMaximized() && !sub_->isMinimized())
                            sub_->setGeometry(asked);
                    },
                    Qt::QueuedConnection);
            }
        }
        busy_ = false;
    }

    QMdiSubWindow* sub_;
    bool busy_ = false;
    bool queued_ = false;
    bool lifted_ = false;
    QSize minimum_;
    QSize maximum_;
    QRect geometry_;
    // Taken once Qt has restored the child.
    QRect pending_;
};

constexpr char kPlaceProperty[] = "corvaneRestoredPlace";

RestoredPlace* PlaceOf(QMdiSubWindow* sub) {
    auto* place = dynamic_cast<RestoredPlace*>(sub->property(kPlaceProperty).value<QObject*>());
    if (place == nullptr) {
        place = new RestoredPlace(sub);
        sub->setProperty(kPlaceProperty, QVariant::fromValue<QObject*>(place));
    }
    return place;
}

}  // namespace

void KeepRestoredPlace(QMdiSubWindow* sub) {
    PlaceOf(sub);
}

QSize RestoredMinimumSize(QMdiSubWindow* sub) {
    return PlaceOf(sub)->Minimum();
}

QSize RestoredMaximumSize(QMdiSubWindow* sub) {
    return PlaceOf(sub)->Maximum();
}

void SetRestoredSizeLimits(QMdiSubWindow* sub, const QSize& minimum, const QSize& maximum) {
    PlaceOf(sub)->SetLimits(minimum, maximum);
}

QRect RestoredGeometry(QMdiSubWindow* sub) {
    return PlaceOf(sub)->Geometry();
}

void SetRestoredGeometry(QMdiSubWindow* sub, const QRect& geometry) {
    PlaceOf(sub)->SetGeometry(geometry);
}

void ForgetRestoredGeometry(QMdiSubWindow* sub) {
    PlaceOf(sub)->ForgetGeometry();
}

}  // namespace corvane::win
