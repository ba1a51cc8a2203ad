/*
 * Scales editor frame sizes; with large fonts 101 becomes 126, because 505 / 4 is truncated.
 */
#include "studio/editors/core/frame_sizes.h"

int ScaleFrameSize(int value, BOOL largeFont) {
    return largeFont ? value * 5 / 4 : value;
}

void ApplyTrackingSize(CPoint& stored, const CPoint& given, BOOL largeFont) {
    if (given.x != -1)
        stored.x = ScaleFrameSize(given.x, largeFont);
    if (given.y != -1)
        stored.y = ScaleFrameSize(given.y, largeFont);
}
