// CEdit over the "Edit" control: Windows indexes and lines, the selection rules, what the
// parent hears (EN_UPDATE then EN_CHANGE once per change, for the program's changes too), the
// typing rules (limit, ES_NUMBER, case, read-only, characters outside the code page), the
// clipboard and undo, the context menu, word wrap switched by the style, and an application's
// subclass of a dialog's edit.

#include "platform/afx/edit_ctrl.h"

#include <gtest/gtest.h>

#include <QClipboard>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTest>
#include <cstring>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "platform/afx/dc.h"
#include "platform/afx/ddx.h"
#include "platform/afx/dialog.h"
#include "platform/afx/gdi_objects.h"
#include "platform/core/global_memory.h"
#include "platform/gui_test_env.h"
#include "platform/win32/clipboard.h"
#include "platform/win32/gdi.h"
#include "platform/win32/message_box.h"
#include "platform/win32/modal_service.h"
#include "support/clipboard_text.h"
#include "support/window_checks.h"

namespace edit_ctrl_test {
namespace {

using corvane::test::ClipboardText;
using corvane::test::GuiTest;
using corvane::test::PutClipboard;

constexpr UINT kEditId = 100;
constexpr UINT kMultiId = 101;
constexpr DWORD kChild = WS_CHILD | WS_VISIBLE | WS_BORDER;

// The parent: records every WM_COMMAND (id, code).
class RecordingParent : public CWnd {
public:
    // Pairs of control id and notification code in order of arrival. Nothing but a test's own
    // clear() empties it, so a test clears it just before the step whose notifications it checks.
    std::vector<std::pair<int, UINT>> commands;
    // Filters by control id and keeps the order of arrival, so the codes of one edit can be
    // compared as a whole list even when another edit has sent some in between.
    std::vector<UINT> Codes(int id) const {
        std::vector<UINT> out;
        for (const auto& [from, code] : commands)
            if (from == id)
                out.push_back(code);
        return out;
    }

protected:
    // The low word of wParam is the control id and the high word the code. The base class still
    // gets the message after it is recorded, so normal command routing goes on.
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override {
        commands.emplace_back(LOWORD(wParam), HIWORD(wParam));
        return CWnd::OnCommand(wParam, lParam);
    }
};

using corvane::test::TextOf;

// A key press with a text, as the platform delivers it (also for characters QTest cannot type).
void TypeText(QWidget* target, const QString& text) {
    // The key is Key_unknown, so only the text can tell the control what was typed. sendEvent
    // delivers before it returns and takes no ownership, which is why both events may live on the
    // stack.
    QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, text);
    QCoreApplication::sendEvent(target, &press);
    QKeyEvent release(QEvent::KeyRelease, Qt::Key_unknown, Qt::NoModifier, text);
    QCoreApplication::sendEvent(target, &release);
}

// Fixture with one visible parent holding a single-line and a multi-line edit. Both have
// ES_AUTOHSCROLL, so neither wraps; tests that need another style create their own edit under the
// same parent, with an id of its own.
class EditCtrlTest : public GuiTest {
public:
    void SetUp() override {
        GuiTest::SetUp();
        QGuiApplication::clipboard()->clear();
        ASSERT_TRUE(parent.CreateEx(0, nullptr, "Parent", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0,
                                    400, 300, nullptr, nullptr));
        ASSERT_TRUE(edit.Create(kChild | ES_AUTOHSCROLL, CRect(10, 10, 210, 34), &parent, kEditId));
        ASSERT_TRUE(multi.Create(kChild | ES_MULTILINE | ES_AUTOHSCROLL | WS_VSCROLL,
                                 CRect(10, 50, 310, 250), &parent, kMultiId));
        // Whatever creating the windows reported is dropped here and the beep count starts at
        // zero, so a test sees only what it causes itself.
        parent.commands.clear();
        ResetBeepCount();
    }
    void TearDown() override {
        // Destroying the parent window takes the child windows with it, while the CEdit members
        // still exist and before the base fixture is torn down.
        parent.DestroyWindow();
        GuiTest::TearDown();
    }
    // qobject_cast gives null when the control is backed by another widget class, so these two
    // accessors also pin which Qt widget each style gets.
    QLineEdit* Line() { return qobject_cast<QLineEdit*>(edit.GetWidget()); }
    QPlainTextEdit* Plain() { return qobject_cast<QPlainTextEdit*>(multi.GetWidget()); }

    // Declared before the edits because members are destroyed in reverse order: the edit objects
    // go first and the parent object last.
    RecordingParent parent;
    CEdit edit;
    CEdit multi;
};

TEST_F(EditCtrlTest, MultiLineIndexesCountCrLfAndLinesAnswerByIndex) {
    // Each break counts as two characters here and as one in the Qt document. The lines start at
    // 0, 5, 10 and 12, and the total is 3+2+3+2+0+2+4 = 16, while Qt holds 13 characters.
    multi.SetWindowText("one\r\ntwo\r\n\r\nfour");
    EXPECT_EQ(multi.GetWindowTextLength(), 16);
    EXPECT_EQ(TextOf(multi), "one\r\ntwo\r\n\r\nfour");
    EXPECT_EQ(Plain()->toPlainText(), "one\ntwo\n\nfour");
    EXPECT_EQ(multi.GetLineCount(), 4);
    EXPECT_EQ(multi.LineIndex(1), 5);
    EXPECT_EQ(multi.LineIndex(3), 12);
    EXPECT_EQ(multi.LineIndex(4), -1);
    // LineLength takes a character index, not a line number. Index 6 lies within "two" (5 to 7),
    // which gives 3; index 10 is the start of the empty line, which gives 0.
    EXPECT_EQ(multi.LineLength(6), 3);
    EXPECT_EQ(multi.LineLength(10), 0);
    EXPECT_EQ(multi.LineFromChar(12), 3);

    char buffer[16];
    // The fill makes the byte after the copied text visible: an 'x' still there proves that no
    // terminator was written. The first WORD must then hold the capacity, because the two-argument
    // GetLine has no other way to learn it; the text overwrites it.
    std::memset(buffer, 'x', sizeof buffer);
    *reinterpret_cast<WORD*>(buffer) = sizeof buffer;
    EXPECT_EQ(multi.GetLine(1, buffer), 3);
    EXPECT_EQ(std::string(buffer, 4), "twox");  // no terminator, as the system does
    // This form is given the capacity as an argument, so only two of the four characters of "four"
    // are copied and 2 is returned.
    EXPECT_EQ(multi.GetLine(3, buffer, 2), 2);
    EXPECT_EQ(std::string(buffer, 2), "fo");
    EXPECT_EQ(multi.GetLine(9, buffer, sizeof buffer), 0);

    multi.SetSel(6, 8);
    int start = 0;
    int end = 0;
    multi.GetSel(start, end);
    EXPECT_EQ(start, 6);
    EXPECT_EQ(end, 8);
    EXPECT_EQ(multi.GetSel(), static_cast<DWORD>(MAKELONG(6, 8)));
    EXPECT_EQ(Plain()->textCursor().selectedText(), "wo");
    EXPECT_EQ(multi.LineFromChar(-1), 1);
    EXPECT_EQ(multi.LineIndex(-1), 5);
    EXPECT_EQ(multi.LineLength(-1), 1);  // 't' is on the selection's line and not selected

    // The two selected characters give way to four, CR and LF included, so the caret lands at 6 +
    // 4 = 10 and the selection is empty.
    multi.ReplaceSel("X\r\nY");
    EXPECT_EQ(TextOf(multi), "one\r\ntX\r\nY\r\n\r\nfour");
    multi.GetSel(start, end);
    EXPECT_EQ(start, 10);  // the caret after the new text
    EXPECT_EQ(end, 10);
}

TEST_F(EditCtrlTest, PositionsOfCharactersAndCharactersAtPoints) {
    multi.SetWindowText("abc\r\ndef");
    const CPoint d = multi.PosFromChar(5);
    const CPoint a = multi.PosFromChar(0);
    EXPECT_GT(d.y, a.y);
    // The point is moved slightly right and down from the character's corner so that it falls
    // inside the character and not on its edge. The answer packs the character index in the low
    // word and the line in the high word.
    const int hit = multi.CharFromPos(CPoint(d.x + 1, d.y + 2));
    EXPECT_EQ(LOWORD(hit), 5);
    EXPECT_EQ(HIWORD(hit), 1);
    // The text has 3 + 2 + 3 = 8 characters, so 7 is the last valid index and 8 already gives (-1,
    // -1).
    EXPECT_EQ(multi.PosFromChar(8), CPoint(-1, -1));  // past the last character

    edit.SetWindowText("wide text");
    const CPoint w = edit.PosFromChar(5);
    EXPECT_GT(w.x, edit.PosFromChar(0).x);
    EXPECT_EQ(LOWORD(edit.CharFromPos(CPoint(w.x + 1, w.y + 2))), 5);
    edit.SetSel(2, 4);
    edit.PosFromChar(7);  // asking moves no selection
    int start = 0;
    int end = 0;
    edit.GetSel(start, end);
    EXPECT_EQ(start, 2);
    EXPECT_EQ(end, 4);
}

TEST_F(EditCtrlTest, SetSelArgumentsOnASingleLine) {
    edit.SetWindowText("0123456789");
    // SetWindowText above has notified the parent; without this clear the check at the end of the
    // test would see those codes and not only those of the selecting.
    parent.commands.clear();
    struct Case {
        int start, end;
        int expectStart, expectEnd, caret;
    };
    // The cases run in order on the same edit. The last one depends on it: the third clamps 99 to
    // the length and leaves the caret at 10, and (-1, 0) then drops the selection there.
    const Case cases[] = {
        {0, -1, 0, 10, 10},  // all
        {7, 3, 3, 7, 3},     // backwards: caret at the end argument
        {4, 99, 4, 10, 10},
        {-1, 0, 10, 10, 10},  // removes the selection; the caret stays
    };
    for (const Case& c : cases) {
        edit.SetSel(c.start, c.end);
        int start = 0;
        int end = 0;
        edit.GetSel(start, end);
        EXPECT_EQ(start, c.expectStart) << c.start << "," << c.end;
        EXPECT_EQ(end, c.expectEnd) << c.start << "," << c.end;
        EXPECT_EQ(Line()->cursorPosition(), c.caret) << c.start << "," << c.end;
    }
    // The one-argument form carries the start in the low word and the end in the high word. Here
    // they are 0 and 0xFFFF, the latter read as -1, so all ten characters are selected.
    edit.SetSel(MAKELONG(0, -1));
    EXPECT_EQ(Line()->selectedText(), "0123456789");
    EXPECT_TRUE(parent.commands.empty());  // selecting changes no text
}

TEST_F(EditCtrlTest, EachChangeNotifiesUpdateThenChangeOnce) {
    // Changes made by the program leave the modify flag clear, those made by the user's commands
    // set it, and both kinds must send the same pair of notifications. Setting the text that is
    // already there still counts as a change.
    struct Case {
        const char* name;
        std::function<void(EditCtrlTest&)> change;
        bool modifies;
    };
    const Case cases[] = {
        {"SetWindowText", [](EditCtrlTest& t) { t.edit.SetWindowText("new"); }, false},
        {"WM_SETTEXT same text",
         [](EditCtrlTest& t) { t.edit.SendMessage(WM_SETTEXT, 0, (LPARAM) "hello"); }, false},
        {"ReplaceSel", [](EditCtrlTest& t) { t.edit.ReplaceSel("+"); }, false},
        {"typing", [](EditCtrlTest& t) { QTest::keyClick(t.Line(), Qt::Key_X); }, true},
        {"Backspace", [](EditCtrlTest& t) { QTest::keyClick(t.Line(), Qt::Key_Backspace); }, true},
        {"paste",
         [](EditCtrlTest& t) {
             PutClipboard("clip");
             t.edit.Paste();
         },
         true},
        {"cut",
         [](EditCtrlTest& t) {
             t.edit.SetSel(0, 2);
             t.edit.Cut();
         },
         true},
        {"undo",
         [](EditCtrlTest& t) {
             // Gives Undo something to take back. That key press sends its own pair, so the list
             // is cleared again to leave only what Undo sends.
             QTest::keyClick(t.Line(), Qt::Key_Y);
             t.parent.commands.clear();
             EXPECT_TRUE(t.edit.Undo());
         },
         true},
    };
    for (const Case& c : cases) {
        // Every case starts from "hello" with the caret at the end and nothing selected. The list
        // is cleared after this, since resetting the text notifies too.
        edit.SetWindowText("hello");
        edit.SetSel(5, 5);
        EXPECT_FALSE(edit.GetModify()) << c.name;  // WM_SETTEXT clears the flag
        parent.commands.clear();
        c.change(*this);
        // The whole list is compared, so a missing, doubled or swapped notification fails the
        // case.
        EXPECT_EQ(parent.Codes(kEditId), (std::vector<UINT>{EN_UPDATE, EN_CHANGE})) << c.name;
        EXPECT_EQ(edit.GetModify() != FALSE, c.modifies) << c.name;
    }
    // What changes no text says nothing.
    parent.commands.clear();
    // Selecting, setting the flag and copying come before the one real change. A notification from
    // any of them would show up as an extra code in front of the expected pair.
    edit.SetSel(0, 2);
    edit.SetModify(TRUE);
    edit.Copy();
    edit.ReplaceSel("");  // with a selection this does change the text
    EXPECT_EQ(parent.Codes(kEditId), (std::vector<UINT>{EN_UPDATE, EN_CHANGE}));
    parent.commands.clear();
    edit.ReplaceSel("");  // nothing selected: no change
    EXPECT_TRUE(parent.Codes(kEditId).empty());
    // The text a window is made with is no change.
    CEdit made;
    // The id 300 keeps anything this edit might send apart from the codes of the fixture's edits.
    ASSERT_TRUE(made.CreateEx(0, "EDIT", "start", kChild, CRect(0, 0, 50, 20), &parent, 300));
    EXPECT_EQ(TextOf(made), "start");
    EXPECT_TRUE(parent.Codes(300).empty());
}

TEST_F(EditCtrlTest, LimitHoldsBackTypingAndPastingButNeverCutsTheProgramsText) {
    edit.LimitText(3);
    EXPECT_EQ(edit.GetLimitText(), 3u);
    // Six characters stay in an edit limited to three: the limit is checked on user input and does
    // not shorten text set by the program.
    edit.SetWindowText("abcdef");
    EXPECT_EQ(TextOf(edit), "abcdef");
    edit.SetSel(6, 6);
    parent.commands.clear();
    QTest::keyClick(Line(), Qt::Key_X);
    EXPECT_EQ(TextOf(edit), "abcdef");
    // A refused key sends EN_MAXTEXT alone. There is no EN_UPDATE or EN_CHANGE, because the text
    // did not change.
    EXPECT_EQ(parent.Codes(kEditId), std::vector<UINT>{EN_MAXTEXT});
    // The user may shorten it, and type again once there is room.
    edit.SetSel(0, -1);
    // Selected characters do not count against the limit, as they are about to be replaced. The
    // 'z' replaces all six and leaves one, then 'a' and 'b' fill the edit up to three.
    QTest::keyClicks(Line(), "zab");
    EXPECT_EQ(TextOf(edit), "zab");
    parent.commands.clear();
    QTest::keyClick(Line(), Qt::Key_C);
    EXPECT_EQ(TextOf(edit), "zab");
    EXPECT_EQ(parent.Codes(kEditId), std::vector<UINT>{EN_MAXTEXT});
    // A paste takes what fits.
    edit.SetSel(1, 3);
    // With "ab" selected only the 'z' counts, which leaves room for two of the five pasted
    // characters. The pair for the change comes first, then EN_MAXTEXT for the part left out.
    PutClipboard("12345");
    parent.commands.clear();
    edit.Paste();
    EXPECT_EQ(TextOf(edit), "z12");
    EXPECT_EQ(parent.Codes(kEditId), (std::vector<UINT>{EN_UPDATE, EN_CHANGE, EN_MAXTEXT}));
    // The program's ReplaceSel is not held back either.
    edit.ReplaceSel("long");
    EXPECT_EQ(TextOf(edit), "z12long");

    // A limit of 0 does not forbid typing; it selects the largest limit, which GetLimitText then
    // reports.
    edit.LimitText(0);
    EXPECT_EQ(edit.GetLimitText(), 0x7FFFFFFEu);
    multi.LimitText(4);
    multi.SetWindowText("ab");
    multi.SetSel(2, 2);
    // "ab" plus CR LF is exactly 4. The second Return would need 6 and is refused whole; half a
    // break is never inserted.
    QTest::keyClick(Plain(), Qt::Key_Return);  // a line break is two characters
    QTest::keyClick(Plain(), Qt::Key_Return);
    EXPECT_EQ(TextOf(multi), "ab\r\n");
}

TEST_F(EditCtrlTest, TypingRulesOfTheStyles) {
    // The beeps count the refused characters. For "number" these are the 'a' and the '-', for
    // "read-only" both letters, and for "code page" one of the three, while another is stored as
    // the single byte 0x80.
    struct Case {
        const char* name;
        DWORD style;
        QString typed;
        std::string expected;
        int beeps;
    };
    const Case cases[] = {
        {"plain", 0, QString::fromUtf8("a1\xc3\xa9"), "a1\xe9", 0},
        {"number", ES_NUMBER, "4a2-", "42", 2},
        {"upper", ES_UPPERCASE, QString::fromUtf8("ab\xc3\xa9"), "AB\xc9", 0},
        {"lower", ES_LOWERCASE, "AbC", "abc", 0},
        {"read-only", ES_READONLY, "ab", "", 2},
        // Characters without a byte in the code page are refused, never cut.
        {"code page", 0, QString::fromUtf8("a\xc5\x82\xe2\x82\xac"), "a\x80", 1},
    };
    int id = 200;
    for (const Case& c : cases) {
        CEdit e;
        // The style is given at creation, so each case needs a fresh edit, and id++ keeps the ids
        // under the one parent distinct.
        ASSERT_TRUE(e.Create(kChild | c.style, CRect(0, 0, 100, 20), &parent, id++));
        ResetBeepCount();
        // One key event per character, as if typed singly, so that a refused character does not
        // take its neighbours with it.
        for (QChar ch : c.typed)
            TypeText(e.GetWidget(), QString(ch));
        EXPECT_EQ(TextOf(e), c.expected) << c.name;
        EXPECT_EQ(BeepCount(), c.beeps) << c.name;
    }
}

TEST_F(EditCtrlTest, ClipboardAndTheSingleUndoBuffer) {
    edit.SetWindowText("hello world");
    // Text set by the program cannot be undone.
    EXPECT_FALSE(edit.CanUndo());
    edit.SetSel(0, 6);
    edit.Copy();
    EXPECT_EQ(ClipboardText(), "hello ");
    edit.Cut();
    EXPECT_EQ(TextOf(edit), "world");
    ASSERT_TRUE(edit.CanUndo());
    // There is one undo step, and undoing swaps it with its reverse. The first Undo brings back
    // "hello ", the second removes it again, and further calls would go on switching between the
    // two.
    EXPECT_TRUE(edit.Undo());
    EXPECT_EQ(TextOf(edit), "hello world");
    EXPECT_EQ(Line()->selectedText(), "hello ");  // what came back is selected
    EXPECT_TRUE(edit.Undo());                     // undoing the undo
    EXPECT_EQ(TextOf(edit), "world");
    edit.EmptyUndoBuffer();
    EXPECT_FALSE(edit.CanUndo());
    EXPECT_FALSE(edit.Undo());

    // The keyboard goes through the same messages.
    corvane::win::MessageSpy spy(edit.m_hWnd);
    // Copies all of "world"; End then drops the selection and puts the caret behind the text.
    // Without it the paste would replace the word and not append to it.
    edit.SetSel(0, -1);
    QTest::keyClick(Line(), Qt::Key_C, Qt::ControlModifier);
    QTest::keyClick(Line(), Qt::Key_End);
    QTest::keyClick(Line(), Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(TextOf(edit), "worldworld");
    // A single Ctrl+Z takes back the whole paste. The counts below show that each shortcut sent
    // its message exactly once.
    QTest::keyClick(Line(), Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(TextOf(edit), "world");
    EXPECT_EQ(spy.Count(WM_COPY), 1);
    EXPECT_EQ(spy.Count(WM_PASTE), 1);
    EXPECT_EQ(spy.Count(WM_UNDO), 1);

    // Lines are copied with CR LF; a single line takes the first line of a paste.
    multi.SetWindowText("a\r\nb");
    multi.SetSel(0, -1);
    multi.Copy();
    EXPECT_EQ(ClipboardText(), "a\r\nb");
    edit.SetWindowText("");
    // The clipboard holds three lines' worth of characters at most as CR LF text, "a\r\nb"; the
    // single-line edit stops at the break and takes only "a".
    edit.Paste();
    EXPECT_EQ(TextOf(edit), "a");

    // A password is never copied.
    edit.SetPasswordChar('*');
    EXPECT_EQ(edit.GetPasswordChar(), '*');
    EXPECT_EQ(Line()->echoMode(), QLineEdit::Password);
    edit.SetWindowText("secret");
    edit.SetSel(0, -1);
    edit.Copy();
    // The clipboard still holds the text copied from the multi-line edit: the refused copy neither
    // adds the secret nor empties the clipboard.
    EXPECT_EQ(ClipboardText(), "a\r\nb");
    edit.SetPasswordChar(0);
    EXPECT_EQ(Line()->echoMode(), QLineEdit::Normal);
    EXPECT_FALSE(edit.GetStyle() & ES_PASSWORD);
}

TEST_F(EditCtrlTest, ContextMenuSendsTheEditMessages) {
    edit.SetWindowText("abc");
    edit.SetSel(0, -1);
    // Puts "abc" on the clipboard, and the caret then goes to the end so that a paste through the
    // menu gives "abcabc".
    edit.Copy();
    edit.SetSel(3, 3);
    corvane::win::MessageSpy spy(edit.m_hWnd);
    // The choice has to be registered before the menu message is sent, as the menu is answered
    // while SendMessage is still running. The menu's entries use the message numbers as their
    // command ids.
    corvane::modal::ExpectPopupMenu(WM_PASTE);
    // Coordinates of (-1, -1) are what Windows sends when the menu is opened from the keyboard and
    // not at a mouse position.
    edit.SendMessage(WM_CONTEXTMENU, reinterpret_cast<WPARAM>(edit.m_hWnd), MAKELPARAM(-1, -1));
    EXPECT_EQ(TextOf(edit), "abcabc");
    EXPECT_EQ(spy.Count(WM_PASTE), 1);
    const auto records = corvane::modal::Records();
    // Fatal on purpose: back() on an empty list would be undefined.
    ASSERT_FALSE(records.empty());
    EXPECT_NE(records.back().text.find("&Paste"), std::string::npos);

    // An entry that is not offered does nothing (read-only: no Paste).
    edit.SetReadOnly(TRUE);
    corvane::modal::ExpectPopupMenu(WM_PASTE);
    edit.SendMessage(WM_CONTEXTMENU, reinterpret_cast<WPARAM>(edit.m_hWnd), MAKELPARAM(-1, -1));
    // Pasting is chosen again, yet the text does not grow to "abcabcabc".
    EXPECT_EQ(TextOf(edit), "abcabc");
}

TEST_F(EditCtrlTest, WordWrapFollowsTheStyleAtRunTime) {
    CEdit wrapping;
    // Wrapping is the default of a multi-line edit; it is the missing ES_AUTOHSCROLL that turns it
    // on.
    ASSERT_TRUE(wrapping.Create(kChild | ES_MULTILINE, CRect(0, 0, 120, 200), &parent, 400));
    auto* plain = qobject_cast<QPlainTextEdit*>(wrapping.GetWidget());
    EXPECT_EQ(plain->lineWrapMode(), QPlainTextEdit::WidgetWidth);
    wrapping.SetWindowText("many words that cannot fit on one narrow line of text");
    // The number of wrapped lines depends on the font, so it is remembered for the comparison at
    // the end and not written as a constant.
    const int wrapped = wrapping.GetLineCount();
    EXPECT_GT(wrapped, 1);
    // The wrapped lines are lines of the messages, without characters between them.
    const int second = wrapping.LineIndex(1);
    // After a real break the second line would start two further on, behind CR and LF.
    EXPECT_EQ(wrapping.LineIndex(0) + wrapping.LineLength(0), second);

    // The style is changed on the existing window, and the wrapping must follow at once in both
    // directions without the text being set again.
    wrapping.ModifyStyle(0, ES_AUTOHSCROLL);
    EXPECT_EQ(wrapping.GetLineCount(), 1);
    EXPECT_EQ(plain->lineWrapMode(), QPlainTextEdit::NoWrap);
    wrapping.ModifyStyle(ES_AUTOHSCROLL, 0);
    EXPECT_EQ(wrapping.GetLineCount(), wrapped);
}

TEST_F(EditCtrlTest, TabStopsAreDialogUnitsOfTheFont) {
    const QFontMetrics fm(Plain()->font());
    // Average letter width, rounded: the sum over 52 letters is divided by 26, then 1 is added and
    // the result halved. A sum of 390 gives 15, then 16, then 8 for an average of 7.5.
    const int base =
        (fm.horizontalAdvance("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz") / 26 + 1) / 2;
    // A function and not a stored value, because defaultTextOption() returns a copy that would not
    // show later changes.
    const auto option = [this] { return Plain()->document()->defaultTextOption(); };
    // A horizontal dialog unit is a quarter of the average width, and adding 2 rounds to the
    // nearest pixel. The default of 32 units with a width of 7 gives 226 / 4 = 56.
    EXPECT_EQ(option().tabStopDistance(), (32 * base + 2) / 4);
    EXPECT_TRUE(multi.SetTabStops(16));
    EXPECT_EQ(option().tabStopDistance(), (16 * base + 2) / 4);
    const int stops[] = {10, 30, 70};
    // Several stops become a list of positions, each converted separately: with a width of 7 the
    // second, 30 units, lies at 212 / 4 = 53. Calling without arguments empties the list again.
    EXPECT_TRUE(multi.SetTabStops(3, stops));
    ASSERT_EQ(option().tabs().size(), 3);
    EXPECT_EQ(option().tabs()[1].position, (30 * base + 2) / 4);
    multi.SetTabStops();
    EXPECT_TRUE(option().tabs().isEmpty());
    EXPECT_FALSE(edit.SetTabStops(16));  // a single line has no tab stops
}

TEST_F(EditCtrlTest, StateMessagesOfTheWidget) {
    EXPECT_TRUE(edit.SetReadOnly(TRUE));
    EXPECT_TRUE(Line()->isReadOnly());
    EXPECT_TRUE(edit.GetStyle() & ES_READONLY);
    edit.SetReadOnly(FALSE);
    EXPECT_FALSE(Line()->isReadOnly());

    CRect rect;
    edit.GetRect(&rect);
    EXPECT_GT(rect.Width(), 0);
    CRect narrower = rect;
    narrower.left += 10;
    // The formatting rectangle is kept as text margins of the Qt widget, so moving its left side
    // by 10 shows up as a left margin of 10.
    edit.SetRect(&narrower);
    CRect back;
    edit.GetRect(&back);
    EXPECT_EQ(back, narrower);
    EXPECT_EQ(Line()->textMargins().left(), 10);

    // ES_NOHIDESEL keeps the selection's colours when the focus goes.
    CEdit keeps;
    ASSERT_TRUE(keeps.Create(kChild | ES_NOHIDESEL, CRect(0, 0, 80, 20), &parent, 500));
    const QPalette palette = keeps.GetWidget()->palette();
    EXPECT_EQ(palette.color(QPalette::Inactive, QPalette::Highlight),
              palette.color(QPalette::Active, QPalette::Highlight));

    // 26 lines are meant to be more than the 200 pixel high edit can show, so that there is room
    // to scroll by three.
    multi.SetWindowText(
        "1\r\n2\r\n3\r\n4\r\n5\r\n6\r\n7\r\n8\r\n9\r\n10\r\n11\r\n12\r\n13\r\n14\r\n15"
        "\r\n16\r\n17\r\n18\r\n19\r\n20\r\n21\r\n22\r\n23\r\n24\r\n25\r\n26");
    EXPECT_EQ(multi.GetFirstVisibleLine(), 0);
    multi.LineScroll(3);
    EXPECT_EQ(multi.GetFirstVisibleLine(), 3);
}

TEST_F(EditCtrlTest, FocusIsReported) {
    // Qt gives a widget the keyboard focus only in the active window, so the parent is activated
    // first.
    parent.GetWidget()->activateWindow();
    edit.SetFocus();
    EXPECT_EQ(parent.Codes(kEditId), std::vector<UINT>{EN_SETFOCUS});
    multi.SetFocus();
    // The list is not cleared between the steps, so the first EN_SETFOCUS is still in front of the
    // EN_KILLFOCUS that the move to the other edit causes.
    EXPECT_EQ(parent.Codes(kEditId), (std::vector<UINT>{EN_SETFOCUS, EN_KILLFOCUS}));
    EXPECT_EQ(parent.Codes(kMultiId), std::vector<UINT>{EN_SETFOCUS});
}

// ---------------------------------------------------------------------------------------------
// An application's subclass on a dialog's edit.

constexpr UINT kDialogEdit = 1001;
constexpr UINT kDialogNotes = 1002;
constexpr UINT kDialogWants = 1003;
// The two multi-line edits differ in ES_WANTRETURN, which decides where Return goes, and OK is the
// default button that gets it otherwise. The test attaches a CMyEdit to the first two edits and
// leaves the third without one.
const corvane::res::DialogItemTemplate kItems[] = {
    {"EDIT", kDialogEdit, "", 7, 7, 100, 12, WS_CHILD | WS_VISIBLE | WS_TABSTOP | ES_AUTOHSCROLL,
     0},
    {"EDIT", kDialogNotes, "", 7, 25, 100, 40, WS_CHILD | WS_VISIBLE | WS_TABSTOP | ES_MULTILINE,
     0},
    {"EDIT", kDialogWants, "", 7, 70, 100, 40,
     WS_CHILD | WS_VISIBLE | WS_TABSTOP | ES_MULTILINE | ES_WANTRETURN, 0},
    {"BUTTON", IDOK, "OK", 120, 7, 50, 14, WS_CHILD | WS_VISIBLE | BS_DEFPUSHBUTTON, 0},
};
const corvane::res::DialogTemplate kTemplate = {
    0, 0, 180, 120, WS_POPUP | WS_CAPTION | WS_VISIBLE, 0, "Edits", nullptr, 0, kItems};

// Points to the running test's local log. The handlers write through it without a null check, so
// it must be set before the dialog is created and stay valid until the dialog is destroyed.
std::vector<std::string>* g_log = nullptr;

// Swallows digits and hears its own EN_CHANGE before the dialog does.
class CMyEdit : public CEdit {
protected:
    // Returning without calling the base class drops the character before CEdit inserts it.
    // Everything else goes on to the normal typing rules.
    void OnChar(UINT nChar, UINT nRepCnt, UINT nFlags) {
        if (nChar >= '0' && nChar <= '9')
            return;
        CEdit::OnChar(nChar, nRepCnt, nFlags);
    }
    BOOL OnReflectedChange() {
        g_log->push_back("edit");
        return FALSE;  // the dialog hears it too
    }
    DECLARE_MESSAGE_MAP()
};

// The EX form lets the handler's result decide whether the notification goes on to the parent. The
// plain reflect macro would end it at the edit.
BEGIN_MESSAGE_MAP(CMyEdit, CEdit)
ON_WM_CHAR()
ON_CONTROL_REFLECT_EX(EN_CHANGE, &CMyEdit::OnReflectedChange)
END_MESSAGE_MAP()

class CEditsDialog : public CDialog {
public:
    // Not named in DoDataExchange: the test attaches it by hand with SubclassDlgItem, while
    // m_notes is attached by DDX_Control. Both ways of subclassing are covered like this.
    CMyEdit m_name;
    CMyEdit m_notes;
    int okClicks = 0;

protected:
    void DoDataExchange(CDataExchange* pDX) override { DDX_Control(pDX, kDialogNotes, m_notes); }
    void OnNameChange() { g_log->push_back("dialog"); }
    // Only counts. The base class is not called, so the dialog stays open and the test can go on
    // typing.
    void OnOK() override { ++okClicks; }
    DECLARE_MESSAGE_MAP()
};

// Only the first edit is mapped, so changes in the other edits never add "dialog" to the log.
BEGIN_MESSAGE_MAP(CEditsDialog, CDialog)
ON_EN_CHANGE(kDialogEdit, &CEditsDialog::OnNameChange)
END_MESSAGE_MAP()

TEST_F(EditCtrlTest, ApplicationSubclassSwallowsCharactersAndHearsItsChangeFirst) {
    std::vector<std::string> log;
    g_log = &log;
    CEditsDialog dialog;
    ASSERT_TRUE(dialog.CreateIndirect(&kTemplate));
    // Must follow CreateIndirect, since the control's window has to exist before an object can be
    // attached to it.
    ASSERT_TRUE(dialog.m_name.SubclassDlgItem(kDialogEdit, &dialog));
    ASSERT_NE(dialog.m_notes.m_hWnd, nullptr);  // DDX_Control ran in OnInitDialog

    QWidget* name = dialog.m_name.GetWidget();
    // Five keys, but the two digits are swallowed and change nothing, so the log holds three
    // pairs, one for each letter.
    QTest::keyClicks(name, "a1b2c");
    EXPECT_EQ(TextOf(dialog.m_name), "abc");
    EXPECT_EQ(log,
              (std::vector<std::string>{"edit", "dialog", "edit", "dialog", "edit", "dialog"}));

    // The same object through a cast of the dialog's item.
    log.clear();
    // The cast is valid because a CMyEdit is attached to this control, and GetDlgItem returns that
    // object.
    auto* cast = static_cast<CEdit*>(dialog.GetDlgItem(kDialogEdit));
    cast->SetSel(0, -1);
    cast->ReplaceSel("x9");
    EXPECT_EQ(TextOf(dialog.m_name), "x9");  // the program's text is not typing
    EXPECT_EQ(log, (std::vector<std::string>{"edit", "dialog"}));

    // Return in a multi-line edit goes to the default button unless the edit wants it.
    QTest::keyClicks(dialog.m_notes.GetWidget(), "n3");
    // The '3' was swallowed because m_notes is a CMyEdit too. Return adds no break to "n" and is
    // counted as one OK click.
    QTest::keyClick(dialog.m_notes.GetWidget(), Qt::Key_Return);
    EXPECT_EQ(TextOf(dialog.m_notes), "n");
    EXPECT_EQ(dialog.okClicks, 1);
    QWidget* wants = dialog.GetDlgItem(kDialogWants)->GetWidget();
    QTest::keyClicks(wants, "a");
    QTest::keyClick(wants, Qt::Key_Return);
    QTest::keyClicks(wants, "b");
    EXPECT_EQ(TextOf(*dialog.GetDlgItem(kDialogWants)), "a\r\nb");
    // Still 1: the Return typed into the edit with ES_WANTRETURN became a line break and did not
    // reach the button.
    EXPECT_EQ(dialog.okClicks, 1);

    // The dialog goes while the log is still alive, and only then is the pointer cleared, so a
    // late notification cannot write through null.
    dialog.DestroyWindow();
    g_log = nullptr;
}

// The parent colours its edits as on Windows: asked with WM_CTLCOLOREDIT for an edit the user
// may type in and WM_CTLCOLORSTATIC for a disabled or read-only one; it answers green and blue.
class ColouringParent : public CWnd {
public:
    // The brushes are made once and kept as members, because OnCtlColor hands out bare handles
    // that must outlive the call. The parent keeps owning them.
    ColouringParent() {
        green.CreateSolidBrush(RGB(0, 255, 0));
        blue.CreateSolidBrush(RGB(0, 0, 255));
    }
    // When false, OnCtlColor returns no brush, which tests the edit's fallback to the window
    // colour.
    bool answer = true;
    std::vector<UINT> asked;

protected:
    // The request is recorded before the early return, so the case without a brush still shows
    // which kind was asked for.
    HBRUSH OnCtlColor(CDC* pDC, CWnd*, UINT nCtlColor) {
        asked.push_back(nCtlColor);
        if (!answer)
            return nullptr;
        pDC->SetTextColor(RGB(255, 0, 0));
        return static_cast<HBRUSH>((nCtlColor == CTLCOLOR_EDIT ? green : blue).m_hObject);
    }
    DECLARE_MESSAGE_MAP()

private:
    CBrush green;
    CBrush blue;
};

BEGIN_MESSAGE_MAP(ColouringParent, CWnd)
ON_WM_CTLCOLOR()
END_MESSAGE_MAP()

TEST_F(EditCtrlTest, ThePaintedBackgroundIsTheOneTheParentChooses) {
    struct Case {
        const char* name;
        DWORD style;
        bool enabled;
        bool answer;
        UINT asked;
        QColor background;
    };
    const QColor white = corvane::gdi::ColorOf(GetSysColor(COLOR_WINDOW));
    const Case cases[] = {
        {"enabled", 0, true, true, CTLCOLOR_EDIT, QColor(0, 255, 0)},
        {"disabled", 0, false, true, CTLCOLOR_STATIC, QColor(0, 0, 255)},
        {"read-only", ES_READONLY, true, true, CTLCOLOR_STATIC, QColor(0, 0, 255)},
        {"multi-line disabled", ES_MULTILINE, false, true, CTLCOLOR_STATIC, QColor(0, 0, 255)},
        {"no brush", 0, true, false, CTLCOLOR_EDIT, white},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ColouringParent colouring;
        ASSERT_TRUE(colouring.CreateEx(0, nullptr, "Colouring", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0,
                                       0, 300, 200, nullptr, nullptr));
        // Set before the edit is created, so that no paint can get an answer meant for another
        // case.
        colouring.answer = c.answer;
        CEdit e;
        ASSERT_TRUE(
            e.Create(WS_CHILD | WS_VISIBLE | c.style, CRect(10, 10, 210, 60), &colouring, 7));
        // The edit is created enabled and disabled afterwards, so the colours must follow a change
        // of state.
        e.EnableWindow(c.enabled);
        // Painted twice: the second paint shows the colours the first one asked for at the latest.
        e.GetWidget()->grab();
        const QImage image = e.GetWidget()->grab().toImage();
        ASSERT_FALSE(colouring.asked.empty());
        // Only the last request counts, as earlier ones may stem from the time before the edit was
        // disabled.
        EXPECT_EQ(colouring.asked.back(), c.asked);
        // Away from the frame and the text.
        EXPECT_EQ(image.pixelColor(image.width() - 12, image.height() / 2), c.background);
        // Takes the edit's window down while both the edit object and the parent object still
        // exist.
        colouring.DestroyWindow();
    }
}

}  // namespace
}  // namespace edit_ctrl_test
