// Text output and text metrics.

#include "platform/win32/gdi.h"

#include <QFontInfo>
#include <QFontMetrics>
#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/codepage.h"
#include "platform/win32/internal/gdi_tables.h"
#include "platform/win32/text_layout.h"

using corvane::gdi::DeviceContext;
using corvane::gdi::Emit;
using corvane::gdi::FindDc;
using corvane::gdi::FindOf;
using corvane::gdi::FontOfDc;
using corvane::gdi::GdiObject;
using corvane::gdi::kDpi;
using corvane::gdi::ObjType;
using corvane::gdi::ScaleOf;
using corvane::gdi::Shape;
using corvane::gdi::ShapeKind;
using corvane::gdi::ToDevice;

namespace {

// Text here is single bytes in code page 1252, so lengths and mnemonic positions count bytes.
QString ToQ(std::string_view text) {
    return QStringFromCp1252(text);
}

// The width in device pixels, as the DC's font is sized for the device; results meant for callers
// in logical units are divided by ScaleOf.
int Advance(const QFontMetrics& m, std::string_view text) {
    return m.horizontalAdvance(ToQ(text));
}

// A view into the caller's memory, not a copy. Null text is empty whatever the length, and a
// negative length means up to the NUL.
std::string_view TextOf(LPCSTR text, int length) {
    if (!text) {
        return {};
    }
    return length < 0 ? std::string_view(text)
                      : std::string_view(text, static_cast<size_t>(length));
}

}  // namespace

// Turns the call into one text shape: the reference point is mapped to the device, shifted by the
// alignment to the left end of the baseline, and emitted with its background and clip.
BOOL ExtTextOut(HDC dc, int x, int y, UINT options, const RECT* rect, LPCSTR text, UINT length,
                const INT* dx) {
    DeviceContext* d = FindDc(dc);
    if (!d) {
        return FALSE;
    }
    (void)dx;
    const std::string_view bytes = TextOf(text, static_cast<int>(length));
    const QFont font = FontOfDc(*d);
    const QFontMetrics m(font);
    const int width = Advance(m, bytes);
    const UINT align = d->state.textAlign;
    POINT origin{x, y};
    // With TA_UPDATECP the text starts at the DC's current position and the x and y passed in are
    // ignored.
    if (align & TA_UPDATECP) {
        origin = d->state.current;
    }
    QPoint p = ToDevice(d->state, origin.x, origin.y);
    // TA_CENTER contains the bit of TA_RIGHT, so the whole value is compared first; testing
    // TA_RIGHT first would take centred text for right-aligned.
    if ((align & TA_CENTER) == TA_CENTER) {
        p.rx() -= width / 2;
    } else if (align & TA_RIGHT) {
        p.rx() -= width;
    }
    // With p.y() 100, ascent 12 and descent 3, the baseline is 112 for the default top alignment,
    // 100 for TA_BASELINE and 97 for TA_BOTTOM. TA_BASELINE contains the bit of TA_BOTTOM and so
    // is tested first, in full.
    int baseline = p.y() + m.ascent();
    if ((align & TA_BASELINE) == TA_BASELINE) {
        baseline = p.y();
    } else if (align & TA_BOTTOM) {
        baseline = p.y() - m.descent();
    }
    if (align & TA_UPDATECP) {
        d->state.current.x += (align & TA_RIGHT) ? -width : width;
    }

    Shape s;
    s.kind = ShapeKind::kText;
    s.font = font;
    s.textColor = corvane::gdi::ColorOf(d->state.textColor);
    s.bkColor = corvane::gdi::ColorOf(d->state.bkColor);
    s.lines = {std::string(bytes)};
    s.points = {QPoint(p.x(), baseline)};
    // One entry for each line; -1 means no letter is underlined.
    s.mnemonics = {-1};
    const QRect textBox(p.x(), baseline - m.ascent(), width, m.height());
    // ETO_OPAQUE fills the caller's whole rectangle whatever the background mode is. Otherwise the
    // background covers just the text's own box, and an empty string has none.
    if (rect && (options & ETO_OPAQUE)) {
        s.rect = ToDevice(d->state, *rect);
        s.opaque = true;
    } else {
        s.rect = textBox;
        s.opaque = d->state.bkMode == OPAQUE && !bytes.empty();
    }
    if (rect && (options & ETO_CLIPPED)) {
        s.clip = ToDevice(d->state, *rect);
    }
    // Empty text with an opaque rectangle must still go out: this is the usual way to fill a
    // rectangle with the background colour.
    if (!bytes.empty() || s.opaque) {
        Emit(*d, std::move(s));
    }
    return TRUE;
}

BOOL TextOut(HDC dc, int x, int y, LPCSTR text, int length) {
    // A negative length would survive the casts to UINT and back, and TextOf would then read up to
    // the NUL instead of failing.
    if (length < 0) {
        return FALSE;
    }
    return ExtTextOut(dc, x, y, 0, nullptr, text, static_cast<UINT>(length), nullptr);
}

// Works in stages: expand tabs, split into lines, strip prefixes, shorten with ellipses, measure,
// then either report the size or place the lines. Widths are compared in device pixels, and the
// result is the text height in logical units, 0 on failure.
int DrawText(HDC dc, LPCSTR text, int length, LPRECT rect, UINT format) {
    DeviceContext* d = FindDc(dc);
    if (!d || !rect || !text) {
        return 0;
    }
    std::string bytes(TextOf(text, length));
    const QFont font = FontOfDc(*d);
    const QFontMetrics m(font);
    const double scale = ScaleOf(d->state);
    // The layout helpers know no fonts; they measure through this, in the same device pixels as
    // boxWidth.
    const corvane::gdi::MeasureFn measure = [&m](std::string_view t) { return Advance(m, t); };
    if (format & DT_EXPANDTABS) {
        bytes = corvane::gdi::ExpandTabs(bytes);
    }
    const QRect box = ToDevice(d->state, *rect);
    const int boxWidth = box.width();

    std::vector<std::string> lines;
    if (format & DT_SINGLELINE) {
        // Line breaks are dropped, not replaced by a space: "a\r\nb" becomes "ab".
        std::string one;
        for (char c : bytes) {
            if (c != '\r' && c != '\n') {
                one += c;
            }
        }
        lines.push_back(one);
    } else {
        lines = corvane::gdi::BreakLines(bytes, boxWidth, (format & DT_WORDBREAK) != 0,
                                         (format & DT_EDITCONTROL) != 0, measure);
    }
    std::vector<int> mnemonics;
    for (std::string& line : lines) {
        int mark = -1;
        if (!(format & DT_NOPREFIX)) {
            line = corvane::gdi::StripPrefixes(line, &mark);
        }
        // DT_HIDEPREFIX still removes the ampersand but records no letter to underline. Pushing
        // for every line keeps the entries parallel to the lines.
        mnemonics.push_back((format & DT_HIDEPREFIX) ? -1 : mark);
    }
    // Under DT_CALCRECT the text is measured at its full width, and the caller's string is left
    // alone.
    if (!(format & DT_CALCRECT) &&
        (format & (DT_END_ELLIPSIS | DT_PATH_ELLIPSIS | DT_WORD_ELLIPSIS))) {
        for (std::string& line : lines) {
            std::string shortened = (format & DT_PATH_ELLIPSIS)
                                        ? corvane::gdi::PathEllipsis(line, boxWidth, measure)
                                        : corvane::gdi::EndEllipsis(line, boxWidth, measure);
            if (shortened != line && (format & DT_MODIFYSTRING) && lines.size() == 1 &&
                length != 0) {
                // The caller's buffer holds the text plus room for the ellipsis.
                std::memcpy(const_cast<char*>(text), shortened.c_str(), shortened.size() + 1);
            }
            line = std::move(shortened);
        }
    }

    const int lineHeight = m.height() + ((format & DT_EXTERNALLEADING) ? m.leading() : 0);
    int widest = 0;
    for (const std::string& line : lines) {
        widest = std::max(widest, Advance(m, line));
    }
    const int height = lineHeight * static_cast<int>(lines.size());
    // The answer is in logical units, as the rectangle is.
    const int logicalHeight = static_cast<int>(std::lround(height / scale));
    if (format & DT_CALCRECT) {
        const int logicalWidth = static_cast<int>(std::lround(widest / scale));
        rect->right = rect->left + logicalWidth;
        // Left and top stay as the caller set them. Outside MM_TEXT the logical y axis is taken to
        // point up, so the bottom is a smaller number than the top.
        rect->bottom = rect->top + (d->state.mapMode == MM_TEXT ? logicalHeight : -logicalHeight);
        return logicalHeight;
    }

    int top = box.top();
    if (format & DT_SINGLELINE) {
        if (format & DT_VCENTER) {
            top = box.top() + (box.height() - height) / 2;
        } else if (format & DT_BOTTOM) {
            top = box.top() + box.height() - height;
        }
    }
    Shape s;
    s.kind = ShapeKind::kText;
    s.font = font;
    s.textColor = corvane::gdi::ColorOf(d->state.textColor);
    s.bkColor = corvane::gdi::ColorOf(d->state.bkColor);
    s.opaque = d->state.bkMode == OPAQUE;
    s.mnemonics = mnemonics;
    QRect covered;
    for (size_t i = 0; i < lines.size(); ++i) {
        const int w = Advance(m, lines[i]);
        int left = box.left();
        if (format & DT_CENTER) {
            // A line wider than the box overhangs on both sides: 120 in a box of 100 starts 10
            // pixels left of it. The clip below cuts that off unless DT_NOCLIP is given.
            left = box.left() + (boxWidth - w) / 2;
        } else if (format & DT_RIGHT) {
            left = box.left() + boxWidth - w;
        }
        const int lineTop = top + lineHeight * static_cast<int>(i);
        s.points.push_back(QPoint(left, lineTop + m.ascent()));
        // An empty line counts as one pixel wide, so the covered box does not come out empty.
        covered = covered.united(QRect(left, lineTop, std::max(w, 1), m.height()));
    }
    // Moved out after the loop above, which still measures the lines.
    s.lines = std::move(lines);
    s.rect = covered;
    if (!(format & DT_NOCLIP)) {
        s.clip = box;
    }
    Emit(*d, s);
    return logicalHeight;
}

// Measures the bytes as one run, without treating tabs, line breaks or ampersands specially, in
// logical units. Unlike in DrawText, a negative length is refused.
BOOL GetTextExtentPoint32(HDC dc, LPCSTR text, int length, LPSIZE size) {
    const DeviceContext* d = FindDc(dc);
    if (!d || !size || length < 0) {
        return FALSE;
    }
    const QFontMetrics m(FontOfDc(*d));
    const double scale = ScaleOf(d->state);
    size->cx = static_cast<LONG>(std::lround(Advance(m, TextOf(text, length)) / scale));
    size->cy = static_cast<LONG>(std::lround(m.height() / scale));
    return TRUE;
}

BOOL GetTextExtentPoint(HDC dc, LPCSTR text, int length, LPSIZE size) {
    return GetTextExtentPoint32(dc, text, length, size);
}

// Walks the text run by run: at a tab, the run so far is added to x and x jumps to the next stop.
// The last run, after the final tab, is added at the end.
DWORD GetTabbedTextExtent(HDC dc, LPCSTR text, int length, int tabCount, const INT* tabStops) {
    const DeviceContext* d = FindDc(dc);
    if (!d || length < 0) {
        return 0;
    }
    const QFontMetrics m(FontOfDc(*d));
    const int defaultTab = 8 * m.averageCharWidth();
    int x = 0;
    int tabIndex = 0;
    std::string run;
    for (char c : TextOf(text, length)) {
        if (c != '\t') {
            run += c;
            continue;
        }
        x += Advance(m, run);
        run.clear();
        int stop = 0;
        if (tabCount == 1 && tabStops) {
            const int step = std::max(1, static_cast<int>(tabStops[0]));
            // A single stop is a repeating interval. The plus one moves on even from an exact
            // stop: with an interval of 50, both 50 and 60 go to 100.
            stop = (x / step + 1) * step;
        } else if (tabCount > 1 && tabStops) {
            // Stops at or left of x are passed over for good, since x just grows. With stops 40
            // and 80, an x of 45 goes to 80; past the last stop a tab is as wide as a space.
            while (tabIndex < tabCount && tabStops[tabIndex] <= x) {
                ++tabIndex;
            }
            stop = tabIndex < tabCount ? tabStops[tabIndex] : x + Advance(m, " ");
        } else {
            stop = (x / defaultTab + 1) * defaultTab;
        }
        x = stop;
    }
    x += Advance(m, run);
    // Width in the low word and height in the high word, 16 bits for each.
    return static_cast<DWORD>(MAKELONG(x, m.height()));
}

BOOL GetTextMetrics(HDC dc, LPTEXTMETRIC metrics) {
    const DeviceContext* d = FindDc(dc);
    if (!d || !metrics) {
        return FALSE;
    }
    const QFont font = FontOfDc(*d);
    const QFontMetrics m(font);
    // Logical units, as text extents are: callers space lines with them.
    const double scale = ScaleOf(d->state);
    const auto logical = [scale](int pixels) {
        return static_cast<LONG>(std::lround(pixels / scale));
    };
    // Fields not set below, such as the overhang, read as 0.
    std::memset(metrics, 0, sizeof *metrics);
    metrics->tmAscent = logical(m.ascent());
    metrics->tmDescent = logical(m.descent());
    // Summed from the rounded parts so the three fields agree. At a scale of 1.5, ascent 13 and
    // descent 4 round to 9 and 3, so the height is 12, while 17 rounded on its own would give 11.
    metrics->tmHeight = metrics->tmAscent + metrics->tmDescent;
    metrics->tmInternalLeading = logical(std::max(0, m.ascent() + m.descent() - font.pixelSize()));
    metrics->tmExternalLeading = logical(std::max(0, m.leading()));
    metrics->tmAveCharWidth = logical(m.averageCharWidth());
    metrics->tmMaxCharWidth = logical(m.maxWidth());
    metrics->tmWeight = font.weight();
    metrics->tmItalic = font.italic() ? 1 : 0;
    metrics->tmUnderlined = font.underline() ? 1 : 0;
    metrics->tmStruckOut = font.strikeOut() ? 1 : 0;
    metrics->tmFirstChar = 0x20;
    metrics->tmLastChar = 0xFF;
    metrics->tmDefaultChar = '?';
    metrics->tmBreakChar = ' ';
    metrics->tmDigitizedAspectX = kDpi;
    metrics->tmDigitizedAspectY = kDpi;
    // QFontInfo describes the font that was really matched, while the QFont holds just the
    // request.
    const bool fixed = QFontInfo(font).fixedPitch();
    // The bit is set for variable-pitch fonts, as on Windows.
    metrics->tmPitchAndFamily = static_cast<BYTE>((fixed ? 0 : TMPF_FIXED_PITCH) | TMPF_TRUETYPE |
                                                  (fixed ? FF_MODERN : FF_SWISS));
    metrics->tmCharSet = ANSI_CHARSET;
    return TRUE;
}

int GetTextCharset(HDC dc) {
    return FindDc(dc) ? ANSI_CHARSET : -1;
}

int GetTextFace(HDC dc, int count, LPSTR name) {
    const DeviceContext* d = FindDc(dc);
    // The name comes from the LOGFONT the font was made with, so it is the face requested, not a
    // substitute.
    const GdiObject* font = d ? FindOf(d->state.font, ObjType::kFont) : nullptr;
    if (!font) {
        return 0;
    }
    const size_t n = std::strlen(font->font.lfFaceName);
    if (!name || count <= 0) {
        // Without a buffer the answer is the size needed including the NUL, while a copy reports
        // the characters without it. "Arial" gives 6 here; with a count of 4 it is cut to "Ari"
        // and gives 3.
        return static_cast<int>(n + 1);
    }
    const size_t copied = std::min(n, static_cast<size_t>(count - 1));
    std::memcpy(name, font->font.lfFaceName, copied);
    name[copied] = 0;
    return static_cast<int>(copied);
}
