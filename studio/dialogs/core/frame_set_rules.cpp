/*
 * Formats frame sizes, frame sets and heading elements as HTML text. Both frame-set builders pass
 * each size through FrameSizeText and join the results with the file names exactly as given.
 */
#include "studio/dialogs/core/frame_set_rules.h"

#include "studio/dialogs/core/font_color_html.h"

namespace corvane::dialogs {

CString FrameSizeText(const FrameSize& size) {
    CString text;
    switch (size.unit) {
        case FrameUnit::kPercentage:
            // Only the field that belongs to the unit is read; the doubled percent sign prints
            // one, so 25 becomes 25%.
            text.Format("%d%%", size.percentage);
            break;
        case FrameUnit::kPixels:
            text.Format("%d", size.pixels);
            break;
        case FrameUnit::kStar:
            text = "*";
            break;
    }
    return text;
}

CString TwoFrameSet(bool rows, const FrameSize& a, const FrameSize& b, const CString& fileA,
                    const CString& fileB) {
    CString text = "<frameset ";
    text += rows ? "rows" : "cols";
    text += "=\"" + FrameSizeText(a) + "," + FrameSizeText(b) + "\"";
    text += ">\r\r  <frame src=\"" + fileA + "\">\r  <frame src=\"" + fileB +
            "\">\r\r</frameset>\r";
    return text;
}

CString MixFrameSet(const FrameSize& a, const FrameSize& lowerRow, const FrameSize& b,
                    const FrameSize& c, const CString& fileA, const CString& fileB,
                    const CString& fileC) {
    CString text = "<frameset rows=\"";
    // lowerRow is the height of the row that holds the inner set; b and c divide that row's width.
    text += FrameSizeText(a) + "," + FrameSizeText(lowerRow);
    text += "\">\r\r <frame src=\"" + fileA + "\">\r\r <frameset cols=\"";
    text += FrameSizeText(b) + "," + FrameSizeText(c);
    text += "\">\r   <frame src=\"" + fileB + "\">\r   <frame src=\"" + fileC +
            "\">\r </frameset>\r\r</frameset>\r";
    return text;
}

FrameUnit PartnerUnit(FrameUnit clicked, FrameUnit partner) {
    // Clicking pixels beside a percentage partner gives pixels, but a star on either side leaves
    // the partner's unit as it was.
    return partner == FrameUnit::kStar || clicked == FrameUnit::kStar ? partner : clicked;
}

int PartnerPercentage(int value) { return 100 - value; }

CString HeadingElement(int level) {
    CString text;
    // The placeholder is a single character, hence %c.
    text.Format("<h%d>%c</h%d>", level, kSelectionPlaceholder, level);
    return text;
}

}  // namespace corvane::dialogs
