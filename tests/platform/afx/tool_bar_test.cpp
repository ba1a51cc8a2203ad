// Toolbars from resources in a frame, and the toolbar control in a pane: buttons and images,
// clicks as commands, the idle command-UI update, wide separators carrying a control, tips
// and fly-by help.

#include <gtest/gtest.h>

#include <QApplication>
#include <QBuffer>
#include <QByteArray>
#include <QHelpEvent>
#include <QImage>
#include <QMouseEvent>
#include <QToolButton>
#include <QToolTip>
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <vector>

#include "platform/afx/control_bar.h"
#include "platform/afx/frame_wnd.h"
#include "platform/afx/tool_bar.h"
#include "platform/afx/tool_tip_ctrl.h"
#include "platform/afx/win_app.h"
#include "platform/gui_test_env.h"
#include "platform/win32/messages.h"
#include "platform/win32/resources.h"

namespace tool_bar_test {
namespace {

using corvane::test::ClickAt;

constexpr UINT kBarId = 9301;  // toolbar resource and its bitmap
constexpr UINT kCmdNew = 9311;
constexpr UINT kCmdOpen = 9312;
constexpr UINT kCmdSave = 9313;
constexpr UINT kComboId = 9350;

const UINT kButtons[] = {kCmdNew, kCmdOpen, ID_SEPARATOR, kCmdSave};
const corvane::res::ToolBarTemplate kToolBar{16, 15, kButtons};
const corvane::res::StringEntry kStrings[] = {
    {kCmdNew, "Create a file\nNew"},
    {kCmdOpen, "Open a file\nOpen"},
    {kCmdSave, "Save the file"},  // a prompt without a tip
};

const QRgb kImageColours[] = {qRgb(200, 0, 0), qRgb(0, 160, 0), qRgb(0, 0, 220)};

// The bitmap strip: one colour per image, its top-left pixel the light grey of toolbar
// backgrounds. Resources are referenced, so the PNG bytes live as long as the program.
void RegisterToolBarResources() {
    static const QByteArray png = [] {
        QImage strip(3 * 16, 15, QImage::Format_RGB32);
        for (int i = 0; i < 3; ++i) {
            for (int y = 0; y < 15; ++y) {
                for (int x = 0; x < 16; ++x)
                    strip.setPixel(i * 16 + x, y, kImageColours[i]);
            }
            strip.setPixel(i * 16, 0, qRgb(192, 192, 192));
        }
        QByteArray bytes;
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        strip.save(&buffer, "PNG");
        return bytes;
    }();
    corvane::res::RegisterToolBar(kBarId, &kToolBar);
    corvane::res::RegisterImage(corvane::res::ImageKind::kBitmap, kBarId,
                                std::span(reinterpret_cast<const unsigned char*>(png.constData()),
                                          static_cast<size_t>(png.size())));
    corvane::res::RegisterStrings(kStrings);
}

class CBarFrame : public CFrameWnd {
public:
    CStatusBar status;
    CToolBar bar;
    std::vector<UINT> commands;  // every WM_COMMAND id, in order
    std::vector<LPARAM> senders;
    BOOL newEnabled = TRUE;
    int openCheck = 0;
    CString openTip;  // the answer to Open's tip request, when not empty

    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override {
        commands.push_back(LOWORD(wParam));
        senders.push_back(lParam);
        return CFrameWnd::OnCommand(wParam, lParam);
    }

protected:
    void OnNew() {}
    void OnOpen() {}
    void OnUpdateNew(CCmdUI* pCmdUI) { pCmdUI->Enable(newEnabled); }
    void OnUpdateOpen(CCmdUI* pCmdUI) { pCmdUI->SetCheck(openCheck); }
    void OnOpenTip(NMHDR* pNMHDR, LRESULT*) {
        if (!openTip.IsEmpty())
            std::strcpy(reinterpret_cast<TOOLTIPTEXT*>(pNMHDR)->szText, openTip);
    }
    DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(CBarFrame, CFrameWnd)
ON_COMMAND(kCmdNew, &CBarFrame::OnNew)
ON_COMMAND(kCmdOpen, &CBarFrame::OnOpen)
ON_UPDATE_COMMAND_UI(kCmdNew, &CBarFrame::OnUpdateNew)
ON_UPDATE_COMMAND_UI(kCmdOpen, &CBarFrame::OnUpdateOpen)
ON_NOTIFY(TTN_NEEDTEXT, kCmdOpen, &CBarFrame::OnOpenTip)
END_MESSAGE_MAP()

class ToolBarTest : public corvane::test::GuiTest {
protected:
    void SetUp() override {
        GuiTest::SetUp();
        RegisterToolBarResources();
    }
    void TearDown() override {
        if (frame_ != nullptr && ::IsWindow(frame_->GetSafeHwnd()))
            frame_->DestroyWindow();  // the frame deletes itself
        frame_ = nullptr;
        corvane::win::PumpMessages();
        GuiTest::TearDown();
    }

    // A frame with a status bar and the resource toolbar; shown unless told otherwise.
    CBarFrame* MakeFrame(DWORD barStyle, bool show = true) {
        frame_ = new CBarFrame;
        EXPECT_TRUE(frame_->Create(nullptr, "Bars", WS_OVERLAPPEDWINDOW, CRect(0, 0, 640, 400)));
        static const UINT indicators[] = {ID_SEPARATOR};
        EXPECT_TRUE(frame_->status.Create(frame_));
        frame_->status.SetIndicators(indicators, 1);
        EXPECT_TRUE(frame_->bar.CreateEx(frame_, TBSTYLE_FLAT, WS_CHILD | WS_VISIBLE | barStyle));
        EXPECT_TRUE(frame_->bar.LoadToolBar(kBarId));
        if (show) {
            frame_->ShowWindow(SW_SHOW);
            corvane::win::PumpMessages();
        }
        return frame_;
    }

    void IdleUpdate() { frame_->SendMessageToDescendants(WM_IDLEUPDATECMDUI, TRUE, 0, TRUE, TRUE); }

    CBarFrame* frame_ = nullptr;
};

// The resource gives the buttons in order, a 0 a separator, and the bitmap the images of the
// buttons in the same order, its light grey shown transparent.
TEST_F(ToolBarTest, LoadToolBarTakesButtonsAndImagesFromTheResource) {
    CBarFrame* frame = MakeFrame(CBRS_TOP);
    struct Case {
        int index;
        UINT id;
        int image;  // -1: a separator
    };
    const Case cases[] = {
        {0, kCmdNew, 0}, {1, kCmdOpen, 1}, {2, ID_SEPARATOR, -1}, {3, kCmdSave, 2}};
    EXPECT_EQ(frame->bar.GetCount(), 4);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.index);
        EXPECT_EQ(frame->bar.GetItemID(c.index), c.id);
        QToolButton* button = frame->bar.ButtonWidget(c.index);
        if (c.image < 0) {
            EXPECT_EQ(button, nullptr);
            EXPECT_EQ(frame->bar.GetButtonStyle(c.index) & TBBS_SEPARATOR, TBBS_SEPARATOR);
            continue;
        }
        ASSERT_NE(button, nullptr);
        const QImage icon = button->icon().pixmap(16, 15).toImage();
        EXPECT_EQ(icon.pixel(8, 8), kImageColours[c.image]);
        EXPECT_EQ(qAlpha(icon.pixel(0, 0)), 0);
    }
    EXPECT_EQ(frame->bar.CommandToIndex(kCmdSave), 3);
    EXPECT_FALSE(frame->bar.LoadToolBar(kBarId + 1));

    // What the user sees: the frame's picture shows each button's image in its place.
    QWidget* window = frame->GetWidget();
    const QImage shot = window->grab().toImage();
    for (const Case& c : cases) {
        if (c.image < 0)
            continue;
        SCOPED_TRACE(c.index);
        QToolButton* button = frame->bar.ButtonWidget(c.index);
        const QPoint centre = button->mapTo(window, button->rect().center());
        EXPECT_EQ(shot.pixel(centre) & 0xFFFFFFu, kImageColours[c.image] & 0xFFFFFFu);
    }
}

// Bars keep the CBRS_ bits as their bar style and leave them out of the window style (where
// CBRS_GRIPPER would read as WS_DLGFRAME).
TEST_F(ToolBarTest, ControlBarsSplitBarAndWindowStyles) {
    CBarFrame* frame = MakeFrame(CBRS_TOP | CBRS_GRIPPER | CBRS_TOOLTIPS, false);
    struct Case {
        const char* name;
        CControlBar* bar;
        DWORD align;
    };
    const Case cases[] = {{"toolbar", &frame->bar, CBRS_ALIGN_TOP},
                          {"status bar", &frame->status, CBRS_ALIGN_BOTTOM}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.bar->GetBarStyle() & CBRS_ALIGN_ANY, c.align);
        EXPECT_EQ(c.bar->GetStyle() & CBRS_ALL & ~0xFFFFu, 0u);
        EXPECT_EQ(c.bar->GetStyle() & WS_CHILD, static_cast<DWORD>(WS_CHILD));
    }
    EXPECT_EQ(frame->bar.GetBarStyle() & (CBRS_GRIPPER | CBRS_TOOLTIPS),
              CBRS_GRIPPER | CBRS_TOOLTIPS);
}

// A bar's window text is its title where Qt shows one (the floating caption, the frame's
// toolbar menu), and reads back as the window text the shell looks bars up by.
TEST_F(ToolBarTest, BarTitleIsTheWindowText) {
    CBarFrame* frame = MakeFrame(CBRS_TOP, false);
    for (CControlBar* bar :
         {static_cast<CControlBar*>(&frame->bar), static_cast<CControlBar*>(&frame->status)}) {
        bar->SetWindowText("Attributes \xE9");
        CString text;
        bar->GetWindowText(text);
        EXPECT_EQ(text, "Attributes \xE9");
        EXPECT_EQ(bar->GetWidget()->windowTitle(), QString::fromUtf8("Attributes \u00E9"));
    }
}

// The idle update enables and checks buttons through the frame's handlers, disables those
// nobody handles, and a click on a button the update left enabled is the frame's command.
TEST_F(ToolBarTest, IdleUpdateDecidesWhichClicksBecomeCommands) {
    struct Case {
        const char* name;
        BOOL newEnabled;
        int openCheck;
        int clicked;  // index
        bool commandSent;
    };
    const Case cases[] = {
        {"enabled by its update handler", TRUE, 0, 0, true},
        {"disabled by its update handler", FALSE, 0, 0, false},
        {"no handler: disabled when idle", TRUE, 0, 3, false},
        {"checked button still commands", TRUE, 1, 1, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CBarFrame* frame = MakeFrame(CBRS_TOP);
        frame->newEnabled = c.newEnabled;
        frame->openCheck = c.openCheck;
        IdleUpdate();
        EXPECT_EQ((frame->bar.GetButtonStyle(0) & TBBS_DISABLED) == 0, c.newEnabled != FALSE);
        EXPECT_EQ((frame->bar.GetButtonStyle(1) & TBBS_CHECKED) != 0, c.openCheck == 1);
        EXPECT_EQ(frame->bar.ButtonWidget(1)->isChecked(), c.openCheck == 1);
        EXPECT_NE(frame->bar.GetButtonStyle(3) & TBBS_DISABLED, 0u);
        EXPECT_FALSE(frame->bar.ButtonWidget(3)->isEnabled());

        QToolButton* button = frame->bar.ButtonWidget(c.clicked);
        ClickAt(button, button->rect().center());
        const UINT id = frame->bar.GetItemID(c.clicked);
        if (c.commandSent) {
            ASSERT_EQ(frame->commands.size(), 1u);
            EXPECT_EQ(frame->commands[0], id);
            EXPECT_EQ(frame->senders[0], reinterpret_cast<LPARAM>(frame->bar.GetSafeHwnd()));
        } else {
            EXPECT_TRUE(frame->commands.empty());
        }
        frame->DestroyWindow();
        frame_ = nullptr;
    }
}

// The studio widens a separator and creates a combo box in its rectangle while the frame is
// being built, before it is shown: the control must still sit over the separator, clear of
// the buttons, once the frame is laid out.
TEST_F(ToolBarTest, ControlOverAWideSeparatorStaysOverIt) {
    CBarFrame* frame = MakeFrame(CBRS_TOP, false);
    frame->bar.SetButtonInfo(2, kComboId, TBBS_SEPARATOR, 120);
    CRect slot;
    frame->bar.GetItemRect(2, &slot);
    EXPECT_EQ(slot.Width(), 120);
    CWnd combo;
    ASSERT_TRUE(combo.Create("COMBOBOX", nullptr, WS_CHILD | WS_VISIBLE | CBS_DROPDOWNLIST,
                             CRect(slot.left, slot.top, slot.right, slot.top + 100), &frame->bar,
                             kComboId));
    frame->ShowWindow(SW_SHOW);
    corvane::win::PumpMessages();

    CRect after;
    frame->bar.GetItemRect(3, &after);
    EXPECT_EQ(after.left, slot.right);
    CRect slotOnScreen = slot;
    frame->bar.ClientToScreen(&slotOnScreen);
    CRect comboOnScreen;
    combo.GetWindowRect(&comboOnScreen);
    EXPECT_EQ(comboOnScreen.left, slotOnScreen.left);
    EXPECT_LE(comboOnScreen.right, slotOnScreen.right);
    CRect saveOnScreen = after;
    frame->bar.ClientToScreen(&saveOnScreen);
    EXPECT_GE(saveOnScreen.left, comboOnScreen.right);
    const QPoint saveTopLeft =
        frame->bar.ButtonWidget(3)->mapToGlobal(frame->bar.ButtonWidget(3)->rect().topLeft());
    EXPECT_EQ(saveTopLeft, QPoint(saveOnScreen.left, saveOnScreen.top));
}

// Tips ask the frame first (TTN_NEEDTEXT) and fall back on the text after the '\n' of the
// command's string; a bar without CBRS_TOOLTIPS shows none.
TEST_F(ToolBarTest, TipsComeFromTheFrameOrTheCommandString) {
    struct Case {
        const char* name;
        DWORD style;
        int index;
        const char* frameAnswer;
        const char* tip;  // null: no tip
    };
    const Case cases[] = {
        {"string after the newline", CBRS_TOOLTIPS, 0, "", "New"},
        {"the frame's answer wins", CBRS_TOOLTIPS, 1, "Open from the frame", "Open from the frame"},
        {"string without a tip part", CBRS_TOOLTIPS, 3, "", nullptr},
        {"bar without tips", 0, 0, "", nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CBarFrame* frame = MakeFrame(CBRS_TOP | c.style);
        frame->openTip = c.frameAnswer;
        QToolButton* button = frame->bar.ButtonWidget(c.index);
        QHelpEvent help(QEvent::ToolTip, button->rect().center(),
                        button->mapToGlobal(button->rect().center()));
        help.setAccepted(false);
        QApplication::sendEvent(button, &help);
        if (c.tip == nullptr) {
            EXPECT_FALSE(help.isAccepted());
        } else {
            EXPECT_TRUE(help.isAccepted());
            EXPECT_EQ(QToolTip::text(), QString::fromLatin1(c.tip));
        }
        QToolTip::hideText();
        frame->DestroyWindow();
        frame_ = nullptr;
    }
}

// With CBRS_FLYBY the status bar shows the prompt of the button under the mouse and the idle
// message when the mouse leaves the bar.
TEST_F(ToolBarTest, FlyByHelpShowsThePromptWhileTheMouseIsOverAButton) {
    struct Case {
        const char* name;
        DWORD style;
        const char* over;  // the pane while the mouse is over New
        const char* left;  // after it left
    };
    const Case cases[] = {
        {"fly-by", CBRS_FLYBY, "Create a file", "Ready"},
        {"no fly-by", 0, "Before", "Before"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CBarFrame* frame = MakeFrame(CBRS_TOP | c.style);
        frame->status.SetPaneText(0, "Before");
        QToolButton* button = frame->bar.ButtonWidget(0);
        const QPointF inside(button->rect().center());
        QEnterEvent enter(inside, button->mapToGlobal(inside), button->mapToGlobal(inside));
        QApplication::sendEvent(button, &enter);
        EXPECT_EQ(frame->status.GetPaneText(0), c.over);
        QEvent leave(QEvent::Leave);
        QApplication::sendEvent(button, &leave);
        EXPECT_EQ(frame->status.GetPaneText(0), c.left);
        frame->DestroyWindow();
        frame_ = nullptr;
    }
}

// A command's string given by id shows only its prompt: the tool tip after "\n" stays out of
// the status bar, as does nothing of a string without one.
TEST_F(ToolBarTest, MessageStringByIdShowsOnlyThePrompt) {
    CBarFrame* frame = MakeFrame(CBRS_TOP);
    frame->SendMessage(WM_SETMESSAGESTRING, kCmdNew, 0);
    EXPECT_EQ(frame->status.GetPaneText(0), "Create a file");
    frame->SendMessage(WM_SETMESSAGESTRING, kCmdSave, 0);
    EXPECT_EQ(frame->status.GetPaneText(0), "Save the file");
    frame->DestroyWindow();
    frame_ = nullptr;
}

// The toolbar control of a pane: check buttons toggle, a check group keeps exactly one button
// down, and every click reaches the parent as WM_COMMAND from the control.
class CPane : public CWnd {
public:
    std::vector<UINT> commands;
    std::vector<LPARAM> senders;
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override {
        commands.push_back(LOWORD(wParam));
        senders.push_back(lParam);
        return TRUE;
    }

protected:
    void OnTip(NMHDR* pNMHDR, LRESULT*) {
        auto* tip = reinterpret_cast<TOOLTIPTEXT*>(pNMHDR);
        std::snprintf(tip->szText, sizeof tip->szText, "Filter %u",
                      static_cast<unsigned>(pNMHDR->idFrom));
    }
    DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(CPane, CWnd)
ON_NOTIFY(TTN_NEEDTEXT, 895, &CPane::OnTip)
END_MESSAGE_MAP()

TEST_F(ToolBarTest, ToolBarControlChecksGroupsAndTellsItsParent) {
    struct Case {
        const char* name;
        std::vector<int> clicks;  // command ids
        std::vector<UINT> checked;
    };
    const Case cases[] = {
        {"group: first", {894}, {894}},
        {"group: the last click wins", {894, 895}, {895}},
        {"group: clicking the checked one keeps it", {895, 895}, {895}},
        {"check box toggles", {897}, {897}},
        {"check box toggles back", {897, 897}, {}},
        {"group and check box are separate", {896, 897}, {896, 897}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CPane pane;
        ASSERT_TRUE(pane.CreateEx(0, nullptr, "Pane", WS_OVERLAPPEDWINDOW, 0, 0, 300, 200, nullptr,
                                  nullptr));
        CToolBarCtrl ctrl;
        ASSERT_TRUE(ctrl.Create(WS_CHILD | WS_VISIBLE | CCS_NORESIZE | TBSTYLE_TOOLTIPS,
                                CRect(10, 10, 200, 40), &pane, 1737));
        TBBUTTON buttons[4] = {};
        const int ids[] = {894, 895, 896, 897};
        for (int i = 0; i < 4; ++i) {
            buttons[i].iBitmap = i;
            buttons[i].idCommand = ids[i];
            buttons[i].fsState = TBSTATE_ENABLED;
            buttons[i].fsStyle = i < 3 ? TBSTYLE_CHECKGROUP : TBSTYLE_CHECK;
        }
        ASSERT_TRUE(ctrl.AddButtons(4, buttons));
        pane.ShowWindow(SW_SHOW);
        corvane::win::PumpMessages();
        for (int id : c.clicks) {
            CRect r;
            ASSERT_TRUE(ctrl.GetItemRect(ctrl.CommandToIndex(static_cast<UINT>(id)), &r));
            QWidget* target = ctrl.GetWidget()->childAt(r.CenterPoint().x, r.CenterPoint().y);
            ASSERT_NE(target, nullptr);
            ClickAt(target, target->rect().center());
        }
        for (int id : ids) {
            const bool expected = std::find(c.checked.begin(), c.checked.end(),
                                            static_cast<UINT>(id)) != c.checked.end();
            EXPECT_EQ(ctrl.IsButtonChecked(id) != FALSE, expected) << id;
        }
        ASSERT_EQ(pane.commands.size(), c.clicks.size());
        for (size_t i = 0; i < c.clicks.size(); ++i) {
            EXPECT_EQ(pane.commands[i], static_cast<UINT>(c.clicks[i]));
            EXPECT_EQ(pane.senders[i], reinterpret_cast<LPARAM>(ctrl.GetSafeHwnd()));
        }
        pane.DestroyWindow();
    }
}

// The parent answers each button's tip, whether the control asks (TBSTYLE_TOOLTIPS) or a
// tool tip control with a tool on the button does (the control passes the request on).
TEST_F(ToolBarTest, ToolBarControlAsksItsParentForTips) {
    for (const bool ownTips : {true, false}) {
        SCOPED_TRACE(ownTips ? "the control's own tips" : "a tool tip control's tool");
        CPane pane;
        ASSERT_TRUE(pane.CreateEx(0, nullptr, "Pane", WS_OVERLAPPEDWINDOW, 0, 0, 300, 200, nullptr,
                                  nullptr));
        CToolBarCtrl ctrl;
        ASSERT_TRUE(ctrl.Create(WS_CHILD | WS_VISIBLE | (ownTips ? TBSTYLE_TOOLTIPS : 0),
                                CRect(0, 0, 10, 10), &pane, 1737));
        TBBUTTON button{};
        button.idCommand = 895;
        button.fsState = TBSTATE_ENABLED;
        ASSERT_TRUE(ctrl.AddButtons(1, &button));
        pane.ShowWindow(SW_SHOW);
        corvane::win::PumpMessages();
        // Without CCS_NORESIZE the control takes its buttons' size.
        CRect item;
        ctrl.GetItemRect(0, &item);
        CRect window;
        ctrl.GetWindowRect(&window);
        EXPECT_EQ(window.Size(), item.Size());
        CToolTipCtrl tip;
        if (!ownTips) {
            ASSERT_TRUE(tip.Create(&pane, TTS_ALWAYSTIP));
            ASSERT_TRUE(tip.AddTool(&ctrl, LPSTR_TEXTCALLBACK, &item, 895));
            ctrl.SetToolTips(&tip);
        }
        QWidget* widget = ctrl.GetWidget()->childAt(item.CenterPoint().x, item.CenterPoint().y);
        ASSERT_NE(widget, nullptr);
        QHelpEvent help(QEvent::ToolTip, widget->rect().center(),
                        widget->mapToGlobal(widget->rect().center()));
        QApplication::sendEvent(widget, &help);
        EXPECT_EQ(QToolTip::text(), QStringLiteral("Filter 895"));
        QToolTip::hideText();
        if (!ownTips)
            tip.DestroyWindow();
        pane.DestroyWindow();
    }
}

}  // namespace
}  // namespace tool_bar_test
