#pragma once
// The handle tables of the drawing calls (gdi.h) and the state of their device contexts,
// shared by the files that implement them. GUI thread only.

#include <QBrush>
#include <QFont>
#include <QImage>
#include <QPen>
#include <QPointer>
#include <QRect>
#include <QTransform>
#include <map>
#include <memory>
#include <optional>
#include <vector>

#include "platform/win32/gdi.h"
#include "platform/win32/internal/gdi_shape.h"

class QWidget;

namespace corvane::gdi {

// Logical pixels per inch of every device context, fixed so that metrics do not depend on
// the screen the tests run on.
constexpr int kDpi = 96;

// ---------------------------------------------------------------------------------------------
// GDI objects

enum class ObjType { kPen, kBrush, kFont, kBitmap, kPalette };

struct GdiObject {
    ObjType type;
    bool stock = false;
    int selected = 0;  // device contexts holding it
    LOGPEN pen{};
    LOGBRUSH brush{};
    QImage pattern;  // pattern brushes (monochrome: of a monochrome bitmap)
    LOGFONT font{};
    QFont qfont;
    QImage image;  // bitmaps
    bool monochrome = false;
};

struct ObjectTable {
    std::map<uintptr_t, std::unique_ptr<GdiObject>> objects;
    uintptr_t next = 0x10000;
    std::map<int, uintptr_t> stock;
};

ObjectTable& Objects();
// The object of a handle; null for a handle that is none (or, FindOf, not of that type).
GdiObject* Find(const void* handle);
GdiObject* FindOf(const void* handle, ObjType type);
// Takes the object into the table and answers its new handle.
void* Add(std::unique_ptr<GdiObject> object);

// ---------------------------------------------------------------------------------------------
// Device contexts

enum class Target { kWidget, kOverlay, kMemory, kInfo };

class OutputDevice;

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
    POINT current{0, 0};
    std::optional<QRect> clip;  // device coordinates
    int dpi = kDpi;             // device pixels per inch: the printer's on a printer DC
};

struct DeviceContext {
    Target target = Target::kInfo;
    HWND hwnd = nullptr;
    QPointer<QWidget> widget;         // kWidget: the widget being painted
    HGDIOBJ defaultBitmap = nullptr;  // kMemory: the 1x1 bitmap it was made with
    DcState state;
    std::vector<DcState> saved;
    // The output device of a device DC (the printer), owned: DeleteDC closes it. A DC left alive
    // at exit keeps it, so no job ends after Qt has gone.
    OutputDevice* device = nullptr;
};

DeviceContext* FindDc(HDC dc);

// ---------------------------------------------------------------------------------------------
// Coordinates

QTransform TransformOf(const DcState& s);
QPoint ToDevice(const DcState& s, int x, int y);
// A logical rectangle (right and bottom outside) as a device QRect.
QRect ToDevice(const DcState& s, int left, int top, int right, int bottom);
QRect ToDevice(const DcState& s, const RECT& r);
// Device pixels per logical unit.
double ScaleOf(const DcState& s);

// ---------------------------------------------------------------------------------------------
// Pens, brushes, fonts as Qt objects

QPen PenOf(const DeviceContext& dc);
// A pattern of a monochrome bitmap paints its clear bits in the text colour and its set bits in
// the background colour, as the DC has them at the time of drawing.
QBrush BrushOf(const GdiObject* brush, COLORREF textColor, COLORREF bkColor);
QBrush BrushOf(const DeviceContext& dc);
QFont FontOfDc(const DeviceContext& dc);

// ---------------------------------------------------------------------------------------------
// Emitting shapes

// The bitmap a memory DC draws on (null when none); *mono tells whether it is monochrome.
QImage* TargetImage(const DeviceContext& dc, bool* mono);
// Draws the shape on the DC's target, inside the DC's clipping.
void Emit(DeviceContext& dc, Shape shape);

}  // namespace corvane::gdi
