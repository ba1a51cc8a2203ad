#pragma once
// The up-down control ("msctls_updown32"): a pair of arrow buttons that move a position within
// a range, usually beside a "buddy" window (an edit) that shows the position.
//
// A click on an arrow (held: repeated, faster as the accelerations say) and, with
// UDS_ARROWKEYS, the up and down keys in the buddy send UDN_DELTAPOS to the parent (WM_NOTIFY,
// NMUPDOWN; non-zero refuses the change, the handler may change iDelta), then move the position
// and send WM_VSCROLL (WM_HSCROLL with UDS_HORZ) with SB_THUMBPOSITION and the new position;
// releasing the arrow sends SB_ENDSCROLL. The up arrow moves toward the upper end of the range,
// which is 0 by default (the range is 100 to 0, as on Windows).
//
// UDS_SETBUDDYINT keeps the position in the buddy's text (read back before each move, so what
// the user typed counts); UDS_ALIGNRIGHT/LEFT put the control over the buddy's right or left
// edge and narrow the buddy; UDS_AUTOBUDDY takes the sibling made just before as the buddy.
//
// GUI thread only.

#include <string>
#include <string_view>

#include "platform/win32/common_controls.h"

using LPBOOL = BOOL*;

#define UPDOWN_CLASS "msctls_updown32"
#define UPDOWN_CLASSA UPDOWN_CLASS

constexpr DWORD UDS_WRAP = 0x0001;
constexpr DWORD UDS_SETBUDDYINT = 0x0002;
constexpr DWORD UDS_ALIGNRIGHT = 0x0004;
constexpr DWORD UDS_ALIGNLEFT = 0x0008;
constexpr DWORD UDS_AUTOBUDDY = 0x0010;
constexpr DWORD UDS_ARROWKEYS = 0x0020;
constexpr DWORD UDS_HORZ = 0x0040;
constexpr DWORD UDS_NOTHOUSANDS = 0x0080;
constexpr DWORD UDS_HOTTRACK = 0x0100;

constexpr int UD_MAXVAL = 0x7FFF;
constexpr int UD_MINVAL = -UD_MAXVAL;

constexpr UINT UDM_SETRANGE = WM_USER + 101;
constexpr UINT UDM_GETRANGE = WM_USER + 102;
constexpr UINT UDM_SETPOS = WM_USER + 103;
constexpr UINT UDM_GETPOS = WM_USER + 104;
constexpr UINT UDM_SETBUDDY = WM_USER + 105;
constexpr UINT UDM_GETBUDDY = WM_USER + 106;
constexpr UINT UDM_SETACCEL = WM_USER + 107;
constexpr UINT UDM_GETACCEL = WM_USER + 108;
constexpr UINT UDM_SETBASE = WM_USER + 109;
constexpr UINT UDM_GETBASE = WM_USER + 110;
constexpr UINT UDM_SETRANGE32 = WM_USER + 111;
constexpr UINT UDM_GETRANGE32 = WM_USER + 112;
constexpr UINT UDM_SETPOS32 = WM_USER + 113;
constexpr UINT UDM_GETPOS32 = WM_USER + 114;

constexpr UINT UDN_FIRST = static_cast<UINT>(-721);
constexpr UINT UDN_DELTAPOS = UDN_FIRST - 1;

// After nSec seconds of holding an arrow, each repeat moves by nInc.
struct UDACCEL {
    UINT nSec;
    UINT nInc;
};
using LPUDACCEL = UDACCEL*;

struct NMUPDOWN {
    NMHDR hdr;
    int iPos;
    int iDelta;
};
using LPNMUPDOWN = NMUPDOWN*;
using NM_UPDOWN = NMUPDOWN;

namespace corvane::win {

// The position arithmetic of the control. lower and upper may come in either order.
struct UpDownRange {
    int lower = 100;
    int upper = 0;

    int Min() const { return lower < upper ? lower : upper; }
    int Max() const { return lower < upper ? upper : lower; }
    int Clamp(int pos) const;
    bool Contains(int pos) const { return pos >= Min() && pos <= Max(); }
    // The change an arrow proposes: up (or right) moves toward upper.
    int Delta(bool up, int increment) const;
    // The position after a change: kept at the ends, or with wrap, past one end, the other.
    int Apply(int pos, int delta, bool wrap) const;
};

// The buddy's text for a position: decimal with "," between thousands (unless noThousands),
// or for base 16 "0x" and four or more upper-case hex digits.
std::string FormatUpDownValue(int value, int base, bool noThousands);
// A position read back from a buddy's text (spaces around, thousands separators and a "0x"
// prefix allowed); false when the text is no number of that base.
bool ParseUpDownValue(std::string_view text, int base, int* value);
// Which arrow of a control of that size is at the point: true for up (right with horizontal).
bool UpDownArrowIsUp(int width, int height, int x, int y, bool horizontal);
// The increment after holding an arrow for a while under an acceleration table.
int UpDownIncrement(const UDACCEL* accels, int count, int heldMilliseconds);

}  // namespace corvane::win
