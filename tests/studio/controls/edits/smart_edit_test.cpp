// The smart edit: the window-free rules (placeholders, words, Enter, overwrite) and the control
// in a real window driven by keys, mice, the context menu and the Insert Meta Tag dialog. The
// user's clipboard must survive a paste, odd pasted bytes must never hurt the edit, and a
// stored text longer than the limit must come back whole.

#include "studio/controls/edits/smart_edit.h"

#include <gtest/gtest.h>

#include <QAbstractScrollArea>
#include <QApplication>
#include <QClipboard>
#include <QTest>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "platform/afx/menu.h"
#include "platform/core/global_memory.h"
#include "platform/gui_test_env.h"
#include "platform/win32/clipboard.h"
#include "platform/win32/keyboard.h"
#include "platform/win32/message_box.h"
#include "platform/win32/modal_service.h"
#include "studio/controls/controls_test_support.h"
#include "studio/controls/window_text.h"
#include "studio/services/broadcast.h"
#include "support/clipboard_text.h"

namespace {

using corvane::controls::AutoIndentBreak;
using corvane::controls::DecideEnter;
using corvane::controls::EnterDecision;
using corvane::controls::ExpandPlaceholders;
using corvane::controls::OverwriteSelectsNext;
using corvane::controls::WordRangeAt;
using corvane::test::ClipboardText;
using corvane::test::GuiTest;
using corvane::test::kCmdPaste;
using corvane::test::kMetaTagDialogId;
using corvane::test::PutClipboard;
using corvane::test::TextOf;
using corvane::test::WaitFor;

// Command() sends these ids to the edit as WM_COMMAND, and ContextMenuEnablesWhatApplies looks for
// some of them among the popup's items. They have to stay equal to the ids the control handles, or
// a test would send a command that nothing answers.
constexpr UINT kCmdClear = 57632;
constexpr UINT kCmdCopy = 57634;
constexpr UINT kCmdCut = 57635;
constexpr UINT kCmdFind = 57636;
constexpr UINT kCmdUndo = 57643;

// ---- Window-free rules ------------------------------------------------------------------

TEST(SmartEditRulesTest, PlaceholdersTakeTheSelectionInOnePass) {
    struct Case {
        const char* text;
        const char* selected;
        const char* expected;
        // Tells whether a placeholder was found, not whether the text changed. The row with two
        // placeholders and a selection of one placeholder byte ends with the same text and still
        // expects true.
        bool replaced;
    };
    // The byte 0xB4 marks where the selection goes, and each occurrence takes a full copy:
    // "\xB4-\xB4" with "ab" gives "ab-ab". An empty selection removes the mark. In the last row
    // one mark becomes three bytes and stays at three; scanning the inserted text again would make
    // it grow.
    const Case cases[] = {
        {"<b>\xB4</b>", "abc", "<b>abc</b>", true},
        {"\xB4-\xB4", "ab", "ab-ab", true},
        {"<i>\xB4</i>", "", "<i></i>", true},
        {"plain", "abc", "plain", false},
        // The selection holds the placeholder byte itself: copied, never expanded again.
        {"[\xB4]", "x\xB4y", "[x\xB4y]", true},
        {"\xB4\xB4", "\xB4", "\xB4\xB4", true},
        {"\xB4", "\xB4\xB4\xB4", "\xB4\xB4\xB4", true},
    };
    for (const Case& c : cases) {
        // ExpandPlaceholders rewrites its first argument in place, so each row needs its own
        // CString to read the result from.
        CString text(c.text);
        EXPECT_EQ(ExpandPlaceholders(text, CString(c.selected)), c.replaced) << c.text;
        EXPECT_STREQ(text.GetString(), c.expected) << c.text;
    }
}

TEST(SmartEditRulesTest, WordRanges) {
    struct Case {
        const char* text;
        int index;
        int first;
        // One past the last character, as SetSel takes it. In "a_b1 c" the word at index 2 is 0 to
        // 4 and the space at index 4 is 4 to 5. The pair -1, -1 means there is nothing to select.
        int last;
    };
    // In "ab\r\ncd" the indexes 2 and 3 are the two bytes of the line break and give no range,
    // while index 4 is the 'c' and gives 4 to 6. In "x caf\xE9s.y" the word runs from 2 across the
    // byte 0xE9 at index 5 and ends before the dot at 7.
    const Case cases[] = {
        {"a_b1 c", 2, 0, 4},                                 // letters, digits and '_'
        {"a_b1 c", 0, 0, 4},       {"a_b1 c", 4, 4, 5},      // a space alone
        {"a_b1 c", 5, 5, 6},       {"", 0, -1, -1},          // empty text
        {"abc", 3, -1, -1},                                  // past the end
        {"abc", -1, -1, -1},       {"ab\r\ncd", 2, -1, -1},  // line breaks are never selected
        {"ab\r\ncd", 3, -1, -1},   {"ab\r\ncd", 4, 4, 6},
        {"x caf\xE9s.y", 3, 2, 7},  // bytes from 0x80 up belong to words
        {"a.b", 1, 1, 2},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(WordRangeAt(CString(c.text), c.index), std::make_pair(c.first, c.last))
            << c.text << " at " << c.index;
    }
}

// DecideEnter works on plain numbers and strings, so the whole rule can be tried without a window.
// The EnterKey test below checks that the control feeds it properly and carries out the answer.
TEST(SmartEditRulesTest, EnterRule) {
    struct Case {
        const char* name;
        bool insert;
        bool indent;
        int line;
        int lineCount;
        // Character index in the whole text, with a line break counting as two. For "abc\r\ndef"
        // the second line starts at 5, which is why the last-line rows use 5 with a length of 3
        // and treat 8 as the end of the text.
        int lineStart;
        int lineLength;
        int selStart;
        int selEnd;
        const char* caretLine;
        const char* nextLine;
        int nextStart;
        EnterDecision::Kind kind;
        int caret;
        const char* text;
    };
    // Overwrite mode moves instead of breaking the line: from "abc" to the next line at 5, or to 5
    // + 2 = 7 when auto-indent skips its two tabs. On the last line Enter is swallowed at 6,
    // before the end at 5 + 3 = 8. At the end, or with a selection, it is an ordinary Enter again,
    // except that auto-indent at 9 supplies the break and one tab.
    const Case cases[] = {
        {"insert, plain", true, false, 0, 2, 0, 3, 1, 1, "abc", "def", 5, EnterDecision::kDefault,
         0, ""},
        {"insert, indent", true, true, 0, 1, 0, 5, 5, 5, "\t\tabc", "", 0,
         EnterDecision::kInsertText, 0, "\r\n\t\t"},
        {"overwrite, to next line", false, false, 0, 2, 0, 3, 1, 1, "abc", "\tdef", 5,
         EnterDecision::kMoveCaret, 5, ""},
        {"overwrite, past next tabs", false, true, 0, 2, 0, 3, 1, 1, "abc", "\t\tdef", 5,
         EnterDecision::kMoveCaret, 7, ""},
        {"overwrite, inside last line", false, false, 1, 2, 5, 3, 6, 6, "def", "", 0,
         EnterDecision::kSwallow, 0, ""},
        {"overwrite, end of text", false, false, 1, 2, 5, 3, 8, 8, "def", "", 0,
         EnterDecision::kDefault, 0, ""},
        {"overwrite, selection on last line", false, false, 1, 2, 5, 3, 5, 7, "def", "", 0,
         EnterDecision::kDefault, 0, ""},
        {"overwrite, end of text, indent", false, true, 1, 2, 5, 4, 9, 9, "\tdef", "", 0,
         EnterDecision::kInsertText, 0, "\r\n\t"},
    };
    for (const Case& c : cases) {
        const EnterDecision d = DecideEnter(c.insert, c.indent, c.line, c.lineCount, c.lineStart,
                                            c.lineLength, c.selStart, c.selEnd,
                                            CString(c.caretLine), CString(c.nextLine), c.nextStart);
        EXPECT_EQ(d.kind, c.kind) << c.name;
        // The caret and the text have a meaning only for their own kind of decision, so the zeros
        // and empty strings in the other rows are not compared.
        if (c.kind == EnterDecision::kMoveCaret) {
            EXPECT_EQ(d.caret, c.caret) << c.name;
        }
        if (c.kind == EnterDecision::kInsertText) {
            EXPECT_STREQ(d.text.GetString(), c.text) << c.name;
        }
    }
    // Only tabs at the start of a line are carried over. Here the tab comes after the 'x', so the
    // result is the bare line break.
    EXPECT_STREQ(AutoIndentBreak(CString("x\t")).GetString(), "\r\n");
    // The arguments are the caret, the line's start and its length. Caret 2 in a line of 3 still
    // has a character to type over, caret 3 is at the end and has none, and caret 5 in a line from
    // 5 with length 1 has one.
    EXPECT_TRUE(OverwriteSelectsNext(2, 0, 3));
    EXPECT_FALSE(OverwriteSelectsNext(3, 0, 3));
    EXPECT_TRUE(OverwriteSelectsNext(5, 5, 1));
}

// ---- The control in a window ------------------------------------------------------------

// The main frame's side, as the shell installs it.
class SmartEditTestHost : public corvane::controls::SmartEditHost {
public:
    // The mode belongs to the host and not to an edit, so two edits in one test share it. A test
    // sets it here, and the Insert key writes it back through SetInsertMode.
    BOOL insertMode = TRUE;
    BOOL wordWrap = FALSE;
    // Keeps each string in order instead of the last one, so a test can also prove that an empty
    // selection sent nothing.
    std::vector<std::string> findStrings;
    struct FindCall {
        CWnd* actionWindow;
        CSmartEdit* edit;
        void* context;
    };
    std::vector<FindCall> finds;
    CString metaTag = "<@VAR name>";
    CBroadcastNotify broadcasts;
    // Counts how often the control asked for a dialog. A refused change must leave it at 0, which
    // the text alone could not show, because a cancelled dialog leaves the same text.
    int dialogsMade = 0;

    BOOL GetInsertMode() override { return insertMode; }
    void SetInsertMode(BOOL insert) override { insertMode = insert; }
    BOOL GetWordWrap() override { return wordWrap; }
    void SetFindString(const CString& text) override { findStrings.push_back(text.GetString()); }
    void ShowFindDialog(CWnd* actionWindow, CSmartEdit* edit, void* context) override {
        finds.push_back({actionWindow, edit, context});
    }
    CPtrList* GetActionItemList(CWnd*) override { return nullptr; }
    CBroadcastNotify* GetBroadcastNotify() override { return &broadcasts; }
    std::unique_ptr<corvane::controls::IMetaTagDialog> CreateMetaTagDialog() override {
        ++dialogsMade;
        // The scripted dialog answers with metaTag, but its result comes from the modal
        // expectation a test queues for kMetaTagDialogId.
        return std::make_unique<corvane::test::ScriptedTextDialog>(kMetaTagDialogId, metaTag);
    }
};

// The owning window: answers the change question as told and counts the changes.
class SmartEditOwner : public CWnd {
public:
    LRESULT allowChanges = 1;
    int queries = 0;
    int modified = 0;

protected:
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override {
        // Both messages are answered here and never reach CWnd, so the control sees exactly
        // allowChanges, and 0 refuses the change. The test sets it before sending the command.
        if (message == WM_ACTIONEDIT_QUERY) {
            ++queries;
            return allowChanges;
        }
        if (message == WM_ACTIONMODIFIED) {
            ++modified;
            return 1;
        }
        return CWnd::WindowProc(message, wParam, lParam);
    }
};

// Gives each test a fresh host, a visible owner window, a multi-line smart edit with the focus and
// a plain edit to move the focus to. The tests reach the control through Qt key and mouse events
// or through window messages, as a user or the frame would.
class SmartEditTest : public GuiTest {
public:
    // The host goes in before the edit is created, because creation already asks it for the word
    // wrap setting. Key state and clipboard are shared by the whole process, so they are cleared
    // to keep one test from affecting the next.
    void SetUp() override {
        GuiTest::SetUp();
        corvane::controls::SetSmartEditHost(&host);
        corvane::win::ResetKeyState();
        QGuiApplication::clipboard()->clear();
        ASSERT_TRUE(owner.CreateEx(0, nullptr, "Owner", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 500,
                                   400, nullptr, nullptr));
        ASSERT_TRUE(edit.Create(WS_CHILD | WS_VISIBLE | WS_BORDER | ES_MULTILINE | ES_WANTRETURN,
                                CRect(10, 10, 410, 200), &owner, 2001));
        ASSERT_TRUE(other.Create(WS_CHILD | WS_VISIBLE | WS_BORDER | ES_AUTOHSCROLL,
                                 CRect(10, 220, 210, 244), &owner, 2002));
        owner.GetWidget()->activateWindow();
        edit.SetFocus();
    }
    // The windows go first, while the host is still installed, since a destroyed smart edit has to
    // leave the host's broadcast list. The host pointer is cleared afterwards because the host is
    // a member of this fixture and dies with it.
    void TearDown() override {
        owner.DestroyWindow();
        corvane::controls::SetSmartEditHost(nullptr);
        GuiTest::TearDown();
    }
    QWidget* W() { return edit.GetWidget(); }
    // Where a multi-line edit takes the mouse.
    QWidget* Surface() {
        // A scroll area receives its mouse events on its viewport, so a click sent to the outer
        // widget would miss the text. A widget of another kind is clicked directly.
        auto* area = qobject_cast<QAbstractScrollArea*>(W());
        return area != nullptr ? area->viewport() : W();
    }
    std::pair<int, int> Sel() {
        int s = 0;
        int e = 0;
        edit.GetSel(s, e);
        return {s, e};
    }
    // SendMessage returns after the command has been handled, so a test can check the text on the
    // next line without waiting.
    void Command(UINT id) { edit.SendMessage(WM_COMMAND, id, 0); }
    void DoubleClickAt(int index) {
        // PosFromChar gives the corner of the character. One unit right and four down puts the
        // click inside it, where a click on the edge could count for the neighbour. The single
        // click before the double click follows the order a real mouse produces.
        CPoint p = edit.PosFromChar(static_cast<UINT>(index));
        const QPoint at(p.x + 1, p.y + 4);
        corvane::test::ClickAt(Surface(), at);
        QTest::mouseDClick(Surface(), Qt::LeftButton, Qt::NoModifier, at);
    }

    // Declared before the windows on purpose: members are destroyed in reverse order, so the host
    // and its broadcast list outlive the owner and the edits.
    SmartEditTestHost host;
    SmartEditOwner owner;
    CSmartEdit edit;
    CEdit other;
};

TEST_F(SmartEditTest, ReplaceSelectionWrapsTheSelectionAndCanBeUndone) {
    struct Case {
        const char* text;
        int start;
        int end;
        const char* insert;
        const char* expected;
    };
    const Case cases[] = {
        {"xabcx", 1, 4, "<b>\xB4</b>", "x<b>abc</b>x"},
        {"xabcx", 1, 4, "\xB4\xB4", "xabcabcx"},
        {"xabcx", 2, 2, "<i>\xB4</i>", "xa<i></i>bcx"},
        {"a\xB4z", 0, 3, "[\xB4]", "[a\xB4z]"},  // ends, and copies the byte as it is
    };
    for (const Case& c : cases) {
        edit.SetWindowText(c.text);
        // With the undo buffer emptied after the text is set, CanUndo below can be true only
        // because of ReplaceSelection.
        edit.EmptyUndoBuffer();
        edit.SetSel(c.start, c.end);
        CString insert(c.insert);
        edit.ReplaceSelection(insert);
        EXPECT_EQ(TextOf(edit), c.expected) << c.insert;
        const std::string expected(c.expected);
        // The number of characters outside the selection. For "xabcx" with 1 to 4 selected it is
        // 2, so the expected inserted part is the 12 - 2 = 10 characters from index 1 of
        // "x<b>abc</b>x", which is "<b>abc</b>".
        const size_t kept = std::strlen(c.text) - static_cast<size_t>(c.end - c.start);
        EXPECT_EQ(std::string(insert.GetString()),
                  expected.substr(static_cast<size_t>(c.start), expected.size() - kept))
            << "the caller's text is expanded";
        EXPECT_TRUE(edit.CanUndo());
        // One Undo must bring back the text from before. If the replacement were recorded as
        // several steps, this single call would leave it half undone.
        edit.Undo();
        EXPECT_EQ(TextOf(edit), c.text);
    }
}

TEST_F(SmartEditTest, PasteExpandsIntoTheEditAndLeavesTheClipboardAlone) {
    struct Case {
        std::string clipboard;
        const char* expected;
    };
    // The literal with the trailing "2" is split because "\x1B2" would be read as one hex escape.
    // The row with a NUL passes the length 5, since a plain literal would already end at the NUL
    // and "cd" would never reach the clipboard.
    const Case cases[] = {
        {"<b>\xB4</b>", "1<b>abc</b>2"},
        {"plain", "1plain2"},
        {"\xB4\xB4", "1abcabc2"},
        {std::string("x\x01y\tz\x7F\x1B"),
         "1x\x01y\tz\x7F\x1B"
         "2"},                               // control characters
        {std::string("ab\0cd", 5), "1ab2"},  // the clipboard's text ends at a NUL
    };
    for (const Case& c : cases) {
        PutClipboard(c.clipboard);
        // Read through the same helper as after the paste, so both sides pass through the same
        // conversion and only a real rewrite makes them differ.
        const std::string before = ClipboardText();
        edit.SetWindowText("1abc2");
        edit.SetSel(1, 4);
        Command(kCmdPaste);
        EXPECT_EQ(TextOf(edit), c.expected);
        EXPECT_EQ(ClipboardText(), before) << "the user's clipboard was rewritten";
    }
    // An empty clipboard pastes nothing and harms nothing.
    QGuiApplication::clipboard()->clear();
    edit.SetWindowText("keep");
    // The whole text is selected, so a paste that replaced the selection with nothing would delete
    // "keep" and be noticed.
    edit.SetSel(0, 4);
    Command(kCmdPaste);
    EXPECT_EQ(TextOf(edit), "keep");
    EXPECT_TRUE(::IsWindow(edit.GetSafeHwnd()));
}

TEST_F(SmartEditTest, DroppedTextTakesTheSelectionOnlyWhenDroppedInsideIt) {
    struct Case {
        const char* name;
        int dropAt;
        std::string dropped;
        const char* expected;
    };
    // The selection 2 to 7 is "e two". A drop at 3 is inside it and puts those characters in place
    // of the mark. A drop at 10 is outside, so the mark becomes empty and the text lands between
    // "th" and "ree", with the selected words left as they were.
    const Case cases[] = {
        {"inside the selection", 3, "<b>\xB4</b>", "on<b>e two</b> three"},
        {"outside the selection", 10, "<b>\xB4</b>", "one two th<b></b>ree"},
        {"plain text", 0, "x", "xone two three"},
        {"control bytes", 0, "\x01\x7F", "\x01\x7Fone two three"},
    };
    for (const Case& c : cases) {
        edit.SetWindowText("one two three");
        edit.SetSel(2, 7);
        COleDataSource source;
        // CF_TEXT ends at a NUL, so the block has room for one more byte and the copy includes it.
        // A movable block gives a usable address only between GlobalLock and GlobalUnlock.
        HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, c.dropped.size() + 1);
        char* bytes = static_cast<char*>(GlobalLock(block));
        std::memcpy(bytes, c.dropped.c_str(), c.dropped.size() + 1);
        GlobalUnlock(block);
        // As in MFC, the data source takes over the block, which is why it is not freed here.
        source.CacheGlobalData(CF_TEXT, block);
        const CPoint p = edit.PosFromChar(static_cast<UINT>(c.dropAt));
        // The source offers both copy and move, and the edit must answer copy in every row. An
        // answer of move would tell the source to remove its own text.
        const DROPEFFECT effect =
            corvane::ole::DropOnto(edit.GetSafeHwnd(), &source, CPoint(p.x + 1, p.y + 4), 0,
                                   DROPEFFECT_COPY | DROPEFFECT_MOVE);
        EXPECT_EQ(effect, static_cast<DROPEFFECT>(DROPEFFECT_COPY)) << c.name;
        EXPECT_EQ(TextOf(edit), c.expected) << c.name;
    }
    // Data without text is refused.
    edit.SetWindowText("same");
    COleDataSource empty;
    EXPECT_EQ(corvane::ole::DropOnto(edit.GetSafeHwnd(), &empty, CPoint(2, 4), 0, DROPEFFECT_COPY),
              static_cast<DROPEFFECT>(DROPEFFECT_NONE));
    EXPECT_EQ(TextOf(edit), "same");
}

TEST_F(SmartEditTest, StoredTextLongerThanTheLimitComesBackWhole) {
    // 3000 + 2 + 3 = 3005 characters, far above the limit of 10 that is set before the text is
    // stored. The limit holds back typing and must neither cut what the program stores nor what it
    // reads back.
    const std::string longText = std::string(3000, 'q') + "\r\nend";
    edit.LimitText(10);
    edit.SetWindowText(longText.c_str());
    EXPECT_FALSE(edit.Initialize());  // a control made by itself is set up at creation
    EXPECT_EQ(TextOf(edit), longText);
    // Typing stops at the limit; the text stays whole.
    edit.SetSel(static_cast<int>(longText.size()), static_cast<int>(longText.size()));
    QTest::keyClick(W(), Qt::Key_X);
    EXPECT_EQ(TextOf(edit), longText);
    // The selection placeholder works on it as on any text.
    edit.SetSel(0, 3);
    CString wrap("<\xB4>");
    edit.ReplaceSelection(wrap);
    // ReplaceSelection is not held back by the limit either: the two added brackets take the text
    // from 3005 to 3007 characters.
    EXPECT_EQ(TextOf(edit), "<qqq>" + longText.substr(3));
}

TEST_F(SmartEditTest, OverwriteModeTyping) {
    struct Case {
        BOOL insertMode;
        int start;
        int end;
        const char* expected;
        // The default lets most rows leave the key out; only the Backspace row names another one.
        Qt::Key key = Qt::Key_X;
    };
    // "abc\r\ndef" has its first line end at 3. Typing at 1 takes the place of the 'b', while
    // typing at 3 must insert, or it would eat the line break. Over the selection 0 to 2 only
    // those two characters go, and the 'c' after them stays.
    const Case cases[] = {
        {FALSE, 1, 1, "axc\r\ndef"},   // inside a line: replaces the next character
        {FALSE, 3, 3, "abcx\r\ndef"},  // end of a line: inserts
        {FALSE, 0, 2, "xc\r\ndef"},    // over a selection: replaces the selection
        {FALSE, 8, 8, "abc\r\ndefx"},  // end of the text
        {TRUE, 1, 1, "axbc\r\ndef"},
        {FALSE, 2, 2, "ac\r\ndef", Qt::Key_Backspace},  // still the character before
    };
    for (const Case& c : cases) {
        host.insertMode = c.insertMode;
        edit.SetWindowText("abc\r\ndef");
        edit.SetSel(c.start, c.end);
        QTest::keyClick(W(), c.key);
        EXPECT_EQ(TextOf(edit), c.expected) << c.start << " " << c.insertMode;
    }
}

TEST_F(SmartEditTest, EnterKey) {
    struct Case {
        const char* name;
        BOOL insertMode;
        BOOL autoIndent;
        const char* text;
        int caret;
        const char* expected;
        int caretAfter;
    };
    // The expected caret shows what the text cannot: in the first two rows the text is unchanged
    // and only the caret moves, to 5 or past both tabs to 7. With auto-indent the break and two
    // tabs take the caret from 5 to 5 + 4 = 9.
    const Case cases[] = {
        {"overwrite: to the next line", FALSE, FALSE, "abc\r\n\t\tdef", 1, "abc\r\n\t\tdef", 5},
        {"overwrite: past the tabs", FALSE, TRUE, "abc\r\n\t\tdef", 1, "abc\r\n\t\tdef", 7},
        {"overwrite: inside the last line", FALSE, FALSE, "abc\r\ndef", 6, "abc\r\ndef", 6},
        {"overwrite: end of the text", FALSE, FALSE, "abc\r\ndef", 8, "abc\r\ndef\r\n", 10},
        {"insert: auto-indent", TRUE, TRUE, "\t\tabc", 5, "\t\tabc\r\n\t\t", 9},
        {"insert: plain", TRUE, FALSE, "\tabc", 2, "\ta\r\nbc", 4},
    };
    for (const Case& c : cases) {
        host.insertMode = c.insertMode;
        edit.m_bAutoIndent = c.autoIndent;
        edit.SetWindowText(c.text);
        edit.SetSel(c.caret, c.caret);
        QTest::keyClick(W(), Qt::Key_Return);
        EXPECT_EQ(TextOf(edit), c.expected) << c.name;
        EXPECT_EQ(Sel(), std::make_pair(c.caretAfter, c.caretAfter)) << c.name;
    }
}

TEST_F(SmartEditTest, InsertKeyTogglesTheSharedModeAlone) {
    CSmartEdit second;
    ASSERT_TRUE(second.Create(WS_CHILD | WS_VISIBLE | ES_MULTILINE, CRect(220, 220, 400, 300),
                              &owner, 2003));
    struct Step {
        Qt::KeyboardModifiers modifiers;
        BOOL after;
    };
    // The steps build on each other. The mode starts as insert, the first press makes it
    // overwrite, the presses with Shift and Ctrl must leave it there, and the last plain press
    // turns it back.
    const Step steps[] = {
        {Qt::NoModifier, FALSE},
        {Qt::ShiftModifier, FALSE},
        {Qt::ControlModifier, FALSE},
        {Qt::NoModifier, TRUE},
    };
    for (const Step& s : steps) {
        edit.SetWindowText("abc");
        edit.SetSel(0, 0);
        QTest::keyClick(W(), Qt::Key_Insert, s.modifiers);
        EXPECT_EQ(host.insertMode, s.after) << static_cast<int>(s.modifiers);
    }
    // The other edit types over as soon as the mode is shared as overwrite.
    QTest::keyClick(W(), Qt::Key_Insert);
    // The steps ended in insert mode, so the extra press has made it overwrite again. The second
    // edit was never sent an Insert key; 'z' replaces its 'a' only if it takes the mode from the
    // host.
    second.SetFocus();
    second.SetWindowText("abc");
    second.SetSel(0, 0);
    QTest::keyClick(second.GetWidget(), Qt::Key_Z);
    EXPECT_EQ(TextOf(second), "zbc");
}

TEST_F(SmartEditTest, TabKeyInsertsOnlyWhenAskedAndWithoutShift) {
    edit.m_bTabKeyInserts = TRUE;
    edit.SetWindowText("ab");
    edit.SetSel(1, 1);
    QTest::keyClick(W(), Qt::Key_Tab);
    EXPECT_EQ(TextOf(edit), "a\tb");
    // Qt reports Shift+Tab as its own key, Key_Backtab, so the test sends that key together with
    // the modifier.
    QTest::keyClick(W(), Qt::Key_Backtab, Qt::ShiftModifier);
    EXPECT_EQ(TextOf(edit), "a\tb");
}

TEST_F(SmartEditTest, DoubleClickSelectsWords) {
    struct Case {
        const char* text;
        int at;
        std::pair<int, int> selected;
    };
    const Case cases[] = {
        {"a_b1 c", 2, {0, 4}},
        {"a_b1 c", 4, {4, 5}},
        {"x+y", 1, {1, 2}},
    };
    for (const Case& c : cases) {
        edit.SetWindowText(c.text);
        DoubleClickAt(c.at);
        EXPECT_EQ(Sel(), c.selected) << c.text << " at " << c.at;
    }
    // Empty text has no word range. The -1, -1 from WordRangeAt must not end up as a selection, so
    // the caret stays at 0.
    edit.SetWindowText("");
    QTest::mouseDClick(Surface(), Qt::LeftButton, Qt::NoModifier, QPoint(20, 8));
    EXPECT_EQ(TextOf(edit), "");
    EXPECT_EQ(Sel(), std::make_pair(0, 0));
}

TEST_F(SmartEditTest, SelectionSurvivesLeavingTheControl) {
    edit.SetWindowText("one two three");
    edit.SetSel(4, 7);
    other.SetFocus();
    // While another control has the focus, the selection reads as collapsed to its start. The
    // control has to remember the end itself and put back 4 to 7 when the focus returns.
    EXPECT_EQ(Sel(), std::make_pair(4, 4));
    edit.SetFocus();
    EXPECT_EQ(Sel(), std::make_pair(4, 7));
    // A second round trip does the same.
    other.SetFocus();
    edit.SetFocus();
    EXPECT_EQ(Sel(), std::make_pair(4, 7));
}

// The popup's enabled commands, read from the live menu.
std::vector<UINT> EnabledCommands(CMenu* menu) {
    std::vector<UINT> out;
    for (UINT i = 0; i < menu->GetMenuItemCount(); ++i) {
        const UINT id = menu->GetMenuItemID(static_cast<int>(i));
        // Separators report the id 0 and items that open a submenu report -1, so neither counts as
        // a command.
        if (id == 0 || id == static_cast<UINT>(-1))
            continue;
        // The state is asked by position because the loop walks over positions; without
        // MF_BYPOSITION the number would be taken for a command id.
        if ((menu->GetMenuState(i, MF_BYPOSITION) & (MF_GRAYED | MF_DISABLED)) == 0)
            out.push_back(id);
    }
    return out;
}

TEST_F(SmartEditTest, ContextMenuEnablesWhatApplies) {
    struct Case {
        const char* name;
        const char* text;
        int start;
        int end;
        bool clipboard;
        BOOL hideMetaTag;
        BOOL showExpression;
        const char* expression;
        std::vector<UINT> enabled;
        // Shows that an item is there even when it is greyed. In the row "expression, empty" the
        // expression item is last in the menu but missing from the enabled list.
        UINT lastItem;
    };
    const std::vector<Case> cases = {
        {"empty", "", 0, 0, false, FALSE, FALSE, "", {ID_INSERT_META_TAG}, ID_INSERT_META_TAG},
        {"empty, clipboard",
         "",
         0,
         0,
         true,
         FALSE,
         FALSE,
         "",
         {kCmdPaste, ID_INSERT_META_TAG},
         ID_INSERT_META_TAG},
        {"selection",
         "abc",
         0,
         2,
         false,
         FALSE,
         FALSE,
         "",
         {kCmdCut, kCmdCopy, kCmdClear, ID_EDIT_SELECT_ALL_ITEMS, ID_INSERT_META_TAG},
         ID_INSERT_META_TAG},
        {"no meta tag",
         "abc",
         1,
         1,
         false,
         TRUE,
         FALSE,
         "",
         {ID_EDIT_SELECT_ALL_ITEMS},
         ID_EDIT_SELECT_ALL_ITEMS},
        {"expression, empty",
         "",
         0,
         0,
         false,
         FALSE,
         TRUE,
         "",
         {ID_INSERT_META_TAG},
         ID_INSERT_EXPRESSION_AS_ABOVE},
        {"expression",
         "",
         0,
         0,
         false,
         TRUE,
         TRUE,
         "x + 1",
         {ID_INSERT_EXPRESSION_AS_ABOVE},
         ID_INSERT_EXPRESSION_AS_ABOVE},
    };
    for (const Case& c : cases) {
        if (c.clipboard)
            PutClipboard("clip");
        else
            QGuiApplication::clipboard()->clear();
        edit.SetWindowText(c.text);
        // Leaves nothing to undo, so the undo command stays out of the enabled list in each row.
        edit.EmptyUndoBuffer();
        edit.SetSel(c.start, c.end);
        edit.m_bHideMetaTagItem = c.hideMetaTag;
        edit.m_bShowExpressionItem = c.showExpression;
        edit.m_strExpression = c.expression;
        std::vector<UINT> enabled;
        UINT last = 0;
        int count = 0;
        corvane::modal::Expectation e;
        e.kind = corvane::modal::Kind::kPopupMenu;
        // The menu is read while the popup is up, and the results are copied into locals so that
        // nothing depends on the menu object afterwards. Returning 0 chooses no command, so the
        // edit is unchanged by the check.
        e.answer.callback = [&](const corvane::modal::Request& r) {
            auto* menu = static_cast<CMenu*>(r.object);
            enabled = EnabledCommands(menu);
            count = static_cast<int>(menu->GetMenuItemCount());
            last = menu->GetMenuItemID(count - 1);
            return 0;
        };
        corvane::modal::Expect(e);
        // The position -1, -1 is what Windows sends when the menu is opened from the keyboard, so
        // no mouse position is needed.
        edit.SendMessage(WM_CONTEXTMENU, reinterpret_cast<WPARAM>(edit.GetSafeHwnd()),
                         MAKELPARAM(-1, -1));
        EXPECT_EQ(enabled, c.enabled) << c.name;
        EXPECT_EQ(last, c.lastItem) << c.name;
        // Zero means the queued popup was really asked for. Without this check a menu that never
        // opened would show up only as an empty list.
        EXPECT_EQ(corvane::modal::PendingExpectations(), 0u) << c.name;
    }
}

TEST_F(SmartEditTest, ContextMenuCommandsReachTheControl) {
    edit.SetWindowText("hello");
    edit.SetSel(1, 1);
    // The answer is queued before the message is sent, since the popup opens and is answered while
    // WM_CONTEXTMENU is being handled.
    corvane::modal::ExpectPopupMenu(ID_EDIT_SELECT_ALL_ITEMS);
    edit.SendMessage(WM_CONTEXTMENU, reinterpret_cast<WPARAM>(edit.GetSafeHwnd()),
                     MAKELPARAM(-1, -1));
    // The check waits, so it also passes if the chosen command runs only after WM_CONTEXTMENU has
    // returned.
    EXPECT_TRUE(WaitFor([&] { return Sel() == std::make_pair(0, 5); }));

    edit.m_bShowExpressionItem = TRUE;
    edit.m_strExpression = "<@ARG x>";
    edit.SetSel(5, 5);
    corvane::modal::ExpectPopupMenu(ID_INSERT_EXPRESSION_AS_ABOVE);
    edit.SendMessage(WM_CONTEXTMENU, reinterpret_cast<WPARAM>(edit.GetSafeHwnd()),
                     MAKELPARAM(-1, -1));
    EXPECT_TRUE(WaitFor([&] { return TextOf(edit) == "hello<@ARG x>"; }));

    edit.SetSel(0, 5);
    Command(kCmdCopy);
    EXPECT_EQ(ClipboardText(), "hello");
    Command(kCmdCut);
    EXPECT_EQ(TextOf(edit), "<@ARG x>");
    Command(kCmdUndo);
    EXPECT_EQ(TextOf(edit), "hello<@ARG x>");
    edit.SetSel(0, 5);
    Command(kCmdClear);
    EXPECT_EQ(TextOf(edit), "<@ARG x>");
}

TEST_F(SmartEditTest, InsertMetaTag) {
    struct Case {
        const char* name;
        LRESULT allow;
        int result;
        const char* expected;
        int modified;
    };
    // The dialog's text replaces the "el" selected at 1 to 3. "<@VAR name>" has 11 characters, so
    // the caret ends at 1 + 11 = 12. A cancelled or refused insertion keeps the selection 1 to 3
    // and reports no change to the owner.
    const Case cases[] = {
        {"OK", 1, IDOK, "h<@VAR name>lo", 1},
        {"cancelled", 1, IDCANCEL, "hello", 0},
        {"refused", 0, IDOK, "hello", 0},  // no dialog at all
    };
    for (const Case& c : cases) {
        owner.allowChanges = c.allow;
        owner.modified = 0;
        host.dialogsMade = 0;
        edit.SetWindowText("hello");
        edit.SetSel(1, 3);
        // When the owner refuses, no expectation is queued, because one that is never used would
        // remain for a later dialog.
        if (c.allow != 0)
            corvane::modal::ExpectDialog(kMetaTagDialogId, c.result);
        // Ctrl+M in an action window arrives as the command.
        Command(ID_INSERT_META_TAG);
        EXPECT_EQ(TextOf(edit), c.expected) << c.name;
        EXPECT_EQ(owner.modified, c.modified) << c.name;
        EXPECT_EQ(host.dialogsMade, c.allow != 0 ? 1 : 0) << c.name;
        const bool inserted = c.result == IDOK && c.allow != 0;
        EXPECT_EQ(Sel(), inserted ? std::make_pair(12, 12) : std::make_pair(1, 3)) << c.name;
    }
}

TEST_F(SmartEditTest, ControlOutlivesACloseDuringTheMetaTagDialog) {
    edit.SetWindowText("abc");
    edit.SetSel(3, 3);
    // Both flags start with the opposite of the expected value, so the test fails if the callback
    // never runs.
    BOOL destroyed = TRUE;
    BOOL openFlag = FALSE;
    // The callback runs while the dialog is open and tries to close the control beneath it.
    // DestroyWindow must refuse, because the code that opened the dialog still has to insert the
    // result into this window. The same call succeeds at the end, when no dialog is open.
    corvane::modal::ExpectDialog(kMetaTagDialogId, [&](const corvane::modal::Request&) {
        openFlag = edit.IsModalDialogOpen();
        destroyed = edit.DestroyWindow();
        return IDOK;
    });
    Command(ID_INSERT_META_TAG);
    EXPECT_TRUE(openFlag);
    EXPECT_FALSE(destroyed);
    EXPECT_FALSE(edit.IsModalDialogOpen());
    ASSERT_TRUE(::IsWindow(edit.GetSafeHwnd()));
    EXPECT_EQ(TextOf(edit), "abc<@VAR name>");
    EXPECT_TRUE(edit.DestroyWindow());
}

TEST_F(SmartEditTest, FindHandsTheSelectionToTheMainFrame) {
    int context = 0;
    edit.m_pFindContext = &context;
    edit.SetWindowText("a needle\r\nx");
    edit.SetSel(2, 8);
    Command(kCmdFind);
    ASSERT_EQ(host.finds.size(), 1u);
    EXPECT_EQ(host.findStrings, std::vector<std::string>{"needle"});
    // The edit was used on its own, so no action window is passed on; the edit and its context
    // pointer are what identify the target.
    EXPECT_EQ(host.finds[0].actionWindow, nullptr);
    EXPECT_EQ(host.finds[0].edit, &edit);
    EXPECT_EQ(host.finds[0].context, &context);
    // An empty selection keeps the last find string.
    edit.SetSel(1, 1);
    // Preset to the owner so that the null found below proves GetFindTarget wrote to it. The other
    // two arguments are filled in by reference as well.
    CWnd* actionWindow = &owner;
    CSmartEdit* target = nullptr;
    void* got = nullptr;
    edit.GetFindTarget(actionWindow, target, got);
    EXPECT_EQ(host.findStrings.size(), 1u);
    EXPECT_EQ(actionWindow, nullptr);
    EXPECT_EQ(target, &edit);
}

TEST_F(SmartEditTest, DisabledSmartnessActsAsAPlainEdit) {
    edit.m_bSmartEnabled = FALSE;
    host.insertMode = FALSE;
    edit.m_bAutoIndent = TRUE;
    edit.m_bTabKeyInserts = TRUE;
    // The clipboard holds a placeholder and the whole text is selected, so a Paste, Cut or Clear
    // that slipped through would change "abc". The clipboard check at the end also catches a Cut
    // that overwrote it.
    PutClipboard("<b>\xB4</b>");
    edit.SetWindowText("abc");
    edit.SetSel(0, 3);
    // Commands and the context menu do nothing; an unexpected dialog or menu would fail.
    for (UINT id :
         {kCmdPaste, kCmdCut, kCmdClear, ID_INSERT_META_TAG, kCmdFind, ID_EDIT_SELECT_ALL_ITEMS}) {
        Command(id);
        EXPECT_EQ(TextOf(edit), "abc") << id;
    }
    edit.SendMessage(WM_CONTEXTMENU, reinterpret_cast<WPARAM>(edit.GetSafeHwnd()),
                     MAKELPARAM(-1, -1));
    EXPECT_TRUE(host.finds.empty());
    EXPECT_EQ(host.dialogsMade, 0);
    CString text("\xB4");
    // The text has a placeholder and the edit has a selection, so false can come only from the
    // smartness being off.
    EXPECT_FALSE(edit.ExpandSelectionPlaceholders(text));
    EXPECT_FALSE(edit.Initialize());
    // Typing inserts whatever the shared mode says.
    edit.SetSel(1, 1);
    QTest::keyClick(W(), Qt::Key_X);
    EXPECT_EQ(TextOf(edit), "axbc");
    // Enter breaks the line plainly.
    edit.SetSel(1, 1);
    QTest::keyClick(W(), Qt::Key_Return);
    EXPECT_EQ(TextOf(edit), "a\r\nxbc");
    EXPECT_EQ(ClipboardText(), "<b>\xB4</b>");
}

TEST_F(SmartEditTest, InitializeSetsUpASubclassedItemOnce) {
    struct Case {
        DWORD style;
        BOOL smart;
        BOOL first;
        bool listens;
    };
    const Case cases[] = {
        {ES_MULTILINE, TRUE, TRUE, true},
        {ES_AUTOHSCROLL, TRUE, TRUE, false},  // a single line never wraps
        {ES_MULTILINE, FALSE, FALSE, false},
    };
    for (const Case& c : cases) {
        CEdit item;
        ASSERT_TRUE(
            item.Create(WS_CHILD | WS_VISIBLE | c.style, CRect(220, 220, 400, 300), &owner, 2004));
        // Detach lets go of the window without destroying it, so SubclassWindow can take over the
        // same handle, as happens with an item of a dialog.
        const HWND handle = item.Detach();
        CSmartEdit smart;
        smart.m_bSmartEnabled = c.smart;
        ASSERT_TRUE(smart.SubclassWindow(handle));
        EXPECT_EQ(smart.Initialize(), c.first) << c.style;
        // The second call returns FALSE in every row: in the first two the work is already done,
        // and in the last the smartness is off.
        EXPECT_FALSE(smart.Initialize()) << c.style;
        EXPECT_EQ(host.broadcasts.IsRegistered(&smart, kBroadcastWordWrap), c.listens) << c.style;
        smart.DestroyWindow();
        EXPECT_FALSE(host.broadcasts.IsRegistered(&smart, kBroadcastWordWrap)) << c.style;
        EXPECT_FALSE(smart.IsInitialized());
    }
}

TEST_F(SmartEditTest, WordWrapDecidesTheScrollStyleAtCreation) {
    struct Case {
        BOOL wrap;
        bool scrolls;
    };
    for (const Case& c : {Case{TRUE, false}, Case{FALSE, true}}) {
        host.wordWrap = c.wrap;
        CSmartEdit made;
        // Both scroll styles are asked for in each round. With word wrap on, creation has to strip
        // them, or the lines would scroll sideways instead of wrapping.
        ASSERT_TRUE(made.Create(WS_CHILD | ES_MULTILINE | WS_HSCROLL | ES_AUTOHSCROLL,
                                CRect(0, 0, 100, 50), &owner, 2010));
        const DWORD style = made.GetStyle();
        EXPECT_EQ((style & WS_HSCROLL) != 0, c.scrolls) << c.wrap;
        EXPECT_EQ((style & ES_AUTOHSCROLL) != 0, c.scrolls) << c.wrap;
        // A control that creates its own window is set up without a call to Initialize, and
        // destroying the window resets that state.
        EXPECT_TRUE(made.IsInitialized());
        made.DestroyWindow();
        EXPECT_FALSE(made.IsInitialized());
    }
}

}  // namespace
