/*
 * Places dialog controls relative to an anchor control, and holds helpers for messages to
 * ancestors, the search for an action window, the cursor and a property sheet's tab row. A
 * placement by id looks the controls up and goes on to Place, which measures them in the dialog's
 * client coordinates, has one of three Compute functions work out the rectangle and moves the
 * control there. The Compute functions touch no window and work on plain numbers. The
 * action-window search finds nothing until SetActionWindowClass has been given a class.
 */
#include "studio/services/dialog_layout.h"

#include <cstdlib>

#include "platform/afx/dialog.h"
#include "platform/afx/property_sheet.h"
#include "platform/afx/wnd.h"
#include "platform/core/afx_object.h"
#include "platform/win32/messages.h"
#include "platform/win32/resources.h"
#include "platform/win32/window_api.h"

namespace {

// Zero or a negative size means the control keeps its own.
int SizeOr(int asked, int own) {
    return asked > 0 ? asked : own;
}

// The room a neighbour on the same line takes from a stretched right edge.
int NeighbourRoom(const PlacementGeometry& g, const DialogSpacings& s) {
    // A neighbour 50 wide with a gap of 5 takes 55.
    return g.hasNeighbour ? g.neighbourWidth + s.gap : 0;
}

// A stretched edge of the right-of and below routines keeps one margin from the dialog's
// border, two with kPlaceDoubleMargin.
int MarginsOf(BYTE flags, int margin) {
    return (flags & kPlaceDoubleMargin) ? 2 * margin : margin;
}

// GetWindowRect answers in screen coordinates; the Compute functions need all rectangles relative
// to the dialog's client area.
RECT WindowRectIn(CWnd* dialog, CWnd* window) {
    RECT rect{};
    window->GetWindowRect(&rect);
    dialog->ScreenToClient(&rect);
    return rect;
}

using Compute = RECT (*)(const PlacementGeometry&, BYTE, int, int, const DialogSpacings&);

void Place(Compute compute, CWnd* dialog, CWnd* anchor, CWnd* control, CWnd* neighbour, BYTE flags,
           int height, int width) {
    if (dialog == nullptr || anchor == nullptr || control == nullptr)
        return;
    PlacementGeometry geometry{};
    geometry.anchor = WindowRectIn(dialog, anchor);
    geometry.control = WindowRectIn(dialog, control);
    dialog->GetClientRect(&geometry.client);
    // Only the neighbour's width counts, so its rectangle can stay in screen coordinates. The
    // neighbour itself is not moved.
    if (neighbour != nullptr) {
        RECT rect{};
        neighbour->GetWindowRect(&rect);
        geometry.hasNeighbour = true;
        geometry.neighbourWidth = rect.right - rect.left;
    }
    RECT place = compute(geometry, flags, height, width, DialogSpacingsFor(IsLargeDialogFont()));
    // The control may sit in a container (a group panel, a page) rather than in the dialog
    // itself; MoveWindow wants its parent's coordinates.
    const HWND parent = ::GetParent(control->m_hWnd);
    // The rectangle is converted as two points, its top left and bottom right corners.
    if (parent != nullptr && parent != dialog->m_hWnd)
        ::MapWindowPoints(dialog->m_hWnd, parent, reinterpret_cast<LPPOINT>(&place), 2);
    control->MoveWindow(place.left, place.top, place.right - place.left, place.bottom - place.top,
                        TRUE);
}

void PlaceById(Compute compute, CWnd* dialog, UINT anchorId, UINT controlId, UINT neighbourId,
               BYTE flags, int height, int width) {
    if (dialog == nullptr)
        return;
    CWnd* anchor = dialog->GetDlgItem(static_cast<int>(anchorId));
    CWnd* control = dialog->GetDlgItem(static_cast<int>(controlId));
    // Id 0 stands for no neighbour. An anchor or control id the dialog lacks comes out as null,
    // and Place then moves nothing.
    CWnd* neighbour =
        neighbourId != 0 ? dialog->GetDlgItem(static_cast<int>(neighbourId)) : nullptr;
    Place(compute, dialog, anchor, control, neighbour, flags, height, width);
}

HWND MainWindowHandle() {
    CWnd* main = AfxGetMainWnd();
    return main != nullptr ? main->m_hWnd : nullptr;
}

}  // namespace

// The values are given by position, so they must keep the order in which DialogSpacings declares
// its fields.
DialogSpacings DialogSpacingsFor(bool largeFont) {
    if (largeFont)
        return {11, 11, 21, 6, 4};
    return {9, 9, 17, 5, 3};
}

BOOL IsLargeDialogFont() {
    // The low word is the average character width of the system font in pixels; a width of exactly
    // 8 still counts as small.
    return LOWORD(GetDialogBaseUnits()) > 8;
}

// Stretching overrides the asked width or height. With an anchor from 10 to 210, a margin of 9, a
// gap of 5 and a neighbour 50 wide, the control runs from 19 to 210 - 9 - 55 = 146.
RECT ComputePlaceInGroup(const PlacementGeometry& g, BYTE flags, int height, int width,
                         const DialogSpacings& s) {
    RECT r{};
    r.left = g.anchor.left + s.margin;
    if (flags & kPlaceStretchRight)
        r.right = g.anchor.right - s.margin - NeighbourRoom(g, s);
    else
        r.right = r.left + SizeOr(width, g.control.right - g.control.left);
    r.top = g.anchor.top + s.firstTop;
    if (flags & kPlaceNudge)
        r.top += 2;
    if (flags & kPlaceExtraTop)
        r.top += s.extraTop;
    if (flags & kPlaceStretchBottom)
        r.bottom = g.anchor.bottom - s.bottomMargin;
    else
        r.bottom = r.top + SizeOr(height, g.control.bottom - g.control.top);
    return r;
}

// Stretches to the dialog's client edge, not the anchor's. With a client right of 300 and a margin
// of 9, the right edge is 291, or 282 with kPlaceDoubleMargin. kPlaceExtraTop has no effect here.
RECT ComputePlaceRightOf(const PlacementGeometry& g, BYTE flags, int height, int width,
                         const DialogSpacings& s) {
    RECT r{};
    r.left = g.anchor.right + s.gap;
    if (flags & kPlaceStretchRight)
        r.right = g.client.right - MarginsOf(flags, s.margin) - NeighbourRoom(g, s);
    else
        r.right = r.left + SizeOr(width, g.control.right - g.control.left);
    r.top = g.anchor.top;
    // The nudge goes up here, while the other two routines nudge down.
    if (flags & kPlaceNudge)
        r.top -= 2;
    if (flags & kPlaceStretchBottom)
        r.bottom = g.client.bottom - MarginsOf(flags, s.bottomMargin);
    else
        r.bottom = r.top + SizeOr(height, g.control.bottom - g.control.top);
    return r;
}

// The tops add up: an anchor bottom of 40, a gap of 5, the nudge of 2 and an extra top of 3 give
// 50.
RECT ComputePlaceBelow(const PlacementGeometry& g, BYTE flags, int height, int width,
                       const DialogSpacings& s) {
    RECT r{};
    // kPlaceDialogLeft wins over kPlaceIndent when both are set.
    if (flags & kPlaceDialogLeft)
        r.left = g.client.left;
    else if (flags & kPlaceIndent)
        r.left = g.anchor.left + s.margin;
    else
        r.left = g.anchor.left;
    // kPlaceDialogRight wins over stretching and goes right to the client edge, keeping neither a
    // margin nor room for a neighbour.
    if (flags & kPlaceDialogRight)
        r.right = g.client.right;
    else if (flags & kPlaceStretchRight)
        r.right = g.client.right - MarginsOf(flags, s.margin) - NeighbourRoom(g, s);
    else
        r.right = r.left + SizeOr(width, g.control.right - g.control.left);
    r.top = g.anchor.bottom + s.gap;
    if (flags & kPlaceNudge)
        r.top += 2;
    if (flags & kPlaceExtraTop)
        r.top += s.extraTop;
    if (flags & kPlaceStretchBottom)
        r.bottom = g.client.bottom - MarginsOf(flags, s.bottomMargin);
    else
        r.bottom = r.top + SizeOr(height, g.control.bottom - g.control.top);
    return r;
}

void PlaceControlInGroup(CWnd* dialog, CWnd* groupBox, CWnd* control, CWnd* neighbour, BYTE flags,
                         int height, int width) {
    Place(&ComputePlaceInGroup, dialog, groupBox, control, neighbour, flags, height, width);
}

void PlaceControlRightOf(CWnd* dialog, CWnd* anchor, CWnd* control, CWnd* neighbour, BYTE flags,
                         int height, int width) {
    Place(&ComputePlaceRightOf, dialog, anchor, control, neighbour, flags, height, width);
}

void PlaceControlBelow(CWnd* dialog, CWnd* anchor, CWnd* control, CWnd* neighbour, BYTE flags,
                       int height, int width) {
    Place(&ComputePlaceBelow, dialog, anchor, control, neighbour, flags, height, width);
}

void PlaceControlInGroupById(CWnd* dialog, UINT groupBoxId, UINT controlId, UINT neighbourId,
                             BYTE flags, int height, int width) {
    PlaceById(&ComputePlaceInGroup, dialog, groupBoxId, controlId, neighbourId, flags, height,
              width);
}

void PlaceControlRightOfById(CWnd* dialog, UINT anchorId, UINT controlId, UINT neighbourId,
                             BYTE flags, int height, int width) {
    PlaceById(&ComputePlaceRightOf, dialog, anchorId, controlId, neighbourId, flags, height, width);
}

void PlaceControlBelowById(CWnd* dialog, UINT anchorId, UINT controlId, UINT neighbourId,
                           BYTE flags, int height, int width) {
    PlaceById(&ComputePlaceBelow, dialog, anchorId, controlId, neighbourId, flags, height, width);
}

// Starts with the window itself and ends after the main window, or at the top of the parent chain
// when the main window is not on it. The messages are posted, so whatever lParam points to must
// outlive this call.
void PostMessageToAncestors(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    const HWND main = MainWindowHandle();
    for (HWND w = window; w != nullptr && ::IsWindow(w); w = ::GetParent(w)) {
        ::PostMessage(w, message, wParam, lParam);
        // The main window may itself sit inside a host window, which must not hear the studio's
        // private messages.
        if (w == main)
            break;
    }
}

// Stops at the first window that answers non-zero, so a handler has to return non-zero to keep the
// message from going further up. A result of 0 means that no window reached gave an answer.
LRESULT SendMessageToAncestors(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    const HWND main = MainWindowHandle();
    HWND w = window;
    while (w != nullptr && ::IsWindow(w)) {
        // A handler may destroy its window; the parent is read before the send.
        const HWND parent = ::GetParent(w);
        if (const LRESULT result = ::SendMessage(w, message, wParam, lParam); result != 0)
            return result;
        if (w == main)
            break;
        w = parent;
    }
    return 0;
}

namespace {

const CRuntimeClass* g_actionWindowClass = nullptr;

}  // namespace

// Returns the class set before, so that a caller can put it back. Null turns the search off.
const CRuntimeClass* SetActionWindowClass(const CRuntimeClass* pClass) {
    const CRuntimeClass* previous = g_actionWindowClass;
    g_actionWindowClass = pClass;
    return previous;
}

// The window itself is tested first, so an action window finds itself; otherwise the nearest
// matching ancestor is returned.
CWnd* FindParentActionWindow(CWnd* window) {
    const CRuntimeClass* actionClass = g_actionWindowClass;
    if (actionClass == nullptr)
        return nullptr;
    for (CWnd* w = window; w != nullptr; w = w->GetParent()) {
        if (w->IsKindOf(actionClass))
            return w;
    }
    return nullptr;
}

// The null instance asks for the system's own arrow, a shared cursor that must not be destroyed.
void RestoreArrowCursor() {
    ::SetCursor(::LoadCursor(nullptr, IDC_ARROW));
}

// Returns the active page for the caller to place. The two outputs are written only when a page is
// returned, so they must not be read after null. `client` then covers the sheet's whole client
// area, tab row included, and `rowHeight` says how much of its top the row takes.
CPropertyPage* PlaceSheetTabRow(CPropertySheet* sheet, RECT* client, int* rowHeight) {
    CWnd* tabs = sheet != nullptr ? sheet->GetTabControl() : nullptr;
    if (tabs == nullptr || tabs->GetSafeHwnd() == nullptr)
        return nullptr;
    CRect area;
    sheet->GetClientRect(&area);
    CRect row;
    tabs->GetWindowRect(&row);
    // The row keeps its height and takes the sheet's full width. It is moved before the page is
    // checked, so it is in place even when null is returned for want of a page.
    tabs->MoveWindow(area.left, area.top, area.Width(), row.Height(), TRUE);
    CPropertyPage* page = sheet->GetActivePage();
    if (page == nullptr || page->GetSafeHwnd() == nullptr)
        return nullptr;
    *client = area;
    *rowHeight = row.Height();
    return page;
}
