// The build output list: the window-free rules (extent arithmetic, tip fit, copy lines, tip
// wrapping) and the list in a real window: pictures and text placement by record, the window
// colour behind unselected lines, the horizontal extent on add, delete and reset, tips only for
// cut-off lines, the context menu with Select All and Copy, and copies of lines without a
// record. A 100,000-character line goes through every path whole.

#include "studio/controls/edits/build_output_list.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QFontMetrics>
#include <QHelpEvent>
#include <QImage>
#include <QTest>
#include <QToolTip>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/afx/menu.h"
#include "platform/afx/ole_data.h"
#include "platform/core/codepage.h"
#include "platform/gui_test_env.h"
#include "platform/win32/gdi_overlay.h"
#include "platform/win32/list_box_control.h"
#include "platform/win32/modal_service.h"
#include "platform/win32/system_metrics.h"
#include "studio/controls/controls_test_support.h"
#include "studio/controls/lists/bitmap_list_box.h"
#include "studio/services/shell_menus.h"
#include "support/clipboard_text.h"

namespace {

using corvane::test::ExpectPopup;

namespace cc = corvane::controls;
namespace modal = corvane::modal;
using corvane::test::GuiTest;
using corvane::test::WaitFor;

// ---- Window-free rules --------------------------------------------------------------------

TEST(BuildOutputRulesTest, ExtentGrowsOnInsertAndFollowsTheWidestLine) {
    // The extent becomes the larger of its old value and the new line's text width plus 21 pixels
    // of picture room. 100 + 21 gives 121 here, and further down 101 + 21 = 122 just beats an old
    // 121.
    EXPECT_EQ(cc::ExtentAfterInsert(0, 100), 121);
    EXPECT_EQ(cc::ExtentAfterInsert(500, 100), 500);  // never shrinks on insertion
    EXPECT_EQ(cc::ExtentAfterInsert(121, 101), 122);
    EXPECT_EQ(cc::ExtentAfterInsert(0, 700000), 700021);  // far beyond 16 bits
    EXPECT_EQ(cc::ExtentOfLines({}), 0);
    EXPECT_EQ(cc::ExtentOfLines({30, 700000, 12}), 700000);  // without the picture's room
}

TEST(BuildOutputRulesTest, TextOffsetAndFit) {
    // Picture id 0 reserves nothing. The nonzero ids tried here both move the text right by the
    // same 21 pixels.
    EXPECT_EQ(cc::BuildOutputTextOffset(0), 0);
    EXPECT_EQ(cc::BuildOutputTextOffset(1), 21);
    EXPECT_EQ(cc::BuildOutputTextOffset(128), 21);
    struct Case {
        int item, offset, text;
        bool fits;
    } cases[] = {
        {200, 0, 199, true},     {200, 0, 200, false}, {200, 21, 178, true},
        {200, 21, 179, false},  // fits the item, but not behind the picture
        {200, 0, 700000, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.item) + " " + std::to_string(c.offset) + " " +
                     std::to_string(c.text));
        // The fit is strict: the text must be narrower than the item less the offset. With 200 and
        // 21 that leaves 179, so 178 fits and 179 counts as cut off.
        EXPECT_EQ(cc::TextFitsWidth(c.item, c.offset, c.text), c.fits);
    }
}

TEST(BuildOutputRulesTest, CopyLineIsMarkerTextAndLineFeedOrThePlainLine) {
    // The marker brings its own colon and blank. CopyLine puts nothing between marker and text, so
    // a prefix without them would run into the text.
    CCompileInfo record;
    record.m_strPrefix = "ERROR: ";
    record.m_strText = "missing file";
    EXPECT_EQ(cc::CopyLine(&record, "missing file"), "ERROR: missing file\n");
    // A line the pane added without a record is copied as its own text.
    EXPECT_EQ(cc::CopyLine(nullptr, "Build started"), "Build started\n");
    // An empty line still yields its line feed, so the number of copied lines matches the number
    // of selected ones.
    EXPECT_EQ(cc::CopyLine(nullptr, ""), "\n");
}

// Every byte 7 pixels wide.
int Fixed7(const char*, int count) {
    // The bytes are ignored, so the expected breaks follow from counts alone: 70 pixels hold ten
    // bytes, 28 hold four, and 3 hold none.
    return count * 7;
}

// Wrapping may add line feeds but not drop or change bytes, so stripping the feeds must give the
// input back. This works as a comparison only for input that has no feeds of its own.
std::string WithoutFeeds(std::string text) {
    std::erase(text, '\n');
    return text;
}

// A piece exactly as wide as the limit still fits, unlike in TextFitsWidth: "aaa bbb " is 8 bytes,
// 56 pixels, and stays on one line with its trailing blank. A limit below one byte's width must
// still take a byte per line, or the wrapping would never advance.
TEST(BuildOutputRulesTest, WrapBreaksAfterBlanksOrHardAndLosesNothing) {
    struct Case {
        const char* name;
        std::string text;
        int width;
        std::string wrapped;
    } cases[] = {
        {"fits", "short text", 70, "short text"},
        {"exactly fits", "0123456789", 70, "0123456789"},
        {"after the last blank that fits", "aaa bbb ccc", 56, "aaa bbb \nccc"},
        {"no blank: hard break", "abcdefghij", 28, "abcd\nefgh\nij"},
        {"narrower than a byte: one byte a line", "abc", 3, "a\nb\nc"},
        {"own line feeds stay", "ab\ncd", 70, "ab\ncd"},
        {"leading blank is no break point", " abcdef", 28, " abc\ndef"},
        {"empty", "", 70, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(cc::WrapToWidth(c.text, c.width, Fixed7), c.wrapped);
    }

    // A very long line: every piece fits, nothing is lost, and only about a line's worth is
    // measured at a time.
    std::string longLine;
    // A blank comes every 13 bytes, while 500 pixels hold 71 bytes, so a full line always has a
    // blank to break after.
    for (int i = 0; longLine.size() < 100000; ++i)
        longLine += (i % 9 == 0 ? "word " : "x");
    // Sums the bytes handed to the measuring function over all calls, to catch an implementation
    // that measures the whole remainder for each line.
    long long measured = 0;
    const std::string wrapped = cc::WrapToWidth(longLine, 500, [&](const char* bytes, int count) {
        measured += count;
        return Fixed7(bytes, count);
    });
    EXPECT_EQ(WithoutFeeds(wrapped), longLine);
    size_t start = 0;
    while (start < wrapped.size()) {
        size_t end = wrapped.find('\n', start);
        if (end == std::string::npos)
            end = wrapped.size();
        EXPECT_LE(static_cast<int>(end - start) * 7, 500);
        // Steps over the line feed. After the last piece end is the size of the text, so start
        // passes it and the loop ends.
        start = end + 1;
    }
    // The bound is about 10 million bytes. Measuring the full remainder for each of some 1,400 or
    // more lines, 50,000 bytes on average, would come to about 70 million and fail.
    EXPECT_LT(measured, 100LL * static_cast<long long>(longLine.size()));
}

// ---- The list in a window -----------------------------------------------------------------

constexpr DWORD kPaneStyle = WS_CHILD | WS_VISIBLE | WS_BORDER | WS_HSCROLL | WS_VSCROLL |
                             LBS_OWNERDRAWVARIABLE | LBS_HASSTRINGS | LBS_MULTIPLESEL | LBS_NOTIFY |
                             LBS_NOINTEGRALHEIGHT;

// A COLORREF keeps red in its lowest byte, which is not how Qt packs a colour, so the channels are
// passed one by one.
QColor Colour(COLORREF c) {
    return QColor(GetRValue(c), GetGValue(c), GetBValue(c));
}

// SetUp makes only the owner window. Each test creates the list with Make, then fills it. The list
// holds raw pointers to the records, so these live in the fixture until TearDown has destroyed the
// owner and, with it, the child list.
class BuildOutputListTest : public GuiTest {
protected:
    void SetUp() override {
        GuiTest::SetUp();
        // The menu and the pictures are registered before any test creates its list, which draws
        // the pictures and offers the menu.
        RegisterContextMenus();
        cc::RegisterListBitmaps();
        ASSERT_TRUE(owner.CreateEx(0, nullptr, "Build", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 420,
                                   300, nullptr, nullptr));
    }
    void TearDown() override {
        // Qt shows one tip for the whole application, so one left up would outlast this test and
        // could be read by the next.
        QToolTip::hideText();
        owner.DestroyWindow();
        GuiTest::TearDown();
    }
    // Kept out of SetUp so that a test can choose the style, as the single-selection test does by
    // removing LBS_MULTIPLESEL.
    void Make(DWORD style = kPaneStyle) {
        ASSERT_TRUE(list.Create(style, CRect(10, 10, 310, 250), &owner, 3001));
    }
    // A line with a record the test keeps.
    int Add(const std::string& text, UINT bitmapId, const char* marker = "INFO: ") {
        auto record = std::make_unique<CCompileInfo>();
        record->m_strText = text.c_str();
        record->m_nImage = bitmapId;
        // The marker is held in the record alone, not in the list's string. It therefore appears
        // in copies but adds nothing to the measured width.
        record->m_strPrefix = marker;
        const int index = list.AddItem(text.c_str(), reinterpret_cast<DWORD_PTR>(record.get()));
        // Moving the unique_ptr leaves the record at the same address, so the pointer already
        // given to the list stays valid, even when the vector grows.
        records.push_back(std::move(record));
        return index;
    }
    QWidget* Client() { return corvane::gdi::ClientWidgetOf(list.GetSafeHwnd()); }
    QImage Grab() { return Client()->grab().toImage(); }
    // The leftmost pixel of the item that is not its background; -1 when none.
    int FirstInk(const QImage& image, int index, QColor background) {
        CRect r;
        list.GetItemRect(index, &r);
        // Columns form the outer loop, so the first differing pixel found is the leftmost. The
        // image's size also bounds the search, because an item's rectangle can reach past the
        // grabbed area.
        for (int x = r.left; x < r.right && x < image.width(); ++x)
            for (int y = r.top; y < r.bottom && y < image.height(); ++y)
                if (image.pixelColor(x, y) != background)
                    return x - r.left;
        return -1;
    }
    // What Qt does when the mouse rests over a line: the tip's text, "" when none came up.
    std::string RestOn(int index) {
        // Clears the tip of an earlier call, so that its text cannot be taken for this line's.
        QToolTip::hideText();
        CRect r;
        list.GetItemRect(index, &r);
        const QPoint pos(r.left + 30, r.top + r.Height() / 2);
        QHelpEvent help(QEvent::ToolTip, pos, Client()->mapToGlobal(pos));
        // Qt events start out accepted. With the flag cleared first, finding it set afterwards
        // means that the list took the event and showed a tip.
        help.setAccepted(false);
        QApplication::sendEvent(Client(), &help);
        if (!help.isAccepted())
            return "";
        return Cp1252FromQString(QToolTip::text());
    }
    std::string CopiedBytes() {
        // The caller owns the data source that BuildCopyData returns. The two bracketed results
        // keep "no data source" apart from "a data source without text".
        std::unique_ptr<COleDataSource> source(list.BuildCopyData());
        if (!source)
            return "<null>";
        const std::string* bytes = source->CachedBytes(CF_TEXT);
        return bytes != nullptr ? *bytes : "<no text>";
    }

    CWnd owner;
    CListBoxEx list;
    std::vector<std::unique_ptr<CCompileInfo>> records;
};

TEST_F(BuildOutputListTest, PicturesByRecordAndWindowColourBehindUnselectedLines) {
    Make();
    Add("with picture", cc::IDB_SORT_ASCENDING);
    // Id 1 reserves the picture's 21 pixels but draws nothing in them, so the first ink of this
    // line must be the text itself.
    Add("room only", 1);
    Add("no room", 0);
    list.AddString("no record");
    Add("selected", 1);
    list.SetSel(4, TRUE);
    // Runs the event loop briefly so that pending layout and painting are done before pixels are
    // read.
    QTest::qWait(1);
    CRect r;
    list.GetItemRect(0, &r);
    EXPECT_EQ(r.Height(), 18);
    const QImage image = Grab();
    const QColor window = Colour(::GetSysColor(COLOR_WINDOW));
    const QColor highlight = Colour(::GetSysColor(COLOR_HIGHLIGHT));

    // The picture copied as it is at the item's corner: its white and its top bar.
    EXPECT_EQ(image.pixelColor(r.left, r.top), QColor(255, 255, 255));
    EXPECT_EQ(image.pixelColor(r.left + 7, r.top + 1), QColor(192, 192, 192));
    EXPECT_GE(FirstInk(image, 0, window), 0);

    // The text behind the picture's room, or at the left edge without it.
    EXPECT_GE(FirstInk(image, 1, window), 21);
    EXPECT_LT(FirstInk(image, 2, window), 21);
    // FirstInk gives -1 for a blank line, which would also pass the check for less than 21. This
    // lower bound proves that text was drawn.
    EXPECT_GE(FirstInk(image, 2, window), 0);
    EXPECT_LT(FirstInk(image, 3, window), 21);
    EXPECT_GE(FirstInk(image, 3, window), 0);

    // Unselected lines in the window colour across; the selected one in the highlight.
    for (int i = 0; i < 4; ++i) {
        list.GetItemRect(i, &r);
        // The short texts do not reach the item's lower right corner, so this pixel shows the
        // background alone.
        EXPECT_EQ(image.pixelColor(r.right - 2, r.bottom - 1), window) << i;
    }
    list.GetItemRect(4, &r);
    EXPECT_EQ(image.pixelColor(r.right - 2, r.bottom - 1), highlight);
    // Searched against the highlight colour: against the window colour, the selected line's own
    // background would count as ink at 0.
    EXPECT_GE(FirstInk(image, 4, highlight), 21);
}

TEST_F(BuildOutputListTest, HorizontalExtentOnAddDeleteAndReset) {
    Make();
    const std::string wide(120, 'W');
    const std::string narrow = "ok";
    Add(narrow, 1);
    EXPECT_EQ(list.GetHorizontalExtent(), list.GetTextWidth(narrow.c_str()) + 21);
    Add(wide, 1);
    const int wideWidth = list.GetTextWidth(wide.c_str());
    EXPECT_GT(wideWidth, list.GetTextWidth(narrow.c_str()));
    EXPECT_EQ(list.GetHorizontalExtent(), wideWidth + 21);
    list.InsertString(0, "mid");  // a narrower insertion keeps the extent
    EXPECT_EQ(list.GetHorizontalExtent(), wideWidth + 21);

    // Deleting the wide line: the widest remaining line, without the picture's room.
    list.DeleteString(2);
    // The insertion at 0 made the order "mid", "ok", wide, so index 2 was the wide line. Unlike an
    // insertion, a deletion can lower the extent.
    EXPECT_EQ(list.GetHorizontalExtent(),
              std::max(list.GetTextWidth("mid"), list.GetTextWidth(narrow.c_str())));
    EXPECT_EQ(list.DeleteString(99), LB_ERR);  // a failed deletion changes nothing
    EXPECT_EQ(list.GetHorizontalExtent(),
              std::max(list.GetTextWidth("mid"), list.GetTextWidth(narrow.c_str())));
    list.DeleteString(0);
    // The remaining line has moved up to index 0, so the same index empties the list.
    list.DeleteString(0);
    EXPECT_EQ(list.GetCount(), 0);
    EXPECT_EQ(list.GetHorizontalExtent(), 0);

    Add(wide, 1);
    list.ResetContent();
    EXPECT_EQ(list.GetHorizontalExtent(), 0);
}

TEST_F(BuildOutputListTest, TipOnlyForCutOffLinesWrappedToFiveHundredPixels) {
    Make();
    Add("fits", 1);
    std::string cut;
    for (int i = 0; i < 12; ++i)
        cut += "unresolved symbol in module " + std::to_string(i) + " ";
    Add(cut, 1);
    // Fits the item but not behind the picture's room.
    CRect item, client;
    list.GetItemRect(0, &item);
    list.GetClientRect(&client);
    // The part of the item in view: the item may be wider than the client area, and a line is cut
    // off at whichever edge comes first.
    const int shown = std::min(item.right, client.right) - item.left;
    std::string almost;
    // Grows the text until one more "m" would reach shown - 5. If shown were 280, the result less
    // 3 would be below 275 and, by the next check, above 259: narrow enough for the item, too wide
    // behind the picture.
    while (list.GetTextWidth((almost + "m").c_str()) - 3 < shown - 5)
        almost += "m";
    ASSERT_GT(list.GetTextWidth(almost.c_str()) - 3, shown - 21);
    Add(almost, 1);
    QTest::qWait(1);

    EXPECT_EQ(RestOn(0), "");
    const std::string tip = RestOn(1);
    EXPECT_EQ(WithoutFeeds(tip), cut);
    EXPECT_NE(tip.find('\n'), std::string::npos);
    // The 500-pixel limit applies to the text as the tip draws it, so the lines are measured in
    // the tip's font and not the list's.
    const QFontMetrics metrics(QToolTip::font());
    for (const QString& line : QStringFromCp1252(tip).split('\n'))
        EXPECT_LE(metrics.horizontalAdvance(line), 500) << line.toStdString();
    EXPECT_EQ(WithoutFeeds(RestOn(2)), almost);
}

TEST_F(BuildOutputListTest, NeedTextAnswersBothFormsOnlyForCutLines) {
    Make();
    Add("fits", 1);
    // Byte E9 is an accented e in code page 1252 and must reach the wide form as one character. At
    // 406 bytes the line is also far longer than the 80 characters of the notification's own
    // buffer.
    const std::string cut = std::string(200, 'x') + " caf\xe9 " + std::string(200, 'y');
    Add(cut, 1);
    QTest::qWait(1);
    for (int index : {0, 1}) {
        SCOPED_TRACE(index);
        TOOLTIPTEXTA narrow{};
        narrow.hdr = {list.GetSafeHwnd(), static_cast<UINT_PTR>(index), TTN_NEEDTEXTA};
        // Points at the structure's own zeroed buffer, as a tip control does before asking. An
        // unchanged pointer and an empty buffer afterwards mean that the list gave no text.
        narrow.lpszText = narrow.szText;
        list.SendMessage(WM_NOTIFY, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(&narrow));
        TOOLTIPTEXTW wide{};
        wide.hdr = {list.GetSafeHwnd(), static_cast<UINT_PTR>(index), TTN_NEEDTEXTW};
        wide.lpszText = wide.szText;
        list.SendMessage(WM_NOTIFY, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(&wide));
        if (index == 0) {
            EXPECT_EQ(narrow.lpszText, narrow.szText);
            EXPECT_EQ(narrow.szText[0], '\0');
            EXPECT_EQ(wide.lpszText, wide.szText);
            EXPECT_EQ(wide.szText[0], 0);
            continue;
        }
        ASSERT_NE(narrow.lpszText, narrow.szText);
        EXPECT_EQ(WithoutFeeds(narrow.lpszText), cut);
        ASSERT_NE(wide.lpszText, wide.szText);
        const QString wideText = QString::fromUtf16(wide.lpszText);
        // The narrow text is read again after the wide request, so answering one form must not
        // free or overwrite the text given for the other.
        EXPECT_EQ(wideText, QStringFromCp1252(std::string(narrow.lpszText)));
        EXPECT_TRUE(wideText.contains(QString::fromUtf8("caf\u00e9")));
    }
}

TEST_F(BuildOutputListTest, ContextMenuSelectAllThenCopyOfMarkersAndPlainLines) {
    Make();
    Add("first", 1, "ERROR: ");
    list.AddString("plain line");  // the pane's rows without a record
    Add("third", 128, "WARNING: ");
    QTest::qWait(1);

    corvane::test::OfferedMenu offered;
    ExpectPopup([&](CMenu* menu) {
        offered.Read(menu);
        // The callback's result stands for the command the user picks from the menu.
        return static_cast<int>(ID_EDIT_SELECT_ALL_ITEMS);
    });
    CPoint screen(20, 20);
    // WM_CONTEXTMENU carries screen coordinates, so the point inside the list is converted first.
    list.ClientToScreen(&screen);
    list.SendMessage(WM_CONTEXTMENU, reinterpret_cast<WPARAM>(list.GetSafeHwnd()),
                     MAKELPARAM(screen.x, screen.y));
    EXPECT_EQ(offered.ids, (std::vector<UINT>{24634, 57634}));
    // Copy is greyed while no line is selected. The second menu, opened after Select All, offers
    // both commands.
    EXPECT_EQ(offered.greyed, (std::vector<bool>{false, true}));
    // Polled, because the chosen command need not have run by the time SendMessage returns.
    EXPECT_TRUE(WaitFor([&] { return list.GetSelCount() == 3; }));

    ExpectPopup([&](CMenu* menu) {
        offered.Read(menu);
        return static_cast<int>(ID_EDIT_COPY);
    });
    list.SendMessage(WM_CONTEXTMENU, reinterpret_cast<WPARAM>(list.GetSafeHwnd()),
                     MAKELPARAM(screen.x, screen.y));
    EXPECT_EQ(offered.greyed, (std::vector<bool>{false, false}));
    const std::string expected = "ERROR: first\nplain line\nWARNING: third\n";
    EXPECT_TRUE(WaitFor([&] {
        std::string text = corvane::test::ClipboardText();
        // The clipboard may hand line feeds back as carriage return and line feed pairs, so the
        // returns are dropped before comparing.
        std::erase(text, '\r');
        return text == expected;
    })) << corvane::test::ClipboardText();
    // The copied data ends with the zero byte that CF_TEXT requires. It is built by count, because
    // a "\0" literal would append nothing.
    EXPECT_EQ(CopiedBytes(), expected + std::string(1, '\0'));
    EXPECT_EQ(modal::PendingExpectations(), 0u);
}

TEST_F(BuildOutputListTest, CopyTakesSelectedLinesInOrderAndNothingWhenNoneIsSelected) {
    Make();
    Add("a", 1, "INFO: ");
    Add("b", 1, "ERROR: ");
    Add("c", 1, "WARNING: ");
    Add("d", 1, "INFO: ");
    // Selected in the order 3, 0, 2, yet the copy must follow the list: a, c, d. Line b is left
    // out to show that unselected lines are skipped.
    list.SetSel(3, TRUE);
    list.SetSel(0, TRUE);
    list.SetSel(2, TRUE);
    EXPECT_EQ(CopiedBytes(), std::string("INFO: a\nWARNING: c\nINFO: d\n") + '\0');

    list.SelItemRange(FALSE, 0, 3);
    corvane::test::PutClipboard("before");
    list.SendMessage(WM_COMMAND, ID_EDIT_COPY, 0);
    // With nothing selected, Copy in a multiple-selection list still replaces the clipboard,
    // leaving no text. A single-selection list, tested next, leaves the old content alone.
    EXPECT_EQ(corvane::test::ClipboardText(), "");
}

TEST_F(BuildOutputListTest, SingleSelectionListHasNothingToCopy) {
    Make((kPaneStyle & ~LBS_MULTIPLESEL));
    Add("a", 1);
    list.SetCurSel(0);
    // A null result, despite the selected line, makes the Copy command leave the clipboard
    // untouched.
    EXPECT_EQ(list.BuildCopyData(), nullptr);
    corvane::test::PutClipboard("kept");
    list.SendMessage(WM_COMMAND, ID_EDIT_COPY, 0);
    EXPECT_EQ(corvane::test::ClipboardText(), "kept");
}

TEST_F(BuildOutputListTest, HundredThousandCharacterLineStaysWhole) {
    Make();
    std::string huge;
    // A blank every 50 bytes gives the tip's wrapping places to break, and the changing letters
    // would expose a lost or repeated stretch.
    for (int i = 0; huge.size() < 100000; ++i)
        huge += (i % 50 == 0 ? ' ' : static_cast<char>('a' + i % 26));
    huge.resize(100000);
    Add("short", 1);
    Add(huge, 1, "ERROR: ");
    list.AddString(huge.c_str());  // and once without a record
    QTest::qWait(1);

    // Measured whole: far wider than 16 bits hold.
    const int width = list.GetTextWidth(huge.c_str());
    // A width cut to 16 bits could not exceed 65535, so this also proves that the line is long
    // enough to test the extent.
    EXPECT_GT(width, 0xFFFF);
    EXPECT_EQ(list.GetHorizontalExtent(), width + 21);

    // Drawn: the grab goes through every line's drawing.
    const QImage image = Grab();
    EXPECT_FALSE(image.isNull());
    EXPECT_GE(FirstInk(image, 1, Colour(::GetSysColor(COLOR_WINDOW))), 21);

    // Tipped whole.
    EXPECT_EQ(WithoutFeeds(RestOn(1)), huge);
    EXPECT_EQ(WithoutFeeds(RestOn(2)), huge);

    // Copied whole.
    list.SetSel(1, TRUE);
    list.SetSel(2, TRUE);
    EXPECT_EQ(CopiedBytes(), "ERROR: " + huge + "\n" + huge + "\n" + std::string(1, '\0'));

    list.DeleteString(0);
    // Deleting the short line sets the extent from the remaining lines without the picture's room,
    // so it drops by 21 although both huge lines are still there.
    EXPECT_EQ(list.GetHorizontalExtent(), width);
}

}  // namespace
