// The up-down control: its position arithmetic and buddy texts, and a control of a dialog
// template beside its buddy edit, clicked and keyed, with what the dialog hears in order.

#include <gtest/gtest.h>

#include <QTest>
#include <functional>
#include <string>
#include <vector>

#include "platform/afx/dialog.h"
#include "platform/afx/spin_button_ctrl.h"
#include "platform/gui_test_env.h"
#include "platform/win32/resources.h"

namespace spin_button_ctrl_test {
namespace {

using corvane::test::ClickAt;
using corvane::win::UpDownRange;

// Tests an up-down control in two layers. The first tests call the plain functions for range
// arithmetic, buddy texts, acceleration and arrow hit testing, with no window involved. The later
// ones build a dialog with an edit and a spin control, click or key it, and compare what the
// dialog heard with the text the edit shows. A user's change runs in a fixed order: the buddy's
// text is read, the parent is asked through UDN_DELTAPOS, the position moves if allowed, and
// scroll messages follow.
TEST(UpDownRangeTest, ArrowsMoveTowardTheirEnd) {
    struct Case {
        const char* name;
        UpDownRange range;
        int pos;
        bool up;
        bool wrap;
        int delta;
        int next;
    };
    const Case cases[] = {
        {"up in 0..10", {0, 10}, 5, true, false, 1, 6},
        {"down in 0..10", {0, 10}, 5, false, false, -1, 4},
        {"up at the top stays", {0, 10}, 10, true, false, 1, 10},
        {"up at the top wraps", {0, 10}, 10, true, true, 1, 0},
        {"down at the bottom wraps", {0, 10}, 0, false, true, -1, 10},
        {"the default range counts down", {100, 0}, 50, true, false, -1, 49},
        {"the default range at 0", {100, 0}, 0, true, false, -1, 0},
        {"the default range wraps", {100, 0}, 0, true, true, -1, 100},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The sign comes from the order of the range's ends, since up means toward the second one:
        // +1 for 0 to 10, but -1 for 100 to 0.
        const int delta = c.range.Delta(c.up, 1);
        EXPECT_EQ(delta, c.delta);
        EXPECT_EQ(c.range.Apply(c.pos, delta, c.wrap), c.next);
    }
    // A large step stops at the end (or wraps to the other one).
    EXPECT_EQ((UpDownRange{0, 10}.Apply(8, 20, false)), 10);
    // Wrapping lands on the opposite end and does not carry the excess over: 8 + 20 is past 10, so
    // the result is 0.
    EXPECT_EQ((UpDownRange{0, 10}.Apply(8, 20, true)), 0);
}

TEST(UpDownRangeTest, BuddyTextsBothWays) {
    using corvane::win::FormatUpDownValue;
    using corvane::win::ParseUpDownValue;
    struct Format {
        int value;
        int base;
        bool noThousands;
        const char* text;
    };
    // Hexadecimal values are padded to at least four digits, so 2000 becomes 0x07D0, while a fifth
    // digit is kept. Decimal values get a comma between groups of three unless noThousands is set.
    const Format formats[] = {
        {0, 10, false, "0"},
        {999, 10, false, "999"},
        {1234, 10, false, "1,234"},
        {-1234567, 10, false, "-1,234,567"},
        {1234, 10, true, "1234"},
        {2000, 16, false, "0x07D0"},
        {0x12345, 16, false, "0x12345"},
    };
    for (const Format& f : formats) {
        EXPECT_EQ(FormatUpDownValue(f.value, f.base, f.noThousands), f.text) << f.text;
        int back = 0;
        // The parser has to take back whatever the formatter writes, including commas, a minus
        // sign and the 0x prefix, because the buddy's text is read again before a change.
        ASSERT_TRUE(ParseUpDownValue(f.text, f.base, &back)) << f.text;
        EXPECT_EQ(back, f.value) << f.text;
    }
    struct Parse {
        const char* text;
        int base;
        bool ok;
        int value;
    };
    // Outer spaces and a plus sign are accepted. A lone sign, trailing letters or a number too
    // large for an int make the whole text invalid.
    const Parse parses[] = {
        {"  42 ", 10, true, 42}, {"+7", 10, true, 7},
        {"1a", 16, true, 26},    {"abc", 10, false, 0},
        {"", 10, false, 0},      {"-", 10, false, 0},
        {"12x", 10, false, 0},   {"99999999999", 10, false, 0},
    };
    for (const Parse& p : parses) {
        int value = 0;
        EXPECT_EQ(ParseUpDownValue(p.text, p.base, &value), p.ok) << p.text;
        // The value is compared after a success only, so the test sets no rule for the output of a
        // failed parse.
        if (p.ok) {
            EXPECT_EQ(value, p.value) << p.text;
        }
    }
}

TEST(UpDownRangeTest, HoldingLongerMovesFaster) {
    // Each entry pairs seconds held with a step, while the function takes milliseconds: 1999 still
    // gives 1, 2000 reaches the second entry and gives 5. Past the last entry its step stays in
    // force.
    const UDACCEL accels[] = {{0, 1}, {2, 5}, {5, 20}};
    EXPECT_EQ(corvane::win::UpDownIncrement(accels, 3, 0), 1);
    EXPECT_EQ(corvane::win::UpDownIncrement(accels, 3, 1999), 1);
    EXPECT_EQ(corvane::win::UpDownIncrement(accels, 3, 2000), 5);
    EXPECT_EQ(corvane::win::UpDownIncrement(accels, 3, 60000), 20);
    // The arguments are width, height, x, y and the horizontal flag. In a 16 by 24 control y 3 is
    // in the upper half, which is up, and y 20 in the lower.
    EXPECT_TRUE(corvane::win::UpDownArrowIsUp(16, 24, 8, 3, false));
    EXPECT_FALSE(corvane::win::UpDownArrowIsUp(16, 24, 8, 20, false));
    // In a horizontal control the right half is up: x 30 of 32.
    EXPECT_TRUE(corvane::win::UpDownArrowIsUp(32, 16, 30, 8, true));
}

constexpr UINT kDialog = 9821;
constexpr UINT kEdit = 1501;
constexpr UINT kSpin = 1502;
// The edit has to stand before the spin control, since UDS_AUTOBUDDY picks the preceding window as
// buddy. The spin control's own place at 0, 0 does not matter, as UDS_ALIGNRIGHT moves it to the
// buddy's edge.
const corvane::res::DialogItemTemplate kItems[] = {
    {"EDIT", kEdit, "", 4, 4, 60, 12, WS_CHILD | WS_VISIBLE | WS_TABSTOP, 0},
    {UPDOWN_CLASS, kSpin, "", 0, 0, 10, 12,
     WS_CHILD | WS_VISIBLE | UDS_AUTOBUDDY | UDS_SETBUDDYINT | UDS_ALIGNRIGHT | UDS_ARROWKEYS, 0},
};
const corvane::res::DialogTemplate kTemplate{0, 0,      100,     40, WS_POPUP | WS_CAPTION,
                                             0, "Spin", nullptr, 0,  kItems};

// Records UDN_DELTAPOS and the scroll messages in order; may refuse or change a delta.
class CSpinDialog : public CDialog {
public:
    CSpinDialog() : CDialog(kDialog) {}
    std::vector<std::string> heard;
    std::vector<HWND> scrollFrom;  // the control each scroll message names
    // While set, the dialog answers UDN_DELTAPOS with a nonzero result, which forbids the change.
    bool refuse = false;
    // A nonzero value replaces the proposed delta; zero leaves the delta as it came.
    int changedDelta = 0;

    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override {
        if (message == WM_NOTIFY && reinterpret_cast<NMHDR*>(lParam)->code == UDN_DELTAPOS) {
            auto* nm = reinterpret_cast<NMUPDOWN*>(lParam);
            // Recorded before the delta is altered, so the list shows what the control proposed
            // and not what the parent made of it.
            heard.push_back("delta " + std::to_string(nm->iPos) + " " + std::to_string(nm->iDelta));
            if (changedDelta != 0)
                nm->iDelta = changedDelta;
            // The result decides whether the control may move, so the message must not go on to
            // the base class, whose answer could differ.
            return refuse ? 1 : 0;
        }
        if (message == WM_VSCROLL) {
            scrollFrom.push_back(reinterpret_cast<HWND>(lParam));
            const char* code = LOWORD(wParam) == SB_THUMBPOSITION ? "position "
                               : LOWORD(wParam) == SB_ENDSCROLL   ? "end "
                                                                  : "other ";
            // The high word carries the position in 16 bits; the cast to SHORT keeps a negative
            // one negative.
            heard.push_back(code + std::to_string(static_cast<SHORT>(HIWORD(wParam))));
            return 0;
        }
        return CDialog::WindowProc(message, wParam, lParam);
    }
};

class SpinButtonCtrlTest : public corvane::test::GuiTest {
protected:
    void SetUp() override {
        GuiTest::SetUp();
        // The dialog is created by its ID, so the template must be registered first.
        corvane::res::RegisterDialog(kDialog, &kTemplate);
        ASSERT_TRUE(dialog.Create(kDialog));
        dialog.ShowWindow(SW_SHOW);
        spin = static_cast<CSpinButtonCtrl*>(dialog.GetDlgItem(kSpin));
        edit = dialog.GetDlgItem(kEdit);
        ASSERT_NE(spin, nullptr);
        ASSERT_NE(edit, nullptr);
    }
    void TearDown() override {
        // The window is destroyed while the base fixture's environment is still up.
        dialog.DestroyWindow();
        GuiTest::TearDown();
    }
    void Click(bool up) {
        QWidget* arrows = spin->GetWidget();
        // One pixel inside the top or bottom edge lies well within the upper or lower arrow,
        // whatever height the buddy gave the control.
        ClickAt(arrows, QPoint(arrows->width() / 2, up ? 1 : arrows->height() - 2));
    }
    std::string EditText() {
        CString text;
        edit->GetWindowText(text);
        return std::string(text);
    }

    CSpinDialog dialog;
    CSpinButtonCtrl* spin = nullptr;
    CWnd* edit = nullptr;
};

TEST_F(SpinButtonCtrlTest, AutoBuddyIsAlignedAndShowsThePosition) {
    EXPECT_EQ(spin->GetBuddy()->GetSafeHwnd(), edit->GetSafeHwnd());
    CRect editRect, spinRect;
    edit->GetWindowRect(&editRect);
    spin->GetWindowRect(&spinRect);
    // Left edge of the arrows on the right edge of the edit means that the two touch without
    // overlapping.
    EXPECT_EQ(spinRect.left, editRect.right);
    EXPECT_EQ(spinRect.top, editRect.top);
    EXPECT_EQ(spinRect.Height(), editRect.Height());

    spin->SetRange(0, 2000);
    int lower = -1, upper = -1;
    spin->GetRange(lower, upper);
    EXPECT_EQ(lower, 0);
    EXPECT_EQ(upper, 2000);
    // SetPos returns the position it replaces, here the initial 0.
    EXPECT_EQ(spin->SetPos(1234), 0);
    EXPECT_EQ(EditText(), "1,234");
    EXPECT_EQ(spin->GetPos(), 1234);  // high word 0: the buddy's text is a position
    // SetBase returns the old base and rewrites the buddy's text at once: 1234 is 0x4D2, padded to
    // four digits.
    EXPECT_EQ(spin->SetBase(16), 10);
    EXPECT_EQ(EditText(), "0x04D2");
    // Only 10 and 16 are valid bases. Any other is refused with 0, and the base in use stays.
    EXPECT_EQ(spin->SetBase(8), 0);
    EXPECT_EQ(spin->GetBase(), 16u);
    spin->SetBase(10);

    edit->SetWindowText("no number");
    // A nonzero high word reports that the buddy's text is no position, so the low word alone must
    // not be taken as a result.
    EXPECT_NE(HIWORD(spin->GetPos()), 0);
    BOOL error = FALSE;
    // On an error the last valid position is returned and the flag is set.
    EXPECT_EQ(spin->GetPos32(&error), 1234);
    EXPECT_TRUE(error);
    EXPECT_TRUE(dialog.heard.empty());  // the program's changes are not reported
}

// Clicks and keys: asked first, then told; the buddy's typed text counts; refusals and
// changed deltas are honoured; the ends hold.
TEST_F(SpinButtonCtrlTest, UserChangesAreAskedAndReportedInOrder) {
    spin->SetRange32(0, 2000);
    spin->SetPos32(1234);
    struct Step {
        const char* name;
        std::function<void()> act;
        std::vector<std::string> heard;
        const char* text;
    };
    // The steps build on one another: the position left by one is where the next begins, so their
    // order matters.
    const Step steps[] = {
        {"up arrow", [&] { Click(true); }, {"delta 1234 1", "position 1235", "end 1235"}, "1,235"},
        {"down arrow after the user typed",
         [&] {
             // The typed 20 takes the place of the stored 1235 before the parent is asked, hence a
             // delta from 20 and a new position of 19.
             edit->SetWindowText("20");
             Click(false);
         },
         {"delta 20 -1", "position 19", "end 19"},
         "19"},
        {"refused",
         [&] {
             // A refused click sends no position message, yet the end message still comes, with
             // the old position.
             dialog.refuse = true;
             Click(true);
             dialog.refuse = false;
         },
         {"delta 19 1", "end 19"},
         "19"},
        {"delta changed by the parent",
         [&] {
             // The control proposes 1, the parent writes 10, and 19 becomes 29.
             dialog.changedDelta = 10;
             Click(true);
             dialog.changedDelta = 0;
         },
         {"delta 19 1", "position 29", "end 29"},
         "29"},
        {"up key in the buddy",
         [&] { QTest::keyClick(edit->GetWidget(), Qt::Key_Up); },
         {"delta 29 1", "position 30", "end 30"},
         "30"},
        {"up at the top",
         [&] {
             // SetPos32 itself is not reported. The parent is still asked at the top, but 2001 is
             // cut back to 2000, so no position message follows.
             spin->SetPos32(2000);
             Click(true);
         },
         {"delta 2000 1", "end 2000"},
         "2,000"},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.name);
        // Cleared before the action, so that the list holds the messages of this step alone.
        dialog.heard.clear();
        s.act();
        EXPECT_EQ(dialog.heard, s.heard);
        EXPECT_EQ(EditText(), s.text);
    }
    // This list is not cleared between steps, so the check covers the scroll messages of the whole
    // sequence.
    for (const HWND from : dialog.scrollFrom)
        EXPECT_EQ(from, spin->GetSafeHwnd());
}

// A control made by the wrapper, without a buddy: the default range counts down as the up
// arrow is pressed; UDS_WRAP goes round.
TEST_F(SpinButtonCtrlTest, DefaultRangeAndWrapWithoutABuddy) {
    CSpinButtonCtrl own;
    ASSERT_TRUE(
        own.Create(WS_CHILD | WS_VISIBLE | UDS_WRAP, CRect(100, 0, 116, 24), &dialog, 1503));
    int lower = 0, upper = 0;
    own.GetRange(lower, upper);
    EXPECT_EQ(lower, 100);
    EXPECT_EQ(upper, 0);
    EXPECT_EQ(own.GetBuddy(), nullptr);
    own.SetPos(50);
    dialog.heard.clear();
    // The control is 16 by 24, so y 2 hits the up arrow, which moves 50 toward the upper end at 0.
    ClickAt(own.GetWidget(), QPoint(8, 2));
    EXPECT_EQ(own.GetPos(), 49);
    own.SetPos(0);
    ClickAt(own.GetWidget(), QPoint(8, 2));
    // From 0 the up arrow would reach -1, past the range's end, and UDS_WRAP sends it to 100.
    EXPECT_EQ(own.GetPos(), 100);
    UDACCEL accels[2] = {{0, 2}, {1, 10}};
    EXPECT_TRUE(own.SetAccel(2, accels));
    UDACCEL back[3] = {};
    // The result is the number of entries filled in, 2, although the array has room for 3.
    EXPECT_EQ(own.GetAccel(3, back), 2u);
    EXPECT_EQ(back[1].nInc, 10u);
    ClickAt(own.GetWidget(), QPoint(8, 22));  // down: toward 100, by the first increment
    EXPECT_EQ(own.GetPos(), 0);               // 100 + 2 wraps
    // The control is a child of the dialog but its wrapper is a local object, so the window is
    // destroyed before the wrapper goes out of scope.
    own.DestroyWindow();
}

}  // namespace
}  // namespace spin_button_ctrl_test
