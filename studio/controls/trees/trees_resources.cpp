// The trees' pictures: the drag image strip, the check-box state strip, the action-type strip
// and the no-drop cursor, painted once and registered as the program's resources.

#include <QByteArray>
#include <QColor>
#include <QImage>
#include <QPainter>
#include <span>

#include "platform/win32/encoded_image.h"
#include "platform/win32/resources.h"
#include "studio/controls/trees/drag_tree_ctrl.h"

namespace corvane::controls {

namespace {

// One sheet of paper (one item) or a stack of three (several), on white, the transparent
// colour of the strip.
QImage PaintDragStrip() {
    QImage strip(32, 15, QImage::Format_RGB32);
    strip.fill(Qt::white);
    QPainter p(&strip);
    p.setPen(QColor(0, 0, 0));
    p.setBrush(QColor(255, 255, 192));
    p.drawRect(3, 2, 9, 11);
    for (int i = 2; i >= 0; --i)
        p.drawRect(16 + 2 + i * 2, 1 + (2 - i) * 2, 8, 9);
    return strip;
}

// Image 0 unused, then unchecked, checked, unchecked disabled, checked disabled, and no box;
// pure red is transparent.
QImage PaintCheckStrip() {
    QImage strip(6 * 16, 16, QImage::Format_RGB32);
    strip.fill(QColor(255, 0, 0));
    QPainter p(&strip);
    for (int image = 1; image <= 4; ++image) {
        const int x = image * 16;
        const bool disabled = image >= 3;
        const bool checked = image == 2 || image == 4;
        p.setPen(disabled ? QColor(128, 128, 128) : QColor(0, 0, 0));
        p.setBrush(disabled ? QColor(192, 192, 192) : QColor(255, 255, 255));
        p.drawRect(x + 2, 2, 11, 11);
        if (checked) {
            QPen tick(disabled ? QColor(128, 128, 128) : QColor(0, 0, 0));
            tick.setWidth(2);
            p.setPen(tick);
            p.drawLine(x + 4, 7, x + 6, 10);
            p.drawLine(x + 6, 10, x + 11, 4);
        }
    }
    return strip;
}

// Seventy 16 x 18 pictures: a coloured tile per action type (each pair of images shares a
// hue, the second a little darker), on the transparent magenta.
QImage PaintActionStrip() {
    QImage strip(70 * 16, 18, QImage::Format_RGB32);
    strip.fill(QColor(128, 0, 128));
    QPainter p(&strip);
    for (int image = 0; image < 70; ++image) {
        const int x = image * 16;
        QColor tile = QColor::fromHsv((image / 2) * 11 % 360, 160, image % 2 ? 170 : 230);
        p.setPen(QColor(0, 0, 0));
        p.setBrush(tile);
        p.drawRect(x + 1, 2, 13, 13);
    }
    return strip;
}

// A circle with a bar, the sign of a drop that is not allowed.
QImage PaintNoDropCursor() {
    QImage cursor(32, 32, QImage::Format_ARGB32);
    cursor.fill(Qt::transparent);
    QPainter p(&cursor);
    p.setRenderHint(QPainter::Antialiasing);
    QPen pen(QColor(0, 0, 0));
    pen.setWidth(3);
    p.setPen(pen);
    p.drawEllipse(6, 6, 20, 20);
    p.drawLine(10, 10, 22, 22);
    return cursor;
}

struct Pictures {
    QByteArray drag;
    QByteArray check;
    QByteArray actions;
    QByteArray noDrop;
};

}  // namespace

void RegisterTreeResources() {
    // The resource table refers to the bytes, so they stay for the rest of the run.
    static const Pictures pictures{
        corvane::res::EncodePng(PaintDragStrip()), corvane::res::EncodePng(PaintCheckStrip()),
        corvane::res::EncodePng(PaintActionStrip()), corvane::res::EncodePng(PaintNoDropCursor())};
    static const bool registered = [] {
        using corvane::res::ImageKind;
        corvane::res::RegisterImage(ImageKind::kBitmap, IDB_DRAG_TREE_IMAGES,
                                    corvane::res::BytesOf(pictures.drag));
        corvane::res::RegisterImage(ImageKind::kBitmap, IDB_CHECK_TREE_STATES,
                                    corvane::res::BytesOf(pictures.check));
        corvane::res::RegisterImage(ImageKind::kBitmap, IDB_ACTION_IMAGES,
                                    corvane::res::BytesOf(pictures.actions));
        corvane::res::RegisterImage(ImageKind::kCursor, IDC_DRAG_NO_DROP,
                                    corvane::res::BytesOf(pictures.noDrop), nullptr, 16, 16);
        return true;
    }();
    (void)registered;
}

}  // namespace corvane::controls
