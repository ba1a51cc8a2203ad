#pragma once
// Where the studio's floating windows first appear, from the main window's parts as they lie on
// the screen (screen coordinates throughout).
//
// Thread-safe (pure functions).

#include "platform/core/afx_geometry.h"

namespace corvane::shell {

// The side of the main window a docked bar lies on; kNone while it floats or is hidden.
enum class DockedSide { kNone, kLeft, kTop, kRight, kBottom };

// The top-left corner of the properties window (of that outer size) when it first shows: at
// the top of the documents' area, below the menu bar and the tool bars, against the workspace's
// tree on the side the tree is docked, or at the area's right edge when no tree is docked beside
// it; then moved as little as needed to lie inside the screen's work area.
CPoint PropertyWindowPlace(const CRect& documents, const CRect& tree, DockedSide treeSide,
                           const CSize& size, const CRect& screen);

}  // namespace corvane::shell
