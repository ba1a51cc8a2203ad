/*
 * Lays out a report text and prints it page by page. Print attaches the chosen printer's DC,
 * derives the page frame from the printable area and the font height, and walks the split lines
 * downwards, calling PrintPageHeader before a page's first line. RichPrintPageSizes applies the
 * same page-break rule to bare heights, so it and the loop in Print must change together.
 */
#include "studio/shell/rich_print.h"

#include <cstdlib>

#include "platform/afx/common_dialogs.h"
#include "platform/core/date_format.h"

namespace corvane::shell {

RichPrintFrame MakeRichPrintFrame(int width, int height, int charHeight) {
    RichPrintFrame frame;
    frame.left = 200;
    frame.right = width - 100;
    frame.headerY = height - 400;
    // With height 10500 and charHeight 160, headerY is 10100, firstLineY 9620 and fullY 480. The
    // line that reaches fullY is still printed whole, so the bottom reserve takes its overshoot:
    // one starting at 481 ends at 321.
    frame.firstLineY = frame.headerY - 3 * charHeight;
    frame.fullY = 3 * charHeight;
    return frame;
}

std::vector<std::string> SplitReportLines(std::string_view text) {
    std::vector<std::string> lines;
    size_t from = 0;
    while (true) {
        const size_t feed = text.find('\n', from);
        std::string_view line = text.substr(
            from, feed == std::string_view::npos ? std::string_view::npos : feed - from);
        // Only a line end's carriage return goes; one inside a line is the line's own text.
        if (!line.empty() && line.back() == '\r')
            line.remove_suffix(1);
        lines.emplace_back(line);
        if (feed == std::string_view::npos)
            return lines;
        // This may equal text.size(), which find and substr accept; the next round then adds the
        // empty last line and returns.
        from = feed + 1;
    }
}

std::vector<int> RichPrintPageSizes(const RichPrintFrame& frame, const std::vector<int>& heights) {
    std::vector<int> pages{0};
    int y = frame.firstLineY;
    for (size_t i = 0; i < heights.size(); ++i) {
        ++pages.back();
        // With firstLineY 1000, fullY 300 and four lines of 300, y runs 700, 400, 100; the third
        // line fills the page and the result is {3, 1}.
        y -= heights[i];
        if (IsRichPrintPageFull(frame, y)) {
            // The next page is started before it is known whether a line is left for it.
            pages.push_back(0);
            y = frame.firstLineY;
        }
    }
    return pages;
}

}  // namespace corvane::shell

namespace {

// Build messages are printed as written: an ampersand in them is no mnemonic prefix.
constexpr UINT kLineFormat = DT_WORDBREAK | DT_EXPANDTABS | DT_NOCLIP | DT_NOPREFIX;

// A part whose call fails is left empty, so the header still prints with the other one.
CString LocalDateAndTime() {
    char date[128] = {};
    char time[128] = {};
    if (::GetDateFormat(LOCALE_USER_DEFAULT, 0, nullptr, nullptr, date, sizeof(date)) == 0)
        date[0] = '\0';
    if (::GetTimeFormat(LOCALE_USER_DEFAULT, 0, nullptr, nullptr, time, sizeof(time)) == 0)
        time[0] = '\0';
    return CString(date) + " " + CString(time);
}

}  // namespace

CRichPrint::CRichPrint(CWnd* owner) : m_pOwner(owner) {}

CRichPrint::~CRichPrint() = default;

void CRichPrint::Print(const CString& text) {
    using corvane::shell::IsRichPrintPageFull;
    using corvane::shell::RichPrintFrame;

    CPrintDialog dialog(FALSE, PD_NOSELECTION, m_pOwner);
    if (dialog.DoModal() != IDOK)
        return;
    const HDC printer = dialog.GetPrinterDC();
    if (printer == nullptr)
        return;
    // From here to the Detach at the end the DC must be given back, so nothing in between may
    // return.
    m_dcPrinter.Attach(printer);

    DOCINFO info;
    info.lpszDocName = "Compile Infomation";
    bool printing = m_dcPrinter.StartDoc(&info) > 0;
    // Kept apart from printing, which can turn false later: a job that StartDoc accepted must be
    // ended or aborted, a refused one neither.
    const bool started = printing;
    printing = printing && m_dcPrinter.StartPage() > 0;
    if (printing) {
        // The mode is set before measuring, so that the character height and the converted area
        // are both in logical units.
        m_dcPrinter.SetMapMode(MM_HIENGLISH);
        const int charHeight = std::abs(m_dcPrinter.GetTextExtent("00", 2).cy);
        CSize area(m_dcPrinter.GetDeviceCaps(HORZRES), m_dcPrinter.GetDeviceCaps(VERTRES));
        m_dcPrinter.DPtoLP(&area);
        const int width = std::abs(area.cx);
        const int height = std::abs(area.cy);
        // y = height at the top edge of the printable area, 0 at its bottom edge.
        m_dcPrinter.SetWindowOrg(0, height);
        const RichPrintFrame frame = corvane::shell::MakeRichPrintFrame(width, height, charHeight);

        const std::string_view all(text.GetString(), static_cast<size_t>(text.GetLength()));
        int page = 1;
        bool headerDue = true;
        int y = frame.firstLineY;
        for (const std::string& line : corvane::shell::SplitReportLines(all)) {
            if (headerDue) {
                PrintPageHeader(frame, width, page++);
                y = frame.firstLineY;
                headerDue = false;
            }
            const int length = static_cast<int>(line.size());
            CRect measured(frame.left, y, frame.right, y);
            // DT_CALCRECT draws nothing and yields the height of the wrapped line. As y grows
            // upward, the real box's bottom is y minus that height.
            const int lineHeight =
                m_dcPrinter.DrawText(line.c_str(), length, &measured, kLineFormat | DT_CALCRECT);
            CRect box(frame.left, y, frame.right, y - lineHeight);
            m_dcPrinter.DrawText(line.c_str(), length, &box, kLineFormat);
            y -= lineHeight;
            if (IsRichPrintPageFull(frame, y)) {
                m_dcPrinter.EndPage();
                if (m_dcPrinter.StartPage() <= 0) {
                    printing = false;
                    break;
                }
                // The header waits for a next line, so a page opened after the last line stays
                // blank.
                headerDue = true;
            }
        }
    }
    if (printing) {
        m_dcPrinter.EndPage();
        m_dcPrinter.EndDoc();
    } else if (started) {
        // A job that could not get its pages is dropped rather than handed out incomplete.
        m_dcPrinter.AbortDoc();
    }
    ::DeleteDC(m_dcPrinter.Detach());
}

// Relies on the mapping mode and window origin that Print has set on m_dcPrinter.
void CRichPrint::PrintPageHeader(const corvane::shell::RichPrintFrame& frame, int width, int page) {
    m_dcPrinter.TextOut(0, frame.headerY, LocalDateAndTime());

    const CSize title = m_dcPrinter.GetTextExtent(m_strTitle);
    // Centres the title 150 units left of the middle: width 8000 and a title of 1000 give x =
    // 3350.
    m_dcPrinter.TextOut((width - 300 - title.cx) / 2, frame.headerY, m_strTitle);

    CString number;
    number.Format("Page: %d", page);
    const CSize numberSize = m_dcPrinter.GetTextExtent(number);
    m_dcPrinter.TextOut(frame.right - 10 - numberSize.cx, frame.headerY, number);

    // headerY is the top of the texts, so the rule lies one text height and 5 units lower, still
    // above firstLineY.
    const int ruleY = frame.headerY - std::abs(numberSize.cy) - 5;
    m_dcPrinter.MoveTo(0, ruleY);
    m_dcPrinter.LineTo(frame.right, ruleY);
}
