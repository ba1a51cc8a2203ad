#pragma once
// The progress bar ("msctls_progress32"): a position within a range, shown as a filled bar
// (a QProgressBar without text). The program owns the position; the bar only shows it, so the
// control sends no notifications. Positions are kept inside the range; PBM_STEPIT wraps past
// the top back to the bottom, as on Windows.
//
// GUI thread only.

#include "platform/win32/common_controls.h"

#define PROGRESS_CLASS "msctls_progress32"
#define PROGRESS_CLASSA PROGRESS_CLASS

constexpr DWORD PBS_SMOOTH = 0x01;
constexpr DWORD PBS_VERTICAL = 0x04;

constexpr UINT PBM_SETRANGE = WM_USER + 1;
constexpr UINT PBM_SETPOS = WM_USER + 2;
constexpr UINT PBM_DELTAPOS = WM_USER + 3;
constexpr UINT PBM_SETSTEP = WM_USER + 4;
constexpr UINT PBM_STEPIT = WM_USER + 5;
constexpr UINT PBM_SETRANGE32 = WM_USER + 6;
constexpr UINT PBM_GETRANGE = WM_USER + 7;
constexpr UINT PBM_GETPOS = WM_USER + 8;
constexpr UINT PBM_SETBARCOLOR = WM_USER + 9;
constexpr UINT PBM_GETSTEP = WM_USER + 13;
constexpr UINT PBM_GETBKCOLOR = WM_USER + 14;
constexpr UINT PBM_GETBARCOLOR = WM_USER + 15;

constexpr UINT CCM_FIRST = 0x2000;
constexpr UINT CCM_SETBKCOLOR = CCM_FIRST + 1;
constexpr UINT PBM_SETBKCOLOR = CCM_SETBKCOLOR;

// PBM_GETRANGE's answer.
struct PBRANGE {
    int iLow;
    int iHigh;
};
using PPBRANGE = PBRANGE*;

namespace corvane::win {

// The position arithmetic of the bar.
struct ProgressRange {
    int low = 0;
    int high = 100;

    // A position kept inside the range (an empty or upside-down range keeps low).
    int Clamp(int pos) const;
    // PBM_STEPIT: one step on; past the top it starts again from the bottom (and past the
    // bottom, for a negative step, from the top), carrying what went over.
    int Step(int pos, int step) const;
};

}  // namespace corvane::win
