#pragma once
// One drawing operation of a device context in device coordinates, with everything needed to
// paint it again: painted at once on a widget or bitmap, or kept by a window's overlay.

#include <QBrush>
#include <QFont>
#include <QImage>
#include <QPainter>
#include <QPen>
#include <QPoint>
#include <QRect>
#include <string>
#include <vector>

#include "platform/win32/win_defs.h"

namespace corvane::gdi {

enum class ShapeKind {
    kLine,       // points[0] -> points[1] with pen (rop2)
    kPolyline,   // points with pen
    kPolygon,    // points, pen outline, brush inside
    kRectangle,  // rect, pen outline, brush inside
    kRoundRect,  // rect, corner size in round
    kEllipse,    // rect
    kFill,       // rect with brush
    kFrame,      // rect outlined one pixel wide with brush
    kFocusRect,  // rect, dotted exclusive-or outline
    kInvert,     // rect, destination inverted
    kPattern,    // rect, brush combined by rop (PatBlt)
    kImage,      // rect, image (already the size of rect) combined by rop with brush
    kText,       // text lines at points (baselines) with font, colours, opaque box in rect
    kPixel,      // points[0] set to pen colour
    kEdge,       // rect, 3-D edge (edge, edgeFlags)
};

struct Shape {
    ShapeKind kind = ShapeKind::kFill;
    QRect rect;
    std::vector<QPoint> points;
    QSize round;
    QPen pen = QPen(Qt::NoPen);
    QBrush brush = QBrush(Qt::NoBrush);
    int rop2 = 13;  // R2_COPYPEN
    DWORD rop = 0;  // ternary raster operation of kPattern / kImage
    QImage image;
    std::vector<std::string> lines;  // kText, Windows-1252
    QFont font;
    QColor textColor;
    QColor bkColor;
    bool opaque = false;
    std::vector<int> mnemonics;  // per line: index of the underlined character or -1
    QRect clip;                  // device clip; null for none
    UINT edge = 0;
    UINT edgeFlags = 0;

    // Drawn again, the shape undoes itself.
    bool ExclusiveOr() const;
    // The same operation at the same place (an exclusive-or shape meeting its twin).
    bool SameAs(const Shape& other) const;
    // The device rectangle the shape touches.
    QRect Bounds() const;
};

// Paints the shape with the painter (raster operations through its composition modes).
void Render(QPainter& painter, const Shape& shape);
// Paints the shape on an image; raster operations are computed pixel by pixel, exactly.
void RenderOnImage(QImage& image, const Shape& shape, bool monochrome);

// One ternary raster operation on 0x00RRGGBB values.
uint32_t ApplyRop3(DWORD rop, uint32_t pattern, uint32_t source, uint32_t dest);

}  // namespace corvane::gdi
