#pragma once
// The Font tool's mark-up that needs no window: the faces, sizes and text styles offered, the
// font element built around the selection placeholder, colours as hexadecimal digits and the
// colours of a swatch's bevel rings.
//
// Thread-safe (no state).

#include <span>
#include <vector>

#include "platform/core/afx_string.h"
#include "platform/win32/win_defs.h"

namespace corvane::dialogs {

// Where the editor puts the selected text (or the caret) in an HTML tool's text.
constexpr char kSelectionPlaceholder = '\xB4';

std::span<const char* const> FontFaces();
// "1" to "7", "+1" to "+7", "-1" to "-7".
std::vector<CString> FontSizes();
// The phrase elements of the 14 style boxes, in box order.
std::span<const char* const> StyleElements();
constexpr int kStyleCount = 14;

// Six upper-case hexadecimal digits, red, green, blue.
CString FormatColor(COLORREF color);
// Every placeholder becomes the element around it, on lines of their own ended by CR, indented
// by depth spaces.
void WrapPlaceholder(CString& result, const char* element, int depth);

struct FontChoice {
    std::vector<CString> faces;  // selected, in list order
    CString size;
    COLORREF text = RGB(1, 1, 1);
    COLORREF background = RGB(255, 255, 255);
    bool styles[kStyleCount] = {};
};
// The font element with its span around the placeholder, then each checked style nested inside
// in table order. Line ends are CR alone, as the editor keeps them.
CString BuildFontHtml(const FontChoice& choice);

// One ring of a swatch's bevel, outermost first.
struct BevelRing {
    COLORREF topLeft;
    COLORREF bottomRight;
};
// Positive depths are raised, negative sunken; 0 has no rings.
std::vector<BevelRing> BevelRings(int depth);

}  // namespace corvane::dialogs
