// The smart edit's window re-creation for word wrap, its font and tab stops, and printing of
// its text: paging without a window, then real PDF jobs read back with the poppler tools.

#include <gtest/gtest.h>

#include <QDir>
#include <QProcess>
#include <QTemporaryDir>
#include <cstring>
#include <string>
#include <vector>

#include "platform/afx/gdi_objects.h"
#include "platform/afx/ole_data.h"
#include "platform/core/global_memory.h"
#include "platform/gui_test_env.h"
#include "platform/win32/message_box.h"
#include "platform/win32/modal_service.h"
#include "platform/win32/printing.h"
#include "platform/win32/window_api.h"
#include "studio/controls/controls_test_support.h"
#include "studio/controls/edits/smart_edit.h"
#include "studio/controls/window_text.h"
#include "studio/services/broadcast.h"
#include "support/pdf_pages.h"

namespace {

using corvane::controls::PrintPage;
using corvane::controls::PrintPages;
using corvane::test::GuiTest;
using corvane::test::TextOf;

TEST(SmartEditPagingTest, SixtyThreeLinesAPageAndAlwaysOneMore) {
    struct Case {
        int lines;
        std::vector<std::pair<int, int>> pages;  // first line, line count
    };
    // The number of pages is lines / 63 + 1 in whole numbers: 62 gives 1, 63 gives 2 and 130 gives
    // 3, the last with 130 - 126 = 4 lines. A negative count is treated like an empty text and
    // still gives one page.
    const Case cases[] = {
        {0, {{0, 0}}},
        {1, {{0, 1}}},
        {62, {{0, 62}}},
        {63, {{0, 63}, {63, 0}}},  // a full page is followed by an empty one
        {64, {{0, 63}, {63, 1}}},
        {126, {{0, 63}, {63, 63}, {126, 0}}},
        {130, {{0, 63}, {63, 63}, {126, 4}}},
        {-3, {{0, 0}}},
    };
    for (const Case& c : cases) {
        std::vector<std::pair<int, int>> got;
        for (const PrintPage& p : PrintPages(c.lines))
            got.emplace_back(p.firstLine, p.lineCount);
        EXPECT_EQ(got, c.pages) << c.lines;
    }
}

TEST(SmartEditPagingTest, LinesStayOnThePage) {
    struct Case {
        int textHeight;
        int pageHeight;
        int lineHeight;
        // The value 0 means the printer's own font is kept; another value is the height of a
        // smaller font to create.
        int fontHeight;
    };
    // Text 100 high would need 50 + 63 * 120 = 7610 of 6300 units. The pitch drops to (6300 - 50)
    // / 63 = 99, and the font to 99 - 20 = 79. On a page of 100 the division gives 0 and is raised
    // to 1, so the lines still move down.
    const Case cases[] = {
        {30, 6300, 50, 0},    // fits: the printer's font, 20 units apart
        {78, 6300, 98, 0},    // exactly fits: 50 + 63 * 98 = 6224
        {100, 6300, 99, 79},  // would run off: packed to the page, a smaller font
        {100, 0, 120, 0},     // unknown page height: as measured
        {100, 40, 120, 0},    // a page shorter than the top margin
        {10, 100, 1, 1},      // a tiny page still makes progress
    };
    for (const Case& c : cases) {
        const auto layout = corvane::controls::PrintLineLayout(c.textHeight, c.pageHeight);
        EXPECT_EQ(layout.lineHeight, c.lineHeight) << c.textHeight << " on " << c.pageHeight;
        EXPECT_EQ(layout.fontHeight, c.fontHeight) << c.textHeight << " on " << c.pageHeight;
        if (c.pageHeight > 1000) {
            // The 63rd line starts 62 pitches below the top margin of 50. For the packed row its
            // lower edge is 50 + 62 * 99 + 79 = 6267, inside the 6300. The tiny pages are left out
            // because 63 lines cannot fit there.
            EXPECT_LE(50 + 62 * layout.lineHeight + layout.fontHeight, c.pageHeight);
        }
    }
}

// Returns the bare handle so that fonts can be compared across a re-creation of the window. Null
// stands for a control on which no font was set.
HFONT FontOf(const CWnd& wnd) {
    CFont* font = wnd.GetFont();
    return font != nullptr ? static_cast<HFONT>(font->GetSafeHandle()) : nullptr;
}

// The main frame's side: word wrap off and a broadcast service.
class WrapHost : public corvane::test::QuietSmartEditHost {
public:
    BOOL wordWrap = FALSE;
    // The edits register here for kBroadcastWordWrap, and the tests send the broadcast through it,
    // as a changed frame setting would.
    CBroadcastNotify broadcasts;

    BOOL GetWordWrap() override { return wordWrap; }
    CBroadcastNotify* GetBroadcastNotify() override { return &broadcasts; }
};

// Sets up one multi-line smart edit in a visible owner, plus a temporary directory for the PDF
// files, which is removed with the fixture.
class SmartEditWrapTest : public GuiTest {
public:
    void SetUp() override {
        GuiTest::SetUp();
        corvane::controls::SetSmartEditHost(&host);
        ASSERT_TRUE(dir.isValid());
        ASSERT_TRUE(owner.CreateEx(0, nullptr, "Owner", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 500,
                                   400, nullptr, nullptr));
        ASSERT_TRUE(edit.Create(WS_CHILD | WS_VISIBLE | WS_BORDER | ES_MULTILINE | ES_WANTRETURN,
                                CRect(10, 10, 410, 200), &owner, 2001));
        owner.GetWidget()->activateWindow();
    }
    // Destroys the windows while the host is still there for them to sign off from, and only then
    // clears the pointer to it.
    void TearDown() override {
        owner.DestroyWindow();
        corvane::controls::SetSmartEditHost(nullptr);
        GuiTest::TearDown();
    }
    std::string PathOf(const char* name) const {
        return QDir(dir.path()).filePath(name).toStdString();
    }
    static std::string Run(const char* tool, const std::string& path) {
        QProcess process;
        process.start(tool, {QString::fromStdString(path), "-"});
        // A failed tool returns a text without a form feed. PdfPages then finds no page, and the
        // page count check fails instead of the test passing on empty output.
        if (!process.waitForFinished(20000) || process.exitCode() != 0)
            return "<" + std::string(tool) + " failed>";
        return process.readAllStandardOutput().toStdString();
    }
    static std::vector<std::string> PdfPages(const std::string& path) {
        std::vector<std::string> pages;
        const std::string text = Run("pdftotext", path);
        size_t from = 0;
        // pdftotext ends each page with a form feed, so "a\f\f" becomes the pages "a" and "". An
        // empty last page therefore counts as a page, which the test of 63 lines relies on.
        for (size_t ff = text.find('\f'); ff != std::string::npos; ff = text.find('\f', from)) {
            pages.push_back(text.substr(from, ff - from));
            from = ff + 1;
        }
        return pages;
    }
    static std::string Lines(int count) {
        std::string text;
        for (int i = 1; i <= count; ++i) {
            if (i > 1)
                text += "\r\n";
            // The closing 'x' marks the end of the number. Without it a search for "line1" would
            // also find "line10" and "line100".
            text += "select line" + std::to_string(i) + "x";
        }
        return text;
    }
    // Queues the answer for the print dialog, with OK and the output path, before it sends the
    // command, because the dialog is answered while the command runs.
    void PrintTo(const std::string& path) {
        corvane::modal::Answer ok;
        ok.result = IDOK;
        ok.paths = {path};
        corvane::modal::Expect({corvane::modal::Kind::kPrintDialog, 0, "", ok});
        edit.SendMessage(WM_COMMAND, ID_PRINT_SQL_TEXT, 0);
    }

    QTemporaryDir dir;
    WrapHost host;
    CWnd owner;
    CSmartEdit edit;
};

TEST_F(SmartEditWrapTest, PrintsSixtyThreeLinesAPage) {
    struct Case {
        int lines;
        std::vector<std::pair<int, int>> pages;  // first and last line number shown, 0 none
    };
    const Case cases[] = {
        {130, {{1, 63}, {64, 126}, {127, 130}}},
        {63, {{1, 63}, {0, 0}}},
        {0, {{0, 0}}},
        {5, {{1, 5}}},
    };
    int n = 0;
    for (const Case& c : cases) {
        edit.SetWindowText(Lines(c.lines).c_str());
        // Each job writes its own file, so a job that printed nothing cannot pass on the pages of
        // the one before.
        const std::string path = PathOf(("job" + std::to_string(n++) + ".pdf").c_str());
        PrintTo(path);
        ASSERT_EQ(corvane::test::PdfPageCount(path), static_cast<int>(c.pages.size())) << c.lines;
        EXPECT_EQ(corvane::win::LastPrintJob()->documentName, "SQL Text Printing");
        const std::vector<std::string> pages = PdfPages(path);
        ASSERT_EQ(pages.size(), c.pages.size()) << c.lines;
        for (size_t p = 0; p < pages.size(); ++p) {
            const auto [first, last] = c.pages[p];
            for (int line = 1; line <= c.lines; ++line) {
                // Each line is looked for on each page, so a line that is missing, repeated or on
                // the wrong page fails. A first line of 0 means the page must show none of them.
                const bool here = first != 0 && line >= first && line <= last;
                const std::string word = "line" + std::to_string(line) + "x";
                EXPECT_EQ(pages[p].find(word) != std::string::npos, here)
                    << c.lines << " lines, page " << p + 1 << ", " << word;
            }
        }
    }
}

TEST_F(SmartEditWrapTest, PrintingPlacesLinesDownThePageWithoutTheSmartness) {
    edit.m_bSmartEnabled = FALSE;  // printing does not depend on it
    edit.SetWindowText("a\tb\r\nsecond");
    PrintTo(PathOf("placed.pdf"));
    const corvane::win::PrintJob* job = corvane::win::LastPrintJob();
    ASSERT_NE(job, nullptr);
    EXPECT_TRUE(job->ended);
    ASSERT_EQ(job->pages.size(), 1u);
    ASSERT_EQ(job->pages[0].runs.size(), 2u);
    // Each text line is printed as one run with its tab still inside. The first run starts 50
    // units down, the same top margin that the line layout counts with.
    const corvane::win::PrintedRun& one = job->pages[0].runs[0];
    const corvane::win::PrintedRun& two = job->pages[0].runs[1];
    EXPECT_EQ(one.text, "a\tb");
    EXPECT_EQ(two.text, "second");
    EXPECT_EQ(one.device.x, 150);
    EXPECT_EQ(one.device.y, 50);
    EXPECT_EQ(two.device.x, 150);
    EXPECT_GT(two.device.y - one.device.y, 20);  // text height plus 20
}

TEST_F(SmartEditWrapTest, CancelledPrintDialogPrintsNothing) {
    edit.SetWindowText("select 1");
    // Earlier tests may have left jobs in the shared list, so it is emptied before the check for
    // no job.
    corvane::win::ClearPrintJobs();
    corvane::modal::Answer cancel;
    cancel.result = IDCANCEL;
    corvane::modal::Expect({corvane::modal::Kind::kPrintDialog, 0, "", cancel});
    edit.SendMessage(WM_COMMAND, ID_PRINT_SQL_TEXT, 0);
    EXPECT_TRUE(corvane::win::PrintJobs().empty());
}

// Changing the wrap replaces the window behind the same CSmartEdit object. The test takes a
// snapshot of each edit, broadcasts both settings and checks that text, font, place, visibility,
// tab order, focus and registration carry over to the new handle.
TEST_F(SmartEditWrapTest, WordWrapBroadcastRecreatesEveryInitialisedMultiLineEdit) {
    // Three smart edits in tab order, one hidden, with a plain edit between two of them.
    CSmartEdit second;
    CSmartEdit single;
    CSmartEdit hidden;
    CEdit plain;
    ASSERT_TRUE(
        plain.Create(WS_CHILD | WS_VISIBLE | ES_MULTILINE, CRect(10, 210, 200, 240), &owner, 2002));
    ASSERT_TRUE(second.Create(WS_CHILD | WS_VISIBLE | WS_BORDER | ES_MULTILINE,
                              CRect(10, 250, 200, 300), &owner, 2003));
    ASSERT_TRUE(single.Create(WS_CHILD | WS_VISIBLE | ES_AUTOHSCROLL, CRect(220, 250, 400, 274),
                              &owner, 2004));
    ASSERT_TRUE(hidden.Create(WS_CHILD | ES_MULTILINE, CRect(220, 300, 400, 350), &owner, 2005));
    // Created edits listen once registered; Initialize does that for subclassed items.
    static const UINT codes[] = {kBroadcastWordWrap, 0};
    // The single-line edit is left out of the list, so it must keep its window through both
    // broadcasts.
    for (CSmartEdit* e : {&edit, &second, &hidden})
        host.broadcasts.RegisterCodes(e, codes);
    CFont font;
    ASSERT_TRUE(font.CreateFont(-13, 0, 0, 0, FW_NORMAL, FALSE, FALSE, FALSE, DEFAULT_CHARSET, 0, 0,
                                0, 0, "Courier New"));
    // Only this edit gets a font of its own. The other two show that an edit without one does not
    // pick one up when it is re-created.
    edit.SetFont(&font, FALSE);
    edit.SetWindowText("select *\r\nfrom t");
    second.SetWindowText("two");
    hidden.SetWindowText("hidden");
    single.SetWindowText("single");
    // The focus is on an edit that will be re-created, so it has to be given to the new window
    // after each round.
    second.SetFocus();

    struct Before {
        CSmartEdit* e;
        HWND hwnd;
        HWND prev;
        CRect rect;
        std::string text;
        bool visible;
        HFONT font;
    };
    std::vector<Before> before;
    for (CSmartEdit* e : {&edit, &second, &hidden}) {
        CRect r;
        e->GetWindowRect(&r);
        before.push_back({e, e->GetSafeHwnd(), ::GetWindow(e->GetSafeHwnd(), GW_HWNDPREV), r,
                          TextOf(*e), (e->GetStyle() & WS_VISIBLE) != 0, FontOf(*e)});
    }
    const HWND singleHwnd = single.GetSafeHwnd();

    for (BOOL wrap : {TRUE, FALSE}) {
        host.broadcasts.Broadcast(kBroadcastWordWrap, wrap, FALSE);
        for (Before& b : before) {
            const HWND now = b.e->GetSafeHwnd();
            EXPECT_NE(now, b.hwnd) << b.text;
            // The old handle must be dead, or each broadcast would leave another window behind in
            // the owner.
            EXPECT_FALSE(::IsWindow(b.hwnd)) << b.text;
            EXPECT_EQ((b.e->GetStyle() & WS_HSCROLL) != 0, !wrap) << b.text;
            EXPECT_EQ((b.e->GetStyle() & ES_AUTOHSCROLL) != 0, !wrap) << b.text;
            EXPECT_EQ(TextOf(*b.e), b.text);
            EXPECT_EQ((b.e->GetStyle() & WS_VISIBLE) != 0, b.visible) << b.text;
            EXPECT_EQ(FontOf(*b.e), b.font) << b.text;
            CRect r;
            b.e->GetWindowRect(&r);
            EXPECT_EQ(r, b.rect) << b.text;
            EXPECT_TRUE(host.broadcasts.IsRegistered(b.e, kBroadcastWordWrap)) << b.text;
            // The snapshot takes the new handle, so the second round checks that the window is
            // replaced again and not that it differs from the very first one.
            b.hwnd = now;
        }
        // Tab order: each visible edit still follows the window it followed.
        EXPECT_EQ(::GetWindow(second.GetSafeHwnd(), GW_HWNDPREV), plain.GetSafeHwnd());
        EXPECT_EQ(::GetWindow(plain.GetSafeHwnd(), GW_HWNDPREV), edit.GetSafeHwnd());
        // The hidden edit was created last, after the single-line one. Since that one keeps its
        // handle, the re-created window must go back right behind it.
        EXPECT_EQ(::GetWindow(hidden.GetSafeHwnd(), GW_HWNDPREV), single.GetSafeHwnd());
        EXPECT_EQ(::GetFocus(), second.GetSafeHwnd());
        EXPECT_EQ(single.GetSafeHwnd(), singleHwnd);
        EXPECT_EQ(TextOf(single), "single");
    }
    EXPECT_EQ(edit.GetDlgCtrlID(), 2001);
    EXPECT_EQ(hidden.GetDlgCtrlID(), 2005);
    EXPECT_EQ(edit.GetParent(), &owner);

    // The new window takes drops.
    edit.SetWindowText("ab");
    edit.SetSel(0, 0);
    COleDataSource source;
    // Two bytes: the 'Z' and the NUL that ends CF_TEXT. Dropped at character 1, it lands between
    // 'a' and 'b'.
    HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, 2);
    std::memcpy(GlobalLock(block), "Z", 2);
    GlobalUnlock(block);
    source.CacheGlobalData(CF_TEXT, block);
    const CPoint p = edit.PosFromChar(1);
    EXPECT_EQ(corvane::ole::DropOnto(edit.GetSafeHwnd(), &source, CPoint(p.x + 1, p.y + 4), 0,
                                     DROPEFFECT_COPY),
              static_cast<DROPEFFECT>(DROPEFFECT_COPY));
    EXPECT_EQ(TextOf(edit), "aZb");

    // Destroying the re-created window still leaves every broadcast list.
    second.DestroyWindow();
    EXPECT_FALSE(host.broadcasts.IsRegistered(&second, kBroadcastWordWrap));
    // These edits are locals and would go before TearDown destroys the owner, so their windows are
    // closed here by hand.
    plain.DestroyWindow();
    single.DestroyWindow();
    hidden.DestroyWindow();
}

TEST_F(SmartEditWrapTest, InitializeAppliesTheFramesWordWrapToASubclassedItem) {
    for (BOOL wrap : {TRUE, FALSE}) {
        host.wordWrap = wrap;
        CEdit item;
        ASSERT_TRUE(item.Create(WS_CHILD | WS_VISIBLE | ES_MULTILINE | WS_HSCROLL | ES_AUTOHSCROLL,
                                CRect(10, 210, 300, 300), &owner, 2007));
        item.SetWindowText("kept");
        const HWND handle = item.Detach();
        CSmartEdit smart;
        ASSERT_TRUE(smart.SubclassWindow(handle));
        ASSERT_TRUE(smart.Initialize());
        // Initialize replaces the window in both rounds, even with wrap off, where the item
        // already had the scroll styles. Code that keeps a handle from before the call must fetch
        // it again afterwards.
        EXPECT_NE(smart.GetSafeHwnd(), handle);
        EXPECT_FALSE(::IsWindow(handle)) << "the old window must not be left behind";
        EXPECT_EQ((smart.GetStyle() & WS_HSCROLL) != 0, !wrap);
        EXPECT_EQ(TextOf(smart), "kept");
        EXPECT_EQ(smart.GetDlgCtrlID(), 2007);
        EXPECT_TRUE(host.broadcasts.IsRegistered(&smart, kBroadcastWordWrap));
        smart.DestroyWindow();
        EXPECT_FALSE(host.broadcasts.IsRegistered(&smart, kBroadcastWordWrap));
    }
}

TEST_F(SmartEditWrapTest, WordWrapIsRefusedWithoutTheSmartness) {
    // The handle tells whether the window was replaced: a refused call must leave it alone, and an
    // accepted one must give a new one without the horizontal scroll bar.
    const HWND was = edit.GetSafeHwnd();
    edit.m_bSmartEnabled = FALSE;
    EXPECT_FALSE(edit.SetWordWrap(TRUE));
    EXPECT_EQ(edit.GetSafeHwnd(), was);
    edit.m_bSmartEnabled = TRUE;
    EXPECT_TRUE(edit.SetWordWrap(TRUE));
    EXPECT_NE(edit.GetSafeHwnd(), was);
    EXPECT_EQ(edit.GetStyle() & WS_HSCROLL, 0u);
}

TEST_F(SmartEditWrapTest, EditorFont) {
    const HFONT given = FontOf(edit);
    struct Case {
        const char* face;
        int size;
        const char* faceAfter;  // what the caller's string holds afterwards
        const char* recorded;
        int recordedSize;
        bool ownFont;
    };
    // An empty face falls back to "MS Sans Serif" with -11, whatever size was asked for, and the
    // caller's string is changed too. Sizes 5 and 17 are recorded but out of range, so no font is
    // made and the edit keeps the one it had.
    const Case cases[] = {
        {"", 10, "MS Sans Serif", "MS Sans Serif", -11, false},
        {"Courier New", 5, "Courier New", "Courier New", 5, false},
        {"Courier New", 17, "Courier New", "Courier New", 17, false},
        {"MS Sans Serif", -11, "MS Sans Serif", "MS Sans Serif", -11, false},
    };
    for (const Case& c : cases) {
        CString face(c.face);
        edit.SetEditorFont(face, c.size);
        EXPECT_STREQ(face.GetString(), c.faceAfter) << c.face << c.size;
        EXPECT_STREQ(edit.GetFontFace().GetString(), c.recorded) << c.face << c.size;
        EXPECT_EQ(edit.GetFontSize(), c.recordedSize) << c.face << c.size;
        EXPECT_EQ(edit.GetOwnFont() != nullptr, c.ownFont) << c.face << c.size;
        EXPECT_EQ(FontOf(edit), given);
    }

    // A size in range makes the control's own font of that character height.
    CString face("Courier New");
    edit.SetEditorFont(face, 12);
    ASSERT_NE(edit.GetOwnFont(), nullptr);
    const HFONT made = *edit.GetOwnFont();
    EXPECT_EQ(FontOf(edit), made);
    LOGFONT lf{};
    ASSERT_GT(edit.GetOwnFont()->GetLogFont(&lf), 0);
    // A negative lfHeight asks for the height of the characters and not of the line cell, so the
    // editor size 12 is stored as -12.
    EXPECT_EQ(lf.lfHeight, -12);
    EXPECT_EQ(lf.lfWeight, FW_NORMAL);
    EXPECT_STREQ(lf.lfFaceName, "Courier New");
    EXPECT_EQ(edit.GetFontSize(), 12);

    // The same face in another case and the same size makes nothing new.
    CString lower("courier new");
    edit.SetEditorFont(lower, 12);
    // The same handle proves the call was recognised as a repeat: the face is compared without
    // regard to case, and the recorded spelling stays "Courier New".
    EXPECT_EQ(static_cast<HFONT>(*edit.GetOwnFont()), made);
    EXPECT_STREQ(edit.GetFontFace().GetString(), "Courier New");

    // Another size re-makes it in the same object.
    edit.SetEditorFont(face, 14);
    ASSERT_GT(edit.GetOwnFont()->GetLogFont(&lf), 0);
    EXPECT_EQ(lf.lfHeight, -14);
    EXPECT_EQ(FontOf(edit), static_cast<HFONT>(*edit.GetOwnFont()));

    // Without the smartness nothing is recorded.
    edit.m_bSmartEnabled = FALSE;
    CString other("Arial");
    edit.SetEditorFont(other, 10);
    // The size stays at 14 although 10 was asked for, so the call was ignored as a whole and not
    // just left without a font.
    EXPECT_EQ(edit.GetFontSize(), 14);
}

TEST_F(SmartEditWrapTest, ApplyEditorFontSetsTabStopsAndAutoIndentAsAsked) {
    struct Case {
        BOOL setTabStops;
        BOOL noAutoIndent;
        int tabChars;
        BOOL autoIndent;
    };
    const Case cases[] = {
        {FALSE, FALSE, 0, TRUE},
        {TRUE, FALSE, 4, TRUE},
        {FALSE, TRUE, 0, FALSE},
        {TRUE, TRUE, 4, FALSE},
    };
    for (const Case& c : cases) {
        CSmartEdit e;
        ASSERT_TRUE(
            e.Create(WS_CHILD | WS_VISIBLE | ES_MULTILINE, CRect(10, 210, 300, 300), &owner, 2006));
        e.m_bSetTabStops = c.setTabStops;
        e.m_bNoAutoIndent = c.noAutoIndent;
        // Set to TRUE in each row, so that only m_bNoAutoIndent can be the reason for it to be
        // FALSE after ApplyEditorFont.
        e.m_bAutoIndent = TRUE;
        e.ApplyEditorFont();
        EXPECT_EQ(e.GetTabStopChars(), c.tabChars) << c.setTabStops << c.noAutoIndent;
        EXPECT_EQ(e.m_bAutoIndent, c.autoIndent) << c.setTabStops << c.noAutoIndent;
        // No face was chosen for this edit, so ApplyEditorFont records the default face and size
        // and makes no font of its own.
        EXPECT_STREQ(e.GetFontFace().GetString(), "MS Sans Serif");
        EXPECT_EQ(e.GetFontSize(), -11);
        EXPECT_EQ(e.GetOwnFont(), nullptr);
        e.DestroyWindow();
    }
}

}  // namespace
