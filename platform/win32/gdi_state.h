#pragma once
// DrawState and ScrollDC over the device contexts of gdi.h.
//
// DrawState draws text, an icon, a bitmap or what a callback draws, as it is, embossed
// (DSS_DISABLED: the picture's ink once in COLOR_3DHILIGHT one pixel down and right, then in
// COLOR_3DSHADOW in place) or in one colour (DSS_MONO: the ink in the brush's colour, the DC's
// text colour without a brush). The ink of an icon is its opaque pixels (for DSS_DISABLED only
// the darker ones, so light areas drop out as on Windows); the ink of a bitmap or of what a
// callback drew on white is its darker pixels. Icons are blended over the target with their
// alpha on bitmaps; on windows their alpha is taken as all or nothing. Text is drawn in the
// DC's font, transparently.
//
// ScrollDC moves pixels of a memory DC's bitmap. A window has no pixels to move: the part of
// the window that shows the scrolled area is invalidated instead, so its next WM_PAINT draws
// it moved. Update regions are not supported (there are no regions): hrgnUpdate must be null.
//
// GUI thread only.

#include "platform/win32/gdi.h"

constexpr UINT DST_COMPLEX = 0x0000;
constexpr UINT DST_PREFIXTEXT = 0x0002;
constexpr UINT DSS_UNION = 0x0010;
constexpr UINT DSS_HIDEPREFIX = 0x0200;
constexpr UINT DSS_PREFIXONLY = 0x0400;
constexpr UINT DSS_RIGHT = 0x8000;

// The raster operation that copies the pattern where the source is white and keeps the
// destination where it is black: (S & P) | (~S & D). With a monochrome mask as the source it
// paints the brush through the mask.
constexpr DWORD DSPDxax = 0x00E20746;

// Draws what DrawState asked for at (0, 0) of hdc, cx by cy.
using DRAWSTATEPROC = BOOL (*)(HDC hdc, LPARAM lData, WPARAM wData, int cx, int cy);

// lData is the text (DST_TEXT, DST_PREFIXTEXT: wData its length, 0 up to the NUL), the HICON
// or the HBITMAP; a cx or cy of 0 takes the picture's (or the text's) own size. With a
// callback, text and DST_COMPLEX pictures are drawn by it. FALSE for an unknown DC, picture or
// type.
BOOL DrawState(HDC hdc, HBRUSH hbrFore, DRAWSTATEPROC lpOutputFunc, LPARAM lData, WPARAM wData,
               int x, int y, int cx, int cy, UINT uFlags);
inline BOOL DrawStateA(HDC hdc, HBRUSH hbrFore, DRAWSTATEPROC lpOutputFunc, LPARAM lData,
                       WPARAM wData, int x, int y, int cx, int cy, UINT uFlags) {
    return DrawState(hdc, hbrFore, lpOutputFunc, lData, wData, x, y, cx, cy, uFlags);
}

// Moves the pixels of lprcScroll (null: the whole bitmap) by dx, dy; only pixels inside
// lprcClip (null: anywhere) change. lprcUpdate receives the bounds of the part of the scrolled
// area inside the clip that no pixel moved into (empty when none), in logical units. FALSE
// for an unknown DC or a non-null region.
BOOL ScrollDC(HDC hdc, int dx, int dy, const RECT* lprcScroll, const RECT* lprcClip,
              HRGN hrgnUpdate, LPRECT lprcUpdate);

namespace corvane::gdi {

// The uncovered part ScrollDC reports, in device pixels: the scrolled area inside the clip
// minus where the scrolled pixels landed. A null clip does not limit.
RECT ScrollUncovered(const RECT& scroll, const RECT* clip, int dx, int dy);

}  // namespace corvane::gdi
