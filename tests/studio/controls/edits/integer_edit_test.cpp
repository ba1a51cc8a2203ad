// The integer edit takes a paste only when the clipboard text is all digits, and then replaces
// the whole content and selects it; whichever way the paste comes (command, WM_PASTE, Ctrl+V).

#include "studio/controls/edits/integer_edit.h"

#include <gtest/gtest.h>

#include <QTest>
#include <string>

#include "platform/gui_test_env.h"
#include "platform/win32/clipboard.h"
#include "studio/controls/window_text.h"
#include "support/clipboard_text.h"

namespace {

using corvane::test::GuiTest;
using corvane::test::kCmdPaste;
using corvane::test::PutClipboard;
using corvane::test::TextOf;

// Checks a digits-only edit control in two stages. The digit test runs first on plain strings
// without a window, then a real control under a parent window receives pastes. Each paste case
// puts the control into a known state, fills or empties the clipboard, triggers the paste and
// reads back the text, usually with the selection. State lives in the fixture's control and in the
// shared clipboard, so a case must set both before it pastes.
TEST(IntegerEditDigits, OnlyDecimalDigitsPass) {
    // An empty string passes, which is what lets an empty clipboard text clear the control. One
    // literal is split after \x01 because a hex escape would otherwise swallow the digits 23.
    struct Case {
        std::string text;
        BOOL digits;
    } cases[] = {
        {"", TRUE},        {"0", TRUE},         {"0123456789", TRUE}, {"12a", FALSE},
        {"-5", FALSE},     {"+5", FALSE},       {"1 2", FALSE},       {" 12", FALSE},
        {"12\r\n", FALSE}, {"\t5", FALSE},      {"3.5", FALSE},       {"\x01" "23", FALSE},
        {"\x7f", FALSE},   {"\xb2", FALSE},  // superscript two is no decimal digit
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(CIntegerEdit::IsAllDigits(c.text.c_str()), c.digits);
    }
    // Null is refused although the empty string passes, so the two must not be merged into one
    // check.
    EXPECT_FALSE(CIntegerEdit::IsAllDigits(nullptr));
}

class IntegerEditTest : public GuiTest {
protected:
    void SetUp() override {
        GuiTest::SetUp();
        ASSERT_TRUE(parent.CreateEx(0, nullptr, "Parent", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0,
                                    300, 200, nullptr, nullptr));
        ASSERT_TRUE(edit.Create(WS_CHILD | WS_VISIBLE | ES_AUTOHSCROLL, CRect(10, 10, 200, 34),
                                &parent, 1200));
    }
    void TearDown() override {
        // GoogleTest runs TearDown even when SetUp stopped at a failed ASSERT, so the parent may
        // have no window here.
        if (::IsWindow(parent.GetSafeHwnd()))
            parent.DestroyWindow();
        GuiTest::TearDown();
    }
    // The control holding 80 with the caret between the two digits.
    void Reset() {
        edit.SetWindowText("80");
        // With the caret inside the text, an ordinary insert of 120 would give 81200, so a result
        // of 120 proves replacement.
        edit.SetSel(1, 1);
    }
    void ExpectSelection(int start, int end) {
        // Starting at -1 keeps an untouched output from passing as position 0.
        int s = -1, e = -1;
        edit.GetSel(s, e);
        EXPECT_EQ(s, start);
        EXPECT_EQ(e, end);
    }
    static void EmptyTheClipboard() {
        // Leaves no text format at all, unlike PutClipboard(""), which offers a text of length
        // zero.
        ASSERT_TRUE(::OpenClipboard(nullptr));
        ::EmptyClipboard();
        ::CloseClipboard();
    }

    CWnd parent;
    CIntegerEdit edit;
};

TEST_F(IntegerEditTest, EveryPastePathReplacesTheWholeTextWithDigits) {
    struct Path {
        const char* name;
        void (*paste)(CIntegerEdit&);
    } paths[] = {
        {"WM_PASTE",
         [](CIntegerEdit& e) { EXPECT_EQ(e.SendMessage(WM_PASTE, 0, 0), 0); }},
        {"command", [](CIntegerEdit& e) { e.SendMessage(WM_COMMAND, kCmdPaste, 0); }},
        {"Ctrl+V",
         [](CIntegerEdit& e) {
             // The key event goes to the control's own widget, which gets the focus first.
             e.SetFocus();
             QTest::keyClick(e.GetWidget(), Qt::Key_V, Qt::ControlModifier);
         }},
        {"PasteDigits", [](CIntegerEdit& e) { e.PasteDigits(); }},
    };
    for (const Path& path : paths) {
        SCOPED_TRACE(path.name);
        Reset();
        PutClipboard("120");
        path.paste(edit);
        EXPECT_EQ(TextOf(edit), "120");
        ExpectSelection(0, 3);
        EXPECT_EQ(corvane::test::ClipboardText(), "120");  // the clipboard is left as it was
    }
}

TEST_F(IntegerEditTest, PastesThatAreNotAllDigitsChangeNothing) {
    const std::string refused[] = {"12a", "-5", "1 2", "12\r\n", "\x01\x02\x1b", "7\t", "\x7f"};
    for (const std::string& text : refused) {
        SCOPED_TRACE(text);
        Reset();
        PutClipboard(text);
        // Both messages run on one Reset: a refused paste leaves 80 and the caret alone, so the
        // second starts from the same state.
        edit.SendMessage(WM_PASTE, 0, 0);
        edit.SendMessage(WM_COMMAND, kCmdPaste, 0);
        EXPECT_EQ(TextOf(edit), "80");
        ExpectSelection(1, 1);
    }
}

TEST_F(IntegerEditTest, EmptyClipboardTextEmptiesTheControlButNoTextChangesNothing) {
    Reset();
    PutClipboard("");
    edit.SendMessage(WM_PASTE, 0, 0);
    EXPECT_EQ(TextOf(edit), "");

    Reset();
    EmptyTheClipboard();
    edit.SendMessage(WM_PASTE, 0, 0);
    EXPECT_EQ(TextOf(edit), "80");
    ExpectSelection(1, 1);
}

TEST_F(IntegerEditTest, LongDigitTextIsTakenWhole) {
    const std::string digits(5000, '7');
    Reset();
    PutClipboard(digits);
    edit.PasteDigits();
    EXPECT_EQ(TextOf(edit), digits);
}

}  // namespace
