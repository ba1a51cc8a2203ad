// The Data Sources tab's picture strip: seventeen 16 x 16 cells on white, the strip's
// transparent colour, painted once and registered as the program's bitmap resource.

#include <QByteArray>
#include <QColor>
#include <QImage>
#include <QPainter>

#include "platform/win32/encoded_image.h"
#include "platform/win32/resources.h"
#include "studio/workspace/data_source_view.h"

namespace {

constexpr int kCells = 17;

// A folder for the kind roots.
void PaintFolder(QPainter& p, int x) {
    p.setPen(QColor(128, 96, 0));
    p.setBrush(QColor(255, 216, 96));
    p.drawRect(x + 1, 4, 13, 10);
    p.drawRect(x + 1, 2, 5, 2);
}

// A grid of rows; the selected picture is darker.
void PaintTable(QPainter& p, int x, bool selected) {
    p.setPen(QColor(0, 0, 0));
    p.setBrush(selected ? QColor(160, 192, 255) : QColor(255, 255, 255));
    p.drawRect(x + 1, 2, 13, 11);
    p.setBrush(QColor(64, 96, 192));
    p.drawRect(x + 1, 2, 13, 3);
    p.drawLine(x + 1, 9, x + 14, 9);
    p.drawLine(x + 6, 5, x + 6, 13);
}

// A column bar, with a key beside it for a primary key.
void PaintColumn(QPainter& p, int x, bool selected, bool key) {
    p.setPen(QColor(0, 0, 0));
    p.setBrush(selected ? QColor(160, 192, 255) : QColor(224, 224, 224));
    p.drawRect(x + 2, 1, 5, 13);
    if (key) {
        p.setBrush(QColor(224, 176, 0));
        p.drawEllipse(x + 8, 2, 5, 5);
        p.drawLine(x + 10, 7, x + 10, 14);
        p.drawLine(x + 10, 12, x + 13, 12);
    }
}

// A database cylinder in the kind's colour.
void PaintDataSource(QPainter& p, int x, QColor colour, bool selected) {
    p.setPen(QColor(0, 0, 0));
    p.setBrush(selected ? colour.darker(140) : colour);
    p.drawRect(x + 2, 4, 11, 9);
    p.drawEllipse(x + 2, 1, 11, 5);
    p.drawEllipse(x + 2, 10, 11, 5);
}

QImage PaintStrip() {
    QImage strip(kCells * 16, 16, QImage::Format_RGB32);
    strip.fill(Qt::white);
    QPainter p(&strip);
    PaintFolder(p, kImageKindRoot * 16);
    PaintTable(p, kImageTable * 16, false);
    PaintTable(p, kImageTableSelected * 16, true);
    PaintColumn(p, kImageColumn * 16, false, false);
    PaintColumn(p, kImageColumnSelected * 16, true, false);
    PaintColumn(p, kImageKeyColumn * 16, false, true);
    PaintColumn(p, kImageKeyColumnSelected * 16, true, true);
    PaintDataSource(p, kImageODBC * 16, QColor(96, 160, 96), false);
    PaintDataSource(p, kImageODBCSelected * 16, QColor(96, 160, 96), true);
    PaintDataSource(p, kImageOracle * 16, QColor(208, 64, 48), false);
    PaintDataSource(p, kImageOracleSelected * 16, QColor(208, 64, 48), true);
    PaintDataSource(p, kImageJDBC * 16, QColor(64, 112, 208), false);
    PaintDataSource(p, kImageJDBCSelected * 16, QColor(64, 112, 208), true);
    return strip;
}

// One picture a kind, at the cells the selection lists use: ODBC, Oracle, an unused cell, JDBC.
QImage PaintKindStrip() {
    QImage strip(4 * 16, 16, QImage::Format_RGB32);
    strip.fill(Qt::white);
    QPainter p(&strip);
    PaintDataSource(p, 0, QColor(96, 160, 96), false);
    PaintDataSource(p, 16, QColor(208, 64, 48), false);
    PaintDataSource(p, 48, QColor(64, 112, 208), false);
    return strip;
}

}  // namespace

void RegisterDataSourceViewImages() {
    // The resource table refers to the bytes, so they stay for the rest of the run.
    static const QByteArray encoded = corvane::res::EncodePng(PaintStrip());
    static const bool registered = [] {
        corvane::res::RegisterImage(corvane::res::ImageKind::kBitmap, kDataSourceViewImages,
                                    corvane::res::BytesOf(encoded));
        return true;
    }();
    (void)registered;
}

void RegisterDataSourceKindImages(UINT id) {
    static const QByteArray encoded = corvane::res::EncodePng(PaintKindStrip());
    corvane::res::RegisterImage(corvane::res::ImageKind::kBitmap, id, corvane::res::BytesOf(encoded));
}
