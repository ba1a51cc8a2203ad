#pragma once
// The sizes an action editor gives its frame. Editors lay themselves out for the normal dialog
// font; on a system with large dialog fonts every size grows by a quarter so the controls fit.
//
// Thread-safe (no state).

#include "platform/core/afx_geometry.h"

// A size component as the frame takes it: five quarters of it (truncated toward zero) with large
// dialog fonts, unchanged otherwise.
int ScaleFrameSize(int value, BOOL largeFont);

// Replaces each component of stored whose given component is not -1 by the scaled given one;
// -1 keeps what the frame had.
void ApplyTrackingSize(CPoint& stored, const CPoint& given, BOOL largeFont);
