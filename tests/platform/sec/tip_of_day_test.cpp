// The tip-of-the-day dialog: its tips file, stepping through the tips, and what it leaves
// behind after a run answered by the test.

#include "platform/sec/sec_tip_of_day.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>
#include <algorithm>
#include <fstream>
#include <string>

#include "platform/gui_test_env.h"

namespace {

using corvane::sec::ParseTips;
using corvane::sec::StepTip;

// Line ends may be CRLF or LF, and the last line needs none. Leading blanks do not hide a `#`, and
// a line of only spaces and tabs counts as blank, so these eight lines give four tips.
TEST(TipsFileTest, OneTipPerLineSkippingCommentsAndBlankLines) {
    const std::string text =
        "# The studio's tips\r\n"
        "First tip.\r\n"
        "\r\n"
        "   # indented comment\n"
        "  \t \n"
        "Caf\xC3\xA9 tip.\n"
        "Two lines:\\nsecond line.\n"
        "Last tip without a line end";
    const auto tips = ParseTips(text);
    ASSERT_EQ(tips.size(), 4u);
    EXPECT_EQ(tips[0], "First tip.");
    EXPECT_EQ(tips[1], "Caf\xE9 tip.");  // UTF-8 in the file, the studio's code page out
    // The file holds a backslash and an `n` here, not a line break; the parser turns the pair into
    // CR LF, so one tip can span several lines on screen.
    EXPECT_EQ(tips[2], "Two lines:\r\nsecond line.");
    EXPECT_EQ(tips[3], "Last tip without a line end");
    EXPECT_TRUE(ParseTips("").empty());
    EXPECT_TRUE(ParseTips("#only\n\n").empty());
}

// Tip numbers count from 1. Stepping 3 by 7 among 3 tips gives (3 - 1 + 7) % 3 + 1 = 1. A number
// outside the range becomes 1 before the step is taken, so -5 stepped by 1 gives 2. With no tips
// the result is 0.
TEST(TipsFileTest, StepsWrapAroundAndStrayNumbersStartAtTheFirst) {
    struct Case {
        int number;
        int step;
        int count;
        int expected;
    };
    const Case cases[] = {
        {1, 1, 3, 2}, {3, 1, 3, 1},  {1, -1, 3, 3}, {2, 0, 3, 2}, {4, 0, 3, 1},
        {0, 0, 3, 1}, {-5, 1, 3, 2}, {3, 7, 3, 1},  {1, 1, 1, 1}, {1, 1, 0, 0},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(StepTip(c.number, c.step, c.count), c.expected)
            << c.number << " " << c.step << " " << c.count;
    }
}

// Counts the help button's calls.
class HelpedTips : public SECTipOfDay {
public:
    using SECTipOfDay::SECTipOfDay;
    int helps = 0;

protected:
    // Does not call the base handler, so a click on Help has no effect here beyond the count.
    void OnHelpTip() override { ++helps; }
};

// Each test gets its own directory and a three-tip file, so Alpha, Beta and Gamma are tips 1, 2
// and 3. The directory goes away with the fixture.
class TipOfDayTest : public corvane::test::GuiTest {
protected:
    void SetUp() override {
        GuiTest::SetUp();
        ASSERT_TRUE(dir_.isValid());
        path_ = dir_.filePath("tod.tip").toStdString();
        // The stream is a temporary: it is flushed and closed at the end of this statement, before
        // a dialog opens the file.
        std::ofstream(path_) << "# tips\nAlpha\nBeta\nGamma\n";
    }

    // Goes through a mouse click on the button's widget rather than calling a handler, so the
    // button's wiring is tested too. A missing button ends only this helper, not the calling test.
    static void Click(CDialog& dlg, int id) {
        CWnd* button = dlg.GetDlgItem(id);
        ASSERT_NE(button, nullptr) << id;
        QWidget* widget = button->GetWidget();
        corvane::test::ClickAt(widget, widget->rect().center());
    }
    static std::string Shown(CDialog& dlg) {
        CString text;
        dlg.GetDlgItemText(IDC_SEC_TIP_TEXT, text);
        return text.GetString();
    }

    QTemporaryDir dir_;
    std::string path_;
};

TEST_F(TipOfDayTest, NextTwiceThenOkLeavesTheLastTipShownAndTheCheckBox) {
    HelpedTips dlg(path_.c_str(), 2, TRUE);
    std::vector<std::string> shown;
    // The answer must be registered before `DoModal`, which runs it on the live dialog; the id it
    // returns becomes the result of `DoModal`.
    corvane::afx::ExpectDialog(IDD_SEC_TIPOFDAY, [&](CDialog& live) {
        EXPECT_EQ(&live, &dlg);
        EXPECT_EQ(live.IsDlgButtonChecked(IDC_SEC_TIP_STARTUP), BST_CHECKED);
        shown.push_back(Shown(live));
        Click(live, IDC_SEC_TIP_NEXT);
        shown.push_back(Shown(live));
        Click(live, IDC_SEC_TIP_NEXT);  // past the last: back to the first
        shown.push_back(Shown(live));
        Click(live, IDHELP);
        Click(live, IDC_SEC_TIP_STARTUP);
        return IDOK;
    });
    EXPECT_EQ(dlg.DoModal(), IDOK);
    EXPECT_EQ(shown, (std::vector<std::string>{"Beta", "Gamma", "Alpha"}));
    // Two steps from 2 go to 3 and then wrap to 1; the member follows the tip on show.
    EXPECT_EQ(dlg.m_nTip, 1);
    EXPECT_FALSE(dlg.m_bShowAtStartup);
    EXPECT_EQ(dlg.helps, 1);
}

TEST_F(TipOfDayTest, PreviousWrapsAndCancelStillKeepsTheCheckBox) {
    SECTipOfDay dlg(path_.c_str(), 1, FALSE);
    corvane::afx::ExpectDialog(IDD_SEC_TIPOFDAY, [&](CDialog& live) {
        EXPECT_EQ(Shown(live), "Alpha");
        Click(live, IDC_SEC_TIP_PREVIOUS);
        EXPECT_EQ(Shown(live), "Gamma");
        Click(live, IDC_SEC_TIP_STARTUP);  // now checked
        return IDCANCEL;
    });
    EXPECT_EQ(dlg.DoModal(), IDCANCEL);
    // Cancel does not undo the step: the number went from 1 back round to 3 and stays there.
    EXPECT_EQ(dlg.m_nTip, 3);
    EXPECT_TRUE(dlg.m_bShowAtStartup);
    // The dialog is the kit's template with its buttons.
    const corvane::res::DialogTemplate* t = corvane::res::FindDialog(IDD_SEC_TIPOFDAY);
    ASSERT_NE(t, nullptr);
    std::vector<std::string> texts;
    for (const auto& item : t->items)
        texts.push_back(item.text);
    // The ampersands are part of the template's texts, so the labels must match with them; the
    // order of the items does not matter.
    for (const char* label :
         {"OK", "&Next Tip", "&Previous Tip", "&Help", "&Show Tips at Startup"}) {
        EXPECT_NE(std::find(texts.begin(), texts.end(), label), texts.end()) << label;
    }
}

TEST_F(TipOfDayTest, StartingPastTheLastTipShowsTheFirst) {
    SECTipOfDay dlg(path_.c_str(), 4, TRUE);
    corvane::afx::ExpectDialog(IDD_SEC_TIPOFDAY, [&](CDialog& live) {
        EXPECT_EQ(Shown(live), "Alpha");
        return IDOK;
    });
    dlg.DoModal();
    // The corrected number is stored as well as shown: 4 of 3 tips becomes 1.
    EXPECT_EQ(dlg.m_nTip, 1);
}

TEST_F(TipOfDayTest, WithoutATipsFileTheDialogSaysSoAndKeepsTheNumber) {
    SECTipOfDay dlg(dir_.filePath("missing.tip").toUtf8().constData(), 5, TRUE);
    corvane::afx::ExpectDialog(IDD_SEC_TIPOFDAY, [&](CDialog& live) {
        EXPECT_EQ(Shown(live), "There are no tips to show.");
        EXPECT_FALSE(live.GetDlgItem(IDC_SEC_TIP_NEXT)->IsWindowEnabled());
        EXPECT_FALSE(live.GetDlgItem(IDC_SEC_TIP_PREVIOUS)->IsWindowEnabled());
        return IDOK;
    });
    EXPECT_EQ(dlg.DoModal(), IDOK);
    // Unlike a stray number with tips present, 5 is not reset to 1 when there is nothing to count
    // against.
    EXPECT_EQ(dlg.m_nTip, 5);
    EXPECT_TRUE(dlg.m_bShowAtStartup);
}

}  // namespace
