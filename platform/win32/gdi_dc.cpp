// Device contexts: the DC table, the targets DCs draw on, coordinates and mapping modes,
// saved states and clipping. DCs of an output device (the printer) draw through the device
// and scale by its resolution.

#include "platform/win32/gdi.h"

#include <QPainter>
#include <QPointer>
#include <QTransform>
#include <QWidget>
#include <algorithm>
#include <cmath>
#include <cstring>
#include <map>
#include <memory>
#include <optional>

#include "platform/win32/gdi_overlay.h"
#include "platform/win32/internal/gdi_tables.h"
#include "platform/win32/internal/printing_device.h"
#include "platform/win32/window_api.h"

using corvane::gdi::DcState;
using corvane::gdi::DeviceContext;
using corvane::gdi::Find;
using corvane::gdi::FindDc;
using corvane::gdi::FindOf;
using corvane::gdi::GdiObject;
using corvane::gdi::kDpi;
using corvane::gdi::Objects;
using corvane::gdi::ObjType;
using corvane::gdi::OutputDevice;
using corvane::gdi::Shape;
using corvane::gdi::Target;
using corvane::gdi::TargetImage;
using corvane::gdi::ToDevice;
using corvane::gdi::TransformOf;

namespace {

// Owns each open DC under the number that serves as its HDC. The contexts sit behind unique_ptr,
// so a DeviceContext pointer from FindDc stays valid while other DCs are added or deleted, until
// its own DC is erased by DeleteDC.
struct DcTable {
    std::map<uintptr_t, std::unique_ptr<DeviceContext>> dcs;
    // Handle for the next DC. NewDc raises it by 4 and nothing lowers it, so the number of a
    // deleted DC is not handed out again and a stale HDC simply isn't found.
    uintptr_t next = 0x20000;
};

DcTable& Dcs() {
    static DcTable table;
    return table;
}

OutputDevice* DeviceOfDc(const DeviceContext& dc) {
    return dc.device;
}

// Widgets inside a paint event, with the painter all their DCs share.
struct PaintingWidget {
    QWidget* widget;
    // Either the painter given to the PaintScope, which stays the caller's, or the one held in
    // owned. Null until PainterOf first needs it.
    QPainter* painter;
    // Set only when the scope came without a painter. Erasing the entry destroys it and so ends
    // the painting on the widget.
    std::unique_ptr<QPainter> owned;
    // Number of PaintScopes open on this widget. The entry goes when the last of them closes.
    int depth;
};

std::vector<PaintingWidget>& Painting() {
    static std::vector<PaintingWidget> painting;
    return painting;
}

// Returns the entry of a widget that is being painted, or null. The pointer goes into a vector, so
// use it at once: opening or closing a PaintScope can move the entries.
PaintingWidget* PaintingOf(const QWidget* widget) {
    for (PaintingWidget& p : Painting()) {
        if (p.widget == widget) {
            return &p;
        }
    }
    return nullptr;
}

// Makes the painter on first use, so a paint event that draws nothing through a DC opens none. An
// inactive painter gives null, and Emit then drops the shape.
QPainter* PainterOf(PaintingWidget& p) {
    if (!p.painter) {
        p.owned = std::make_unique<QPainter>(p.widget);
        p.painter = p.owned.get();
    }
    return p.painter->isActive() ? p.painter : nullptr;
}

// Puts an object into a slot of the DC state and keeps the selection counts in step. DeleteObject
// refuses an object whose count is above zero, so every change of a pen, brush, font or bitmap
// slot must come through here. Reselecting the same object lowers and raises its count, which
// leaves it unchanged.
void Select(DeviceContext& dc, HGDIOBJ& slot, HGDIOBJ object) {
    if (GdiObject* old = Find(slot)) {
        --old->selected;
    }
    slot = object;
    if (GdiObject* now = Find(object)) {
        ++now->selected;
    }
    (void)dc;
}

// Creates a DC with the default pen, brush and font selected and hands it to the table. The stock
// objects are counted like others, so that ReleaseSelections can lower each count without telling
// them apart.
HDC NewDc(Target target, HWND hwnd, QWidget* widget) {
    auto dc = std::make_unique<DeviceContext>();
    dc->target = target;
    dc->hwnd = hwnd;
    dc->widget = widget;
    DcState& s = dc->state;
    Select(*dc, s.pen, GetStockObject(BLACK_PEN));
    Select(*dc, s.brush, GetStockObject(WHITE_BRUSH));
    Select(*dc, s.font, GetStockObject(SYSTEM_FONT));
    DcTable& table = Dcs();
    const uintptr_t id = table.next;
    table.next += 4;
    table.dcs[id] = std::move(dc);
    return reinterpret_cast<HDC>(id);
}

// Takes back the counts of the four current selections; DeleteDC calls it before the state goes.
// Without it, the objects would stay undeletable after their DC is gone.
void ReleaseSelections(DeviceContext& dc) {
    auto release = [](HGDIOBJ handle) {
        if (GdiObject* o = Find(handle)) {
            --o->selected;
        }
    };
    // Saved states hold no selection counts of their own.
    release(dc.state.pen);
    release(dc.state.brush);
    release(dc.state.font);
    release(dc.state.bitmap);
}

// Chooses where a window's DC draws. During a paint event of the client widget it goes straight to
// the shared painter; at other times shapes go to the overlay. A null window gets an overlay DC
// without a widget, and a handle that is not a window gets no DC.
HDC DcForWindow(HWND hWnd) {
    if (!hWnd) {
        return NewDc(Target::kOverlay, nullptr, nullptr);
    }
    if (!IsWindow(hWnd)) {
        return nullptr;
    }
    QWidget* client = corvane::gdi::ClientWidgetOf(hWnd);
    // Qt lets a widget be painted only inside its paint event, so an open PaintScope decides
    // between the two targets.
    if (client && PaintingOf(client)) {
        return NewDc(Target::kWidget, hWnd, client);
    }
    return NewDc(Target::kOverlay, hWnd, client);
}

}  // namespace

namespace corvane::gdi {

// Looks up a handle without dereferencing it, so null, stale or foreign values give null. The
// table keeps ownership of the result.
DeviceContext* FindDc(HDC dc) {
    auto& table = Dcs().dcs;
    auto it = table.find(reinterpret_cast<uintptr_t>(dc));
    return it == table.end() ? nullptr : it->second.get();
}

// ---------------------------------------------------------------------------------------------
// Coordinates

QTransform TransformOf(const DcState& s) {
    double sx = 1.0;
    double sy = 1.0;
    const double dpi = s.mapMode == MM_TEXT ? kDpi : s.dpi;
    switch (s.mapMode) {
        case MM_LOMETRIC:
            sx = dpi / 254.0;
            sy = -sx;
            break;
        case MM_HIMETRIC:
            sx = dpi / 2540.0;
            sy = -sx;
            break;
        case MM_LOENGLISH:
            sx = dpi / 100.0;
            sy = -sx;
            break;
        case MM_HIENGLISH:
            sx = dpi / 1000.0;
            sy = -sx;
            break;
        case MM_TWIPS:
            sx = dpi / 1440.0;
            sy = -sx;
            break;
        // Any other mode, MM_TEXT included, keeps one unit per pixel with y pointing down.
        default:
            break;
    }
    QTransform t;
    // QTransform applies the last added step first. A point is therefore moved by the window
    // origin in logical units, then scaled, then moved by the viewport origin in device pixels.
    // Another order would scale the viewport origin too.
    t.translate(s.viewportOrg.x, s.viewportOrg.y);
    t.scale(sx, sy);
    t.translate(-s.windowOrg.x, -s.windowOrg.y);
    return t;
}

// Maps a single point; Qt rounds the result to the nearest whole pixel.
QPoint ToDevice(const DcState& s, int x, int y) {
    return TransformOf(s).map(QPoint(x, y));
}

// A logical rectangle (right and bottom outside) as a device QRect.
QRect ToDevice(const DcState& s, int left, int top, int right, int bottom) {
    // The corners are mapped first and sorted afterwards, because a mode with y pointing up swaps
    // top and bottom. QRect counts its right and bottom pixels as inside, hence the -1: (0, 0, 10,
    // 10) in MM_TEXT becomes the pixels 0 to 9, with a width of 10. Equal left and right give a
    // width of 0, an empty rectangle.
    const QPoint a = ToDevice(s, left, top);
    const QPoint b = ToDevice(s, right, bottom);
    return QRect(QPoint(std::min(a.x(), b.x()), std::min(a.y(), b.y())),
                 QPoint(std::max(a.x(), b.x()) - 1, std::max(a.y(), b.y()) - 1));
}

QRect ToDevice(const DcState& s, const RECT& r) {
    return ToDevice(s, r.left, r.top, r.right, r.bottom);
}

// Device pixels per logical unit, for lengths such as pen widths and font sizes. The horizontal
// factor is enough, since TransformOf gives both axes the same magnitude.
double ScaleOf(const DcState& s) {
    return std::abs(TransformOf(s).m11());
}

// ---------------------------------------------------------------------------------------------
// Pens, brushes, fonts as Qt objects

QPen PenOf(const DeviceContext& dc) {
    const GdiObject* pen = FindOf(dc.state.pen, ObjType::kPen);
    if (!pen || (pen->pen.lopnStyle & PS_STYLE_MASK) == PS_NULL) {
        return QPen(Qt::NoPen);
    }
    // The width is logical and scales with the mapping mode, but stays at least one pixel so that
    // a width of 0 still draws. In MM_LOENGLISH at 600 dpi one unit is 6 pixels, so a width of 2
    // becomes 12.
    const int width =
        std::max(1, static_cast<int>(std::lround(pen->pen.lopnWidth.x * ScaleOf(dc.state))));
    QPen q(corvane::gdi::ColorOf(pen->pen.lopnColor), width);
    switch (pen->pen.lopnStyle & PS_STYLE_MASK) {
        case PS_DASH:
            q.setStyle(Qt::DashLine);
            break;
        case PS_DOT:
            q.setStyle(Qt::DotLine);
            break;
        case PS_DASHDOT:
            q.setStyle(Qt::DashDotLine);
            break;
        case PS_DASHDOTDOT:
            q.setStyle(Qt::DashDotDotLine);
            break;
        default:
            break;
    }
    // These raster operations ignore the pen's own colour, so they replace it after the style is
    // set.
    if (dc.state.rop2 == R2_BLACK) {
        q.setColor(Qt::black);
    } else if (dc.state.rop2 == R2_WHITE) {
        q.setColor(Qt::white);
    } else if (dc.state.rop2 == R2_NOT) {
        q.setColor(Qt::white);
    }
    return q;
}

// Turns a brush into a QBrush. The two colours matter for monochrome patterns alone, which take
// them from the DC at the time of drawing, so one brush can look different in two DCs.
QBrush BrushOf(const GdiObject* brush, COLORREF textColor, COLORREF bkColor) {
    if (!brush || brush->brush.lbStyle == BS_NULL) {
        return QBrush(Qt::NoBrush);
    }
    if (brush->brush.lbStyle == BS_PATTERN && !brush->pattern.isNull()) {
        if (!brush->monochrome) {
            return QBrush(brush->pattern);
        }
        // The pattern is recoloured in a converted copy. Changing the stored one would fix the
        // first DC's colours into the brush.
        QImage colored = brush->pattern.convertToFormat(QImage::Format_RGB32);
        const QRgb text = corvane::gdi::ColorOf(textColor).rgb();
        const QRgb back = corvane::gdi::ColorOf(bkColor).rgb();
        for (int y = 0; y < colored.height(); ++y) {
            auto* line = reinterpret_cast<QRgb*>(colored.scanLine(y));
            for (int x = 0; x < colored.width(); ++x) {
                // As in GDI, light pixels (set bits) take the background colour and dark ones the
                // text colour.
                line[x] = qGray(line[x]) >= 128 ? back : text;
            }
        }
        return QBrush(colored);
    }
    if (brush->brush.lbStyle == BS_HATCHED) {
        static const Qt::BrushStyle kHatch[] = {Qt::HorPattern,   Qt::VerPattern,
                                                Qt::FDiagPattern, Qt::BDiagPattern,
                                                Qt::CrossPattern, Qt::DiagCrossPattern};
        // The table has six styles, 0 to 5. Larger values end at 5, the diagonal cross, instead of
        // reading past the table.
        const size_t h = std::min<size_t>(brush->brush.lbHatch, 5);
        (void)bkColor;
        return QBrush(corvane::gdi::ColorOf(brush->brush.lbColor), kHatch[h]);
    }
    return QBrush(corvane::gdi::ColorOf(brush->brush.lbColor));
}

QBrush BrushOf(const DeviceContext& dc) {
    return BrushOf(FindOf(dc.state.brush, ObjType::kBrush), dc.state.textColor, dc.state.bkColor);
}

// Gives the DC's font in device pixels. The scaling relies on fonts with a pixel size, which
// FontFromLogFont sets on each font it builds. At MM_TEXT the size is used as it is, except for a
// device's default fonts.
QFont FontOfDc(const DeviceContext& dc) {
    const GdiObject* font = FindOf(dc.state.font, ObjType::kFont);
    QFont q = font ? font->qfont : corvane::gdi::FontOf(corvane::gdi::DefaultGuiFont());
    if (const OutputDevice* device = DeviceOfDc(dc); device && (!font || font->stock)) {
        // A device's default fonts keep their physical size in every mapping mode, as a
        // printer's do: their screen pixels become the device's.
        q.setPixelSize(std::max(
            1, static_cast<int>(std::lround(q.pixelSize() * double(device->Dpi()) / kDpi))));
        return q;
    }
    if (dc.state.mapMode != MM_TEXT) {
        q.setPixelSize(
            std::max(1, static_cast<int>(std::lround(q.pixelSize() * ScaleOf(dc.state)))));
    }
    return q;
}

// ---------------------------------------------------------------------------------------------
// Emitting shapes

QImage* TargetImage(const DeviceContext& dc, bool* mono) {
    GdiObject* bitmap = FindOf(dc.state.bitmap, ObjType::kBitmap);
    if (!bitmap) {
        return nullptr;
    }
    *mono = bitmap->monochrome;
    return &bitmap->image;
}

// The point where a finished shape leaves the DC, already in device coordinates. It narrows the
// shape by the DC's clip and passes it to the device, overlay, painter or bitmap.
void Emit(DeviceContext& dc, Shape shape) {
    if (dc.state.clip) {
        // A null clip on the shape counts as having none, so the DC's clip is taken whole;
        // otherwise both apply.
        shape.clip = shape.clip.isNull() ? *dc.state.clip : shape.clip.intersected(*dc.state.clip);
    }
    // Asked before the target, because CreateDeviceDc gives its DCs the target kInfo, which would
    // drop the shape below.
    if (OutputDevice* device = DeviceOfDc(dc)) {
        device->Draw(dc, shape);
        return;
    }
    switch (dc.target) {
        case Target::kInfo:
            return;
        case Target::kOverlay:
            corvane::gdi::AddOverlayShape(dc.hwnd, shape);
            return;
        case Target::kWidget: {
            // Looked up anew for each shape: a DC may outlive the paint event it was made in, and
            // then nothing is drawn.
            PaintingWidget* p = dc.widget ? PaintingOf(dc.widget) : nullptr;
            QPainter* painter = p ? PainterOf(*p) : nullptr;
            if (painter) {
                corvane::gdi::Render(*painter, shape);
            }
            return;
        }
        case Target::kMemory: {
            bool mono = false;
            if (QImage* image = TargetImage(dc, &mono)) {
                corvane::gdi::RenderOnImage(*image, shape, mono);
            }
            return;
        }
    }
}

// Wraps an output device in a DC and takes ownership of it. A null device gives a null DC.
HDC CreateDeviceDc(std::unique_ptr<OutputDevice> device) {
    if (!device) {
        return nullptr;
    }
    HDC dc = NewDc(Target::kInfo, nullptr, nullptr);
    DeviceContext* d = FindDc(dc);
    // Copied into the state because TransformOf sees the state alone; the mapping modes then scale
    // by the device's resolution.
    d->state.dpi = device->Dpi();
    // The DC holds a plain pointer from here on. DeleteDC takes it back into a unique_ptr, so a
    // device DC must be closed with DeleteDC for the device to be freed.
    d->device = device.release();
    return dc;
}

OutputDevice* DeviceOf(HDC dc) {
    const DeviceContext* d = FindDc(dc);
    return d ? DeviceOfDc(*d) : nullptr;
}

}  // namespace corvane::gdi

// =============================================================================================
// Device contexts

HDC GetDC(HWND hWnd) {
    return DcForWindow(hWnd);
}

HDC GetWindowDC(HWND hWnd) {
    return DcForWindow(hWnd);
}

int ReleaseDC(HWND, HDC dc) {
    return DeleteDC(dc);
}

// Makes a new DC, which EndPaint deletes through the hdc stored in the structure. With a null
// structure the caller has to release the returned DC itself.
HDC BeginPaint(HWND hWnd, LPPAINTSTRUCT paint) {
    HDC dc = DcForWindow(hWnd);
    if (paint) {
        std::memset(paint, 0, sizeof *paint);
        paint->hdc = dc;
        // The whole client area is reported as needing paint, not just the invalid part.
        GetClientRect(hWnd, &paint->rcPaint);
    }
    return dc;
}

BOOL EndPaint(HWND hWnd, const PAINTSTRUCT* paint) {
    return paint ? ReleaseDC(hWnd, paint->hdc) : FALSE;
}

// Accepts null for a DC compatible with the screen, but refuses a handle that is not an open DC.
// The given DC is used for this check alone.
HDC CreateCompatibleDC(HDC dc) {
    if (dc && !FindDc(dc)) {
        return nullptr;
    }
    HDC mem = NewDc(Target::kMemory, nullptr, nullptr);
    // A new memory DC holds a 1x1 monochrome bitmap, as on Windows.
    DeviceContext* d = FindDc(mem);
    HBITMAP stockBitmap = CreateBitmap(1, 1, 1, 1, nullptr);
    // Marked as stock so that DeleteObject refuses it even while the program has another bitmap
    // selected. DeleteDC removes it from the table directly.
    Find(stockBitmap)->stock = true;
    d->defaultBitmap = stockBitmap;
    Select(*d, d->state.bitmap, stockBitmap);
    return mem;
}

// Closes any kind of DC; ReleaseDC and EndPaint end here too. The selection counts go first, then
// the device, then the DC and last its own bitmap.
BOOL DeleteDC(HDC dc) {
    DeviceContext* d = FindDc(dc);
    if (!d) {
        return FALSE;
    }
    // The 1x1 bitmap made by CreateCompatibleDC goes with the DC.
    HGDIOBJ ownBitmap = d->defaultBitmap;
    ReleaseSelections(*d);
    if (d->device != nullptr) {
        // Taken out first: the device may not reach its DC while closing.
        std::unique_ptr<OutputDevice> closing(d->device);
        d->device = nullptr;
        // The DC is still in the table during this call, but DeviceOf already returns null for it.
        // The device is destroyed at the end of this block.
        closing->Closing(dc);
    }
    Dcs().dcs.erase(reinterpret_cast<uintptr_t>(dc));
    if (ownBitmap) {
        Objects().objects.erase(reinterpret_cast<uintptr_t>(ownBitmap));
    }
    return TRUE;
}

// Pushes a copy of the whole state, clip and origins included, and returns the new depth. The
// first save gives 1, which RestoreDC accepts as its number; 0 means failure.
int SaveDC(HDC dc) {
    DeviceContext* d = FindDc(dc);
    if (!d) {
        return 0;
    }
    d->saved.push_back(d->state);
    return static_cast<int>(d->saved.size());
}

BOOL RestoreDC(HDC dc, int savedDC) {
    DeviceContext* d = FindDc(dc);
    if (!d || d->saved.empty()) {
        return FALSE;
    }
    const int count = static_cast<int>(d->saved.size());
    // A negative number counts back from the newest state, a positive one is the depth that SaveDC
    // returned. With three states saved, -1 gives index 2 and 1 gives index 0. Zero gives -1 and
    // is refused below.
    const int index = savedDC < 0 ? count + savedDC : savedDC - 1;
    if (index < 0 || index >= count) {
        return FALSE;
    }
    // A copy, since the resize below drops this state along with all those saved after it.
    DcState restored = d->saved[static_cast<size_t>(index)];
    d->saved.resize(static_cast<size_t>(index));
    // The counts must move while the state still holds the old handles. Assigning the state first
    // would lose track of which objects to release.
    Select(*d, d->state.pen, restored.pen);
    Select(*d, d->state.brush, restored.brush);
    Select(*d, d->state.font, restored.font);
    Select(*d, d->state.bitmap, restored.bitmap);
    d->state = restored;
    return TRUE;
}

// Finds the slot by the object's type and returns the handle it held, which the caller normally
// selects back before deleting its own object. Null means an unknown DC or object, or a bitmap for
// a DC that is not a memory DC.
HGDIOBJ SelectObject(HDC dc, HGDIOBJ object) {
    DeviceContext* d = FindDc(dc);
    GdiObject* o = Find(object);
    if (!d || !o) {
        return nullptr;
    }
    HGDIOBJ* slot = nullptr;
    switch (o->type) {
        case ObjType::kPen:
            slot = &d->state.pen;
            break;
        case ObjType::kBrush:
            slot = &d->state.brush;
            break;
        case ObjType::kFont:
            slot = &d->state.font;
            break;
        case ObjType::kBitmap:
            // Bitmaps go into memory DCs only.
            if (d->target != Target::kMemory) {
                return nullptr;
            }
            slot = &d->state.bitmap;
            break;
        case ObjType::kPalette:
            // Palettes are not stored in the DC; the default one is returned as the previous
            // palette.
            return GetStockObject(DEFAULT_PALETTE);
    }
    HGDIOBJ previous = *slot;
    Select(*d, *slot, object);
    return previous;
}

HGDIOBJ GetCurrentObject(HDC dc, UINT type) {
    const DeviceContext* d = FindDc(dc);
    if (!d) {
        return nullptr;
    }
    switch (type) {
        case OBJ_PEN:
            return d->state.pen;
        case OBJ_BRUSH:
            return d->state.brush;
        case OBJ_FONT:
            return d->state.font;
        case OBJ_BITMAP:
            return d->state.bitmap;
        default:
            return nullptr;
    }
}

// Defines a setter that stores the value unchecked and returns the previous one, or the failure
// value for an unknown DC.
#define CORVANE_DC_SETTER(Name, field, Type, failure) \
    Type Name(HDC dc, Type value) {                   \
        DeviceContext* d = FindDc(dc);                \
        if (!d) {                                     \
            return failure;                           \
        }                                             \
        const Type previous = d->state.field;         \
        d->state.field = value;                       \
        return previous;                              \
    }
#define CORVANE_DC_GETTER(Name, field, Type, failure) \
    Type Name(HDC dc) {                               \
        const DeviceContext* d = FindDc(dc);          \
        return d ? d->state.field : failure;          \
    }

// The failure values must differ from valid settings where 0 is one: 0 is black as a colour and
// left/top as a text alignment, so these report CLR_INVALID and GDI_ERROR.
CORVANE_DC_SETTER(SetTextColor, textColor, COLORREF, CLR_INVALID)
CORVANE_DC_GETTER(GetTextColor, textColor, COLORREF, CLR_INVALID)
CORVANE_DC_SETTER(SetBkColor, bkColor, COLORREF, CLR_INVALID)
CORVANE_DC_GETTER(GetBkColor, bkColor, COLORREF, CLR_INVALID)
CORVANE_DC_SETTER(SetBkMode, bkMode, int, 0)
CORVANE_DC_GETTER(GetBkMode, bkMode, int, 0)
CORVANE_DC_SETTER(SetROP2, rop2, int, 0)
CORVANE_DC_GETTER(GetROP2, rop2, int, 0)
CORVANE_DC_SETTER(SetTextAlign, textAlign, UINT, static_cast<UINT>(GDI_ERROR))
CORVANE_DC_GETTER(GetTextAlign, textAlign, UINT, static_cast<UINT>(GDI_ERROR))
CORVANE_DC_SETTER(SetMapMode, mapMode, int, 0)
CORVANE_DC_GETTER(GetMapMode, mapMode, int, 0)
#undef CORVANE_DC_SETTER
#undef CORVANE_DC_GETTER

namespace {

// Shared by both origin setters, with the member pointer choosing the field. The old value is read
// before it is overwritten, and previous may be null.
BOOL SetOrigin(HDC dc, POINT DcState::*field, int x, int y, LPPOINT previous) {
    DeviceContext* d = FindDc(dc);
    if (!d) {
        return FALSE;
    }
    if (previous) {
        *previous = d->state.*field;
    }
    d->state.*field = POINT{x, y};
    return TRUE;
}

BOOL GetOrigin(HDC dc, POINT DcState::*field, LPPOINT origin) {
    const DeviceContext* d = FindDc(dc);
    if (!d || !origin) {
        return FALSE;
    }
    *origin = d->state.*field;
    return TRUE;
}

}  // namespace

BOOL SetWindowOrgEx(HDC dc, int x, int y, LPPOINT previous) {
    return SetOrigin(dc, &DcState::windowOrg, x, y, previous);
}

BOOL GetWindowOrgEx(HDC dc, LPPOINT origin) {
    return GetOrigin(dc, &DcState::windowOrg, origin);
}

BOOL SetViewportOrgEx(HDC dc, int x, int y, LPPOINT previous) {
    return SetOrigin(dc, &DcState::viewportOrg, x, y, previous);
}

BOOL GetViewportOrgEx(HDC dc, LPPOINT origin) {
    return GetOrigin(dc, &DcState::viewportOrg, origin);
}

// Moves the origin by device pixels, since the viewport origin is added after scaling. Repeated
// calls add up.
BOOL OffsetViewportOrgEx(HDC dc, int dx, int dy, LPPOINT previous) {
    const DeviceContext* d = FindDc(dc);
    if (!d) {
        return FALSE;
    }
    const POINT o = d->state.viewportOrg;
    return SetViewportOrgEx(dc, o.x + dx, o.y + dy, previous);
}

// Converts the points in place with the inverse of the mapping and rounds to the nearest unit. In
// MM_LOENGLISH at 96 dpi, pixel (96, -96) gives (100, 100). A count of 0 changes nothing and still
// succeeds.
BOOL DPtoLP(HDC dc, LPPOINT points, int count) {
    const DeviceContext* d = FindDc(dc);
    if (!d || !points) {
        return FALSE;
    }
    const QTransform inverse = TransformOf(d->state).inverted();
    for (int i = 0; i < count; ++i) {
        const QPointF p = inverse.map(QPointF(points[i].x, points[i].y));
        points[i] =
            POINT{static_cast<LONG>(std::lround(p.x())), static_cast<LONG>(std::lround(p.y()))};
    }
    return TRUE;
}

BOOL LPtoDP(HDC dc, LPPOINT points, int count) {
    const DeviceContext* d = FindDc(dc);
    if (!d || !points) {
        return FALSE;
    }
    for (int i = 0; i < count; ++i) {
        const QPoint p = ToDevice(d->state, points[i].x, points[i].y);
        points[i] = POINT{p.x(), p.y()};
    }
    return TRUE;
}

// An output device answers for itself. For other DCs the size comes from the selected bitmap or
// the client widget, and the remaining values are those of a 32-bit raster display.
int GetDeviceCaps(HDC dc, int index) {
    const DeviceContext* d = FindDc(dc);
    if (!d) {
        return 0;
    }
    if (const OutputDevice* device = DeviceOfDc(*d)) {
        return device->Caps(index);
    }
    // Used when neither a bitmap nor a widget gives a size, as for a DC of the whole screen.
    QSize size(1024, 768);
    if (d->target == Target::kMemory) {
        bool mono = false;
        if (const QImage* image = TargetImage(*d, &mono)) {
            size = image->size();
        }
    } else if (QWidget* w = corvane::gdi::ClientWidgetOf(d->hwnd)) {
        size = w->size();
    }
    switch (index) {
        case HORZRES:
            return size.width();
        case VERTRES:
            return size.height();
        case HORZSIZE:
            // Pixels to whole millimetres, 25.4 to the inch, kept in integers. With a kDpi of 96,
            // 1024 pixels give 260096 / 960 = 270.
            return size.width() * 254 / (kDpi * 10);
        case VERTSIZE:
            return size.height() * 254 / (kDpi * 10);
        case LOGPIXELSX:
        case LOGPIXELSY:
            return kDpi;
        case BITSPIXEL:
            return 32;
        case PLANES:
            return 1;
        case NUMCOLORS:
            return -1;
        case RASTERCAPS:
            return RC_BITBLT | RC_STRETCHBLT;
        case TECHNOLOGY:
            return DT_RASDISPLAY;
        default:
            return 0;
    }
}

// Narrows the clip, which can't grow this way. The rectangle is converted to device pixels at
// once, so later changes of origin or mapping mode leave the clip where it is.
int IntersectClipRect(HDC dc, int left, int top, int right, int bottom) {
    DeviceContext* d = FindDc(dc);
    if (!d) {
        return ERROR_REGION;
    }
    const QRect r = ToDevice(d->state, left, top, right, bottom);
    d->state.clip = d->state.clip ? d->state.clip->intersected(r) : r;
    return d->state.clip->isEmpty() ? NULLREGION : SIMPLEREGION;
}

int ExcludeClipRect(HDC dc, int, int, int, int) {
    // Excluding needs a region; the studio uses it only to keep children unpainted, which
    // Qt does anyway.
    return FindDc(dc) ? SIMPLEREGION : ERROR_REGION;
}

int SelectClipRgn(HDC dc, void* region) {
    DeviceContext* d = FindDc(dc);
    if (!d) {
        return ERROR_REGION;
    }
    if (!region) {
        // A null region removes the clip, so drawing is again limited by the target alone.
        d->state.clip.reset();
    }
    return SIMPLEREGION;
}

// Reports the visible area in logical units: the whole target, cut by the clip if there is one.
int GetClipBox(HDC dc, LPRECT rect) {
    const DeviceContext* d = FindDc(dc);
    if (!d || !rect) {
        return ERROR_REGION;
    }
    QRect device(0, 0, GetDeviceCaps(dc, HORZRES), GetDeviceCaps(dc, VERTRES));
    if (d->state.clip) {
        device = device.intersected(*d->state.clip);
    }
    // The +1 turns QRect's inclusive edges back into RECT's exclusive ones. The corners are sorted
    // after conversion because modes with y pointing up swap them.
    POINT corners[2] = {{device.left(), device.top()}, {device.right() + 1, device.bottom() + 1}};
    DPtoLP(dc, corners, 2);
    *rect = RECT{std::min(corners[0].x, corners[1].x), std::min(corners[0].y, corners[1].y),
                 std::max(corners[0].x, corners[1].x), std::max(corners[0].y, corners[1].y)};
    return device.isEmpty() ? NULLREGION : SIMPLEREGION;
}

// =============================================================================================
// Qt side

namespace corvane::gdi {

// Opens painting on a widget, so that DCs made for it meanwhile draw through one painter. A nested
// scope on the same widget raises the depth and keeps the first scope's painter; its own argument
// is not used.
PaintScope::PaintScope(QWidget* widget, QPainter* painter) : widget_(widget) {
    if (PaintingWidget* p = PaintingOf(widget)) {
        ++p->depth;
    } else {
        Painting().push_back(PaintingWidget{widget, painter, nullptr, 1});
    }
    if (HWND hwnd = corvane::win::HandleOfWidget(widget)) {
        DropOpaqueOverlayShapes(hwnd);
    }
}

// Deletes the scope's DC first, while the widget's entry and painter still exist. The outermost
// scope then erases the entry, which ends a painter made by PainterOf.
PaintScope::~PaintScope() {
    if (dc_) {
        DeleteDC(dc_);
    }
    auto& painting = Painting();
    for (auto it = painting.begin(); it != painting.end(); ++it) {
        if (it->widget == widget_ && --it->depth == 0) {
            painting.erase(it);
            break;
        }
    }
}

// Made on the first request and then reused. The scope owns it and deletes it, so callers should
// not release it.
HDC PaintScope::dc() {
    if (!dc_) {
        dc_ = NewDc(Target::kWidget, corvane::win::HandleOfWidget(widget_), widget_);
    }
    return dc_;
}

}  // namespace corvane::gdi
