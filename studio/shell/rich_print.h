#pragma once
// Printing of a build run's report: the printer is chosen in the print dialog, the text is laid
// out in MM_HIENGLISH (0.001 inch, y upward) with word wrap between fixed margins, and every
// page gets a header with the date and time, the title and the page number.
//
// The layout decisions (page frame, line split, page breaks) are plain functions so that they
// can be checked without a printer.
//
// GUI thread only.

#include <string>
#include <string_view>
#include <vector>

#include "platform/afx/dc.h"
#include "platform/core/afx_string.h"

class CWnd;

namespace corvane::shell {

// Where things go on a page, in logical units of MM_HIENGLISH with y = 0 at the bottom edge of
// the printable area.
struct RichPrintFrame {
    int left = 0;        // left margin of the text
    int right = 0;       // right margin of the text and end of the header rule
    int headerY = 0;     // top of the header texts
    int firstLineY = 0;  // top of a page's first text line
    int fullY = 0;       // a page is full once the text has come down to here
};

// The frame of a printable area width x height (logical units) whose font is charHeight high.
RichPrintFrame MakeRichPrintFrame(int width, int height, int charHeight);

// True once a page whose next line would start at y has no room left.
inline bool IsRichPrintPageFull(const RichPrintFrame& frame, int y) {
    return y <= frame.fullY;
}

// The lines printed for a text: it is split at each line feed, a trailing carriage return is
// dropped from each piece, and the text's end makes one more line (an empty text is one empty
// line, a text ending in a line feed ends in an empty line).
std::vector<std::string> SplitReportLines(std::string_view text);

// How many lines go on each page, given each line's height. A page break follows the line that
// fills a page, so a text whose last line fills a page ends with an empty page.
std::vector<int> RichPrintPageSizes(const RichPrintFrame& frame, const std::vector<int>& heights);

}  // namespace corvane::shell

// Prints a report text on a printer the user chooses; the build output pane owns one and sets
// its title.
class CRichPrint {
public:
    explicit CRichPrint(CWnd* owner);
    CRichPrint(const CRichPrint&) = delete;
    CRichPrint& operator=(const CRichPrint&) = delete;
    virtual ~CRichPrint();

    // Prints the whole text (a page range chosen in the dialog is not used); nothing when the
    // dialog is cancelled or the printer refuses the job.
    void Print(const CString& text);

    CDC m_dcPrinter;     // attached for the length of one print
    CString m_strTitle;  // centred in every page header
    CWnd* m_pOwner = nullptr;

protected:
    // Date and time, title, "Page: n" and a rule under them.
    void PrintPageHeader(const corvane::shell::RichPrintFrame& frame, int width, int page);
};
