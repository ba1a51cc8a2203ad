// The marks and icons are painted at start-up rather than shipped as pictures.

#include "studio/editors/editors_resources.h"

#include <QByteArray>
#include <QColor>
#include <QFont>
#include <QImage>
#include <QPainter>
#include <QPolygon>

#include "platform/core/resources.h"
#include "platform/win32/common_controls.h"
#include "platform/win32/encoded_image.h"
#include "platform/win32/resources.h"
#include "platform/win32/window_api.h"

namespace corvane::editors {

namespace {

constexpr int kSize = 16;

// One letter on a coloured square, for a mark of the Attributes column.
void PaintLetterMark(QPainter& p, int index, QColor color, const char* letter) {
    const int left = index * kSize;
    p.setPen(Qt::NoPen);
    p.setBrush(color);
    p.drawRoundedRect(left + 2, 2, 12, 12, 2, 2);
    p.setPen(QColor(255, 255, 255));
    QFont font = p.font();
    font.setPixelSize(10);
    font.setBold(true);
    p.setFont(font);
    p.drawText(QRect(left + 2, 2, 12, 12), Qt::AlignCenter, letter);
}

QImage PaintMarks() {
    QImage image(6 * kSize, kSize, QImage::Format_RGB32);
    image.fill(QColor(255, 255, 255));
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing, false);
    PaintLetterMark(p, 0, QColor(160, 0, 0), "D");
    PaintLetterMark(p, 1, QColor(0, 112, 0), "R");
    PaintLetterMark(p, 2, QColor(160, 112, 0), "N");
    PaintLetterMark(p, 3, QColor(192, 0, 0), "E");
    PaintLetterMark(p, 4, QColor(0, 64, 160), "P");
    // An object without an icon of its own: a grey box.
    p.setPen(QColor(96, 96, 96));
    p.setBrush(QColor(192, 192, 192));
    p.drawRect(5 * kSize + 3, 3, 9, 9);
    return image;
}

// A small cylinder, the picture of a database, in the kind's colour.
void PaintDatabase(QPainter& p, int index, QColor color) {
    const int left = index * kSize;
    p.setPen(color.darker(150));
    p.setBrush(color);
    p.drawRect(left + 3, 4, 10, 9);
    p.drawEllipse(left + 3, 2, 10, 4);
    p.drawEllipse(left + 3, 11, 10, 4);
}

QImage PaintDataSources() {
    QImage image(4 * kSize, kSize, QImage::Format_RGB32);
    image.fill(QColor(255, 255, 255));
    QPainter p(&image);
    PaintDatabase(p, 0, QColor(64, 128, 192));
    PaintDatabase(p, 1, QColor(192, 64, 64));
    PaintDatabase(p, 2, QColor(128, 128, 128));
    PaintDatabase(p, 3, QColor(224, 144, 32));
    return image;
}

// A sheet with a folded corner in the kind's own hue and a band of the kind's number in dots,
// so neighbouring kinds differ by colour and by pattern. Nothing pure black: black is the
// strip's transparent colour.
QImage PaintPaletteDragStrip() {
    QImage strip(kPaletteDragImageCount * kSize, kSize, QImage::Format_RGB32);
    strip.fill(QColor(0, 0, 0));
    QPainter p(&strip);
    p.setRenderHint(QPainter::Antialiasing, false);
    for (int index = 0; index < kPaletteDragImageCount; ++index) {
        const int left = index * kSize;
        const QColor hue = QColor::fromHsv(index * 360 / kPaletteDragImageCount, 150, 235);
        const QPolygon sheet({QPoint(left + 2, 1), QPoint(left + 10, 1), QPoint(left + 13, 4),
                              QPoint(left + 13, 14), QPoint(left + 2, 14)});
        p.setPen(QColor(40, 40, 40));
        p.setBrush(hue);
        p.drawPolygon(sheet);
        p.setBrush(QColor(250, 250, 250));
        p.drawPolygon(QPolygon({QPoint(left + 10, 1), QPoint(left + 13, 4), QPoint(left + 10, 4)}));
        // Type k shows k mod 5 + 1 dots on its lower half.
        p.setPen(Qt::NoPen);
        p.setBrush(hue.darker(200));
        for (int dot = 0; dot <= (index + 1) % 5; ++dot)
            p.drawRect(left + 4 + (dot % 3) * 3, 8 + (dot / 3) * 3, 2, 2);
    }
    return strip;
}

// A white arrow with a dark rim and a small green plus: a new action on its way.
QImage PaintPaletteDragCursor() {
    QImage cursor(32, 32, QImage::Format_ARGB32);
    cursor.fill(Qt::transparent);
    QPainter p(&cursor);
    p.setRenderHint(QPainter::Antialiasing, false);
    p.setPen(QColor(0, 0, 0));
    p.setBrush(QColor(255, 255, 255));
    p.drawPolygon(QPolygon({QPoint(0, 0), QPoint(0, 16), QPoint(4, 12), QPoint(7, 19),
                            QPoint(9, 18), QPoint(6, 11), QPoint(11, 11)}));
    p.setBrush(QColor(0, 150, 0));
    p.drawRect(14, 16, 10, 10);
    p.setPen(QColor(255, 255, 255));
    p.drawLine(16, 21, 22, 21);
    p.drawLine(19, 18, 19, 24);
    return cursor;
}

const corvane::res::DialogItemTemplate kActionsWindowItems[] = {
    {"SECTreeCtrl", IDC_ACTIONS_TREE, "Tree1", 0, 0, 300, 200,
     WS_CHILD | WS_VISIBLE | WS_TABSTOP | TVS_HASBUTTONS | TVS_HASLINES | TVS_LINESATROOT |
         TVS_SHOWSELALWAYS,
     0},
};

const corvane::res::DialogTemplate kActionsWindowForm = {0, 0,  300,     200, WS_CHILD,
                                                         0, "", nullptr, 0,   kActionsWindowItems};

}  // namespace

void RegisterEditorsResources() {
    // The resource table refers to the bytes, so they stay for the rest of the run.
    static const QByteArray marks = corvane::res::EncodePng(PaintMarks());
    static const QByteArray sources = corvane::res::EncodePng(PaintDataSources());
    static const QByteArray paletteDrag = corvane::res::EncodePng(PaintPaletteDragStrip());
    static const QByteArray paletteCursor = corvane::res::EncodePng(PaintPaletteDragCursor());
    static const bool registered = [] {
        using corvane::res::ImageKind;
        corvane::res::RegisterImage(ImageKind::kBitmap, IDB_ACTION_MARKS,
                                    corvane::res::BytesOf(marks));
        corvane::res::RegisterImage(ImageKind::kBitmap, IDB_DATA_SOURCE_ICONS,
                                    corvane::res::BytesOf(sources));
        corvane::res::RegisterImage(ImageKind::kBitmap, IDB_PALETTE_DRAG_IMAGES,
                                    corvane::res::BytesOf(paletteDrag));
        // The arrow's tip is the hot spot.
        corvane::res::RegisterImage(ImageKind::kCursor, IDC_PALETTE_DRAG,
                                    corvane::res::BytesOf(paletteCursor), nullptr, 0, 0);
        corvane::res::RegisterDialog(IDD_ACTIONS_WINDOW, &kActionsWindowForm);
        return true;
    }();
    (void)registered;
}

}  // namespace corvane::editors
