#pragma once
// The frame-set and heading tools' mark-up that needs no window: the size of one frame in its
// unit, the frame sets of two frames and of one frame over two columns, the unit a partner frame
// takes and the heading element around the selection placeholder. Line breaks are single CRs,
// as the editors store them.
//
// Thread-safe (no state).

#include "platform/core/afx_string.h"

namespace corvane::dialogs {

// The unit of one frame's size, in the order of its radio buttons.
enum class FrameUnit { kPercentage, kPixels, kStar };

struct FrameSize {
    FrameUnit unit = FrameUnit::kPercentage;
    int percentage = 0;
    int pixels = 0;
};

// "25%", "120" or "*".
CString FrameSizeText(const FrameSize& size);

// Two frames one above the other (rows) or side by side.
CString TwoFrameSet(bool rows, const FrameSize& a, const FrameSize& b, const CString& fileA,
                    const CString& fileB);
// Frame A above a row of the frames B and C.
CString MixFrameSet(const FrameSize& a, const FrameSize& lowerRow, const FrameSize& b,
                    const FrameSize& c, const CString& fileA, const CString& fileB,
                    const CString& fileC);

// The unit the partner of a frame takes when the frame's unit is clicked: the same, unless the
// partner's size is "*", which stays.
FrameUnit PartnerUnit(FrameUnit clicked, FrameUnit partner);
// The partner's percentage when a frame's becomes the value: together they make 100.
int PartnerPercentage(int value);

constexpr int kHeadingLevels = 6;
// The heading element of the level (1 to 6) around the selection placeholder.
CString HeadingElement(int level);

}  // namespace corvane::dialogs
