/*
 * Paints recorded shapes in device coordinates along two routes that share the Shape data. Render
 * drives a QPainter and expresses raster operations as composition modes. RenderOnImage works on
 * an image's 32-bit pixel words: it computes focus rectangles, inversions, patterns and image
 * blits from the operation's truth table, and hands the remaining kinds to Render. Its raw pixel
 * access needs a target with 32 bits per pixel. The Shape methods only answer questions about a
 * shape, such as whether a second drawing undoes it, and change nothing.
 */
#include "platform/win32/internal/gdi_shape.h"

#include <QFontMetrics>
#include <algorithm>

#include "platform/core/codepage.h"
#include "platform/win32/gdi.h"

namespace corvane::gdi {

namespace {

// (S & P) | (~S & D): the pattern where the source is white, the destination elsewhere.
constexpr DWORD kMaskedPattern = 0x00E20746;

// Raster operations that are their own inverse when applied twice.
bool IsXorRop(DWORD rop) {
    // Each of these combines the destination by exclusive-or with a value that does not depend on
    // it (all ones for DSTINVERT), so a second pass with the same value restores the old pixels.
    return rop == PATINVERT || rop == DSTINVERT || rop == SRCINVERT;
}

// Maps a pen mix mode to the painter's mode, with the pen or brush colour as the source.
// R2_COPYPEN has no case of its own and takes the default, plain painting.
QPainter::CompositionMode ModeOfRop2(int rop2) {
    switch (rop2) {
        case R2_NOT:
            return QPainter::RasterOp_NotDestination;
        case R2_XORPEN:
            return QPainter::RasterOp_SourceXorDestination;
        case R2_NOTXORPEN:
            return QPainter::RasterOp_NotSourceXorDestination;
        case R2_MASKPEN:
            return QPainter::RasterOp_SourceAndDestination;
        case R2_MERGEPEN:
            return QPainter::RasterOp_SourceOrDestination;
        case R2_NOTCOPYPEN:
            return QPainter::RasterOp_NotSource;
        default:
            return QPainter::CompositionMode_SourceOver;
    }
}

// The painter knows one source only, be it an image or a brush, so the source and pattern variants
// of an operation (SRCCOPY and PATCOPY, SRCINVERT and PATINVERT) share a mode. Operations that
// need both at once cannot be expressed here; Render handles kMaskedPattern before it asks for a
// mode.
QPainter::CompositionMode ModeOfRop3(DWORD rop) {
    switch (rop) {
        case SRCCOPY:
        case PATCOPY:
            return QPainter::CompositionMode_Source;
        case SRCAND:
            return QPainter::RasterOp_SourceAndDestination;
        case SRCPAINT:
            return QPainter::RasterOp_SourceOrDestination;
        case SRCINVERT:
        case PATINVERT:
            return QPainter::RasterOp_SourceXorDestination;
        case NOTSRCCOPY:
            return QPainter::RasterOp_NotSource;
        case MERGEPAINT:
            return QPainter::RasterOp_NotSourceOrDestination;
        case SRCERASE:
            return QPainter::RasterOp_SourceAndNotDestination;
        case NOTSRCERASE:
            return QPainter::RasterOp_NotSourceAndNotDestination;
        case DSTINVERT:
            return QPainter::RasterOp_NotDestination;
        default:
            return QPainter::CompositionMode_SourceOver;
    }
}

QColor Sys(int index) {
    return ColorOf(GetSysColor(index));
}

void Line(QPainter& p, QPoint a, QPoint b, const QColor& c) {
    p.setPen(QPen(c, 1));
    p.drawLine(a, b);
}

void RenderEdge(QPainter& p, const Shape& s) {
    QRect r = s.rect.adjusted(0, 0, -1, -1);
    // Draws the sides that edgeFlags ask for. Bottom and right come last, so the corners they
    // share with the top and left lines take the bottomRight colour.
    auto ring = [&](QColor topLeft, QColor bottomRight) {
        if (s.edgeFlags & BF_TOP)
            Line(p, r.topLeft(), r.topRight(), topLeft);
        if (s.edgeFlags & BF_LEFT)
            Line(p, r.topLeft(), r.bottomLeft(), topLeft);
        if (s.edgeFlags & BF_BOTTOM)
            Line(p, r.bottomLeft(), r.bottomRight(), bottomRight);
        if (s.edgeFlags & BF_RIGHT)
            Line(p, r.topRight(), r.bottomRight(), bottomRight);
        // Steps inward on all four sides, including those not drawn, so that the next ring nests
        // inside this one.
        r.adjust(1, 1, -1, -1);
    };
    // The outer ring must come before the inner one because ring() moves r. With no outer flag
    // set, r has not moved and the inner ring takes the outermost place. If both raised and sunken
    // are set, raised wins.
    if (s.edge & BDR_RAISEDOUTER) {
        ring(Sys(COLOR_3DLIGHT), Sys(COLOR_3DDKSHADOW));
    } else if (s.edge & BDR_SUNKENOUTER) {
        ring(Sys(COLOR_3DSHADOW), Sys(COLOR_3DHIGHLIGHT));
    }
    if (s.edge & BDR_RAISEDINNER) {
        ring(Sys(COLOR_3DHIGHLIGHT), Sys(COLOR_3DSHADOW));
    } else if (s.edge & BDR_SUNKENINNER) {
        ring(Sys(COLOR_3DDKSHADOW), Sys(COLOR_3DLIGHT));
    }
    if (s.edgeFlags & BF_MIDDLE) {
        p.fillRect(r.adjusted(0, 0, 1, 1), Sys(COLOR_BTNFACE));
    }
}

void RenderText(QPainter& p, const Shape& s) {
    // The background box goes first, since painted later it would cover the glyphs.
    if (s.opaque && !s.rect.isEmpty()) {
        p.fillRect(s.rect, s.bkColor);
    }
    p.setFont(s.font);
    p.setPen(s.textColor);
    const QFontMetrics metrics(s.font);
    for (size_t i = 0; i < s.lines.size() && i < s.points.size(); ++i) {
        const QString text = QStringFromCp1252(s.lines[i]);
        p.drawText(s.points[i], text);
        // A line without an entry in mnemonics counts as -1, no underline. An index past the end
        // of the text is ignored too.
        const int mark = i < s.mnemonics.size() ? s.mnemonics[i] : -1;
        if (mark >= 0 && mark < text.size()) {
            // The underline starts after the advance of the text before the marked character and
            // is as wide as that character. With the line at x 100, 12 pixels before the mark and
            // a character 7 wide, it runs from 112 to 118, both included.
            const int x = s.points[i].x() + metrics.horizontalAdvance(text.left(mark));
            const int w = metrics.horizontalAdvance(text.at(mark));
            const int y = s.points[i].y() + metrics.underlinePos();
            p.drawLine(x, y, x + w - 1, y);
        }
    }
}

// The brush's colour at a device position as 0x00RRGGBB. Tiles are anchored at the device origin,
// not at the shape, so neighbouring shapes with the same brush join without a seam. A brush
// without a usable texture gives its plain colour everywhere.
uint32_t PatternPixel(const QBrush& brush, int x, int y) {
    if (brush.style() == Qt::TexturePattern) {
        const QImage tile = brush.textureImage();
        if (!tile.isNull()) {
            // The remainder of a negative number is negative in C++, so the width is added and the
            // remainder taken again: for x = -3 and a tile 8 wide, -3 becomes 5, a valid column.
            const int tx = ((x % tile.width()) + tile.width()) % tile.width();
            const int ty = ((y % tile.height()) + tile.height()) % tile.height();
            return tile.pixel(tx, ty) & 0xFFFFFF;
        }
    }
    return brush.color().rgb() & 0xFFFFFF;
}

}  // namespace

// The kind decides which field holds the operation: rop for patterns and images, rop2 for outlined
// figures. Focus rectangles and inversions undo themselves whatever those fields say.
bool Shape::ExclusiveOr() const {
    switch (kind) {
        case ShapeKind::kFocusRect:
        case ShapeKind::kInvert:
            return true;
        case ShapeKind::kPattern:
        case ShapeKind::kImage:
            return IsXorRop(rop);
        case ShapeKind::kLine:
        case ShapeKind::kPolyline:
        case ShapeKind::kRectangle:
        case ShapeKind::kPolygon:
        case ShapeKind::kEllipse:
        case ShapeKind::kRoundRect:
            return rop2 == R2_NOT || rop2 == R2_XORPEN;
        default:
            return false;
    }
}

// Pens and brushes are compared by colour alone. The image comes last because comparing two images
// may have to go through their pixels, and the cheaper tests before it usually settle the answer.
bool Shape::SameAs(const Shape& other) const {
    return kind == other.kind && rect == other.rect && points == other.points && rop == other.rop &&
           rop2 == other.rop2 && lines == other.lines && pen.color() == other.pen.color() &&
           brush.color() == other.brush.color() && image == other.image;
}

QRect Shape::Bounds() const {
    if (points.empty()) {
        return rect;
    }
    QRect r = rect;
    for (const QPoint& pt : points) {
        // Each point counts as a one-pixel rectangle, as an empty one would add nothing to the
        // union. With a null rect, the points (2,3) and (5,3) give a rectangle 4 wide and 1 high.
        r = r.united(QRect(pt, QSize(1, 1)));
    }
    return r;
}

// Saves the painter and restores it at the end, so the clip, mode, pen and brush set here do not
// leak into the next shape. The cases must therefore leave the switch with break, not return.
void Render(QPainter& p, const Shape& s) {
    p.save();
    if (!s.clip.isNull()) {
        // Intersecting keeps a clip the painter already has; the shape's clip can only narrow it.
        p.setClipRect(s.clip, Qt::IntersectClip);
    }
    switch (s.kind) {
        case ShapeKind::kLine:
        case ShapeKind::kPolyline:
            p.setCompositionMode(ModeOfRop2(s.rop2));
            p.setPen(s.pen);
            p.drawPolyline(s.points.data(), static_cast<int>(s.points.size()));
            break;
        case ShapeKind::kPolygon:
            p.setCompositionMode(ModeOfRop2(s.rop2));
            p.setPen(s.pen);
            p.setBrush(s.brush);
            p.drawPolygon(s.points.data(), static_cast<int>(s.points.size()));
            break;
        case ShapeKind::kRectangle:
            p.setCompositionMode(ModeOfRop2(s.rop2));
            if (s.brush.style() != Qt::NoBrush) {
                // The fill stays clear of the one-pixel border. Under an exclusive-or mode, pixels
                // covered by both the fill and the outline would be combined twice.
                p.fillRect(s.rect.adjusted(1, 1, -1, -1), s.brush);
            }
            p.setPen(s.pen);
            p.setBrush(Qt::NoBrush);
            // With a one-pixel pen drawRect covers one pixel more than the rectangle's width and
            // height, hence the -1: a rect 10 wide starting at 0 is outlined from column 0 to
            // column 9.
            p.drawRect(s.rect.adjusted(0, 0, -1, -1));
            break;
        case ShapeKind::kRoundRect:
            p.setPen(s.pen);
            p.setBrush(s.brush);
            // round holds the full width and height of the corner ellipse while Qt takes radii, so
            // a corner 10 wide becomes a radius of 5.
            p.drawRoundedRect(s.rect.adjusted(0, 0, -1, -1), s.round.width() / 2.0,
                              s.round.height() / 2.0);
            break;
        case ShapeKind::kEllipse:
            p.setPen(s.pen);
            p.setBrush(s.brush);
            p.drawEllipse(s.rect.adjusted(0, 0, -1, -1));
            break;
        case ShapeKind::kFill:
            p.fillRect(s.rect, s.brush);
            break;
        case ShapeKind::kFrame: {
            const QRect r = s.rect;
            // Four strips instead of a pen outline, so that the brush paints the frame. bottom()
            // and right() are the last row and column inside the rect.
            p.fillRect(QRect(r.left(), r.top(), r.width(), 1), s.brush);
            p.fillRect(QRect(r.left(), r.bottom(), r.width(), 1), s.brush);
            p.fillRect(QRect(r.left(), r.top(), 1, r.height()), s.brush);
            p.fillRect(QRect(r.right(), r.top(), 1, r.height()), s.brush);
            break;
        }
        case ShapeKind::kFocusRect: {
            // Exclusive-or with white inverts the pixels under the dots, so drawing the same
            // rectangle again removes it.
            p.setCompositionMode(QPainter::RasterOp_SourceXorDestination);
            QPen dots(Qt::white, 1);
            dots.setDashPattern({1, 1});
            p.setPen(dots);
            p.setBrush(Qt::NoBrush);
            p.drawRect(s.rect.adjusted(0, 0, -1, -1));
            break;
        }
        case ShapeKind::kInvert:
            p.setCompositionMode(QPainter::RasterOp_NotDestination);
            // The mode ignores the source colour; white only marks which pixels to invert.
            p.fillRect(s.rect, Qt::white);
            break;
        case ShapeKind::kPattern:
            // These two ignore both brush and destination and have no entry in ModeOfRop3, so they
            // are plain fills.
            if (s.rop == BLACKNESS || s.rop == WHITENESS) {
                p.fillRect(s.rect, s.rop == BLACKNESS ? Qt::black : Qt::white);
                break;
            }
            p.setCompositionMode(ModeOfRop3(s.rop));
            // DSTINVERT does not use the pattern, and the shape's brush may be empty, which would
            // fill nothing. An opaque white brush makes sure the area is touched.
            p.fillRect(s.rect, s.rop == DSTINVERT ? QBrush(Qt::white) : s.brush);
            break;
        case ShapeKind::kImage:
            if (s.rop == kMaskedPattern) {
                // No composition mode reads the pattern through a mask: paint the pattern over
                // where the source is white (a mask's source is black or white).
                QImage through(s.image.size(), QImage::Format_ARGB32);
                for (int y = 0; y < through.height(); ++y) {
                    for (int x = 0; x < through.width(); ++x) {
                        const bool white = qGray(s.image.pixel(x, y)) >= 128;
                        // The pattern is looked up at device coordinates, not image coordinates,
                        // so it lines up with the same brush painted elsewhere.
                        const QRgb paint = 0xFF000000u | PatternPixel(s.brush, s.rect.left() + x,
                                                                      s.rect.top() + y);
                        // A fully transparent pixel leaves the destination as it is when the image
                        // is drawn with the painter's default mode, which is why no mode is set on
                        // this path.
                        through.setPixel(x, y, white ? paint : 0u);
                    }
                }
                p.drawImage(s.rect.topLeft(), through);
                break;
            }
            p.setCompositionMode(ModeOfRop3(s.rop));
            p.drawImage(s.rect.topLeft(), s.image);
            break;
        case ShapeKind::kText:
            RenderText(p, s);
            break;
        case ShapeKind::kPixel:
            // Needs at least one point; front() on an empty vector is undefined.
            p.fillRect(QRect(s.points.front(), QSize(1, 1)), s.pen.color());
            break;
        case ShapeKind::kEdge:
            RenderEdge(p, s);
            break;
    }
    p.restore();
}

// Bits 16 to 23 of the code are a truth table: bit i is the result for pattern, source and
// destination bits equal to bits 2, 1 and 0 of i. SRCAND has 0x88 there, bits 3 and 7, the two
// rows where source and destination are both 1, so the result is source & dest whatever the
// pattern.
uint32_t ApplyRop3(DWORD rop, uint32_t pattern, uint32_t source, uint32_t dest) {
    const uint32_t index = (rop >> 16) & 0xFF;
    uint32_t out = 0;
    for (uint32_t i = 0; i < 8; ++i) {
        if (!((index >> i) & 1)) {
            continue;
        }
        const uint32_t p = (i & 4) ? pattern : ~pattern;
        const uint32_t s = (i & 2) ? source : ~source;
        const uint32_t d = (i & 1) ? dest : ~dest;
        // Selects the bit positions where the three inputs match row i. The rows exclude each
        // other, so or-ing them builds the result for all 24 colour bits at once.
        out |= p & s & d;
    }
    // The complements above also set the top byte; it is cut off here.
    return out & 0xFFFFFF;
}

namespace {

// A raster operation whose result does not depend on the pattern: its truth table is the same
// for both pattern values.
bool UsesPattern(DWORD rop) {
    const uint32_t index = (rop >> 16) & 0xFF;
    // The low four rows are for pattern bit 0, the high four for pattern bit 1. SRCCOPY has 0xCC,
    // equal halves, so the answer is false; PATCOPY has 0xF0, so it is true.
    return (index & 0x0F) != (index >> 4);
}

// The image blit a row at a time, as the pixel loop below computes it: the source read in
// place (converted once when its format is not 32-bit) and the pattern only when the operation
// reads it. Icons are drawn this way for every cell painted, so the cost is per pixel. False,
// nothing drawn, when the area reaches outside the source.
bool BlitRows(QImage& image, const Shape& s, const QRect& area) {
    if (area.isEmpty()) {
        return true;
    }
    // Rows are read through raw pointers without bounds checks, so the whole area must lie within
    // the source image. Otherwise the caller falls back to its pixel loop.
    if (!QRect(s.rect.topLeft(), s.image.size()).contains(area)) {
        return false;
    }
    const QImage::Format format = s.image.format();
    // pixel() gives a 32-bit image's word as it is, any other format as non-premultiplied ARGB.
    const QImage source = format == QImage::Format_RGB32 || format == QImage::Format_ARGB32
                              ? s.image
                              : s.image.convertToFormat(QImage::Format_ARGB32);
    const bool pattern = UsesPattern(s.rop);
    for (int y = area.top(); y <= area.bottom(); ++y) {
        // The row pointer is shifted by the rect's left edge so that device x indexes it directly:
        // with left at 20, from[20] is the first pixel of the source row.
        const auto* from =
            reinterpret_cast<const uint32_t*>(source.constScanLine(y - s.rect.top())) -
            s.rect.left();
        // scanLine detaches the target when its pixels are shared. If the shape's image shares
        // data with the target, source keeps the pixels from before the blit and overlapping
        // copies read no rows already written.
        auto* to = reinterpret_cast<uint32_t*>(image.scanLine(y));
        for (int x = area.left(); x <= area.right(); ++x) {
            const uint32_t src = from[x] & 0xFFFFFF;
            const uint32_t dest = to[x] & 0xFFFFFF;
            // A plain copy skips the truth table, and an unused pattern is passed as 0 to save the
            // brush lookup, which fetches the texture for each pixel.
            const uint32_t out =
                s.rop == SRCCOPY
                    ? src
                    : ApplyRop3(s.rop, pattern ? PatternPixel(s.brush, x, y) : 0, src, dest);
            to[x] = 0xFF000000u | out;
        }
    }
    return true;
}

}  // namespace

void RenderOnImage(QImage& image, const Shape& s, bool monochrome) {
    // The pixel loops below index raw words, so the area is cut to the image first. For shapes
    // drawn through the painter it only limits the monochrome pass at the end.
    QRect area = s.Bounds().intersected(image.rect());
    if (!s.clip.isNull()) {
        area = area.intersected(s.clip);
    }
    auto pixel = [&image](int x, int y) -> uint32_t {
        return reinterpret_cast<const uint32_t*>(image.constScanLine(y))[x] & 0xFFFFFF;
    };
    auto setPixel = [&image](int x, int y, uint32_t v) {
        // Writes the pixel as opaque and drops whatever the value carries in its top byte, so
        // callers may pass complements as they are.
        reinterpret_cast<uint32_t*>(image.scanLine(y))[x] = 0xFF000000u | (v & 0xFFFFFF);
    };
    switch (s.kind) {
        case ShapeKind::kFocusRect: {
            const QRect r = s.rect;
            for (int y = area.top(); y <= area.bottom(); ++y) {
                for (int x = area.left(); x <= area.right(); ++x) {
                    const bool border =
                        x == r.left() || x == r.right() || y == r.top() || y == r.bottom();
                    // Every other pixel, counted from the rectangle's corner.
                    if (border && ((x - r.left()) + (y - r.top())) % 2 == 0) {
                        // The parity is taken from the shape's own corner and not from the clipped
                        // area, so a second drawing under another clip hits the same dots and
                        // undoes them. With the corner at (10,10), (10,10) and (12,10) are
                        // inverted and (11,10) is not.
                        setPixel(x, y, pixel(x, y) ^ 0xFFFFFF);
                    }
                }
            }
            break;
        }
        case ShapeKind::kInvert:
            for (int y = area.top(); y <= area.bottom(); ++y) {
                for (int x = area.left(); x <= area.right(); ++x) {
                    setPixel(x, y, ~pixel(x, y));
                }
            }
            break;
        case ShapeKind::kPattern:
            for (int y = area.top(); y <= area.bottom(); ++y) {
                for (int x = area.left(); x <= area.right(); ++x) {
                    // There is no source image, so 0 stands in for it. BLACKNESS and WHITENESS
                    // need no special case here: their tables 0x00 and 0xFF give 0 and all ones.
                    setPixel(x, y, ApplyRop3(s.rop, PatternPixel(s.brush, x, y), 0, pixel(x, y)));
                }
            }
            break;
        case ShapeKind::kImage:
            if (BlitRows(image, s, area)) {
                break;
            }
            for (int y = area.top(); y <= area.bottom(); ++y) {
                for (int x = area.left(); x <= area.right(); ++x) {
                    const uint32_t src = s.image.pixel(x - s.rect.left(), y - s.rect.top());
                    setPixel(
                        x, y,
                        ApplyRop3(s.rop, PatternPixel(s.brush, x, y), src & 0xFFFFFF, pixel(x, y)));
                }
            }
            break;
        default: {
            // The braces end the painter's life before the monochrome pass below touches the
            // pixels directly.
            QPainter painter(&image);
            Render(painter, s);
            break;
        }
    }
    if (!monochrome) {
        return;
    }
    // A monochrome bitmap holds black and white only.
    for (int y = area.top(); y <= area.bottom(); ++y) {
        for (int x = area.left(); x <= area.right(); ++x) {
            // Smoothed edges and colours are forced to one side by their grey value. Yellow has
            // grey 215 and turns white; pure green has 127 and turns black.
            setPixel(x, y, qGray(pixel(x, y)) >= 128 ? 0xFFFFFF : 0);
        }
    }
}

}  // namespace corvane::gdi
