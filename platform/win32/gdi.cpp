/*
 * Carries out GDI calls with Qt. Pens, brushes, fonts, bitmaps and palettes live in one table and
 * device contexts in another, both reached through numeric handles. A drawing call looks up its
 * context, turns logical coordinates and the selected objects into a Shape in device pixels, and
 * passes it to Emit, which sends it to a widget's painter, the window overlay or a memory bitmap.
 * PaintScope marks a widget as being painted; contexts made for its window meanwhile share that
 * scope's painter, others go to the overlay. Selection counts tie the two tables together.
 */
#include "platform/win32/gdi.h"

#include <QFontDatabase>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QImage>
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

#include "platform/win32/codepage.h"
#include "platform/win32/gdi_overlay.h"
#include "platform/win32/internal/gdi_shape.h"
#include "platform/win32/resources.h"
#include "platform/win32/text_layout.h"
#include "platform/win32/window_api.h"

using corvane::gdi::Shape;
using corvane::gdi::ShapeKind;

namespace {

// Logical pixels per inch of every device context, fixed so that metrics do not depend on
// the screen the tests run on.
constexpr int kDpi = 96;

// ---------------------------------------------------------------------------------------------
// GDI objects

enum class ObjType { kPen, kBrush, kFont, kBitmap, kPalette };

// One record serves all kinds of object and `type` tells which fields count. FindOf turns away a
// handle of the wrong kind, so its callers can read the matching fields directly.
struct GdiObject {
    ObjType type;
    // Marks objects the layer keeps for itself; DeleteObject refuses them whatever their count.
    bool stock = false;
    // Changed through Select and ReleaseSelections. A slot overwritten without them would leave
    // the count wrong, and DeleteObject decides by it.
    int selected = 0;  // device contexts holding it
    LOGPEN pen{};
    LOGBRUSH brush{};
    QImage pattern;  // pattern brushes
    LOGFONT font{};
    // Worked out from `font` when the object is made, so drawing does not map the face name again.
    QFont qfont;
    QImage image;  // bitmaps
    bool monochrome = false;
};

// Owns the objects. The map holds unique_ptr, so a GdiObject pointer stays good while others are
// added, until its own entry is erased.
struct ObjectTable {
    std::map<uintptr_t, std::unique_ptr<GdiObject>> objects;
    // Only grows, so a handle is not given out twice and a stale one finds nothing.
    uintptr_t next = 0x10000;
    std::map<int, uintptr_t> stock;
};

ObjectTable& Objects() {
    static ObjectTable table;
    return table;
}

// The handle is only a key and is not dereferenced. Null, deleted and unknown handles all give
// nullptr, which callers treat as failure.
GdiObject* Find(const void* handle) {
    auto& table = Objects().objects;
    auto it = table.find(reinterpret_cast<uintptr_t>(handle));
    return it == table.end() ? nullptr : it->second.get();
}

GdiObject* FindOf(const void* handle, ObjType type) {
    GdiObject* object = Find(handle);
    return object && object->type == type ? object : nullptr;
}

// Takes ownership and returns the next key as the handle: 0x10000, 0x10004 and so on.
void* Add(std::unique_ptr<GdiObject> object) {
    ObjectTable& table = Objects();
    const uintptr_t id = table.next;
    table.next += 4;
    table.objects[id] = std::move(object);
    return reinterpret_cast<void*>(id);
}

// The fill is needed because a new QImage has undefined pixels. Format_RGB32 gives one uint32_t
// per pixel, which the scan line loops in CreateBitmap and StretchBlt rely on.
QImage NewBitmapImage(int width, int height) {
    QImage image(std::max(width, 1), std::max(height, 1), QImage::Format_RGB32);
    image.fill(Qt::black);
    return image;
}

// ---------------------------------------------------------------------------------------------
// Device contexts

enum class Target { kWidget, kOverlay, kMemory, kInfo };

// A plain value, so SaveDC can copy it whole. Handles in the live state are counted in
// GdiObject::selected; those in a saved copy are not.
struct DcState {
    HGDIOBJ pen = nullptr;
    HGDIOBJ brush = nullptr;
    HGDIOBJ font = nullptr;
    HGDIOBJ bitmap = nullptr;
    COLORREF textColor = RGB(0, 0, 0);
    COLORREF bkColor = RGB(255, 255, 255);
    int bkMode = OPAQUE;
    int rop2 = R2_COPYPEN;
    UINT textAlign = TA_LEFT | TA_TOP;
    int mapMode = MM_TEXT;
    POINT windowOrg{0, 0};
    POINT viewportOrg{0, 0};
    // Kept in logical coordinates and converted when a line is drawn, so a change of origin in
    // between moves the starting point too.
    POINT current{0, 0};
    // No value means unclipped. IntersectClipRect converts on entry, so later changes of origin or
    // mapping mode leave the clip where it was.
    std::optional<QRect> clip;  // device coordinates
};

struct DeviceContext {
    Target target = Target::kInfo;
    HWND hwnd = nullptr;
    // A QPointer, so a context that outlives its widget yields null in Emit and the shape is
    // dropped.
    QPointer<QWidget> widget;         // kWidget: the widget being painted
    HGDIOBJ defaultBitmap = nullptr;  // kMemory: the 1x1 bitmap it was made with
    DcState state;
    // The SaveDC stack; the entry at index 0 is level 1.
    std::vector<DcState> saved;
};

struct DcTable {
    std::map<uintptr_t, std::unique_ptr<DeviceContext>> dcs;
    uintptr_t next = 0x20000;
};

DcTable& Dcs() {
    static DcTable table;
    return table;
}

DeviceContext* FindDc(HDC dc) {
    auto& table = Dcs().dcs;
    auto it = table.find(reinterpret_cast<uintptr_t>(dc));
    return it == table.end() ? nullptr : it->second.get();
}

// Widgets inside a paint event, with the painter all their DCs share.
struct PaintingWidget {
    QWidget* widget;
    // May start as null; PainterOf then makes one at the first draw, so a scope in which nothing
    // is drawn opens no painter.
    QPainter* painter;
    // Set only when PainterOf made the painter; one that was passed in stays the caller's.
    std::unique_ptr<QPainter> owned;
    // Number of open PaintScopes for this widget; the entry goes when it falls to zero.
    int depth;
};

std::vector<PaintingWidget>& Painting() {
    static std::vector<PaintingWidget> painting;
    return painting;
}

// The pointer leads into a vector, so use it at once: opening or closing a PaintScope can move the
// entries.
PaintingWidget* PaintingOf(const QWidget* widget) {
    for (PaintingWidget& p : Painting()) {
        if (p.widget == widget) {
            return &p;
        }
    }
    return nullptr;
}

// Null if the painter could not begin or has been ended; Emit then drops the shape.
QPainter* PainterOf(PaintingWidget& p) {
    if (!p.painter) {
        p.owned = std::make_unique<QPainter>(p.widget);
        p.painter = p.owned.get();
    }
    return p.painter->isActive() ? p.painter : nullptr;
}

// The one place where a slot changes hands: the old object's count goes down and the new one's up.
// Selecting the same object again leaves its count as it was. A null or unknown handle is stored
// without being counted.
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

// Starts with the default pen, brush and font selected through Select, so that their counts are
// right from the beginning. No bitmap is selected here; CreateCompatibleDC adds one for memory
// contexts.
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

// Has to run before a context is erased, or its objects would stay counted as selected and
// DeleteObject would refuse them from then on.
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

// Picks where drawing will land. A null window gives the overlay without a window, a dead handle
// gives no context, a window whose client widget is inside a PaintScope draws on that widget, and
// any other window goes to the overlay. The choice is made once, when the context is created.
HDC DcForWindow(HWND hWnd) {
    if (!hWnd) {
        return NewDc(Target::kOverlay, nullptr, nullptr);
    }
    if (!IsWindow(hWnd)) {
        return nullptr;
    }
    QWidget* client = corvane::gdi::ClientWidgetOf(hWnd);
    if (client && PaintingOf(client)) {
        return NewDc(Target::kWidget, hWnd, client);
    }
    return NewDc(Target::kOverlay, hWnd, client);
}

// ---------------------------------------------------------------------------------------------
// Coordinates

QTransform TransformOf(const DcState& s) {
    // Pixels per logical unit. In MM_LOMETRIC a unit is 0.1 mm and 254 units make an inch, so 254
    // units become 96 pixels. The metric and English modes have y growing upwards, hence the
    // negative sy.
    double sx = 1.0;
    double sy = 1.0;
    switch (s.mapMode) {
        case MM_LOMETRIC:
            sx = kDpi / 254.0;
            sy = -sx;
            break;
        case MM_HIMETRIC:
            sx = kDpi / 2540.0;
            sy = -sx;
            break;
        case MM_LOENGLISH:
            sx = kDpi / 100.0;
            sy = -sx;
            break;
        case MM_HIENGLISH:
            sx = kDpi / 1000.0;
            sy = -sx;
            break;
        case MM_TWIPS:
            sx = kDpi / 1440.0;
            sy = -sx;
            break;
        default:
            break;
    }
    // Qt applies the last call to a point first: subtract the window origin, scale, then add the
    // viewport origin. In another order the viewport origin would be scaled as well.
    QTransform t;
    t.translate(s.viewportOrg.x, s.viewportOrg.y);
    t.scale(sx, sy);
    t.translate(-s.windowOrg.x, -s.windowOrg.y);
    return t;
}

QPoint ToDevice(const DcState& s, int x, int y) {
    return TransformOf(s).map(QPoint(x, y));
}

// A logical rectangle (right and bottom outside) as a device QRect.
QRect ToDevice(const DcState& s, int left, int top, int right, int bottom) {
    // Maps both corners and sorts them, since a mode with y upwards swaps top and bottom.
    // QRect(QPoint, QPoint) includes its second corner, hence the -1: (0, 0, 10, 5) in MM_TEXT
    // becomes corners (0, 0) and (9, 4), which is 10 by 5 pixels.
    const QPoint a = ToDevice(s, left, top);
    const QPoint b = ToDevice(s, right, bottom);
    return QRect(QPoint(std::min(a.x(), b.x()), std::min(a.y(), b.y())),
                 QPoint(std::max(a.x(), b.x()) - 1, std::max(a.y(), b.y()) - 1));
}

QRect ToDevice(const DcState& s, const RECT& r) {
    return ToDevice(s, r.left, r.top, r.right, r.bottom);
}

// sx and sy have the same size in each mapping mode handled here, so one factor serves both widths
// and heights.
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
    // A width of 0 still gives a one-pixel pen, as in GDI. In MM_HIMETRIC a width of 100 is 100 *
    // 96 / 2540 = 3.78, so 4 pixels.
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
    // These drawing modes do not use the pen's own colour, so it is replaced here; style and width
    // stay.
    if (dc.state.rop2 == R2_BLACK) {
        q.setColor(Qt::black);
    } else if (dc.state.rop2 == R2_WHITE) {
        q.setColor(Qt::white);
    } else if (dc.state.rop2 == R2_NOT) {
        q.setColor(Qt::white);
    }
    return q;
}

// A missing brush and a null brush both mean no filling, so shapes drawn with NULL_BRUSH keep only
// their outline.
QBrush BrushOf(const GdiObject* brush, COLORREF bkColor) {
    if (!brush || brush->brush.lbStyle == BS_NULL) {
        return QBrush(Qt::NoBrush);
    }
    if (brush->brush.lbStyle == BS_PATTERN && !brush->pattern.isNull()) {
        return QBrush(brush->pattern);
    }
    if (brush->brush.lbStyle == BS_HATCHED) {
        static const Qt::BrushStyle kHatch[] = {Qt::HorPattern,   Qt::VerPattern,
                                                Qt::FDiagPattern, Qt::BDiagPattern,
                                                Qt::CrossPattern, Qt::DiagCrossPattern};
        // lbHatch indexes the table directly; the cap sends larger values to the last entry
        // instead of past its end.
        const size_t h = std::min<size_t>(brush->brush.lbHatch, 5);
        (void)bkColor;
        return QBrush(corvane::gdi::ColorOf(brush->brush.lbColor), kHatch[h]);
    }
    return QBrush(corvane::gdi::ColorOf(brush->brush.lbColor));
}

QBrush BrushOf(const DeviceContext& dc) {
    return BrushOf(FindOf(dc.state.brush, ObjType::kBrush), dc.state.bkColor);
}

// Falls back to the default GUI font if the selected font cannot be found.
QFont FontOfDc(const DeviceContext& dc) {
    const GdiObject* font = FindOf(dc.state.font, ObjType::kFont);
    QFont q = font ? font->qfont : corvane::gdi::FontOf(corvane::gdi::DefaultGuiFont());
    // The stored font has its size in logical units. In MM_TWIPS a size of 240 is 240 * 96 / 1440
    // = 16 pixels; the lower limit of 1 keeps tiny results valid for Qt.
    if (dc.state.mapMode != MM_TEXT) {
        q.setPixelSize(
            std::max(1, static_cast<int>(std::lround(q.pixelSize() * ScaleOf(dc.state)))));
    }
    return q;
}

// ---------------------------------------------------------------------------------------------
// Emitting shapes

QImage* TargetImage(const DeviceContext& dc, bool* mono) {
    // Returns the bitmap's own image, so drawing on it changes the bitmap. Without a bitmap the
    // result is null and *mono is left alone, so callers set it beforehand.
    GdiObject* bitmap = FindOf(dc.state.bitmap, ObjType::kBitmap);
    if (!bitmap) {
        return nullptr;
    }
    *mono = bitmap->monochrome;
    return &bitmap->image;
}

// All drawing ends here, with the shape already in device coordinates. The target was fixed when
// the context was created, so the same drawing call works for windows and bitmaps.
void Emit(DeviceContext& dc, Shape shape) {
    // A shape may bring its own clip, as text does; it is then cut down to the part that lies
    // inside the context's clip as well.
    if (dc.state.clip) {
        shape.clip = shape.clip.isNull() ? *dc.state.clip : shape.clip.intersected(*dc.state.clip);
    }
    switch (dc.target) {
        case Target::kInfo:
            return;
        case Target::kOverlay:
            corvane::gdi::AddOverlayShape(dc.hwnd, shape);
            return;
        case Target::kWidget: {
            // Looked up again for each shape, because the PaintScope may have closed since the
            // context was made; drawing after that has no effect.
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

// Common start for outlined shapes. The caller adds geometry and, for closed shapes, a brush.
Shape PenShape(DeviceContext& dc, ShapeKind kind) {
    Shape s;
    s.kind = kind;
    s.pen = PenOf(dc);
    s.rop2 = dc.state.rop2;
    return s;
}

// ---------------------------------------------------------------------------------------------
// Text

QString ToQ(std::string_view text) {
    // Text arrives as Windows-1252 bytes; measuring goes through the same conversion, so widths
    // belong to the characters and not to the raw bytes.
    return QStringFromCp1252(text);
}

int Advance(const QFontMetrics& m, std::string_view text) {
    return m.horizontalAdvance(ToQ(text));
}

// A negative length means zero-terminated. Null text gives an empty view whatever the length, so
// callers can loop over it or measure it without a check.
std::string_view TextOf(LPCSTR text, int length) {
    if (!text) {
        return {};
    }
    return length < 0 ? std::string_view(text)
                      : std::string_view(text, static_cast<size_t>(length));
}

}  // namespace

// =============================================================================================
// Colours and objects

COLORREF GetSysColor(int index) {
    // A fixed classic palette, so colours do not follow the desktop theme. An unknown index gives
    // 0, which is also black.
    switch (index) {
        case COLOR_SCROLLBAR:
            return RGB(192, 192, 192);
        case COLOR_BACKGROUND:
            return RGB(0, 128, 128);
        case COLOR_ACTIVECAPTION:
            return RGB(0, 0, 128);
        case COLOR_INACTIVECAPTION:
            return RGB(128, 128, 128);
        case COLOR_MENU:
            return RGB(192, 192, 192);
        case COLOR_WINDOW:
            return RGB(255, 255, 255);
        case COLOR_WINDOWFRAME:
            return RGB(0, 0, 0);
        case COLOR_MENUTEXT:
            return RGB(0, 0, 0);
        case COLOR_WINDOWTEXT:
            return RGB(0, 0, 0);
        case COLOR_CAPTIONTEXT:
            return RGB(255, 255, 255);
        case COLOR_ACTIVEBORDER:
            return RGB(192, 192, 192);
        case COLOR_INACTIVEBORDER:
            return RGB(192, 192, 192);
        case COLOR_APPWORKSPACE:
            return RGB(128, 128, 128);
        case COLOR_HIGHLIGHT:
            return RGB(0, 0, 128);
        case COLOR_HIGHLIGHTTEXT:
            return RGB(255, 255, 255);
        case COLOR_BTNFACE:
            return RGB(192, 192, 192);
        case COLOR_BTNSHADOW:
            return RGB(128, 128, 128);
        case COLOR_GRAYTEXT:
            return RGB(128, 128, 128);
        case COLOR_BTNTEXT:
            return RGB(0, 0, 0);
        case COLOR_INACTIVECAPTIONTEXT:
            return RGB(192, 192, 192);
        case COLOR_BTNHIGHLIGHT:
            return RGB(255, 255, 255);
        case COLOR_3DDKSHADOW:
            return RGB(0, 0, 0);
        case COLOR_3DLIGHT:
            return RGB(223, 223, 223);
        case COLOR_INFOTEXT:
            return RGB(0, 0, 0);
        case COLOR_INFOBK:
            return RGB(255, 255, 225);
        case COLOR_HOTLIGHT:
            return RGB(0, 0, 255);
        default:
            return 0;
    }
}

// One brush per index, made on first use and kept. Marking it stock makes DeleteObject refuse it,
// so the cached handle stays valid for later callers.
HBRUSH GetSysColorBrush(int index) {
    static std::map<int, HBRUSH> brushes;
    auto it = brushes.find(index);
    if (it != brushes.end()) {
        return it->second;
    }
    HBRUSH brush = CreateSolidBrush(GetSysColor(index));
    if (GdiObject* o = Find(brush)) {
        o->stock = true;
    }
    brushes[index] = brush;
    return brush;
}

// Creates a stock object on first request and remembers its handle, so repeated calls return the
// same one. An unknown number returns nullptr and is not remembered.
HGDIOBJ GetStockObject(int object) {
    ObjectTable& table = Objects();
    auto it = table.stock.find(object);
    if (it != table.stock.end()) {
        return reinterpret_cast<HGDIOBJ>(it->second);
    }
    HGDIOBJ handle = nullptr;
    switch (object) {
        case WHITE_BRUSH:
            handle = CreateSolidBrush(RGB(255, 255, 255));
            break;
        case LTGRAY_BRUSH:
            handle = CreateSolidBrush(RGB(192, 192, 192));
            break;
        case GRAY_BRUSH:
            handle = CreateSolidBrush(RGB(128, 128, 128));
            break;
        case DKGRAY_BRUSH:
            handle = CreateSolidBrush(RGB(64, 64, 64));
            break;
        case BLACK_BRUSH:
            handle = CreateSolidBrush(RGB(0, 0, 0));
            break;
        case NULL_BRUSH: {
            LOGBRUSH lb{BS_NULL, 0, 0};
            handle = CreateBrushIndirect(&lb);
            break;
        }
        case WHITE_PEN:
            handle = CreatePen(PS_SOLID, 1, RGB(255, 255, 255));
            break;
        case BLACK_PEN:
            handle = CreatePen(PS_SOLID, 1, RGB(0, 0, 0));
            break;
        case NULL_PEN:
            handle = CreatePen(PS_NULL, 1, 0);
            break;
        case OEM_FIXED_FONT:
        case ANSI_FIXED_FONT:
        case SYSTEM_FIXED_FONT: {
            LOGFONT lf{};
            // A negative height is the character height in pixels, which FontFromLogFont uses as
            // it is.
            lf.lfHeight = -13;
            lf.lfWeight = FW_NORMAL;
            lf.lfPitchAndFamily = FIXED_PITCH | FF_MODERN;
            std::strcpy(lf.lfFaceName, "Courier New");
            handle = CreateFontIndirect(&lf);
            break;
        }
        case SYSTEM_FONT:
        case DEVICE_DEFAULT_FONT: {
            LOGFONT lf{};
            lf.lfHeight = -13;
            lf.lfWeight = FW_BOLD;
            std::strcpy(lf.lfFaceName, "System");
            handle = CreateFontIndirect(&lf);
            break;
        }
        case ANSI_VAR_FONT:
        case DEFAULT_GUI_FONT: {
            LOGFONT lf{};
            // 8 * 96 / 72 = 10.67, rounded to 11.
            lf.lfHeight = -11;  // 8 points at 96 dpi
            lf.lfWeight = FW_NORMAL;
            std::strcpy(lf.lfFaceName, "MS Sans Serif");
            handle = CreateFontIndirect(&lf);
            break;
        }
        case DEFAULT_PALETTE: {
            auto palette = std::make_unique<GdiObject>();
            palette->type = ObjType::kPalette;
            handle = Add(std::move(palette));
            break;
        }
        default:
            return nullptr;
    }
    // Set after creation because the Create functions make ordinary objects, which a program could
    // delete.
    if (GdiObject* o = Find(handle)) {
        o->stock = true;
    }
    table.stock[object] = reinterpret_cast<uintptr_t>(handle);
    return handle;
}

// Refuses unknown, stock and still selected objects. A program therefore has to select the
// previous object back, or delete the context, before it deletes its own.
BOOL DeleteObject(HGDIOBJ object) {
    GdiObject* o = Find(object);
    if (!o || o->stock) {
        return FALSE;
    }
    if (o->selected > 0) {
        // Deleting an object still selected into a DC fails on Windows; the handle stays.
        return FALSE;
    }
    Objects().objects.erase(reinterpret_cast<uintptr_t>(object));
    return TRUE;
}

int GetObject(HGDIOBJ object, int size, LPVOID buffer) {
    const GdiObject* o = Find(object);
    if (!o) {
        return 0;
    }
    // With no buffer it returns the size needed. Otherwise it copies at most `size` bytes, so a
    // caller with a smaller structure gets the leading part.
    auto copy = [&](const void* data, int n) {
        if (!buffer) {
            return n;
        }
        const int count = std::min(n, size);
        std::memcpy(buffer, data, static_cast<size_t>(std::max(count, 0)));
        return count;
    };
    switch (o->type) {
        case ObjType::kPen:
            return copy(&o->pen, sizeof(LOGPEN));
        case ObjType::kBrush:
            return copy(&o->brush, sizeof(LOGBRUSH));
        case ObjType::kFont:
            return copy(&o->font, sizeof(LOGFONT));
        case ObjType::kBitmap: {
            BITMAP bm{};
            bm.bmType = 0;
            bm.bmWidth = o->image.width();
            bm.bmHeight = o->image.height();
            bm.bmPlanes = 1;
            bm.bmBitsPixel = o->monochrome ? 1 : 32;
            // Monochrome rows are padded to 16 bits: a width of 17 needs two words, so 4 bytes.
            // Colour rows take 4 bytes per pixel.
            bm.bmWidthBytes = o->monochrome ? ((bm.bmWidth + 15) / 16) * 2 : bm.bmWidth * 4;
            return copy(&bm, sizeof(BITMAP));
        }
        case ObjType::kPalette: {
            // For a palette GDI reports the number of entries as a WORD, not a structure.
            const WORD entries = 256;
            return copy(&entries, sizeof entries);
        }
    }
    return 0;
}

DWORD GetObjectType(HGDIOBJ object) {
    // Contexts have their own table, so this one is asked before the objects.
    if (const DeviceContext* dc = FindDc(static_cast<HDC>(object))) {
        return dc->target == Target::kMemory ? OBJ_MEMDC : OBJ_DC;
    }
    const GdiObject* o = Find(object);
    if (!o) {
        return 0;
    }
    switch (o->type) {
        case ObjType::kPen:
            return OBJ_PEN;
        case ObjType::kBrush:
            return OBJ_BRUSH;
        case ObjType::kFont:
            return OBJ_FONT;
        case ObjType::kBitmap:
            return OBJ_BITMAP;
        case ObjType::kPalette:
            return OBJ_PAL;
    }
    return 0;
}

HPEN CreatePenIndirect(const LOGPEN* pen) {
    if (!pen) {
        return nullptr;
    }
    auto o = std::make_unique<GdiObject>();
    o->type = ObjType::kPen;
    o->pen = *pen;
    return static_cast<HPEN>(Add(std::move(o)));
}

HPEN CreatePen(int style, int width, COLORREF color) {
    // LOGPEN holds the width in the x of a POINT; y is not used.
    LOGPEN lp{static_cast<UINT>(style), POINT{width, 0}, color};
    return CreatePenIndirect(&lp);
}

HBRUSH CreateBrushIndirect(const LOGBRUSH* brush) {
    if (!brush) {
        return nullptr;
    }
    auto o = std::make_unique<GdiObject>();
    o->type = ObjType::kBrush;
    o->brush = *brush;
    // For a pattern brush lbHatch carries a bitmap handle instead of a hatch number.
    if (brush->lbStyle == BS_PATTERN) {
        const GdiObject* bitmap =
            FindOf(reinterpret_cast<HGDIOBJ>(brush->lbHatch), ObjType::kBitmap);
        if (!bitmap) {
            return nullptr;
        }
        // QImage copies on write, so the brush keeps this picture even if the bitmap is later
        // drawn on or deleted.
        o->pattern = bitmap->image;
    }
    return static_cast<HBRUSH>(Add(std::move(o)));
}

HBRUSH CreateSolidBrush(COLORREF color) {
    LOGBRUSH lb{BS_SOLID, color, 0};
    return CreateBrushIndirect(&lb);
}

HBRUSH CreateHatchBrush(int hatch, COLORREF color) {
    LOGBRUSH lb{BS_HATCHED, color, static_cast<ULONG_PTR>(hatch)};
    return CreateBrushIndirect(&lb);
}

HBRUSH CreatePatternBrush(HBITMAP bitmap) {
    LOGBRUSH lb{BS_PATTERN, 0, reinterpret_cast<ULONG_PTR>(bitmap)};
    return CreateBrushIndirect(&lb);
}

// The Qt font is chosen here once. The family found by MapFontFamily at this moment stays with the
// object for its whole life.
HFONT CreateFontIndirect(const LOGFONT* font) {
    if (!font) {
        return nullptr;
    }
    auto o = std::make_unique<GdiObject>();
    o->type = ObjType::kFont;
    o->font = *font;
    // The caller's name may fill the array without a terminating zero; later code reads it as a C
    // string.
    o->font.lfFaceName[LF_FACESIZE - 1] = 0;
    o->qfont = corvane::gdi::FontFromLogFont(o->font);
    return static_cast<HFONT>(Add(std::move(o)));
}

HFONT CreateFont(int height, int width, int escapement, int orientation, int weight, DWORD italic,
                 DWORD underline, DWORD strikeOut, DWORD charSet, DWORD outPrecision,
                 DWORD clipPrecision, DWORD quality, DWORD pitchAndFamily, LPCSTR faceName) {
    LOGFONT lf{};
    lf.lfHeight = height;
    lf.lfWidth = width;
    lf.lfEscapement = escapement;
    lf.lfOrientation = orientation;
    lf.lfWeight = weight;
    lf.lfItalic = static_cast<BYTE>(italic);
    lf.lfUnderline = static_cast<BYTE>(underline);
    lf.lfStrikeOut = static_cast<BYTE>(strikeOut);
    lf.lfCharSet = static_cast<BYTE>(charSet);
    lf.lfOutPrecision = static_cast<BYTE>(outPrecision);
    lf.lfClipPrecision = static_cast<BYTE>(clipPrecision);
    lf.lfQuality = static_cast<BYTE>(quality);
    lf.lfPitchAndFamily = static_cast<BYTE>(pitchAndFamily);
    if (faceName) {
        // strncpy may leave out the terminator, but lf starts zeroed and one byte less is copied,
        // so the last byte stays 0.
        std::strncpy(lf.lfFaceName, faceName, LF_FACESIZE - 1);
    }
    return CreateFontIndirect(&lf);
}

HBITMAP CreateBitmap(int width, int height, UINT planes, UINT bitsPerPixel, const void* bits) {
    // Refuses empty and very large sizes, so the stride and size sums below stay within range.
    if (width <= 0 || height <= 0 || width > 32767 || height > 32767) {
        return nullptr;
    }
    auto o = std::make_unique<GdiObject>();
    o->type = ObjType::kBitmap;
    // Monochrome bitmaps are stored at 32 bits too, holding just black and white; the flag is what
    // makes blits and drawing treat them differently.
    o->monochrome = planes * bitsPerPixel == 1;
    o->image = NewBitmapImage(width, height);
    if (bits) {
        const auto* bytes = static_cast<const uint8_t*>(bits);
        if (o->monochrome) {
            const int stride = ((width + 15) / 16) * 2;
            for (int y = 0; y < height; ++y) {
                auto* line = reinterpret_cast<uint32_t*>(o->image.scanLine(y));
                for (int x = 0; x < width; ++x) {
                    // The leftmost pixel is the top bit of a byte: x = 10 is in byte 1, shifted
                    // right by 7 - 2 = 5.
                    const bool set = (bytes[y * stride + x / 8] >> (7 - x % 8)) & 1;
                    line[x] = set ? 0xFFFFFFFFu : 0xFF000000u;
                }
            }
        } else if (bitsPerPixel == 32) {
            for (int y = 0; y < height; ++y) {
                auto* line = reinterpret_cast<uint32_t*>(o->image.scanLine(y));
                // The size_t cast comes first so that the offset is computed in the wide type.
                std::memcpy(line, bytes + static_cast<size_t>(y) * width * 4,
                            static_cast<size_t>(width) * 4);
                for (int x = 0; x < width; ++x) {
                    // Format_RGB32 expects 0xFF in the top byte, while GDI sources often leave it
                    // 0.
                    line[x] |= 0xFF000000u;
                }
            }
        }
    }
    return static_cast<HBITMAP>(Add(std::move(o)));
}

// Follows the bitmap selected in a memory context. A fresh one holds a monochrome 1x1 bitmap, so
// asking it gives a monochrome result; for a colour bitmap pass the window's context.
HBITMAP CreateCompatibleBitmap(HDC dc, int width, int height) {
    const DeviceContext* d = FindDc(dc);
    if (!d) {
        return nullptr;
    }
    bool mono = false;
    if (d->target == Target::kMemory) {
        const GdiObject* bitmap = FindOf(d->state.bitmap, ObjType::kBitmap);
        mono = !bitmap || bitmap->monochrome;
    }
    return CreateBitmap(width, height, 1, mono ? 1 : 32, nullptr);
}

// Only the type is kept. Drawing takes its colours straight from COLORREF values, so the entries
// play no part.
HPALETTE CreatePalette(const LOGPALETTE* palette) {
    if (!palette) {
        return nullptr;
    }
    auto o = std::make_unique<GdiObject>();
    o->type = ObjType::kPalette;
    return static_cast<HPALETTE>(Add(std::move(o)));
}

HPALETTE CreateHalftonePalette(HDC) {
    LOGPALETTE palette{0x300, 0, {}};
    return CreatePalette(&palette);
}

HPALETTE SelectPalette(HDC dc, HPALETTE palette, BOOL) {
    if (!FindDc(dc) || !FindOf(palette, ObjType::kPalette)) {
        return nullptr;
    }
    // Returns the default palette as the previous one, so code that selects it back afterwards has
    // a valid handle.
    return static_cast<HPALETTE>(GetStockObject(DEFAULT_PALETTE));
}

UINT RealizePalette(HDC dc) {
    // 0 entries were remapped, which is the answer for a known context.
    return FindDc(dc) ? 0 : static_cast<UINT>(GDI_ERROR);
}

HBITMAP LoadBitmap(HINSTANCE module, LPCSTR name) {
    // Resources are found by number, and 0 counts as no such name. The bytes are an encoded
    // picture that Qt decodes, and the result is a colour bitmap even if the picture is black and
    // white.
    const UINT id = corvane::res::IdFromName(name);
    corvane::res::ImageData data;
    if (id == 0 || !corvane::res::FindImage(corvane::res::ImageKind::kBitmap, id, &data, module)) {
        return nullptr;
    }
    QImage image;
    if (!image.loadFromData(data.encoded.data(), static_cast<int>(data.encoded.size()))) {
        return nullptr;
    }
    return corvane::gdi::BitmapFromImage(image);
}

// =============================================================================================
// Device contexts

HDC GetDC(HWND hWnd) {
    return DcForWindow(hWnd);
}

HDC GetWindowDC(HWND hWnd) {
    return DcForWindow(hWnd);
}

// The window is not needed; releasing and deleting are the same here, since each GetDC makes a new
// context.
int ReleaseDC(HWND, HDC dc) {
    return DeleteDC(dc);
}

// Inside a PaintScope for the window's client widget this yields a context on that widget,
// otherwise one on the overlay. The update rectangle is the whole client area. EndPaint has to
// follow, as it deletes the context.
HDC BeginPaint(HWND hWnd, LPPAINTSTRUCT paint) {
    HDC dc = DcForWindow(hWnd);
    if (paint) {
        std::memset(paint, 0, sizeof *paint);
        paint->hdc = dc;
        GetClientRect(hWnd, &paint->rcPaint);
    }
    return dc;
}

BOOL EndPaint(HWND hWnd, const PAINTSTRUCT* paint) {
    return paint ? ReleaseDC(hWnd, paint->hdc) : FALSE;
}

HDC CreateCompatibleDC(HDC dc) {
    // Null is allowed and stands for the screen; only a handle that is not a context is refused.
    if (dc && !FindDc(dc)) {
        return nullptr;
    }
    HDC mem = NewDc(Target::kMemory, nullptr, nullptr);
    // A new memory DC holds a 1x1 monochrome bitmap, as on Windows.
    DeviceContext* d = FindDc(mem);
    HBITMAP stockBitmap = CreateBitmap(1, 1, 1, 1, nullptr);
    // Stock, so that DeleteObject cannot remove it while the program holds it as the previous
    // bitmap. DeleteDC erases it from the table directly instead.
    Find(stockBitmap)->stock = true;
    d->defaultBitmap = stockBitmap;
    Select(*d, d->state.bitmap, stockBitmap);
    return mem;
}

// Also serves ReleaseDC. The handle of the context's own bitmap is copied first because erasing
// the entry destroys *d, and the selections are released while the state can still be read.
BOOL DeleteDC(HDC dc) {
    DeviceContext* d = FindDc(dc);
    if (!d) {
        return FALSE;
    }
    // The 1x1 bitmap made by CreateCompatibleDC goes with the DC.
    HGDIOBJ ownBitmap = d->defaultBitmap;
    ReleaseSelections(*d);
    Dcs().dcs.erase(reinterpret_cast<uintptr_t>(dc));
    if (ownBitmap) {
        Objects().objects.erase(reinterpret_cast<uintptr_t>(ownBitmap));
    }
    return TRUE;
}

// Returns the new depth, which is the level RestoreDC accepts: the first save is 1. 0 means
// failure.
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
    // Negative values count back from the newest save, positive ones name a level. With three
    // saves, -1 gives index 2 and 2 gives index 1.
    const int index = savedDC < 0 ? count + savedDC : savedDC - 1;
    if (index < 0 || index >= count) {
        return FALSE;
    }
    // Copied out before the resize below destroys the entry. That level and those saved after it
    // are gone afterwards.
    DcState restored = d->saved[static_cast<size_t>(index)];
    d->saved.resize(static_cast<size_t>(index));
    // The four slots go through Select before the whole state is overwritten; assigning alone
    // would leave the counts with the objects selected until now.
    Select(*d, d->state.pen, restored.pen);
    Select(*d, d->state.brush, restored.brush);
    Select(*d, d->state.font, restored.font);
    Select(*d, d->state.bitmap, restored.bitmap);
    d->state = restored;
    return TRUE;
}

// The object's type picks the slot, and the previous handle is returned so the caller can put it
// back. An unknown context or object gives nullptr and changes nothing.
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
            // A palette is not stored in the context; the default one stands in as the previous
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

// Defines a setter that stores a value and returns the one before it, which callers use to restore
// it. An unknown context gives `failure`. The value itself is not checked.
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
// The matching getter, with the same failure value as its setter.
#define CORVANE_DC_GETTER(Name, field, Type, failure) \
    Type Name(HDC dc) {                               \
        const DeviceContext* d = FindDc(dc);          \
        return d ? d->state.field : failure;          \
    }

// The failure value has to differ from a real result: CLR_INVALID for colours, GDI_ERROR for the
// alignment, where 0 is a valid setting, and 0 for modes.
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

// One body for both origins, chosen by a pointer to member. The old value is handed out before the
// new one is stored.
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

BOOL OffsetViewportOrgEx(HDC dc, int dx, int dy, LPPOINT previous) {
    const DeviceContext* d = FindDc(dc);
    if (!d) {
        return FALSE;
    }
    // Read first, as SetViewportOrgEx replaces it; the offset is in device pixels.
    const POINT o = d->state.viewportOrg;
    return SetViewportOrgEx(dc, o.x + dx, o.y + dy, previous);
}

BOOL DPtoLP(HDC dc, LPPOINT points, int count) {
    const DeviceContext* d = FindDc(dc);
    if (!d || !points) {
        return FALSE;
    }
    // Converts the points in place through the inverse mapping. In MM_LOMETRIC with both origins
    // at 0, the device point (96, 96) becomes (254, -254).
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

int GetDeviceCaps(HDC dc, int index) {
    const DeviceContext* d = FindDc(dc);
    if (!d) {
        return 0;
    }
    // Used when the context has neither a bitmap nor a client widget. For the others the bitmap's
    // or widget's size is the resolution, so it changes with the window.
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
            // Millimetres in whole numbers: 25.4 / 96 is written as 254 / 960. 1024 pixels give
            // 270.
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
            // -1 is GDI's answer for devices with more than 8 bits per pixel.
            return -1;
        case RASTERCAPS:
            return RC_BITBLT | RC_STRETCHBLT;
        default:
            return 0;
    }
}

int IntersectClipRect(HDC dc, int left, int top, int right, int bottom) {
    DeviceContext* d = FindDc(dc);
    if (!d) {
        return ERROR_REGION;
    }
    // The first call sets the clip and later ones can only shrink it; SelectClipRgn with null or
    // RestoreDC widens it again.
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
        d->state.clip.reset();
    }
    return SIMPLEREGION;
}

// The surface cut by the clip, given back in logical coordinates.
int GetClipBox(HDC dc, LPRECT rect) {
    const DeviceContext* d = FindDc(dc);
    if (!d || !rect) {
        return ERROR_REGION;
    }
    QRect device(0, 0, GetDeviceCaps(dc, HORZRES), GetDeviceCaps(dc, VERTRES));
    if (d->state.clip) {
        device = device.intersected(*d->state.clip);
    }
    // QRect::right() and bottom() lie inside the rectangle, so 1 is added for RECT, whose far
    // edges lie outside. The corners are sorted below because y may run upwards.
    POINT corners[2] = {{device.left(), device.top()}, {device.right() + 1, device.bottom() + 1}};
    DPtoLP(dc, corners, 2);
    *rect = RECT{std::min(corners[0].x, corners[1].x), std::min(corners[0].y, corners[1].y),
                 std::max(corners[0].x, corners[1].x), std::max(corners[0].y, corners[1].y)};
    return device.isEmpty() ? NULLREGION : SIMPLEREGION;
}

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
    // Only moves the position; nothing is drawn until LineTo.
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
    // From (0, 0) to (10, 3) the line runs mainly in x and ends at (9, 3). On equal distances x
    // decides.
    if (std::abs(delta.x()) >= std::abs(delta.y()) && delta.x() != 0) {
        to.rx() -= delta.x() > 0 ? 1 : -1;
    } else if (delta.y() != 0) {
        to.ry() -= delta.y() > 0 ? 1 : -1;
    }
    s.points = {from, to};
    // Moves to the requested point, not the shortened one, so consecutive LineTo calls join
    // without a gap.
    d->state.current = POINT{x, y};
    // Both ends fall on the same pixel, and leaving out the last point leaves nothing to draw.
    if (delta.isNull()) {
        return TRUE;
    }
    Emit(*d, std::move(s));
    return TRUE;
}

BOOL Polyline(HDC dc, const POINT* points, int count) {
    DeviceContext* d = FindDc(dc);
    // At least two points are needed. The current position is neither used nor changed.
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

// Common body of the outlined and filled boxes: outline from the selected pen, inside from the
// selected brush. The rectangle is sorted on conversion, so swapped corners draw the same box.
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

// Common body of FillRect and FrameRect. The brush comes as an argument, so the one selected in
// the context is neither used nor changed, and no pen is involved.
int BrushRect(HDC dc, const RECT* rect, HBRUSH brush, ShapeKind kind) {
    DeviceContext* d = FindDc(dc);
    const GdiObject* b = FindOf(brush, ObjType::kBrush);
    if (!d || !rect || !b) {
        return FALSE;
    }
    Shape s;
    s.kind = kind;
    s.rect = ToDevice(d->state, *rect);
    s.brush = BrushOf(b, d->state.bkColor);
    // Zero width or height counts as success with nothing to draw. Swapped edges are not empty,
    // since ToDevice sorts them.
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
    // Needs neither pen nor brush. Inverting the same rectangle twice brings the old pixels back.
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
        // Bits 0x3 stand for an outer ring and 0xC for an inner one. EDGE_RAISED has both, so with
        // all four sides set (0, 0, 20, 20) shrinks to (2, 2, 18, 18), the room left for the
        // content.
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
    // Works on the copy `r`, so the caller's rectangle stays as it was. BF_ADJUST leaves `r` as
    // the area inside the edge, where the mark goes.
    DrawEdge(dc, &r, pushed ? EDGE_SUNKEN : EDGE_RAISED, BF_RECT | BF_MIDDLE | BF_ADJUST);
    if (type == DFC_BUTTON && (state & DFCS_CHECKED)) {
        Shape mark;
        mark.kind = ShapeKind::kFill;
        // Two more units on each side: a 20 by 20 box has its inside at 2 to 18 and its mark at 4
        // to 16.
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
    // Returns the colour asked for, also if the pixel falls outside the clip or surface.
    return color;
}

COLORREF GetPixel(HDC dc, int x, int y) {
    const DeviceContext* d = FindDc(dc);
    bool mono = false;
    // Only memory contexts have pixels that can be read here; a window's context gives
    // CLR_INVALID, and so does a point outside the bitmap.
    const QImage* image = d && d->target == Target::kMemory ? TargetImage(*d, &mono) : nullptr;
    if (!image) {
        return CLR_INVALID;
    }
    const QPoint p = ToDevice(d->state, x, y);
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
    // DSTINVERT depends on the destination alone, so it becomes a plain inversion; the other codes
    // travel with the brush to the renderer.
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

BOOL StretchBlt(HDC dest, int x, int y, int width, int height, HDC src, int srcX, int srcY,
                int srcWidth, int srcHeight, DWORD rop) {
    DeviceContext* d = FindDc(dest);
    if (!d) {
        return FALSE;
    }
    // Bits 16 to 23 of the code hold the result for each mix of pattern, source and destination.
    // The source matters if entries two bits apart differ: SRCCOPY (0xCC) leaves 0x33, PATCOPY
    // (0xF0) leaves 0 and goes to PatBlt, so `src` may then be null.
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
    // Each rectangle goes through its own context's mapping, so the pixel sizes can differ even
    // for BitBlt.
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
        // Copies the wanted piece of the source. The painter lives in its own block so that it has
        // finished before the pixels of `part` are edited directly.
        QPainter painter(&part);
        painter.setCompositionMode(QPainter::CompositionMode_Source);
        painter.drawImage(QPoint(0, 0), *srcImage, from);
    }
    bool destMono = false;
    if (d->target == Target::kMemory) {
        TargetImage(*d, &destMono);
    }
    // Compared and stored without the top byte, which is put back when a pixel is written.
    const uint32_t text = corvane::gdi::ColorOf(d->state.textColor).rgb() & 0xFFFFFF;
    const uint32_t back = corvane::gdi::ColorOf(d->state.bkColor).rgb() & 0xFFFFFF;
    const uint32_t srcBack = corvane::gdi::ColorOf(s->state.bkColor).rgb() & 0xFFFFFF;
    // Only mixed pairs are converted; two colour or two monochrome surfaces copy as they are. With
    // black text on a white background, a monochrome mask therefore arrives unchanged on a colour
    // surface, which the usual masked blits depend on.
    if (srcMono != destMono) {
        for (int row = 0; row < part.height(); ++row) {
            auto* line = reinterpret_cast<uint32_t*>(part.scanLine(row));
            for (int col = 0; col < part.width(); ++col) {
                const uint32_t v = line[col] & 0xFFFFFF;
                uint32_t out = 0;
                if (srcMono) {
                    out = v == 0xFFFFFF ? back : text;
                } else {
                    out = v == srcBack ? 0xFFFFFF : 0;
                }
                line[col] = 0xFF000000u | out;
            }
        }
    }
    if (part.size() != to.size()) {
        // Done after the conversion and without smoothing, so no blended colours appear and masks
        // stay strictly two-coloured.
        part = part.scaled(to.size(), Qt::IgnoreAspectRatio, Qt::FastTransformation);
    }
    Shape shape;
    shape.kind = ShapeKind::kImage;
    shape.rect = to;
    shape.image = part;
    shape.rop = rop;
    shape.brush = BrushOf(*d);
    Emit(*d, std::move(shape));
    return TRUE;
}

// A stretch with equal logical sizes, so all the rules for sources and codes are those of
// StretchBlt.
BOOL BitBlt(HDC dest, int x, int y, int width, int height, HDC src, int srcX, int srcY, DWORD rop) {
    return StretchBlt(dest, x, y, width, height, src, srcX, srcY, width, height, rop);
}

// =============================================================================================
// Text

BOOL ExtTextOut(HDC dc, int x, int y, UINT options, const RECT* rect, LPCSTR text, UINT length,
                const INT* dx) {
    DeviceContext* d = FindDc(dc);
    if (!d) {
        return FALSE;
    }
    (void)dx;
    const std::string_view bytes = TextOf(text, static_cast<int>(length));
    const QFont font = FontOfDc(*d);
    const QFontMetrics m(font);
    const int width = Advance(m, bytes);
    const UINT align = d->state.textAlign;
    POINT origin{x, y};
    // With TA_UPDATECP the x and y arguments are ignored and text starts at the current position.
    if (align & TA_UPDATECP) {
        origin = d->state.current;
    }
    QPoint p = ToDevice(d->state, origin.x, origin.y);
    // TA_CENTER contains the TA_RIGHT bit, so it has to be tested first and as a whole; a plain
    // bit test would take centred text for right-aligned.
    if ((align & TA_CENTER) == TA_CENTER) {
        p.rx() -= width / 2;
    } else if (align & TA_RIGHT) {
        p.rx() -= width;
    }
    int baseline = p.y() + m.ascent();
    // The same holds for TA_BASELINE, which contains TA_BOTTOM. With ascent 12, descent 3 and y =
    // 20, the baseline is 32 for top, 20 for baseline and 17 for bottom alignment.
    if ((align & TA_BASELINE) == TA_BASELINE) {
        baseline = p.y();
    } else if (align & TA_BOTTOM) {
        baseline = p.y() - m.descent();
    }
    if (align & TA_UPDATECP) {
        d->state.current.x += (align & TA_RIGHT) ? -width : width;
    }

    Shape s;
    s.kind = ShapeKind::kText;
    s.font = font;
    s.textColor = corvane::gdi::ColorOf(d->state.textColor);
    s.bkColor = corvane::gdi::ColorOf(d->state.bkColor);
    s.lines = {std::string(bytes)};
    s.points = {QPoint(p.x(), baseline)};
    // -1 means no underlined character; "&" is ordinary text in this call.
    s.mnemonics = {-1};
    const QRect textBox(p.x(), baseline - m.ascent(), width, m.height());
    // ETO_OPAQUE fills the given rectangle whatever the background mode; without it, OPAQUE mode
    // fills just the box of the text.
    if (rect && (options & ETO_OPAQUE)) {
        s.rect = ToDevice(d->state, *rect);
        s.opaque = true;
    } else {
        s.rect = textBox;
        s.opaque = d->state.bkMode == OPAQUE && !bytes.empty();
    }
    if (rect && (options & ETO_CLIPPED)) {
        s.clip = ToDevice(d->state, *rect);
    }
    // Empty text still counts when a rectangle is to be filled; programs use that as a quick solid
    // fill.
    if (!bytes.empty() || s.opaque) {
        Emit(*d, std::move(s));
    }
    return TRUE;
}

BOOL TextOut(HDC dc, int x, int y, LPCSTR text, int length) {
    // Refused here because ExtTextOut would turn the value back into a negative length and read up
    // to the terminating zero.
    if (length < 0) {
        return FALSE;
    }
    return ExtTextOut(dc, x, y, 0, nullptr, text, static_cast<UINT>(length), nullptr);
}

// Prepares the text step by step: expand tabs, break into lines, take out the prefixes, shorten
// with an ellipsis, measure, place. With DT_CALCRECT it stops after measuring and draws nothing.
// Widths and positions are in device pixels throughout; only the rectangle handed back is logical.
int DrawText(HDC dc, LPCSTR text, int length, LPRECT rect, UINT format) {
    DeviceContext* d = FindDc(dc);
    if (!d || !rect || !text) {
        return 0;
    }
    std::string bytes(TextOf(text, length));
    const QFont font = FontOfDc(*d);
    const QFontMetrics m(font);
    const double scale = ScaleOf(d->state);
    const corvane::gdi::MeasureFn measure = [&m](std::string_view t) { return Advance(m, t); };
    if (format & DT_EXPANDTABS) {
        bytes = corvane::gdi::ExpandTabs(bytes);
    }
    const QRect box = ToDevice(d->state, *rect);
    const int boxWidth = box.width();

    std::vector<std::string> lines;
    if (format & DT_SINGLELINE) {
        // A single line drops CR and LF instead of breaking at them.
        std::string one;
        for (char c : bytes) {
            if (c != '\r' && c != '\n') {
                one += c;
            }
        }
        lines.push_back(one);
    } else {
        lines = corvane::gdi::BreakLines(bytes, boxWidth, (format & DT_WORDBREAK) != 0,
                                         (format & DT_EDITCONTROL) != 0, measure);
    }
    std::vector<int> mnemonics;
    // Fills `mnemonics` in step with `lines`, one entry each. The prefixes go before widths are
    // measured for placing, so a stripped "&" takes no room.
    for (std::string& line : lines) {
        int mark = -1;
        if (!(format & DT_NOPREFIX)) {
            line = corvane::gdi::StripPrefixes(line, &mark);
        }
        // DT_HIDEPREFIX still removes the "&" but draws no underline.
        mnemonics.push_back((format & DT_HIDEPREFIX) ? -1 : mark);
    }
    // Skipped when calculating, so the result is the room the full text needs.
    if (!(format & DT_CALCRECT) &&
        (format & (DT_END_ELLIPSIS | DT_PATH_ELLIPSIS | DT_WORD_ELLIPSIS))) {
        for (std::string& line : lines) {
            std::string shortened = (format & DT_PATH_ELLIPSIS)
                                        ? corvane::gdi::PathEllipsis(line, boxWidth, measure)
                                        : corvane::gdi::EndEllipsis(line, boxWidth, measure);
            // Written back only if the whole text is one line and really was shortened. The caller
            // has to pass writable memory with DT_MODIFYSTRING, although the parameter is const.
            if (shortened != line && (format & DT_MODIFYSTRING) && lines.size() == 1 &&
                length != 0) {
                // The caller's buffer holds the text plus room for the ellipsis.
                std::memcpy(const_cast<char*>(text), shortened.c_str(), shortened.size() + 1);
            }
            line = std::move(shortened);
        }
    }

    const int lineHeight = m.height() + ((format & DT_EXTERNALLEADING) ? m.leading() : 0);
    int widest = 0;
    for (const std::string& line : lines) {
        widest = std::max(widest, Advance(m, line));
    }
    const int height = lineHeight * static_cast<int>(lines.size());
    if (format & DT_CALCRECT) {
        const int logicalWidth = static_cast<int>(std::lround(widest / scale));
        const int logicalHeight = static_cast<int>(std::lround(height / scale));
        rect->right = rect->left + logicalWidth;
        // In modes with y upwards the bottom lies below the top in value: a 16-pixel line in
        // MM_TWIPS is 240 units, so bottom is top - 240.
        rect->bottom = rect->top + (d->state.mapMode == MM_TEXT ? logicalHeight : -logicalHeight);
        return height;
    }

    int top = box.top();
    // Vertical alignment applies to single lines only. A 16-pixel line in a 30-pixel box starts 7
    // pixels down when centred.
    if (format & DT_SINGLELINE) {
        if (format & DT_VCENTER) {
            top = box.top() + (box.height() - height) / 2;
        } else if (format & DT_BOTTOM) {
            top = box.top() + box.height() - height;
        }
    }
    Shape s;
    s.kind = ShapeKind::kText;
    s.font = font;
    s.textColor = corvane::gdi::ColorOf(d->state.textColor);
    s.bkColor = corvane::gdi::ColorOf(d->state.bkColor);
    s.opaque = d->state.bkMode == OPAQUE;
    s.mnemonics = mnemonics;
    QRect covered;
    for (size_t i = 0; i < lines.size(); ++i) {
        const int w = Advance(m, lines[i]);
        int left = box.left();
        // In a box 100 wide, text 40 wide starts at 30 when centred and at 60 when right-aligned.
        // Text wider than the box gets a negative offset and sticks out.
        if (format & DT_CENTER) {
            left = box.left() + (boxWidth - w) / 2;
        } else if (format & DT_RIGHT) {
            left = box.left() + boxWidth - w;
        }
        const int lineTop = top + lineHeight * static_cast<int>(i);
        s.points.push_back(QPoint(left, lineTop + m.ascent()));
        // An empty line counts as one pixel wide, so its rectangle still takes part in the covered
        // area.
        covered = covered.united(QRect(left, lineTop, std::max(w, 1), m.height()));
    }
    s.lines = std::move(lines);
    s.rect = covered;
    // Cuts the text at the box unless DT_NOCLIP is given; Emit applies the context's clip on top.
    if (!(format & DT_NOCLIP)) {
        s.clip = box;
    }
    Emit(*d, s);
    return height;
}

BOOL GetTextExtentPoint32(HDC dc, LPCSTR text, int length, LPSIZE size) {
    const DeviceContext* d = FindDc(dc);
    if (!d || !size || length < 0) {
        return FALSE;
    }
    const QFontMetrics m(FontOfDc(*d));
    const double scale = ScaleOf(d->state);
    // Measured in pixels and divided back to logical units: in MM_TWIPS 10 pixels are 150.
    size->cx = static_cast<LONG>(std::lround(Advance(m, TextOf(text, length)) / scale));
    size->cy = static_cast<LONG>(std::lround(m.height() / scale));
    return TRUE;
}

BOOL GetTextExtentPoint(HDC dc, LPCSTR text, int length, LPSIZE size) {
    return GetTextExtentPoint32(dc, text, length, size);
}

// Adds up the runs between tabs and moves to the next stop at each tab. Null text measures 0 wide
// but still reports the line height.
DWORD GetTabbedTextExtent(HDC dc, LPCSTR text, int length, int tabCount, const INT* tabStops) {
    const DeviceContext* d = FindDc(dc);
    if (!d || length < 0) {
        return 0;
    }
    const QFontMetrics m(FontOfDc(*d));
    const int defaultTab = 8 * m.averageCharWidth();
    int x = 0;
    int tabIndex = 0;
    std::string run;
    for (char c : TextOf(text, length)) {
        if (c != '\t') {
            run += c;
            continue;
        }
        x += Advance(m, run);
        run.clear();
        int stop = 0;
        if (tabCount == 1 && tabStops) {
            // A single value is a distance repeated along the line. With 50, a tab at x = 60 goes
            // to 100, and one at exactly 50 also goes to 100, so a tab moves forward each time.
            // The lower limit of 1 prevents a division by zero.
            const int step = std::max(1, static_cast<int>(tabStops[0]));
            stop = (x / step + 1) * step;
        } else if (tabCount > 1 && tabStops) {
            // Several values are positions: those already passed are skipped, and beyond the last
            // one a tab is as wide as a space.
            while (tabIndex < tabCount && tabStops[tabIndex] <= x) {
                ++tabIndex;
            }
            stop = tabIndex < tabCount ? tabStops[tabIndex] : x + Advance(m, " ");
        } else {
            stop = (x / defaultTab + 1) * defaultTab;
        }
        x = stop;
    }
    x += Advance(m, run);
    // Width in the low word, height in the high word.
    return static_cast<DWORD>(MAKELONG(x, m.height()));
}

BOOL GetTextMetrics(HDC dc, LPTEXTMETRIC metrics) {
    const DeviceContext* d = FindDc(dc);
    if (!d || !metrics) {
        return FALSE;
    }
    const QFont font = FontOfDc(*d);
    const QFontMetrics m(font);
    std::memset(metrics, 0, sizeof *metrics);
    metrics->tmAscent = m.ascent();
    metrics->tmDescent = m.descent();
    metrics->tmHeight = m.ascent() + m.descent();
    // The part of the cell above the character size: a cell of 15 for a 12-pixel font gives 3.
    metrics->tmInternalLeading = std::max(0, metrics->tmHeight - font.pixelSize());
    metrics->tmExternalLeading = std::max(0, m.leading());
    metrics->tmAveCharWidth = m.averageCharWidth();
    metrics->tmMaxCharWidth = m.maxWidth();
    metrics->tmWeight = font.weight();
    metrics->tmItalic = font.italic() ? 1 : 0;
    metrics->tmUnderlined = font.underline() ? 1 : 0;
    metrics->tmStruckOut = font.strikeOut() ? 1 : 0;
    metrics->tmFirstChar = 0x20;
    metrics->tmLastChar = 0xFF;
    metrics->tmDefaultChar = '?';
    metrics->tmBreakChar = ' ';
    metrics->tmDigitizedAspectX = kDpi;
    metrics->tmDigitizedAspectY = kDpi;
    // QFontInfo describes the font Qt really found, not the one requested.
    const bool fixed = QFontInfo(font).fixedPitch();
    // The bit is set for variable-pitch fonts, as on Windows.
    metrics->tmPitchAndFamily = static_cast<BYTE>((fixed ? 0 : TMPF_FIXED_PITCH) | TMPF_TRUETYPE |
                                                  (fixed ? FF_MODERN : FF_SWISS));
    metrics->tmCharSet = ANSI_CHARSET;
    return TRUE;
}

int GetTextCharset(HDC dc) {
    return FindDc(dc) ? ANSI_CHARSET : -1;
}

// Gives the face name the program asked for, not the family it was mapped to.
int GetTextFace(HDC dc, int count, LPSTR name) {
    const DeviceContext* d = FindDc(dc);
    const GdiObject* font = d ? FindOf(d->state.font, ObjType::kFont) : nullptr;
    if (!font) {
        return 0;
    }
    const size_t n = std::strlen(font->font.lfFaceName);
    if (!name || count <= 0) {
        // Without a buffer, the size needed including the terminator: "Arial" gives 6.
        return static_cast<int>(n + 1);
    }
    // Leaves room for the terminator, which the returned count leaves out: with count 4, "Arial"
    // becomes "Ari" and the result is 3.
    const size_t copied = std::min(n, static_cast<size_t>(count - 1));
    std::memcpy(name, font->font.lfFaceName, copied);
    name[copied] = 0;
    return static_cast<int>(copied);
}

// =============================================================================================
// Qt side

namespace corvane::gdi {

// Open one for the duration of a widget's paint event. A nested scope for the same widget only
// raises the depth and goes on with the first painter; the one it was given is not used. A null
// painter is allowed.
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

// Deletes the scope's context, then closes the entry with the outermost scope. Erasing it destroys
// a painter made by PainterOf, which ends painting before the paint event returns.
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

// Made on the first call and shared by later ones. The scope owns it, so callers must not delete
// it.
HDC PaintScope::dc() {
    if (!dc_) {
        dc_ = NewDc(Target::kWidget, corvane::win::HandleOfWidget(widget_), widget_);
    }
    return dc_;
}

// A handle that is not a font gives Qt's default font, not the GUI font of this layer.
QFont FontOf(HFONT font) {
    const GdiObject* o = FindOf(font, ObjType::kFont);
    return o ? o->qfont : QFont();
}

QColor ColorOf(COLORREF color) {
    return QColor(GetRValue(color), GetGValue(color), GetBValue(color));
}

COLORREF ColorRefOf(const QColor& color) {
    return RGB(color.red(), color.green(), color.blue());
}

// Points into the object table: drawing on it changes the bitmap, and it is valid until the bitmap
// is deleted.
QImage* ImageOf(HBITMAP bitmap) {
    GdiObject* o = FindOf(bitmap, ObjType::kBitmap);
    return o ? &o->image : nullptr;
}

HBITMAP BitmapFromImage(const QImage& image) {
    if (image.isNull()) {
        return nullptr;
    }
    auto o = std::make_unique<GdiObject>();
    o->type = ObjType::kBitmap;
    // The loops over scan lines need 32-bit pixels; transparency is lost in the conversion.
    o->image = image.convertToFormat(QImage::Format_RGB32);
    return static_cast<HBITMAP>(Add(std::move(o)));
}

HFONT DefaultGuiFont() {
    return static_cast<HFONT>(GetStockObject(DEFAULT_GUI_FONT));
}

// Tries known Windows names first, in any letter case, then an installed family of that name, and
// last the pitch and family bits. A known name is therefore replaced even where a font of that
// name is installed.
std::string MapFontFamily(std::string_view faceName, BYTE pitchAndFamily) {
    std::string lower;
    for (char c : faceName) {
        lower += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    }
    std::string family;
    if (lower == "ms sans serif" || lower == "ms shell dlg" || lower == "ms shell dlg 2" ||
        lower == "system" || lower == "tahoma" || lower == "microsoft sans serif") {
        family = "DejaVu Sans";
    } else if (lower == "arial" || lower == "helvetica") {
        family = "Liberation Sans";
    } else if (lower == "courier new" || lower == "courier" || lower == "fixedsys" ||
               lower == "terminal" || lower == "lucida console") {
        family = "Liberation Mono";
    } else if (lower == "times new roman" || lower == "times") {
        family = "Liberation Serif";
    } else if (!faceName.empty() && QGuiApplication::instance() &&
               QFontDatabase::hasFamily(
                   QString::fromLatin1(faceName.data(), static_cast<qsizetype>(faceName.size())))) {
        return std::string(faceName);
    } else if ((pitchAndFamily & 0x3) == FIXED_PITCH || (pitchAndFamily & 0xF0) == FF_MODERN) {
        family = "Liberation Mono";
    } else if ((pitchAndFamily & 0xF0) == FF_ROMAN) {
        family = "Liberation Serif";
    } else {
        family = "DejaVu Sans";
    }
    // The Liberation families may not be installed, so each has a DejaVu counterpart. The font
    // database can only be asked once the application object exists; before that the counterpart
    // is taken.
    if (family.rfind("Liberation ", 0) == 0 &&
        (!QGuiApplication::instance() ||
         !QFontDatabase::hasFamily(QString::fromStdString(family)))) {
        if (family == "Liberation Sans")
            return "DejaVu Sans";
        if (family == "Liberation Mono")
            return "DejaVu Sans Mono";
        return "DejaVu Serif";
    }
    return family;
}

QFont FontFromLogFont(const LOGFONT& lf) {
    const std::string family = MapFontFamily(lf.lfFaceName, lf.lfPitchAndFamily);
    QFont font(QString::fromStdString(family));
    if ((lf.lfPitchAndFamily & 0x3) == FIXED_PITCH || (lf.lfPitchAndFamily & 0xF0) == FF_MODERN) {
        font.setStyleHint(QFont::Monospace);
        font.setFixedPitch(true);
    }
    // Stays for a height of 0, which asks for a default size.
    int pixels = 11;
    if (lf.lfHeight < 0) {
        pixels = -lf.lfHeight;
    } else if (lf.lfHeight > 0) {
        // A positive height is the cell height (ascent + descent): scale the character size
        // so that the font's cell comes out at that height.
        font.setPixelSize(lf.lfHeight);
        // Measures with the height as a first guess. If 20 pixels give a cell of 24, the size
        // becomes 20 * 20 / 24 = 16.67, so 17.
        const QFontMetrics m(font);
        const int cell = std::max(1, m.ascent() + m.descent());
        pixels =
            std::max(1, static_cast<int>(std::lround(lf.lfHeight * double(lf.lfHeight) / cell)));
    }
    font.setPixelSize(pixels);
    // A weight of 0 leaves Qt's normal weight. Others are limited to 100 to 900, the range shared
    // by LOGFONT and QFont::Weight.
    if (lf.lfWeight > 0) {
        font.setWeight(static_cast<QFont::Weight>(std::clamp<int>(lf.lfWeight, 100, 900)));
    }
    font.setItalic(lf.lfItalic != 0);
    font.setUnderline(lf.lfUnderline != 0);
    font.setStrikeOut(lf.lfStrikeOut != 0);
    return font;
}

}  // namespace corvane::gdi
