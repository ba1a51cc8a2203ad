#pragma once
// Run-time placement of dialog controls with the studio's spacings, and the small window
// routines that the same dialogs, property pages and editor windows share.
//
// The dialog templates are not trusted for layout: a control is put inside a group box, to the
// right of another control or below it, optionally stretched to the margins. Every spacing
// grows on systems with large dialog fonts. The rectangles are computed by pure functions so
// that the arithmetic of both font sizes can be checked without windows.
//
// Failure is never shown: a routine given no window does nothing and answers null or 0.
//
// GUI thread only, except the pure functions.

#include "platform/win32/win_defs.h"
#include "studio/shell/core/studio_code_page.h"

class CPropertyPage;
class CPropertySheet;
class CWnd;
struct CRuntimeClass;

// Placement flags. Each routine ignores the bits it does not list.
constexpr BYTE kPlaceStretchRight = 0x01;   // right edge to the box's or the dialog's margin
constexpr BYTE kPlaceStretchBottom = 0x02;  // bottom edge to the box's or the dialog's margin
constexpr BYTE kPlaceDoubleMargin = 0x04;   // right of / below: a second margin on each stretch
constexpr BYTE kPlaceExtraTop = 0x08;       // in a group / below: top lower by the extra offset
constexpr BYTE kPlaceDialogLeft = 0x10;     // below: left edge at the dialog's left
constexpr BYTE kPlaceDialogRight = 0x20;    // below: right edge at the dialog's right
constexpr BYTE kPlaceIndent = 0x40;         // below: left indented by the margin
constexpr BYTE kPlaceNudge = 0x80;          // 2 lower; right of: 2 higher

// The spacings of one font size, in pixels.
struct DialogSpacings {
    int margin;        // inside a group box or the dialog, left and right
    int bottomMargin;  // inside a group box or the dialog, below
    int firstTop;      // top of the first control in a group box, from the box's top
    int gap;           // between neighbouring controls, either way
    int extraTop;      // the extra top offset of kPlaceExtraTop
};

DialogSpacings DialogSpacingsFor(bool largeFont);

// TRUE when the horizontal dialog base unit exceeds 8.
BOOL IsLargeDialogFont();

// What a placement reads from the windows, all in the dialog's client coordinates.
struct PlacementGeometry {
    RECT anchor;   // the group box or the anchor control
    RECT control;  // the control where it is now (its size counts when none is asked for)
    RECT client;   // the dialog's client area
    bool hasNeighbour;
    int neighbourWidth;  // of the control that stays to the right of the placed one
};

// The control's new rectangle. A height or width of 0 (or less) keeps the control's own.
RECT ComputePlaceInGroup(const PlacementGeometry& geometry, BYTE flags, int height, int width,
                         const DialogSpacings& spacings);
RECT ComputePlaceRightOf(const PlacementGeometry& geometry, BYTE flags, int height, int width,
                         const DialogSpacings& spacings);
RECT ComputePlaceBelow(const PlacementGeometry& geometry, BYTE flags, int height, int width,
                       const DialogSpacings& spacings);

// Moves the control to its place with the system's spacings and repaints it. `neighbour` may
// be null; nothing happens when the dialog, the box or anchor, or the control is null.
void PlaceControlInGroup(CWnd* dialog, CWnd* groupBox, CWnd* control, CWnd* neighbour, BYTE flags,
                         int height, int width);
void PlaceControlRightOf(CWnd* dialog, CWnd* anchor, CWnd* control, CWnd* neighbour, BYTE flags,
                         int height, int width);
void PlaceControlBelow(CWnd* dialog, CWnd* anchor, CWnd* control, CWnd* neighbour, BYTE flags,
                       int height, int width);

// The same with the dialog's control ids (0 for no neighbour). Nothing happens when the anchor
// or the control id names no child; a neighbour id that names none counts as no neighbour.
void PlaceControlInGroupById(CWnd* dialog, UINT groupBoxId, UINT controlId, UINT neighbourId,
                             BYTE flags, int height, int width);
void PlaceControlRightOfById(CWnd* dialog, UINT anchorId, UINT controlId, UINT neighbourId,
                             BYTE flags, int height, int width);
void PlaceControlBelowById(CWnd* dialog, UINT anchorId, UINT controlId, UINT neighbourId,
                           BYTE flags, int height, int width);

// Posts the message to the window, then to each parent in turn, ending after the application's
// main window or at the top.
void PostMessageToAncestors(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
// Sends the message up the same chain until a window answers non-zero; that answer, else 0.
LRESULT SendMessageToAncestors(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

// The window or its nearest ancestor whose run-time class is (or derives from) the action
// editor window's class; null when there is none or the editors are not linked into the program.
CWnd* FindParentActionWindow(CWnd* window);
// The action editor window's class, which the editors' library gives as it is linked in (a test
// may give its own); null leaves FindParentActionWindow finding nothing. Answers the class given
// before.
const CRuntimeClass* SetActionWindowClass(const CRuntimeClass* pClass);

void RestoreArrowCursor();

// An editor's sheet filling its window: the tab row goes across the top of the client area,
// keeping its height. Answers the active page when it has a window, for the caller to place
// below the row, with the client area and the row's height; null when there is nothing to place.
CPropertyPage* PlaceSheetTabRow(CPropertySheet* sheet, RECT* client, int* rowHeight);
