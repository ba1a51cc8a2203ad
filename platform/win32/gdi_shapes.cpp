// Lines, shapes, pixels and blits.

#include "platform/win32/gdi.h"

#include <QImage>
#include <QPainter>
#include <algorithm>
#include <cmath>
#include <cstdint>

#include "platform/win32/internal/gdi_tables.h"

using corvane::gdi::BrushOf;
using corvane::gdi::DeviceContext;
using corvane::gdi::Emit;
using corvane::gdi::FindDc;
using corvane::gdi::FindOf;
using corvane::gdi::GdiObject;
using corvane::gdi::ObjType;
using corvane::gdi::PenOf;
using corvane::gdi::Shape;
using corvane::gdi::ShapeKind;
using corvane::gdi::Target;
using corvane::gdi::TargetImage;
using corvane::gdi::ToDevice;

namespace {

// Copies the pen and drawing mode as they are now, so selecting another pen later does not change
// a shape already built.
Shape PenShape(DeviceContext& dc, ShapeKind kind) {
    Shape s;
    s.kind = kind;
    s.pen = PenOf(dc);
    s.rop2 = dc.state.rop2;
    return s;
}

}  // namespace

// =============================================================================================
// Lines and shapes

BOOL MoveToEx(HDC dc, int x, int y, LPPOINT previous) {
    DeviceContext* d = FindDc(dc);
    if (!d) {
        return FALSE;
    }
    if (previous) {
        *previous = d->state.current;
    }
    // Kept in logical coordinates; LineTo converts it with the mapping in force at that time.
    d->state.current = POINT{x, y};
    return TRUE;
}

BOOL GetCurrentPositionEx(HDC dc, LPPOINT point) {
    const DeviceContext* d = FindDc(dc);
    if (!d || !point) {
        return FALSE;
    }
    *point = d->state.current;
    return TRUE;
}

BOOL LineTo(HDC dc, int x, int y) {
    DeviceContext* d = FindDc(dc);
    if (!d) {
        return FALSE;
    }
    Shape s = PenShape(*d, ShapeKind::kLine);
    const QPoint from = ToDevice(d->state, d->state.current.x, d->state.current.y);
    QPoint to = ToDevice(d->state, x, y);
    // The last point is not drawn: stop one pixel short along the main direction.
    const QPoint delta = to - from;
    // Only the longer axis is shortened, and a tie counts as horizontal. From (0,0) to (10,4) the
    // end becomes (9,4); from (0,0) to (0,-5) it becomes (0,-4). A line one pixel long ends up
    // with both points equal.
    if (std::abs(delta.x()) >= std::abs(delta.y()) && delta.x() != 0) {
        to.rx() -= delta.x() > 0 ? 1 : -1;
    } else if (delta.y() != 0) {
        to.ry() -= delta.y() > 0 ? 1 : -1;
    }
    s.points = {from, to};
    // Stores the full end point, not the shortened one, so a following LineTo starts on the pixel
    // this one left out. It comes before the zero-length return so that the position is updated
    // there too.
    d->state.current = POINT{x, y};
    if (delta.isNull()) {
        return TRUE;
    }
    Emit(*d, std::move(s));
    return TRUE;
}

// Takes its start from the array and neither reads nor moves the current position. Fewer than two
// points fail before anything is emitted.
BOOL Polyline(HDC dc, const POINT* points, int count) {
    DeviceContext* d = FindDc(dc);
    if (!d || !points || count < 2) {
        return FALSE;
    }
    Shape s = PenShape(*d, ShapeKind::kPolyline);
    for (int i = 0; i < count; ++i) {
        s.points.push_back(ToDevice(d->state, points[i].x, points[i].y));
    }
    Emit(*d, std::move(s));
    return TRUE;
}

// The first point is not repeated at the end of the list; the kind alone tells the painter that
// the outline is closed. The brush goes along for the inside.
BOOL Polygon(HDC dc, const POINT* points, int count) {
    DeviceContext* d = FindDc(dc);
    if (!d || !points || count < 2) {
        return FALSE;
    }
    Shape s = PenShape(*d, ShapeKind::kPolygon);
    s.brush = BrushOf(*d);
    for (int i = 0; i < count; ++i) {
        s.points.push_back(ToDevice(d->state, points[i].x, points[i].y));
    }
    Emit(*d, std::move(s));
    return TRUE;
}

namespace {

// Shared by Rectangle, RoundRect and Ellipse, which differ only in kind and corner size. The pen,
// drawing mode and brush come from the device context, unlike in BrushRect, where the caller
// passes the brush.
BOOL BoxShape(HDC dc, ShapeKind kind, int left, int top, int right, int bottom, QSize round) {
    DeviceContext* d = FindDc(dc);
    if (!d) {
        return FALSE;
    }
    Shape s = PenShape(*d, kind);
    s.brush = BrushOf(*d);
    s.rect = ToDevice(d->state, left, top, right, bottom);
    s.round = round;
    Emit(*d, std::move(s));
    return TRUE;
}

// Draws a picture part into the device rectangle, stretched to it, with the raster operation.
void EmitImage(DeviceContext& d, QImage part, const QRect& to, DWORD rop) {
    // Stretches here so that the emitted image always matches its rectangle pixel for pixel. The
    // fast transformation repeats or skips pixels and does not blend them, so no colours appear
    // that the source did not have.
    if (part.size() != to.size()) {
        part = part.scaled(to.size(), Qt::IgnoreAspectRatio, Qt::FastTransformation);
    }
    Shape shape;
    shape.kind = ShapeKind::kImage;
    shape.rect = to;
    shape.image = std::move(part);
    shape.rop = rop;
    // The raster operation may combine the picture with the pattern, so the selected brush travels
    // with the image.
    shape.brush = BrushOf(d);
    Emit(d, std::move(shape));
}

}  // namespace

BOOL Rectangle(HDC dc, int left, int top, int right, int bottom) {
    return BoxShape(dc, ShapeKind::kRectangle, left, top, right, bottom, QSize());
}

BOOL RoundRect(HDC dc, int left, int top, int right, int bottom, int width, int height) {
    return BoxShape(dc, ShapeKind::kRoundRect, left, top, right, bottom, QSize(width, height));
}

BOOL Ellipse(HDC dc, int left, int top, int right, int bottom) {
    return BoxShape(dc, ShapeKind::kEllipse, left, top, right, bottom, QSize());
}

namespace {

// Serves FillRect and FrameRect with the brush the caller passes, not the one selected in the
// context. The result is an int, with FALSE as 0 for an unknown context, a missing rectangle or a
// handle that is not a brush.
int BrushRect(HDC dc, const RECT* rect, HBRUSH brush, ShapeKind kind) {
    DeviceContext* d = FindDc(dc);
    const GdiObject* b = FindOf(brush, ObjType::kBrush);
    if (!d || !rect || !b) {
        return FALSE;
    }
    Shape s;
    s.kind = kind;
    s.rect = ToDevice(d->state, *rect);
    // The context's text and background colours are passed in because a brush may depend on them,
    // as a monochrome pattern does.
    s.brush = BrushOf(b, d->state.textColor, d->state.bkColor);
    // Nothing to paint counts as success, and no shape is emitted.
    if (s.rect.isEmpty()) {
        return TRUE;
    }
    Emit(*d, std::move(s));
    return TRUE;
}

}  // namespace

int FillRect(HDC dc, const RECT* rect, HBRUSH brush) {
    return BrushRect(dc, rect, brush, ShapeKind::kFill);
}

int FrameRect(HDC dc, const RECT* rect, HBRUSH brush) {
    return BrushRect(dc, rect, brush, ShapeKind::kFrame);
}

BOOL InvertRect(HDC dc, const RECT* rect) {
    DeviceContext* d = FindDc(dc);
    if (!d || !rect) {
        return FALSE;
    }
    Shape s;
    s.kind = ShapeKind::kInvert;
    s.rect = ToDevice(d->state, *rect);
    Emit(*d, std::move(s));
    return TRUE;
}

BOOL DrawFocusRect(HDC dc, const RECT* rect) {
    DeviceContext* d = FindDc(dc);
    if (!d || !rect) {
        return FALSE;
    }
    Shape s;
    s.kind = ShapeKind::kFocusRect;
    s.rect = ToDevice(d->state, *rect);
    if (s.rect.isEmpty()) {
        return TRUE;
    }
    Emit(*d, std::move(s));
    return TRUE;
}

BOOL DrawEdge(HDC dc, LPRECT rect, UINT edge, UINT flags) {
    DeviceContext* d = FindDc(dc);
    if (!d || !rect) {
        return FALSE;
    }
    Shape s;
    s.kind = ShapeKind::kEdge;
    s.rect = ToDevice(d->state, *rect);
    s.edge = edge;
    s.edgeFlags = flags;
    Emit(*d, std::move(s));
    if (flags & BF_ADJUST) {
        // The low two bits of the edge ask for an outer ring and the next two for an inner one,
        // each one unit wide. EDGE_RAISED has both, so with all sides set a rectangle of 0,0,20,10
        // comes back as 2,2,18,8. The shape was emitted before this and covers the full rectangle.
        const int rings = ((edge & 0x3) ? 1 : 0) + ((edge & 0xC) ? 1 : 0);
        if (flags & BF_LEFT)
            rect->left += rings;
        if (flags & BF_TOP)
            rect->top += rings;
        if (flags & BF_RIGHT)
            rect->right -= rings;
        if (flags & BF_BOTTOM)
            rect->bottom -= rings;
    }
    return TRUE;
}

BOOL DrawFrameControl(HDC dc, LPRECT rect, UINT type, UINT state) {
    DeviceContext* d = FindDc(dc);
    if (!d || !rect) {
        return FALSE;
    }
    // A classic frame: pushed controls sunken, others raised, checked ones marked inside.
    RECT r = *rect;
    const bool pushed = state & (DFCS_PUSHED | DFCS_CHECKED);
    // BF_ADJUST shrinks the local copy to the area inside the edge, so the mark below can be
    // placed from it while the caller's rectangle stays as it was.
    DrawEdge(dc, &r, pushed ? EDGE_SUNKEN : EDGE_RAISED, BF_RECT | BF_MIDDLE | BF_ADJUST);
    if (type == DFC_BUTTON && (state & DFCS_CHECKED)) {
        Shape mark;
        mark.kind = ShapeKind::kFill;
        // For a 13 by 13 box at the origin the edge leaves 2,2,11,11, and the further margin of 2
        // gives a mark of 4,4,9,9, before the mapping to device coordinates.
        mark.rect = ToDevice(d->state, r.left + 2, r.top + 2, r.right - 2, r.bottom - 2);
        mark.brush = QBrush(corvane::gdi::ColorOf(GetSysColor(COLOR_BTNTEXT)));
        Emit(*d, std::move(mark));
    }
    return TRUE;
}

COLORREF SetPixel(HDC dc, int x, int y, COLORREF color) {
    DeviceContext* d = FindDc(dc);
    if (!d) {
        return CLR_INVALID;
    }
    Shape s;
    s.kind = ShapeKind::kPixel;
    s.points = {ToDevice(d->state, x, y)};
    s.pen = QPen(corvane::gdi::ColorOf(color));
    Emit(*d, std::move(s));
    // Returns the colour asked for; the surface is not read back.
    return color;
}

COLORREF GetPixel(HDC dc, int x, int y) {
    const DeviceContext* d = FindDc(dc);
    bool mono = false;
    // Only a memory context has an image to read. For any other target, or an unknown handle, the
    // pointer stays null and the call reports CLR_INVALID.
    const QImage* image = d && d->target == Target::kMemory ? TargetImage(*d, &mono) : nullptr;
    if (!image) {
        return CLR_INVALID;
    }
    const QPoint p = ToDevice(d->state, x, y);
    // QImage may only be asked for pixels inside it, so the converted point is checked first.
    if (!image->rect().contains(p)) {
        return CLR_INVALID;
    }
    return corvane::gdi::ColorRefOf(QColor(image->pixel(p)));
}

// =============================================================================================
// Blits

BOOL PatBlt(HDC dc, int x, int y, int width, int height, DWORD rop) {
    DeviceContext* d = FindDc(dc);
    if (!d) {
        return FALSE;
    }
    Shape s;
    // DSTINVERT uses neither brush nor source, so it becomes the same kind of shape that
    // InvertRect emits.
    s.kind = rop == DSTINVERT ? ShapeKind::kInvert : ShapeKind::kPattern;
    s.rect = ToDevice(d->state, x, y, x + width, y + height);
    s.brush = BrushOf(*d);
    s.rop = rop;
    if (s.rect.isEmpty()) {
        return TRUE;
    }
    Emit(*d, std::move(s));
    return TRUE;
}

// Cuts the source part out of a memory context's bitmap, converts it between monochrome and colour
// where the two sides differ, and hands it to EmitImage for stretching. Operations that need no
// source go to PatBlt, so the source handle may then be null.
BOOL StretchBlt(HDC dest, int x, int y, int width, int height, HDC src, int srcX, int srcY,
                int srcWidth, int srcHeight, DWORD rop) {
    DeviceContext* d = FindDc(dest);
    if (!d) {
        return FALSE;
    }
    // Bits 16 to 23 of the operation are a truth table in which entries two apart differ only in
    // the source bit. If all such pairs are equal, the source has no effect. SRCCOPY has 0xCC
    // there: 0xCC ^ 0x33 is 0xFF, and masking with 0x33 leaves 0x33, so the source is used.
    // PATCOPY has 0xF0: 0xF0 ^ 0x3C is 0xCC, and the mask leaves 0.
    const bool usesSource = ((rop >> 2) ^ rop) & 0x330000;
    if (!usesSource) {
        return PatBlt(dest, x, y, width, height, rop);
    }
    DeviceContext* s = FindDc(src);
    bool srcMono = false;
    const QImage* srcImage =
        s && s->target == Target::kMemory ? TargetImage(*s, &srcMono) : nullptr;
    if (!srcImage) {
        // Only bitmaps can be read back; a window's pixels belong to Qt.
        return FALSE;
    }
    // Each rectangle goes through its own context's mapping, so even a BitBlt with equal sizes can
    // need stretching.
    const QRect from = ToDevice(s->state, srcX, srcY, srcX + srcWidth, srcY + srcHeight);
    const QRect to = ToDevice(d->state, x, y, x + width, y + height);
    if (to.isEmpty() || from.isEmpty()) {
        return TRUE;
    }
    // The source in the destination's terms: outside the bitmap reads black; monochrome
    // sources paint 0 in the text colour and 1 in the background colour; colour sources
    // going to a monochrome bitmap turn the background colour white and the rest black.
    QImage part(from.size(), QImage::Format_RGB32);
    part.fill(Qt::black);
    {
        QPainter painter(&part);
        // Source mode replaces the black fill instead of blending with it.
        painter.setCompositionMode(QPainter::CompositionMode_Source);
        painter.drawImage(QPoint(0, 0), *srcImage, from);
    }
    bool destMono = false;
    if (d->target == Target::kMemory) {
        TargetImage(*d, &destMono);
    }
    // Alpha is masked off here and from each pixel below, so that comparisons look at the colour
    // alone. The text and background colours come from the destination, but the colour that turns
    // white comes from the source context.
    const uint32_t text = corvane::gdi::ColorOf(d->state.textColor).rgb() & 0xFFFFFF;
    const uint32_t back = corvane::gdi::ColorOf(d->state.bkColor).rgb() & 0xFFFFFF;
    const uint32_t srcBack = corvane::gdi::ColorOf(s->state.bkColor).rgb() & 0xFFFFFF;
    // If both sides are monochrome or both are colour, the pixels pass through unchanged.
    if (srcMono != destMono) {
        for (int row = 0; row < part.height(); ++row) {
            auto* line = reinterpret_cast<uint32_t*>(part.scanLine(row));
            for (int col = 0; col < part.width(); ++col) {
                const uint32_t v = line[col] & 0xFFFFFF;
                uint32_t out = 0;
                if (srcMono) {
                    out = v == 0xFFFFFF ? back : text;
                } else {
                    // With a magenta source background, 0xFF00FF becomes 0xFFFFFF and every other
                    // value becomes 0, which is how a transparency mask is made from a picture.
                    out = v == srcBack ? 0xFFFFFF : 0;
                }
                line[col] = 0xFF000000u | out;
            }
        }
    }
    EmitImage(*d, std::move(part), to, rop);
    return TRUE;
}

BOOL BitBlt(HDC dest, int x, int y, int width, int height, HDC src, int srcX, int srcY, DWORD rop) {
    return StretchBlt(dest, x, y, width, height, src, srcX, srcY, width, height, rop);
}

// Draws part of an uncompressed 8-bit picture by looking each byte up in the colour table. The
// picture must come whole, in one call; other formats, partial scans and parts reaching outside it
// return 0.
int SetDIBitsToDevice(HDC dc, int x, int y, DWORD width, DWORD height, int xSrc, int ySrc,
                      UINT startScan, UINT scanLines, const void* bits, const BITMAPINFO* info,
                      UINT colorUse) {
    DeviceContext* d = FindDc(dc);
    if (!d || !bits || !info || colorUse != DIB_RGB_COLORS) {
        return 0;
    }
    const BITMAPINFOHEADER& h = info->bmiHeader;
    const bool bottomUp = h.biHeight > 0;
    const int64_t picWidth = h.biWidth;
    // A negative height marks a top-down picture. It is widened before the sign change because the
    // lowest 32-bit value has no positive counterpart.
    const int64_t picHeight = bottomUp ? h.biHeight : -static_cast<int64_t>(h.biHeight);
    const int64_t colours = h.biClrUsed != 0 ? h.biClrUsed : 256;
    // The sums are done in 64 bits so that a huge width or height cannot wrap around and pass.
    // Once they pass, both sizes fit an int, which the casts further down rely on.
    if (h.biBitCount != 8 || h.biCompression != BI_RGB || picWidth <= 0 || picHeight <= 0 ||
        colours > 256 || startScan != 0 || scanLines < picHeight || xSrc < 0 || ySrc < 0 ||
        xSrc + static_cast<int64_t>(width) > picWidth ||
        ySrc + static_cast<int64_t>(height) > picHeight) {
        return 0;
    }
    // Stored rows are padded to a multiple of four bytes: a width of 5 takes 8 bytes, and a width
    // of 8 also takes 8.
    const int64_t stride = (picWidth + 3) / 4 * 4;
    const auto* data = static_cast<const unsigned char*>(bits);
    // The table runs on past the one entry the structure declares.
    const RGBQUAD* table = &info->bmiColors[0];
    // The part's top row in the picture as shown (top-down).
    const int64_t top = bottomUp ? picHeight - ySrc - static_cast<int64_t>(height) : ySrc;
    QImage part(static_cast<int>(width), static_cast<int>(height), QImage::Format_RGB32);
    for (int row = 0; row < part.height(); ++row) {
        const int64_t shownRow = top + row;
        const int64_t storedRow = bottomUp ? picHeight - 1 - shownRow : shownRow;
        const unsigned char* line = data + storedRow * stride + xSrc;
        auto* out = reinterpret_cast<uint32_t*>(part.scanLine(row));
        for (int col = 0; col < part.width(); ++col) {
            // An index beyond the colour table ends the call before anything is emitted, so a bad
            // picture is never drawn in part.
            if (line[col] >= colours) {
                return 0;
            }
            const RGBQUAD& c = table[line[col]];
            out[col] =
                0xFF000000u | (uint32_t{c.rgbRed} << 16) | (uint32_t{c.rgbGreen} << 8) | c.rgbBlue;
        }
    }
    const QRect to =
        ToDevice(d->state, x, y, x + static_cast<int>(width), y + static_cast<int>(height));
    if (to.isEmpty()) {
        // Success is reported as the number of rows in the whole picture, not the rows drawn, even
        // if the target is empty.
        return static_cast<int>(picHeight);
    }
    EmitImage(*d, std::move(part), to, SRCCOPY);
    return static_cast<int>(picHeight);
}
