#pragma once
// Drag detection: when a press followed by mouse moves becomes a drag.
//
// The drag rectangle is SM_CXDRAG x SM_CYDRAG centred on the press point; the mouse leaves it
// once it is more than half the width (or half the height) away. The threshold lives in a plain
// function so the item views that track the mouse themselves (WM_MOUSEMOVE with the capture)
// decide exactly as DragDetect does.
//
// GUI thread only (the system metrics ask the style; DragDetect runs a local event loop).

#include "platform/win32/win_defs.h"

// Tracks the mouse with the capture on hWnd until it leaves the drag rectangle around pt
// (screen coordinates, as on Windows) → TRUE, or the left button is released or Escape is
// pressed → FALSE. It waits in a local event loop, so the rest of the application keeps
// running. FALSE at once for a handle that is not a window or when the left button is not
// down.
BOOL DragDetect(HWND hWnd, POINT pt);

namespace corvane::win {

// True once `now` lies outside the drag rectangle centred on `start` (both in the same
// coordinates): |dx| > SM_CXDRAG / 2 or |dy| > SM_CYDRAG / 2.
bool BeyondDragDistance(POINT start, POINT now);

}  // namespace corvane::win
