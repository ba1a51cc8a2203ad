// The build report printing: its page layout without a printer, then real PDF jobs read back
// with the poppler tools (pdfinfo, pdftotext -bbox for where each word landed).

#include "studio/shell/rich_print.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <string>
#include <vector>

#include "platform/afx/common_dialogs.h"
#include "platform/afx/wnd.h"
#include "platform/core/date_format.h"
#include "platform/gui_test_env.h"
#include "platform/win32/modal_service.h"
#include "platform/win32/printing.h"
#include "support/pdf_pages.h"

namespace {

using corvane::shell::MakeRichPrintFrame;
using corvane::shell::RichPrintFrame;
using corvane::shell::RichPrintPageSizes;
using corvane::shell::SplitReportLines;

// Checks the report printing at two levels. The layout tests call the page frame, line splitting
// and page break functions with plain numbers and strings, so they need no printer. The
// RichPrintTest fixture then prints through CRichPrint: a prepared answer to the print dialog
// sends the job to a PDF in a temporary folder, pdftotext gives back each word with its position,
// and the tests compare these positions with the margins in points. Page breaks are tested at both
// levels, including the empty page left when the last line fills its page.
TEST(RichPrintLayoutTest, FrameOfAPage) {
    // Arguments are the page's width, height and line height. The margins are 200 at the left and
    // 100 at the right (8000 - 100 = 7900), and the header lies 400 below the top (10500 - 400 =
    // 10100). Y falls down the page: text starts three line heights under the header, 10100 - 3 *
    // 150 = 9650.
    const RichPrintFrame frame = MakeRichPrintFrame(8000, 10500, 150);
    EXPECT_EQ(frame.left, 200);
    EXPECT_EQ(frame.right, 7900);
    EXPECT_EQ(frame.headerY, 10100);
    EXPECT_EQ(frame.firstLineY, 10100 - 450);
    EXPECT_EQ(frame.fullY, 450);
    // The limit itself counts as full: 451 still has room, 450 has not, and neither has a position
    // past the bottom edge such as -20.
    EXPECT_FALSE(corvane::shell::IsRichPrintPageFull(frame, 451));
    EXPECT_TRUE(corvane::shell::IsRichPrintPageFull(frame, 450));
    EXPECT_TRUE(corvane::shell::IsRichPrintPageFull(frame, -20));
}

TEST(RichPrintLayoutTest, SplitsAtLineFeedsAndDropsOnlyALineEndsCarriageReturn) {
    struct Case {
        const char* text;
        std::vector<std::string> lines;
    };
    // A line feed separates lines and does not end them, so "one\n" gives a second, empty line and
    // an empty text gives one empty line. One carriage return is dropped from a line's end, also
    // at the end of the text without a line feed ("\r"); of two, the first stays ("a\r\r\n" gives
    // "a\r"), and one in the middle of a line stays too.
    const Case cases[] = {
        {"", {""}},
        {"one", {"one"}},
        {"one\ntwo", {"one", "two"}},
        {"one\n", {"one", ""}},
        {"one\r\ntwo\r\n", {"one", "two", ""}},
        {"\n\n", {"", "", ""}},
        {"\r", {""}},
        {"a\rb\nc", {"a\rb", "c"}},  // the last character of such a line is not lost
        {"a\r\r\n", {"a\r", ""}},
        {"\tx\r\n\ty", {"\tx", "\ty"}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(SplitReportLines(c.text), c.lines) << '"' << c.text << '"';
}

TEST(RichPrintLayoutTest, PageBreaksFollowTheLineThatFillsAPage) {
    // The first line starts at 1000 and a page is full at 100 or below.
    const RichPrintFrame frame{200, 7900, 1300, 1000, 100};
    struct Case {
        // Height of each line, in the order printed.
        std::vector<int> heights;
        // Number of lines expected on each page; a 0 is a page that was started and got none.
        std::vector<int> pages;
    };
    // A line is placed first and the page is tested afterwards. Eight lines of 100 end at 1000 -
    // 800 = 200, above the limit, so the page stays open. The ninth ends at 100, which is full,
    // and a new page starts whether or not a line follows: {9, 0}. A line of 2000 ends at -1000
    // and so closes the page it is on, leaving the next line for page two.
    const Case cases[] = {
        {{100}, {1}},
        {std::vector<int>(8, 100), {8}},
        {std::vector<int>(9, 100), {9, 0}},  // the last line fills the page: an empty page
        {std::vector<int>(10, 100), {9, 1}},
        {std::vector<int>(19, 100), {9, 9, 1}},
        {{300, 300, 200}, {3}},
        {{300, 300, 200, 100}, {4, 0}},
        {{2000, 100}, {1, 1}},  // a line taller than the page has a page of its own
        {{0, 0, 0}, {3}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(RichPrintPageSizes(frame, c.heights), c.pages) << c.heights.size() << " lines";
}

// A word of a PDF as pdftotext -bbox places it, in points from the paper's top left corner.
struct Word {
    std::string text;
    // Y grows downwards here, the opposite of the layout numbers above, so a lower line has a
    // larger yMin.
    double xMin;
    double yMin;
    double xMax;
    double yMax;
};
using Page = std::vector<Word>;

constexpr double kPointsPerInch = 72.0;
// The layer's PDF printers leave a quarter inch unprintable on each side of the paper.
constexpr double kPrintableLeft = 0.25 * kPointsPerInch;
// The paper is 8.5 inches wide; less a quarter inch on both sides, 8 remain.
constexpr double kPrintableWidth = 8.0 * kPointsPerInch;

// Prints real jobs to PDF files and reads the words back. Each test has its own temporary folder,
// which QTemporaryDir removes with the fixture, and an owner window for the print dialog.
class RichPrintTest : public corvane::test::GuiTest {
public:
    void SetUp() override {
        GuiTest::SetUp();
        ASSERT_TRUE(dir.isValid());
        ASSERT_TRUE(owner.CreateEx(0, nullptr, "Build", WS_OVERLAPPEDWINDOW, 0, 0, 400, 300,
                                   nullptr, nullptr));
    }
    void TearDown() override {
        // The window has to go while the GUI environment it was created in is still up.
        owner.DestroyWindow();
        GuiTest::TearDown();
    }

    std::string PathOf(const std::string& name) const {
        return QDir(dir.path()).filePath(QString::fromStdString(name)).toStdString();
    }
    // Prepares the answer the next print dialog will get, so it must be called before Print, which
    // opens the dialog. An empty path leaves the answer without an output file.
    static void AnswerPrintDialog(int result, const std::string& path) {
        corvane::modal::Answer answer;
        answer.result = result;
        if (!path.empty())
            answer.paths = {path};
        corvane::modal::Expect({corvane::modal::Kind::kPrintDialog, 0, "", answer});
    }
    // Runs one whole print job and returns the path the PDF was asked for. The return value does
    // not tell whether the job succeeded; callers find out by reading the file.
    std::string PrintTo(const std::string& name, const std::string& text,
                        const char* title = "Corvane Compile Infomation(nightly)") {
        const std::string path = PathOf(name);
        CRichPrint print(&owner);
        print.m_strTitle = title;
        AnswerPrintDialog(IDOK, path);
        print.Print(CString(text.c_str()));
        return path;
    }
    // Runs pdftotext and turns its output into one list of words per page. If the tool fails or
    // takes over 20 seconds the result has no pages, so callers assert the page count before
    // indexing.
    static std::vector<Page> PdfWords(const std::string& path) {
        QProcess process;
        process.start("pdftotext", {"-bbox", QString::fromStdString(path), "-"});
        std::vector<Page> pages;
        if (!process.waitForFinished(20000) || process.exitCode() != 0)
            return pages;
        const QString html = QString::fromUtf8(process.readAllStandardOutput());
        // Matches either the start of a page or a whole word element; for a word, groups 1 to 4
        // are the coordinates and group 5 is the text.
        static const QRegularExpression tag(
            R"re(<page |<word xMin="([-\d.]+)" yMin="([-\d.]+)" xMax="([-\d.]+)" yMax="([-\d.]+)">([^<]*)</word>)re");
        for (auto it = tag.globalMatch(html); it.hasNext();) {
            const QRegularExpressionMatch m = it.next();
            if (m.captured(0).startsWith("<page")) {
                // Added when the page starts and not at its first word, so that a blank page still
                // has its place in the result.
                pages.emplace_back();
                continue;
            }
            if (pages.empty())
                continue;
            QString text = m.captured(5);
            text.replace("&lt;", "<").replace("&gt;", ">").replace("&quot;", "\"");
            // The ampersand is decoded last. Done first, an escaped "&amp;lt;" would become "&lt;"
            // and then "<", although the printed text was "&lt;".
            text.replace("&amp;", "&");
            pages.back().push_back({text.toStdString(), m.captured(1).toDouble(),
                                    m.captured(2).toDouble(), m.captured(3).toDouble(),
                                    m.captured(4).toDouble()});
        }
        return pages;
    }
    // Finds the first word that equals the text in full, so "line1x" does not match "line10x". The
    // pointer leads into the page's vector and is good only while that page exists unchanged; null
    // means not found.
    static const Word* Find(const Page& page, const std::string& text) {
        for (const Word& w : page) {
            if (w.text == text)
                return &w;
        }
        return nullptr;
    }
    // Puts a space after every word, the last one too, so a search can include the closing space
    // to match a whole word.
    static std::string Texts(const Page& page) {
        std::string all;
        for (const Word& w : page)
            all += w.text + " ";
        return all;
    }
    // Numbered(3) gives "line1x\nline2x\nline3x". There is no line feed at the end, since that
    // would add an empty line and upset the page-fit counts.
    static std::string Numbered(int count) {
        std::string text;
        for (int i = 1; i <= count; ++i) {
            if (i > 1)
                text += "\n";
            text += "line" + std::to_string(i) + "x";
        }
        return text;
    }
    // The numbers n of the "line<n>x" words on a page, in order.
    static std::vector<int> LineNumbers(const Page& page) {
        std::vector<int> numbers;
        for (const Word& w : page) {
            // The prefix test comes first, so back() is not reached for an empty word. For
            // "line12x" stoi reads "12" and stops at the x.
            if (w.text.rfind("line", 0) == 0 && w.text.back() == 'x')
                numbers.push_back(std::stoi(w.text.substr(4)));
        }
        return numbers;
    }
    // The current date or time in the user's default format: a null time means now, and a null
    // format means the locale's own.
    static std::string Local(bool date) {
        char buffer[128] = {};
        if (date)
            ::GetDateFormat(LOCALE_USER_DEFAULT, 0, nullptr, nullptr, buffer, sizeof(buffer));
        else
            ::GetTimeFormat(LOCALE_USER_DEFAULT, 0, nullptr, nullptr, buffer, sizeof(buffer));
        return buffer;
    }

    QTemporaryDir dir;
    CWnd owner;
};

TEST_F(RichPrintTest, HeaderHasTheDateAndTimeTheCentredTitleAndThePageNumber) {
    // Read before and after printing, because the clock may tick, or the date change, while the
    // job runs. The printed date may equal either reading.
    const std::string dateBefore = Local(true);
    const std::string timeBefore = Local(false);
    const std::string path = PrintTo("header.pdf", "Compiling\tdone\nsecond line");
    const std::string dateAfter = Local(true);
    const std::string timeAfter = Local(false);

    const std::vector<corvane::modal::Record> records = corvane::modal::Records();
    ASSERT_FALSE(records.empty());
    EXPECT_EQ(records.back().kind, corvane::modal::Kind::kPrintDialog);
    // The dialog offers no printing of a selection, and it is the print dialog itself, not the
    // printer setup.
    EXPECT_NE(records.back().flags & PD_NOSELECTION, 0u);
    EXPECT_EQ(records.back().flags & PD_PRINTSETUP, 0u);
    ASSERT_NE(corvane::win::LastPrintJob(), nullptr);
    // The job's name is shorter than the title: the leading word and the part in brackets are
    // gone.
    EXPECT_EQ(corvane::win::LastPrintJob()->documentName, "Compile Infomation");

    ASSERT_EQ(corvane::test::PdfPageCount(path), 1);
    const std::vector<Page> pages = PdfWords(path);
    ASSERT_EQ(pages.size(), 1u);
    const Page& page = pages[0];
    const std::string all = Texts(page);

    // Date and time from the left edge of the printable area.
    EXPECT_TRUE(all.find(dateBefore) != std::string::npos ||
                all.find(dateAfter) != std::string::npos)
        << all;
    // On a busy machine the print can take seconds: the header's time lies between the two
    // readings (same format, zero-padded, so they compare as strings).
    const QRegularExpressionMatch time =
        QRegularExpression(QStringLiteral("\\d{1,2}:\\d{2}:\\d{2}"))
            .match(QString::fromStdString(all));
    ASSERT_TRUE(time.hasMatch()) << all;
    const std::string printed = time.captured(0).toStdString();
    EXPECT_TRUE(printed.size() == timeBefore.size() && timeBefore <= printed &&
                printed <= timeAfter)
        << printed << " not within " << timeBefore << " .. " << timeAfter;
    ASSERT_FALSE(page.empty());
    // The first word read back belongs to the header, so its left edge shows where the header
    // starts and its yMin serves as the header's height on the page below.
    EXPECT_NEAR(page.front().xMin, kPrintableLeft, 2.0) << page.front().text;

    // The title is centred on the area left of the 0.3 inch kept free at the right.
    const Word* open = Find(page, "Infomation(nightly)");
    const Word* corvane = Find(page, "Corvane");
    ASSERT_NE(open, nullptr) << all;
    ASSERT_NE(corvane, nullptr) << all;
    // In points: 18 + (576 - 21.6) / 2 = 295.2. The title's own centre is taken from the left edge
    // of its first word and the right edge of its last.
    const double centre = kPrintableLeft + (kPrintableWidth - 0.3 * kPointsPerInch) / 2;
    EXPECT_NEAR((corvane->xMin + open->xMax) / 2, centre, 3.0);
    EXPECT_NEAR(corvane->yMin, page.front().yMin, 1.0);

    // "Page: 1" ends 0.01 inch left of the right margin, 0.1 inch in from the area's right.
    const Word* number = Find(page, "1");
    ASSERT_NE(Find(page, "Page:"), nullptr) << all;
    ASSERT_NE(number, nullptr) << all;
    // 18 + 576 - 7.92 = 586.08 points.
    EXPECT_NEAR(number->xMax, kPrintableLeft + kPrintableWidth - 0.11 * kPointsPerInch, 2.0);
    EXPECT_NEAR(number->yMin, page.front().yMin, 1.0);

    // The text starts 0.2 inch in, below the header; tabs are expanded, lines stack down.
    const Word* first = Find(page, "Compiling");
    const Word* done = Find(page, "done");
    const Word* second = Find(page, "second");
    ASSERT_NE(first, nullptr) << all;
    ASSERT_NE(done, nullptr) << all;
    ASSERT_NE(second, nullptr) << all;
    EXPECT_NEAR(first->xMin, kPrintableLeft + 0.2 * kPointsPerInch, 2.0);
    // The first line is three line heights below the header line.
    EXPECT_GT(first->yMin, number->yMax);
    EXPECT_NEAR(first->yMin - number->yMin, 3 * (second->yMin - first->yMin), 2.0);
    // A gap of more than 5 points shows that the tab moved the second word on.
    EXPECT_GT(done->xMin, first->xMax + 5.0);
    EXPECT_NEAR(second->xMin, first->xMin, 1.0);
    EXPECT_GT(second->yMin, first->yMax - 1.0);
}

TEST_F(RichPrintTest, LongLinesWrapWholeWordsBetweenTheMargins) {
    // The words are numbered so that a lost, repeated or reordered one can be told apart, and the
    // closing "w" keeps them distinct from ordinary text.
    std::string longLine;
    for (int i = 1; i <= 60; ++i)
        longLine += "word" + std::to_string(i) + "w ";
    const std::string path = PrintTo("wrap.pdf", "before\n" + longLine + "\nafter");
    const std::vector<Page> pages = PdfWords(path);
    ASSERT_EQ(pages.size(), 1u);
    const Page& page = pages[0];
    // The right margin in points: 18 + 576 - 7.2 = 586.8.
    const double right = kPrintableLeft + kPrintableWidth - 0.1 * kPointsPerInch;

    double lastY = 0;
    std::vector<double> rows;
    for (int i = 1; i <= 60; ++i) {
        const Word* w = Find(page, "word" + std::to_string(i) + "w");
        ASSERT_NE(w, nullptr) << "word" << i << " in " << Texts(page);
        EXPECT_LE(w->xMax, right + 1.0) << w->text;
        EXPECT_GE(w->yMin, lastY - 1.0) << w->text;  // in reading order
        // A word more than a point lower than the last row starts a new row; smaller differences
        // count as the same row.
        if (rows.empty() || w->yMin > rows.back() + 1.0)
            rows.push_back(w->yMin);
        lastY = w->yMin;
    }
    // With a single row nothing would have wrapped, and the row height used below would be 0.
    EXPECT_GE(rows.size(), 2u);
    const Word* before = Find(page, "before");
    const Word* after = Find(page, "after");
    ASSERT_NE(before, nullptr);
    ASSERT_NE(after, nullptr);
    // The next line comes below every wrapped row of the long one.
    const double rowHeight = rows.size() > 1 ? rows[1] - rows[0] : 0;
    EXPECT_GT(rows.front(), before->yMin + 1.0);
    // Exactly one row further down: the space that ends the long line must not produce an extra
    // empty row.
    EXPECT_NEAR(after->yMin, rows.back() + rowHeight, 1.5);
}

TEST_F(RichPrintTest, BreaksPagesByItselfAndAFullLastPageLeavesAnEmptyOne) {
    // 100 lines need a second page; page 1 tells how many lines fit.
    const std::string path = PrintTo("two.pdf", Numbered(100));
    ASSERT_EQ(corvane::test::PdfPageCount(path), 2);
    const std::vector<Page> pages = PdfWords(path);
    ASSERT_EQ(pages.size(), 2u);
    const std::vector<int> one = LineNumbers(pages[0]);
    const std::vector<int> two = LineNumbers(pages[1]);
    ASSERT_GT(one.size(), 20u);
    // Both pages joined must give 1 to 100 without a gap, so no line is lost or printed twice at
    // the break.
    std::vector<int> all = one;
    all.insert(all.end(), two.begin(), two.end());
    for (size_t i = 0; i < all.size(); ++i)
        ASSERT_EQ(all[i], static_cast<int>(i) + 1) << "every line once, in order";
    ASSERT_EQ(all.size(), 100u);
    for (size_t p = 0; p < pages.size(); ++p) {
        const std::string texts = Texts(pages[p]);
        // The closing space keeps "Page: 1" from matching a page number that merely begins with 1.
        EXPECT_NE(texts.find("Page: " + std::to_string(p + 1) + " "), std::string::npos) << texts;
        EXPECT_NE(texts.find("Infomation(nightly)"), std::string::npos) << texts;
    }
    // The lines of page 2 start where those of page 1 did.
    const Word* firstOne = Find(pages[0], "line1x");
    const Word* firstTwo = Find(pages[1], "line" + std::to_string(one.size() + 1) + "x");
    ASSERT_NE(firstOne, nullptr);
    ASSERT_NE(firstTwo, nullptr);
    EXPECT_NEAR(firstOne->yMin, firstTwo->yMin, 0.5);

    const int fit = static_cast<int>(one.size());
    struct Case {
        int lines;
        int pages;
    };
    for (const Case c : {Case{fit - 1, 1}, Case{fit, 2}, Case{fit + 1, 2}}) {
        const std::string name = "fit" + std::to_string(c.lines) + ".pdf";
        const std::string file = PrintTo(name, Numbered(c.lines));
        ASSERT_EQ(corvane::test::PdfPageCount(file), c.pages) << c.lines << " lines";
        const std::vector<Page> got = PdfWords(file);
        ASSERT_EQ(got.size(), static_cast<size_t>(c.pages));
        // The first page holds all the lines up to its capacity and no more.
        EXPECT_EQ(LineNumbers(got[0]).size(), static_cast<size_t>(std::min(c.lines, fit)));
        if (c.lines == fit) {
            // The next page was started before the end of the text was known: it stays
            // blank, without even a header, as nothing was printed on it.
            EXPECT_TRUE(got[1].empty()) << Texts(got[1]);
        } else if (c.pages == 2) {
            EXPECT_NE(Texts(got[1]).find("Page: 2"), std::string::npos) << Texts(got[1]);
            EXPECT_EQ(LineNumbers(got[1]), std::vector<int>{c.lines});
        }
    }
}

// An empty text still counts as one empty line, as the splitting test shows, so there is a page to
// print and it gets its header.
TEST_F(RichPrintTest, AnEmptyTextPrintsOnePageWithItsHeader) {
    const std::string path = PrintTo("empty.pdf", "");
    ASSERT_EQ(corvane::test::PdfPageCount(path), 1);
    const std::vector<Page> pages = PdfWords(path);
    ASSERT_EQ(pages.size(), 1u);
    EXPECT_NE(Texts(pages[0]).find("Page: 1"), std::string::npos);
}

TEST_F(RichPrintTest, PrintsMessagesAsWrittenWithoutCarriageReturns) {
    // Windows text drawing can take an ampersand as a shortcut prefix and hide it; a single and a
    // doubled one are both here so that either loss would show.
    const std::string path = PrintTo("as_written.pdf", "cl R&D.c && link &x\r\nnext\r\n");
    const std::vector<Page> pages = PdfWords(path);
    ASSERT_EQ(pages.size(), 1u);
    const std::string all = Texts(pages[0]);
    // The words follow one another directly, from the space after the header up to "next", so a
    // stray character between the two lines would break the match.
    EXPECT_NE(all.find(" cl R&D.c && link &x next "), std::string::npos) << all;
    const corvane::win::PrintJob* job = corvane::win::LastPrintJob();
    ASSERT_NE(job, nullptr);
    ASSERT_EQ(job->pages.size(), 1u);
    // Looks at the text runs as they were handed to the printer, before the PDF and its reading
    // could hide a carriage return.
    for (const corvane::win::PrintedRun& run : job->pages[0].runs)
        EXPECT_EQ(run.text.find('\r'), std::string::npos) << run.text;
}

TEST_F(RichPrintTest, CancelPrintsNothing) {
    // Jobs are remembered beyond a single print, so earlier ones are cleared for the empty check
    // below to mean something.
    corvane::win::ClearPrintJobs();
    const std::string path = PathOf("cancelled.pdf");
    CRichPrint print(&owner);
    print.m_strTitle = "Corvane Compile Infomation(nightly)";
    // A path is given even though the answer is Cancel, so that a job started all the same would
    // have a file to leave behind.
    AnswerPrintDialog(IDCANCEL, path);
    print.Print("line one\nline two");
    EXPECT_TRUE(corvane::win::PrintJobs().empty());
    EXPECT_FALSE(QFile::exists(QString::fromStdString(path)));
    // After a cancelled dialog the print object must hold no printer device context.
    EXPECT_EQ(print.m_dcPrinter.GetSafeHdc(), nullptr);
}

}  // namespace
