/*
 * Shows text that may be wider than its field by shortening each line in the middle before drawing
 * it. SetText stores the full text in the window and draws at once; OnPaint reads it back from the
 * window, so both routes end in DrawField with the unshortened text. DrawField passes a measuring
 * callback bound to its device context, which keeps the eliding functions free of any window. The
 * font is made on first use by EnsureFont, which both routes call before drawing.
 */
#include "studio/controls/painted/path_ellipsis_static.h"

#include "platform/afx/dc.h"
#include "platform/win32/text_layout.h"

namespace corvane::controls {

namespace {

constexpr std::string_view kDots = "...";

}  // namespace

// With one unit per character, "C:\work\docs\a.txt" is 18 wide. At width 14 the tail "\a.txt" and
// the dots take 9, leaving 5 for the start: "C:\wo...\a.txt".
std::string ElidePathLine(std::string_view line, int width, const TextMeasure& measure) {
    if (measure(line) <= width)
        return std::string(line);
    const size_t sep = line.find_last_of("\\/");
    if (sep == std::string_view::npos)
        return corvane::gdi::EndEllipsis(line, width, measure);
    // The tail keeps its separator, so the dots stand for the folders before it.
    const std::string_view tail = line.substr(sep);
    auto candidate = [&](size_t count) {
        std::string text(line.substr(0, count));
        // A kept '&' would turn the first dot into a mnemonic.
        while (!text.empty() && text.back() == '&')
            text.pop_back();
        text += kDots;
        text += tail;
        return text;
    };
    // With all of the start kept the line is only wider than it was.
    const size_t n = corvane::gdi::LongestFitting(
        sep == 0 ? 0 : sep - 1, [&](size_t count) { return measure(candidate(count)) <= width; });
    // The search answers npos when even the candidate with nothing of the start is too wide.
    if (n != std::string_view::npos)
        return candidate(n);
    std::string shortest(kDots);
    shortest += tail;
    return corvane::gdi::EndEllipsis(shortest, width, measure);
}

// For "a\r\nb\rc" this yields three lines joined by single line feeds. Text ending in a break gets
// a last, empty line, so the break survives; empty text passes through the loop once.
std::string ElidePathText(std::string_view text, int width, const TextMeasure& measure) {
    std::string out;
    size_t start = 0;
    while (true) {
        const size_t end = text.find_first_of("\r\n", start);
        out +=
            ElidePathLine(text.substr(start, end == std::string_view::npos ? std::string_view::npos
                                                                           : end - start),
                          width, measure);
        if (end == std::string_view::npos)
            break;
        out += '\n';
        start =
            end + ((text[end] == '\r' && end + 1 < text.size() && text[end + 1] == '\n') ? 2 : 1);
    }
    return out;
}

}  // namespace corvane::controls

BEGIN_MESSAGE_MAP(CEllipsesStatic, CWnd)
ON_WM_PAINT()
ON_WM_ERASEBKGND()
END_MESSAGE_MAP()

void CEllipsesStatic::EnsureFont(CDC& dc, bool painting) {
    // The member must outlive its use by the window, which is told of the font through SetFont but
    // does not own it.
    if (m_pFont != nullptr)
        return;
    auto font = std::make_unique<CFont>();
    if (font->CreateFont(-11, 0, 0, 0, FW_NORMAL, FALSE, FALSE, FALSE,
                         static_cast<BYTE>(dc.GetTextCharset()), OUT_DEFAULT_PRECIS,
                         CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY, DEFAULT_PITCH | FF_DONTCARE,
                         "MS Sans Serif")) {
        m_pFont = std::move(font);
        SetFont(m_pFont.get(), TRUE);
    } else if (painting) {
        // Asking for another paint from the paint that failed would repaint without end.
        return;
    }
    // After success inside a paint this asks for one more, now in the new font; the early return
    // above then stops the cycle.
    Invalidate(TRUE);
}

void CEllipsesStatic::DrawField(CDC& dc, const CString& text) {
    dc.SetBkMode(OPAQUE);
    dc.SetBkColor(::GetSysColor(COLOR_BTNFACE));
    CFont* old = m_pFont != nullptr ? dc.SelectObject(m_pFont.get()) : nullptr;
    CRect rect;
    GetClientRect(rect);
    // The shortening is done here, in few measures, since a path of any length may come in;
    // only the drawing is shortened, never the window text.
    const std::string shown =
        corvane::controls::ElidePathText(text.Str(), rect.Width(), [&dc](std::string_view line) {
            // DrawText hides the '&' of a mnemonic, so measuring the raw line would count
            // characters that take no room and shorten too early.
            const std::string visible = corvane::gdi::StripPrefixes(line);
            return static_cast<int>(
                dc.GetTextExtent(visible.data(), static_cast<int>(visible.size())).cx);
        });
    // Only the path-ellipsis flag: top-left, no word wrap.
    dc.DrawText(shown.c_str(), static_cast<int>(shown.size()), rect, DT_PATH_ELLIPSIS);
    // The context must not be released with the field's font still selected, so the previous one
    // goes back in.
    if (old != nullptr)
        dc.SelectObject(old);
}

// Without a window the call does nothing, and the text is not kept for later.
void CEllipsesStatic::SetText(const CString& text) {
    if (m_hWnd == nullptr)
        return;
    {
        CClientDC dc(this);
        EnsureFont(dc, false);
    }
    SetWindowText(text);
    CClientDC dc(this);
    CRect rect;
    GetClientRect(rect);
    dc.FillSolidRect(rect, ::GetSysColor(COLOR_3DLIGHT));
    DrawField(dc, text);
}

BOOL CEllipsesStatic::OnEraseBkgnd(CDC* pDC) {
    CRect rect;
    GetClientRect(rect);
    pDC->FillSolidRect(rect, ::GetSysColor(COLOR_BTNFACE));
    return static_cast<BOOL>(Default());
}

void CEllipsesStatic::OnPaint() {
    // The paint context comes first because constructing it validates the update region; an
    // Invalidate from EnsureFont before that would be lost.
    CPaintDC dc(this);
    EnsureFont(dc, true);
    CString text;
    GetWindowText(text);
    DrawField(dc, text);
}
