// Dialog bars: controls from a template talking to the frame, the idle update of the
// controls, templates that cannot be built, and the toolkit's fixed-size floating bar.

#include <gtest/gtest.h>

#include <QApplication>
#include <QMouseEvent>
#include <QWidget>
#include <algorithm>
#include <string>

#include "platform/afx/dialog.h"
#include "platform/afx/dialog_bar.h"
#include "platform/afx/frame_wnd.h"
#include "platform/gui_test_env.h"
#include "platform/sec/sec_dialog_bar.h"
#include "platform/win32/messages.h"
#include "platform/win32/resources.h"

namespace dialog_bar_test {
namespace {

constexpr UINT kTemplate = 9601;
constexpr UINT kBrokenTemplate = 9602;
constexpr UINT kRun = 9611;   // handled by the frame
constexpr UINT kStop = 9612;  // handled by nobody
constexpr UINT kWrap = 9613;  // a check box the frame checks
constexpr UINT kName = 9614;  // an edit box the frame titles
constexpr UINT kBarId = 9620;

const corvane::res::DialogItemTemplate kItems[] = {
    {"BUTTON", kRun, "Run", 4, 4, 40, 14, BS_PUSHBUTTON | WS_TABSTOP | WS_VISIBLE, 0},
    {"BUTTON", kStop, "Stop", 48, 4, 40, 14, BS_PUSHBUTTON | WS_TABSTOP | WS_VISIBLE, 0},
    {"BUTTON", kWrap, "Wrap", 92, 4, 40, 14, BS_AUTOCHECKBOX | WS_TABSTOP | WS_VISIBLE, 0},
    {"EDIT", kName, "", 4, 22, 128, 12, ES_AUTOHSCROLL | WS_TABSTOP | WS_VISIBLE, 0},
    {"STATIC", static_cast<UINT>(IDC_STATIC), "Label", 4, 38, 60, 8, WS_VISIBLE, 0},
};
const corvane::res::DialogTemplate kDialog{0, 0, 140, 50, WS_CHILD, 0, "Tools", nullptr, 0, kItems};
const corvane::res::DialogItemTemplate kBrokenItems[] = {
    {"BUTTON", kRun, "Run", 4, 4, 40, 14, BS_PUSHBUTTON | WS_VISIBLE, 0},
    {"NoSuchClass", 9615, "", 4, 22, 40, 14, WS_VISIBLE, 0},
};
const corvane::res::DialogTemplate kBroken{0, 0,        100,     40, WS_CHILD,
                                           0, "Broken", nullptr, 0,  kBrokenItems};

class CToolsFrame : public CFrameWnd {
public:
    int runs = 0;

protected:
    void OnRun() { ++runs; }
    void OnUpdateWrap(CCmdUI* pCmdUI) { pCmdUI->SetCheck(1); }
    void OnUpdateName(CCmdUI* pCmdUI) { pCmdUI->SetText("From the frame"); }
    DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(CToolsFrame, CFrameWnd)
ON_COMMAND(kRun, &CToolsFrame::OnRun)
ON_UPDATE_COMMAND_UI(kWrap, &CToolsFrame::OnUpdateWrap)
ON_UPDATE_COMMAND_UI(kName, &CToolsFrame::OnUpdateName)
END_MESSAGE_MAP()

void Click(CWnd* control) {
    QWidget* widget = control->GetWidget();
    corvane::test::ClickAt(widget, widget->rect().center());
}

class DialogBarTest : public corvane::test::GuiTest {
protected:
    void SetUp() override {
        GuiTest::SetUp();
        corvane::res::RegisterDialog(kTemplate, &kDialog);
        corvane::res::RegisterDialog(kBrokenTemplate, &kBroken);
        frame_ = new CToolsFrame;
        ASSERT_TRUE(frame_->Create(nullptr, "Tools", WS_OVERLAPPEDWINDOW, CRect(0, 0, 500, 300)));
        frame_->ShowWindow(SW_SHOW);
        corvane::win::PumpMessages();
    }
    void TearDown() override {
        if (::IsWindow(frame_->GetSafeHwnd()))
            frame_->DestroyWindow();
        corvane::win::PumpMessages();
        GuiTest::TearDown();
    }

    // What the application's idle time does: the frame, then its windows.
    void IdleUpdate() {
        frame_->SendMessage(WM_IDLEUPDATECMDUI, TRUE, 0);
        frame_->SendMessageToDescendants(WM_IDLEUPDATECMDUI, TRUE, 0, TRUE, TRUE);
    }

    CToolsFrame* frame_ = nullptr;
};

// The controls' commands reach the frame; when idle the frame's handlers check and title
// them, and a push button nobody handles is disabled (its clicks then go nowhere), while
// the other controls stay usable.
TEST_F(DialogBarTest, ControlsWorkForTheFrame) {
    CDialogBar bar;
    ASSERT_TRUE(bar.Create(frame_, kTemplate, WS_CHILD | WS_VISIBLE | CBRS_TOP, kBarId));
    EXPECT_EQ(bar.GetDlgCtrlID(), static_cast<int>(kBarId));
    EXPECT_EQ(bar.CalcFixedLayout(FALSE, TRUE), CDialog::TemplateSize(&kDialog));
    EXPECT_EQ(bar.CalcFixedLayout(TRUE, TRUE).cy, CDialog::TemplateSize(&kDialog).cy);
    CWnd* run = bar.GetDlgItem(kRun);
    ASSERT_NE(run, nullptr);
    EXPECT_EQ(run->GetParent(), &bar);
    EXPECT_EQ(bar.GetWidget()->windowTitle(), QStringLiteral("Tools"));  // the template's caption
    const std::vector<CControlBar*> bars = frame_->GetControlBars();
    EXPECT_NE(std::find(bars.begin(), bars.end(), &bar), bars.end());
    corvane::win::PumpMessages();

    Click(run);
    EXPECT_EQ(frame_->runs, 1);

    IdleUpdate();
    struct Case {
        UINT id;
        bool enabled;
        const char* text;  // null: not checked
        int check;         // -1: not a check box
    };
    const Case cases[] = {
        {kRun, true, "Run", -1},
        {kStop, false, "Stop", -1},
        {kWrap, true, "Wrap", BST_CHECKED},
        {kName, true, "From the frame", -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id);
        CWnd* control = bar.GetDlgItem(static_cast<int>(c.id));
        ASSERT_NE(control, nullptr);
        EXPECT_EQ(control->IsWindowEnabled() != FALSE, c.enabled);
        CString text;
        control->GetWindowText(text);
        EXPECT_EQ(text, c.text);
        if (c.check >= 0) {
            EXPECT_EQ(control->SendMessage(BM_GETCHECK), c.check);
        }
    }
    Click(bar.GetDlgItem(kStop));
    Click(run);
    EXPECT_EQ(frame_->runs, 2);
    bar.DestroyWindow();
}

// A template that is missing, or names a control class the layer does not know, makes no
// bar, and the second is reported as a fault.
TEST_F(DialogBarTest, BarsThatCannotBeBuiltAreRefusedLoudly) {
    CDialogBar missing;
    EXPECT_FALSE(missing.Create(frame_, kTemplate + 50, WS_CHILD | CBRS_TOP, kBarId));
    EXPECT_EQ(missing.GetSafeHwnd(), nullptr);

    corvane::test::CollectModalFailures collect;
    CDialogBar broken;
    EXPECT_FALSE(broken.Create(frame_, kBrokenTemplate, WS_CHILD | CBRS_TOP, kBarId));
    EXPECT_FALSE(::IsWindow(broken.GetSafeHwnd()));
    SECDialogBar brokenKit;
    EXPECT_FALSE(brokenKit.Create(frame_, kBrokenTemplate, WS_CHILD | CBRS_TOP, kBarId));
    ASSERT_EQ(collect.failures.size(), 2u);
    for (const std::string& failure : collect.failures)
        EXPECT_NE(failure.find("NoSuchClass"), std::string::npos) << failure;
}

// The kit's bar is as large as its layout answers, also after a derived bar changed the
// answer and the bar was shown again, and also floating; its controls still talk to the main
// frame while it floats in its mini frame.
class CSizedBar : public SECDialogBar {
public:
    CSize size{0, 0};  // 0: the template's
    CSize CalcFixedLayout(BOOL bStretch, BOOL bHorz) override {
        return size.cx > 0 ? size : SECDialogBar::CalcFixedLayout(bStretch, bHorz);
    }
};

TEST_F(DialogBarTest, KitDialogBarKeepsItsFixedSizeDockedAndFloating) {
    CSizedBar bar;
    ASSERT_TRUE(
        bar.Create(frame_, kTemplate, WS_CHILD | WS_VISIBLE | CBRS_TOP | CBRS_SIZE_FIXED, kBarId));
    const CSize templateSize = CDialog::TemplateSize(&kDialog);
    EXPECT_EQ(bar.GetWidget()->size(), QSize(templateSize.cx, templateSize.cy));
    EXPECT_EQ(bar.CalcFixedLayout(TRUE, FALSE), templateSize);

    bar.size = CSize(300, 120);
    bar.RecalcFixedSize();
    EXPECT_EQ(bar.GetWidget()->size(), QSize(300, 120));

    bar.size = CSize(260, 90);
    bar.ShowWindow(SW_HIDE);
    bar.ShowWindow(SW_SHOW);
    EXPECT_EQ(bar.GetWidget()->size(), QSize(260, 90));

    bar.EnableDocking(0);
    frame_->FloatControlBar(&bar, CPoint(100, 100));
    corvane::win::PumpMessages();
    EXPECT_TRUE(bar.IsFloating());
    EXPECT_EQ(bar.GetWidget()->size(), QSize(260, 90));
    Click(bar.GetDlgItem(kRun));
    EXPECT_EQ(frame_->runs, 1);
    // The main frame's idle update reaches the floating bar.
    IdleUpdate();
    EXPECT_FALSE(bar.GetDlgItem(kStop)->IsWindowEnabled());
    EXPECT_EQ(bar.GetDlgItem(kWrap)->SendMessage(BM_GETCHECK), BST_CHECKED);
}

}  // namespace
}  // namespace dialog_bar_test
