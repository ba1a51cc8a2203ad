// The progress bar: its position arithmetic, and a bar of a dialog template worked through
// the wrapper cast from GetDlgItem.

#include <gtest/gtest.h>

#include <QProgressBar>
#include <vector>

#include "platform/afx/dialog.h"
#include "platform/afx/progress_ctrl.h"
#include "platform/gui_test_env.h"
#include "platform/win32/resources.h"

namespace progress_ctrl_test {
namespace {

using corvane::win::ProgressRange;

TEST(ProgressRangeTest, StepsWrapPastTheEnds) {
    struct Case {
        ProgressRange range;
        int pos;
        int step;
        int next;
    };
    const Case cases[] = {
        {{0, 100}, 0, 10, 10},     // inside
        {{0, 100}, 95, 5, 100},    // reaching the top is no wrap
        {{0, 100}, 95, 10, 5},     // past it: from the bottom, with what went over
        {{0, 100}, 95, 250, 45},   // a step longer than the range
        {{0, 100}, 5, -10, 95},    // a negative step wraps from the top
        {{20, 40}, 38, 5, 23},     // a range off zero
        {{-50, 50}, 45, 10, -45},  // across zero
        {{10, 10}, 10, 5, 10},     // an empty range stays put
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.range.Step(c.pos, c.step), c.next)
            << c.range.low << ".." << c.range.high << " " << c.pos << "+" << c.step;
    }
    EXPECT_EQ((ProgressRange{0, 100}.Clamp(150)), 100);
    EXPECT_EQ((ProgressRange{0, 100}.Clamp(-3)), 0);
    EXPECT_EQ((ProgressRange{5, 2}.Clamp(3)), 5);
}

constexpr UINT kDialog = 9811;
constexpr UINT kBar = 1401;
const corvane::res::DialogItemTemplate kItems[] = {
    {PROGRESS_CLASS, kBar, "", 4, 4, 150, 10, WS_CHILD | WS_VISIBLE | PBS_SMOOTH, 0},
};
const corvane::res::DialogTemplate kTemplate{0, 0,          160,     40, WS_POPUP | WS_CAPTION,
                                             0, "Progress", nullptr, 0,  kItems};

// Counts what the bar tells its parent (nothing, as on Windows).
class CProgressDialog : public CDialog {
public:
    CProgressDialog() : CDialog(kDialog) {}
    int notifications = 0;
    BOOL OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* pResult) override {
        ++notifications;
        return CDialog::OnNotify(wParam, lParam, pResult);
    }
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override {
        if (LOWORD(wParam) == kBar)
            ++notifications;
        return CDialog::OnCommand(wParam, lParam);
    }
};

using ProgressCtrlTest = corvane::test::GuiTest;

TEST_F(ProgressCtrlTest, TemplateBarThroughACastWrapper) {
    corvane::res::RegisterDialog(kDialog, &kTemplate);
    CProgressDialog dialog;
    ASSERT_TRUE(dialog.Create(kDialog));
    auto* bar = static_cast<CProgressCtrl*>(dialog.GetDlgItem(kBar));
    ASSERT_NE(bar, nullptr);
    auto* widget = qobject_cast<QProgressBar*>(bar->GetWidget());
    ASSERT_NE(widget, nullptr);
    int low = -1, high = -1;
    bar->GetRange(low, high);
    EXPECT_EQ(low, 0);
    EXPECT_EQ(high, 100);

    struct Step {
        const char* name;
        int (*act)(CProgressCtrl&);  // its answer
        int answer;
        int pos;
    };
    const Step steps[] = {
        {"SetPos", [](CProgressCtrl& b) { return b.SetPos(40); }, 0, 40},
        {"SetPos past the top", [](CProgressCtrl& b) { return b.SetPos(140); }, 40, 100},
        {"OffsetPos below the bottom", [](CProgressCtrl& b) { return b.OffsetPos(-130); }, 100, 0},
        {"SetStep", [](CProgressCtrl& b) { return b.SetStep(30); }, 10, 0},
        {"StepIt", [](CProgressCtrl& b) { return b.StepIt(); }, 0, 30},
        {"SetRange keeps the position inside",
         [](CProgressCtrl& b) {
             b.SetRange(50, 90);
             return b.GetPos();
         },
         50, 50},
        // 75 + 30 goes 15 past the top of 50..90: 50 + 15.
        {"StepIt wraps",
         [](CProgressCtrl& b) {
             b.SetPos(75);
             return b.StepIt();
         },
         75, 65},
        {"SetRange32 with large ends",
         [](CProgressCtrl& b) {
             b.SetRange32(-100000, 100000);
             return b.SetPos(-70000);
         },
         65, -70000},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.name);
        EXPECT_EQ(s.act(*bar), s.answer);
        EXPECT_EQ(bar->GetPos(), s.pos);
        EXPECT_EQ(widget->value(), s.pos);  // the bar shows it
    }
    bar->GetRange(low, high);
    EXPECT_EQ(low, -100000);
    EXPECT_EQ(high, 100000);
    EXPECT_EQ(bar->SendMessage(PBM_GETRANGE, TRUE, 0), -100000);
    EXPECT_EQ(bar->SetBarColor(RGB(255, 0, 0)), 0xFF000000u);
    EXPECT_EQ(widget->palette().color(QPalette::Highlight), QColor(255, 0, 0));
    EXPECT_EQ(bar->SetBarColor(0xFF000000), static_cast<COLORREF>(RGB(255, 0, 0)));
    EXPECT_EQ(dialog.notifications, 0);
    dialog.DestroyWindow();
}

}  // namespace
}  // namespace progress_ctrl_test
