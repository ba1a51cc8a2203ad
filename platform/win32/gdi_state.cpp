// DrawState and ScrollDC.

#include "platform/win32/gdi_state.h"

#include <QIcon>
#include <QImage>
#include <QPainter>
#include <QRegion>
#include <cstring>

#include "platform/win32/internal/gdi_tables.h"
#include "platform/win32/resources.h"
#include "platform/win32/window_api.h"

using corvane::gdi::DeviceContext;
using corvane::gdi::FindDc;
using corvane::gdi::Shape;
using corvane::gdi::ShapeKind;
using corvane::gdi::Target;

namespace {

// Half-transparent pixels count as opaque from here on where a picture must be all or nothing.
constexpr int kOpaqueAlpha = 128;
// Pixels lighter than this are not ink: the white of a bitmap, the highlights of an icon.
constexpr int kInkGray = 192;

// RECT's right and bottom lie one past the last pixel, while a QRect built from two points
// includes both corners, hence the minus one: {10, 20, 30, 40} becomes left 10, right 29, width
// 20.
QRect QRectOf(const RECT& r) {
    return QRect(QPoint(r.left, r.top), QPoint(r.right - 1, r.bottom - 1));
}

// The inverse of QRectOf. An empty rectangle comes back as zeros instead of inverted edges, so
// callers can test right > left, and ScrollUncovered can report "nothing" the same way whatever
// the position was.
RECT RectOf(const QRect& r) {
    if (r.isEmpty())
        return RECT{0, 0, 0, 0};
    return RECT{r.left(), r.top(), r.right() + 1, r.bottom() + 1};
}

// Paints a picture with alpha on the DC at a device rectangle. A bitmap can be read, so the
// picture is blended exactly; a window cannot, so it gets a mask blit and a paint blit.
void DrawOver(DeviceContext& dc, const QRect& at, QImage picture) {
    // Scaling to an empty size would yield a null picture, so a place without pixels ends here.
    if (at.isEmpty())
        return;
    // The row loop below reads the scan lines as QRgb, which needs 32 bits a pixel.
    picture = picture.convertToFormat(QImage::Format_ARGB32);
    if (picture.size() != at.size())
        picture = picture.scaled(at.size(), Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    bool mono = false;
    if (QImage* target =
            dc.target == Target::kMemory ? corvane::gdi::TargetImage(dc, &mono) : nullptr) {
        QImage composed(at.size(), QImage::Format_RGB32);
        // The part of the place that lies outside the bitmap gets nothing from the copy below;
        // black gives those pixels a defined value.
        composed.fill(Qt::black);
        {
            QPainter painter(&composed);
            // Source mode copies the bitmap's pixels as they are; the switch to SourceOver then
            // blends the picture over them by its alpha.
            painter.setCompositionMode(QPainter::CompositionMode_Source);
            painter.drawImage(QPoint(0, 0), *target, at);
            painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
            painter.drawImage(QPoint(0, 0), picture);
        }
        Shape s;
        s.kind = ShapeKind::kImage;
        s.rect = at;
        s.image = composed;
        // The blend is already done, so the finished block replaces what is there with a plain
        // copy.
        s.rop = SRCCOPY;
        corvane::gdi::Emit(dc, std::move(s));
        return;
    }
    QImage mask(at.size(), QImage::Format_RGB32);
    QImage paint(at.size(), QImage::Format_RGB32);
    for (int y = 0; y < picture.height(); ++y) {
        const auto* in = reinterpret_cast<const QRgb*>(picture.constScanLine(y));
        auto* m = reinterpret_cast<QRgb*>(mask.scanLine(y));
        auto* c = reinterpret_cast<QRgb*>(paint.scanLine(y));
        for (int x = 0; x < picture.width(); ++x) {
            const bool opaque = qAlpha(in[x]) >= kOpaqueAlpha;
            // Black in the mask clears the pixel under SRCAND and white keeps it. An opaque
            // 0xCC0000 is first cleared to 0 and then or-ed to 0xCC0000; a transparent pixel is
            // and-ed with white and or-ed with black, so the window's pixel stays.
            m[x] = opaque ? 0xFF000000u : 0xFFFFFFFFu;
            // The alpha is forced to full here: a pixel of alpha 128 is painted in its whole
            // colour, one of 127 not at all.
            c[x] = opaque ? (0xFF000000u | in[x]) : 0xFF000000u;
        }
    }
    // The cut has to go out before the fill: and-ing with the mask afterwards would turn the
    // freshly painted pixels black.
    Shape cut;
    cut.kind = ShapeKind::kImage;
    cut.rect = at;
    cut.image = mask;
    cut.rop = SRCAND;
    corvane::gdi::Emit(dc, std::move(cut));
    Shape fill;
    fill.kind = ShapeKind::kImage;
    fill.rect = at;
    fill.image = paint;
    fill.rop = SRCPAINT;
    corvane::gdi::Emit(dc, std::move(fill));
}

// The picture's ink in one colour, transparent elsewhere.
QImage Ink(const QImage& picture, QColor color, bool lightIsInk) {
    // The rows of the input are read as QRgb, so the picture must have 32 bits a pixel;
    // DrawPicture's callers hand in ARGB32.
    QImage out(picture.size(), QImage::Format_ARGB32);
    const QRgb ink = color.rgb() | 0xFF000000u;
    for (int y = 0; y < picture.height(); ++y) {
        const auto* in = reinterpret_cast<const QRgb*>(picture.constScanLine(y));
        auto* o = reinterpret_cast<QRgb*>(out.scanLine(y));
        for (int x = 0; x < picture.width(); ++x) {
            const bool opaque = qAlpha(in[x]) >= kOpaqueAlpha;
            // With lightIsInk the whole opaque shape counts. Without it a gray of 191 is ink and
            // 192 is not, which is how a white background drops out.
            o[x] = opaque && (lightIsInk || qGray(in[x]) < kInkGray) ? ink : 0u;
        }
    }
    return out;
}

// The brush's colour, or the fallback when there is no brush, the handle does not describe a
// brush, or the brush is a null one, which has no colour to give.
COLORREF BrushColor(HBRUSH brush, COLORREF fallback) {
    LOGBRUSH lb{};
    if (brush != nullptr && GetObject(brush, sizeof lb, &lb) == sizeof lb && lb.lbStyle != BS_NULL)
        return lb.lbColor;
    return fallback;
}

// Draws the picture at a logical point with the state's effect.
void DrawPicture(DeviceContext& dc, int x, int y, const QImage& picture, UINT state, HBRUSH brush,
                 bool icon) {
    // The picture's size is in logical units, so it is scaled as the point is. Adding 0.5 rounds:
    // 16 pixels at 1.5 give 24. One pixel at 0.25 would round down to 0 and is kept at 1.
    const double scale = corvane::gdi::ScaleOf(dc.state);
    const QSize size(std::max(1, static_cast<int>(picture.width() * scale + 0.5)),
                     std::max(1, static_cast<int>(picture.height() * scale + 0.5)));
    const QPoint at = corvane::gdi::ToDevice(dc.state, x, y);
    const QRect place(at, size);
    // Tested before DSS_MONO, so with both flags set the picture is embossed and the brush is not
    // looked at.
    if (state & DSS_DISABLED) {
        // Embossed: the light copy shows as a rim below and right of the dark one.
        DrawOver(dc, place.translated(1, 1),
                 Ink(picture, corvane::gdi::ColorOf(GetSysColor(COLOR_3DHILIGHT)), false));
        DrawOver(dc, place,
                 Ink(picture, corvane::gdi::ColorOf(GetSysColor(COLOR_3DSHADOW)), false));
    } else if (state & DSS_MONO) {
        const COLORREF color = BrushColor(brush, dc.state.textColor);
        // An icon carries its own transparency, so its light pixels are part of the shape; in a
        // bitmap or callback picture light pixels are background.
        DrawOver(dc, place, Ink(picture, corvane::gdi::ColorOf(color), icon));
    } else {
        DrawOver(dc, place, picture);
    }
}

// Shares its name with the GDI call, which is why the calls below are written ::DrawText; without
// the colons the lookup would stop at this function.
BOOL DrawText(HDC hdc, LPCSTR text, int length, int x, int y, int cx, int cy, UINT flags,
              HBRUSH brush) {
    UINT format = DT_SINGLELINE | DT_NOCLIP;
    // The low four bits are the type. Unless it is DST_PREFIXTEXT an ampersand is an ordinary
    // character and gets drawn.
    if ((flags & 0x000F) != DST_PREFIXTEXT)
        format |= DT_NOPREFIX;
    if (flags & DSS_HIDEPREFIX)
        format |= DT_HIDEPREFIX;
    if (flags & DSS_PREFIXONLY)
        format |= DT_PREFIXONLY;
    if (flags & DSS_RIGHT)
        format |= DT_RIGHT;
    RECT box{x, y, x + cx, y + cy};
    if (cx == 0 || cy == 0) {
        // Measured from (0, 0), so right and bottom are the extent itself and can be added to x
        // and y. Where the logical y axis points up, bottom comes back negative and the box still
        // reaches down from y. A size the caller gave is kept.
        RECT measured{0, 0, 0, 0};
        ::DrawText(hdc, text, length, &measured, format | DT_CALCRECT);
        if (cx == 0)
            box.right = x + measured.right;
        if (cy == 0)
            box.bottom = y + measured.bottom;
    }
    // The background mode and text colour set below belong to the caller's DC; the matching
    // RestoreDC puts both back.
    const int saved = SaveDC(hdc);
    SetBkMode(hdc, TRANSPARENT);
    if (flags & DSS_DISABLED) {
        // The light copy goes first, one unit right and down, so the dark text drawn by the common
        // call at the end covers it except for the rim.
        RECT rim{box.left + 1, box.top + 1, box.right + 1, box.bottom + 1};
        SetTextColor(hdc, GetSysColor(COLOR_3DHILIGHT));
        ::DrawText(hdc, text, length, &rim, format);
        SetTextColor(hdc, GetSysColor(COLOR_3DSHADOW));
    } else if (flags & DSS_MONO) {
        // Without a usable brush this sets the colour the DC already has, so the text keeps it.
        SetTextColor(hdc, BrushColor(brush, GetTextColor(hdc)));
    }
    ::DrawText(hdc, text, length, &box, format);
    RestoreDC(hdc, saved);
    return TRUE;
}

// Runs the callback with its origin at (x, y) and its drawing kept inside cx by cy.
void CallOutput(HDC hdc, DRAWSTATEPROC output, LPARAM lData, WPARAM wData, int x, int y, int cx,
                int cy) {
    const int saved = SaveDC(hdc);
    // Converting both the logical origin and the point gives the shift in device pixels as a
    // difference, in which the DC's existing origins cancel out. With a viewport origin of (5, 5)
    // and no scaling, (10, 20) maps to (15, 25), and the shift is (10, 20).
    POINT corner[2] = {{0, 0}, {x, y}};
    LPtoDP(hdc, corner, 2);
    // Clipped before the origin moves, while x and y still mean the caller's coordinates;
    // afterwards the clip would be displaced by (x, y) a second time. Intersecting keeps the clip
    // the caller had set.
    IntersectClipRect(hdc, x, y, x + cx, y + cy);
    OffsetViewportOrgEx(hdc, corner[1].x - corner[0].x, corner[1].y - corner[0].y, nullptr);
    output(hdc, lData, wData, cx, cy);
    RestoreDC(hdc, saved);
}

// What the callback draws on white, as a picture.
QImage CallbackPicture(HDC hdc, DRAWSTATEPROC output, LPARAM lData, WPARAM wData, int cx, int cy) {
    HDC memory = CreateCompatibleDC(hdc);
    // cx and cy must be positive, which DrawState checks before it takes this path.
    HBITMAP bitmap = CreateBitmap(cx, cy, 1, 32, nullptr);
    HGDIOBJ oldBitmap = SelectObject(memory, bitmap);
    // The callback finds the caller's font and text colour here, as it would on the DC itself. The
    // font is only borrowed and is selected out again below.
    HGDIOBJ oldFont = SelectObject(memory, GetCurrentObject(hdc, OBJ_FONT));
    SetTextColor(memory, GetTextColor(hdc));
    RECT all{0, 0, cx, cy};
    // A bitmap created without bits has undefined contents. White is also what Ink takes for
    // background, so just what the callback draws darker is recoloured.
    FillRect(memory, &all, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
    output(memory, lData, wData, cx, cy);
    // ImageOf gives a pointer to the bitmap's image, so the picture is taken before DeleteObject
    // ends the bitmap.
    QImage picture = corvane::gdi::ImageOf(bitmap)->convertToFormat(QImage::Format_ARGB32);
    SelectObject(memory, oldFont);
    SelectObject(memory, oldBitmap);
    DeleteDC(memory);
    DeleteObject(bitmap);
    return picture;
}

}  // namespace

// Sorts the request by type: text goes to DrawText, icons and bitmaps are turned into an ARGB32
// picture for DrawPicture, and what is left for the callback leaves the switch by a break.
BOOL DrawState(HDC hdc, HBRUSH hbrFore, DRAWSTATEPROC lpOutputFunc, LPARAM lData, WPARAM wData,
               int x, int y, int cx, int cy, UINT uFlags) {
    DeviceContext* dc = FindDc(hdc);
    if (dc == nullptr)
        return FALSE;
    const UINT type = uFlags & 0x000F;
    const UINT state = uFlags & 0x0FF0;
    switch (type) {
        case DST_TEXT:
        case DST_PREFIXTEXT: {
            // A callback takes over text as well, and then lData is the callback's own value and
            // must not be read as a string.
            if (lpOutputFunc != nullptr)
                break;
            const auto* text = reinterpret_cast<LPCSTR>(lData);
            if (text == nullptr)
                return FALSE;
            // A wData of 0 means the text runs to its NUL, so an empty string cannot be told from
            // an unspecified length and draws nothing either way.
            const int length =
                wData == 0 ? static_cast<int>(std::strlen(text)) : static_cast<int>(wData);
            return DrawText(hdc, text, length, x, y, cx, cy, uFlags, hbrFore);
        }
        case DST_ICON: {
            const QIcon icon = corvane::win::IconOf(reinterpret_cast<HICON>(lData));
            if (icon.isNull())
                return FALSE;
            QSize size(cx, cy);
            if (cx == 0 || cy == 0) {
                const QList<QSize> sizes = icon.availableSizes();
                // Icons that list no sizes, such as ones drawn by an engine, are taken as 32 by
                // 32. A single zero replaces just that side: cx 0 and cy 16 on a 32 by 32 icon
                // give 32 by 16.
                const QSize own = sizes.isEmpty() ? QSize(32, 32) : sizes.front();
                size = QSize(cx == 0 ? own.width() : cx, cy == 0 ? own.height() : cy);
            }
            QImage picture = icon.pixmap(size).toImage().convertToFormat(QImage::Format_ARGB32);
            // QIcon may return a pixmap smaller than requested, because it does not enlarge; the
            // caller's size is reached by stretching.
            if (picture.size() != size)
                picture = picture.scaled(size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
            DrawPicture(*dc, x, y, picture, state, hbrFore, true);
            return TRUE;
        }
        case DST_BITMAP: {
            const QImage* image = corvane::gdi::ImageOf(reinterpret_cast<HBITMAP>(lData));
            if (image == nullptr)
                return FALSE;
            const QSize size(cx == 0 ? image->width() : cx, cy == 0 ? image->height() : cy);
            QImage picture(size, QImage::Format_ARGB32);
            // The bitmap is painted unstretched into the corner: a larger cx or cy leaves a
            // transparent margin that no effect colours, a smaller one cuts the bitmap off.
            picture.fill(Qt::transparent);
            {
                QPainter painter(&picture);
                // Converting to RGB32 drops any alpha, so the bitmap's pixels count as opaque in
                // Ink and DrawOver.
                painter.drawImage(QPoint(0, 0), image->convertToFormat(QImage::Format_RGB32));
            }
            DrawPicture(*dc, x, y, picture, state, hbrFore, false);
            return TRUE;
        }
        case DST_COMPLEX:
            break;
        default:
            return FALSE;
    }
    // Drawn by the callback.
    if (lpOutputFunc == nullptr || cx <= 0 || cy <= 0)
        return FALSE;
    // Without an effect the callback can draw straight on the target. Recolouring needs pixels to
    // read, so with an effect it draws into a picture first.
    if ((state & (DSS_DISABLED | DSS_MONO)) == 0) {
        CallOutput(hdc, lpOutputFunc, lData, wData, x, y, cx, cy);
        return TRUE;
    }
    DrawPicture(*dc, x, y, CallbackPicture(hdc, lpOutputFunc, lData, wData, cx, cy), state, hbrFore,
                false);
    return TRUE;
}

namespace corvane::gdi {

// The uncovered region can be L-shaped, and its bounds are what is returned. Scrolling {0, 0, 100,
// 50} by (10, 0) leaves {0, 0, 10, 50}; by (10, 5) the strips on the left and top together bound
// the full {0, 0, 100, 50}.
RECT ScrollUncovered(const RECT& scroll, const RECT* clip, int dx, int dy) {
    QRect area = QRectOf(scroll);
    if (clip != nullptr)
        area = area.intersected(QRectOf(*clip));
    const QRegion uncovered = QRegion(area).subtracted(QRegion(QRectOf(scroll).translated(dx, dy)));
    return RectOf(uncovered.boundingRect());
}

}  // namespace corvane::gdi

BOOL ScrollDC(HDC hdc, int dx, int dy, const RECT* lprcScroll, const RECT* lprcClip,
              HRGN hrgnUpdate, LPRECT lprcUpdate) {
    DeviceContext* dc = FindDc(hdc);
    // A region is refused before a pixel has moved, so a FALSE leaves the target unchanged.
    if (dc == nullptr || hrgnUpdate != nullptr)
        return FALSE;
    // dx and dy are a distance, not a point. Subtracting the mapped zero removes the DC's origin:
    // with origin 7 and scale 2, a dx of 10 gives 27 - 7 = 20.
    const QPoint delta =
        corvane::gdi::ToDevice(dc->state, dx, dy) - corvane::gdi::ToDevice(dc->state, 0, 0);
    bool mono = false;
    QImage* image = dc->target == Target::kMemory ? corvane::gdi::TargetImage(*dc, &mono) : nullptr;
    QRect surface;
    if (image != nullptr) {
        surface = image->rect();
    } else if (dc->hwnd != nullptr) {
        RECT client{};
        GetClientRect(dc->hwnd, &client);
        surface = QRectOf(client);
    }
    const QRect scroll = lprcScroll ? corvane::gdi::ToDevice(dc->state, *lprcScroll) : surface;
    QRect clip = lprcClip ? corvane::gdi::ToDevice(dc->state, *lprcClip) : surface;
    if (dc->state.clip)
        clip = clip.intersected(*dc->state.clip);
    // Limiting the source to the surface before the shift means that just existing pixels move;
    // the clip after it limits where they may land. On a surface 100 wide, a dx of 10 lands on
    // columns 10 to 99, taken from 0 to 89.
    const QRect landed = scroll.intersected(surface).translated(delta).intersected(clip);
    if (image != nullptr) {
        if (!landed.isEmpty()) {
            // Source and destination overlap for short scrolls, so the pixels are copied out
            // first; painting the image onto itself could read columns already overwritten.
            const QImage before = image->copy(landed.translated(-delta));
            QPainter painter(image);
            painter.setCompositionMode(QPainter::CompositionMode_Source);
            painter.drawImage(landed.topLeft(), before);
        }
    } else if (dc->hwnd != nullptr) {
        // The window shows the scrolled area (where it was and where it goes) anew.
        const RECT invalid = RectOf((scroll.united(scroll.translated(delta))).intersected(clip));
        // FALSE asks for no background erase, and an empty rectangle invalidates nothing.
        if (invalid.right > invalid.left)
            InvalidateRect(dc->hwnd, &invalid, FALSE);
    }
    if (lprcUpdate != nullptr) {
        // An empty clip turns into zeros here, which ScrollUncovered reads as an empty area, so
        // the update is empty too.
        const RECT clipRect = RectOf(clip);
        RECT update =
            corvane::gdi::ScrollUncovered(RectOf(scroll), &clipRect, delta.x(), delta.y());
        // The conversion is skipped for an empty update, since the DC's origin would turn its
        // zeros into some other place.
        if (update.right > update.left) {
            // The RECT is read as two points, top left and bottom right. A mapping with a reversed
            // axis returns them the wrong way round, and the swaps put the edges back in order.
            DPtoLP(hdc, reinterpret_cast<LPPOINT>(&update), 2);
            if (update.left > update.right)
                std::swap(update.left, update.right);
            if (update.top > update.bottom)
                std::swap(update.top, update.bottom);
        }
        *lprcUpdate = update;
    }
    return TRUE;
}
