/*
 * Builds HTML text by repeated substitution: BuildFontHtml writes a font element around one
 * placeholder character, then each checked style replaces that placeholder with an element that
 * holds it again. The placeholder therefore survives to the end and marks where the selected text
 * belongs. The offered lists and the bevel colours are independent of this and come from constant
 * tables or plain arithmetic.
 */
#include "studio/dialogs/core/font_color_html.h"

#include <cstdlib>

namespace corvane::dialogs {

namespace {

constexpr const char* kFaces[] = {
    "Algerian",       "Antique",          "Arial",           "Arial Black",
    "Arial Narrow",   "Arial Rounded",    "Book Antiqua",    "Bookman Old Style",
    "Braggadocio",    "Brush Script MT",  "Century Schoolbook", "CG Times",
    "Comic Sans MS",  "Courier New",      "Cursive Elegant", "Haettenschweiler",
    "Impact",         "Matura MT Script Capitals", "Modern", "Old English",
    "Times New Roman", "Univers",         "Verdana",         "Zap Chance",
};

// The position here is the index into FontChoice::styles, so reordering the entries changes which
// element a check box produces.
constexpr const char* kStyles[kStyleCount] = {"strike", "sup", "sub",  "big", "small",
                                              "em",     "strong", "cite", "code", "dfn",
                                              "kbd",    "tt",  "samp", "var"};

}  // namespace

std::span<const char* const> FontFaces() {
    return kFaces;
}

std::vector<CString> FontSizes() {
    std::vector<CString> sizes;
    for (const char* format : {"%d", "+%d", "-%d"}) {
        for (int n = 1; n <= 7; ++n) {
            CString size;
            size.Format(format, n);
            sizes.push_back(size);
        }
    }
    return sizes;
}

std::span<const char* const> StyleElements() {
    return kStyles;
}

// A COLORREF holds red in its lowest byte, so the parts are printed one by one to get HTML order:
// RGB(255, 128, 0) gives "FF8000".
CString FormatColor(COLORREF color) {
    CString hex;
    hex.Format("%02X%02X%02X", GetRValue(color), GetGValue(color), GetBValue(color));
    return hex;
}

// The replacement contains the placeholder itself, which lets the next call nest inside this
// element. For "em" at depth 1 it is CR, a space, <em>, the placeholder, CR, a space and </em>.
void WrapPlaceholder(CString& result, const char* element, int depth) {
    const CString indent(' ', depth);
    const char placeholder[] = {kSelectionPlaceholder, '\0'};
    CString replacement;
    replacement.Format("\r%s<%s>%s\r%s</%s>", indent.GetString(), element, placeholder,
                       indent.GetString(), element);
    result.Replace(placeholder, replacement);
}

CString BuildFontHtml(const FontChoice& choice) {
    CString faces;
    for (const CString& face : choice.faces) {
        if (!faces.IsEmpty())
            faces += ",";
        faces += face;
    }
    CString result;
    result.Format("<font face=\"%s\" size=\"%s\" color=\"#%s\"><span style=\"background-color: "
                  "#%s\">%c</span></font>\r",
                  faces.GetString(), choice.size.GetString(), FormatColor(choice.text).GetString(),
                  FormatColor(choice.background).GetString(), kSelectionPlaceholder);
    // Depth counts only checked styles, so with "strike" and "sub" checked, "strike" gets no
    // indent and "sub", inside it, gets one space.
    int depth = 0;
    for (int i = 0; i < kStyleCount; ++i) {
        if (choice.styles[i])
            WrapPlaceholder(result, kStyles[i], depth++);
    }
    return result;
}

std::vector<BevelRing> BevelRings(int depth) {
    const int rings = std::abs(depth);
    std::vector<BevelRing> result;
    for (int i = 0; i < rings; ++i) {
        // Both shades darken inwards by integer division: the light grey runs 255, 223, 213 and
        // the dark one 127, 85, 63 for the first three rings. A single ring uses fixed white and
        // mid grey instead.
        COLORREF light = RGB(192 + 63 / (i + 1), 192 + 63 / (i + 1), 192 + 63 / (i + 1));
        COLORREF dark = RGB(255 / (i + 2), 255 / (i + 2), 255 / (i + 2));
        if (rings == 1) {
            light = RGB(255, 255, 255);
            dark = RGB(128, 128, 128);
        }
        BevelRing ring = depth > 0 ? BevelRing{light, dark} : BevelRing{dark, light};
        // With two or more sunken rings, the innermost one gets a nearly black lower right edge in
        // place of its light shade.
        if (depth < 0 && rings >= 2 && i == rings - 1)
            ring.bottomRight = RGB(1, 1, 1);
        result.push_back(ring);
    }
    return result;
}

}  // namespace corvane::dialogs
