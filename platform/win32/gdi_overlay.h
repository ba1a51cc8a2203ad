#pragma once
// The overlay of a window: what device contexts drew on the window outside its paint event
// (focus rectangles, insert marks, drag rectangles and images). The shapes are painted on a
// transparent, mouse-transparent widget over the window's client area and kept as a list that
// tests read. An exclusive-or shape drawn again removes its twin; the other shapes end when
// the window is painted again. The desktop (a null window) has an overlay that only records.
//
// GUI thread only.

#include <string>
#include <vector>

#include "platform/win32/win_defs.h"

class QWidget;

namespace corvane::gdi {

struct Shape;

enum class OverlayKind {
    kLine,
    kPolyline,
    kPolygon,
    kRectangle,
    kRoundRect,
    kEllipse,
    kFill,
    kFrame,
    kFocusRect,
    kInvert,
    kPattern,
    kImage,
    kText,
    kPixel,
    kEdge,
};

// A recorded shape: its kind and device rectangle (client coordinates of the window), whether
// it is exclusive-or, its main colour (pen, brush or text) and its text.
struct OverlayShape {
    OverlayKind kind;
    RECT rect;
    bool exclusiveOr;
    COLORREF color;
    std::string text;
};

std::vector<OverlayShape> OverlayShapes(HWND hWnd);
void ClearOverlay(HWND hWnd);
// The window is gone: its shapes and overlay widget go with it.
void RemoveOverlay(HWND hWnd);
// The overlay widget (null until something was drawn there, and for the desktop).
QWidget* OverlayWidget(HWND hWnd);

// For the device contexts: adds the shape (an exclusive-or twin removes both) and repaints.
void AddOverlayShape(HWND hWnd, const Shape& shape);
// For painting: drops the shapes that a repaint covers.
void DropOpaqueOverlayShapes(HWND hWnd);
// The widget that shows the window's client area (the viewport of a scroll area).
QWidget* ClientWidgetOf(HWND hWnd);

}  // namespace corvane::gdi
