/*
 * Scrolls credit lines up through a static control, or shows a still first page when it paints
 * without a running timer. The last character of a line selects its kind, and with it the font,
 * colour and height, or a bitmap resource. Each step may take the next line, then moves the
 * persistent work bitmap up one row and draws the newly visible part of the current line at the
 * bottom. Painting copies that bitmap to the window and builds it first when it is missing, so
 * deleting it resets the picture. Tick, line height and visible row count carry over between
 * steps.
 */
#include "studio/controls/painted/credits_ctrl.h"

#include <algorithm>

#include "platform/win32/gdi_state.h"

namespace corvane::controls {

// The empty test must come first, since the code is read from the last character. A line holding
// only a code keeps its kind with an empty text, and a line with an unknown last character stays
// whole as normal text.
CreditLine ClassifyCreditLine(const CString& line) {
    if (line.IsEmpty())
        return {CreditKind::kBlank, CString()};
    const CString text = line.Left(line.GetLength() - 1);
    switch (line[line.GetLength() - 1]) {
        case kCreditTitleCode:
            return {CreditKind::kTitle, text};
        case kCreditGroupCode:
            return {CreditKind::kGroup, text};
        case kCreditGroupTitleCode:
            return {CreditKind::kGroupTitle, text};
        case kCreditBitmapCode:
            return {CreditKind::kBitmap, text};
        default:
            return {CreditKind::kNormal, line};
    }
}

// Empty fields are kept: "a;b;" split at ';' gives "a", "b" and "". An empty text gives one empty
// line, so the result always has at least one element.
std::vector<CString> SplitCredits(const CString& text, char delimiter) {
    std::vector<CString> lines;
    const std::string& bytes = text.Str();
    size_t start = 0;
    while (true) {
        const size_t end = bytes.find(delimiter, start);
        if (end == std::string::npos) {
            lines.emplace_back(std::string_view(bytes).substr(start));
            return lines;
        }
        lines.emplace_back(std::string_view(bytes).substr(start, end - start));
        start = end + 1;
    }
}

// Paces the lines: with a height of 21, ticks 1 to 20 answer false and tick 21 answers true and
// restarts at 1, so a line is taken every 21 calls. The lower bound of 1 avoids a division by
// zero.
bool CreditTickTakesLine(int& tick, int lineHeight) {
    const int remainder = tick % std::max(1, lineHeight);
    ++tick;
    if (remainder != 0)
        return false;
    tick = 1;
    return true;
}

int CreditBandLeft(int clientWidth, int bandWidth) {
    return (clientWidth - bandWidth) / 2;
}

// The band never narrows. In a client width of 300, a band of 100 meeting a text of 500 becomes
// 300, while a band already at 350 stays 350.
int WidenCreditBand(int bandWidth, int width, int clientWidth) {
    if (width <= bandWidth)
        return bandWidth;
    return std::max(bandWidth, std::min(width, clientWidth));
}

// Mode 1 runs from the component to 0 and mode 2 from it to 255; modes 3 and 4 run to it from 0
// and from 255. For component 255, mode 1 at band 100 gives 155; for component 0, mode 2 at band
// 100 gives 100.
int CreditGradientComponent(int mode, int component, int band) {
    const float c = static_cast<float>(component);
    const float i = static_cast<float>(band);
    const float toBlack = c / 255.0f;
    const float toWhite = (255.0f - c) / 255.0f;
    switch (mode) {
        case 1:
            return static_cast<int>(c - i * toBlack);
        case 2:
            return static_cast<int>(c + i * toWhite);
        case 3:
            return static_cast<int>(i * toBlack);
        case 4:
            return 255 - static_cast<int>(i * toWhite);
        default:
            return component;
    }
}

COLORREF CreditGradientColour(int mode, COLORREF background, int band) {
    return RGB(CreditGradientComponent(mode, GetRValue(background), band),
               CreditGradientComponent(mode, GetGValue(background), band),
               CreditGradientComponent(mode, GetBValue(background), band));
}

int CreditGradientBandLeft(int band, int clientWidth) {
    return static_cast<int>(static_cast<float>(band) * static_cast<float>(clientWidth) /
                            static_cast<float>(kCreditGradientBands));
}

// Rounds down, so the band found begins at or before x; the clamp keeps the result a valid band
// for an x outside the client area.
int CreditGradientFirstBand(int x, int clientWidth) {
    if (clientWidth <= 0)
        return 0;
    return std::clamp(x * kCreditGradientBands / clientWidth, 0, kCreditGradientBands - 1);
}

}  // namespace corvane::controls

using corvane::controls::CreditKind;

namespace {

const char* const kCreditFace = "Arial";
// Indexed by TextKindIndex, so the order is title, group, group title, normal.
const LONG kKindWeights[4] = {FW_BOLD, FW_BOLD, FW_BOLD, FW_THIN};
// DT_NOPREFIX makes an ampersand in a credit appear as itself instead of underlining the next
// letter.
constexpr UINT kLineFormat = DT_CENTER | DT_SINGLELINE | DT_NOPREFIX;

}  // namespace

BEGIN_MESSAGE_MAP(CCreditStatic, CStatic)
ON_WM_PAINT()
ON_WM_ERASEBKGND()
ON_WM_TIMER()
ON_WM_DESTROY()
END_MESSAGE_MAP()

CCreditStatic::CCreditStatic()
    : m_colors{RGB(0, 0, 0), RGB(255, 0, 0), RGB(255, 255, 0), RGB(0, 255, 255),
               RGB(255, 255, 255)},
      m_heights{21, 19, 17, 15},
      m_speeds{70, 40, 10} {}

CCreditStatic::~CCreditStatic() {
    ReleaseBitmapLine();
    m_bmpWork.DeleteObject();
    m_strCurrentLine.Empty();
    m_creditLines.RemoveAll();
}

// Must follow every replacement of the list, because m_posNext points into its nodes. The tick
// starts at 1, so with a line height above 1 the first line is taken only after that many steps.
// The current line, the band width and the first-pass flag stay as they are.
void CCreditStatic::ResetScroll() {
    m_posNext = m_creditLines.GetHeadPosition();
    m_nTick = 1;
    m_nCurrentY = 0;
}

void CCreditStatic::SetCredits(const CString& text, char delimiter) {
    m_creditLines.RemoveAll();
    for (const CString& line : corvane::controls::SplitCredits(text, delimiter))
        m_creditLines.AddTail(line);
    ResetScroll();
    // A standing first page would otherwise keep showing the lines it was drawn from.
    if (m_nTimerId == 0 && m_bmpWork.m_hObject != nullptr) {
        m_bmpWork.DeleteObject();
        if (m_hWnd != nullptr && ::IsWindow(m_hWnd))
            Invalidate(FALSE);
    }
}

// The index is selected even when the period is rejected, so a period of 0 switches to the stored
// one. A running timer keeps its old period, as the value is read only when scrolling starts.
void CCreditStatic::SetSpeed(UINT index, int period) {
    if (index >= std::size(m_speeds))
        return;
    // A period below 1 would make the timer fire without pause.
    if (period > 0)
        m_speeds[index] = period;
    m_nCurrentSpeed = index;
}

void CCreditStatic::SetColor(UINT index, COLORREF colour) {
    if (index < std::size(m_colors))
        m_colors[index] = colour;
}

BOOL CCreditStatic::StartScrolling() {
    if (m_creditLines.IsEmpty() || m_hWnd == nullptr || !::IsWindow(m_hWnd))
        return FALSE;
    // Dropping the work bitmap makes scrolling begin on bare background instead of the still first
    // page. If the timer then cannot be set, the next paint builds the first page again.
    m_bmpWork.DeleteObject();
    m_nTimerId = SetTimer(kTimerEvent, static_cast<UINT>(m_speeds[m_nCurrentSpeed]), nullptr);
    if (m_nTimerId == 0)
        return FALSE;
    ResetScroll();
    return TRUE;
}

// Depends on the current band width, so a rectangle obtained earlier must be fetched again after
// widening. A band of 200 in a client width of 300 spans 50 to 250.
CRect CCreditStatic::BandRect(const CRect& client) const {
    const int left = client.left + corvane::controls::CreditBandLeft(client.Width(), m_nBandWidth);
    return CRect(left, client.top, left + m_nBandWidth, client.bottom);
}

// The index serves the height and weight tables directly and the colour table plus one, since
// colour 0 is the background. Blank and bitmap lines answer -1, which must be ruled out before
// indexing.
int CCreditStatic::TextKindIndex(CreditKind kind) {
    switch (kind) {
        case CreditKind::kTitle:
            return 0;
        case CreditKind::kGroup:
            return 1;
        case CreditKind::kGroupTitle:
            return 2;
        case CreditKind::kNormal:
            return 3;
        default:
            return -1;
    }
}

BOOL CCreditStatic::MakeLineFont(CFont& font, int kindIndex) const {
    // A positive height asks for the cell height, the same number that paces the lines, so a line
    // is fully in view when the next one is taken.
    return font.CreateFont(m_heights[kindIndex], 0, 0, 0, kKindWeights[kindIndex], FALSE, FALSE,
                           FALSE, ANSI_CHARSET, OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS,
                           PROOF_QUALITY, 6, kCreditFace);
}

// Clearing the flag lets MoveCredit count ticks and take lines again.
void CCreditStatic::ReleaseBitmapLine() {
    m_bmpLine.DeleteObject();
    m_bBitmapLine = FALSE;
}

// The gradient is laid out over the client width and not over the rectangle, so a one-row strip
// gets the same colours as the full fill around it. A mode outside 0 to 4 paints nothing.
void CCreditStatic::FillBackground(CDC& dc, const CRect& rect, int clientWidth) const {
    if (m_nGradient == 0) {
        dc.FillSolidRect(rect, m_colors[0]);
        return;
    }
    if (m_nGradient < 1 || m_nGradient > 4 || clientWidth <= 0)
        return;
    const COLORREF previous = dc.GetBkColor();
    for (int band = corvane::controls::CreditGradientFirstBand(rect.left, clientWidth);
         band < corvane::controls::kCreditGradientBands; ++band) {
        const int left = corvane::controls::CreditGradientBandLeft(band, clientWidth);
        if (left >= rect.right)
            break;
        // The right edge is the next band's left edge, so rounding leaves no gaps between bands.
        const int right = corvane::controls::CreditGradientBandLeft(band + 1, clientWidth);
        const CRect part(left, rect.top, right, rect.bottom + 1);
        dc.FillSolidRect(part,
                         corvane::controls::CreditGradientColour(m_nGradient, m_colors[0], band));
    }
    dc.SetBkColor(previous);
}

void CCreditStatic::DrawBitmap(CDC& dest, CBitmap& bitmap, int x, int y, int width, int height,
                               int srcX) {
    if (width <= 0 || height <= 0)
        return;
    CDC source;
    if (!source.CreateCompatibleDC(&dest))
        return;
    CBitmap* oldSource = source.SelectObject(&bitmap);
    if (!m_bTransparent) {
        dest.BitBlt(x, y, width, height, &source, srcX, 0, SRCCOPY);
        source.SelectObject(oldSource);
        return;
    }
    BITMAP info{};
    bitmap.GetBitmap(&info);
    // The mask is white where the picture is silver.
    CDC maskDc;
    CBitmap mask;
    maskDc.CreateCompatibleDC(&dest);
    mask.CreateBitmap(info.bmWidth, info.bmHeight, 1, 1, nullptr);
    CBitmap* oldMask = maskDc.SelectObject(&mask);
    // Copying from a colour to a monochrome bitmap turns pixels of the source's background colour
    // white and all others black, so this colour must be set before the copy.
    source.SetBkColor(kTransparentColour);
    maskDc.BitBlt(0, 0, info.bmWidth, info.bmHeight, &source, 0, 0, SRCCOPY);
    // The picture with its silver blacked out, ready to be ORed in.
    CDC inkDc;
    CBitmap ink;
    inkDc.CreateCompatibleDC(&dest);
    ink.CreateCompatibleBitmap(&dest, info.bmWidth, info.bmHeight);
    CBitmap* oldInk = inkDc.SelectObject(&ink);
    inkDc.BitBlt(0, 0, info.bmWidth, info.bmHeight, &source, 0, 0, SRCCOPY);
    // Copying from monochrome to colour maps white bits to the background colour and black bits to
    // the text colour. With black and white set this way, the AND blacks out the silver pixels and
    // keeps the rest.
    inkDc.SetBkColor(RGB(0, 0, 0));
    inkDc.SetTextColor(RGB(255, 255, 255));
    inkDc.BitBlt(0, 0, info.bmWidth, info.bmHeight, &maskDc, 0, 0, SRCAND);

    // The opposite colours make the AND keep the destination under silver and clear it under the
    // picture, and the OR then adds the picture. A silver pixel ends as (old AND white) OR black =
    // old, a red one as (old AND black) OR red = red.
    const COLORREF oldBk = dest.SetBkColor(RGB(255, 255, 255));
    const COLORREF oldText = dest.SetTextColor(RGB(0, 0, 0));
    dest.BitBlt(x, y, width, height, &maskDc, srcX, 0, SRCAND);
    dest.BitBlt(x, y, width, height, &inkDc, srcX, 0, SRCPAINT);
    dest.SetBkColor(oldBk);
    dest.SetTextColor(oldText);

    // The bitmaps are destroyed before their DCs, and GDI does not delete a bitmap that is still
    // selected, so each is deselected here.
    inkDc.SelectObject(oldInk);
    maskDc.SelectObject(oldMask);
    source.SelectObject(oldSource);
}

void CCreditStatic::MoveCredit() {
    if (m_hWnd == nullptr || !::IsWindow(m_hWnd))
        return;
    bool mayWiden = false;
    // While a picture scrolls in, the flag stops the tick from advancing, so no new line is taken
    // until its last row is shown.
    if (!m_bBitmapLine && corvane::controls::CreditTickTakesLine(m_nTick, m_nLineHeight)) {
        // An owner may step before there are any lines: then there is nothing to take.
        if (m_posNext == nullptr)
            m_posNext = m_creditLines.GetHeadPosition();
        if (m_posNext != nullptr) {
            m_strCurrentLine = m_creditLines.GetNext(m_posNext);
            // Read before the wrap below clears the flag, so the last line of the first pass can
            // still widen the band.
            mayWiden = m_bFirstPass != FALSE;
            if (m_posNext == nullptr) {
                m_bFirstPass = FALSE;
                m_posNext = m_creditLines.GetHeadPosition();
            }
        }
        m_nCurrentY = 0;
    }

    CRect client;
    GetClientRect(client);
    {
        // Only the model for the memory DC and the work bitmap; nothing is drawn to the window
        // through it.
        CClientDC dc(this);
        DrawStep(dc, client, mayWiden);
    }
    // The window shows the picture as it paints; painting now keeps one frame per step.
    RedrawWindow(nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW);
}

void CCreditStatic::DrawStep(CDC& windowDc, const CRect& client, bool mayWiden) {
    if (client.IsRectEmpty())
        return;
    CDC mem;
    if (!mem.CreateCompatibleDC(&windowDc))
        return;
    const int clientWidth = client.Width();
    const bool fresh = m_bmpWork.m_hObject == nullptr;
    // The bitmap is made from the window's DC, because one made from a new memory DC would be
    // monochrome.
    if (fresh && !m_bmpWork.CreateCompatibleBitmap(&windowDc, client.Width(), client.Height()))
        return;
    CBitmap* oldBitmap = mem.SelectObject(&m_bmpWork);
    if (fresh)
        FillBackground(mem, client, clientWidth);

    CRect band = BandRect(client);
    CRect strip;
    if (m_nBandWidth > 0) {
        // The scroll is clipped to the band, so only the band moves up and its bottom row becomes
        // free for the strip. Before any line has set a width there is nothing to scroll.
        mem.ScrollDC(0, -1, client, band, nullptr, nullptr);
        strip = CRect(band.left, band.bottom - 1, band.right, band.bottom);
    } else {
        strip = CRect(client.left, client.bottom - 1, client.right, client.bottom);
    }
    // Counts how many rows of the current line have entered at the bottom; taking a new line sets
    // it back to 0.
    ++m_nCurrentY;

    const corvane::controls::CreditLine line =
        corvane::controls::ClassifyCreditLine(m_strCurrentLine);
    CFont font;
    CFont* oldFont = nullptr;
    const int kindIndex = TextKindIndex(line.kind);
    // What a text step draws: a bitmap line whose picture is missing shows its own text.
    CString shown = line.kind == CreditKind::kBitmap ? m_strCurrentLine : line.text;
    if (kindIndex >= 0) {
        if (MakeLineFont(font, kindIndex))
            oldFont = mem.SelectObject(&font);
        // The next tick test uses this height. A blank line or a missing picture leaves the height
        // of the last text line in force.
        m_nLineHeight = m_heights[kindIndex];
        mem.SetTextColor(m_colors[kindIndex + 1]);
    } else if (line.kind == CreditKind::kBitmap && !m_bBitmapLine) {
        // A successful load happens once per line, because the flag then skips this branch. A
        // failed load is tried again at each step while the line is shown as text.
        if (m_bmpLine.LoadBitmap(line.text)) {
            BITMAP info{};
            m_bmpLine.GetBitmap(&info);
            const int centre = band.left + band.Width() / 2;
            m_rcBitmapLine = CRect(CPoint(centre - info.bmWidth / 2, band.bottom - info.bmHeight),
                                   CSize(info.bmWidth, info.bmHeight));
            m_bBitmapLine = TRUE;
        }
    }

    FillBackground(mem, strip, clientWidth);
    mem.SetBkMode(TRANSPARENT);

    if (!m_bBitmapLine) {
        if (mayWiden && !shown.IsEmpty()) {
            // Measured while the line's own font is selected, and before the target is built, so
            // that the text is centred in the widened band.
            const int widened = corvane::controls::WidenCreditBand(
                m_nBandWidth, mem.GetTextExtent(shown).cx, clientWidth);
            if (widened != m_nBandWidth) {
                m_nBandWidth = widened;
                band = BandRect(client);
            }
        }
        // The text is drawn from the top of this rectangle and clipped at its bottom. With 5 rows
        // counted, only the top 5 rows of the line appear, exactly over the part that has just
        // scrolled up.
        CRect target(band.left, band.bottom - m_nCurrentY, band.right, band.bottom);
        if (!shown.IsEmpty() && !target.IsRectEmpty())
            mem.DrawText(shown, target, kLineFormat);
    } else {
        if (mayWiden) {
            const int widened = corvane::controls::WidenCreditBand(
                m_nBandWidth, m_rcBitmapLine.Width(), clientWidth);
            if (widened != m_nBandWidth) {
                m_nBandWidth = widened;
                band = BandRect(client);
            }
        }
        // Only the band scrolls, so a picture wider than it is cut at its edges rather than
        // left to smear outside.
        const int rows = std::min(m_nCurrentY, m_rcBitmapLine.Height());
        // For a band of 50 to 250 and a picture of 0 to 300, this draws 200 columns starting at
        // picture column 50.
        const int left = std::max(m_rcBitmapLine.left, band.left);
        const int right = std::min(m_rcBitmapLine.right, band.right);
        DrawBitmap(mem, m_bmpLine, left, band.bottom - rows, right - left, rows,
                   left - m_rcBitmapLine.left);
        if (m_nCurrentY >= m_rcBitmapLine.Height()) {
            ReleaseBitmapLine();
            m_nCurrentY = 0;
            // Without this the next step would load the same picture again. The empty line and the
            // fresh tick also leave a gap of one line height before the next credit.
            m_strCurrentLine.Empty();
            m_nTick = 1;
        }
    }

    if (oldFont != nullptr)
        mem.SelectObject(oldFont);
    // A bitmap can be selected into only one DC at a time, and OnPaint selects this one right
    // after the step.
    mem.SelectObject(oldBitmap);
}

// Stacks the lines from the top, each moving y down by its drawn height, until the list ends or y
// passes the bottom edge.
void CCreditStatic::DrawFirstPage(CDC& mem, const CRect& client) {
    const int clientWidth = client.Width();
    FillBackground(mem, client, clientWidth);
    mem.SetBkMode(TRANSPARENT);
    const COLORREF defaultColour = mem.GetTextColor();
    int y = client.top;
    POSITION pos = m_creditLines.GetHeadPosition();
    while (pos != nullptr && y <= client.bottom) {
        const CString& raw = m_creditLines.GetNext(pos);
        const corvane::controls::CreditLine line = corvane::controls::ClassifyCreditLine(raw);
        const int kindIndex = TextKindIndex(line.kind);
        if (line.kind == CreditKind::kBlank) {
            y += mem.GetTextExtent("W", 1).cy;
            continue;
        }
        if (line.kind == CreditKind::kBitmap) {
            CBitmap picture;
            if (picture.LoadBitmap(line.text)) {
                BITMAP info{};
                picture.GetBitmap(&info);
                DrawBitmap(mem, picture, client.left + (clientWidth - info.bmWidth) / 2, y,
                           info.bmWidth, info.bmHeight, 0);
                y += info.bmHeight;
                continue;
            }
            mem.SetTextColor(defaultColour);
            CRect target(client.left, y, client.right, client.bottom);
            y += mem.DrawText(raw, target, kLineFormat);
            continue;
        }
        // Blank and bitmap lines have continued the loop above, so the index is 0 to 3 here.
        CFont font;
        CFont* oldFont = MakeLineFont(font, kindIndex) ? mem.SelectObject(&font) : nullptr;
        mem.SetTextColor(m_colors[kindIndex + 1]);
        if (line.text.IsEmpty()) {
            y += mem.GetTextExtent("W", 1).cy;
        } else {
            CRect target(client.left, y, client.right, client.bottom);
            y += mem.DrawText(line.text, target, kLineFormat);
        }
        if (oldFont != nullptr)
            mem.SelectObject(oldFont);
    }
}

// Claims the erase as done: OnPaint copies the picture over the client area, and erasing first
// would flicker.
BOOL CCreditStatic::OnEraseBkgnd(CDC*) {
    return TRUE;
}

void CCreditStatic::OnPaint() {
    // Constructed before the early returns, because beginning the paint validates the update
    // region; otherwise WM_PAINT would keep coming.
    CPaintDC dc(this);
    CRect client;
    GetClientRect(client);
    if (client.IsRectEmpty())
        return;
    CDC mem;
    if (!mem.CreateCompatibleDC(&dc))
        return;
    if (m_bmpWork.m_hObject == nullptr) {
        if (!m_bmpWork.CreateCompatibleBitmap(&dc, client.Width(), client.Height()))
            return;
        CBitmap* old = mem.SelectObject(&m_bmpWork);
        // While scrolling, the first step would start from the bare background anyway.
        if (m_nTimerId != 0)
            FillBackground(mem, client, client.Width());
        else
            DrawFirstPage(mem, client);
        mem.SelectObject(old);
    }
    CBitmap* old = mem.SelectObject(&m_bmpWork);
    dc.BitBlt(0, 0, client.Width(), client.Height(), &mem, 0, 0, SRCCOPY);
    mem.SelectObject(old);
}

void CCreditStatic::OnTimer(UINT_PTR nIDEvent) {
    if (nIDEvent == kTimerEvent)
        MoveCredit();
    CStatic::OnTimer(nIDEvent);
}

void CCreditStatic::OnDestroy() {
    CStatic::OnDestroy();
    if (m_nTimerId != 0)
        KillTimer(kTimerEvent);
    m_nTimerId = 0;
    // Positions into the list die with it.
    m_creditLines.RemoveAll();
    // MoveCredit tests this position for null, so a stale one would be followed into freed nodes.
    m_posNext = nullptr;
}
