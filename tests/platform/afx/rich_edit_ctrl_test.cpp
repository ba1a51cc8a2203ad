// CRichEditCtrl over the rich edit control: document positions and texts with one CR per
// break, selection and replacement (with and without undo), character formats and their
// uniformity masks, UTF-8 documents with characters outside the code page, what the parent
// hears under each event mask, word wrap, tab stops, and an application's subclass typed into
// with keys and with an input method.

#include "platform/afx/rich_edit_ctrl.h"

#include <gtest/gtest.h>

#include <QInputMethodEvent>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QTest>
#include <QTextBlock>
#include <QTextDocument>
#include <algorithm>
#include <cstring>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "platform/afx/dialog.h"
#include "platform/gui_test_env.h"
#include "support/window_checks.h"

namespace rich_edit_ctrl_test {
namespace {

using corvane::test::GuiTest;

// Drives the rich edit wrapper as an application would and compares three views of it: the
// control's own answers, the Qt editor underneath and what the parent hears. RecordingParent keeps
// the notifications for kRichId in order of arrival, and CMyRich sits between typed characters and
// the base class. The fixture creates both windows, raises the text limit and clears the record,
// so counts start at zero. Each test sets the event mask it needs first, because EN_CHANGE,
// EN_UPDATE and EN_SELCHANGE stay silent without their bits.
constexpr UINT kRichId = 300;

// The parent: records WM_COMMAND codes and EN_SELCHANGE ranges of the control.
class RecordingParent : public CWnd {
public:
    // One list for commands and notifications alike, EN_PROTECTED included, so that their relative
    // order can be checked.
    std::vector<UINT> codes;  // WM_COMMAND codes, and EN_SELCHANGE
    std::vector<CHARRANGE> selChanges;
    // The ranges the control asked about. Clear does not empty this list, so the newest question
    // is read with back().
    std::vector<CHARRANGE> protectedRanges;
    // When true, EN_PROTECTED is answered with 1, which forbids the change; when false, with 0,
    // which lets it through.
    bool refuseProtected = true;
    int Count(UINT code) const {
        return static_cast<int>(std::count(codes.begin(), codes.end(), code));
    }
    void Clear() {
        codes.clear();
        selChanges.clear();
    }

protected:
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override {
        if (LOWORD(wParam) == kRichId)
            codes.push_back(HIWORD(wParam));
        return CWnd::OnCommand(wParam, lParam);
    }
    BOOL OnNotify(WPARAM, LPARAM lParam, LRESULT* pResult) override {
        // Each notification structure starts with an NMHDR. The header is read first, and the cast
        // to the larger structure is made once id and code have told which one it is.
        const auto* nm = reinterpret_cast<const NMHDR*>(lParam);
        if (nm->idFrom == kRichId && nm->code == EN_SELCHANGE) {
            codes.push_back(EN_SELCHANGE);
            selChanges.push_back(reinterpret_cast<const SELCHANGE*>(lParam)->chrg);
        }
        *pResult = 0;
        if (nm->idFrom == kRichId && nm->code == EN_PROTECTED) {
            codes.push_back(EN_PROTECTED);
            protectedRanges.push_back(reinterpret_cast<const ENPROTECTED*>(lParam)->chrg);
            *pResult = refuseProtected ? 1 : 0;
        }
        // TRUE marks the notification as handled, which makes the value left in *pResult the
        // answer that the control gets.
        return TRUE;
    }
};

// The application's subclass: digits are refused, every character is recorded.
class CMyRich : public CRichEditCtrl {
public:
    // Holds what reached OnChar, refused digits included.
    std::vector<UINT> chars;

protected:
    void OnChar(UINT nChar, UINT nRepCnt, UINT nFlags) {
        chars.push_back(nChar);
        // Leaving without the base call swallows the character. It was recorded first, so typing
        // a1b2 leaves four entries in chars but just ab in the text.
        if (nChar >= '0' && nChar <= '9')
            return;
        CRichEditCtrl::OnChar(nChar, nRepCnt, nFlags);
    }
    DECLARE_MESSAGE_MAP()
};

// OnChar is not virtual; this map entry is what leads WM_CHAR to it. Without the entry the base
// class would take the characters and the digits would go in.
BEGIN_MESSAGE_MAP(CMyRich, CRichEditCtrl)
ON_WM_CHAR()
END_MESSAGE_MAP()

using corvane::test::TextOf;

// Positions are the control's, with one per break; a last of -1 means the end of the text.
std::string Range(const CRichEditCtrl& rich, int first, int last) {
    CString text;
    rich.GetTextRange(first, last, text);
    return text.GetString();
}

// The mask limits the change to the colour, and with no effects set crTextColor is used instead of
// the automatic colour. Callers add further bits to the result where they need them.
CHARFORMAT2 ColourFormat(COLORREF colour) {
    CHARFORMAT2 cf{};
    cf.cbSize = sizeof cf;
    cf.dwMask = CFM_COLOR;
    cf.crTextColor = colour;
    return cf;
}

class RichEditCtrlTest : public GuiTest {
public:
    void SetUp() override {
        GuiTest::SetUp();
        ASSERT_TRUE(parent.CreateEx(0, nullptr, "Parent", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0,
                                    500, 400, nullptr, nullptr));
        ASSERT_TRUE(rich.Create(WS_CHILD | WS_VISIBLE | WS_VSCROLL | WS_HSCROLL | ES_MULTILINE |
                                    ES_AUTOHSCROLL | ES_AUTOVSCROLL,
                                CRect(10, 10, 410, 310), &parent, kRichId));
        // Room for 1048576 characters, so typing is not held back unless a test lowers the limit
        // itself.
        rich.LimitText(1 << 20);
        // Forgets whatever the parent heard while the control was being created.
        parent.Clear();
    }
    void TearDown() override {
        // The control is a child window and is destroyed along with its parent.
        parent.DestroyWindow();
        GuiTest::TearDown();
    }
    // The Qt editor under the control, for sending keys and reading what is shown; null if the
    // widget were of another class.
    QPlainTextEdit* Plain() { return qobject_cast<QPlainTextEdit*>(rich.GetWidget()); }

    RecordingParent parent;
    CMyRich rich;
};

TEST_F(RichEditCtrlTest, PositionsAndTextsCountOneCrPerBreak) {
    // The text has 19 bytes and three breaks, written as CR LF, CR and LF. Each counts as one
    // position: 3 + 1 + 3 + 1 + 5 + 1 + 4 = 18.
    rich.SetWindowText("one\r\ntwo\rthree\nfour");
    EXPECT_EQ(rich.GetTextLength(), 18);
    EXPECT_EQ(TextOf(rich), "one\rtwo\rthree\rfour");
    EXPECT_EQ(rich.GetLineCount(), 4);
    struct Case {
        int first, last;
        const char* text;
    };
    // The rows cover a range across two breaks, -1 for the end, an end past the text that is cut
    // back, a lone break, and a reversed range, which gives nothing and is not swapped.
    const Case ranges[] = {{2, 9, "e\rtwo\rt"}, {0, -1, "one\rtwo\rthree\rfour"},
                           {14, 99, "four"},    {3, 4, "\r"},
                           {7, 3, ""}};
    for (const Case& c : ranges)
        EXPECT_EQ(Range(rich, c.first, c.last), c.text) << c.first << "," << c.last;

    EXPECT_EQ(rich.LineFromChar(3), 0);  // the break belongs to its line
    EXPECT_EQ(rich.LineFromChar(4), 1);
    EXPECT_EQ(rich.LineFromChar(18), 3);
    // The first two lines take three letters and a break each, so the third starts at 4 + 4 = 8.
    EXPECT_EQ(rich.LineIndex(2), 8);
    EXPECT_EQ(rich.LineIndex(4), -1);
    // The argument is a position, not a line number: 9 lies in "three", whose five letters count
    // without the break.
    EXPECT_EQ(rich.LineLength(9), 5);
    char line[16] = {};
    *reinterpret_cast<WORD*>(line) = sizeof line;
    // GetLine takes the buffer's size from its first word, so that word is written before the
    // call. The result is not terminated, hence the comparison by length: three letters and the CR
    // make 4.
    EXPECT_EQ(rich.GetLine(1, line), 4);
    EXPECT_EQ(std::string(line, 4), "two\r");
    EXPECT_EQ(rich.GetLine(3, line, 3), 3);  // cut to the buffer; the last line has no CR
    EXPECT_EQ(std::string(line, 3), "fou");

    // WM_GETTEXT cuts to the caller's buffer and terminates.
    char small[6];
    // Six bytes hold five characters and the NUL; the NUL is not part of the returned count.
    EXPECT_EQ(rich.SendMessage(WM_GETTEXT, sizeof small, reinterpret_cast<LPARAM>(small)), 5);
    EXPECT_STREQ(small, "one\rt");
}

TEST_F(RichEditCtrlTest, SelectionAndReplacementWithAndWithoutUndo) {
    rich.SetWindowText("alpha\r\nbeta");
    rich.SetSel(0, -1);
    long start = -1, end = -1;
    rich.GetSel(start, end);
    EXPECT_EQ(start, 0);
    // Five letters, one break and four letters make 10.
    EXPECT_EQ(end, 10);
    EXPECT_EQ(std::string(rich.GetSelText().GetString()), "alpha\rbeta");

    rich.SetSel(6, 10);
    rich.ReplaceSel("BETA\r\ngamma", FALSE);
    EXPECT_EQ(TextOf(rich), "alpha\rBETA\rgamma");
    EXPECT_FALSE(rich.CanUndo());  // outside the undo stack
    rich.GetSel(start, end);
    // The caret ends up behind the inserted text: it starts at 6 and runs for 4 + 1 + 5, which
    // gives 16.
    EXPECT_EQ(start, 16);
    EXPECT_EQ(end, 16);

    rich.SetSel(0, 5);
    rich.ReplaceSel("A", TRUE);
    EXPECT_EQ(TextOf(rich), "A\rBETA\rgamma");
    ASSERT_TRUE(rich.CanUndo());
    EXPECT_TRUE(rich.Undo());
    EXPECT_EQ(TextOf(rich), "alpha\rBETA\rgamma");
    EXPECT_TRUE(rich.CanRedo());
    EXPECT_TRUE(rich.Redo());
    EXPECT_EQ(TextOf(rich), "A\rBETA\rgamma");

    // A start of -1 removes the selection; out-of-range ends clamp.
    rich.SetSel(2, 4);
    rich.SetSel(-1, 0);
    rich.GetSel(start, end);
    // The selection 2 to 4 collapses onto its end, not its start.
    EXPECT_EQ(start, 4);
    EXPECT_EQ(end, 4);
    rich.SetSel(3, 500);
    rich.GetSel(start, end);
    EXPECT_EQ(end, rich.GetTextLength());

    // The widget shows the program's selection once the event loop runs.
    rich.SetSel(1, 3);
    // The control's own selection changes at once, but the widget follows later, so the check has
    // to let events run until anchor and position match.
    EXPECT_TRUE(corvane::test::WaitFor([this] {
        const QTextCursor c = Plain()->textCursor();
        return c.anchor() == 1 && c.position() == 3;
    }));
}

TEST_F(RichEditCtrlTest, CharFormatMasksTellWhatIsUniform) {
    rich.SetWindowText("red blue\r\nplain");
    rich.SetSel(0, 3);
    CHARFORMAT2 red = ColourFormat(RGB(255, 0, 0));
    ASSERT_TRUE(rich.SetSelectionCharFormat(red));
    rich.SetSel(4, 8);
    CHARFORMAT2 blue = ColourFormat(RGB(0, 0, 255));
    // Added to the colour bit that ColourFormat set, so one call changes colour, weight and
    // background together.
    blue.dwMask |= CFM_BOLD | CFM_BACKCOLOR;
    blue.dwEffects = CFE_BOLD;
    blue.crBackColor = RGB(250, 250, 0);
    ASSERT_TRUE(rich.SetSelectionCharFormat(blue));

    // A colour of 0 means that the row does not compare colours, as for mixed and automatic runs.
    struct Case {
        long first, last;
        DWORD present;  // bits the mask must hold
        DWORD absent;   // bits it must not
        COLORREF colour;
    };
    // A bit stays in the mask when the whole range agrees on it. The range 2 to 5 covers the red
    // d, the unformatted space and the blue b, so colour, weight and background drop out while
    // face and size remain.
    const Case cases[] = {
        {0, 3, CFM_COLOR | CFM_BOLD | CFM_FACE | CFM_SIZE, 0, RGB(255, 0, 0)},
        {1, 2, CFM_COLOR | CFM_BOLD, 0, RGB(255, 0, 0)},
        {4, 8, CFM_COLOR | CFM_BOLD | CFM_BACKCOLOR, 0, RGB(0, 0, 255)},
        {2, 5, CFM_FACE | CFM_SIZE | CFM_ITALIC, CFM_COLOR | CFM_BOLD | CFM_BACKCOLOR, 0},
        {8, 15, CFM_COLOR | CFM_BOLD, 0, 0},  // the break and the plain line: automatic
    };
    for (const Case& c : cases) {
        rich.SetSel(c.first, c.last);
        CHARFORMAT2 got{};
        const DWORD mask = rich.GetSelectionCharFormat(got);
        // The return value and the mask written into the structure have to agree.
        EXPECT_EQ(mask, got.dwMask);
        EXPECT_EQ(mask & c.present, c.present) << c.first << "," << c.last;
        EXPECT_EQ(mask & c.absent, 0u) << c.first << "," << c.last;
        if ((c.present & CFM_COLOR) && c.colour != 0) {
            EXPECT_EQ(got.crTextColor, c.colour);
            EXPECT_FALSE(got.dwEffects & CFE_AUTOCOLOR);
        }
    }
    rich.SetSel(9, 14);
    CHARFORMAT2 plain{};
    rich.GetSelectionCharFormat(plain);
    EXPECT_TRUE(plain.dwEffects & CFE_AUTOCOLOR);
    EXPECT_FALSE(plain.dwEffects & CFE_BOLD);

    // A CHARFORMAT gets no CHARFORMAT2 bits and nothing is written past it.
    struct {
        // The guard bytes follow the smaller structure directly, so writing a whole CHARFORMAT2
        // here would overwrite the 0x5A pattern.
        CHARFORMAT cf;
        char after[24];
    } guarded{};
    std::memset(guarded.after, 0x5A, sizeof guarded.after);
    rich.SetSel(4, 8);
    const DWORD small = rich.GetSelectionCharFormat(guarded.cf);
    EXPECT_TRUE(small & CFM_COLOR);
    // The text does have a background colour here, but CHARFORMAT has no field for it, so the bit
    // must not be reported.
    EXPECT_FALSE(small & CFM_BACKCOLOR);
    EXPECT_EQ(guarded.after[0], 0x5A);
    EXPECT_EQ(guarded.after[23], 0x5A);

    // The text's formats are the control's: SCF_ALL back to automatic reaches every run.
    CHARFORMAT2 reset = ColourFormat(0);
    // With the automatic effect set, the colour value of 0 is not used as black.
    reset.dwEffects = CFE_AUTOCOLOR;
    ASSERT_TRUE(rich.SendMessage(EM_SETCHARFORMAT, SCF_ALL, reinterpret_cast<LPARAM>(&reset)));
    rich.SetSel(0, -1);
    CHARFORMAT2 all{};
    EXPECT_TRUE(rich.GetSelectionCharFormat(all) & CFM_COLOR);
    EXPECT_TRUE(all.dwEffects & CFE_AUTOCOLOR);

    // A new text takes the default format, not the one at the caret.
    rich.SetSel(0, 3);
    rich.SetSelectionCharFormat(red);
    // Puts the caret inside the red run, so a new text that took over the format at the caret
    // would come out red.
    rich.SetSel(2, 2);
    rich.SetWindowText("fresh");
    rich.SetSel(0, -1);
    CHARFORMAT2 fresh{};
    EXPECT_TRUE(rich.GetSelectionCharFormat(fresh) & CFM_COLOR);
    EXPECT_TRUE(fresh.dwEffects & CFE_AUTOCOLOR);
}

// Formats set while the control does not draw are one edit for Qt, laid out when it draws
// again: they hold, the parent hears nothing and the text is not marked modified.
TEST_F(RichEditCtrlTest, FormatsSetWhileRedrawIsOffHoldAndStayQuiet) {
    // Both bits are on, so the zero counts below cannot be put down to an empty mask.
    rich.SetEventMask(ENM_CHANGE | ENM_UPDATE);
    rich.SetWindowText("one two\r\nthree four\r\nfive");
    // Setting the text may mark it modified; starting from FALSE lets GetModify below tell about
    // the formats alone.
    rich.SetModify(FALSE);
    parent.Clear();
    rich.SetRedraw(FALSE);
    rich.SetRedraw(FALSE);  // drawing is off or on, never counted
    // One run in each of the three lines. The text is 7 + 1 + 10 + 1 + 4 = 23 long, so the last
    // end, 24, is cut to it.
    const std::pair<long, long> ranges[] = {{0, 3}, {9, 14}, {20, 24}};
    for (const auto& [first, last] : ranges) {
        rich.SetSel(first, last);
        CHARFORMAT2 red = ColourFormat(RGB(255, 0, 0));
        ASSERT_TRUE(rich.SetSelectionCharFormat(red));
    }
    // A single TRUE has to be enough after two FALSE; with a count, drawing would still be off
    // here.
    rich.SetRedraw(TRUE);
    EXPECT_EQ(parent.Count(EN_CHANGE), 0);
    EXPECT_EQ(parent.Count(EN_UPDATE), 0);
    EXPECT_FALSE(rich.GetModify());
    for (const auto& [first, last] : ranges) {
        rich.SetSel(first, last);
        CHARFORMAT2 got{};
        EXPECT_TRUE(rich.GetSelectionCharFormat(got) & CFM_COLOR) << first;
        EXPECT_EQ(got.crTextColor, RGB(255, 0, 0)) << first;
    }
    // The word between the first two runs must not have picked up their colour.
    rich.SetSel(4, 7);
    CHARFORMAT2 between{};
    rich.GetSelectionCharFormat(between);
    EXPECT_TRUE(between.dwEffects & CFE_AUTOCOLOR);
    // The edit is closed: Qt's next change is laid out and undone on its own.
    rich.SetSel(0, 0);
    rich.ReplaceSel("x", TRUE);
    EXPECT_EQ(Range(rich, 0, 4), "xone");
    // Were the block of format changes still open, this insertion would have joined it and Undo
    // would take back more than the x.
    EXPECT_TRUE(rich.Undo());
    EXPECT_EQ(Range(rich, 0, 3), "one");
}

TEST_F(RichEditCtrlTest, DefaultAndWordFormats) {
    CHARFORMAT2 face{};
    face.cbSize = sizeof face;
    // Bold is in the mask but not in the effects, so it is explicitly switched off, and the
    // control must report it as known.
    face.dwMask = CFM_FACE | CFM_SIZE | CFM_BOLD;
    std::strcpy(face.szFaceName, "Courier New");
    // Heights are in twips, twenty to a point, so 200 is 10 points.
    face.yHeight = 200;
    ASSERT_TRUE(rich.SetDefaultCharFormat(face));
    CHARFORMAT2 got{};
    const DWORD mask = rich.GetDefaultCharFormat(got);
    EXPECT_EQ(mask & (CFM_FACE | CFM_SIZE | CFM_BOLD), CFM_FACE | CFM_SIZE | CFM_BOLD);
    EXPECT_STREQ(got.szFaceName, "Courier New");
    EXPECT_EQ(got.yHeight, 200);

    rich.SetWindowText("one two three");
    rich.SetSel(5, 5);  // inside "two"
    CHARFORMAT2 green = ColourFormat(RGB(0, 128, 0));
    // Nothing is selected, so the format goes to the whole word around the caret, 4 to 7, and not
    // to an empty range.
    ASSERT_TRUE(rich.SetWordCharFormat(green));
    rich.SetSel(4, 7);
    CHARFORMAT2 word{};
    EXPECT_TRUE(rich.GetSelectionCharFormat(word) & CFM_COLOR);
    EXPECT_EQ(word.crTextColor, RGB(0, 128, 0));
    rich.SetSel(0, 3);
    rich.GetSelectionCharFormat(word);
    EXPECT_TRUE(word.dwEffects & CFE_AUTOCOLOR);
}

TEST_F(RichEditCtrlTest, FontAndBackgroundOfTheControl) {
    LOGFONT lf{};
    lf.lfHeight = -16;  // 12 points at 96 dots per inch
    lf.lfWeight = 700;
    std::strcpy(lf.lfFaceName, "Courier New");
    HFONT font = ::CreateFontIndirect(&lf);
    rich.SendMessage(WM_SETFONT, reinterpret_cast<WPARAM>(font), TRUE);
    CHARFORMAT2 got{};
    rich.GetDefaultCharFormat(got);
    // 12 points times 20 twips.
    EXPECT_EQ(got.yHeight, 240);
    EXPECT_TRUE(got.dwEffects & CFE_BOLD);
    EXPECT_TRUE(Plain()->font().bold());

    const COLORREF window = ::GetSysColor(COLOR_WINDOW);
    // Each call returns the colour that was in force before it. The next one passes TRUE, which
    // goes back to the system colour and ignores its colour argument; the third call proves this
    // by getting the window colour again.
    EXPECT_EQ(rich.SetBackgroundColor(FALSE, RGB(10, 20, 30)), window);
    EXPECT_EQ(Plain()->palette().color(QPalette::Base), QColor(10, 20, 30));
    EXPECT_EQ(rich.SetBackgroundColor(TRUE, 0), RGB(10, 20, 30));
    EXPECT_EQ(rich.SetBackgroundColor(FALSE, RGB(1, 1, 1)), window);
    ::DeleteObject(font);

    // Options: the text editor's toggle, the permanent no-hide of HideSelection, read-only.
    rich.SetOptions(ECOOP_XOR, ECO_AUTOWORDSELECTION);
    // XOR flips the bit, so this holds because the option was off before.
    EXPECT_EQ(rich.GetOptions() & ECO_AUTOWORDSELECTION, ECO_AUTOWORDSELECTION);
    rich.HideSelection(FALSE, TRUE);
    EXPECT_EQ(rich.GetOptions() & ECO_NOHIDESEL, ECO_NOHIDESEL);
    const QPalette keep = Plain()->palette();
    // A selection that is not hidden looks the same without focus, so the inactive highlight has
    // to equal the active one.
    EXPECT_EQ(keep.color(QPalette::Inactive, QPalette::Highlight),
              keep.color(QPalette::Active, QPalette::Highlight));
    rich.SetOptions(ECOOP_OR, ECO_READONLY);
    // The option has to reach both the window style and the Qt editor.
    EXPECT_TRUE(rich.GetStyle() & ES_READONLY);
    EXPECT_TRUE(Plain()->isReadOnly());
    // AND with the complement clears this one bit and leaves the other options alone.
    rich.SetOptions(ECOOP_AND, ~ECO_READONLY);
    EXPECT_FALSE(Plain()->isReadOnly());
}

TEST_F(RichEditCtrlTest, Utf8DocumentKeepsCharactersOutsideTheCodePage) {
    // "x = αβ; // 中" and an emoji, on two lines.
    const std::string utf8 = "x = \xCE\xB1\xCE\xB2;\n// \xE4\xB8\xAD \xF0\x9F\x98\x80 end";
    rich.SetEventMask(ENM_CHANGE);
    ASSERT_TRUE(corvane::win::SetRichEditUtf8Text(rich.m_hWnd, utf8));
    // The whole document goes in as one change, not one for each line or character.
    EXPECT_EQ(parent.Count(EN_CHANGE), 1);
    EXPECT_EQ(corvane::win::RichEditUtf8Text(rich.m_hWnd), utf8);
    // A character without a byte in the code page reads as this one. Positions follow UTF-16, so
    // the emoji takes two and the 25 bytes of UTF-8 become 19 positions.
    const char s = corvane::win::kRichEditStandIn;
    const std::string expected = std::string("x = ") + s + s + ";\r// " + s + " " + s + s + " end";
    EXPECT_EQ(Range(rich, 0, -1), expected);
    EXPECT_EQ(TextOf(rich), expected);
    EXPECT_EQ(rich.GetTextLength(), static_cast<long>(expected.size()));
    // The two Greek letters, at positions 4 and 5.
    rich.SetSel(4, 6);
    EXPECT_EQ(std::string(rich.GetSelText().GetString()), std::string(2, s));

    // Editing elsewhere by positions leaves those characters exactly as they were.
    rich.SetSel(0, 1);
    rich.ReplaceSel("y", FALSE);
    CHARFORMAT2 red = ColourFormat(RGB(255, 0, 0));
    rich.SetSel(4, 6);
    rich.SetSelectionCharFormat(red);
    EXPECT_EQ(corvane::win::RichEditUtf8Text(rich.m_hWnd),
              "y = \xCE\xB1\xCE\xB2;\n// \xE4\xB8\xAD \xF0\x9F\x98\x80 end");
    // The parent is not a rich edit control, so the call reports failure.
    EXPECT_FALSE(corvane::win::SetRichEditUtf8Text(parent.m_hWnd, "x"));
}

TEST_F(RichEditCtrlTest, NotificationsFollowTheEventMask) {
    struct Case {
        const char* name;
        std::function<void(CRichEditCtrl&)> run;
        int changes;     // EN_CHANGE with ENM_CHANGE | ENM_UPDATE | ENM_SELCHANGE
        int selChanges;  // EN_SELCHANGE likewise
    };
    // Each row starts with the caret at 2 in ten digits. Selecting the same place or inserting
    // nothing is silent. Clear gives two EN_SELCHANGE, one for its SetSel and one for the
    // deletion; colouring gives just the one from SetSel, as a format is not a text change.
    const Case cases[] = {
        {"SetWindowText", [](CRichEditCtrl& r) { r.SetWindowText("new text"); }, 1, 1},
        {"ReplaceSel", [](CRichEditCtrl& r) { r.ReplaceSel("ins", FALSE); }, 1, 1},
        {"ReplaceSel undoable", [](CRichEditCtrl& r) { r.ReplaceSel("ins", TRUE); }, 1, 1},
        {"ReplaceSel nothing", [](CRichEditCtrl& r) { r.ReplaceSel("", FALSE); }, 0, 0},
        {"SetSel", [](CRichEditCtrl& r) { r.SetSel(1, 3); }, 0, 1},
        {"SetSel same", [](CRichEditCtrl& r) { r.SetSel(2, 2); }, 0, 0},
        {"colour", [](CRichEditCtrl& r) {
             r.SetSel(0, 4);
             CHARFORMAT2 cf = ColourFormat(RGB(1, 2, 3));
             r.SetSelectionCharFormat(cf);
         }, 0, 1},
        {"default format", [](CRichEditCtrl& r) {
             CHARFORMAT2 cf = ColourFormat(RGB(1, 2, 3));
             r.SetDefaultCharFormat(cf);
         }, 0, 0},
        {"Clear", [](CRichEditCtrl& r) {
             r.SetSel(0, 2);
             r.Clear();
         }, 1, 2},
        {"Undo", [](CRichEditCtrl& r) {
             r.ReplaceSel("x", TRUE);
             r.Undo();
         }, 2, 2},
    };
    for (const DWORD mask : {ENM_CHANGE | ENM_UPDATE | ENM_SELCHANGE, ENM_NONE}) {
        for (const Case& c : cases) {
            // The text is prepared with the mask off, and the record is cleared after the mask is
            // set, so the counts belong to the row alone.
            rich.SetEventMask(ENM_NONE);
            rich.SetWindowText("0123456789");
            rich.SetSel(2, 2);
            // Leaves nothing to undo but what the row does itself.
            rich.EmptyUndoBuffer();
            rich.SetEventMask(mask);
            EXPECT_EQ(rich.GetEventMask(), mask);
            parent.Clear();
            c.run(rich);
            const bool on = mask != ENM_NONE;
            EXPECT_EQ(parent.Count(EN_CHANGE), on ? c.changes : 0) << c.name;
            // EN_UPDATE is expected exactly as often as EN_CHANGE, so both use the same column.
            EXPECT_EQ(parent.Count(EN_UPDATE), on ? c.changes : 0) << c.name;
            EXPECT_EQ(parent.Count(EN_SELCHANGE), on ? c.selChanges : 0) << c.name;
        }
    }
    // EN_UPDATE comes before its EN_CHANGE, and the selection range is the new one.
    rich.SetEventMask(ENM_CHANGE | ENM_UPDATE | ENM_SELCHANGE);
    parent.Clear();
    rich.SetSel(0, 0);
    rich.ReplaceSel("ab", FALSE);
    // SetSel gives one EN_SELCHANGE; the insertion then gives EN_SELCHANGE, EN_UPDATE and
    // EN_CHANGE, in this order.
    ASSERT_EQ(parent.codes.size(), 4u);
    EXPECT_EQ(parent.codes[2], EN_UPDATE);
    EXPECT_EQ(parent.codes[3], EN_CHANGE);
    ASSERT_EQ(parent.selChanges.size(), 2u);
    // Two characters inserted at 0 leave the caret at 2.
    EXPECT_EQ(parent.selChanges[1].cpMin, 2);
    EXPECT_EQ(parent.selChanges[1].cpMax, 2);
    EXPECT_TRUE(rich.GetModify());
}

TEST_F(RichEditCtrlTest, SubclassSeesTypedCharactersAndInputMethodCommits) {
    rich.SetEventMask(ENM_CHANGE);
    rich.SetFocus();
    QTest::keyClicks(Plain(), "a1b2");
    EXPECT_EQ(TextOf(rich), "ab");
    EXPECT_EQ((rich.chars), (std::vector<UINT>{'a', '1', 'b', '2'}));
    // Four keys but two changes, since the refused digits never reach the text.
    EXPECT_EQ(parent.Count(EN_CHANGE), 2);
    // The keys run ab, ab with a break, ab again, caret between the letters, and Delete takes the
    // b. The caret stays behind the a for the commit below.
    QTest::keyClick(Plain(), Qt::Key_Return);
    QTest::keyClick(Plain(), Qt::Key_Backspace);
    QTest::keyClick(Plain(), Qt::Key_Left);
    QTest::keyClick(Plain(), Qt::Key_Delete);
    EXPECT_EQ(TextOf(rich), "a");

    // An input method's commit comes as WM_CHAR per character; one without a byte goes in.
    rich.chars.clear();
    parent.Clear();
    QInputMethodEvent commit;
    commit.setCommitString(QString::fromUtf8("\xC3\xA9" "7\xE2\x82\xAC\xE4\xB8\xAD"));  // é7€中
    QCoreApplication::sendEvent(Plain(), &commit);
    // é and € have the code page bytes E9 and 80. The last character has none, so it goes into the
    // text without passing OnChar.
    EXPECT_EQ((rich.chars), (std::vector<UINT>{0xE9, '7', 0x80}));
    EXPECT_EQ(corvane::win::RichEditUtf8Text(rich.m_hWnd),
              "a\xC3\xA9\xE2\x82\xAC\xE4\xB8\xAD");
    // One change each for é, € and the character without a byte; the 7 was refused.
    EXPECT_EQ(parent.Count(EN_CHANGE), 3);

    // Read-only: typing changes nothing.
    rich.SetReadOnly(TRUE);
    QTest::keyClicks(Plain(), "zz");
    EXPECT_EQ(corvane::win::RichEditUtf8Text(rich.m_hWnd),
              "a\xC3\xA9\xE2\x82\xAC\xE4\xB8\xAD");
}

TEST_F(RichEditCtrlTest, ProtectedTextAsksTheParentBeforeTheUserChangesIt) {
    rich.SetWindowText("keep THIS text");
    rich.SetSel(5, 9);
    CHARFORMAT2 guard{};
    guard.cbSize = sizeof guard;
    guard.dwMask = CFM_PROTECTED;
    guard.dwEffects = CFE_PROTECTED;
    rich.SetSelectionCharFormat(guard);
    rich.SetFocus();

    // Without ENM_PROTECTED nobody is asked.
    rich.SetSel(6, 6);
    // Takes the H out of the protected word: without the mask bit the change goes through unasked.
    QTest::keyClick(Plain(), Qt::Key_Delete);
    EXPECT_EQ(TextOf(rich), "keep TIS text");
    EXPECT_EQ(parent.Count(EN_PROTECTED), 0);

    rich.SetEventMask(ENM_PROTECTED);
    struct Case {
        const char* name;
        // Takes the fixture, because a row needs both the control and the widget that receives the
        // keys.
        std::function<void(RichEditCtrlTest&)> run;
        bool asks;
    };
    // The protected word covers 5 to 9. Position 5 touches it without being inside, so typing
    // there does not ask, while a selection from 4 to 7 overlaps it and does. Backspace at 6 asks
    // because it would remove the T at 5.
    const Case cases[] = {
        {"typing inside", [](RichEditCtrlTest& t) {
             t.rich.SetSel(6, 6);
             QTest::keyClicks(t.Plain(), "x");
         }, true},
        {"typing at its edge", [](RichEditCtrlTest& t) {
             t.rich.SetSel(5, 5);
             QTest::keyClicks(t.Plain(), "x");
         }, false},
        {"typing over", [](RichEditCtrlTest& t) {
             t.rich.SetSel(4, 7);
             QTest::keyClicks(t.Plain(), "x");
         }, true},
        {"Delete", [](RichEditCtrlTest& t) {
             t.rich.SetSel(7, 7);
             QTest::keyClick(t.Plain(), Qt::Key_Delete);
         }, true},
        {"Backspace", [](RichEditCtrlTest& t) {
             t.rich.SetSel(6, 6);
             QTest::keyClick(t.Plain(), Qt::Key_Backspace);
         }, true},
        {"Delete outside", [](RichEditCtrlTest& t) {
             t.rich.SetSel(0, 0);
             QTest::keyClick(t.Plain(), Qt::Key_Delete);
         }, false},
    };
    for (const Case& c : cases) {
        // A new text drops the old formats, and an earlier row may have changed the text, so both
        // text and protection are set again for each row.
        rich.SetWindowText("keep THIS text");
        rich.SetSel(5, 9);
        rich.SetSelectionCharFormat(guard);
        const std::string before = TextOf(rich);
        parent.Clear();
        c.run(*this);
        EXPECT_EQ(parent.Count(EN_PROTECTED), c.asks ? 1 : 0) << c.name;
        // A refused change must leave the text as it was. In the other rows it must differ, which
        // shows that the key did arrive.
        if (c.asks)
            EXPECT_EQ(TextOf(rich), before) << c.name;
        else
            EXPECT_NE(TextOf(rich), before) << c.name;
    }
    // A parent that lets it through.
    rich.SetWindowText("keep THIS text");
    rich.SetSel(5, 9);
    rich.SetSelectionCharFormat(guard);
    parent.refuseProtected = false;
    rich.SetSel(4, 7);
    QTest::keyClicks(Plain(), "x");
    // The x takes the place of the space, the T and the H.
    EXPECT_EQ(TextOf(rich), "keepxIS text");
    ASSERT_FALSE(parent.protectedRanges.empty());
    // The question is about the whole range to be replaced, 4 to 7, and not just its protected
    // part from 5 on.
    EXPECT_EQ(parent.protectedRanges.back().cpMin, 4);
    EXPECT_EQ(parent.protectedRanges.back().cpMax, 7);
}

TEST_F(RichEditCtrlTest, UserScrollingNotifiesUnderEnmScroll) {
    std::string lines;
    for (int i = 0; i < 200; ++i)
        lines += "line\r\n";
    rich.SetWindowText(lines.c_str());
    QScrollBar* bar = Plain()->verticalScrollBar();
    // Without room to scroll, the page steps below would do nothing and the counts would mean
    // nothing.
    ASSERT_GT(bar->maximum(), 0);
    // Acts as the user's page step. The bar does move, but without ENM_SCROLL the parent hears
    // nothing.
    bar->triggerAction(QAbstractSlider::SliderPageStepAdd);
    EXPECT_EQ(parent.Count(EN_VSCROLL), 0);
    rich.SetEventMask(ENM_SCROLL);
    bar->triggerAction(QAbstractSlider::SliderPageStepAdd);
    EXPECT_EQ(parent.Count(EN_VSCROLL), 1);
    rich.LineScroll(3);  // the program's scrolling is not the user's
    EXPECT_EQ(parent.Count(EN_VSCROLL), 1);
    // Two page steps and three lines: more than 3 shows that the silent scrolling took place as
    // well.
    EXPECT_GT(rich.GetFirstVisibleLine(), 3);
}

TEST_F(RichEditCtrlTest, LimitHoldsBackTypingOnly) {
    rich.LimitText(5);
    EXPECT_EQ(rich.GetLimitText(), 5);
    rich.SetWindowText("1234567");  // the program's text may be longer
    EXPECT_EQ(rich.GetTextLength(), 7);
    rich.SetSel(-1, -1);
    rich.SetFocus();
    parent.Clear();
    QTest::keyClicks(Plain(), "x");
    EXPECT_EQ(TextOf(rich), "1234567");
    // EN_MAXTEXT arrives although the test sets no event mask.
    EXPECT_EQ(parent.Count(EN_MAXTEXT), 1);
    // 7 - 2 + 1 = 6 is still over the limit of 5, but shorter than before, and that is what
    // counts.
    rich.SetSel(0, 2);  // typing over a selection that shortens the text is let through
    QTest::keyClicks(Plain(), "x");
    EXPECT_EQ(TextOf(rich), "x34567");
}

TEST_F(RichEditCtrlTest, WordWrapTabStopsRectAndPositions) {
    std::string longLine;
    for (int i = 0; i < 60; ++i)
        longLine += "word ";
    rich.SetWindowText(longLine.c_str());
    // The 300 characters hold no break, so they are one line as long as wrapping is off.
    EXPECT_EQ(rich.GetLineCount(), 1);
    EXPECT_TRUE(rich.SetTargetDevice(nullptr, 0));  // wrap at the window edge
    const int wrapped = rich.GetLineCount();
    EXPECT_GT(wrapped, 2);
    // Where the line wraps depends on the font, so the checks compare answers with each other and
    // not with fixed positions.
    const int second = rich.LineIndex(1);
    EXPECT_GT(second, 0);
    EXPECT_EQ(rich.LineFromChar(second), 1);
    EXPECT_EQ(rich.LineFromChar(second - 1), 0);
    char first[512];
    *reinterpret_cast<WORD*>(first) = sizeof first;
    // The first line starts at 0, so its length equals the start of the second.
    EXPECT_EQ(rich.GetLine(0, first), second);  // a wrapped line ends without a CR
    EXPECT_NE(first[second - 1], '\r');
    EXPECT_TRUE(rich.SetTargetDevice(nullptr, 1));  // no wrapping
    EXPECT_EQ(rich.GetLineCount(), 1);

    PARAFORMAT pf{};
    pf.cbSize = sizeof pf;
    pf.dwMask = PFM_TABSTOPS;
    pf.cTabCount = MAX_TAB_STOPS;
    // Stops every 720 twips, half an inch; the one at index 1 is 2 * 720 = 1440.
    for (int i = 0; i < MAX_TAB_STOPS; ++i)
        pf.rgxTabs[i] = (i + 1) * 720;
    ASSERT_TRUE(rich.SetParaFormat(pf));
    PARAFORMAT back{};
    EXPECT_TRUE(rich.GetParaFormat(back) & PFM_TABSTOPS);
    EXPECT_EQ(back.cTabCount, MAX_TAB_STOPS);
    EXPECT_EQ(back.rgxTabs[1], 1440);
    // Qt wants pixels: 1440 twips are one inch, so the position equals the dots per inch.
    const int dpi = Plain()->logicalDpiX();
    EXPECT_EQ(Plain()->document()->defaultTextOption().tabs().value(1).position,
              qRound(1440.0 * dpi / 1440.0));

    const CRect format(9, 0, 300, 200);
    rich.SetRect(&format);
    CRect got;
    rich.GetRect(&got);
    EXPECT_EQ(got, format);

    rich.SetWindowText("abc\r\ndef");
    // Position 5 is the e: three letters and the break take 0 to 3, and d is 4.
    const CPoint at = rich.PosFromChar(5);
    EXPECT_GE(at.x, 9);  // inside the formatting rectangle's left edge
    // A step into the character, so that the point does not lie on the border with its neighbour.
    EXPECT_EQ(rich.CharFromPos(at + CPoint(1, 2)), 5);
    // Position 1 is on the first line and has to lie higher.
    EXPECT_GT(at.y, rich.PosFromChar(1).y);
}

// Stream callbacks over a string: in reads from it in small pieces, out appends to it.
struct Stream {
    std::string bytes;
    // Where In goes on with its next piece; Out does not use it.
    size_t read = 0;
    // The cookie is the address of the Stream, which therefore has to live until the streaming
    // call returns.
    static DWORD In(DWORD_PTR cookie, LPBYTE buffer, LONG cb, LONG* done) {
        auto* self = reinterpret_cast<Stream*>(cookie);
        // Three bytes at most, so a CR LF can be torn apart: "first" with its CR LF comes as fir,
        // then st and the CR, and the LF opens the next piece. At the end n is 0, which tells the
        // control to stop.
        const size_t n = std::min<size_t>({static_cast<size_t>(cb), 3, self->bytes.size() - self->read});
        std::memcpy(buffer, self->bytes.data() + self->read, n);
        self->read += n;
        *done = static_cast<LONG>(n);
        return 0;
    }
    static DWORD Out(DWORD_PTR cookie, LPBYTE buffer, LONG cb, LONG* done) {
        // Appends to what is there, so a test clears bytes before it uses the stream again.
        reinterpret_cast<Stream*>(cookie)->bytes.append(reinterpret_cast<const char*>(buffer),
                                                       static_cast<size_t>(cb));
        *done = cb;
        return 0;
    }
};

TEST_F(RichEditCtrlTest, StreamsCarryPlainText) {
    Stream in{"first\r\nsecond\nthird", 0};
    EDITSTREAM es{reinterpret_cast<DWORD_PTR>(&in), 0, &Stream::In};
    // 19 bytes are read, but the CR LF counts once, which gives 18.
    EXPECT_EQ(rich.StreamIn(SF_TEXT, es), 18);
    EXPECT_EQ(TextOf(rich), "first\rsecond\rthird");
    EXPECT_EQ(rich.StreamIn(SF_RTF, es), 0);  // no rich text format

    Stream out;
    EDITSTREAM back{reinterpret_cast<DWORD_PTR>(&out), 0, &Stream::Out};
    EXPECT_EQ(rich.StreamOut(SF_TEXT, back), 18);
    EXPECT_EQ(out.bytes, "first\rsecond\rthird");
    rich.SetSel(6, 12);
    out.bytes.clear();
    rich.StreamOut(SF_TEXT | SFF_SELECTION, back);
    EXPECT_EQ(out.bytes, "second");
    Stream piece{"X\r\nY", 0};
    EDITSTREAM replace{reinterpret_cast<DWORD_PTR>(&piece), 0, &Stream::In};
    // The selection of "second" is still in place and is replaced by the incoming piece, whose CR
    // LF becomes one break.
    rich.StreamIn(SF_TEXT | SFF_SELECTION, replace);
    EXPECT_EQ(TextOf(rich), "first\rX\rY\rthird");
}

TEST_F(RichEditCtrlTest, ClipboardCarriesCrLfAndPasteTakesAnyBreak) {
    rich.SetWindowText("one\r\ntwo");
    rich.SetSel(0, -1);
    rich.Copy();
    // Drops the selection and leaves the caret at its end, so the paste appends instead of
    // replacing.
    rich.SetSel(-1, -1);
    rich.Paste();
    EXPECT_EQ(TextOf(rich), "one\rtwoone\rtwo");
    // The first word and its break, so the cut joins nothing and the next line moves up.
    rich.SetSel(0, 4);
    rich.Cut();
    EXPECT_EQ(TextOf(rich), "twoone\rtwo");
    rich.SetReadOnly(TRUE);
    rich.SetSel(0, 3);
    // With the control read-only, Cut must leave the selected text in place.
    rich.Cut();
    EXPECT_EQ(TextOf(rich), "twoone\rtwo");
}

TEST_F(RichEditCtrlTest, TemplateControlsGetTheWrapper) {
    for (const char* name : {"RichEdit20A", "RICHEDIT", "RichEdit20W"}) {
        // Created by class name alone, as a dialog template would, with no wrapper object of its
        // own; for a child window the menu argument carries the control's id.
        HWND hwnd = ::CreateWindowEx(0, name, "x\ny", WS_CHILD | ES_MULTILINE, 0, 0, 100, 50,
                                     parent.m_hWnd, reinterpret_cast<HMENU>(77), nullptr, nullptr);
        ASSERT_NE(hwnd, nullptr) << name;
        // Also shows that the text given at creation is counted with one position for the break.
        EXPECT_EQ(::SendMessage(hwnd, WM_GETTEXTLENGTH, 0, 0), 3) << name;
        // Casts by the real type, so a plain CWnd made for the handle would give null here.
        auto* wrapper = dynamic_cast<CRichEditCtrl*>(CWnd::FromHandle(hwnd));
        EXPECT_NE(wrapper, nullptr) << name;
        ::DestroyWindow(hwnd);
    }
}

}  // namespace
}  // namespace rich_edit_ctrl_test
