// Printer DCs writing PDF: device capabilities, mapping modes and text at printer resolution,
// the job calls and their failures, the job log, the PDF read back with pdftotext, and the
// print dialog's DC.

#include "platform/win32/printing.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStringList>
#include <QTemporaryDir>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "platform/afx/common_dialogs.h"
#include "platform/afx/dc.h"
#include "platform/core/date_format.h"
#include "platform/gui_test_env.h"

namespace {

using corvane::test::GuiTest;
using corvane::win::PrintedRun;
using corvane::win::PrintJob;

// Letter at 600 dpi with quarter-inch margins.
constexpr int kPrintableWidth = 4800;
constexpr int kPrintableHeight = 6300;

class PrintingTest : public GuiTest {
protected:
    void SetUp() override {
        GuiTest::SetUp();
        ASSERT_TRUE(dir_.isValid());
        corvane::win::ClearPrintJobs();
    }

    std::string PathOf(const char* name) const {
        return QDir(dir_.path()).filePath(name).toStdString();
    }

    static bool Exists(const std::string& path) {
        return QFile::exists(QString::fromStdString(path));
    }

    // The PDF as pdftotext lays it out: one form feed after each page.
    static std::string PdfText(const std::string& path) {
        QProcess tool;
        tool.start("pdftotext", {"-layout", QString::fromStdString(path), "-"});
        if (!tool.waitForFinished(20000) || tool.exitCode() != 0) {
            return "<pdftotext failed: " + tool.readAllStandardError().toStdString() + ">";
        }
        return tool.readAllStandardOutput().toStdString();
    }

    static std::vector<std::string> PdfPages(const std::string& path) {
        std::vector<std::string> pages;
        std::string text = PdfText(path);
        size_t from = 0;
        for (size_t ff = text.find('\f'); ff != std::string::npos; ff = text.find('\f', from)) {
            pages.push_back(text.substr(from, ff - from));
            from = ff + 1;
        }
        return pages;
    }

    static HFONT Font(LONG height, LONG weight = FW_NORMAL, const char* face = "Arial") {
        LOGFONT lf{};
        lf.lfHeight = height;
        lf.lfWeight = weight;
        std::strcpy(lf.lfFaceName, face);
        return CreateFontIndirect(&lf);
    }

    static POINT ToDevice(HDC dc, int x, int y) {
        POINT p{x, y};
        LPtoDP(dc, &p, 1);
        return p;
    }

    QTemporaryDir dir_;
};

// Positions in the text of `page`, in reading order of the given texts; -1 when one is missing.
std::vector<size_t> Order(const std::string& page, const std::vector<std::string>& texts) {
    std::vector<size_t> at;
    size_t from = 0;
    for (const std::string& t : texts) {
        const size_t found = page.find(t, from);
        if (found == std::string::npos) {
            return {};
        }
        at.push_back(found);
        from = found + t.size();
    }
    return at;
}

TEST_F(PrintingTest, PdfPrinterAnswersItsDeviceCaps) {
    HDC dc = corvane::win::CreatePdfPrinterDC(PathOf("caps.pdf"));
    ASSERT_NE(dc, nullptr);
    EXPECT_TRUE(corvane::win::IsPrinterDC(dc));
    EXPECT_EQ(GetObjectType(dc), OBJ_DC);
    const struct {
        int index;
        int expected;
    } cases[] = {
        {TECHNOLOGY, DT_RASPRINTER},
        {LOGPIXELSX, 600},
        {LOGPIXELSY, 600},
        {HORZRES, kPrintableWidth},
        {VERTRES, kPrintableHeight},
        {PHYSICALWIDTH, 5100},
        {PHYSICALHEIGHT, 6600},
        {PHYSICALOFFSETX, 150},
        {PHYSICALOFFSETY, 150},
        {HORZSIZE, 203},
        {VERTSIZE, 267},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(GetDeviceCaps(dc, c.index), c.expected) << "index " << c.index;
    }
    EXPECT_NE(GetDeviceCaps(dc, RASTERCAPS) & RC_BITBLT, 0);
    EXPECT_EQ(GetDeviceCaps(dc, RASTERCAPS) & RC_PALETTE, 0);
    // What tells a printer from the screen.
    HDC screenLike = CreateCompatibleDC(nullptr);
    EXPECT_EQ(GetDeviceCaps(screenLike, TECHNOLOGY), DT_RASDISPLAY);
    DeleteDC(screenLike);
    // The clip box is the printable area.
    RECT box{};
    EXPECT_EQ(GetClipBox(dc, &box), SIMPLEREGION);
    EXPECT_EQ(box.right, kPrintableWidth);
    EXPECT_EQ(box.bottom, kPrintableHeight);
    EXPECT_TRUE(DeleteDC(dc));
    EXPECT_FALSE(Exists(PathOf("caps.pdf")));
    EXPECT_EQ(corvane::win::CreatePdfPrinterDC(""), nullptr);

    // Screen and bitmap DCs are no printers and keep their own resolution.
    HDC memory = CreateCompatibleDC(nullptr);
    EXPECT_FALSE(corvane::win::IsPrinterDC(memory));
    EXPECT_EQ(GetDeviceCaps(memory, LOGPIXELSX), 96);
    EXPECT_EQ(StartDoc(memory, nullptr), SP_ERROR);
    DOCINFO info;
    info.lpszDocName = "x";
    EXPECT_EQ(StartDoc(memory, &info), SP_ERROR);
    DeleteDC(memory);
}

TEST_F(PrintingTest, MappingModesScaleByThePrinterResolution) {
    HDC dc = corvane::win::CreatePdfPrinterDC(PathOf("map.pdf"));
    // One inch right and one inch down the page, in each mode's units.
    const struct {
        int mode;
        int inch;
        int down;  // the sign of "down"
    } cases[] = {
        {MM_TEXT, 600, 1},    {MM_LOENGLISH, 100, -1}, {MM_HIENGLISH, 1000, -1},
        {MM_TWIPS, 1440, -1}, {MM_LOMETRIC, 254, -1},  {MM_HIMETRIC, 2540, -1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.mode);
        SetMapMode(dc, c.mode);
        const POINT device = ToDevice(dc, c.inch, c.down * c.inch);
        EXPECT_EQ(device.x, 600);
        EXPECT_EQ(device.y, 600);
        POINT back{600, 600};
        DPtoLP(dc, &back, 1);
        EXPECT_EQ(back.x, c.inch);
        EXPECT_EQ(back.y, c.down * c.inch);
    }

    // The report's page frame: the window origin at the top edge, y = H there and 0 at the
    // bottom edge of the printable area.
    SetMapMode(dc, MM_HIENGLISH);
    POINT size{GetDeviceCaps(dc, HORZRES), GetDeviceCaps(dc, VERTRES)};
    DPtoLP(dc, &size, 1);
    EXPECT_EQ(size.x, 8000);
    EXPECT_EQ(size.y, -10500);
    const int height = -size.y;
    SetWindowOrgEx(dc, 0, height, nullptr);
    EXPECT_EQ(ToDevice(dc, 0, height).y, 0);
    EXPECT_EQ(ToDevice(dc, 0, 0).y, kPrintableHeight);
    EXPECT_EQ(ToDevice(dc, 200, height - 400).x, 120);
    EXPECT_EQ(ToDevice(dc, 200, height - 400).y, 240);
    // The viewport origin moves device points.
    SetViewportOrgEx(dc, 30, 60, nullptr);
    EXPECT_EQ(ToDevice(dc, 0, height).x, 30);
    EXPECT_EQ(ToDevice(dc, 0, height).y, 60);
    DeleteDC(dc);
}

TEST_F(PrintingTest, TextMeasuresInLogicalUnitsAtPrinterResolution) {
    HDC dc = corvane::win::CreatePdfPrinterDC(PathOf("metrics.pdf"));
    // A font 0.12 inch high: 72 dots in device units, -120 in thousandths of an inch.
    HFONT device = Font(-72);
    HGDIOBJ old = SelectObject(dc, device);
    SIZE text{};
    ASSERT_TRUE(GetTextExtentPoint32(dc, "00", 2, &text));
    TEXTMETRIC tm{};
    ASSERT_TRUE(GetTextMetrics(dc, &tm));
    EXPECT_GE(tm.tmHeight, 72);
    EXPECT_LE(tm.tmHeight, 90);
    EXPECT_EQ(text.cy, tm.tmHeight);

    SetMapMode(dc, MM_HIENGLISH);
    HFONT logical = Font(-120);
    SelectObject(dc, logical);
    SIZE inches{};
    ASSERT_TRUE(GetTextExtentPoint32(dc, "00", 2, &inches));
    // The same dots, counted in thousandths of an inch (600 dots per inch).
    EXPECT_NEAR(inches.cx, text.cx * 1000 / 600, 2);
    EXPECT_NEAR(inches.cy, text.cy * 1000 / 600, 2);

    // DT_CALCRECT wraps at the margins and answers the height in logical units, the rectangle
    // growing downwards (y decreasing).
    RECT one{200, 5000, 2200, 5000};
    const int lineHeight = DrawText(dc, "word", -1, &one, DT_CALCRECT | DT_WORDBREAK);
    EXPECT_NEAR(lineHeight, inches.cy, 2);
    EXPECT_EQ(one.bottom, 5000 - lineHeight);
    RECT wrapped{200, 5000, 2200, 5000};
    const std::string longLine =
        "a line much wider than two inches between the margins wraps at word boundaries";
    const int wrappedHeight =
        DrawText(dc, longLine.c_str(), -1, &wrapped, DT_CALCRECT | DT_WORDBREAK | DT_NOCLIP);
    const int lines = (wrappedHeight + lineHeight / 2) / lineHeight;
    EXPECT_GE(lines, 3);
    EXPECT_NEAR(wrappedHeight, lines * lineHeight, lines);
    EXPECT_LE(wrapped.right, 2200);

    // The log tells the font of each run and where it went.
    DOCINFO info;
    info.lpszDocName = "Fonts";
    ASSERT_GT(StartDoc(dc, &info), 0);
    ASSERT_GT(StartPage(dc), 0);
    HFONT bold = Font(-120, FW_BOLD, "Courier New");
    SelectObject(dc, bold);
    TextOut(dc, 1000, -2000, "bold", 4);
    ASSERT_GT(EndPage(dc), 0);
    ASSERT_GT(AbortDoc(dc), 0);
    SelectObject(dc, logical);
    DeleteObject(bold);
    ASSERT_EQ(corvane::win::LastPrintJob()->pages.size(), 1u);
    ASSERT_EQ(corvane::win::LastPrintJob()->pages[0].runs.size(), 1u);
    const PrintedRun& run = corvane::win::LastPrintJob()->pages[0].runs[0];
    EXPECT_EQ(run.face, "Courier New");
    EXPECT_EQ(run.logicalHeight, -120);
    EXPECT_EQ(run.pixelSize, 72);
    EXPECT_TRUE(run.bold);
    EXPECT_FALSE(run.italic);
    EXPECT_EQ(run.device.x, 600);
    EXPECT_EQ(run.device.y, 1200);
    EXPECT_NEAR(run.logical.x, 1000, 2);
    EXPECT_NEAR(run.logical.y, -2000, 2);
    EXPECT_GT(run.baseline, run.device.y);

    // The printer's stock font keeps its physical size in every mapping mode: as many dots as
    // on a 96 dpi screen times 600 / 96.
    SelectObject(dc, GetStockObject(SYSTEM_FONT));
    TEXTMETRIC stockHiEnglish{};
    GetTextMetrics(dc, &stockHiEnglish);
    SetMapMode(dc, MM_TEXT);
    TEXTMETRIC stockText{};
    GetTextMetrics(dc, &stockText);
    HDC screen = CreateCompatibleDC(nullptr);
    TEXTMETRIC screenText{};
    GetTextMetrics(screen, &screenText);
    DeleteDC(screen);
    EXPECT_NEAR(stockText.tmHeight, screenText.tmHeight * 600 / 96, 12);
    EXPECT_NEAR(stockHiEnglish.tmHeight, stockText.tmHeight * 1000 / 600, 3);

    SelectObject(dc, old);
    DeleteDC(dc);
    DeleteObject(device);
    DeleteObject(logical);
}

TEST_F(PrintingTest, JobCallsOutOfOrderFail) {
    HDC dc = corvane::win::CreatePdfPrinterDC(PathOf("order.pdf"));
    DOCINFO info;
    info.lpszDocName = "Order";
    EXPECT_EQ(StartPage(dc), SP_ERROR);
    EXPECT_EQ(EndPage(dc), SP_ERROR);
    EXPECT_EQ(EndDoc(dc), SP_ERROR);
    EXPECT_EQ(AbortDoc(dc), SP_ERROR);
    const int first = StartDoc(dc, &info);
    EXPECT_GT(first, 0);
    EXPECT_EQ(StartDoc(dc, &info), SP_ERROR);
    EXPECT_EQ(EndPage(dc), SP_ERROR);
    EXPECT_GT(StartPage(dc), 0);
    EXPECT_EQ(StartPage(dc), SP_ERROR);
    EXPECT_GT(EndPage(dc), 0);
    EXPECT_EQ(EndPage(dc), SP_ERROR);
    EXPECT_GT(EndDoc(dc), 0);
    EXPECT_EQ(EndDoc(dc), SP_ERROR);
    // The DC serves another job, with a new id.
    const int second = StartDoc(dc, &info);
    EXPECT_GT(second, first);
    EXPECT_GT(StartPage(dc), 0);
    // EndDoc ends the page still open.
    EXPECT_GT(EndDoc(dc), 0);
    ASSERT_NE(corvane::win::LastPrintJob(), nullptr);
    EXPECT_EQ(corvane::win::LastPrintJob()->id, second);
    EXPECT_EQ(corvane::win::LastPrintJob()->pages.size(), 1u);
    EXPECT_EQ(corvane::win::PrintJobs().size(), 2u);
    EXPECT_GT(SetAbortProc(dc, [](HDC, int) -> BOOL { return TRUE; }), 0);
    DeleteDC(dc);
    // Unknown and deleted DCs.
    EXPECT_EQ(StartDoc(dc, &info), SP_ERROR);
    EXPECT_EQ(StartPage(nullptr), SP_ERROR);
    EXPECT_EQ(EndDoc(nullptr), SP_ERROR);
    EXPECT_EQ(SetAbortProc(nullptr, nullptr), SP_ERROR);
    EXPECT_TRUE(Exists(PathOf("order.pdf")));
}

// The build report's layout: a header with the date, time, title and page number, a rule, and
// body lines going down the page in MM_HIENGLISH; two pages.
TEST_F(PrintingTest, TwoPageReportIsLoggedAndWrittenInOrder) {
    const std::string path = PathOf("report.pdf");
    CDC dc;
    ASSERT_TRUE(dc.Attach(corvane::win::CreatePdfPrinterDC(path)));
    DOCINFO info;
    info.lpszDocName = "Compile Infomation";
    const int job = dc.StartDoc(&info);
    ASSERT_GT(job, 0);
    ASSERT_GT(dc.StartPage(), 0);
    dc.SetMapMode(MM_HIENGLISH);
    CPoint size(dc.GetDeviceCaps(HORZRES), dc.GetDeviceCaps(VERTRES));
    dc.DPtoLP(&size);
    const int width = size.x;
    const int height = -size.y;
    dc.SetWindowOrg(0, height);
    const int c = dc.GetTextExtent("00", 2).cy;
    ASSERT_GT(c, 0);

    char date[64] = {};
    char time[64] = {};
    ASSERT_GT(GetDateFormat(LOCALE_USER_DEFAULT, 0, nullptr, nullptr, date, sizeof date), 1);
    ASSERT_GT(GetTimeFormat(LOCALE_USER_DEFAULT, 0, nullptr, nullptr, time, sizeof time), 1);
    const std::string stamp = std::string(date) + " " + time;
    const char* kTitle = "Corvane Compile Infomation(build.log)";
    auto header = [&](int page) {
        const int y = height - 400;
        dc.TextOut(0, y, stamp.c_str(), static_cast<int>(stamp.size()));
        const int t = dc.GetTextExtent(kTitle, static_cast<int>(std::strlen(kTitle))).cx;
        dc.TextOut((width - 300 - t) / 2, y, kTitle, static_cast<int>(std::strlen(kTitle)));
        CString number;
        number.Format("Page: %d", page);
        const CSize n = dc.GetTextExtent(number);
        dc.TextOut(width - 100 - 10 - n.cx, y, number);
        dc.MoveTo(0, y - n.cy - 5);
        dc.LineTo(width - 100, y - n.cy - 5);
    };
    auto body = [&](int y, const char* text) {
        CRect r(200, y, width - 100, y);
        const int h =
            dc.DrawText(text, -1, &r, DT_CALCRECT | DT_WORDBREAK | DT_EXPANDTABS | DT_NOCLIP);
        CRect out(200, y, width - 100, y - h);
        dc.DrawText(text, -1, &out, DT_WORDBREAK | DT_EXPANDTABS | DT_NOCLIP);
        return y - h;
    };
    header(1);
    int y = height - 400 - 3 * c;
    const int firstLineY = y;
    y = body(y, "Compiling project alpha");
    y = body(y, "Warning: unused variable");
    ASSERT_GT(dc.EndPage(), 0);
    ASSERT_GT(dc.StartPage(), 0);
    header(2);
    y = height - 400 - 3 * c;
    y = body(y, "Error: missing semicolon");
    body(y, "Build finished");
    ASSERT_GT(dc.EndPage(), 0);
    ASSERT_GT(dc.EndDoc(), 0);
    const POINT firstLineDevice = ToDevice(dc, 200, firstLineY);
    dc.DeleteDC();

    // The log.
    const PrintJob* log = corvane::win::LastPrintJob();
    ASSERT_NE(log, nullptr);
    EXPECT_EQ(log->id, job);
    EXPECT_EQ(log->documentName, "Compile Infomation");
    EXPECT_EQ(log->output, path);
    EXPECT_TRUE(log->ended);
    EXPECT_FALSE(log->aborted);
    ASSERT_EQ(log->pages.size(), 2u);
    const std::vector<std::vector<std::string>> expected = {
        {stamp, kTitle, "Page: 1", "Compiling project alpha", "Warning: unused variable"},
        {stamp, kTitle, "Page: 2", "Error: missing semicolon", "Build finished"},
    };
    for (size_t p = 0; p < 2; ++p) {
        SCOPED_TRACE(p);
        const auto& runs = log->pages[p].runs;
        ASSERT_EQ(runs.size(), expected[p].size());
        for (size_t i = 0; i < runs.size(); ++i) {
            EXPECT_EQ(runs[i].text, expected[p][i]);
        }
        EXPECT_EQ(log->pages[p].otherShapes, 1);  // the rule under the header
        // Header runs share the header line; the date starts at the left edge of the
        // printable area, the page number ends 110 units left of the right edge.
        for (size_t i = 0; i < 3; ++i) {
            EXPECT_NEAR(runs[i].logical.y, height - 400, 2);
            EXPECT_EQ(runs[i].device.y, 240);
        }
        EXPECT_EQ(runs[0].device.x, 0);
        EXPECT_LT(runs[1].device.x, runs[2].device.x);
        // Body lines go down the page: y falls in logical units, rises in device pixels.
        EXPECT_NEAR(runs[3].logical.x, 200, 2);
        EXPECT_EQ(runs[3].device.x, 120);
        EXPECT_LT(runs[4].logical.y, runs[3].logical.y);
        EXPECT_GT(runs[4].device.y, runs[3].device.y);
        EXPECT_NEAR(runs[3].logical.y - runs[4].logical.y, c, 3);
        // The printer's own font, at its physical size.
        EXPECT_EQ(runs[3].face, "System");
        EXPECT_GT(runs[3].pixelSize, 60);
    }
    EXPECT_EQ(log->pages[0].runs[3].device.y, firstLineDevice.y);
    EXPECT_NEAR(log->pages[0].runs[3].logical.y, firstLineY, 2);

    // The PDF: both pages, each text in its order.
    ASSERT_TRUE(Exists(path));
    EXPECT_FALSE(Exists(path + ".printing"));
    const std::vector<std::string> pages = PdfPages(path);
    ASSERT_EQ(pages.size(), 2u) << PdfText(path);
    for (size_t p = 0; p < 2; ++p) {
        EXPECT_EQ(Order(pages[p], expected[p]).size(), expected[p].size())
            << "page " << p + 1 << ":\n"
            << pages[p];
    }
    EXPECT_EQ(pages[0].find("Page: 2"), std::string::npos);
    EXPECT_EQ(pages[1].find("Compiling"), std::string::npos);
}

// A page started and ended with nothing on it is still a page of the output, as with a text
// that ends exactly when a page is full; drawing between pages is dropped.
TEST_F(PrintingTest, EmptyLastPageIsPrinted) {
    const std::string path = PathOf("empty-last.pdf");
    HDC dc = corvane::win::CreatePdfPrinterDC(path);
    DOCINFO info;
    info.lpszDocName = "SQL Text Printing";
    ASSERT_GT(StartDoc(dc, &info), 0);
    TEXTMETRIC tm{};
    ASSERT_TRUE(GetTextMetrics(dc, &tm));
    ASSERT_GT(StartPage(dc), 0);
    for (int line = 0; line < 3; ++line) {
        const std::string text = "select " + std::to_string(line + 1);
        TextOut(dc, 150, 50 + line * (tm.tmHeight + 20), text.c_str(),
                static_cast<int>(text.size()));
    }
    ASSERT_GT(EndPage(dc), 0);
    TextOut(dc, 150, 50, "between pages", 13);
    ASSERT_GT(StartPage(dc), 0);
    ASSERT_GT(EndPage(dc), 0);
    ASSERT_GT(EndDoc(dc), 0);
    DeleteDC(dc);

    const PrintJob* log = corvane::win::LastPrintJob();
    ASSERT_NE(log, nullptr);
    ASSERT_EQ(log->pages.size(), 2u);
    ASSERT_EQ(log->pages[0].runs.size(), 3u);
    EXPECT_EQ(log->pages[0].runs[2].text, "select 3");
    EXPECT_EQ(log->pages[0].runs[2].device.x, 150);
    EXPECT_EQ(log->pages[0].runs[2].device.y, 50 + 2 * (tm.tmHeight + 20));
    EXPECT_TRUE(log->pages[1].runs.empty());
    EXPECT_EQ(log->pages[1].otherShapes, 0);

    const std::vector<std::string> pages = PdfPages(path);
    ASSERT_EQ(pages.size(), 2u) << PdfText(path);
    EXPECT_EQ(Order(pages[0], {"select 1", "select 2", "select 3"}).size(), 3u) << pages[0];
    EXPECT_EQ(pages[1].find_first_not_of(" \n"), std::string::npos) << pages[1];
    EXPECT_EQ(PdfText(path).find("between"), std::string::npos);
}

TEST_F(PrintingTest, AbortedOrAbandonedJobLeavesNoFile) {
    const std::string path = PathOf("aborted.pdf");
    DOCINFO info;
    info.lpszDocName = "Aborted";
    HDC dc = corvane::win::CreatePdfPrinterDC(path);
    ASSERT_GT(StartDoc(dc, &info), 0);
    ASSERT_GT(StartPage(dc), 0);
    TextOut(dc, 0, 0, "never", 5);
    ASSERT_GT(EndPage(dc), 0);
    ASSERT_GT(StartPage(dc), 0);
    EXPECT_GT(AbortDoc(dc), 0);
    EXPECT_FALSE(Exists(path));
    EXPECT_FALSE(Exists(path + ".printing"));
    ASSERT_NE(corvane::win::LastPrintJob(), nullptr);
    EXPECT_TRUE(corvane::win::LastPrintJob()->aborted);
    EXPECT_FALSE(corvane::win::LastPrintJob()->ended);
    EXPECT_EQ(corvane::win::LastPrintJob()->pages.size(), 1u);
    EXPECT_EQ(EndDoc(dc), SP_ERROR);

    // An earlier print of the same name survives an aborted job; a DC deleted during a job
    // abandons it.
    ASSERT_GT(StartDoc(dc, &info), 0);
    ASSERT_GT(StartPage(dc), 0);
    TextOut(dc, 0, 0, "kept", 4);
    ASSERT_GT(EndDoc(dc), 0);
    ASSERT_TRUE(Exists(path));
    ASSERT_GT(StartDoc(dc, &info), 0);
    ASSERT_GT(StartPage(dc), 0);
    TextOut(dc, 0, 0, "dropped", 7);
    DeleteDC(dc);
    EXPECT_TRUE(corvane::win::LastPrintJob()->aborted);
    EXPECT_FALSE(Exists(path + ".printing"));
    const std::string text = PdfText(path);
    EXPECT_NE(text.find("kept"), std::string::npos) << text;
    EXPECT_EQ(text.find("dropped"), std::string::npos) << text;

    // A job without pages writes nothing; an output that cannot be written fails StartDoc.
    const std::string blank = PathOf("blank.pdf");
    dc = corvane::win::CreatePdfPrinterDC(blank);
    ASSERT_GT(StartDoc(dc, &info), 0);
    EXPECT_GT(EndDoc(dc), 0);
    EXPECT_FALSE(Exists(blank));
    EXPECT_TRUE(corvane::win::LastPrintJob()->pages.empty());
    DOCINFO nowhere;
    nowhere.lpszDocName = "Nowhere";
    const std::string missing = PathOf("no/such/folder/out.pdf");
    nowhere.lpszOutput = missing.c_str();
    EXPECT_EQ(StartDoc(dc, &nowhere), SP_ERROR);
    DeleteDC(dc);
}

TEST_F(PrintingTest, OutputOfDocInfoRedirectsTheJob) {
    const std::string printerPath = PathOf("printer.pdf");
    const std::string redirected = PathOf("redirected.pdf");
    HDC dc = corvane::win::CreatePdfPrinterDC(printerPath);
    DOCINFO info;
    info.lpszDocName = "Redirected";
    info.lpszOutput = redirected.c_str();
    ASSERT_GT(StartDoc(dc, &info), 0);
    ASSERT_GT(StartPage(dc), 0);
    TextOut(dc, 0, 0, "elsewhere", 9);
    ASSERT_GT(EndDoc(dc), 0);
    EXPECT_EQ(corvane::win::LastPrintJob()->output, redirected);
    EXPECT_FALSE(Exists(printerPath));
    EXPECT_NE(PdfText(redirected).find("elsewhere"), std::string::npos);
    // The next job without an output goes to the printer's own file again.
    info.lpszOutput = nullptr;
    ASSERT_GT(StartDoc(dc, &info), 0);
    ASSERT_GT(StartPage(dc), 0);
    TextOut(dc, 0, 0, "home", 4);
    ASSERT_GT(EndDoc(dc), 0);
    EXPECT_NE(PdfText(printerPath).find("home"), std::string::npos);
    DeleteDC(dc);
}

TEST_F(PrintingTest, PrintDialogGivesAPrinterDcOnOk) {
    // Cancelled: no DC.
    corvane::modal::Answer cancel;
    cancel.result = IDCANCEL;
    corvane::modal::Expect({corvane::modal::Kind::kPrintDialog, 0, "", cancel});
    {
        CPrintDialog dialog(FALSE, PD_ALLPAGES | PD_NOSELECTION);
        EXPECT_EQ(dialog.DoModal(), IDCANCEL);
        EXPECT_EQ(dialog.GetPrinterDC(), nullptr);
    }

    // OK with a PDF file: a printer DC writing it, which the caller deletes.
    const std::string path = PathOf("dialog.pdf");
    corvane::modal::Answer ok;
    ok.result = IDOK;
    ok.paths = {path};
    corvane::modal::Expect({corvane::modal::Kind::kPrintDialog, 0, "", ok});
    HDC printer = nullptr;
    {
        CPrintDialog dialog(FALSE, PD_ALLPAGES | PD_NOSELECTION);
        EXPECT_NE(dialog.m_pd.Flags & PD_RETURNDC, 0u);
        ASSERT_EQ(dialog.DoModal(), IDOK);
        printer = dialog.GetPrinterDC();
        ASSERT_NE(printer, nullptr);
        EXPECT_TRUE(corvane::win::IsPrinterDC(printer));
        EXPECT_STREQ(dialog.GetPortName().GetString(), path.c_str());
    }
    ASSERT_EQ(GetObjectType(printer), OBJ_DC);  // outlives the dialog
    CDC dc;
    dc.Attach(printer);
    ASSERT_GT(dc.StartDoc("From the dialog"), 0);
    ASSERT_GT(dc.StartPage(), 0);
    dc.TextOut(100, 100, CString("printed through the dialog"));
    ASSERT_GT(dc.EndPage(), 0);
    ASSERT_GT(dc.EndDoc(), 0);
    dc.DeleteDC();
    EXPECT_EQ(corvane::win::LastPrintJob()->documentName, "From the dialog");
    EXPECT_NE(PdfText(path).find("printed through the dialog"), std::string::npos);

    // Setup only: no DC until asked for one.
    corvane::modal::Expect({corvane::modal::Kind::kPrintDialog, 0, "", ok});
    CPrintDialog setup(TRUE);
    ASSERT_EQ(setup.DoModal(), IDOK);
    EXPECT_EQ(setup.GetPrinterDC(), nullptr);
    HDC made = setup.CreatePrinterDC();
    EXPECT_TRUE(corvane::win::IsPrinterDC(made));
    EXPECT_EQ(setup.m_pd.hDC, made);
    DeleteDC(made);
    ASSERT_EQ(corvane::modal::Records().size(), 3u);
    EXPECT_EQ(corvane::modal::Records()[2].caption, "Print Setup");
}

}  // namespace
